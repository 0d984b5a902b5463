// Times what the program's file layer under the engine costs: the same
// reads and saves of slips, by the same statements, on a connection the
// program opens (its layer judges every journal, log and shared memory the
// engine opens) beside one through the engine's usual layer ("unix"), in
// one run, on one database in a folder. A read is what 次 does: the next
// slip's header, then its lines. A save is a new slip of 20 lines in one
// transaction, its journal made and removed as every save's is.
//
//   engine_files_bench [slips] [runs]   (20000, 2000)
#include "bench_timer.h"
#include "slip_database.h"
#include "store/engine_files.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

struct Work {
    sqlite3* db;
    bench::SlipSelects selects;
    bench::Insert header, line;
    qint64 at = 0;
    int saved = 0;
    explicit Work(sqlite3* handle)
        : db(handle), selects(handle),
          header(handle, "INSERT INTO kvo1 (num, date, kcode, name1) VALUES(?, ?, 999, 'bench')"),
          line(handle, "INSERT INTO kvo2 (num, gyo, del, skcode, sdate, hinmei, skazu, tani, tanka, skin) "
                       "VALUES(?, ?, '', 999, ?, ?, 1, '個', 100, 100)") {}

    // The slip after the last one read, and its lines; from the first
    // again at the end.
    void readNext() {
        if (selects.nextSlip.run({at}) != 1) {
            at = 0;
            selects.nextSlip.run({at});
        }
        at = selects.nextSlip.field(0);
        selects.slipLines.run({at});
    }
    void saveNew(qint64 base) {
        const qint64 num = base + saved++;
        bench::check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
        header.i(1, num).i(2, 45000).run();
        for (int g = 1; g <= 20; ++g)
            line.i(1, num).i(2, g).i(3, 45000).t(4, "品名").run();
        bench::check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int slips = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 2000;
    QTemporaryDir dir;
    const QString path = dir.path() + "/Tamv.tvd";
    {
        store::SqliteDatabase db(path);
        bench::buildOldDatabase(db, slips, 10);
        // The indexes the program's start makes.
        store::QueryHelper q([&db] { return &db; });
        store::ensureStatementIndexes(q);
    }
    std::printf("SQLite %s, %d slips of 10 lines, a folder on %s\n", sqlite3_libversion(), slips,
                qPrintable(dir.path()));

    store::SqliteDatabase program(path, store::OpenMode::ExistingOnly);
    sqlite3* usual = nullptr;
    bench::check(sqlite3_open_v2(path.toUtf8().constData(), &usual, SQLITE_OPEN_READWRITE, "unix"), usual);
    sqlite3_busy_timeout(usual, 10000);
    bench::check(sqlite3_exec(usual, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), usual);
    {
        Work mine(program.handle());
        Work theirs(usual);
        // Ten reads a run: one is too short for the timer.
        const auto tenReads = [](Work& work) {
            for (int i = 0; i < 10; ++i)
                work.readNext();
        };
        timeSideBySide(
            "read 10 slips as 次 (program's layer)", "the same (\"unix\")", runs, [&] { tenReads(mine); },
            [&] { tenReads(theirs); });
        timeSideBySide(
            "save a 20-line slip (program's layer)", "the same (\"unix\")", runs / 10,
            [&] { mine.saveNew(10000000); }, [&] { theirs.saveNew(20000000); });
    }
    sqlite3_close(usual);
    return 0;
}
