/*
 * Exercises the store's work on its tables: creating and seeding them, reading the numbering
 * state, the start's checks and repairs, the kvo1 migrations, the column check and the statement
 * indexes. A test builds a database through the small helpers below, queues the answers for the
 * boxes it expects in a ScriptedDialogs, runs one store function, then compares the boxes shown
 * and reads the tables back by SQL. The answers must be queued before the call that shows the
 * boxes. Failures are brought about from outside the store code, by denied statements, a lock, a
 * trigger or a refused journal, and the tests then look for a rollback and an unchanged file. The
 * last part joins the steps and runs the whole start check.
 */
#include "platform/day_number.h"
#include "sql_fixture.h"
#include "store/engine_moment.h"
#include "store/schema.h"

#include <functional>
#include <gtest/gtest.h>

using sql_fixture::boxes;
using sql_fixture::Deny;
using sql_fixture::noticeBox;
using sql_fixture::questionBox;
using sql_fixture::TestDb;
using store::SetRec;
using testing_support::ScriptedDialogs;

namespace {

// Sorted by bytes, so '1' and '2' come before '_' and kvo2 stands ahead of kvo_bangou. The list is
// compared with t.tables() element by element, so a new table has to go in at its sorted place.
const QStringList kAllTables = {"kaisi_date", "kokyaku",    "kokyaku_bangou", "kvo1",
                                "kvo2",       "kvo_bangou", "meisai_bangou"};

// A database as a new installation leaves it; fails the test on any box.
void createSchema(TestDb& t) {
    ScriptedDialogs dialogs;
    // ASSERT_TRUE leaves this helper and not the test that called it. After a failure here the
    // caller goes on with a database that may lack its tables, so the first failure reported is
    // the one to read.
    ASSERT_TRUE(store::SYOKIKA(t.q));
}

// A database of an older edition: kvo1 without the rate code and the
// per-rate columns, every other table as today.
void createOldSchema(TestDb& t) {
    t.exec(
        "CREATE TABLE kvo1(num integer PRIMARY KEY, del text, date integer, title text, hasuu integer, "
        "zeisyori integer, zeinuki numeric, kazei numeric, zei numeric, zeikomi numeric, genka numeric, "
        "kcode integer, name1 text, name2 text, zip text, add1 text, add2 text, keisyou text, ktanto text, "
        "tel text, fax text, furi text, tanto text, ikatu text, old_num text, mail text)");
    // The old kvo1 has to be there before this call. SYOKIKA passes over a table that exists, so
    // it makes the other six and keeps the 26 old columns. The other way round, the CREATE above
    // would fail on a name already taken.
    createSchema(t);
}

// The default date 43922 is 2020-04-01, and 999 is the customer SYOKIKA seeds, so a slip needs no
// customer of its own. The columns not named here stay NULL or at their default.
void addSlip(TestDb& t, int num, int date = 43922, int kazei = 0, int zei = 0) {
    t.exec("INSERT INTO kvo1 (num, del, date, kazei, zei, kcode) VALUES (?, '', ?, ?, ?, 999)",
           {qint64(num), qint64(date), qint64(kazei), qint64(zei)});
}

// The number is a QVariant so that a line can also be stored with NULL or with an empty text,
// which an integer column of SQLite keeps as text. The id is left out: the engine numbers the
// lines in the order they are added.
void addLine(TestDb& t, const QVariant& num, int gyo) {
    t.exec("INSERT INTO kvo2 (num, gyo, del) VALUES (?, ?, '')", {num, qint64(gyo)});
}

// kcode is the primary key, so the seeded code 999 cannot be added a second time unless its row is
// deleted first.
void addCustomer(TestDb& t, int kcode) {
    t.exec("INSERT INTO kokyaku (kcode, furi, kname1) VALUES (?, 'ｶ', '顧客')", {qint64(kcode)});
}

// Leaves exactly one row in a numbering table.
void setCounter(TestDb& t, const QString& table, int id) {
    // The old rows have to go because the highest id is the one that counts: setting 5 beside a
    // row 10 would still read as 10. The table name is joined into the text since SQL cannot bind
    // a name.
    t.exec("DELETE FROM " + table);
    t.exec("INSERT INTO " + table + " VALUES (?, 'dummy')", {qint64(id)});
}

// Replaces the seeded 0 instead of adding to it. The date is the table's primary key, so a second
// INSERT would leave two rows, and the start's checks read the highest.
void setFiscalStart(TestDb& t, int day) {
    t.exec("DELETE FROM kaisi_date");
    t.exec("INSERT INTO kaisi_date VALUES (?)", {qint64(day)});
}

// Turns a calendar date into the integer the tables store; day(2020, 4, 1) is 43922 and the
// following day 43923.
int day(int y, int m, int d) {
    return platform::dayNumber(QDate(y, m, d));
}

QString maxId(TestDb& t, const QString& table) {
    return t.value("SELECT MAX(id) FROM " + table);
}

// The six per-rate columns of one slip, joined with "|".
QString rateColumns(TestDb& t, int num) {
    // In SQL a NULL joined with || makes the whole result NULL, so one column left unfilled spoils
    // the entire text and the comparison fails, where a sum or a count might hide it.
    return t.value("SELECT kazei5 || '|' || tax5 || '|' || kazei8 || '|' || tax8 || '|' || kazei10 || '|' || "
                   "tax10 FROM kvo1 WHERE num = ?",
                   {qint64(num)});
}

bool inTransaction(TestDb& t) {
    // SQLite turns autocommit off from BEGIN until COMMIT or ROLLBACK, so 0 means that a
    // transaction was left open.
    return sqlite3_get_autocommit(t.db->handle()) == 0;
}

} // namespace

// ---- SYOKIKA -------------------------------------------------------------

TEST(Syokika, NewDatabaseGetsEveryTableAndItsSeeds) {
    TestDb t;
    createSchema(t);
    EXPECT_EQ(t.tables(), kAllTables);

    // The CREATE texts are kept as they are, so files stay alike.
    const std::pair<QString, QString> sql[] = {
        {"kvo1", "CREATE TABLE kvo1(num integer PRIMARY KEY, del text, date integer, title text, hasuu "
                 "integer, zeisyori "
                 "integer, zeinuki numeric, kazei numeric, zei numeric, zeikomi numeric, genka numeric, "
                 "kcode integer, "
                 "name1 text, name2 text, zip text, add1 text, add2 text, keisyou text, ktanto text, tel "
                 "text, fax text, "
                 "furi text, tanto text, ikatu text, old_num text, mail text, zeiritu text,kazei5 integer "
                 "default 0, tax5 "
                 "integer default 0, kazei8 integer default 0, tax8 integer default 0, kazei10 integer "
                 "default 0, tax10 "
                 "integer default 0)"},
        {"kvo2",
         "CREATE TABLE kvo2(id integer PRIMARY KEY, num integer, gyo integer, del text, skcode integer, "
         "sdate integer, rui text, hinmei text, hikazei text, sunpou text, skazu numeric, tani text, tanka "
         "numeric, gentan numeric, skin numeric, genka numeric, ritu text)"},
        {"kokyaku",
         "CREATE TABLE kokyaku(kcode integer PRIMARY KEY, del text, furi text, kname1 text, kname2 text, "
         "zip text, add1 text, add2 text, keisyou text, tantou text, tel text, fax text, hasuu integer, "
         "zeisyori integer, sime integer, kzan numeric, szan numeric, kaisi numeric, ikatu text, mei_prn "
         "text, kmail text)"},
        {"kvo_bangou", "CREATE TABLE kvo_bangou (id integer PRIMARY KEY, id2 text)"},
        {"meisai_bangou", "CREATE TABLE meisai_bangou (id integer PRIMARY KEY, id2 text)"},
        {"kokyaku_bangou", "CREATE TABLE kokyaku_bangou (id integer PRIMARY KEY, id2 text)"},
        {"kaisi_date", "CREATE TABLE kaisi_date (date integer PRIMARY KEY)"},
    };
    // sqlite_master keeps the column list as it was written, spacing included. The missing space
    // in "zeiritu text,kazei5" is therefore part of the expected value, while the breaks between
    // the C++ literals are not, as the compiler joins them.
    for (const auto& [table, text] : sql)
        EXPECT_EQ(t.value("SELECT sql FROM sqlite_master WHERE name = ?", {table}), text)
            << table.toStdString();
    // 33 is the 26 columns of the older edition, the rate code zeiritu and the six per-rate
    // columns. The migration tests expect the same count of an upgraded kvo1.
    EXPECT_EQ(t.columnNames("kvo1").size(), 33);
    EXPECT_EQ(t.columnNames("kvo2").size(), 17);
    EXPECT_EQ(t.columnNames("kokyaku").size(), 21);

    // The sundry customer, every column.
    EXPECT_EQ(t.column("SELECT kcode FROM kokyaku"), QStringList{"999"});
    store::SqliteTable k = t.db->getTable("SELECT * FROM kokyaku");
    const QStringList expected = {"999", "",  "ｼｮｸﾁ", "諸口", "",  "",  "",  "", "様", "", "",
                                  "",    "0", "0",    "31",   "0", "0", "0", "", "",   ""};
    // Stops the test on a different column count, since the loop below would otherwise read past
    // the row or leave a new column unchecked.
    ASSERT_EQ(k.columnCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(k.fieldAsString(i), expected.at(i)) << i;
    // fieldAsString gives "" for NULL as well as for an empty text, so the loop above cannot tell
    // the two apart. The seed leaves del NULL but stores an empty text in kname2, and both are
    // pinned here.
    EXPECT_TRUE(k.fieldIsNull("del"));
    EXPECT_FALSE(k.fieldIsNull("kname2"));

    // An id in a numbering table is the next number to hand out, not the last one used. That is
    // why the seeds are 1 and 1001 and not 0 and 1000, and why a stored number equal to the
    // counter needs a repair.
    EXPECT_EQ(t.column("SELECT id || ',' || id2 FROM kvo_bangou"), QStringList{"1,dummy"});
    EXPECT_EQ(t.column("SELECT id || ',' || id2 FROM meisai_bangou"), QStringList{"1,dummy"});
    EXPECT_EQ(t.column("SELECT id || ',' || id2 FROM kokyaku_bangou"), QStringList{"1001,dummy"});
    // Date 0 stands for a fiscal-year start not yet set; DATA_CHK reports it through kaisiNasi and
    // lets the start go on.
    EXPECT_EQ(t.column("SELECT date FROM kaisi_date"), QStringList{"0"});
    EXPECT_FALSE(inTransaction(t));

    // The first slip is number 1, the first customer 1001.
    EXPECT_EQ(t.q.GET_ID_SQL("kvo_bangou", true), 1);
    EXPECT_EQ(t.q.GET_ID_SQL("kokyaku_bangou", true), 1001);
}

// Seeds belong to the creation of a table, not to its being empty. A table that is already there
// is neither filled nor corrected, whatever it holds.
TEST(Syokika, LeavesExistingTablesAlone) {
    TestDb t;
    t.exec("CREATE TABLE kvo_bangou (id integer PRIMARY KEY, id2 text)");
    t.exec("INSERT INTO kvo_bangou VALUES (50, 'dummy')");
    t.exec("CREATE TABLE kokyaku_bangou (id integer PRIMARY KEY, id2 text)");
    createSchema(t);
    EXPECT_EQ(t.tables(), kAllTables);
    EXPECT_EQ(t.column("SELECT id FROM kvo_bangou"), QStringList{"50"});
    // The empty table stays empty, without the 1001 a new one would get. SET_READ is the one to
    // complain about such a table later.
    EXPECT_TRUE(t.column("SELECT id FROM kokyaku_bangou").isEmpty());

    // A second run adds nothing.
    createSchema(t);
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM kokyaku"), "1");
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM meisai_bangou"), "1");
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM kaisi_date"), "1");
}

// Goes through all seven tables, each in a database of its own. Two boxes are expected in turn:
// the failed statement's, then SYOKIKA's naming the table. The texts are compared literally, so
// kvo1 is called 「data」 and kokyaku carries (001) for its CREATE, against (002) for its seed.
TEST(Syokika, FailedCreateRollsBackEverything) {
    const std::pair<QString, QString> cases[] = {
        {"kvo1", "「data」テーブルが作成出来ませんでした。\r\n\r\n終了します。"},
        {"kvo2", "「kvo2」テーブルが作成出来ませんでした。\r\n\r\n終了します。"},
        {"kokyaku", "「kokyaku」テーブルが作成出来ませんでした。(001)\r\n\r\n終了します。"},
        {"kvo_bangou", "「kvo_bangou」テーブルが作成出来ませんでした。\r\n\r\n終了します。"},
        {"meisai_bangou", "「meisai_bangou」テーブルが作成出来ませんでした。\r\n\r\n終了します。"},
        {"kokyaku_bangou", "「kokyaku_bangou」テーブルが作成出来ませんでした。\r\n\r\n終了します。"},
        {"kaisi_date", "「kaisi_date」テーブルが作成出来ませんでした。\r\n\r\n終了します。"},
    };
    for (const auto& [table, message] : cases) {
        SCOPED_TRACE(table.toStdString());
        TestDb t;
        // A view is not a table to the check, but its name blocks the CREATE.
        t.exec("CREATE VIEW " + table + " AS SELECT 1 AS x");
        ScriptedDialogs dialogs({0, 0});
        EXPECT_FALSE(store::SYOKIKA(t.q));
        EXPECT_EQ(boxes(), (QStringList{noticeBox("SQL Error(002)"), noticeBox(message)}));
        // The view does not count as a table, so an empty list means that whatever tables were
        // created before the failing one are gone too.
        EXPECT_TRUE(t.tables().isEmpty());
        EXPECT_FALSE(inTransaction(t));
    }
}

// Five cases, because kvo1 and kvo2 start without rows and have no seed that could fail.
TEST(Syokika, FailedSeedRollsBackEverything) {
    const std::pair<QByteArray, QString> cases[] = {
        {"kokyaku", "「kokyaku」テーブルが作成出来ませんでした。(002)\r\n\r\n終了します。"},
        {"kvo_bangou", "「kvo_bangou」テーブルが作成出来ませんでした。\r\n\r\n終了します。"},
        {"meisai_bangou", "「meisai_bangou」テーブルが作成出来ませんでした。\r\n\r\n終了します。"},
        {"kokyaku_bangou", "「kokyaku_bangou」テーブルが作成出来ませんでした。\r\n\r\n終了します。"},
        {"kaisi_date", "「kaisi_date」テーブルが作成出来ませんでした。\r\n\r\n終了します。"},
    };
    for (const auto& [table, message] : cases) {
        SCOPED_TRACE(table.toStdString());
        TestDb t;
        ScriptedDialogs dialogs({0, 0});
        {
            // The denial names the table itself, so the CREATE, which writes to the engine's
            // schema table, still passes and the seed is what fails. The block ends the denial
            // before the database is looked at again.
            Deny deny(*t.db, SQLITE_INSERT, table);
            EXPECT_FALSE(store::SYOKIKA(t.q));
        }
        EXPECT_EQ(boxes(), (QStringList{noticeBox("SQL Error(002)"), noticeBox(message)}));
        EXPECT_TRUE(t.tables().isEmpty());
        EXPECT_FALSE(inTransaction(t));
    }
}

TEST(Syokika, FailedCommitRollsBack) {
    TestDb t;
    ScriptedDialogs dialogs({0});
    {
        // Only COMMIT is denied, so every table and seed has been made by then, while the ROLLBACK
        // that follows still gets through. No single table is at fault, so the query's own box is
        // the only one.
        Deny deny(*t.db, SQLITE_TRANSACTION, "COMMIT");
        EXPECT_FALSE(store::SYOKIKA(t.q));
    }
    EXPECT_EQ(boxes(), QStringList{noticeBox("SQL Error(002)")});
    EXPECT_TRUE(t.tables().isEmpty());
    EXPECT_FALSE(inTransaction(t));
}

// A transaction that cannot begin creates nothing and names the first
// table it would have made.
TEST(Syokika, BusyDatabaseFailsAtOnce) {
    TestDb t;
    // The other connection never lets go: what follows the wait is the
    // same after a short one as after the usual one.
    t.db->setBusyTimeout(100);
    store::SqliteDatabase other(t.db->path());
    // BEGIN IMMEDIATE takes the write lock at once, without writing anything. SYOKIKA therefore
    // waits out its 100 ms and fails at its own BEGIN, before the first CREATE.
    other.execSQL("BEGIN IMMEDIATE TRANSACTION");
    ScriptedDialogs dialogs({0, 0});
    EXPECT_FALSE(store::SYOKIKA(t.q));
    EXPECT_EQ(boxes(),
              (QStringList{noticeBox("SQL Error(002)"),
                           noticeBox("「data」テーブルが作成出来ませんでした。\r\n\r\n終了します。")}));
    other.execSQL("ROLLBACK");
    EXPECT_TRUE(t.tables().isEmpty());
}

// ---- SET_READ ------------------------------------------------------------

TEST(SetRead, ReadsTheNumberingState) {
    TestDb t;
    createSchema(t);
    ScriptedDialogs dialogs;
    SetRec rec;
    ASSERT_TRUE(store::SET_READ(t.q, rec));
    EXPECT_EQ(rec.num, 1);
    EXPECT_EQ(rec.setkcode, 1001);
    EXPECT_EQ(rec.kaidate, 0);
    EXPECT_EQ(rec.meinum, 1);

    // The new rows stand beside the seeds, and the highest id wins: 8 over 1 in kvo_bangou, 1200
    // over 1001 in kokyaku_bangou.
    t.exec("INSERT INTO kvo_bangou VALUES (8, 'dummy')");
    t.exec("INSERT INTO kokyaku_bangou VALUES (1200, 'dummy')");
    t.exec("INSERT INTO meisai_bangou VALUES (4, 'dummy')");
    setFiscalStart(t, day(2020, 4, 1));
    ASSERT_TRUE(store::SET_READ(t.q, rec));
    EXPECT_EQ(rec.num, 8);
    EXPECT_EQ(rec.setkcode, 1200);
    EXPECT_EQ(rec.kaidate, 43922);
    EXPECT_EQ(rec.meinum, 4);
    // The helper must not be left holding the result of the last read.
    EXPECT_EQ(t.q.SQL_TABLE, nullptr);
}

TEST(SetRead, MissingValueFailsWithItsNotice) {
    const QString notice = "「set_sequence」テーブルのデータを取得できませんでした。";
    // MAX over an empty table still gives one row, holding NULL, so an emptied table is a missing
    // value and gets the notice. A dropped table makes the query itself fail, which is a different
    // case with a different box.
    const std::pair<QString, QStringList> cases[] = {
        {"DELETE FROM kvo_bangou", {noticeBox(notice)}},
        {"DELETE FROM kokyaku_bangou", {noticeBox(notice)}},
        {"DELETE FROM kaisi_date", {noticeBox(notice)}},
        {"DELETE FROM meisai_bangou", {noticeBox(notice)}},
        // The failed query's own box says it, and nothing after it.
        {"DROP TABLE meisai_bangou", {noticeBox("SQL Error(001)")}},
    };
    for (const auto& [change, expected] : cases) {
        SCOPED_TRACE(change.toStdString());
        TestDb t;
        createSchema(t);
        t.exec(change);
        ScriptedDialogs dialogs(QList<int>(expected.size(), 0));
        // The sevens are marks that no database here holds. A record filled field by field would
        // show num already changed when meisai_bangou turns out to be empty; it has to be filled
        // whole or not at all.
        SetRec rec{7, 7, 7, 7};
        EXPECT_FALSE(store::SET_READ(t.q, rec));
        EXPECT_EQ(boxes(), expected);
        EXPECT_EQ(rec.num, 7);
        EXPECT_EQ(rec.meinum, 7);
    }
}

// ---- DATA_CHK ------------------------------------------------------------

TEST(DataChk, NewDatabasePassesWithoutFiscalStart) {
    TestDb t;
    createSchema(t);
    ScriptedDialogs dialogs;
    SetRec rec;
    // Starts as false so that the true expected below can only come from the check. An unset
    // fiscal-year start does not fail the check: it returns true and reports the state through
    // this flag.
    bool kaisiNasi = false;
    EXPECT_TRUE(store::DATA_CHK(t.q, rec, kaisiNasi));
    EXPECT_TRUE(kaisiNasi);
    EXPECT_EQ(rec.num, 1);
    EXPECT_EQ(rec.setkcode, 1001);
}

// Covers both counters with one table of cases. The check compares the highest stored number with
// the highest id of the numbering table, and must move the counter when handing out its value
// would repeat a stored number.
TEST(DataChk, MovesNumberingPastTheStoredData) {
    struct Case {
        const char* label;
        bool customers;
        int highest; // highest stored slip number / customer code
        int counter; // highest id of the numbering table
        bool repaired;
    };
    // Equal counts as behind: with slip 100 stored and the counter at 100 the next slip would be
    // 100 again, so it moves to 101. Highest 99 with counter 100 is in order. The seeded customer
    // 999 lies below 1001 and needs no repair.
    const Case cases[] = {
        {"slips ahead", false, 120, 100, true},      {"slips equal", false, 100, 100, true},
        {"slips behind", false, 99, 100, false},     {"customers ahead", true, 1500, 1001, true},
        {"customers equal", true, 1001, 1001, true}, {"only the sundry customer", true, 999, 1001, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestDb t;
        createSchema(t);
        setFiscalStart(t, day(2020, 4, 1));
        const QString numbering = c.customers ? "kokyaku_bangou" : "kvo_bangou";
        setCounter(t, numbering, c.counter);
        if (c.customers) {
            // The case of 999 relies on the row SYOKIKA seeded; adding it again would break the
            // primary key.
            if (c.highest != 999) addCustomer(t, c.highest);
        } else {
            addSlip(t, 1);
            addSlip(t, c.highest);
        }
        const QString done = c.customers ? "「kokyaku_bangou」テーブルの顧客コードを更新しました。"
                                         : "「kvo_bangou」テーブルの請求伝票№を更新しました。";
        ScriptedDialogs dialogs(c.repaired ? QList<int>{6} : QList<int>{});
        SetRec rec;
        bool kaisiNasi = true;
        EXPECT_TRUE(store::DATA_CHK(t.q, rec, kaisiNasi));
        EXPECT_FALSE(kaisiNasi);
        // Slips up to 120 with the counter at 100 give 121, while 99 with 100 leaves 100. The
        // table, the record handed back and the next number given out must all agree on this
        // value.
        const int next = c.repaired ? c.highest + 1 : c.counter;
        EXPECT_EQ(boxes(), c.repaired ? QStringList{noticeBox(done)} : QStringList{});
        EXPECT_EQ(maxId(t, numbering), QString::number(next));
        EXPECT_EQ(c.customers ? rec.setkcode : rec.num, next);
        // The next number handed out is the one after the stored data.
        EXPECT_EQ(t.q.GET_ID_SQL(numbering, false), next);
    }
}

// With both counters behind, each repair shows its own notice, customers first. The expected ids
// follow the stored data: 1300 gives 1301 and 40 gives 41.
TEST(DataChk, RepairsCustomersBeforeSlips) {
    TestDb t;
    createSchema(t);
    setFiscalStart(t, day(2020, 4, 1));
    addCustomer(t, 1300);
    addSlip(t, 40);
    ScriptedDialogs dialogs({6, 6});
    SetRec rec;
    bool kaisiNasi = false;
    EXPECT_TRUE(store::DATA_CHK(t.q, rec, kaisiNasi));
    EXPECT_EQ(dialogs.messages(), (QStringList{"「kokyaku_bangou」テーブルの顧客コードを更新しました。",
                                               "「kvo_bangou」テーブルの請求伝票№を更新しました。"}));
    EXPECT_EQ(maxId(t, "kokyaku_bangou"), "1301");
    EXPECT_EQ(maxId(t, "kvo_bangou"), "41");
}

TEST(DataChk, InvalidNumbersStopTheCheck) {
    struct Case {
        const char* label;
        bool customers;
        int value;
        QString message;
    };
    const Case cases[] = {
        {"customer code 0", true, 0, "「kokyaku」テーブルの顧客№が不正です。"},
        {"negative slip number", false, -3, "「kvo1」テーブルの請求伝票№が不正です。"},
        {"slip number 0", false, 0, "「kvo1」テーブルの請求伝票№が不正です。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestDb t;
        createSchema(t);
        if (c.customers) {
            // The check looks at the highest customer code, and with the seeded 999 still stored
            // the code 0 would stay hidden behind it.
            t.exec("DELETE FROM kokyaku");
            addCustomer(t, c.value);
            addSlip(t, 120); // would need a repair, but the check stops first
        } else {
            addSlip(t, c.value);
        }
        ScriptedDialogs dialogs({0});
        SetRec rec;
        bool kaisiNasi = false;
        EXPECT_FALSE(store::DATA_CHK(t.q, rec, kaisiNasi));
        EXPECT_EQ(boxes(), QStringList{noticeBox(c.message)});
        // Slip 120 would have taken the counter to 121. Its staying at 1 shows that an invalid
        // customer code ends the check before the slips are dealt with.
        EXPECT_EQ(maxId(t, "kvo_bangou"), "1");
    }
}

TEST(DataChk, FailedRepairStopsTheCheck) {
    TestDb t;
    createSchema(t);
    addSlip(t, 120);
    ScriptedDialogs dialogs({0, 0});
    SetRec rec;
    bool kaisiNasi = false;
    {
        // A repair adds a row to the numbering table instead of changing the one there, so INSERT
        // is what has to be denied. Unlike a fiscal-year start that cannot be moved, a counter
        // that cannot be repaired fails the check.
        Deny deny(*t.db, SQLITE_INSERT, "kvo_bangou");
        EXPECT_FALSE(store::DATA_CHK(t.q, rec, kaisiNasi));
    }
    EXPECT_EQ(boxes(), (QStringList{noticeBox("SQL Error(002)"),
                                    noticeBox("「kvo_bangou」テーブルの請求伝票№を更新できませんでした。")}));
    EXPECT_EQ(maxId(t, "kvo_bangou"), "1");
}

// All missing tables are named, one box each, before the check gives up. The messages come in the
// check's own order, which differs from kAllTables: meisai_bangou follows kokyaku_bangou, and
// kaisi_date comes last.
TEST(DataChk, NamesEveryMissingTable) {
    const std::pair<QStringList, QStringList> cases[] = {
        {{"kvo2", "kaisi_date"},
         {"「kvo2」テーブルが見つかりませんでした。", "「kaisi_date」テーブルが見つかりませんでした。"}},
        {kAllTables,
         {"「kvo1」テーブルが見つかりませんでした。", "「kvo2」テーブルが見つかりませんでした。",
          "「kokyaku」テーブルが見つかりませんでした。", "「kvo_bangou」テーブルが見つかりませんでした。",
          "「kokyaku_bangou」テーブルが見つかりませんでした。",
          "「meisai_bangou」テーブルが見つかりませんでした。",
          "「kaisi_date」テーブルが見つかりませんでした。"}},
    };
    for (const auto& [dropped, messages] : cases) {
        SCOPED_TRACE(dropped.join(",").toStdString());
        TestDb t;
        createSchema(t);
        for (const QString& table : dropped)
            t.exec("DROP TABLE " + table);
        ScriptedDialogs dialogs(QList<int>(messages.size(), 0));
        SetRec rec{5, 5, 5, 5};
        bool kaisiNasi = false;
        EXPECT_FALSE(store::DATA_CHK(t.q, rec, kaisiNasi));
        EXPECT_EQ(dialogs.messages(), messages);
        EXPECT_EQ(rec.num, 5); // stopped before reading the numbering state
    }
}

TEST(DataChk, FiscalStartMovesToTheFirstOfItsMonth) {
    struct Case {
        int stored;
        int expected;
        bool kaisiNasi;
    };
    // The day is set back within its own month and year: 2019-12-31 becomes 2019-12-01. The 0 must
    // come back as 0, since it marks an unset date and has no month to be moved in.
    const Case cases[] = {
        {day(2020, 4, 15), day(2020, 4, 1), false},
        {day(2020, 4, 1), day(2020, 4, 1), false},
        {day(2019, 12, 31), day(2019, 12, 1), false},
        {day(2021, 2, 28), day(2021, 2, 1), false},
        {0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TestDb t;
        createSchema(t);
        setFiscalStart(t, c.stored);
        ScriptedDialogs dialogs;
        SetRec rec;
        // Begins with the opposite of the expected value, so the check has to write the flag in
        // both directions.
        bool kaisiNasi = !c.kaisiNasi;
        EXPECT_TRUE(store::DATA_CHK(t.q, rec, kaisiNasi));
        EXPECT_EQ(kaisiNasi, c.kaisiNasi);
        EXPECT_EQ(rec.kaidate, c.expected);
        EXPECT_EQ(t.column("SELECT date FROM kaisi_date"), QStringList{QString::number(c.expected)});
    }
}

// The failed write costs only the fiscal-year start. The check still passes, the flag reports the
// start as unset, and the stored 15th stays, so a later start can try again.
TEST(DataChk, FiscalStartThatCannotBeMovedCountsAsUnset) {
    TestDb t;
    createSchema(t);
    setFiscalStart(t, day(2020, 4, 15));
    ScriptedDialogs dialogs({0});
    SetRec rec;
    bool kaisiNasi = false;
    {
        Deny deny(*t.db, SQLITE_UPDATE, "kaisi_date");
        EXPECT_TRUE(store::DATA_CHK(t.q, rec, kaisiNasi));
    }
    EXPECT_TRUE(kaisiNasi);
    EXPECT_EQ(boxes(), QStringList{noticeBox("SQL Error(002)")});
    EXPECT_EQ(t.value("SELECT date FROM kaisi_date"), QString::number(day(2020, 4, 15)));
}

namespace {

// Slip 3 with two lines, and lines of the slips 7 (two) and 9 (one) whose
// headers are gone.
void addOrphans(TestDb& t) {
    createSchema(t);
    setFiscalStart(t, day(2020, 4, 1));
    // Slip 3 with the seeded counter 1 would set off the numbering repair and its box. A counter
    // of 10 leaves the orphan question as the one box to expect.
    setCounter(t, "kvo_bangou", 10);
    addSlip(t, 3);
    addLine(t, qint64(3), 1);
    addLine(t, qint64(7), 1);
    addLine(t, qint64(7), 2);
    addLine(t, qint64(3), 2);
    addLine(t, qint64(9), 1);
}

QStringList lineNums(TestDb& t) {
    // Ordered by id, which is the order of adding, so addOrphans gives 3, 7, 7, 3, 9. The list
    // shows which lines are left and not just how many.
    return t.column("SELECT num FROM kvo2 ORDER BY id");
}

// The question names one slip number although lines of 9 are orphans as well. A single yes covers
// them all, so one answer is queued and the lines of both slips go.
const QString kQuestion7 = "伝票№[ 7 ]が不正です。\r\n\r\nこのデータを削除しますか？";

} // namespace

TEST(DataChk, OrphanLinesGoOnlyWhenTheUserAgrees) {
    struct Case {
        int answer;
        bool result;
        QStringList remaining;
    };
    // Answer 6 is the yes. Everything else, Esc included, keeps all five lines and fails the
    // check, because a database with orphan lines is not one to start on.
    const Case cases[] = {
        {6, true, {"3", "3"}},
        {7, false, {"3", "7", "7", "3", "9"}},
        {0, false, {"3", "7", "7", "3", "9"}}, // Esc
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TestDb t;
        addOrphans(t);
        ScriptedDialogs dialogs({c.answer});
        SetRec rec;
        bool kaisiNasi = false;
        EXPECT_EQ(store::DATA_CHK(t.q, rec, kaisiNasi), c.result);
        EXPECT_EQ(boxes(), QStringList{questionBox(kQuestion7)});
        EXPECT_EQ(lineNums(t), c.remaining);
        EXPECT_FALSE(inTransaction(t));
    }
}

TEST(DataChk, OrphanDeletionIsAllOrNothing) {
    TestDb t;
    addOrphans(t);
    // RAISE(ABORT) undoes the statement it stops and leaves the transaction open. The lines of 7
    // therefore come back only if DATA_CHK itself rolls back.
    t.exec(
        "CREATE TRIGGER keep9 BEFORE DELETE ON kvo2 WHEN old.num = 9 BEGIN SELECT RAISE(ABORT, 'kept'); END");
    ScriptedDialogs dialogs({6, 0, 0});
    SetRec rec;
    bool kaisiNasi = false;
    EXPECT_FALSE(store::DATA_CHK(t.q, rec, kaisiNasi));
    EXPECT_EQ(boxes(), (QStringList{questionBox(kQuestion7), noticeBox("SQL Error(002)"),
                                    noticeBox("伝票№[ 9 ]が削除できませんでした。")}));
    // The lines of 7 were deleted first and came back with the rollback.
    EXPECT_EQ(lineNums(t), (QStringList{"3", "7", "7", "3", "9"}));
    EXPECT_FALSE(inTransaction(t));
}

// Lines without any number go as well; the question names a slip number
// whenever one of the orphans has one.
TEST(DataChk, LinesWithoutAnyNumberAreOrphansToo) {
    const struct {
        const char* name;
        QList<QVariant> orphans;
        // The number expected in the question. It is empty when no orphan has a number, which
        // leaves the brackets with just their two spaces.
        const char* named;
    } cases[] = {
        {"only without a number", {QVariant()}, ""},
        {"null number beside slip 7", {QVariant(), qint64(7)}, "7"},
        {"empty number beside slip 9", {QString(""), qint64(9)}, "9"},
        {"null and empty beside slip 12", {qint64(12), QString(""), QVariant()}, "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDb t;
        createSchema(t);
        setFiscalStart(t, day(2020, 4, 1));
        setCounter(t, "kvo_bangou", 10);
        addSlip(t, 3);
        addLine(t, qint64(3), 1);
        // The order of the orphans varies between the cases, so the number named cannot simply be
        // that of the first or the last line stored.
        for (const QVariant& num : c.orphans)
            addLine(t, num, 1);
        ScriptedDialogs dialogs({6});
        SetRec rec;
        bool kaisiNasi = false;
        EXPECT_TRUE(store::DATA_CHK(t.q, rec, kaisiNasi));
        EXPECT_EQ(dialogs.messages(), QStringList{"伝票№[ " + QString(c.named) +
                                                  " ]が不正です。\r\n\r\nこのデータを削除しますか？"});
        EXPECT_EQ(lineNums(t), QStringList{"3"});
    }
}

// ---- migrations ----------------------------------------------------------

TEST(Kvo1Update1, AddsTheRateCodeByDate) {
    TestDb t;
    createOldSchema(t);
    addSlip(t, 1, 42014); // 2015-01-10
    addSlip(t, 2, 41395); // 2013-05-01
    addSlip(t, 3, 41730); // first day of 8 %
    addSlip(t, 4, 43738); // last day of 8 %
    addSlip(t, 5, 43739); // first day of 10 %
    ScriptedDialogs dialogs;
    EXPECT_TRUE(store::KVO1_UPDATE_1(t.q, "kvo1", "zeiritu", "text"));
    // Both ends of the 8 % span belong to it: 41730 and 43738 give code 1, as does 42014 between
    // them.
    EXPECT_EQ(t.column("SELECT zeiritu FROM kvo1 ORDER BY num"), (QStringList{"1", "0", "1", "1", "0"}));
    EXPECT_EQ(t.value("SELECT lower(type) FROM pragma_table_info('kvo1') WHERE name = 'zeiritu'"), "text");
    EXPECT_FALSE(inTransaction(t));

    // A second run finds the column and touches no code.
    t.exec("UPDATE kvo1 SET zeiritu = '2' WHERE num = 2");
    EXPECT_TRUE(store::KVO1_UPDATE_1(t.q, "kvo1", "zeiritu", "text"));
    // The 2 set by hand on slip 2 would be back at 0 if the codes were worked out again. A column
    // that is there means the migration is done, and codes saved since then are kept.
    EXPECT_EQ(t.column("SELECT zeiritu FROM kvo1 ORDER BY num"), (QStringList{"1", "2", "1", "1", "0"}));
}

TEST(Kvo1Update1, MissingTableNeedsNothing) {
    TestDb t;
    ScriptedDialogs dialogs;
    // A kvo1 that does not exist counts as success, since SYOKIKA creates it with the column in
    // place. The migration must not create the table itself.
    EXPECT_TRUE(store::KVO1_UPDATE_1(t.q, "kvo1", "zeiritu", "text"));
    EXPECT_TRUE(t.tables().isEmpty());
}

// Names and types cannot be bound in SQL and have to stand in the statement's text, so anything
// but a single plain word is turned down. That includes an empty name and a type with a default
// clause, which SQL would accept. The refusal shows no box.
TEST(Kvo1Update1, RefusesNamesThatAreNotPlainWords) {
    const char* const cases[][3] = {
        {"kvo1; DROP TABLE kvo2", "zeiritu", "text"}, {"kvo1", "zeiritu text, x", "text"},
        {"kvo1", "zeiritu", "text; DROP TABLE kvo2"}, {"kvo1", "", "text"},
        {"kvo1", "zeiritu", "text default 'x'"},
    };
    TestDb t;
    createOldSchema(t);
    const QStringList columnsBefore = t.columnNames("kvo1");
    ScriptedDialogs dialogs;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c[0]) + " / " + c[1] + " / " + c[2]);
        EXPECT_FALSE(store::KVO1_UPDATE_1(t.q, c[0], c[1], c[2]));
    }
    EXPECT_EQ(t.columnNames("kvo1"), columnsBefore);
    EXPECT_EQ(t.tables(), kAllTables);
}

TEST(Kvo1Update1, FailedUpdateLeavesNoColumn) {
    TestDb t;
    createOldSchema(t);
    addSlip(t, 1, 42014);
    const QStringList columnsBefore = t.columnNames("kvo1");
    ScriptedDialogs dialogs({0});
    {
        // The ALTER is allowed and the UPDATE that fills the column is not. Without one
        // transaction around both, the column would stay behind unfilled, and the next run would
        // take it for a finished migration.
        Deny deny(*t.db, SQLITE_UPDATE, "kvo1");
        EXPECT_FALSE(store::KVO1_UPDATE_1(t.q, "kvo1", "zeiritu", "text"));
    }
    EXPECT_EQ(boxes(), QStringList{noticeBox("SQL Error(002)")});
    EXPECT_EQ(t.columnNames("kvo1"), columnsBefore);
    EXPECT_FALSE(inTransaction(t));
    // So the next start tries again.
    EXPECT_TRUE(store::KVO1_UPDATE_1(t.q, "kvo1", "zeiritu", "text"));
    EXPECT_EQ(t.value("SELECT zeiritu FROM kvo1"), "1");
}

namespace {

// An older database brought to the rate code: slips 1 (8 %), 2 (5 %) and
// 3 (10 %, saved after the rate code existed).
void oldDatabaseWithRateCodes(TestDb& t) {
    createOldSchema(t);
    addSlip(t, 1, 42014, 1000, 80);
    addSlip(t, 2, 41395, 2000, 100);
    ScriptedDialogs dialogs;
    ASSERT_TRUE(store::KVO1_UPDATE_1(t.q, "kvo1", "zeiritu", "text"));
    // Slip 3 can only be stored after the migration, as it names zeiritu, a column the old table
    // does not have. Its code 2 is the one for 10 %.
    t.exec("INSERT INTO kvo1 (num, del, date, kazei, zei, kcode, zeiritu) VALUES (3, '', 43800, 3000, 300, "
           "999, '2')");
}

} // namespace

// Follows one slip of each code through the second migration. The code picks the pair of columns
// that gets the slip's kazei and zei, 0 for 5 %, 1 for 8 % and 2 for 10 %, and the other pairs
// stay at 0.
TEST(Zei8Chk, MovesEachSlipsTaxToItsRateBucket) {
    TestDb t;
    oldDatabaseWithRateCodes(t);
    ScriptedDialogs dialogs;
    EXPECT_TRUE(store::ZEI_8_CHK(t.q));
    EXPECT_EQ(rateColumns(t, 1), "0|0|1000|80|0|0");
    EXPECT_EQ(rateColumns(t, 2), "2000|100|0|0|0|0");
    EXPECT_EQ(rateColumns(t, 3), "0|0|0|0|3000|300");
    EXPECT_EQ(t.columnNames("kvo1").size(), 33);
    EXPECT_FALSE(inTransaction(t));

    // Both migrations again: nothing is recomputed.
    t.exec("UPDATE kvo1 SET kazei = 9999, zeiritu = '2' WHERE num = 1");
    EXPECT_TRUE(store::KVO1_UPDATE_1(t.q, "kvo1", "zeiritu", "text"));
    EXPECT_TRUE(store::ZEI_8_CHK(t.q));
    // Slip 1 now has kazei 9999 and code 2, so a second computation would put 9999 into kazei10.
    // The old 1000 and 80 show that amounts already distributed are not touched.
    EXPECT_EQ(rateColumns(t, 1), "0|0|1000|80|0|0");
    EXPECT_EQ(t.value("SELECT zeiritu FROM kvo1 WHERE num = 1"), "2");
}

TEST(Zei8Chk, CurrentDatabaseIsLeftAlone) {
    TestDb t;
    createSchema(t);
    // Adding a column rewrites the CREATE text the engine keeps, so comparing this text reveals
    // any change to the table, even one that leaves the number of columns alone.
    const QString before = t.value("SELECT sql FROM sqlite_master WHERE name = 'kvo1'");
    ScriptedDialogs dialogs;
    EXPECT_TRUE(store::ZEI_8_CHK(t.q));
    EXPECT_EQ(t.value("SELECT sql FROM sqlite_master WHERE name = 'kvo1'"), before);
}

TEST(Zei8Chk, FailureRollsBackAndWarns) {
    TestDb t;
    oldDatabaseWithRateCodes(t);
    const QStringList columnsBefore = t.columnNames("kvo1");
    ScriptedDialogs dialogs({0, 0});
    {
        // Denies the filling of the new columns after they have been added. The rollback has to
        // take the columns away again, or the next start would find them and leave them at 0.
        Deny deny(*t.db, SQLITE_UPDATE, "kvo1");
        EXPECT_FALSE(store::ZEI_8_CHK(t.q));
    }
    EXPECT_EQ(boxes(), (QStringList{noticeBox("SQL Error(002)"),
                                    "警告|Error(157) tax10を追加できませんでした。\r\n終了します。|確認|"}));
    EXPECT_EQ(t.columnNames("kvo1"), columnsBefore);
    EXPECT_FALSE(inTransaction(t));
}

// An edition that had added some of the six columns: the others are added
// and filled, the ones there keep their values.
TEST(Zei8Chk, AddsWhicheverColumnsAreMissing) {
    const struct {
        const char* present;
        // The 7s mark columns that were there before. With kazei5 and tax5 present they stay 7 and
        // the 8 % pair is filled with 1000 and 80. With tax10 alone its 7 stays while its partner
        // kazei10 is added at 0, so presence is judged column by column.
        const char* slip1; // kazei5|tax5|kazei8|tax8|kazei10|tax10 of the 8 % slip afterwards
    } cases[] = {
        {"kazei5,tax5", "7|7|1000|80|0|0"},
        {"kazei8,tax8", "0|0|7|7|0|0"},
        {"kazei5,tax5,kazei8,tax8,kazei10", "7|7|7|7|7|0"},
        {"tax10", "0|0|1000|80|0|7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.present);
        TestDb t;
        oldDatabaseWithRateCodes(t);
        for (const QString& column : QString(c.present).split(',')) {
            t.exec("ALTER TABLE kvo1 ADD COLUMN " + column + " integer default 0");
            t.exec("UPDATE kvo1 SET " + column + " = 7 WHERE num = 1");
        }
        ScriptedDialogs dialogs;
        EXPECT_TRUE(store::ZEI_8_CHK(t.q));
        EXPECT_EQ(t.columnNames("kvo1").size(), 33);
        EXPECT_EQ(rateColumns(t, 1), c.slip1);
        EXPECT_FALSE(inTransaction(t));
    }
}

// ---- columns -------------------------------------------------------------

TEST(MissingColumns, NamesWhatATableLacksButNotWhatMigrationsAdd) {
    const struct {
        const char* name;
        std::function<void(TestDb&)> prepare;
        // Written as table.column, in the check's own table order and not in the order of
        // dropping: kvo1 comes first although kvo2 is altered before it. A table missing
        // altogether gives no entry, as naming it is DATA_CHK's part.
        QStringList missing;
    } cases[] = {
        {"current", [](TestDb& t) { createSchema(t); }, {}},
        {"older edition", [](TestDb& t) { createOldSchema(t); }, {}},
        {"no customers table",
         [](TestDb& t) {
             createSchema(t);
             t.exec("DROP TABLE kokyaku");
         },
         {}},
        {"columns dropped",
         [](TestDb& t) {
             createSchema(t);
             t.exec("ALTER TABLE kvo2 DROP COLUMN ritu");
             t.exec("ALTER TABLE kvo1 DROP COLUMN name1");
             t.exec("ALTER TABLE kokyaku DROP COLUMN kmail");
             t.exec("ALTER TABLE kvo_bangou DROP COLUMN id2");
         },
         {"kvo1.name1", "kvo2.ritu", "kokyaku.kmail", "kvo_bangou.id2"}},
        {"column names in another case",
         [](TestDb& t) {
             // Made ahead of createSchema so that SYOKIKA leaves it as it is. SQL does not tell
             // column names apart by case, so the check must not call these missing.
             t.exec(
                 "CREATE TABLE kvo2(ID integer PRIMARY KEY, NUM integer, GYO integer, DEL text, SKCODE "
                 "integer, SDATE integer, RUI text, HINMEI text, HIKAZEI text, SUNPOU text, SKAZU numeric, "
                 "TANI text, TANKA numeric, GENTAN numeric, SKIN numeric, GENKA numeric, RITU text)");
             createSchema(t);
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDb t;
        c.prepare(t);
        EXPECT_EQ(store::missingColumns(*t.db), c.missing);
    }
    EXPECT_EQ(store::missingColumnsText({"kvo1.name1", "kvo2.ritu"}),
              "「kvo1」テーブルに「name1」列がありません。\r\n「kvo2」テーブルに「ritu」列がありません。");
}

// ---- statement indexes ----------------------------------------------------

TEST(StatementIndexes, AreCreatedOnceAndSilently) {
    {
        TestDb t;
        ScriptedDialogs dialogs;
        store::ensureStatementIndexes(t.q); // no kvo2: nothing
        EXPECT_TRUE(t.objects("index").isEmpty());
    }
    TestDb t;
    createSchema(t);
    addLine(t, qint64(3), 1);
    ScriptedDialogs dialogs;
    store::ensureStatementIndexes(t.q);
    // The second call finds the indexes made and must neither fail nor show a box; the empty
    // answer list would not allow for one.
    store::ensureStatementIndexes(t.q);
    EXPECT_EQ(t.objects("index"), (QStringList{"kvo1_customer_day", "kvo2_customer_day", "kvo2_num"}));
    EXPECT_EQ(t.value("SELECT group_concat(tbl_name) FROM (SELECT tbl_name FROM sqlite_master WHERE type = "
                      "'index' ORDER BY name)"),
              "kvo1,kvo2,kvo2");
    // Joins the detail column of the engine's query plan, which names the index it would use. The
    // queries are only planned, not run, so the few rows stored here are enough.
    const auto plan = [&t](const QString& sql) {
        QString all;
        for (store::SqliteTable p = t.db->getTable("EXPLAIN QUERY PLAN " + sql); !p.eof(); p.next())
            all += p.fieldAsString("detail");
        return all;
    };
    EXPECT_TRUE(plan("SELECT * FROM kvo2 WHERE num = 3").contains("kvo2_num"));
    const QString sums = plan("SELECT SUM(zeikomi) FROM kvo1 WHERE kcode = 3 AND date >= 1 AND date <= 9");
    // The plan must use both columns: kcode for equality first, then date as a range within that
    // customer. With date leading, the range would come first and kcode could no longer narrow the
    // search. The wording is the engine's own.
    EXPECT_TRUE(sums.contains("kvo1 USING INDEX kvo1_customer_day (kcode=? AND date>? AND date<?)"))
        << sums.toStdString();

    // A helper whose source gives no database must be passed over quietly.
    store::QueryHelper closed([] { return nullptr; });
    store::ensureStatementIndexes(closed);
}

// ---- reads that fail --------------------------------------------------------

namespace {

// What a database needs of the start's checks, each the work of one step.
enum Needs {
    RateCode = 1,        // an older kvo1 without the rate code
    CustomersBehind = 2, // the customer counter behind the stored codes
    SlipsBehind = 4,     // the slip counter behind the stored numbers
    FiscalOn15th = 8,    // a fiscal year starting on the 15th
    Orphans = 16,        // lines without their slip
    // The five bits together, 1 + 2 + 4 + 8 + 16. A further need has to take the next free bit and
    // be added here too.
    EveryStep = 31,
};

// A database of the program's with what needs asks for, and the statement
// indexes made already.
void databaseNeeding(TestDb& t, int needs) {
    if (needs & RateCode)
        createOldSchema(t);
    else
        createSchema(t);
    // Set in both cases, because the seeded 0 would count as unset and leave nothing to move.
    setFiscalStart(t, day(2020, 4, (needs & FiscalOn15th) ? 15 : 1));
    if (needs & CustomersBehind) addCustomer(t, 1300);
    if (needs & SlipsBehind) addSlip(t, 40);
    if (needs & Orphans) addLine(t, qint64(7), 1);
    ScriptedDialogs dialogs;
    // With the indexes missing, the start check would create them before most of the reads tested
    // below, and the file would differ from its earlier bytes without the failed read being at
    // fault.
    store::ensureStatementIndexes(t.q);
}

// A read of the checks that the engine could not do: the statement (the
// first one holding piece from the given occurrence) meets a file another
// user put at the journal's name, taken away again as the next statement
// begins. The database needs every step after it, none before it.
struct FailedRead {
    const char* step;
    const char* piece;
    // Counted from 1 over the statements holding piece. For the table test, 11 is seven for the
    // columns, three for the indexes and then the first of the data check; 17 is its last and 18
    // the rate code's. Adding a table test anywhere in the start check shifts these numbers.
    int occurrence;
    // A need whose step comes before the failed read must be left out, since its repair would
    // rightly change the file and spoil the byte comparison.
    int needs;
    const char* box; // the query's own box that said why ("" for none)
};
void PrintTo(const FailedRead& c, std::ostream* os) {
    *os << c.step;
}

// Every need but the customer counter, 31 - 2 = 29. The customer counter is repaired before the
// slips are read, so a database needing it would already have been written to by then.
constexpr int kAfterCustomers = RateCode | SlipsBehind | FiscalOn15th | Orphans;
// The table test reads "lower(name) = ?": seven times for the columns, three
// for the indexes, seven for the data check, then once for the rate code.
const FailedRead kFailedReads[] = {
    {"the columns of kvo1", "PRAGMA table_info(", 1, EveryStep, ""},
    {"the data check's test of kvo1", "lower(name) = ?", 11, EveryStep, "テーブルチェックエラー(0)"},
    {"the data check's test of kaisi_date", "lower(name) = ?", 17, EveryStep, "テーブルチェックエラー(0)"},
    {"the counters", "SELECT MAX(id) AS num", 1, EveryStep, "SQL Error(001)"},
    {"whether customers are stored", "SELECT kcode FROM kokyaku LIMIT 10", 1, EveryStep, "SQL Error(001)"},
    {"the highest customer code", "SELECT MAX(kcode)", 1, EveryStep, "SQL Error(001)"},
    {"whether slips are stored", "SELECT num FROM kvo1 LIMIT 10", 1, kAfterCustomers, "SQL Error(001)"},
    {"the highest slip number", "SELECT MAX(num)", 1, kAfterCustomers, "SQL Error(001)"},
    {"the fiscal-year start", "SELECT MAX(date) AS date FROM kaisi_date", 1, RateCode | Orphans,
     "SQL Error(001)"},
    {"the lines without a slip", "SELECT d.num AS num", 1, RateCode, "SQL Error(001)"},
    {"the rate code's test of kvo1", "lower(name) = ?", 18, RateCode, "テーブルチェックエラー(0)"},
    {"the rate code's columns of kvo1", "PRAGMA table_info(", 8, RateCode, "SQL Error(001)"},
};

class StartChecksFailedRead : public ::testing::TestWithParam<FailedRead> {};

// A failed read is no finding: the checks stop there, say its cause, call
// no table missing and no number invalid, ask nothing and change nothing in
// the file (every later step would have changed it).
TEST_P(StartChecksFailedRead, StopsWithItsCauseAndChangesNothing) {
    const FailedRead& c = GetParam();
    TestDb t;
    databaseNeeding(t, c.needs);
    const QString path = t.db->path();
    const QByteArray before = testing_support::readBytes(path);
    testing_support::JournalRefusedForOneRead refused(path, c.piece, c.occurrence);
    // The watch begins only after the database is prepared. Preparing it runs table tests of its
    // own, which would otherwise be counted among the occurrences.
    refused.moment.watch(t.db->handle());
    const QString& cause = refused.cause;
    ScriptedDialogs dialogs(*c.box ? QList<int>{0} : QList<int>());
    SetRec rec;
    bool kaisiNasi = false;
    const store::StartCheckResult result = store::checkForStart(t.q, rec, kaisiNasi);
    // If a statement's text changes and piece no longer matches, nothing is refused. This stops
    // the test there and points to the table of reads, not to the checks.
    ASSERT_TRUE(refused.moment.acted());
    EXPECT_EQ(result.outcome, store::StartCheck::Unreadable);
    // Two empty texts would be equal as well, so the comparison with the result's cause means
    // something only when there is a cause.
    EXPECT_FALSE(cause.isEmpty());
    EXPECT_EQ(result.cause, cause);
    // The cause reaches the user in two forms: sqlErrorNotice builds the text for a failed query,
    // while the table test's box has the cause after a blank line. Reads without a box hand it
    // back in the result alone.
    const QString told = QString(c.box) == "SQL Error(001)" ? store::sqlErrorNotice(c.box, cause)
                                                            : QString(c.box) + "\r\n\r\n" + cause;
    EXPECT_EQ(boxes(), *c.box ? QStringList{noticeBox(told)} : QStringList());
    EXPECT_FALSE(inTransaction(t));
    // Compares the whole file, so a repair, an added column or a deleted line would show,
    // whichever step had made it.
    EXPECT_EQ(testing_support::readBytes(path), before);
}

INSTANTIATE_TEST_SUITE_P(EachRead, StartChecksFailedRead, ::testing::ValuesIn(kFailedReads),
                         [](const ::testing::TestParamInfo<FailedRead>& info) {
                             // Test names may hold only letters, digits and underscores, and the
                             // step texts have spaces and apostrophes, so the index serves as the
                             // name. PrintTo supplies the readable step when a case fails.
                             return "Read" + std::to_string(info.index);
                         });

} // namespace

// A database needing every step, read whole, gets every step: the checks
// above stop only by the read that failed.
TEST(StartChecks, WithoutAFailedReadEveryStepActs) {
    TestDb t;
    databaseNeeding(t, EveryStep);
    // One answer for each box in order: the two counter notices, then 6 to agree to deleting the
    // line of slip 7. Moving the fiscal-year start and adding the rate code show nothing, so they
    // are checked in the tables below.
    ScriptedDialogs dialogs({0, 0, 6});
    SetRec rec;
    bool kaisiNasi = false;
    EXPECT_EQ(store::checkForStart(t.q, rec, kaisiNasi).outcome, store::StartCheck::Passed);
    EXPECT_EQ(dialogs.messages(), (QStringList{"「kokyaku_bangou」テーブルの顧客コードを更新しました。",
                                               "「kvo_bangou」テーブルの請求伝票№を更新しました。",
                                               "伝票№[ 7 ]が不正です。\r\n\r\nこのデータを削除しますか？"}));
    EXPECT_EQ(maxId(t, "kokyaku_bangou"), "1301");
    EXPECT_EQ(maxId(t, "kvo_bangou"), "41");
    EXPECT_EQ(t.value("SELECT date FROM kaisi_date"), QString::number(day(2020, 4, 1)));
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM kvo2"), "0");
    EXPECT_TRUE(t.columnNames("kvo1").contains("zeiritu"));
}

// What SYOKIKA and the rate code's migration do when a table's test fails:
// nothing is created, added or taken for missing.
TEST(StartChecks, ATableThatCannotBeLookedForIsNeitherMadeNorMigrated) {
    TestDb t;
    t.exec("CREATE TABLE kvo1(num integer PRIMARY KEY, name1 text)"); // an older edition's
    const QString path = t.db->path();
    const QByteArray before = testing_support::readBytes(path);
    // Unlike the refusal for a single read above, this one stays in place until it is removed, so
    // both calls below meet it. The bytes to compare with are read before it is planted.
    const QString cause = testing_support::plantRefusedJournal(path, testing_support::RefusedJournal::Folder);
    ScriptedDialogs dialogs({0, 0, 0, 0});
    // Has to be false here, whereas a kvo1 that is really absent gives true. Taking the failed
    // test for an absent table would let the start go on without the rate code.
    EXPECT_FALSE(store::KVO1_UPDATE_1(t.q, "kvo1", "zeiritu", "text"));
    EXPECT_EQ(boxes(), QStringList{noticeBox("テーブルチェックエラー(0)\r\n\r\n" + cause)});
    EXPECT_FALSE(store::SYOKIKA(t.q));
    // Has to come before t.tables(), which asks the engine and would meet the same refusal.
    testing_support::removeRefusedJournal(path);
    EXPECT_EQ(testing_support::readBytes(path), before);
    EXPECT_EQ(t.tables(), QStringList{"kvo1"});
}
