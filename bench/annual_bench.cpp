// Times the annual tally on 3,000 customers (a tenth of them taxed in bulk
// with closing day 20, thirty groups of three), each figure beside its bare
// peers run in the same process on the bare engine: one pass over the
// year's slips into a bucket per customer and month (the strictest peer of
// the year computed; with one read of the customers the rows name, taken
// run for run in turn with the program's), and one grouped SQL statement. The year computed,
// the window's F5 (the year, its grid and its sort), each sort, and the
// recording of the receivables sheet; on 100,000 slips spread over eleven
// years (the year holds about 9,000 of them), and on 6,000, 60,000 and
// 600,000 slips all in the one year. The per-customer query of the old
// tally is timed once and multiplied.
//
//   annual_bench [runs]   (3)
#include "fake_printer_wrapper.h"
#include "annual_peer.h"
#include "bench_timer.h"
#include "controls/string_grid.h"
#include "mainwindow/tmirusoka.h"
#include "platform/printer_wrapper.h"
#include "preview/page_recorder.h"
#include "print/page_sink.h"
#include "slip_database.h"
#include "tallies/annual_tally.h"
#include "tallies/receivables_sheet.h"
#include "tallies/tsyuukei.h"

#include <QApplication>
#include <QButtonGroup>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>
#include <stdexcept>

namespace {

void ratio(const char* what, double ms, double bare) {
    std::printf("  %-40s %.2fx the grouped SQL\n", what, bare > 0 ? ms / bare : 0.0);
}

// The old tally's query of one customer: 24 sub-selects over the slips.
QString perCustomerQuery(int code, const tallies::AnnualPeriods& p) {
    const QString c = QStringLiteral("kcode=%1").arg(code);
    QString sql = QStringLiteral("SELECT SUM(zeikomi), ");
    for (int m = 0; m < 12; ++m)
        sql += QStringLiteral("(SELECT SUM(zeikomi) FROM kvo1 WHERE %1 AND date>=%2 AND date<=%3) AS k%4, ")
                   .arg(c)
                   .arg(p[m].start)
                   .arg(p[m].end)
                   .arg(m + 1);
    for (int m = 0; m < 12; ++m)
        sql += QStringLiteral("(SELECT SUM(zei) FROM kvo1 WHERE %1 AND date>=%2 AND date<=%3) AS z%4")
                   .arg(c)
                   .arg(p[m].start)
                   .arg(p[m].end)
                   .arg(m + 1) +
               (m < 11 ? QStringLiteral(", ") : QStringLiteral(" "));
    return sql + QStringLiteral("FROM kvo1 WHERE ") + c;
}

void runOn(const char* title, int slips, const bench::DatabaseShape& shape, int runs) {
    std::printf("\n== %s\n", title);
    QTemporaryDir dir;
    const QString folder = bench::settingsFolderWithDatabase(dir, slips, 1, 1000, shape);
    {
        store::SqliteDatabase db(folder + "Tamv.tvd");
        db.execSQL("UPDATE kokyaku SET ikatu='true', sime=20, hasuu=2 WHERE kcode % 10 = 0");
        db.execSQL("CREATE TABLE kvo_group(id integer)");
        db.execSQL("CREATE TABLE kvo_group_sub(parent integer, id integer)");
        for (int g = 0; g < 30; ++g) {
            const int parent = 1001 + g * 97;
            db.execSQL("INSERT INTO kvo_group VALUES(?)", {parent});
            for (int m = 1; m <= 3; ++m)
                db.execSQL("INSERT INTO kvo_group_sub VALUES(?, ?)", {parent, parent + m});
        }
    }
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    w.show();
    sqlite3* h = w.DB_CALL()->handle();
    const QDate start(2020, 4, 1);
    const statements::BillingPeriod window = tallies::listWindow(start);

    bench::Select grouped(
        h,
        "SELECT kcode, name1, name2, furi, strftime('%Y%m', date + 2415018.5) AS p, SUM(zeikomi), SUM(zei), "
        "SUM(kazei5), SUM(kazei8), SUM(kazei10) FROM kvo1 WHERE date>=? AND date<=? "
        "GROUP BY kcode, name1, name2, furi, p");
    bench::Select count(h, "SELECT COUNT(*) FROM kvo1 WHERE date>=? AND date<=?");
    count.run({window.start, window.end});
    std::printf("  (%lld slips in the list window)\n", count.field(0));
    int groups = 0;
    const double bare = timeRuns("bare SQL, grouped by customer and month", runs, [&] {
        groups = grouped.run({window.start, window.end});
    });
    std::printf("  (%d groups)\n", groups);
    bench::BarePass pass(h, start, window);
    int customers = 0;
    const double barePass = timeRuns("bare pass into buckets", runs, [&] { customers = pass.run(); });
    std::printf("  (%d customers)\n", customers);
    bench::BareCustomers names(h);

    store::QueryHelper q([&w] { return w.DB_CALL(); }, QString(), true);
    tallies::AnnualTally tally;
    const double computed = timeRuns("the year computed (no window)", runs,
                                     [&] { tally = tallies::computeAnnualTally(q, start); });
    std::printf("  (%d rows)\n", int(tally.rows.size()));
    ratio("the year computed", computed, bare);
    std::printf("  %-40s %.2fx the bare pass into buckets\n", "the year computed", computed / barePass);
    // The rows show the customers' names, readings and balances: the peer
    // that makes the same rows reads them too. Runs taken in turn.
    timeSideBySide(
        "the year computed", "bare pass + the customers (bare)", std::max(runs, 5),
        [&] {
            tally = {};
            tally = tallies::computeAnnualTally(q, start);
        },
        [&] {
            pass.run();
            names.run();
        });

    tallies::TSYUUKEI::makePrinter = [] { return std::make_unique<platform::FakePrinterWrapper>(); };
    tallies::TSYUUKEI annual(w, {});
    annual.show();
    annual.FormActivate();
    const double f5 =
        timeRuns("F5: the year, its grid and 金額順", runs, [&] { annual.SpeedButton2Click(); });
    ratio("F5 in the window", f5, bare);
    annual.SG1->setCurrentCell(52, 2);
    const double byAmount =
        timeRuns("F1 金額順 on the last balance", runs, [&] { annual.SpeedButton8Click(); });
    const double byReading = timeRuns("F2 あいう順", runs, [&] { annual.SpeedButton9Click(); });
    const double byCode = timeRuns("F3 コード順", runs, [&] { annual.SpeedButton11Click(); });
    ratio("金額順", byAmount, bare);
    ratio("あいう順", byReading, bare);
    ratio("コード順", byCode, bare);

    // The receivables sheet of October, recorded.
    annual.printMonths->button(6)->setChecked(true);
    annual.SENTOU_COL();
    tallies::ReceivablesInput in;
    in.setRows(annual.rows());
    in.prnCol = annual.PRN_COL;
    in.monthItem = QStringLiteral("10月");
    in.today = QDate::currentDate();
    platform::FakePrinterWrapper printer;
    printer.setOrientation(platform::PageOrientation::Landscape);
    printer.applySettings();
    preview::TPrintPreview recorder([&] { return print::printerPageInfo(printer); });
    const double sheet = timeRuns("receivables sheet of 10月, recorded", runs, [&] {
        print::RecorderSink sink(recorder);
        tallies::drawReceivablesSheet(sink, printer.pageSizePixels(), in);
    });
    std::printf("  (%d pages, %.2f ms a page)\n", recorder.PageCount(),
                sheet / std::max(1, recorder.PageCount()));

    // The old tally: one query of 24 sub-selects per customer.
    const QByteArray one = perCustomerQuery(1234, tallies::calendarPeriods(start)).toUtf8();
    bench::Select perCustomer(h, one.constData());
    const double each = timeRuns("old per-customer query, one customer", 1, [&] { perCustomer.run(); });
    std::printf("  the old tally's queries for %d customers: about %.1f s (%.0fx the grouped SQL)\n",
                int(tally.rows.size()), each * tally.rows.size() / 1000, each * tally.rows.size() / bare);
    annual.close();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    try {
        runOn("100,000 slips from 2012 to 2022, 3,000 customers, the year from 2020-04-01", 100000,
              {3000, QDate(2012, 1, 1), QDate(2022, 12, 31)}, runs);
        for (const int slips : {6000, 60000, 600000})
            runOn(qPrintable(
                      QStringLiteral("%1 slips in the year from 2020-04-01, 3,000 customers").arg(slips)),
                  slips, {3000, QDate(2020, 4, 1), QDate(2021, 3, 31)}, runs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
