// Deleting customers from the list: the usage period, the delete as a
// table of situations, and continuous printing walking the real list.
#include "controls/string_grid.h"
#include "lookup/fake_slip_window.h"
#include "lookup/tfkokyaku.h"
#include "mainwindow/window_fixture.h"
#include "platform/day_number.h"
#include "store/customer_delete.h"
#include "store/planted_files.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <memory>
#include <utime.h>

using lookup::TFKOKYAKU;
using lookup_fixture::FakeSlipWindow;
using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

namespace {

// Slip dates are stored as day numbers, so the tables below can name calendar days and still
// insert what the date column holds.
int day(int y, int m, int d) {
    return platform::dayNumber(QDate(y, m, d));
}

// The period starts the day after the last closing before the fiscal start, so closing day 20 and
// 2019-04-01 give 2019-03-21. Its end is the first of the fiscal month one year on, even when the
// year starts on the 15th. With closing day 28 and 2019-03-01 the start stays 2019-03-01, because
// that February has 28 days and the closing falls on its last one.
TEST(CustomerUsagePeriod, FromFiscalStartAndClosingDay) {
    const struct {
        const char* what;
        QDate fiscal;
        int closing;
        QDate start, end;
    } cases[] = {
        {"month end", {2019, 4, 1}, 31, {2019, 4, 1}, {2020, 4, 1}},
        {"closing day 20", {2019, 4, 1}, 20, {2019, 3, 21}, {2020, 4, 1}},
        {"start mid-month", {2019, 4, 15}, 31, {2019, 4, 1}, {2020, 4, 1}},
        {"closing 28 before a short February", {2019, 3, 1}, 28, {2019, 3, 1}, {2020, 3, 1}},
        {"year turn", {2020, 1, 1}, 10, {2019, 12, 11}, {2021, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const store::UsagePeriod p = store::customerUsagePeriod(platform::dayNumber(c.fiscal), c.closing);
        EXPECT_EQ(platform::dateFromDayNumber(p.start), c.start);
        EXPECT_EQ(platform::dateFromDayNumber(p.end), c.end);
    }
}

// The folder's path must end in a separator, because the file name is appended directly. The
// readings put 1001 in the list's first row, and with the schema's own customer 999 the table
// holds four, which the counts of 3 and 4 below depend on.
void addCustomers(const QString& folder) {
    store::SqliteDatabase db(folder + "Tamv.tvd");
    db.execSQL("INSERT INTO kokyaku(kcode, furi, kname1, sime, keisyou) VALUES(1001, 'ｱ', '甲', 20, '様')");
    db.execSQL("INSERT INTO kokyaku(kcode, furi, kname1, sime, keisyou) VALUES(1002, 'ｲ', '乙', 31, '様')");
    db.execSQL("INSERT INTO kokyaku(kcode, furi, kname1, sime, keisyou) VALUES(1003, 'ｳ', '丙', 31, '様')");
    // The numbers a customer read needs.
    db.execSQL("UPDATE kokyaku SET keisyou='様', hasuu=0, zeisyori=0, kzan=0, szan=0, kaisi=0, ikatu='', "
               "mei_prn='' WHERE kcode<>999");
}

// Both texts contain the code and name of customer 1001, so they have to change together with that
// row in addCustomers.
const QString kAsk = "顧客名[ (1001)甲 ]を削除します。";
const QString kInUse =
    "顧客名[ (1001)甲 ]は使用中です。\r\n\r\n売上げデータを全て削除しないと、顧客データは削除できません。"
    "\r\n\r\n中止します。";

// Each case tries to delete 1001 from a fresh database. Its usage period runs from 2020-03-21 to
// 2021-04-01 with both days included: slips on those days block the delete, while 2020-03-20 and
// 2021-04-02 lie just outside and do not.
TEST(CustomerDelete, ByUsageLockAndCommit) {
    // The fixture's fiscal year starts 2020-04-01; customer 1001 closes on the 20th.
    struct Case {
        const char* what;
        int slipDay; // 0: no slip
        // The code the main window holds when the delete starts. Deleting that same customer
        // empties it; another customer's code stays.
        const char* shownCode;
        enum { Plain, StaleLock, FailingCommit, NoFiscalYear } setup;
        // The boxes expected after the confirming question, in order. Their number also decides
        // how many answers are scripted.
        QStringList notices;
        bool deleted;
        const char* codeAfter;
    } cases[] = {
        {"unused, shown on the slip", 0, "1001", Case::Plain, {}, true, ""},
        {"unused, another customer shown", 0, "1002", Case::Plain, {}, true, "1002"},
        {"slip the day before the period", day(2020, 3, 20), "", Case::Plain, {}, true, ""},
        {"slip on the period's first day", day(2020, 3, 21), "1001", Case::Plain, {kInUse}, false, "1001"},
        {"slip on the period's last day", day(2021, 4, 1), "", Case::Plain, {kInUse}, false, ""},
        {"slip after the period", day(2021, 4, 2), "", Case::Plain, {}, true, ""},
        {"stale lock taken over", 0, "", Case::StaleLock, {}, true, ""},
        {"failed commit",
         0,
         "1001",
         Case::FailingCommit,
         {"SQL Error(002)", "削除できませんでした。"},
         false,
         "1001"},
        {"no fiscal year",
         0,
         "",
         Case::NoFiscalYear,
         {"会計年度設定が行われていません。\r\n\r\n「設定」-->"
          "「消費税・領収証他」で会計年度の設定を実施してください。"},
         false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSlipWindow main(addCustomers);
        if (c.slipDay) main.SQL_EXE("INSERT INTO kvo1(num, date, kcode) VALUES(1, ?, 1001)", {c.slipDay});
        if (c.setup == Case::FailingCommit) {
            main.SQL_EXE("PRAGMA foreign_keys=ON");
            // A deferred reference is checked at COMMIT, so the DELETE itself succeeds and the
            // failure comes one step later, once the row in ref points at a customer that is gone.
            main.SQL_EXE(
                "CREATE TABLE ref(k integer REFERENCES kokyaku(kcode) DEFERRABLE INITIALLY DEFERRED)");
            main.SQL_EXE("INSERT INTO ref VALUES(1001)");
        }
        // A date of 0 counts as no fiscal year, which ends the delete with the notice to set one.
        if (c.setup == Case::NoFiscalYear) main.SQL_EXE("UPDATE kaisi_date SET date=0");
        const QString lock = main.folder + "__BUSY__";
        if (c.setup == Case::StaleLock) {
            ASSERT_TRUE(QDir().mkdir(lock));
            // A folder just made carries the present time; moving its times back by 60 seconds
            // makes the lock look abandoned. The two fields are access time, then modification
            // time.
            const utimbuf old{std::time(nullptr) - 60, std::time(nullptr) - 60};
            ASSERT_EQ(utime(lock.toLocal8Bit().constData(), &old), 0);
        }
        main.code = c.shownCode;
        TFKOKYAKU list(main);
        list.FormActivate();
        // The marks serve as a trace: a reload wipes them, so column 8 tells afterwards whether
        // the list was loaded again.
        list.N12Click();
        list.SG_K->setCurrentCell(2, 1);
        ASSERT_EQ(list.SG_K->cells(0, 1), "1001");

        // One yes (6) for the question and one answer for each notice: two when a slip blocks the
        // delete, three for the failed commit.
        ScriptedDialogs dialogs(QList<int>(1 + c.notices.size(), 6));
        list.MenuItem6Click();
        EXPECT_EQ(dialogs.messages(), QStringList{kAsk} + c.notices);

        const QString left =
            window_fixture::value(main.dbPath(), "SELECT count(*) FROM kokyaku WHERE kcode=1001");
        EXPECT_EQ(left, c.deleted ? "0" : "1");
        EXPECT_EQ(list.SG_K->cells(0, 1), c.deleted ? "1002" : "1001");
        // Only a delete reloads the list (and so clears the marks).
        EXPECT_EQ(list.SG_K->cells(8, 1), c.deleted ? "" : "1");
        EXPECT_EQ(main.code, c.codeAfter);
        EXPECT_FALSE(QDir(lock).exists()) << "the lock is released";
        // The total shows that no other customer went along with 1001, which the count for 1001
        // alone would not reveal.
        EXPECT_EQ(window_fixture::value(main.dbPath(), "SELECT count(*) FROM kokyaku"),
                  c.deleted ? "3" : "4");
    }
}

// A file another user put beside the database stops the fiscal year's
// read: its one box names the file, no notice of a fiscal year follows it,
// and nothing is deleted.
TEST(CustomerDelete, ARefusedFileBesideTheDatabaseIsTheOneNoticeAfterTheQuestion) {
    for (const testing_support::RefusedJournal kind : testing_support::refusedJournalKinds()) {
        SCOPED_TRACE(testing::PrintToString(kind));
        FakeSlipWindow main(addCustomers);
        TFKOKYAKU list(main);
        list.FormActivate();
        list.SG_K->setCurrentCell(2, 1);
        ASSERT_EQ(list.SG_K->cells(0, 1), "1001");
        // The file is planted after the list has loaded, so the read made by the delete is the one
        // that meets it.
        const QString refused =
            testing_support::refusedReadBox(testing_support::plantRefusedJournal(main.dbPath(), kind));
        ScriptedDialogs dialogs({6, 6});
        list.MenuItem6Click();
        EXPECT_EQ(dialogs.messages(), (QStringList{kAsk, refused}));
        // It has to go first, because the count below reads the same database.
        testing_support::removeRefusedJournal(main.dbPath());
        EXPECT_EQ(window_fixture::value(main.dbPath(), "SELECT count(*) FROM kokyaku WHERE kcode=1001"), "1");
        EXPECT_FALSE(QDir(main.folder + "__BUSY__").exists()) << "the lock is released";
    }
}

TEST(CustomerDelete, LockedDatabaseDeletesNothing) {
    FakeSlipWindow main(addCustomers);
    // A short wait lets the delete give up on the other connection's lock quickly.
    main.db->setBusyTimeout(50);
    store::SqliteDatabase other(main.dbPath());
    // BEGIN IMMEDIATE takes SQLite's write lock but leaves reading possible, so the list still
    // loads and the trouble begins with the delete.
    other.execSQL("BEGIN IMMEDIATE TRANSACTION");
    TFKOKYAKU list(main);
    list.FormActivate();
    list.SG_K->setCurrentCell(2, 1);
    {
        // A lock brings one box with the reason added to the error, where the failing commit above
        // brings two.
        ScriptedDialogs dialogs({6, 1});
        list.MenuItem6Click();
        EXPECT_EQ(
            dialogs.messages(),
            QStringList(
                {kAsk,
                 "SQL Error(002)\r\n\r\n他のパソコンがデータベースを使用中です（ロックされています）。"}));
    }
    other.execSQL("ROLLBACK");
    EXPECT_EQ(window_fixture::value(main.dbPath(), "SELECT count(*) FROM kokyaku WHERE kcode=1001"), "1");
    EXPECT_FALSE(QDir(main.folder + "__BUSY__").exists());
}

TEST(CustomerDelete, DeclinedOrEmptyRowDoesNothing) {
    FakeSlipWindow main(addCustomers);
    TFKOKYAKU list(main);
    list.FormActivate();
    list.SG_K->setCurrentCell(2, 1);
    {
        ScriptedDialogs dialogs({7});
        list.MenuItem6Click();
    }
    // Four customers fill rows 1 to 4, so row 9 holds no code, and no answer is scripted for it.
    list.SG_K->setCurrentCell(2, 9);
    {
        ScriptedDialogs none;
        list.MenuItem6Click();
    }
    EXPECT_EQ(window_fixture::value(main.dbPath(), "SELECT count(*) FROM kokyaku"), "4");
}

TEST(ContinuousPrinting, WalksTheMarkedRowsOfTheList) {
    StartedWindow w(addCustomers);
    w->show();
    TFKOKYAKU list(*w.w);
    list.FormActivate();
    // These hooks give the main window the rows of the real list. They capture it by reference, so
    // printing may run only while the list exists.
    w->customerList.rowCount = [&] { return list.SG_K->RowCount(); };
    w->customerList.code = [&](int r) { return list.SG_K->cells(0, r); };
    w->customerList.mark = [&](int r) { return list.SG_K->cells(TFKOKYAKU::kMarkColumn, r); };
    w->customerList.selectAndLoad = [&](int r) { return list.selectAndLoad(r); };
    QStringList printedFor;
    // Takes the place of the printed form and notes the name shown at that moment, which proves
    // the customer was loaded before printing.
    w->layouts.PRINT_RYOSYUU = [&] { printedFor << w->NAME1->text(); };
    list.N12Click(); // 1001, 1002, 1003 and 999
    // The cursor stands on 1002, yet 1001 above it is printed: the walk goes by the marks and does
    // not start at the current row.
    list.SG_K->setCurrentCell(2, 2);
    list.SG_K->setCells(TFKOKYAKU::kMarkColumn, 2, ""); // 1002 unmarked
    // Start notice and question, the first save's notice, the end: no
    // question per customer although the main window shows a name.
    ScriptedDialogs dialogs(QList<int>(4, 6));
    w->RENZOKU_PRN("RYO");
    EXPECT_EQ(dialogs.messages().last(), "終了しました。");
    // 999 carries a mark as well, but it is not printed and no slip is saved for it.
    EXPECT_EQ(printedFor, QStringList({"甲", "丙"}));
    // The inner ORDER BY feeds the codes to group_concat by slip number, so the text also shows
    // that 1001 was saved before 1003.
    EXPECT_EQ(window_fixture::value(w->DB_PATH,
                                    "SELECT group_concat(kcode) FROM (SELECT kcode FROM kvo1 ORDER BY num)"),
              "1001,1003");
}

} // namespace
