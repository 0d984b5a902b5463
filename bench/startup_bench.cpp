// Times the database work of a start on a large file of an older edition:
// the probe query, the orphan-line query without and with the line index,
// the data check, both migrations and the loading of one slip's lines with
// and without that index.
//
//   startup_bench [slips] [lines per slip]     (default 100000 and 10)
#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "slip_database.h"
#include "store/query_helpers.h"
#include "store/schema.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <sqlite3.h>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

// Clock is steady, so a change of the system time during a run can't bend a figure; the result
// keeps fractions of a millisecond.
double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the work once, with no warm-up and no median. An exception from the work passes straight
// through, so a failed step yields no figure.
double timed(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return msSince(start);
}

// Returns the mean time of one query over random slip numbers from 1 to slips. The fixed seed
// repeats the sequence on every call, so the 20 picks made without the index are also the first 20
// of the 2000 made with it.
double loadLines(store::SqliteDatabase& db, int slips, int rounds) {
    std::mt19937 rng(777);
    std::uniform_int_distribution<int> pick(1, slips);
    int rows = 0;
    const double total = timed([&] {
        for (int i = 0; i < rounds; ++i)
            rows += db.getTable("SELECT * FROM kvo2 WHERE num=?", {qint64(pick(rng))}).count();
    });
    // One slip without lines passes; only a run in which no query found a row is refused. This
    // also stops rounds = 0 before the division below.
    if (rows == 0) throw std::runtime_error("no lines loaded");
    return total / rounds;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin while it is constructed. A
    // value set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi turns text that is no number into 0, which the range check below answers with the usage
    // line and exit code 2.
    const int slips = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int linesPerSlip = argc > 2 ? std::atoi(argv[2]) : 10;
    if (slips < 1000 || linesPerSlip < 1) {
        std::fprintf(stderr, "usage: startup_bench [slips >= 1000] [lines per slip >= 1]\n");
        return 2;
    }

    // Declared outside the try block, so the database inside is closed before the folder is
    // removed.
    QTemporaryDir dir;
    const QString path = dir.path() + "/Tamv.tvd";
    try {
        store::SqliteDatabase db(path);
        store::QueryHelper q([&db] { return &db; });
        platform::DialogScript::start({6, 6, 6, 6});

        std::printf("SQLite %s, %d slips, %d lines\n", sqlite3_libversion(),
                    slips, slips * linesPerSlip);
        const double build = timed([&] { bench::buildOldDatabase(db, slips, linesPerSlip); });
        std::printf("%-34s %10.1f ms  (%.1f MB)\n", "build (one transaction)", build,
                    QFileInfo(path).size() / 1048576.0);

        // Clearing the result lies inside the timing, so the figure covers the query and the
        // release of its rows.
        const double probe = timed([&] {
            if (q.SQL_EXE("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name") != 1)
                throw std::runtime_error("probe failed");
            q.SQL_TABLE.reset();
        });
        std::printf("%-34s %10.3f ms\n", "probe query", probe);

        const double before = loadLines(db, slips, 20);
        std::printf("%-34s %10.3f ms\n", "one slip's lines, no index", before);

        // The orphan-line query alone, without and with the line index.
        auto orphans = [&] {
            int rows = 0;
            const double ms = timed([&] { rows = db.getTable(store::orphanLinesSql()).count(); });
            if (rows != 2) throw std::runtime_error("orphan-line query found the wrong slips");
            return ms;
        };
        // The unindexed figures must be taken before ensureStatementIndexes runs. The lambda
        // demands 2 rows both times, which shows that the index changes the time and not the
        // result.
        std::printf("%-34s %10.1f ms\n", "orphan-line query, no index", orphans());

        // Start-up builds the index before the data check.
        const double index = timed([&] { store::ensureStatementIndexes(q); });
        std::printf("%-34s %10.1f ms\n", "ensureStatementIndexes", index);
        std::printf("%-34s %10.1f ms\n", "orphan-line query, with index", orphans());

        store::SetRec rec;
        bool kaisiNasi = false;
        bool ok = false;
        // A false result is only printed as FAILED: the later steps still run and the exit code
        // stays 0. Only an exception leads to exit code 1.
        const double dataChk = timed([&] { ok = store::DATA_CHK(q, rec, kaisiNasi); });
        std::printf("%-34s %10.1f ms  (%s, boxes %d)\n", "DATA_CHK (indexed)", dataChk, ok ? "ok" : "FAILED",
                    int(platform::DialogScript::records().size()));

        const double kvo1 = timed([&] { ok = store::KVO1_UPDATE_1(q, "kvo1", "zeiritu", "text"); });
        std::printf("%-34s %10.1f ms  (%s)\n", "KVO1_UPDATE_1", kvo1, ok ? "ok" : "FAILED");

        const double zei = timed([&] { ok = store::ZEI_8_CHK(q); });
        std::printf("%-34s %10.1f ms  (%s)\n", "ZEI_8_CHK", zei, ok ? "ok" : "FAILED");

        const double after = loadLines(db, slips, 2000);
        std::printf("%-34s %10.3f ms\n", "one slip's lines, with index", after);

        // Repeats the check on the file as both migrations left it, with rec and kaisiNasi as the
        // first check left them.
        const double again = timed([&] { ok = store::DATA_CHK(q, rec, kaisiNasi); });
        std::printf("%-34s %10.1f ms  (%s)\n", "DATA_CHK again (indexed)", again, ok ? "ok" : "FAILED");
        // Lists the boxes recorded so far, including those of the second check, which the count
        // printed earlier could not contain. Line breaks become spaces to keep each box on one
        // line.
        for (const auto& r : platform::DialogScript::records())
            std::printf("  box: %s\n", qPrintable(QString(r.request.message).replace("\r\n", " ")));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
