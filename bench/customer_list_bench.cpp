// Times the customer list on a large customer table: opening the list
// (load and first activation) and loading it again with 3,000 and with
// 30,000 customers, each beside the bare peer (the plain SELECT of the
// shown columns filling a QTableWidget), and on 30,000 a kana jump that
// lands near the end and a name find that walks to the last row.
//
//   customer_list_bench [runs]   (5)
#include "bench_timer.h"
#include "controls/string_grid.h"
#include "lookup/tf50on.h"
#include "lookup/tfkokyaku.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/text_file.h"
#include "slip_database.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

// Exactly 44 entries, the divisor fillCustomers uses to pick one: change the list and c % 44 must
// change with it. ﾝ is left out because the last customer's reading takes it, which puts that one
// after ﾜ in code point order.
const char* const kFirstKana[] = {"ｱ", "ｲ", "ｳ", "ｴ", "ｵ", "ｶ", "ｷ", "ｸ", "ｹ", "ｺ", "ｻ", "ｼ", "ｽ", "ｾ", "ｿ",
                                  "ﾀ", "ﾁ", "ﾂ", "ﾃ", "ﾄ", "ﾅ", "ﾆ", "ﾇ", "ﾈ", "ﾉ", "ﾊ", "ﾋ", "ﾌ", "ﾍ", "ﾎ",
                                  "ﾏ", "ﾐ", "ﾑ", "ﾒ", "ﾓ", "ﾔ", "ﾕ", "ﾖ", "ﾗ", "ﾘ", "ﾙ", "ﾚ", "ﾛ", "ﾜ"};
// Shared by the fill, the find and the final check, so the three cannot drift apart.
const QString kLastName = QStringLiteral("最後の顧客");

// Replaces the customers (but the sundry one) by count customers whose
// readings start with every kana in turn; one more, named kLastName, reads
// last of all.
void fillCustomers(store::SqliteDatabase& db, int count) {
    // One transaction around the delete and all inserts, so SQLite commits once and not for every
    // row.
    db.execSQL("BEGIN IMMEDIATE TRANSACTION");
    db.execSQL("DELETE FROM kokyaku WHERE kcode<>999");
    bench::Insert customer(db.handle(),
                           "INSERT INTO kokyaku(kcode, furi, kname1, kname2, zip, add1, add2, "
                           "keisyou, tel, hasuu, zeisyori, sime, kzan, szan, kaisi, ikatu, mei_prn) "
                           "VALUES (?, ?, ?, '営業部', '1234567', ?, '二階', '様', ?, 0, 0, 31, 0, 0, 0, "
                           "'', '')");
    // Runs to count inclusive, which makes count + 1 rows; the extra one is the last customer.
    // Codes start at 10000, so none meets the 999 kept above.
    for (int c = 0; c <= count; ++c) {
        const QByteArray n = QByteArray::number(c);
        const bool last = c == count;
        // For c = 43 this gives code 10043, reading ﾜｺｷｬｸ43 and name 顧客43; c = 44 starts again at
        // ｱ.
        customer.i(1, 10000 + c)
            .t(2, last ? QByteArray("ﾝﾝ") : QByteArray(kFirstKana[c % 44]) + "ｺｷｬｸ" + n)
            .t(3, last ? kLastName.toUtf8() : "顧客" + n)
            .t(4, "東京都千代田区" + n)
            .t(5, "03-0000-" + n)
            .run();
    }
    db.execSQL("COMMIT");
}

// The bare peer: the shown columns in reading order, one item per cell.
void plainFill(store::SqliteDatabase& db, QTableWidget& table) {
    sqlite3* h = db.handle();
    sqlite3_stmt* st = nullptr;
    bench::check(sqlite3_prepare_v2(h,
                                    "SELECT kcode, furi, kname1, kname2, zip, add1, add2, tel FROM kokyaku "
                                    "ORDER BY furi",
                                    -1, &st, nullptr),
                 h);
    // The table owns its items, so the previous run's are deleted here, within the timed body.
    table.clearContents();
    table.setRowCount(0);
    int row = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Rows grow 1024 at a time, since setItem needs the row to exist and growing for each
        // customer would add its own cost.
        if (row >= table.rowCount()) table.setRowCount(row + 1024);
        for (int c = 0; c < 8; ++c) {
            // The text is fetched before its length: sqlite3_column_bytes then counts the bytes of
            // this UTF-8 form.
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            table.setItem(row, c, new QTableWidgetItem(QString::fromUtf8(p, sqlite3_column_bytes(st, c))));
        }
        ++row;
    }
    // Cuts the spare rows of the last block, so that rowCount is the number of customers read.
    table.setRowCount(row);
    sqlite3_finalize(st);
}

} // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform plugin when constructed; a choice
    // already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    QTemporaryDir dir;
    try {
        bench::settingsFolderWithDatabase(dir, 1000, 2, 50);
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        w.show();
        // Declared after the window it refers to, and so destroyed before it.
        std::unique_ptr<lookup::TFKOKYAKU> list;
        auto open = [&] {
            // The new list is built before the assignment destroys the old one, so a run also pays
            // for tearing down its predecessor.
            list = std::make_unique<lookup::TFKOKYAKU>(w);
            list->FormActivate();
        };
        // Never shown, so the peer's figure holds no painting.
        QTableWidget plain(0, 8);
        for (int count : {3000, 30000}) {
            fillCustomers(*w.DB_CALL(), count);
            char label[64];
            std::snprintf(label, sizeof label, "open the list, %d customers", count);
            const double openMs = timeRuns(label, runs, open);
            if (list->SG_K->cells(0, 1).isEmpty()) throw std::runtime_error("list not loaded");
            std::snprintf(label, sizeof label, "load again, %d customers", count);
            const double loadMs = timeRuns(label, runs, [&] { list->QKYAKU_ITIRAN(); });
            std::snprintf(label, sizeof label, "plain SELECT + fill, %d", count);
            const double bareMs = timeRuns(label, runs, [&] { plainFill(*w.DB_CALL(), plain); });
            // The grid's row 0 is its heading, hence the minus one. Unequal counts would make the
            // ratios below meaningless.
            if (plain.rowCount() != list->SG_K->RowCount() - 1) throw std::runtime_error("row counts differ");
            std::printf("  open %.2fx, load %.2fx the plain fill\n", openMs / bareMs, loadMs / bareMs);
        }
        list->show();
        // Takes a callable, not a pointer, because open replaces the object that list holds.
        lookup::TF50ON palette(w, [&list] { return list.get(); });
        timeRuns("kana jump ワ, 30000 customers", runs, [&] {
            // Back to the same cell before each run; otherwise later runs would start where the
            // last jump ended.
            list->SG_K->setCurrentCell(2, 1);
            palette.kanaJump(QStringLiteral("ワ"));
        });
        // Read now, as the find below moves the current row.
        const int jumped = list->SG_K->Row();
        palette.Edit5->setText(kLastName);
        timeRuns("name find to the last row, 30000", runs, [&] {
            list->SG_K->setCurrentCell(2, 1);
            palette.customerFindFromTop(palette.Edit5);
        });
        // Of 30,000 customers 681 read ﾜ, so about 29,319 sort ahead of them; a jump landing below
        // row 29000 did not reach them.
        if (list->SG_K->cells(2, list->SG_K->Row()) != kLastName || jumped < 29000)
            throw std::runtime_error("find or jump missed its row");
        std::printf("(jump landed on row %d of %d)\n", jumped, list->SG_K->RowCount() - 1);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
