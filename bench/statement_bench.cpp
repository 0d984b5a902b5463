// Times the billing statement on a large file: a customer with 5,000 slips
// of 10 lines (50,000 lines) in one billing period among 100,000 other
// slips. The period's SUM alone, the detail query with its rows, the whole
// load without a window, and the statement window's load (query, rows and
// grid), each beside its bare peer measured in the same run: the same SQL
// prepared once on the bare engine, the statement's own text of the detail
// query (a look-up of the slip per column), and a plain QTableWidget filled
// with the detail rows.
//
//   statement_bench [slips] [runs]   (100000, 5)
#include "bench_timer.h"
#include "controls/string_grid.h"
#include "mainwindow/tmirusoka.h"
#include "slip_database.h"
#include "statements/statement.h"
#include "statements/tkvo.h"

#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr int kCustomer = 9001;
constexpr int kSlips = 5000;
constexpr int kLines = 10;

// The customer and its slips, all in May 2021, numbered after the others.
void addBusyCustomer(store::SqliteDatabase& db, int firstNumber) {
    db.execSQL("BEGIN IMMEDIATE TRANSACTION");
    db.execSQL(
        "INSERT INTO kokyaku VALUES (?, '', 'ｲｿｶﾞｼｲ', '忙しい商店', '', '', '', '', '様', '', '', '', 0, 0, "
        "31, 0, 0, 0, '', '', '')",
        {kCustomer});
    bench::Insert slip(db.handle(),
                       "INSERT INTO kvo1 (num, del, date, hasuu, zeisyori, zeinuki, kazei, zei, "
                       "zeikomi, genka, kcode, name1, old_num) VALUES (?, '', ?, 0, 0, ?, ?, ?, ?, 0, "
                       "?, '忙しい商店', ?)");
    bench::Insert line(db.handle(),
                       "INSERT INTO kvo2 VALUES (NULL, ?, ?, '', ?, ?, '', ?, ?, 'W100xH200', ?, "
                       "'個', ?, 0, ?, 0, '')");
    const int first = platform::dayNumber(QDate(2021, 5, 1));
    for (int s = 0; s < kSlips; ++s) {
        const int num = firstNumber + s;
        const int date = first + s % 31;
        qint64 net = 0;
        for (int g = 1; g <= kLines; ++g) {
            const int qty = 1 + g % 4;
            const int price = 100 * g + s % 97;
            net += qty * price;
            line.i(1, num)
                .i(2, g)
                .i(3, kCustomer)
                .i(4, date)
                .t(5, "品名" + QByteArray::number(g))
                .t(6, g == 3 ? "8" : "")
                .i(7, qty)
                .i(8, price)
                .i(9, qty * price)
                .run();
        }
        slip.i(1, num)
            .i(2, date)
            .i(3, net)
            .i(4, net)
            .i(5, net / 10)
            .i(6, net + net / 10)
            .i(7, kCustomer)
            .t(8, s % 10 == 0 ? "K-" + QByteArray::number(s) : QByteArray())
            .run();
    }
    db.execSQL("COMMIT");
}

// The detail query as the statement's own text has it: a look-up of the
// slip for each of its columns on every line.
const char* const kCorrelatedDetail =
    "SELECT *, (SELECT zeisyori FROM kvo1 WHERE kvo1.num=kvo2.num) AS zeisyori, (SELECT zei FROM kvo1 WHERE "
    "kvo1.num=kvo2.num) AS zei, (SELECT zeikomi FROM kvo1 WHERE kvo1.num=kvo2.num) AS denkei, (SELECT "
    "old_num "
    "FROM kvo1 WHERE kvo1.num=kvo2.num) AS old_num, (SELECT tax10 FROM kvo1 WHERE kvo1.num=kvo2.num) AS "
    "tax10, "
    "(SELECT tax8 FROM kvo1 WHERE kvo1.num=kvo2.num) AS tax8 FROM kvo2 WHERE skcode=? AND sdate>=? AND "
    "sdate<=? ORDER BY sdate, num, gyo";

// The plain peer of the window: the detail rows into a QTableWidget, one
// item a cell.
void plainFill(sqlite3* h, const QString& sql, const statements::BillingPeriod& p, QTableWidget& table) {
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    bench::check(sqlite3_prepare_v2(h, text.constData(), -1, &st, nullptr), h);
    sqlite3_bind_int64(st, 1, kCustomer);
    sqlite3_bind_int64(st, 2, p.start);
    sqlite3_bind_int64(st, 3, p.end);
    table.clearContents();
    table.setRowCount(0);
    int row = 0;
    const int columns = std::min(sqlite3_column_count(st), table.columnCount());
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (row >= table.rowCount()) table.setRowCount(row + 4096);
        for (int c = 0; c < columns; ++c) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            table.setItem(row, c, new QTableWidgetItem(QString::fromUtf8(t, sqlite3_column_bytes(st, c))));
        }
        ++row;
    }
    table.setRowCount(row);
    sqlite3_finalize(st);
}

void ratio(const char* what, double ms, const char* peer, double bareMs) {
    std::printf("  %-34s %9.2f ms  %-28s %9.2f ms  (%.2fx)\n", what, ms, peer, bareMs, ms / bareMs);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int slips = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir dir;
    try {
        const QString folder = bench::settingsFolderWithDatabase(dir, slips, kLines, 50);
        {
            store::SqliteDatabase db(folder + "Tamv.tvd");
            addBusyCustomer(db, slips + 100);
        }
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        w.show();
        store::SqliteDatabase& db = *w.DB_CALL();
        db.execSQL("UPDATE kaisi_date SET date=?", {platform::dayNumber(QDate(2021, 4, 1))});
        std::printf("SQLite %s, %d slips of %d lines, and %d slips of %d lines of one customer in May 2021\n",
                    qPrintable(store::SqliteDatabase::libraryVersion()), slips, kLines, kSlips, kLines);

        store::QueryHelper q([&w] { return w.DB_CALL(); });
        statements::PeriodChoice may;
        may.fiscalStart = QDate(2021, 4, 1);
        may.month = 5;
        const statements::BillingPeriod period = may.periodFor(QStringLiteral("31"));
        sqlite3* raw = db.handle();

        // The period's SUM alone.
        bench::Select bareSum(raw,
                              "SELECT SUM(zeinuki) AS zeinuki, SUM(zei) AS zei, SUM(zeikomi) AS zeikomi, "
                              "SUM(tax5) AS tax5, SUM(tax8) AS tax8, SUM(tax10) AS tax10, SUM(kazei5) AS "
                              "kazei5, SUM(kazei8) AS kazei8, SUM(kazei10) AS kazei10 FROM kvo1 WHERE "
                              "kcode=? AND date>=? AND date<=?");
        std::optional<statements::PeriodSums> sums;
        const double sumMs = timeRuns("period SUM (statement)", runs,
                                      [&] { sums = statements::readPeriodSums(q, kCustomer, period); });
        const double bareSumMs = timeRuns("period SUM (bare)", runs, [&] {
            bareSum.run({kCustomer, period.start, period.end});
        });
        if (!sums || sums->zeinuki == 0) throw std::runtime_error("no sums");

        // The detail query and its rows.
        const statements::DetailQuery detail = statements::detailQuery(kCustomer, period);
        bench::Select bareJoin(raw, detail.sql.toUtf8().constData());
        bench::Select bareCorrelated(raw, kCorrelatedDetail);
        std::optional<QVector<statements::StatementRow>> rows;
        const double rowsMs = timeRuns("detail query + rows (statement)", runs, [&] {
            rows = statements::readDetailRows(q, kCustomer, period, false, statements::RowLayout());
        });
        int bareRows = 0;
        const double joinMs = timeRuns("detail query (bare)", runs, [&] {
            bareRows = bareJoin.run({kCustomer, period.start, period.end});
        });
        const double correlatedMs = timeRuns("detail, per-column look-ups (bare)", runs, [&] {
            bareCorrelated.run({kCustomer, period.start, period.end});
        });
        if (!rows || bareRows != kSlips * kLines || rows->size() != kSlips * (kLines + 2))
            throw std::runtime_error("detail rows missing");

        // The whole load without a window.
        statements::LoadResult loaded;
        const double loadMs = timeRuns("load the statement (statement)", runs, [&] {
            loaded = statements::loadStatement(q, QString::number(kCustomer), QString(), may,
                                               statements::RowLayout());
        });
        if (loaded.status != statements::LoadStatus::Loaded) throw std::runtime_error("not loaded");

        // The window: query, rows, amounts and the grid.
        statements::TKVO kvo(w, {});
        kvo.show();
        kvo.FormActivate();
        kvo.SP1Click(5);
        const double windowMs = timeRuns("window load (query, rows, grid)", runs, [&] {
            kvo.KVO_CALL(QString::number(kCustomer));
            QCoreApplication::processEvents();
        });
        if (kvo.gridRows() <= kSlips * (kLines + 2)) throw std::runtime_error("grid not filled");
        QTableWidget plain(0, 13);
        const double plainMs = timeRuns("detail query + QTableWidget (bare)", runs, [&] {
            plainFill(raw, detail.sql, period, plain);
            QCoreApplication::processEvents();
        });

        std::printf("\nside by side:\n");
        ratio("period SUM", sumMs, "bare SUM", bareSumMs);
        ratio("detail query + rows", rowsMs, "bare detail query", joinMs);
        ratio("detail query + rows", rowsMs, "bare per-column look-ups", correlatedMs);
        ratio("load without a window", loadMs, "bare SUM + detail query", bareSumMs + joinMs);
        ratio("window load", windowMs, "bare query + QTableWidget", plainMs);
        std::printf("  (grid fill and display in the window load: %.2f ms)\n", windowMs - loadMs);
        kvo.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
