// Times the customer list on a large customer table: opening the list
// (load and first activation) with 3,000 and with 30,000 customers, and on
// 30,000 a kana jump that lands near the end and a name find that walks to
// the last row.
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
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

const char* const kFirstKana[] = {"ｱ", "ｲ", "ｳ", "ｴ", "ｵ", "ｶ", "ｷ", "ｸ", "ｹ", "ｺ", "ｻ", "ｼ", "ｽ", "ｾ", "ｿ",
                                  "ﾀ", "ﾁ", "ﾂ", "ﾃ", "ﾄ", "ﾅ", "ﾆ", "ﾇ", "ﾈ", "ﾉ", "ﾊ", "ﾋ", "ﾌ", "ﾍ", "ﾎ",
                                  "ﾏ", "ﾐ", "ﾑ", "ﾒ", "ﾓ", "ﾔ", "ﾕ", "ﾖ", "ﾗ", "ﾘ", "ﾙ", "ﾚ", "ﾛ", "ﾜ"};
const QString kLastName = QStringLiteral("最後の顧客");

// Replaces the customers (but the sundry one) by count customers whose
// readings start with every kana in turn; one more, named kLastName, reads
// last of all.
void fillCustomers(store::SqliteDatabase& db, int count) {
    db.execSQL("BEGIN IMMEDIATE TRANSACTION");
    db.execSQL("DELETE FROM kokyaku WHERE kcode<>999");
    bench::Insert customer(db.handle(),
                           "INSERT INTO kokyaku(kcode, furi, kname1, kname2, zip, add1, add2, "
                           "keisyou, tel, hasuu, zeisyori, sime, kzan, szan, kaisi, ikatu, mei_prn) "
                           "VALUES (?, ?, ?, '営業部', '1234567', ?, '二階', '様', ?, 0, 0, 31, 0, 0, 0, "
                           "'', '')");
    for (int c = 0; c <= count; ++c) {
        const QByteArray n = QByteArray::number(c);
        const bool last = c == count;
        customer.i(1, 10000 + c)
            .t(2, last ? QByteArray("ﾝﾝ") : QByteArray(kFirstKana[c % 44]) + "ｺｷｬｸ" + n)
            .t(3, last ? kLastName.toUtf8() : "顧客" + n)
            .t(4, "東京都千代田区" + n)
            .t(5, "03-0000-" + n)
            .run();
    }
    db.execSQL("COMMIT");
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    QTemporaryDir dir;
    try {
        bench::settingsFolderWithDatabase(dir, 1000, 2, 50);
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        w.show();
        std::unique_ptr<lookup::TFKOKYAKU> list;
        auto open = [&] {
            list = std::make_unique<lookup::TFKOKYAKU>(w);
            list->FormActivate();
        };
        for (int count : {3000, 30000}) {
            fillCustomers(*w.DB_CALL(), count);
            char label[64];
            std::snprintf(label, sizeof label, "open the list, %d customers", count);
            timeRuns(label, runs, open);
            if (list->SG_K->cells(0, 1).isEmpty()) throw std::runtime_error("list not loaded");
        }
        list->show();
        lookup::TF50ON palette(w, [&list] { return list.get(); });
        timeRuns("kana jump ワ, 30000 customers", runs, [&] {
            list->SG_K->setCurrentCell(2, 1);
            palette.kanaJump(QStringLiteral("ワ"));
        });
        const int jumped = list->SG_K->Row();
        palette.Edit5->setText(kLastName);
        timeRuns("name find to the last row, 30000", runs, [&] {
            list->SG_K->setCurrentCell(2, 1);
            palette.customerFindFromTop(palette.Edit5);
        });
        if (list->SG_K->cells(2, list->SG_K->Row()) != kLastName || jumped < 29000)
            throw std::runtime_error("find or jump missed its row");
        std::printf("(jump landed on row %d of %d)\n", jumped, list->SG_K->RowCount() - 1);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
