// Times the item search on 100,000 slips of ten lines (1,000,000 lines)
// beside the bare LIKE scan that reads the same columns in the same order,
// for a word on every line, a word on every tenth line and a word on ten
// lines; and the peak memory of the search that finds every line.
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
#include "store/query_helpers.h"

#include <QApplication>
#include <cstdio>
#include <stdexcept>
#include <sys/resource.h>

namespace {

long peakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The bare peer: the lines whose item text holds the typed text, by
// SQLite's LIKE, newest first, every column of every hit read as text.
int likeScan(store::SqliteDatabase& db, const QString& typed, bool withShape) {
    sqlite3* h = db.handle();
    sqlite3_stmt* st = nullptr;
    const char* sql = withShape ? "SELECT sdate, hinmei, sunpou, tani, tanka, gentan, num FROM kvo2 "
                                  "WHERE hinmei || ifnull(sunpou, '') LIKE ?1 ESCAPE '!' "
                                  "ORDER BY sdate DESC, hinmei"
                                : "SELECT sdate, hinmei, sunpou, tani, tanka, gentan, num FROM kvo2 "
                                  "WHERE hinmei LIKE ?1 ESCAPE '!' ORDER BY sdate DESC, hinmei";
    bench::check(sqlite3_prepare_v2(h, sql, -1, &st, nullptr), h);
    const QByteArray pattern = store::likeContainsPattern(typed).toUtf8();
    sqlite3_bind_text(st, 1, pattern.constData(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
    int hits = 0;
    size_t bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < 7; ++c) {
            sqlite3_column_text(st, c);
            bytes += static_cast<size_t>(sqlite3_column_bytes(st, c));
        }
        ++hits;
    }
    sqlite3_finalize(st);
    if (bytes == 0 && hits > 0) throw std::runtime_error("nothing read");
    return hits;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const bench::BenchHome home;
    try {
        {
            store::SqliteDatabase db(home.folder() + "Tamv.tvd");
            bench::buildOldDatabase(db, 100000, 10);
            // Ten lines far apart carry the rare word.
            db.execSQL("UPDATE kvo2 SET hinmei='六角ボルト', sunpou='M8' WHERE id % 100000 = 77");
        }
        std::printf("peak memory after the database was built: %ld MB\n", peakKb() / 1024);
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        w.show();
        const int lines = w.SQL_COUNT_2(QStringLiteral("SELECT id FROM kvo2"));
        std::printf("%d lines\n", lines);
        store::SqliteDatabase& db = *w.DB_CALL();
        const struct {
            const char* what;
            const char* typed; // the key as the LIKE pattern takes it
        } words[] = {{"every line (品名)", "品名"},
                     {"every tenth line (品名5)", "品名5"},
                     {"ten lines (ボルトM8)", "ボルトM8"}};
        const long before = peakKb();
        for (const auto& word : words) {
            const QString typed = QString::fromUtf8(word.typed);
            w.Edit1->setText(typed);
            int shown = 0;
            // A person's first search: the window is made and searches once.
            const double windowMs = timeRuns((QByteArray("new window ") + word.what).constData(), runs, [&] {
                lookup::TFKENSAKU window(w);
                window.QHINMEI_KENSAKU();
                shown = window.SGS->RowCount() - 1;
            });
            if (&word == &words[0])
                std::printf("  peak memory: %ld MB before the searches, %ld MB after\n", before / 1024,
                            peakKb() / 1024);
            {
                lookup::TFKENSAKU window(w);
                timeRuns((QByteArray("same window again ") + word.what).constData(), runs,
                         [&] { window.QHINMEI_KENSAKU(); });
            }
            int hits = 0;
            const double bareMs = timeRuns((QByteArray("bare LIKE ") + word.what).constData(), runs,
                                           [&] { hits = likeScan(db, typed, true); });
            std::printf("  %d hits, %d rows shown; window %.2fx the bare scan\n", hits, shown,
                        windowMs / bareMs);
            int found = 0;
            timeRuns((QByteArray("scan alone ") + word.what).constData(), runs, [&] {
                const auto result = store::findItemLines(db, store::itemSearchKey(typed), true);
                if (!result) throw std::runtime_error("scan failed");
                found = static_cast<int>(result->size());
            });
            if (found != hits) throw std::runtime_error("the scan and the LIKE found different lines");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
