// Times what the program's file layer under the engine costs: the same
// reads and saves of slips, by the same statements, on a connection the
// program opens (its layer opens every journal, log and shared memory in
// the engine's place and judges the descriptor, holds every journal a save
// writes and makes it idle through that descriptor at the commit) beside
// one through the engine's usual layer ("unix") with none of the layer's
// system calls in its table, as where no layer was ever registered: the
// runs of the two in turn, in one run of this program, on one database in
// a shared folder (anyone may make files in it, its database its group's
// to write). Built with the tests, the layer passes every system call on
// the database's files through the test hook, which is off here.
// A read is what 次 does: the next slip's header, then its lines; a run
// walks to the next slip 1000 times. A save is a new slip of 20 lines in
// one transaction, its journal made, judged and removed as every save's
// is; a run makes 100, also once more without waiting for the disk. A
// save of one row is a new slip's header alone in its transaction; a run
// makes 100, also once more without waiting for the disk. A start opens the database and reads what a start
// reads first (the tables, the last slip and its lines), then closes it; a run starts 100 times, each on a
// connection of its own.
//
//   engine_files_bench [slips] [runs]   (20000, 7)
#include "bench_timer.h"
#include "slip_database.h"
#include "store/engine_files.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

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
    void saveRow(qint64 base) {
        const qint64 num = base + saved++;
        bench::check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
        header.i(1, num).i(2, 45000).run();
        bench::check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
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

// The system calls of the engine's usual layer: as the program's layer
// put them in its table, or the usual layer's own.
class SystemCalls {
public:
    SystemCalls() : unix_(sqlite3_vfs_find("unix")) {
        for (const char* name = unix_->xNextSystemCall(unix_, nullptr); name != nullptr;
             name = unix_->xNextSystemCall(unix_, name))
            layers_.emplace_back(name, unix_->xGetSystemCall(unix_, name));
    }
    void usual() {
        for (const auto& [name, call] : layers_)
            unix_->xSetSystemCall(unix_, name.c_str(), nullptr);
    }
    void layers() {
        for (const auto& [name, call] : layers_)
            unix_->xSetSystemCall(unix_, name.c_str(), call);
    }

private:
    sqlite3_vfs* unix_;
    std::vector<std::pair<std::string, sqlite3_syscall_ptr>> layers_;
};

// A start's first work on the database at path, through the layer named
// vfs: opened, its tables and the last slip with its lines read, closed.
void start(const QByteArray& path, const char* vfs) {
    sqlite3* db = nullptr;
    bench::check(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, vfs), db);
    sqlite3_busy_timeout(db, 10000);
    bench::check(sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), db);
    {
        bench::SlipSelects selects(db);
        bench::Select last(db, "SELECT MAX(num) FROM kvo1");
        last.run({});
        selects.byNumber.run({last.field(0)});
        selects.slipLines.run({last.field(0)});
    }
    sqlite3_close(db);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int slips = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    QTemporaryDir dir;
    const QString path = dir.path() + "/Tamv.tvd";
    // Shared as a folder of a team is: anyone may make files in it, only
    // a file's owner remove them.
    ::chmod(QFile::encodeName(dir.path()).constData(), 01777);
    {
        store::SqliteDatabase db(path);
        bench::buildOldDatabase(db, slips, 10);
        // The indexes the program's start makes.
        store::QueryHelper q([&db] { return &db; });
        store::ensureStatementIndexes(q);
    }
    ::chmod(QFile::encodeName(path).constData(), 0664);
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
        SystemCalls calls;
        const auto layers = [&] { calls.layers(); };
        const auto bare = [&] { calls.usual(); };
        const auto walk = [](Work& work) {
            for (int i = 0; i < 1000; ++i)
                work.readNext();
        };
        const auto save = [](Work& work, qint64 base) {
            for (int i = 0; i < 100; ++i)
                work.saveNew(base);
        };
        const auto saveRows = [](Work& work, qint64 base) {
            for (int i = 0; i < 100; ++i)
                work.saveRow(base);
        };
        walk(mine);
        walk(theirs);
        timeAfterSetup(
            "次 x1000 (program's layer)", "the same (\"unix\")", runs, layers, [&] { walk(mine); }, bare,
            [&] { walk(theirs); });
        const QByteArray native = QFile::encodeName(path);
        timeAfterSetup(
            "100 starts (program's layer)", "the same (\"unix\")", runs, layers,
            [&] {
                for (int i = 0; i < 100; ++i)
                    start(native, store::engineFileLayer());
            },
            bare,
            [&] {
                for (int i = 0; i < 100; ++i)
                    start(native, "unix");
            });
        const auto rows = timeAfterSetup(
            "100 saves of one row (program's layer)", "the same (\"unix\")", runs, layers,
            [&] { saveRows(mine, 50000000); }, bare, [&] { saveRows(theirs, 60000000); });
        const auto saves = timeAfterSetup(
            "100 saves of 20 lines (program's layer)", "the same (\"unix\")", runs, layers,
            [&] { save(mine, 10000000); }, bare, [&] { save(theirs, 20000000); });
        // The same without waiting for the disk, which a shared machine makes
        // vary by more than the layer costs: what remains is the file work
        // of each save (its journal made, judged, made idle and removed).
        for (sqlite3* db : {program.handle(), usual})
            bench::check(sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr), db);
        const auto unsynced = timeAfterSetup(
            "the same, no sync (program's layer)", "the same (\"unix\")", runs, layers,
            [&] { save(mine, 30000000); }, bare, [&] { save(theirs, 40000000); });
        const auto unsyncedRows = timeAfterSetup(
            "one row, no sync (program's layer)", "the same (\"unix\")", runs, layers,
            [&] { saveRows(mine, 70000000); }, bare, [&] { saveRows(theirs, 80000000); });
        calls.layers();
#ifdef MIRUSOKA_TEST_HOOKS
        const char* hooks = "test hooks built in, no fault injected";
#else
        const char* hooks = "no test hooks";
#endif
        std::printf("one save (%s): %.3f ms through the program's layer, %.3f ms through \"unix\" alone; "
                    "without sync %.3f ms and %.3f ms\n",
                    hooks, saves.first / 100, saves.second / 100, unsynced.first / 100,
                    unsynced.second / 100);
        std::printf("one save of one row (%s): %.3f ms through the program's layer, %.3f ms through \"unix\" "
                    "alone; without sync %.3f ms and %.3f ms\n",
                    hooks, rows.first / 100, rows.second / 100, unsyncedRows.first / 100,
                    unsyncedRows.second / 100);
    }
    sqlite3_close(usual);
    return 0;
}
