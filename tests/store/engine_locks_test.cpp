// The database's lock where the system fails its calls, as a network file
// system's lock service may: a save whose journal has been retired is
// stored, and is said stored, whatever becomes of the step down of its
// lock after it; and the lock left behind is no more than the engine
// believes it holds, so that every other installation can read and write
// as soon as this one is idle.
#include "platform/file_faults.h"
#include "store/planted_files.h"
#include "store/query_helpers.h"
#include "store/schema.h"
#include "store/slip_record.h"
#include "store/sqlite_db.h"
#include "test_support.h"

#include <QProcess>
#include <QScopeGuard>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <utility>

using platform::SystemCall;
using testing_support::TempFolder;

namespace {

// What another process would find of the locks on the database at path,
// this one's included (an open file description's lock meets them all).
// Its descriptor stays open for the probe's life, since closing one of
// this process's descriptors of the file would let go of its locks.
class LockProbe {
public:
    explicit LockProbe(const QString& path) : fd_(::open(QFile::encodeName(path).constData(), O_RDWR)) {}
    ~LockProbe() {
        if (fd_ >= 0) ::close(fd_);
    }
    LockProbe(const LockProbe&) = delete;
    LockProbe& operator=(const LockProbe&) = delete;

    // The kind of a lock held on the file that a lock of type would meet
    // (F_RDLCK, F_WRLCK), or F_UNLCK where nothing stands in its way; -1
    // where it cannot be asked.
    int heldAgainst(short type) const {
        struct flock range {};
        range.l_type = type;
        range.l_whence = SEEK_SET;
        return fd_ >= 0 && ::fcntl(fd_, F_OFD_GETLK, &range) == 0 ? range.l_type : -1;
    }

private:
    int fd_;
};

// A second connection of this process through the layer takes the write
// lock (and gives it back) without waiting: the engine counts no lock of
// the first one's in its way.
int writeLockTakenBeside(const QString& path) {
    store::SqliteDatabase other(path, store::OpenMode::ExistingOnly);
    sqlite3* h = other.handle();
    sqlite3_busy_timeout(h, 0);
    const int rc = sqlite3_exec(h, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
}
int readBeside(const QString& path) {
    store::SqliteDatabase other(path, store::OpenMode::ExistingOnly);
    sqlite3* h = other.handle();
    sqlite3_busy_timeout(h, 0);
    return sqlite3_exec(h, "SELECT COUNT(*) FROM kvo1", nullptr, nullptr, nullptr);
}

// A read of the connection's left open, as a list read row by row is: its
// read transaction outlasts a commit made meanwhile, until it is finished.
class ReadLeftOpen {
public:
    explicit ReadLeftOpen(sqlite3* h) {
        if (sqlite3_prepare_v2(h, "SELECT name FROM sqlite_master", -1, &statement_, nullptr) == SQLITE_OK)
            open_ = sqlite3_step(statement_) == SQLITE_ROW;
    }
    ~ReadLeftOpen() { finish(); }
    ReadLeftOpen(const ReadLeftOpen&) = delete;
    ReadLeftOpen& operator=(const ReadLeftOpen&) = delete;

    bool open() const { return open_; }
    void finish() {
        sqlite3_finalize(std::exchange(statement_, nullptr));
        open_ = false;
    }

private:
    sqlite3_stmt* statement_ = nullptr;
    bool open_ = false;
};

// Which lock calls on the engine's files fail once the save's journal is
// retired (its name removed), counted from 1: the k-th (a take, a test or
// a letting go); the k-th and every one after it; the k-th take and every
// take after it, while every letting go goes through (a lock service that
// refuses new locks).
enum class Failing { Once, FromThen, TakesFromThen };

struct LockFaults {
    int error;
    long k;
    Failing failing;
    bool retired = false;
    bool paused = false;
    long locks = 0;

    int operator()(SystemCall call) {
        if (call == SystemCall::Remove) retired = true;
        const bool counted =
            call == SystemCall::Lock || (call == SystemCall::Unlock && failing != Failing::TakesFromThen);
        if (!retired || paused || !counted) return 0;
        ++locks;
        return locks == k || (failing != Failing::Once && locks > k) ? error : 0;
    }
};

// How a save is made: a plain INSERT in a transaction of its own; the same
// while a read of the connection's stays open over its commit (a list read
// row by row); and the program's save of a slip.
enum class Through { Insert, InsertBesideARead, SlipSave };

struct LockCase {
    const char* name;
    Through through;
    int error;
    Failing failing;
};
void PrintTo(const LockCase& c, std::ostream* os) {
    *os << c.name;
}

class AFailedLockCall : public ::testing::TestWithParam<LockCase> {};

// The database the program makes, with its tables.
void makeDatabase(const QString& path) {
    store::SqliteDatabase db(path);
    store::QueryHelper q([&db] { return &db; });
    testing_support::ScriptedDialogs none;
    ASSERT_TRUE(store::SYOKIKA(q));
}

int storedUnder(const QString& path, const QString& name) {
    store::SqliteDatabase again(path, store::OpenMode::ExistingOnly);
    EXPECT_EQ(again.getTable("PRAGMA integrity_check").fieldAsString(0), "ok");
    return again.getTable("SELECT COUNT(*) FROM kvo1 WHERE name1=?", {name}).fieldAsString(0).toInt();
}

} // namespace

// Every lock call after the journal's retirement fails in turn, once, or
// from then on until the save is over; the errors are a disk's, a lock
// service's that has run out, and one refusing. Every save is stored and
// said stored. Where one call failed, the database is left locked no more
// than the engine believes at once (the other installations read beside a
// read still open, and write once it is over); where every one failed, as
// soon as the connection's next read is over.
TEST_P(AFailedLockCall, LeavesTheSaveStoredAndSaidStored) {
    const LockCase& c = GetParam();
    TempFolder dir;
    const QString database = dir.file("Tamv.tvd");
    makeDatabase(database);
    for (long k = 1;; ++k) {
        const std::string at = "lock call " + std::to_string(k);
        const QString name = QStringLiteral("伝票-") + QString::number(k);
        const LockProbe probe(database);
        LockFaults faults{c.error, k, c.failing};
        bool said = false;
        {
            store::SqliteDatabase db(database, store::OpenMode::ExistingOnly);
            sqlite3* h = db.handle();
            std::optional<ReadLeftOpen> read;
            if (c.through == Through::InsertBesideARead) {
                ASSERT_TRUE(read.emplace(h).open());
            }
            platform::setSystemCallHook([&](SystemCall call) { return faults(call); });
            const auto unhook = qScopeGuard([] { platform::setSystemCallHook({}); });
            if (c.through == Through::SlipSave) {
                store::SlipToSave slip;
                slip.header.date = 45000;
                slip.header.kcode = 999;
                slip.header.name1 = name;
                store::SlipLineCells line;
                line[1] = QStringLiteral("品");
                line[4] = QStringLiteral("1");
                slip.lines << line;
                said = store::saveSlip(db, slip, true, 0).saved;
            } else {
                ASSERT_EQ(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK) << at;
                sqlite3_stmt* insert = nullptr;
                ASSERT_EQ(
                    sqlite3_prepare_v2(h, "INSERT INTO kvo1(num, name1) VALUES(?, ?)", -1, &insert, nullptr),
                    SQLITE_OK);
                const QByteArray utf8 = name.toUtf8();
                sqlite3_bind_int64(insert, 1, 1000 + k);
                sqlite3_bind_text(insert, 2, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
                ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE) << at;
                sqlite3_finalize(insert);
                said = sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
                if (!said) sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
            }
            EXPECT_TRUE(faults.retired) << at;
            if (read) {
                if (c.failing != Failing::FromThen) {
                    // The read still open holds no more than SHARED: others
                    // read beside it.
                    faults.paused = true;
                    EXPECT_NE(probe.heldAgainst(F_RDLCK), F_WRLCK) << at;
                    EXPECT_EQ(readBeside(database), SQLITE_OK) << at;
                    faults.paused = false;
                }
                read->finish();
            }
            platform::setSystemCallHook({});
            if (c.failing == Failing::FromThen) {
                // The connection's next read, with the system well again.
                EXPECT_NO_THROW(db.getTable("SELECT COUNT(*) FROM kvo1")) << at;
            }
            EXPECT_EQ(probe.heldAgainst(F_WRLCK), F_UNLCK) << at;
            EXPECT_EQ(writeLockTakenBeside(database), SQLITE_OK) << at;
        }
        EXPECT_TRUE(said) << at;
        EXPECT_EQ(storedUnder(database, name), said ? 1 : 0) << at;
        if (faults.locks < k) break;
        ASSERT_LT(k, 100) << "a save that never ends";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Saves, AFailedLockCall,
    ::testing::Values(LockCase{"InsertEIO", Through::Insert, EIO, Failing::Once},
                      LockCase{"InsertENOLCK", Through::Insert, ENOLCK, Failing::Once},
                      LockCase{"InsertEACCES", Through::Insert, EACCES, Failing::Once},
                      LockCase{"InsertEveryOneFromThenEIO", Through::Insert, EIO, Failing::FromThen},
                      LockCase{"InsertEveryOneFromThenEACCES", Through::Insert, EACCES, Failing::FromThen},
                      LockCase{"InsertBesideAReadEIO", Through::InsertBesideARead, EIO, Failing::Once},
                      LockCase{"InsertBesideAReadENOLCK", Through::InsertBesideARead, ENOLCK, Failing::Once},
                      LockCase{"InsertBesideAReadEACCES", Through::InsertBesideARead, EACCES, Failing::Once},
                      LockCase{"InsertBesideAReadEveryOneFromThenENOLCK", Through::InsertBesideARead, ENOLCK,
                               Failing::FromThen},
                      LockCase{"InsertBesideAReadTakesFromThenEACCES", Through::InsertBesideARead, EACCES,
                               Failing::TakesFromThen},
                      LockCase{"InsertTakesFromThenEIO", Through::Insert, EIO, Failing::TakesFromThen},
                      LockCase{"SlipSaveEIO", Through::SlipSave, EIO, Failing::Once},
                      LockCase{"SlipSaveENOLCK", Through::SlipSave, ENOLCK, Failing::Once},
                      LockCase{"SlipSaveEACCES", Through::SlipSave, EACCES, Failing::Once},
                      LockCase{"SlipSaveEveryOneFromThenEIO", Through::SlipSave, EIO, Failing::FromThen}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

// Where the system lets the lock go but then refuses it anew, the engine
// believes it still holds SHARED for a read left open over the commit,
// while another installation may now write: nothing is read or written on
// that belief. Once the read is over, the connection reads what the other
// wrote, whole.
TEST(ALockNotHadAgain, IsNeitherReadNorWrittenOn) {
    TempFolder dir;
    const QString database = dir.file("Tamv.tvd");
    testing_support::makeSlips(database, 5);
    store::SqliteDatabase db(database, store::OpenMode::ExistingOnly);
    sqlite3* h = db.handle();
    ReadLeftOpen read(h);
    ASSERT_TRUE(read.open());
    {
        LockFaults faults{EACCES, 1, Failing::TakesFromThen};
        platform::setSystemCallHook([&](SystemCall call) { return faults(call); });
        const auto unhook = qScopeGuard([] { platform::setSystemCallHook({}); });
        EXPECT_EQ(
            sqlite3_exec(h, "INSERT INTO kvo1(num, name1) VALUES(100, 'saved')", nullptr, nullptr, nullptr),
            SQLITE_OK);
        ASSERT_TRUE(faults.retired);
        ASSERT_GT(faults.locks, 1);
    }
    const LockProbe probe(database);
    EXPECT_EQ(probe.heldAgainst(F_WRLCK), F_UNLCK);
    {
        store::SqliteDatabase other(database, store::OpenMode::ExistingOnly);
        sqlite3_busy_timeout(other.handle(), 0);
        ASSERT_EQ(sqlite3_exec(other.handle(), "DELETE FROM kvo2", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    EXPECT_NE(sqlite3_exec(h, "SELECT COUNT(*) FROM kvo2", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_NE(
        sqlite3_exec(h, "INSERT INTO kvo1(num, name1) VALUES(101, 'refused')", nullptr, nullptr, nullptr),
        SQLITE_OK);
    read.finish();
    EXPECT_EQ(db.getTable("SELECT COUNT(*) FROM kvo2").fieldAsString(0), "0");
    const store::SqliteTable nums = db.getTable("SELECT group_concat(num) FROM kvo1");
    EXPECT_EQ(nums.fieldAsString(0), "1,100");
    EXPECT_EQ(writeLockTakenBeside(database), SQLITE_OK);
}

// Between the drop of a lock that could not step down and SHARED taken
// anew, another installation may save. The read left open over the commit
// keeps what it has read, but nothing of the other's is read into it from
// the file, nor is anything written on it; once it is over, both saves are
// there, whole.
TEST(ALockTakenAnew, IsNotTrustedWhereAnotherSavedMeanwhile) {
    TempFolder dir;
    const QString database = dir.file("Tamv.tvd");
    makeDatabase(database);
    const LockProbe probe(database);
    store::SqliteDatabase db(database, store::OpenMode::ExistingOnly);
    sqlite3* h = db.handle();
    ReadLeftOpen read(h);
    ASSERT_TRUE(read.open());
    int saver = -1;
    {
        LockFaults faults{EIO, 1, Failing::Once};
        platform::setSystemCallHook([&](SystemCall call) {
            const int error = faults(call);
            // The step down failed and the lock is dropped: nothing held.
            if (saver < 0 && faults.locks > 1 && call == SystemCall::Lock &&
                probe.heldAgainst(F_WRLCK) == F_UNLCK)
                saver = QProcess::execute(SLIP_SAVER, {database, "1", "1", "other"});
            return error;
        });
        const auto unhook = qScopeGuard([] { platform::setSystemCallHook({}); });
        EXPECT_EQ(
            sqlite3_exec(h, "INSERT INTO kvo1(num, name1) VALUES(100, 'mine')", nullptr, nullptr, nullptr),
            SQLITE_OK);
    }
    ASSERT_EQ(saver, 0);
    EXPECT_NE(
        sqlite3_exec(h, "INSERT INTO kvo1(num, name1) VALUES(101, 'refused')", nullptr, nullptr, nullptr),
        SQLITE_OK);
    read.finish();
    EXPECT_EQ(db.getTable("PRAGMA integrity_check").fieldAsString(0), "ok");
    EXPECT_EQ(db.getTable("SELECT group_concat(name1, '/') FROM (SELECT name1 FROM kvo1 ORDER BY name1)")
                  .fieldAsString(0),
              "mine/other-0");
}
