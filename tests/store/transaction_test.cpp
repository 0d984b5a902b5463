// The one transaction runner every write goes through: what a failure at
// each step queues and leaves behind, and the lock between installations
// around it.
#include "store/locked_transaction.h"
#include "store/read_transaction.h"

#include "sql_fixture.h"
#include "store/schema.h"
#include "store/slip_record.h"

#include <QDir>
#include <functional>
#include <sqlite3.h>
#include <stdexcept>

using sql_fixture::TestDb;
using testing_support::ScriptedDialogs;

namespace {

// Compared with the shown box's message as a whole, so the line breaks count as much as the words.
const QString kTimeout = QString::fromUtf8("タイムアウトしました。\r\n\r\n再度、登録してください。");

// A database with one table whose rows tell which writes lasted. The ids follow the order of
// insertion, so the joined text shows order as well as content: "before,a,b" is three rows, and an
// empty string is what a table without rows gives.
struct NoteDb : TestDb {
    NoteDb() { exec("CREATE TABLE note(id integer PRIMARY KEY, text text)"); }
    QString notes() { return column("SELECT text FROM note ORDER BY id").join(','); }
    // SQLite switches autocommit off between BEGIN and the COMMIT or ROLLBACK that ends it, so
    // zero here means a transaction is still open on this connection.
    bool inTransaction() { return sqlite3_get_autocommit(db->handle()) == 0; }
};

// One run of the transaction runner and what it must leave behind. prepare works on the database
// before the run and may be null; work is the body handed to the runner; pending is the exact list
// of queued texts, in order.
struct RunCase {
    const char* name;
    std::function<void(NoteDb&)> prepare;
    std::function<void(store::Transaction&)> work;
    store::TransactionResult result;
    QStringList pending;
    QString notesAfter;
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class RunCases : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunCases, CommitsOrRollsBackWithTheStepsTexts) {
    const RunCase& c = GetParam();
    NoteDb t;
    // Stored before the run starts, so a rollback must not take it away: "before" alone afterwards
    // means the run left nothing of its own.
    t.exec("INSERT INTO note VALUES (1, 'before')");
    if (c.prepare) c.prepare(t);
    QStringList pending;
    ScriptedDialogs none;
    EXPECT_EQ(store::runTransaction(*t.db, c.work, pending, "終わりの文"), c.result);
    EXPECT_EQ(pending, c.pending);
    EXPECT_EQ(t.notes(), c.notesAfter);
    // Checked for failed runs too: a transaction left open would keep its locks and swallow the
    // next caller's writes.
    EXPECT_FALSE(t.inTransaction());
}

// Leaves the id to SQLite, which gives one above the highest: after row 1, "a" gets 2 and "b" gets
// 3. The last argument is the text queued behind the error notice if the insert fails.
void addNote(store::Transaction& tx, const QString& text) {
    tx.exec("INSERT INTO note (text) VALUES (?)", {text}, "メモを書けません。");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RunCases,
    ::testing::Values(
        RunCase{"all_steps_done",
                nullptr,
                [](store::Transaction& tx) {
                    addNote(tx, "a");
                    // The run sees its own uncommitted insert on the same connection: "before" and
                    // "a" make 2.
                    EXPECT_EQ(tx.query("SELECT COUNT(*) FROM note").fieldAsString(0), "2");
                    addNote(tx, "b");
                },
                store::TransactionResult::Committed,
                {},
                "before,a,b"},
        RunCase{"failing_statement_queues_its_notice_and_text",
                [](NoteDb& t) {
                    // Lets "a" through and refuses "b". ABORT undoes just the failing statement
                    // and keeps the transaction open, so "a" disappears only if the runner itself
                    // rolls back.
                    t.exec("CREATE TRIGGER no_b BEFORE INSERT ON note WHEN NEW.text='b' "
                           "BEGIN SELECT RAISE(ABORT, 'x'); END");
                },
                [](store::Transaction& tx) {
                    addNote(tx, "a");
                    addNote(tx, "b");
                    // The trigger would accept this one, so its absence from the notes, and the
                    // single notice with its text, show that nothing after the failed step counts.
                    addNote(tx, "c");
                },
                store::TransactionResult::Failed,
                {"SQL Error(002)", "メモを書けません。"},
                "before"},
        RunCase{"failing_query_queues_its_notice",
                nullptr,
                [](store::Transaction& tx) {
                    addNote(tx, "a");
                    // The unknown column makes the statement fail to compile. A failed query is
                    // reported with code 001, a failed write or commit with 002.
                    tx.query("SELECT missing FROM note", {}, "読めません。");
                },
                store::TransactionResult::Failed,
                {"SQL Error(001)", "読めません。"},
                "before"},
        RunCase{"query_that_may_fail_queues_nothing",
                nullptr,
                [](store::Transaction& tx) {
                    // Failure comes back as an empty optional and leaves the run usable, so the
                    // insert that follows is still committed.
                    EXPECT_FALSE(tx.tryQuery("SELECT missing FROM note").has_value());
                    addNote(tx, "a");
                },
                store::TransactionResult::Committed,
                {},
                "before,a"},
        RunCase{"abort_with_a_text",
                nullptr,
                [](store::Transaction& tx) {
                    addNote(tx, "a");
                    // No statement failed here, so the text is queued without an SQL error notice
                    // before it.
                    tx.abort("やめました。");
                },
                store::TransactionResult::Failed,
                {"やめました。"},
                "before"},
        RunCase{"refused_commit_says_the_end_text",
                [](NoteDb& t) {
                    // SQLite ignores this setting inside a transaction, so it has to be made
                    // before the run begins.
                    t.exec("PRAGMA foreign_keys=ON");
                    // Being deferred, the reference is checked at COMMIT: inserting 99 succeeds
                    // although no such note exists, and the commit is what fails. SQLite keeps the
                    // transaction open after such a refusal, so a rollback is still needed.
                    t.exec(
                        "CREATE TABLE guard(id integer REFERENCES note(id) DEFERRABLE INITIALLY DEFERRED)");
                },
                [](store::Transaction& tx) { tx.exec("INSERT INTO guard VALUES (99)"); },
                store::TransactionResult::Failed,
                {"SQL Error(002)", "終わりの文"},
                "before"}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(Transaction, BeginRefusedByAnotherWriterSaysTheEndText) {
    NoteDb t;
    store::SqliteDatabase other(t.db->path());
    // Takes the write lock at once without writing anything, so the runner is refused at its own
    // begin and the work never starts.
    other.execSQL("BEGIN IMMEDIATE");
    // Keeps the wait for the lock short, as the other connection lets go only after the run has
    // returned.
    t.db->setBusyTimeout(50);
    QStringList pending;
    bool ran = false;
    ScriptedDialogs none;
    EXPECT_EQ(store::runTransaction(
                  *t.db, [&](store::Transaction&) { ran = true; }, pending, "終わりの文"),
              store::TransactionResult::Failed);
    EXPECT_FALSE(ran);
    // The codes stay, and the cause is named: another installation holds
    // the database.
    EXPECT_EQ(
        pending,
        QStringList({"SQL Error(002)\r\n\r\n他のパソコンがデータベースを使用中です（ロックされています）。",
                     "終わりの文"}));
    other.execSQL("ROLLBACK");
}

// An exception that is not the store's own reaches the caller unchanged and queues nothing, yet
// the insert before it is undone. No row was stored beforehand, so the notes end up empty.
TEST(Transaction, ExceptionOfTheWorkIsRolledBackAndPassedOn) {
    NoteDb t;
    QStringList pending;
    ScriptedDialogs none;
    EXPECT_THROW(store::runTransaction(
                     *t.db,
                     [](store::Transaction& tx) {
                         addNote(tx, "a");
                         throw std::runtime_error("platform");
                     },
                     pending),
                 std::runtime_error);
    EXPECT_TRUE(pending.isEmpty());
    EXPECT_EQ(t.notes(), "");
    EXPECT_FALSE(t.inTransaction());
}

// A clock that never sleeps and sees every lock as fresh.
store::LockClock freshLocks() {
    store::LockClock c;
    c.sleepMs = [](int) {};
    // A lock that exists always looks as if made this moment, so it never ages; a missing one
    // gives a null time.
    c.stamp = [](const QString& path) {
        return QFileInfo::exists(path) ? QDateTime::currentDateTime() : QDateTime();
    };
    return c;
}

TEST(LockedTransaction, HeldLockTimesOutWithoutRunningTheWork) {
    NoteDb t;
    const QString folder = t.folder.path();
    // The lock is a folder beside the database, so making it by hand plays the other installation.
    // No separator is added, so the path must already end in one.
    ASSERT_TRUE(QDir().mkdir(folder + "__BUSY__"));
    QStringList pending;
    bool ran = false;
    ScriptedDialogs dialogs({6});
    EXPECT_EQ(
        store::runLockedTransaction(
            t.db.get(), folder, [&](store::Transaction&) { ran = true; }, pending, "KOKYAKU", freshLocks()),
        store::TransactionResult::TimedOut);
    EXPECT_FALSE(ran);
    // A timeout is shown in a box straight away and not queued, unlike the failures above.
    EXPECT_TRUE(pending.isEmpty());
    EXPECT_EQ(dialogs.messages(), QStringList{kTimeout});
    EXPECT_EQ(platform::DialogScript::records().first().request.ownerTag, "KOKYAKU");
    EXPECT_TRUE(QDir(folder + "__BUSY__").exists()) << "the other installation's lock stays";
}

TEST(LockedTransaction, LockIsHeldForTheWorkAndReleasedHoweverItEnds) {
    NoteDb t;
    const QString folder = t.folder.path();
    ScriptedDialogs none;
    // Commit, abort and exception, run in turn on the same database, so a lock or transaction left
    // by one would also spoil the next.
    const std::function<void(store::Transaction&)> endings[] = {
        [&](store::Transaction& tx) {
            EXPECT_TRUE(QDir(folder + "__BUSY__").exists());
            addNote(tx, "a");
        },
        [](store::Transaction& tx) { tx.abort("やめました。"); },
        [](store::Transaction&) { throw std::runtime_error("platform"); },
    };
    for (const auto& work : endings) {
        QStringList pending;
        try {
            store::runLockedTransaction(t.db.get(), folder, work, pending, QString(), freshLocks());
        } catch (const std::runtime_error&) {
        }
        // Reached after the throwing work too, because its exception is caught above.
        EXPECT_FALSE(QDir(folder + "__BUSY__").exists());
        EXPECT_FALSE(t.inTransaction());
    }
    EXPECT_EQ(t.notes(), "a") << "only the work that ended well stays";
}

// A null connection gives an ordinary failure with its notice, and no lock folder stays behind. No
// end text was passed, so the code stands alone.
TEST(LockedTransaction, ClosedConnectionFails) {
    TestDb t;
    QStringList pending;
    ScriptedDialogs none;
    EXPECT_EQ(store::runLockedTransaction(
                  nullptr, t.folder.path(), [](store::Transaction&) {}, pending),
              store::TransactionResult::Failed);
    EXPECT_EQ(pending, QStringList{"SQL Error(002)"});
    EXPECT_FALSE(QDir(t.folder.file("__BUSY__")).exists());
}

// The slip save takes the same lock when given its folder.
TEST(LockedTransaction, SlipSaveUnderTheLock) {
    TestDb t;
    {
        ScriptedDialogs none;
        ASSERT_TRUE(store::SYOKIKA(t.q));
    }
    const QString folder = t.folder.path();
    store::SlipToSave s;
    s.header.date = 45000;
    s.header.kcode = 999;
    s.header.name1 = "一";
    ASSERT_TRUE(QDir().mkdir(folder + "__BUSY__"));
    {
        ScriptedDialogs dialogs({6});
        const store::SaveResult r = store::saveSlip(*t.db, s, true, 0, folder, freshLocks());
        EXPECT_FALSE(r.saved);
        EXPECT_TRUE(r.messages.isEmpty());
        EXPECT_EQ(dialogs.messages(), QStringList{kTimeout});
    }
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM kvo1"), "0");
    // Plays the other installation letting go, after which the same slip can be saved.
    ASSERT_TRUE(QDir().rmdir(folder + "__BUSY__"));
    ScriptedDialogs none;
    const store::SaveResult r = store::saveSlip(*t.db, s, true, 0, folder, freshLocks());
    EXPECT_TRUE(r.saved);
    // The attempt that timed out used up no number.
    EXPECT_EQ(r.number, 1);
    EXPECT_FALSE(QDir(folder + "__BUSY__").exists());
    EXPECT_EQ(t.value("SELECT name1 FROM kvo1"), "一");
}

} // namespace

// ---------------------------------------------------------------- reading

namespace {

// Another installation's connection that tries to save one note, waiting
// for nobody.
bool otherSaves(const QString& path, const QString& text) {
    store::SqliteDatabase other(path, store::OpenMode::ExistingOnly);
    // Fails at once on a lock. The reader that holds it runs on this same thread, so waiting could
    // not help.
    other.setBusyTimeout(0);
    try {
        other.execSQL("BEGIN IMMEDIATE TRANSACTION");
        other.execSQL("INSERT INTO note(text) VALUES(?)", {text});
        other.execSQL("COMMIT");
        return true;
    } catch (const store::SqliteError&) {
        // A refused COMMIT leaves the transaction open and it must be ended; if BEGIN was refused
        // there is none, and the error of this ROLLBACK is dropped.
        try {
            other.execSQL("ROLLBACK");
        } catch (const store::SqliteError&) {
        }
        return false;
    }
}

} // namespace

TEST(ReadTransaction, HoldsOtherSavesBackUntilItEnds) {
    NoteDb d;
    d.exec("INSERT INTO note(text) VALUES('a')");
    {
        store::ReadTransaction reading(d.db.get());
        EXPECT_TRUE(reading.active());
        EXPECT_EQ(d.notes(), "a");
        EXPECT_FALSE(otherSaves(d.db->path(), "b"));
        // What was read stays what is read.
        EXPECT_EQ(d.notes(), "a");
    }
    EXPECT_FALSE(d.inTransaction());
    // The same save that was refused inside the block now goes through, so the scope's end
    // released the lock.
    EXPECT_TRUE(otherSaves(d.db->path(), "b"));
    EXPECT_EQ(d.notes(), "a,b");
}

TEST(ReadTransaction, InsideAnOpenTransactionTheCallersHolds) {
    NoteDb d;
    d.exec("BEGIN");
    {
        store::ReadTransaction reading(d.db.get());
        // SQLite has no nested BEGIN, so the read joins the open transaction and reports that it
        // holds none of its own.
        EXPECT_FALSE(reading.active());
    }
    // The caller's transaction is not ended by the read's.
    EXPECT_TRUE(d.inTransaction());
    d.exec("ROLLBACK");
    store::ReadTransaction none(nullptr);
    EXPECT_FALSE(none.active());
}

// A box stands in front of the user for as long as they like: nothing may
// keep other installations waiting behind it.
TEST(ReadTransaction, EndsBeforeAnyMessageBox) {
    NoteDb d;
    store::ReadTransaction reading(d.db.get());
    EXPECT_EQ(d.notes(), "");
    ScriptedDialogs dialogs({6});
    platform::showNotice("SQL Error(001)");
    // The object is still in scope, so it was the notice and not the destructor that ended the
    // read.
    EXPECT_FALSE(reading.active());
    EXPECT_FALSE(d.inTransaction());
    EXPECT_TRUE(otherSaves(d.db->path(), "b"));
}
