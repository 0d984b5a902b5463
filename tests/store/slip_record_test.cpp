// Stored slips without a window: what a save writes and draws, what a
// failed save leaves, how stored slips read back and are walked, and when a
// slip on screen counts as changed.
#include "store/slip_record.h"

#include "sql_fixture.h"
#include "store/schema.h"

#include <QThread>
#include <atomic>
#include <thread>

using slip::moneyFromWhole;
using sql_fixture::TestDb;
using testing_support::ScriptedDialogs;

namespace {

// Each SlipDb is a store of its own with the schema set up by SYOKIKA, which leaves the number
// counter in kvo_bangou at 1. Cases that expect a first slip numbered 1 or an untouched counter of
// "1" depend on that start. The scripted dialogs live just as long as the setup.
struct SlipDb : TestDb {
    SlipDb() {
        ScriptedDialogs none;
        EXPECT_TRUE(store::SYOKIKA(q));
    }
};

// Builds one slip line by cell index: 1 item, 4 quantity, 5 unit, 6 price, 8 amount. The amount is
// simply the price and is not multiplied, so quantity 1.5 at 12.25 still gives 12.25 in cell 8. A
// test that looks at amounts has to set that cell itself.
store::SlipLineCells line(const QString& item, const QString& qty = "1", const QString& price = "100") {
    store::SlipLineCells c;
    c[1] = item;
    c[4] = qty;
    c[5] = "個";
    c[6] = price;
    c[8] = price;
    return c;
}

// The totals follow from the line count at 100 a line and 10 percent tax: 3 lines give 300 net, 30
// tax and 330 in all. With 0 lines the totals are zero and the list stays empty, for tests that
// fill in their own rows. Items are named 品1, 品2 and so on, and one failure trigger below looks
// for 品2.
store::SlipToSave slipOf(const QString& name, int lines = 1) {
    store::SlipToSave s;
    s.header.date = 45000;
    s.header.kcode = 999;
    s.header.name1 = name;
    s.header.zeinuki = moneyFromWhole(100 * lines);
    s.header.zei = moneyFromWhole(10 * lines);
    s.header.zeikomi = moneyFromWhole(110 * lines);
    s.header.kazei10 = moneyFromWhole(100 * lines);
    s.header.tax10 = moneyFromWhole(10 * lines);
    s.header.zeiritu = "2";
    for (int i = 0; i < lines; ++i)
        s.lines.append(line("品" + QString::number(i + 1)));
    return s;
}

// Uses EXPECT because the ASSERT macros return without a value and so do not compile here. After a
// failed read the caller still gets a header, and its own comparisons then fail as well.
store::SlipHeader readBack(SlipDb& t, int num) {
    store::SlipHeader h;
    EXPECT_EQ(store::readSlipHeader(t.q, store::slipHeaderQuery("", QString::number(num), ""), h),
              store::ReadStatus::Row);
    return h;
}

// ---- texts -------------------------------------------------------------

TEST(SlipTexts, RoundTripAsStoredFormSays) {
    const QString texts[] = {
        "O'Reilly's \"quoted\"",        "C:\\dir\\file \\\\server\\share",
        "line1\r\nline2\rline3\nline4", "tab\there\vvt",
        "'); DROP TABLE kvo1; --",      "SELECT * FROM kvo2 WHERE 1=1",
        "ソ表能十予 ― ～ －",           "末尾\\",
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // A new database for each text, because the raw SELECTs at the end have no WHERE and count
        // on one slip with one line.
        SlipDb t;
        store::SlipToSave s = slipOf(text);
        s.header.title = text;
        s.header.add1 = text;
        s.header.mail = text;
        s.header.old_num = text;
        s.lines[0][1] = text;
        s.lines[0][3] = text;
        const store::SaveResult r = store::saveSlip(*t.db, s, true, 0);
        ASSERT_TRUE(r.saved) << r.messages.join('/').toStdString();

        // Reading back gives the text without its control characters and with single backslashes,
        // so the typed text itself would be the wrong thing to compare with for the entries
        // holding tabs or line breaks.
        const QString shown = store::StripControlChars(text);
        const store::SlipHeader h = readBack(t, r.number);
        EXPECT_EQ(h.name1, shown);
        EXPECT_EQ(h.title, shown);
        EXPECT_EQ(h.add1, shown);
        EXPECT_EQ(h.mail, shown);
        EXPECT_EQ(h.old_num, shown);
        QVector<store::SlipLineCells> lines;
        ASSERT_EQ(store::readSlipLines(t.q, r.number, false, lines), store::ReadStatus::Row);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0][1], shown);
        EXPECT_EQ(lines[0][3], shown);
        // Stored as older installations store it: backslashes doubled.
        EXPECT_EQ(t.value("SELECT name1 FROM kvo1"), store::SqlStoredText(text));
        EXPECT_EQ(t.value("SELECT hinmei FROM kvo2"), store::SqlStoredText(text));
        // The text with DROP TABLE in it has to end up as plain data in the columns, so the table
        // must still be there after the save.
        EXPECT_TRUE(t.tables().contains("kvo1"));
    }
}

// ---- save cases ----------------------------------------------------------

struct SaveCase {
    // One save of a three-line slip named 新 against a prepared database. The number is compared
    // only when the save succeeds, so the 0 in failing cases is a filler. The counter is compared
    // only while kvo_bangou exists, which is why the case that drops the table can leave it empty.
    const char* name;
    std::function<void(SlipDb&)> prepare;
    bool isNew;
    int storedNumber;
    bool saved;
    int number;
    QStringList messages;
    QString counterAfter; // MAX(id) of kvo_bangou
    QString slipsAfter;   // "num:name1:lines" of every slip
};

// GoogleTest finds this by argument lookup and prints the case name in its messages; without it a
// failing parameter would appear as a dump of raw bytes.
void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveCases : public ::testing::TestWithParam<SaveCase> {};

// Puts the whole content into one string in number order, such as "1:旧:2,2:新:3". A half-written
// slip shows up as a wrong line count, and an empty table gives an empty string.
QString slipsOf(SlipDb& t) {
    return t
        .column("SELECT num || ':' || name1 || ':' || (SELECT COUNT(*) FROM kvo2 WHERE kvo2.num=kvo1.num) "
                "FROM kvo1 ORDER BY num")
        .join(',');
}

// Saves under a given number instead of drawing one, so the counter does not move and a test can
// set it apart from the slips. The ASSERT leaves this helper only; the calling test goes on after
// a failure.
void storeOld(SlipDb& t, int num, const QString& name, int lines) {
    const store::SaveResult r = store::saveSlip(*t.db, slipOf(name, lines), false, num);
    ASSERT_TRUE(r.saved);
}

TEST_P(SaveCases, WritesDrawsOrRollsBack) {
    const SaveCase& c = GetParam();
    SlipDb t;
    // The first case passes nullptr, which makes an empty std::function, and calling that would
    // throw.
    if (c.prepare) c.prepare(t);
    const store::SaveResult r = store::saveSlip(*t.db, slipOf("新", 3), c.isNew, c.storedNumber);
    EXPECT_EQ(r.saved, c.saved);
    if (c.saved) {
        EXPECT_EQ(r.number, c.number);
    }
    EXPECT_EQ(r.messages, c.messages);
    if (t.tables().contains("kvo_bangou")) {
        EXPECT_EQ(t.value("SELECT MAX(id) FROM kvo_bangou"), c.counterAfter);
    }
    EXPECT_EQ(slipsOf(t), c.slipsAfter);
    EXPECT_EQ(t.value("PRAGMA integrity_check"), "ok");
    // No transaction is left open behind a failure.
    EXPECT_NE(sqlite3_get_autocommit(t.db->handle()), 0);
}

const QString kLineFail = "登録できませんでした。(003)";

INSTANTIATE_TEST_SUITE_P(
    Table, SaveCases,
    ::testing::Values(
        SaveCase{"NewInEmptyDatabase", nullptr, true, 0, true, 1, {}, "2", "1:新:3"},
        SaveCase{"NewAfterOthers",
                 [](SlipDb& t) {
                     // Setup leaves the counter at 1 and storeOld does not advance it, so row 2 is
                     // added by hand. The new slip then draws MAX(id), which is 2, and leaves 3
                     // behind.
                     storeOld(t, 1, "旧", 2);
                     t.exec("INSERT INTO kvo_bangou VALUES(2, 'dummy')");
                 },
                 true,
                 0,
                 true,
                 2,
                 {},
                 "3",
                 "1:旧:2,2:新:3"},
        SaveCase{"OverwriteKeepsCounter",
                 [](SlipDb& t) {
                     // The old slip has more lines than the new one on purpose: if the overwrite
                     // left old rows behind, the result would show more than 3 lines.
                     storeOld(t, 1, "旧", 5);
                     t.exec("INSERT INTO kvo_bangou VALUES(2, 'dummy')");
                 },
                 false,
                 1,
                 true,
                 1,
                 {},
                 "2",
                 "1:新:3"},
        SaveCase{"CounterBehindIsRepaired",
                 [](SlipDb& t) {
                     // The counter says 5 while the highest slip is 12. Drawing 5 would collide
                     // with a stored slip, so the save must go past the highest number: it takes
                     // 13 and leaves the counter at 14.
                     t.exec("INSERT INTO kvo_bangou VALUES(5, 'dummy')");
                     storeOld(t, 5, "五", 1);
                     storeOld(t, 12, "十二", 1);
                 },
                 true,
                 0,
                 true,
                 13,
                 {},
                 "14",
                 "5:五:1,12:十二:1,13:新:3"},
        SaveCase{"LineFailureRollsBackOverwrite",
                 [](SlipDb& t) {
                     storeOld(t, 1, "旧", 2);
                     // The trigger has to come after storeOld, because the old slip also has 品2 in
                     // row 2 and its own save would fail. The overwrite breaks at its second line,
                     // and the expected "1:旧:2" shows that the rollback brings back the old name
                     // and both old lines.
                     t.exec("CREATE TRIGGER fail BEFORE INSERT ON kvo2 WHEN NEW.gyo=2 AND NEW.hinmei='品2' "
                            "BEGIN SELECT RAISE(ABORT, 'injected'); END");
                 },
                 false,
                 1,
                 false,
                 0,
                 {"SQL Error(002)", kLineFail},
                 "1",
                 "1:旧:2"},
        SaveCase{"LineFailureOfNewDrawsNothing",
                 [](SlipDb& t) {
                     // Counter and highest slip are both 5, so the new slip would become 6, the
                     // number the trigger waits for. Afterwards the counter is still 5: moving it
                     // past the stored slip belongs to the same transaction and is undone with the
                     // rest.
                     t.exec("INSERT INTO kvo_bangou VALUES(5, 'dummy')");
                     storeOld(t, 5, "五", 1);
                     t.exec("CREATE TRIGGER fail BEFORE INSERT ON kvo2 WHEN NEW.num=6 "
                            "BEGIN SELECT RAISE(ABORT, 'injected'); END");
                 },
                 true,
                 0,
                 false,
                 0,
                 {"SQL Error(002)", kLineFail},
                 "5",
                 "5:五:1"},
        SaveCase{"CounterUnreadable",
                 [](SlipDb& t) { t.exec("DROP TABLE kvo_bangou"); },
                 true,
                 0,
                 false,
                 0,
                 {"SQL Error(001)", "新規伝票№が取得できませんでした。"},
                 "",
                 ""},
        SaveCase{"HeaderFailure",
                 [](SlipDb& t) {
                     // Fails the insert of the header row, which is reported with (001), whereas a
                     // failing line is reported with (003).
                     t.exec("CREATE TRIGGER fail BEFORE INSERT ON kvo1 BEGIN SELECT RAISE(ABORT, 'x'); END");
                 },
                 true,
                 0,
                 false,
                 0,
                 {"SQL Error(002)", "登録できませんでした。(001)"},
                 "1",
                 ""},
        SaveCase{
            "ReservationFailure",
            [](SlipDb& t) {
                // Here the slip itself could be written but the next number cannot be stored. The
                // save must give up the slip too, or the counter would fall behind it.
                t.exec("CREATE TRIGGER fail BEFORE INSERT ON kvo_bangou BEGIN SELECT RAISE(ABORT, 'x'); END");
            },
            true,
            0,
            false,
            0,
            {"SQL Error(002)", "登録できませんでした。(005)"},
            "1",
            ""},
        SaveCase{"OldRowsNotDeleted",
                 [](SlipDb& t) {
                     storeOld(t, 1, "旧", 2);
                     // An overwrite first has to clear the old lines. When that is refused, the
                     // old slip must remain complete, header included.
                     t.exec("CREATE TRIGGER fail BEFORE DELETE ON kvo2 BEGIN SELECT RAISE(ABORT, 'x'); END");
                 },
                 false,
                 1,
                 false,
                 0,
                 {"SQL Error(002)", "「kvo2」の登録が出来ませんでした。"},
                 "1",
                 "1:旧:2"},
        SaveCase{
            "CommitRefusedByDeferredCheck",
            [](SlipDb& t) {
                t.exec("PRAGMA foreign_keys=ON");
                t.exec("CREATE TABLE guard(num integer REFERENCES kvo1(num) DEFERRABLE INITIALLY DEFERRED)");
                // The row -1 refers to no slip, but the deferred key is checked at COMMIT, so
                // every insert succeeds and the commit is what fails. SQLite keeps the transaction
                // open after such a refusal, so the save has to roll back itself; the autocommit
                // check of the test covers that.
                t.exec("CREATE TRIGGER fail AFTER INSERT ON kvo1 BEGIN INSERT INTO guard VALUES(-1); END");
            },
            true,
            0,
            false,
            0,
            {"SQL Error(002)", "登録エラー(R202)"},
            "1",
            ""}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST(SlipSave, RowsBetweenLinesAndBulkTaxAreWrittenAsGiven) {
    SlipDb t;
    store::SlipToSave s = slipOf("一括", 0);
    s.header.ikatu = true;
    s.header.tax5 = moneyFromWhole(5);
    s.header.tax8 = moneyFromWhole(8);
    s.header.kazei8 = moneyFromWhole(1000);
    // Money is held in ten-thousandths, so 5000 is half a unit.
    s.header.zeinuki = moneyFromWhole(1250) + 5000; // 1250.5
    // The two empty rows must be stored as rows of their own. If they were skipped, item e would
    // move up from row 4 to row 2 and the slip would look different when opened again.
    s.lines = {line("a"), store::SlipLineCells{}, store::SlipLineCells{}, line("e", "1.5", "12.25")};
    const store::SaveResult r = store::saveSlip(*t.db, s, true, 0);
    ASSERT_TRUE(r.saved);
    // With ikatu set, the taxes per rate are stored as 0 although the slip carries 5 and 8, while
    // the taxable amount for 8 percent keeps its 1000.
    EXPECT_EQ(t.value("SELECT ikatu || '/' || tax5 || '/' || tax8 || '/' || tax10 || '/' || kazei8 || '/' || "
                      "zeinuki FROM kvo1"),
              "true/0/0/0/1000/1250.5");
    EXPECT_EQ(t.column("SELECT gyo || ':' || hinmei || ':' || skazu || ':' || tanka FROM kvo2 ORDER BY id"),
              QStringList({"1:a:1:100", "2:::", "3:::", "4:e:1.5:12.25"}));
    EXPECT_EQ(t.column("SELECT DISTINCT skcode || '/' || sdate FROM kvo2"), QStringList{"999/45000"});
}

TEST(SlipSave, LockedOrReadOnlyDatabaseRefusesAndWritesNothing) {
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked" : "read-only");
        SlipDb t;
        std::unique_ptr<store::SqliteDatabase> other;
        if (locked) {
            other = std::make_unique<store::SqliteDatabase>(t.db->path());
            other->execSQL("BEGIN EXCLUSIVE");
            // The lock is not released until the save has returned, so a long wait would only slow
            // the test; after 50 ms the save gives up.
            t.db->setBusyTimeout(50);
        } else {
            t.exec("PRAGMA query_only=ON");
        }
        const store::SaveResult r = store::saveSlip(*t.db, slipOf("x"), true, 0);
        EXPECT_FALSE(r.saved);
        EXPECT_FALSE(r.messages.isEmpty());
        // The lock is dropped and writing allowed again before the checks, so that they read the
        // file under normal conditions in both rounds.
        if (other) other->execSQL("ROLLBACK");
        t.exec("PRAGMA query_only=OFF");
        EXPECT_EQ(t.value("SELECT COUNT(*) FROM kvo1"), "0");
        EXPECT_EQ(t.value("SELECT MAX(id) FROM kvo_bangou"), "1");
        EXPECT_NE(sqlite3_get_autocommit(t.db->handle()), 0);
    }
}

// Connections of their own in threads, as installations sharing one file:
// every slip whole and every number drawn once.
TEST(SlipSave, ConcurrentSavesNeverShareANumber) {
    SlipDb t;
    const int writers = 6, each = 25, lines = 4;
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            // Each thread opens its own connection, since a transaction belongs to a connection
            // and a shared one would mix the saves. The long busy timeout lets a writer wait its
            // turn behind the other five instead of counting as failed.
            store::SqliteDatabase db(t.db->path());
            db.setBusyTimeout(20000);
            for (int i = 0; i < each; ++i)
                if (!store::saveSlip(db, slipOf(QString("w%1-%2").arg(w).arg(i), lines), true, 0).saved)
                    ++failed;
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM kvo1"), QString::number(writers * each));
    EXPECT_EQ(t.value("SELECT COUNT(DISTINCT name1) FROM kvo1"), QString::number(writers * each));
    // With 6 writers of 25 slips the highest number must be exactly 150, so no number is skipped
    // either, and the counter ends at 151.
    EXPECT_EQ(t.value("SELECT MAX(num) FROM kvo1"), QString::number(writers * each));
    // A slip counts as whole when it has 4 rows whose lowest gyo is 1 and highest is 4. Rows of
    // two slips mixed under one number would break the count.
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM (SELECT num FROM kvo2 GROUP BY num HAVING COUNT(*)=" +
                      QString::number(lines) + " AND MIN(gyo)=1 AND MAX(gyo)=" + QString::number(lines) +
                      ")"),
              QString::number(writers * each));
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM kvo2 WHERE num NOT IN (SELECT num FROM kvo1)"), "0");
    EXPECT_EQ(t.value("SELECT MAX(id) FROM kvo_bangou"), QString::number(writers * each + 1));
}

TEST(SlipDelete, RemovesHeaderAndLinesOrNothing) {
    SlipDb t;
    storeOld(t, 1, "一", 2);
    storeOld(t, 2, "二", 3);
    // The trigger refuses only the lines of slip 2, so slip 1 shows a full delete and slip 2 a
    // refused one in the same database. Slip 2 must keep its header and all 3 lines.
    t.exec("CREATE TRIGGER fail BEFORE DELETE ON kvo2 WHEN OLD.num=2 BEGIN SELECT RAISE(ABORT, 'x'); END");
    EXPECT_TRUE(store::deleteSlip(*t.db, 1).saved);
    const store::SaveResult r = store::deleteSlip(*t.db, 2);
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.messages, QStringList({"SQL Error(002)", "削除できませんでした。"}));
    EXPECT_EQ(slipsOf(t), "2:二:3");
}

// ---- reading and walking ---------------------------------------------------

struct WalkCase {
    // A step of the walk: mode and num give direction and starting point, and where is used when
    // both are empty. A found of 0 means no row. In the table reportsEnd is true just for NEXT and
    // PRIOR with a number, even when a neighbour exists; NEXT without a number finds nothing and
    // reports no end.
    const char* mode;
    const char* num;
    const char* where;
    store::ReadStatus status;
    int found;
    bool reportsEnd;
};

TEST(SlipWalk, StatementsFindTheNeighbours) {
    SlipDb t;
    // The numbers have gaps, so the neighbour must be searched for and not computed: NEXT from 7
    // is 12, and PRIOR from 7 is 3.
    storeOld(t, 3, "三", 1);
    storeOld(t, 7, "七", 1);
    storeOld(t, 12, "十二", 1);
    const WalkCase cases[] = {
        {"FIRST", "", "", store::ReadStatus::Row, 3, false},
        {"LAST", "", "", store::ReadStatus::Row, 12, false},
        {"NEXT", "0", "", store::ReadStatus::Row, 3, true},
        {"NEXT", "7", "", store::ReadStatus::Row, 12, true},
        {"NEXT", "12", "", store::ReadStatus::NoRow, 0, true},
        {"PRIOR", "7", "", store::ReadStatus::Row, 3, true},
        {"PRIOR", "3", "", store::ReadStatus::NoRow, 0, true},
        {"PRIOR", "0", "", store::ReadStatus::NoRow, 0, true},
        {"", "7", "", store::ReadStatus::Row, 7, false},
        {"", "8", "", store::ReadStatus::NoRow, 0, false},
        {"", "", "WHERE name1='十二'", store::ReadStatus::Row, 12, false},
        {"NEXT", "", "", store::ReadStatus::NoRow, 0, false},
        {"", "", "", store::ReadStatus::NoRow, 0, false},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.num + " " + c.where);
        const store::SlipQuery query = store::slipHeaderQuery(c.mode, c.num, c.where);
        EXPECT_EQ(query.reportsEnd, c.reportsEnd);
        store::SlipHeader h;
        h.num = 99; // kept when there is no row
        EXPECT_EQ(store::readSlipHeader(t.q, query, h), c.status);
        EXPECT_EQ(h.num, c.found == 0 ? 99 : c.found);
    }
    // An empty table: no first and no last slip.
    SlipDb empty;
    store::SlipHeader h;
    EXPECT_EQ(store::readSlipHeader(empty.q, store::slipHeaderQuery("FIRST", "", ""), h),
              store::ReadStatus::NoRow);
}

TEST(SlipRead, HeaderConversionsAndBadRows) {
    SlipDb t;
    // A row with odd values that must still be readable. Any mark in del means deleted, two stored
    // backslashes become one, an empty kcode reads as 0, and 1234.56789 is rounded to four
    // decimals, giving 12345679 ten-thousandths.
    t.exec("INSERT INTO kvo1 (num, del, date, title, hasuu, zeisyori, zeinuki, kazei, zei, zeikomi, genka, "
           "kcode, "
           "name1, ikatu, mail, zeiritu, tax10, tax8) VALUES (4, 'x', 43800, 'a\\\\b', 2, 1, 1234.56789, 0, "
           "0, 0, 0, "
           "'', 'n', 'true', '', '1', 'x', 7)");
    const store::SlipHeader h = readBack(t, 4);
    EXPECT_TRUE(h.del);
    EXPECT_EQ(h.date, 43800);
    EXPECT_EQ(h.title, "a\\b");
    EXPECT_EQ(h.zeinuki, 12345679);
    EXPECT_EQ(h.kcode, 0);
    EXPECT_TRUE(h.ikatu);
    EXPECT_EQ(h.zeiritu, "1");
    EXPECT_EQ(h.tax10, 0);
    EXPECT_EQ(h.tax8, moneyFromWhole(7));

    // Text in zei makes the whole row bad, unlike the 'x' in tax10 above, which was read as 0.
    t.exec("UPDATE kvo1 SET zei='abc'");
    store::SlipHeader bad;
    EXPECT_EQ(store::readSlipHeader(t.q, store::slipHeaderQuery("", "4", ""), bad),
              store::ReadStatus::BadRow);
}

TEST(SlipRead, LinesCloseGapsAndShowZerosByTheSetting) {
    SlipDb t;
    // Row 5 is inserted first to show that lines come back by gyo and not by insertion. Row 2 is
    // marked deleted and row 4 does not exist, so rows 1, 3 and 5 become entries 0, 1 and 2
    // without gaps.
    t.exec("INSERT INTO kvo2 VALUES(1, 8, 5, '', 999, 1, 'r', 'e', '', 'x\\\\y', '0', 'u', '0', '0', '0', "
           "'0', '')");
    t.exec("INSERT INTO kvo2 VALUES(2, 8, 1, '', 999, 1, '', 'a', '※', '', '2', '', '10', '5', '20', '10', "
           "'50.0')");
    t.exec("INSERT INTO kvo2 VALUES(3, 8, 2, 'x', 999, 1, '', 'deleted', '', '', '1', '', '1', '1', '1', "
           "'1', '')");
    t.exec("INSERT INTO kvo2 VALUES(4, 8, 3, '', 999, 1, '', 'b', '', '', '1', '', '1', '1', '1', '1', '')");
    for (const bool zero : {false, true}) {
        QVector<store::SlipLineCells> l;
        ASSERT_EQ(store::readSlipLines(t.q, 8, zero, l), store::ReadStatus::Row);
        ASSERT_EQ(l.size(), 3);
        EXPECT_EQ(l[0][1], "a");
        EXPECT_EQ(l[0][2], "※");
        EXPECT_EQ(l[0][10], "50.0");
        EXPECT_EQ(l[1][1], "b");
        EXPECT_EQ(l[2][0], "r");
        EXPECT_EQ(l[2][3], "x\\y");
        EXPECT_EQ(l[2][4], "") << "a quantity 0 is never shown";
        // Cells 6 to 9 show their zeros only when the setting asks for it, whereas the quantity in
        // cell 4 stays blank either way.
        for (int c = 6; c <= 9; ++c)
            EXPECT_EQ(l[2][c], zero ? "0" : "");
    }
}

// A table that lost a column the reads need: every read says BadRow (its
// caller's "Read Error"), none ends the program.
TEST(SlipRead, ColumnMissingIsABadRowForEveryRead) {
    // Expected result of the header read, the line read for display and the line read for
    // comparison, in that order. Losing ritu spoils only the display read, because the comparison
    // does not use that column.
    const struct {
        const char* column;
        store::ReadStatus header, lines, stored;
    } cases[] = {
        {"kvo1.name1", store::ReadStatus::BadRow, store::ReadStatus::Row, store::ReadStatus::Row},
        {"kvo1.kcode", store::ReadStatus::BadRow, store::ReadStatus::Row, store::ReadStatus::Row},
        {"kvo2.ritu", store::ReadStatus::Row, store::ReadStatus::BadRow, store::ReadStatus::Row},
        {"kvo2.tanka", store::ReadStatus::Row, store::ReadStatus::BadRow, store::ReadStatus::BadRow},
        {"kvo2.hinmei", store::ReadStatus::Row, store::ReadStatus::BadRow, store::ReadStatus::BadRow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        SlipDb t;
        ASSERT_TRUE(store::saveSlip(*t.db, slipOf("一", 2), false, 1).saved);
        const QStringList parts = QString(c.column).split('.');
        t.exec("ALTER TABLE " + parts[0] + " DROP COLUMN " + parts[1]);
        ScriptedDialogs none;
        store::SlipHeader h;
        EXPECT_EQ(store::readSlipHeader(t.q, store::slipHeaderQuery("FIRST", "", ""), h), c.header);
        QVector<store::SlipLineCells> lines;
        EXPECT_EQ(store::readSlipLines(t.q, 1, false, lines), c.lines);
        // A bad row must leave the caller's list empty, so that no partly read slip can be shown
        // or compared.
        EXPECT_EQ(lines.size(), c.lines == store::ReadStatus::Row ? 2 : 0);
        QVector<store::StoredLine> stored;
        EXPECT_EQ(store::readStoredLines(t.q, 1, stored), c.stored);
        EXPECT_EQ(stored.size(), c.stored == store::ReadStatus::Row ? 2 : 0);
    }
}

// ---- comparison --------------------------------------------------------------

TEST(SlipCompare, HeaderDifferencesByField) {
    // The screen copy starts equal to this header and each case changes some fields. The result
    // lists field names in a fixed order of its own: setting name1, tanto and furi gives name1,
    // furi, tanto. A single trailing space in a name already counts as a change.
    store::SlipHeader stored;
    stored.num = 5;
    stored.date = 45000;
    stored.kcode = 999;
    stored.name1 = "顧客";
    stored.title = "題";
    stored.zeinuki = 100;
    const struct {
        const char* name;
        std::function<void(store::SlipHeader&)> change;
        QStringList differs;
    } cases[] = {
        {"same", [](store::SlipHeader&) {}, {}},
        {"title, totals and rate are not compared",
         [](store::SlipHeader& h) {
             h.title = "別";
             h.zeinuki = 7;
             h.zeiritu = "1";
             h.old_num = "X-1";
         },
         {}},
        {"number", [](store::SlipHeader& h) { h.num = 6; }, {"num"}},
        {"date and rounding", [](store::SlipHeader& h) { h.date++, h.hasuu = 2; }, {"date", "hasuu"}},
        {"customer code", [](store::SlipHeader& h) { h.kcode = 1001; }, {"kcode"}},
        {"tax mode", [](store::SlipHeader& h) { h.zeisyori = 1; }, {"zeisyori"}},
        {"texts",
         [](store::SlipHeader& h) { h.name1 += " ", h.tanto = "山田", h.furi = "ｺ"; },
         {"name1", "furi", "tanto"}},
        {"bulk and mail", [](store::SlipHeader& h) { h.ikatu = true, h.mail = "a@b"; }, {"ikatu", "mail"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store::SlipHeader screen = stored;
        c.change(screen);
        EXPECT_EQ(store::headerDifferences(stored, screen), c.differs);
    }
}

TEST(SlipCompare, LinesDifferByCountTextOrNumber) {
    SlipDb t;
    store::SlipToSave s = slipOf("x", 0);
    s.lines = {line("a", "1.5", "100"), line("b", "2", "0.25")};
    ASSERT_TRUE(store::saveSlip(*t.db, s, false, 9).saved);
    QVector<store::StoredLine> stored;
    ASSERT_EQ(store::readStoredLines(t.q, 9, stored), store::ReadStatus::Row);
    // Quantity and price are compared as numbers, so 1.50 equals 1.5, but without rounding to four
    // decimals: 0.25001 differs from a stored 0.25. Item texts are compared as they would be
    // stored, so a trailing line break makes no difference. Cells 0, 8 and 10 are left out.
    const struct {
        const char* name;
        std::function<void(QVector<store::SlipLineCells>&)> change;
        bool differs;
    } cases[] = {
        {"same", [](auto&) {}, false},
        {"1.50 typed for 1.5", [](auto& l) { l[0][4] = "1.50"; }, false},
        {"line break in a cell", [](auto& l) { l[0][1] = "a\r\n"; }, false},
        {"amount columns are computed", [](auto& l) { l[0][8] = "9999", l[0][0] = "k", l[0][10] = "1"; },
         false},
        {"quantity", [](auto& l) { l[0][4] = "1.6"; }, true},
        {"more decimals than stored", [](auto& l) { l[1][6] = "0.25001"; }, true},
        {"item", [](auto& l) { l[1][1] = "c"; }, true},
        {"non-taxable mark", [](auto& l) { l[1][2] = "※"; }, true},
        {"unit", [](auto& l) { l[1][5] = "本"; }, true},
        {"price", [](auto& l) { l[1][6] = "101"; }, true},
        {"one more line", [](auto& l) { l.append(line("z")); }, true},
        {"one line fewer", [](auto& l) { l.removeLast(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy of the lines as typed, so one case's change does not reach the next; the stored
        // side is read once and shared.
        QVector<store::SlipLineCells> screen = s.lines;
        c.change(screen);
        EXPECT_EQ(store::linesDiffer(stored, screen), c.differs);
    }
    // A number without any lines gives NoRow, which a caller can tell apart from a read that
    // failed.
    EXPECT_EQ(store::readStoredLines(t.q, 10, stored), store::ReadStatus::NoRow);
}

} // namespace
