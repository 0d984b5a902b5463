/*
 * Tests QueryHelper, which runs SQL text over a connection and keeps a query's rows in SQL_TABLE,
 * together with the text helpers and the SqliteDatabase below it. Most tests build a small
 * database of their own, script the answers to the expected notices, run the SQL and then compare
 * the result, the table and the boxes. SQL_EXE and SQL_VISIT answer 1 for success, 0 for a query
 * without rows and -1 for a failure; GET_ID_SQL and SQL_COUNT_2 use -2 where they have no number
 * to give. The scripted dialogs must stand before the call that may show a box.
 */
#include "sql_fixture.h"
#include "store/planted_files.h"
#include "store/query_helpers.h"

#include <QFile>
#include <chrono>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

using sql_fixture::boxes;
using sql_fixture::noticeBox;
using sql_fixture::TestDb;
using store::QueryHelper;
using testing_support::ScriptedDialogs;

namespace {

// Table t with the rows 1 'a' and 2 'b'.
void addSmallTable(TestDb& t) {
    t.exec("CREATE TABLE t (id integer PRIMARY KEY, name text)");
    t.exec("INSERT INTO t VALUES (1, 'a'), (2, 'b')");
}

// Numbering table with the given ids.
void addNumbering(TestDb& t, const QString& table, const QList<int>& ids) {
    // SQL cannot bind a table name as a value, so the name is joined into the text; the ids below
    // are bound.
    t.exec("CREATE TABLE " + table + " (id integer PRIMARY KEY, id2 text)");
    for (int id : ids)
        t.exec("INSERT INTO " + table + " VALUES (?, 'dummy')", {qint64(id)});
}

// Gives -1 where there is no table at all, to tell that apart from a table with no rows.
int rowsOf(const QueryHelper& q) {
    return q.SQL_TABLE ? q.SQL_TABLE->count() : -1;
}

} // namespace

TEST(SqlExe, DispatchesOnTheUpperCaseFirstWord) {
    struct Case {
        const char* sql;
        int result;
        int tableRows; // -1: no result table
    };
    const Case cases[] = {
        {"SELECT id FROM t ORDER BY id", 1, 2},
        {"SELECT id FROM t WHERE id > 10", 0, -1},
        {"PRAGMA table_info(t)", 1, 2},
        // Lower case is not taken for a query: executed, 1, no rows kept.
        {"select id from t where id > 10", 1, -1},
        {"select id from t", 1, -1},
        {"pragma table_info(t)", 1, -1},
        {"INSERT INTO t VALUES (3, 'c')", 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // A new database and helper for each case: the inserted row cannot reach another case, and
        // SQL_TABLE starts out null.
        TestDb t;
        addSmallTable(t);
        ScriptedDialogs dialogs;
        EXPECT_EQ(t.q.SQL_EXE(c.sql), c.result);
        EXPECT_EQ(rowsOf(t.q), c.tableRows);
        EXPECT_TRUE(dialogs.shown().isEmpty());
    }
}

// A long result read once: its rows one at a time, none kept.
TEST(SqlVisit, HandsOverEveryRowInOrderAndKeepsNone) {
    ScriptedDialogs dialogs;
    TestDb t;
    addSmallTable(t);
    t.exec("INSERT INTO t VALUES (3, NULL), (4, 'a\\b')");
    // Leaves a table of one row behind, so that the check after the visit can show that visiting
    // did not replace it.
    ASSERT_EQ(t.q.SQL_EXE("SELECT id FROM t WHERE id=1"), 1);
    QStringList seen;
    EXPECT_EQ(t.q.SQL_VISIT("SELECT id, name FROM t WHERE id>=? ORDER BY id DESC", {qint64(2)},
                            [&seen](const store::SqliteRow& r) {
                                EXPECT_EQ(r.columnCount(), 2);
                                EXPECT_EQ(r.columnName(1), "name");
                                // A NULL reads as empty text, so only isNull tells it from an
                                // empty string. The last part is the length in bytes: a\b has 3.
                                seen << r.text(0) + "|" + r.text(1) + (r.isNull(1) ? "|null" : "") + "|" +
                                            QString::number(r.utf8(1).size());
                            }),
              1);
    EXPECT_EQ(seen, QStringList({"4|a\\b|3", "3||null|0", "2|b|1"}));
    // The rows of the query before stay.
    EXPECT_EQ(rowsOf(t.q), 1);
    // Without rows the result is 0 and the function must not be called at all.
    EXPECT_EQ(t.q.SQL_VISIT("SELECT id FROM t WHERE id>9", {}, [](const store::SqliteRow&) { FAIL(); }), 0);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST(SqlVisit, FailuresAreTheQuerysAndWhatTheVisitThrowsPassesOn) {
    TestDb t;
    addSmallTable(t);
    {
        ScriptedDialogs dialogs({6});
        // The column does not exist, so the statement fails before there is a row to visit.
        EXPECT_EQ(t.q.SQL_VISIT("SELECT nothing FROM t", {}, [](const store::SqliteRow&) {}), -1);
        EXPECT_EQ(dialogs.messages(), QStringList{"SQL Error(001)"});
    }
    {
        // A field that is not there is the query's failure.
        ScriptedDialogs dialogs({6});
        // The row has one field, so index 5 is out of range. Although the error arises inside the
        // visiting function, it is shown and answered with -1 like an error in the SQL.
        EXPECT_EQ(t.q.SQL_VISIT("SELECT id FROM t", {}, [](const store::SqliteRow& r) { r.utf8(5); }), -1);
        EXPECT_EQ(dialogs.messages(), QStringList{"SQL Error(001)"});
    }
    ScriptedDialogs dialogs;
    int visited = 0;
    // An exception of the visitor's own is neither shown nor turned into -1: it reaches the
    // caller, and the rows after it are not visited.
    EXPECT_THROW(t.q.SQL_VISIT("SELECT id FROM t ORDER BY id", {},
                               [&visited](const store::SqliteRow&) {
                                   ++visited;
                                   throw std::runtime_error("stop");
                               }),
                 std::runtime_error);
    EXPECT_EQ(visited, 1);
    // The statement was given back: the next run starts afresh.
    EXPECT_EQ(
        t.q.SQL_VISIT("SELECT id FROM t ORDER BY id", {}, [&visited](const store::SqliteRow&) { ++visited; }),
        1);
    // One visit before the throw and two in the full second run make 3; a run that went on where
    // the first one stopped would give 2.
    EXPECT_EQ(visited, 3);
}

TEST(SqlExe, ResultTableFollowsTheLastQuery) {
    TestDb t;
    addSmallTable(t);
    ScriptedDialogs dialogs;
    // Must stop the test on failure, because SQL_TABLE is used as a pointer below.
    ASSERT_EQ(t.q.SQL_EXE("SELECT name FROM t ORDER BY id"), 1);
    ASSERT_EQ(rowsOf(t.q), 2);
    // Column names are found whatever their case, and the first row is current without any step to
    // reach it.
    EXPECT_EQ(t.q.SQL_TABLE->fieldAsString("NAME"), "a");

    // A statement in between leaves the rows being read alone.
    EXPECT_EQ(t.q.SQL_EXE("DELETE FROM t WHERE id = 2"), 1);
    // The rows were already read into the table, so deleting one in the database does not shorten
    // it.
    EXPECT_EQ(rowsOf(t.q), 2);

    // A query without rows drops the earlier table.
    EXPECT_EQ(t.q.SQL_EXE("SELECT name FROM t WHERE id = 2"), 0);
    // The table is null, not empty, after a result of 0, so a caller has to look at the result
    // before using it.
    EXPECT_EQ(t.q.SQL_TABLE, nullptr);
}

// COMMIT has no blank and so no first word to go by; it must still reach the engine, or the
// transaction would stay open.
TEST(SqlExe, CommitWithoutBlankIsExecuted) {
    TestDb t;
    addSmallTable(t);
    ScriptedDialogs dialogs;
    ASSERT_EQ(t.q.SQL_EXE("BEGIN IMMEDIATE TRANSACTION"), 1);
    ASSERT_EQ(t.q.SQL_EXE("INSERT INTO t VALUES (3, 'c')"), 1);
    // SQLite reports 0 here while a transaction is open and another value once it has ended.
    EXPECT_EQ(sqlite3_get_autocommit(t.db->handle()), 0);
    EXPECT_EQ(t.q.SQL_EXE("COMMIT"), 1);
    EXPECT_NE(sqlite3_get_autocommit(t.db->handle()), 0);

    // A second connection sees only what was committed: the two rows of the start and the new one.
    store::SqliteDatabase other(t.db->path());
    EXPECT_EQ(other.getTable("SELECT id FROM t").count(), 3);
}

// The notice tells which way the text went: 001 for a query, 002 for a statement. A failed
// statement drops the earlier rows too, unlike one that succeeds.
TEST(SqlExe, ErrorsShowOneNoticeAndDropTheTable) {
    struct Case {
        const char* sql;
        const char* message;
    };
    const Case cases[] = {
        {"SELECT * FROM nosuch", "SQL Error(001)"},
        {"PRAGMA no such thing", "SQL Error(001)"},
        {"INSERT INTO nosuch VALUES (1)", "SQL Error(002)"},
        // Lower case goes the statement way, also when it fails.
        {"select * from nosuch", "SQL Error(002)"},
        // No blank: no first word, so even this is a statement.
        {"SELECT", "SQL Error(002)"},
        {"COMMIT", "SQL Error(002)"}, // no transaction open
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        TestDb t;
        addSmallTable(t);
        ScriptedDialogs dialogs({0});
        // Fills the table first; otherwise the null check below would pass without anything having
        // been dropped.
        ASSERT_EQ(t.q.SQL_EXE("SELECT id FROM t"), 1);
        EXPECT_EQ(t.q.SQL_EXE(c.sql), -1);
        EXPECT_EQ(t.q.SQL_TABLE, nullptr);
        EXPECT_EQ(boxes(), QStringList{noticeBox(c.message)});
    }
}

TEST(SqlExe, ClosedConnectionIsAnError) {
    // The helper gets its connection from a function, and this one has none to give. Both ways
    // must report that as a failure instead of using the null pointer.
    QueryHelper q([] { return nullptr; }, "KVO");
    ScriptedDialogs dialogs({0, 0});
    EXPECT_EQ(q.SQL_EXE("SELECT 1"), -1);
    EXPECT_EQ(q.SQL_EXE("DELETE FROM t"), -1);
    EXPECT_EQ(boxes(), (QStringList{noticeBox("SQL Error(001)"), noticeBox("SQL Error(002)")}));
    // Each notice carries the tag given to the helper, which names the window it belongs to.
    for (const auto& r : platform::DialogScript::records())
        EXPECT_EQ(r.request.ownerTag, "KVO");
}

TEST(SqlExe, BindsValuesUnchanged) {
    TestDb t;
    addSmallTable(t);
    // Bound values go in as they are. Quoting them first would store the doubled quotes and
    // backslashes.
    const QString text = "it's a \\ 'quoted' 名前";
    EXPECT_EQ(t.q.SQL_EXE("INSERT INTO t VALUES (?, ?)", {qint64(7), text}), 1);
    ASSERT_EQ(t.q.SQL_EXE("SELECT name FROM t WHERE id = ?", {qint64(7)}), 1);
    EXPECT_EQ(t.q.SQL_TABLE->fieldAsString("name"), text);
    // The quote in the stored text did not end it early: "it" alone matches no row.
    EXPECT_EQ(t.q.SQL_EXE("SELECT name FROM t WHERE name = ?", {QString("it")}), 0);
}

// Another installation changes a table between two reads of this one: the
// second read names the columns the rows now have.
TEST(SqlExe, TableChangedByAnotherConnectionReadsItsNewColumns) {
    TestDb t;
    t.exec("CREATE TABLE k(a text, b text, c text)");
    t.exec("INSERT INTO k VALUES ('1', '2', '3')");
    QueryHelper q([&t] { return t.db.get(); });
    ScriptedDialogs none;
    // Both reads use the very same text on purpose: a statement kept from the first must not bring
    // back its old column list.
    ASSERT_EQ(q.SQL_EXE("SELECT * FROM k"), 1);
    EXPECT_EQ(q.SQL_TABLE->columns(), QStringList({"a", "b", "c"}));
    // This connection lives only for the one statement, so it is closed again before the second
    // read.
    store::SqliteDatabase(t.db->path()).execSQL("ALTER TABLE k DROP COLUMN b");
    ASSERT_EQ(q.SQL_EXE("SELECT * FROM k"), 1);
    EXPECT_EQ(q.SQL_TABLE->columns(), QStringList({"a", "c"}));
    EXPECT_EQ(q.SQL_TABLE->fieldAsString("c"), "3");
    // A column that is gone gives the index -1.
    EXPECT_EQ(q.SQL_TABLE->fieldIndex("b"), -1);
}

// A connection as it is opened waits for another connection's write to end
// instead of failing.
TEST(SqlExe, StatementWaitsForAnotherWriter) {
    TestDb t;
    t.exec("CREATE TABLE k(a text)");
    store::SqliteDatabase other(t.db->path());
    // Takes the write lock at once, so the insert of the other connection is refused until the
    // commit.
    other.execSQL("BEGIN IMMEDIATE");
    other.execSQL("INSERT INTO k VALUES ('x')");
    // The other writer finishes while this one is refused.
    std::thread finisher([&] {
        // The pause has to be shorter than the time a connection waits for a lock, and long enough
        // for the insert below to meet the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.execSQL("COMMIT");
    });
    QueryHelper q([&t] { return t.db.get(); });
    ScriptedDialogs none;
    // EXPECT, not ASSERT: leaving the test here would destroy a thread that was not joined, which
    // ends the whole program.
    EXPECT_EQ(q.SQL_EXE("INSERT INTO k VALUES ('y')"), 1);
    EXPECT_EQ(q.SQL_EXE("SELECT COUNT(*) FROM k"), 1);
    // Both writers' rows are there, so the wait lost neither of them.
    EXPECT_EQ(q.SQL_TABLE->fieldAsString(0), "2");
    finisher.join();
}

// Walks the statements of the connection that are prepared and not yet finalized, so it counts
// those kept for reuse as well as those in use.
int keptStatements(sqlite3* db) {
    int n = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s != nullptr; s = sqlite3_next_stmt(db, s))
        ++n;
    return n;
}

TEST(KeptStatements, ARepeatedStatementIsPreparedOnceAndFewAreKept) {
    TestDb t;
    addSmallTable(t);
    // Setting up the table may have left statements behind, so the test measures the growth and
    // not the bare count.
    const int before = keptStatements(t.db->handle());
    // Four runs of one text with changing values may add only one statement, and each run must see
    // its own value, not the one before.
    for (qint64 id : {1, 2, 1, 2})
        EXPECT_EQ(t.column("SELECT name FROM t WHERE id=?", {id}), QStringList{id == 1 ? "a" : "b"});
    EXPECT_EQ(keptStatements(t.db->handle()), before + 1);
    // Each number makes a different text. Without a limit all 200 would stay prepared; the count
    // may not pass 64, those from before included.
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(t.value("SELECT " + QString::number(i)), QString::number(i));
    EXPECT_LE(keptStatements(t.db->handle()), 64);
}

// Values left out bind NULL, as with a new statement, not the last run's.
TEST(KeptStatements, ValuesLeftOutAreNullAgain) {
    TestDb t;
    t.exec("CREATE TABLE v (a text, b text)");
    t.exec("INSERT INTO v VALUES (?, ?)", {"1", "x"});
    // The same text as the line before with only one of its two values. If the old bindings
    // stayed, this row would get "x" as well and the two queries below would give other rows.
    t.exec("INSERT INTO v VALUES (?, ?)", {"2"});
    EXPECT_EQ(t.column("SELECT a FROM v WHERE b IS NULL"), QStringList{"2"});
    EXPECT_EQ(t.column("SELECT a FROM v WHERE b = ?", {"x"}), QStringList{"1"});
}

TEST(KeptStatements, HoldNoLockAndLetTheirTableGo) {
    TestDb t;
    addSmallTable(t);
    EXPECT_EQ(t.column("SELECT name FROM t"), QStringList({"a", "b"}));
    t.exec("INSERT INTO t VALUES (?, ?)", {qint64(3), "c"});
    store::SqliteDatabase other(t.db->path());
    // Without a wait a lock left behind fails at once instead of being sat out.
    other.setBusyTimeout(0);
    // An exclusive transaction cannot begin while another connection still holds even a read lock,
    // so a kept statement that was not reset would show here.
    EXPECT_NO_THROW(other.execSQL("BEGIN EXCLUSIVE"));
    EXPECT_NO_THROW(other.execSQL("COMMIT"));
    // SQLite refuses to drop a table while a statement on the same connection is still reading it.
    EXPECT_NO_THROW(t.exec("DROP TABLE t"));
    // The text was run before and may still be kept; it has to fail now that its table is gone,
    // and to work again below on the new table.
    EXPECT_THROW(t.db->getTable("SELECT name FROM t"), store::SqliteError);
    t.exec("CREATE TABLE t (id integer, name text)");
    t.exec("INSERT INTO t VALUES (9, 'z')");
    EXPECT_EQ(t.column("SELECT name FROM t"), QStringList{"z"});
}

TEST(TableChk, FindsTablesOnly) {
    TestDb t;
    addSmallTable(t);
    t.exec("CREATE VIEW v AS SELECT * FROM t");
    t.exec("CREATE INDEX t_name ON t(name)");
    ScriptedDialogs dialogs;
    EXPECT_TRUE(t.q.TABLE_CHK("t").yes());
    EXPECT_TRUE(t.q.TABLE_CHK("T").yes());
    // A view, an index, a missing name and a text with quotes in it are all a clear "no", and none
    // of them counts as a failure.
    for (const char* other : {"v", "t_name", "nosuch", "t' OR '1'='1"}) {
        const store::Look look = t.q.TABLE_CHK(other);
        EXPECT_TRUE(look.no()) << other;
        EXPECT_FALSE(look.yes() || look.failed()) << other;
    }
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// A test the engine could not answer is no answer: never "missing". It
// names what stopped it (here the file another user put at the journal's
// name, which the engine refuses) and reads nothing into the file.
TEST(TableChk, AFailedTestIsNoAnswerAndSaysWhy) {
    for (const testing_support::RefusedJournal kind : testing_support::refusedJournalKinds()) {
        for (const bool silent : {false, true}) {
            SCOPED_TRACE(testing::PrintToString(kind) + (silent ? ", silent" : ""));
            TestDb t;
            addSmallTable(t);
            const QString path = t.db->path();
            // Read before anything is planted, to show later that the refused journal was not
            // played into the database.
            const QByteArray before = testing_support::readBytes(path);
            QueryHelper q([&t] { return t.db.get(); }, "KVO", silent);
            // Planted only after the table was made, since the engine needs the journal's name for
            // its own writes.
            const QString cause = testing_support::plantRefusedJournal(path, kind);
            // One answer for each of the two table names; a silent helper must show no box and so
            // gets none.
            ScriptedDialogs dialogs(silent ? QList<int>() : QList<int>{0, 0});
            // Even the name that does not exist must come back as failed: "no" would let a caller
            // take a table it could not look for as missing.
            for (const char* table : {"t", "nosuch"}) {
                const store::Look look = q.TABLE_CHK(table);
                EXPECT_TRUE(look.failed()) << table;
                EXPECT_FALSE(look.yes() || look.no()) << table;
                EXPECT_EQ(look.cause, cause);
                // The helper keeps the cause as well, so a silent one can still say what went
                // wrong.
                EXPECT_EQ(q.lastErrorCause(), cause);
            }
            EXPECT_EQ(boxes(), silent
                                   ? QStringList()
                                   : QStringList(2, noticeBox("テーブルチェックエラー(0)\r\n\r\n" + cause)));
            testing_support::removeRefusedJournal(path);
            EXPECT_EQ(testing_support::readBytes(path), before);
            // Once the file is the program's own again, the answers come back.
            EXPECT_TRUE(q.TABLE_CHK("t").yes());
            // An answered test clears the cause of the failure before it.
            EXPECT_TRUE(q.lastErrorCause().isEmpty());
        }
    }
}

TEST(TableChk, WithoutAConnectionThereIsNoAnswer) {
    {
        QueryHelper q([] { return nullptr; });
        ScriptedDialogs dialogs({0});
        EXPECT_TRUE(q.TABLE_CHK("kvo1").failed());
        // There is no cause to name here, so the box ends after the blank line.
        EXPECT_EQ(boxes(), QStringList{noticeBox("テーブルチェックエラー(0)\r\n\r\n")});
    }
    {
        // Silence changes only the box; the look is still failed, not "no".
        QueryHelper q([] { return nullptr; }, "SET", true);
        ScriptedDialogs dialogs;
        EXPECT_TRUE(q.TABLE_CHK("kvo1").failed());
        EXPECT_TRUE(dialogs.shown().isEmpty());
    }
}

TEST(GetIdSql, ReturnsHighestIdAndReservesTheNext) {
    TestDb t;
    addNumbering(t, "kvo_bangou", {1, 5});
    ScriptedDialogs dialogs;
    EXPECT_EQ(t.q.GET_ID_SQL("kvo_bangou", false), 5);
    EXPECT_EQ(t.column("SELECT id FROM kvo_bangou ORDER BY id"), (QStringList{"1", "5"}));

    // The result is the highest id before the reservation: 5 comes back while 6 is inserted for
    // the next caller. The call after that gives 6 and inserts 7.
    EXPECT_EQ(t.q.GET_ID_SQL("kvo_bangou", true), 5);
    EXPECT_EQ(t.column("SELECT id FROM kvo_bangou ORDER BY id"), (QStringList{"1", "5", "6"}));
    EXPECT_EQ(t.value("SELECT id2 FROM kvo_bangou WHERE id = 6"), "dummy");

    EXPECT_EQ(t.q.GET_ID_SQL("kvo_bangou", true), 6);
    // The name is matched whatever its case, and 7 is the row the last call reserved.
    EXPECT_EQ(t.q.GET_ID_SQL("KVO_BANGOU", false), 7);
}

TEST(GetIdSql, EmptyTableGivesMinusTwoAndReservesNothing) {
    TestDb t;
    addNumbering(t, "meisai_bangou", {});
    ScriptedDialogs dialogs;
    // Without a row there is no highest id to go on from, so the table stays empty even when a
    // reservation is asked for.
    EXPECT_EQ(t.q.GET_ID_SQL("meisai_bangou", true), -2);
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM meisai_bangou"), "0");
}

TEST(GetIdSql, RefusesNamesThatAreNotListedTables) {
    TestDb t;
    addNumbering(t, "kvo_bangou", {1, 5});
    t.exec("CREATE VIEW kvo_view AS SELECT * FROM kvo_bangou");
    ScriptedDialogs dialogs;
    // Several of these would work if simply put after FROM, such as the view, the WHERE and the
    // inner SELECT. The name must match a table exactly, so even a line feed at its end or quotes
    // around it give -2.
    const char* names[] = {"nosuch",
                           "",
                           "kvo_view",
                           "kvo_bangou WHERE id < 2",
                           "kvo_bangou; DROP TABLE kvo_bangou",
                           "kvo_bangou\n",
                           "(SELECT 99 AS id)",
                           "\"kvo_bangou\""};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(t.q.GET_ID_SQL(name, true), -2);
    }
    // Every call asked for a reservation, so unchanged ids show that no name got as far as the
    // insert.
    EXPECT_EQ(t.column("SELECT id FROM kvo_bangou ORDER BY id"), (QStringList{"1", "5"}));
}

TEST(GetIdSql, FailedReservationGivesMinusTwoSilently) {
    TestDb t;
    // A third column makes the two-value insert fail.
    t.exec("CREATE TABLE odd_bangou (id integer PRIMARY KEY, id2 text, extra text)");
    t.exec("INSERT INTO odd_bangou VALUES (3, 'dummy', 'x')");
    ScriptedDialogs dialogs;
    EXPECT_EQ(t.q.GET_ID_SQL("odd_bangou", false), 3);
    // The highest id could be read, but 3 is not given back: a caller would count on a next number
    // that was never reserved.
    EXPECT_EQ(t.q.GET_ID_SQL("odd_bangou", true), -2);
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM odd_bangou"), "1");
}

TEST(SqlCount2, CountsRowsSilently) {
    TestDb t;
    addSmallTable(t);
    ScriptedDialogs dialogs;
    EXPECT_EQ(t.q.SQL_COUNT_2("SELECT * FROM t"), 2);
    EXPECT_EQ(t.q.SQL_COUNT_2("SELECT * FROM t WHERE id > ?", {qint64(1)}), 1);
    EXPECT_EQ(t.q.SQL_COUNT_2("SELECT * FROM t WHERE id > 5"), 0);
    // A failed count is -2, so 0 can only mean that no row matched.
    EXPECT_EQ(t.q.SQL_COUNT_2("SELECT * FROM nosuch"), -2);
    QueryHelper closed([] { return nullptr; });
    EXPECT_EQ(closed.SQL_COUNT_2("SELECT 1"), -2);
    // The window's result table is not touched.
    EXPECT_EQ(t.q.SQL_TABLE, nullptr);
}

TEST(TextHelpers, QuoteStripAndUnescape) {
    struct Case {
        QString in;
        QString quoted;
        QString stripped;
    };
    // Quoting doubles quotes and backslashes, stripping leaves them alone, and both drop carriage
    // return, line feed, tab and vertical tab. A line feed, a carriage return and a quote thus
    // become two quotes, or one when only stripped.
    const Case cases[] = {
        {"it's C:\\x", "it''s C:\\\\x", "it's C:\\x"},
        {"ab\r\ncd", "abcd", "abcd"},
        {"a\tb\vc", "abc", "abc"},
        {"a\rb\nc", "abc", "abc"},
        {"\r\n\r\n", "", ""},
        {"\n\r'", "''", "'"},
        {"''", "''''", "''"},
        {"\\\\", "\\\\\\\\", "\\\\"},
        {"請求書", "請求書", "請求書"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(store::SqlQuote(c.in), c.quoted);
        EXPECT_EQ(store::StripControlChars(c.in), c.stripped);
    }

    const std::pair<QString, QString> unescape[] = {
        {"\\\\\\\\", "\\\\"}, // four become two
        {"\\", "\\"},         // a single one stays
        {"a\\\\b\\c", "a\\b\\c"},
        {"\\\\\\", "\\\\"},
        {"no backslash", "no backslash"},
    };
    // Backslashes are taken in pairs from the left: of three, the first two become one and the
    // last stays, which makes two.
    for (const auto& [in, out] : unescape) {
        SCOPED_TRACE(in.toStdString());
        EXPECT_EQ(store::UnescapeBackslash(in), out);
    }
}

TEST(TextHelpers, StoredTextMatchesTheQuotedLiteralAndReadsBack) {
    TestDb t;
    addSmallTable(t);
    const QString texts[] = {
        "it's", "C:\\data\\", "\\\\server\\share", "line1\r\nline2", "tab\there\v", "全角'\\テキスト",
        "",     "\\'\\"};
    // Raised before each use, so the ids begin at 11, clear of the rows 1 and 2.
    qint64 id = 10;
    for (const QString& s : texts) {
        SCOPED_TRACE(s.toStdString());
        ++id;
        // The value is bound, so SqlStoredText must already give what a quoted literal leaves in
        // the table: backslashes still doubled, quotes single again because the SQL parser undoes
        // their doubling.
        ASSERT_EQ(t.q.SQL_EXE("INSERT INTO t VALUES (?, ?)", {id, store::SqlStoredText(s)}), 1);
        const QString stored = t.value("SELECT name FROM t WHERE id = ?", {id});
        // What a quoted literal would have stored (a constant of this test).
        EXPECT_EQ(stored, t.value("SELECT '" + store::SqlQuote(s) + "'"));
        // Reading back undoes the doubled backslashes, but the control characters were lost on
        // storing, so the result equals the stripped text and not the original.
        EXPECT_EQ(store::UnescapeBackslash(stored), store::StripControlChars(s));
    }
}

TEST(SqlVisit, WholeNumbersAsTheEngineConvertsThem) {
    TestDb t;
    // The column has no type, so each value keeps its own: number, text, fraction or NULL.
    t.exec("CREATE TABLE n (v)");
    t.exec("INSERT INTO n VALUES (12), ('34'), (5.9), (NULL), ('x')");
    // The field that is not there is the query's failure.
    ScriptedDialogs dialogs({6});
    QList<qint64> read;
    EXPECT_EQ(t.q.SQL_VISIT("SELECT v FROM n ORDER BY rowid", {},
                            [&](const store::SqliteRow& r) { read << r.integer(0); }),
              1);
    // The text '34' becomes 34 and 5.9 loses its fraction. NULL and 'x' both give 0, so a zero
    // alone does not tell whether the field held a number.
    EXPECT_EQ(read, (QList<qint64>{12, 34, 5, 0, 0}));
    // The row has one field, so index 3 fails the query just as a bad column name would.
    EXPECT_EQ(t.q.SQL_VISIT("SELECT v FROM n", {}, [](const store::SqliteRow& r) { r.integer(3); }), -1);
    EXPECT_EQ(dialogs.messages(), QStringList{"SQL Error(001)"});
}

namespace {

// The engine writes no file through a link: not a database whose name is
// a link (to a file, or to a name not there yet), and not a journal whose
// name is one; either is refused, and what the link names stays as it was.
TEST(SqliteDatabase, WritesNothingThroughALinkAtItsNameOrItsJournal) {
    testing_support::TempFolder home, outside;
    {
        // The inner block closes this connection before the bytes are read for the comparison at
        // the end.
        store::SqliteDatabase made(outside.file("theirs.tvd"));
        made.execSQL("CREATE TABLE t(a)");
    }
    const QByteArray theirs = testing_support::readBytes(outside.file("theirs.tvd"));
    ASSERT_TRUE(QFile::link(outside.file("theirs.tvd"), home.file("Tamv.tvd")));
    // Nothing is there yet at the far end. An engine that followed the link would create the file
    // in the other folder, which the check below would find.
    ASSERT_TRUE(QFile::link(outside.file("new.tvd"), home.file("New.tvd")));
    EXPECT_THROW(store::SqliteDatabase(home.file("Tamv.tvd")), store::SqliteError);
    EXPECT_THROW(store::SqliteDatabase(home.file("New.tvd")), store::SqliteError);
    EXPECT_FALSE(QFile::exists(outside.file("new.tvd")));

    testing_support::writeBytes(outside.file("journal"), "not a journal");
    // Opened and written once before any link is planted, so the failures below come from the
    // journal's name alone.
    store::SqliteDatabase db(home.file("Own.tvd"));
    db.execSQL("CREATE TABLE t(a)");
    // To a file, and to a name not there yet.
    ASSERT_TRUE(QFile::link(outside.file("journal"), home.file("Own.tvd-journal")));
    // A change needs the journal before it touches the database; with a link at that name the
    // insert has to fail, and the linked file keeps its bytes.
    EXPECT_THROW(db.execSQL("INSERT INTO t VALUES(1)"), store::SqliteError);
    EXPECT_EQ(testing_support::readBytes(outside.file("journal")), "not a journal");
    // Removes the link itself, not what it points to, and frees the name for the next one.
    QFile::remove(home.file("Own.tvd-journal"));
    ASSERT_TRUE(QFile::link(outside.file("new-journal"), home.file("Own.tvd-journal")));
    EXPECT_THROW(db.execSQL("INSERT INTO t VALUES(1)"), store::SqliteError);
    EXPECT_FALSE(QFile::exists(outside.file("new-journal")));
    EXPECT_EQ(testing_support::readBytes(outside.file("theirs.tvd")), theirs);
    QFile::remove(home.file("Own.tvd-journal"));
    // With the link gone the same connection writes again, so the refusals did not leave it
    // unusable.
    db.execSQL("INSERT INTO t VALUES(1)");

    // Folders along the path may be links a user made (a share on another
    // disk): a database there is opened and written as usual.
    ASSERT_TRUE(QFile::link(outside.path(), home.file("share")));
    // Only the last part of the path counts: here "share" is the link, and the database's own name
    // is a plain file.
    store::SqliteDatabase shared(home.file("share/Shared.tvd"));
    shared.execSQL("CREATE TABLE t(a)");
    shared.execSQL("INSERT INTO t VALUES(1)");
    EXPECT_TRUE(QFile::exists(outside.file("Shared.tvd")));
    // The journal goes away when the write is done, so none may be left in the linked folder.
    EXPECT_FALSE(QFile::exists(outside.file("Shared.tvd-journal")));
}

} // namespace
