// Times the item search on 100,000 slips of ten lines (1,000,000 lines):
// the scan alone and the whole window search (scan and grid), in a window
// searched before and in a new one, for a word on every tenth line and for
// a word on ten lines.
//
//   item_search_bench [runs]   (3)
#include "bench_home.h"
#include "bench_timer.h"
#include "controls/aligned_edits.h"
#include "controls/string_grid.h"
#include "lookup/tfkensaku.h"
#include "mainwindow/tmirusoka.h"
#include "slip_database.h"
#include "store/item_search.h"

#include <QApplication>
#include <cstdio>
#include <stdexcept>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const bench::BenchHome home;
    try {
        {
            store::SqliteDatabase db(home.folder() + "Tamv.tvd");
            bench::buildOldDatabase(db, 100000, 10);
            // Ten lines far apart carry the rare word, in full-width katakana.
            db.execSQL("UPDATE kvo2 SET hinmei='六角ボルト', sunpou='Ｍ８' WHERE id % 100000 = 77");
        }
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        w.show();
        const int lines = w.SQL_COUNT_2(QStringLiteral("SELECT id FROM kvo2"));
        std::printf("%d lines\n", lines);
        store::SqliteDatabase& db = *w.DB_CALL();
        const struct {
            const char* what;
            const char* typed;
        } words[] = {{"common (品名5, every tenth line)", "品名5"},
                     {"rare (ぼると m8, ten lines)", "ぼると m8"}};
        lookup::TFKENSAKU window(w);
        for (const auto& word : words) {
            const QString typed = QString::fromUtf8(word.typed);
            int hits = 0;
            timeRuns((QByteArray("scan ") + word.what).constData(), runs, [&] {
                const auto found = store::findItemLines(db, store::itemSearchKey(typed), true);
                if (!found) throw std::runtime_error("scan failed");
                hits = static_cast<int>(found->size());
            });
            std::printf("  %d hits\n", hits);
            w.Edit1->setText(typed);
            timeRuns((QByteArray("window ") + word.what).constData(), runs,
                     [&] { window.QHINMEI_KENSAKU(); });
            // The first search of a window makes every cell; later ones reuse them.
            timeRuns((QByteArray("new window ") + word.what).constData(), runs, [&] {
                lookup::TFKENSAKU fresh(w);
                fresh.QHINMEI_KENSAKU();
            });
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
