// Times the slip list and the period tally on the database of 100,000
// slips and 1,000,000 lines, each beside its one bare SQL statement run
// in the same process on the bare engine: the slip list of every slip and
// of one customer, the sales list of the year 2020 (about 90,000 lines),
// the item tally of that year (beside the GROUP BY that sums the same
// lines), and the recording of a sales list sheet of 3,000 pages.
//
//   tallies_bench [runs]   (3)
#include "fake_printer_wrapper.h"
#include "bench_timer.h"
#include "controls/string_grid.h"
#include "mainwindow/tmirusoka.h"
#include "platform/printer_wrapper.h"
#include "preview/page_recorder.h"
#include "print/page_sink.h"
#include "slip_database.h"
#include "tallies/sales_tally.h"
#include "tallies/tally_files.h"
#include "tallies/tally_sheets.h"
#include "tallies/tfuriage.h"
#include "tallies/tsyuukei2.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>
#include <stdexcept>

namespace {

// Prints how many times as long the program's way took as the bare statement: 30 ms beside 12 ms
// gives 2.50x. A bare time of 0 prints 0.00 instead of dividing by it.
void ratio(const char* what, double list, double bare) {
    std::printf("  %-34s %.2fx its bare SQL\n", what, bare > 0 ? list / bare : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The count applies to each timing below except the recorded sheet, which is drawn once.
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    QTemporaryDir dir;
    try {
        const QString folder = bench::settingsFolderWithDatabase(dir, 100000, 10, 1000);
        const int first = platform::dayNumber(QDate(2020, 1, 1));
        const int last = platform::dayNumber(QDate(2020, 12, 31));
        // The period is written before the windows are made, as nothing below sets it in the tally
        // window. The same two days are bound to the bare statements, so both sides cover the
        // whole of 2020, first and last day included.
        tallies::writePeriodFile(folder + "DATE2.ixi", first, last);
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        w.show();
        // The bare statements run on the main window's own connection and share its page cache.
        // The handle belongs to that database and must not be closed here.
        sqlite3* h = w.DB_CALL()->handle();

        // ---- the slip list
        tallies::TFURIAGE list(w);
        list.show();
        list.FormActivate();
        // It is prepared here, outside the timing, so the bare figure is the running of the
        // statement alone.
        bench::Select allSlips(
            h,
            "SELECT num, date, name1, name2, title, zeikomi, old_num FROM kvo1 ORDER BY date DESC, num DESC");
        bench::Select oneCustomer(h, "SELECT num, date, name1, name2, title, zeikomi, old_num FROM kvo1 "
                                     "WHERE kcode=? ORDER BY date DESC, num DESC");
        const double bareAll = timeRuns("bare SQL, every slip", runs, [&] { allSlips.run(); });
        const double listAll = timeRuns("slip list, every slip", runs, [&] { list.QDATA_ITIRAN(); });
        std::printf("  (%d slips listed)\n", int(list.rows().size()));
        ratio("slip list, every slip", listAll, bareAll);

        tallies::TFURIAGE customerList(w, true);
        // The code is set before the list is activated, and the same 1234 is bound to the bare
        // statement, so that both pick one customer.
        w.KCODE->setText(QStringLiteral("1234"));
        customerList.show();
        customerList.FormActivate();
        const double bareOne = timeRuns("bare SQL, one customer", runs, [&] { oneCustomer.run({1234}); });
        const double listOne =
            timeRuns("slip list, one customer", runs, [&] { customerList.QDATA_ITIRAN(); });
        std::printf("  (%d slips listed)\n", int(customerList.rows().size()));
        ratio("slip list, one customer", listOne, bareOne);

        // ---- the sales list and the item tally of a year
        const tallies::TallyQuery q = tallies::salesLinesQuery({first, last}, std::nullopt, false);
        // The SQL comes from the tally code itself, so a change to salesLinesQuery changes the
        // bare peer with it. The UTF-8 bytes are a temporary that lasts only until the constructor
        // returns.
        bench::Select salesLines(h, q.sql.toUtf8().constData());
        // The LEFT JOIN keeps lines that have no slip; they are grouped under a null zeisyori.
        bench::Select itemSums(
            h, "SELECT kvo2.hinmei, kvo2.sunpou, kvo1.zeisyori, SUM(kvo2.skazu), SUM(kvo2.skin), "
               "SUM(kvo2.genka) FROM kvo2 LEFT JOIN kvo1 ON kvo1.num=kvo2.num WHERE kvo2.sdate>=? AND "
               "kvo2.sdate<=? GROUP BY kvo2.hinmei, kvo2.sunpou, kvo1.zeisyori ORDER BY kvo2.hinmei");
        int lines = 0;
        const double bareSales = timeRuns("bare SQL, sales list of 2020", runs, [&] {
            lines = salesLines.run({first, last});
        });
        // The maker is replaced before the tally window exists, so that any printer it makes
        // through it is the fake one.
        tallies::TSYUUKEI2::makePrinter = [] { return std::make_unique<platform::FakePrinterWrapper>(); };
        tallies::TSYUUKEI2::Neighbours none;
        tallies::TSYUUKEI2 tally(w, none);
        tally.show();
        tally.FormActivate();
        const double windowSales =
            timeRuns("sales list of 2020 (window)", runs, [&] { tally.URI_BTNClick(); });
        std::printf("  (%d lines in the period, %d listed)\n", lines, tally.salesList().lineCount());
        ratio("sales list", windowSales, bareSales);

        int items = 0;
        const double bareItems = timeRuns("bare SQL, GROUP BY items of 2020", runs, [&] {
            items = itemSums.run({first, last});
        });
        // This tallies the sales list left by the last URI_BTNClick, so the sales timing must come
        // first.
        const double merge =
            timeRuns("item tally from the list (window)", runs, [&] { tally.HIN_BTNClick(); });
        // Two of the tally's rows are not items and are taken off, so that the figure can be held
        // against the GROUP BY count: 502 rows would print as 500.
        std::printf("  (%d item rows, %d from the GROUP BY)\n", int(tally.itemTally().rows.size()) - 2,
                    items);
        // Both buttons are pressed in each run, so this time starts from the database and not from
        // a list already in memory.
        const double itemsWhole = timeRuns("item tally with its sales list", runs, [&] {
            tally.URI_BTNClick();
            tally.HIN_BTNClick();
        });
        ratio("item tally, merge alone", merge, bareItems);
        ratio("item tally with its sales list", itemsWhole, bareItems);
        // The whole tally is set against both bare statements together, as it does the work of the
        // two.
        ratio("  ... beside ORDER BY and GROUP BY", itemsWhole, bareSales + bareItems);

        const tallies::TallyQuery byPerson = tallies::salesLinesQuery({first, last}, std::nullopt, true);
        bench::Select personLines(h, byPerson.sql.toUtf8().constData());
        const double barePersons = timeRuns("bare SQL, lines of 2020 by person", runs, [&] {
            personLines.run({first, last});
        });
        const double perPerson =
            timeRuns("per-person tally of 2020 (window)", runs, [&] { tally.TAN_BTNClick(); });
        ratio("per-person tally", perPerson, barePersons);

        // ---- a sheet of 3,000 pages: grand total and 92,999 lines
        tallies::TallyList big;
        // The two leading rows are copied once and the loop repeats only the rows after them. With
        // 90,002 source rows, r = 90,000 wraps round to row 2. The list needs at least one row
        // past the first two, or the remainder would divide by zero.
        big.rows << tally.salesList().rows.at(0) << tally.salesList().rows.at(1);
        const tallies::TallyRows& source = tally.salesList().rows;
        for (int r = 0; big.rows.size() < 3000 * tallies::kSheetRowsPerPage + 1; ++r)
            big.rows << source.at(2 + r % (source.size() - 2));
        tallies::SheetInput in;
        in.list = big;
        in.periodStart = QDate(2020, 1, 1);
        in.periodEnd = QDate(2020, 12, 31);
        in.today = QDate::currentDate();
        for (int c = 0; c <= 11; ++c)
            in.slipCaptions << w.slipCaption(c);
        platform::FakePrinterWrapper printer;
        // The orientation is set and applied before the page information and the page size are
        // read for the sheet.
        printer.setOrientation(platform::PageOrientation::Landscape);
        printer.applySettings();
        // The recorder asks for the page through a reference to printer, so printer is declared
        // first and outlives it.
        preview::TPrintPreview recorder([&] { return print::printerPageInfo(printer); });
        const double sheet = timeRuns("3,000-page sales list, recorded", 1, [&] {
            // The sink is made and destroyed inside the timed work, so whatever it does at its end
            // is counted.
            print::RecorderSink sink(recorder);
            tallies::drawSalesListSheet(sink, printer.pageSizePixels(), in);
        });
        std::printf("  (%d pages, %.2f ms a page)\n", recorder.PageCount(), sheet / recorder.PageCount());
        // 92,999 lines and the two leading rows make 93,001 rows, which is 3,000 pages of 31 and
        // one over. Exactly 3,000 pages must come out, so a change in the rows per page or in how
        // the leading rows are drawn shows here.
        if (recorder.PageCount() != 3000) throw std::runtime_error("not 3,000 pages");
        tally.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
