// The annual tally without a window: the periods of a fiscal year, the
// year computed from a fixture database (bulk tax per period, carried
// balances, dropped rows, sundry names, groups, names with quotes, money
// sums), a random year checked slip by slip, the three sorts and the
// search.
#include "platform/day_number.h"
#include "statements/billing_period.h"
#include "store/sql_fixture.h"
#include "tallies/annual_tally.h"
#include "tally_fixture.h"
#include "test_support.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <map>
#include <tuple>

using tallies::AnnualTally;
using tally_fixture::day;
using testing_support::ScriptedDialogs;

namespace {

QString dateText(int dayNumber) {
    return platform::dateFromDayNumber(dayNumber).toString("yyyy-MM-dd");
}

// Periods are compared as text so that a failed case shows its dates instead of day numbers.
QString periodText(const statements::BillingPeriod& p) {
    return dateText(p.start) + "~" + dateText(p.end);
}

TEST(AnnualPeriods, CalendarAndClosingDayPeriods) {
    // The period counts from 1. A closing day the month lacks is its last day, so the period after
    // it starts on the 1st. With closing day 28, March 2021 starts on March 1, because February
    // closed on its last day; in 2020 February 29 was left over, and March starts there.
    const struct {
        const char* what;
        QDate start;
        int closingDay;
        int period; // 1..12
        const char* expected;
    } cases[] = {
        {"calendar, first month", {2020, 4, 1}, 31, 1, "2020-04-01~2020-04-30"},
        {"calendar, the year shift", {2020, 4, 1}, 31, 10, "2021-01-01~2021-01-31"},
        {"calendar, last month", {2020, 4, 1}, 31, 12, "2021-03-01~2021-03-31"},
        {"calendar, leap February", {2019, 4, 1}, 31, 11, "2020-02-01~2020-02-29"},
        {"closing day 20, first", {2020, 4, 1}, 20, 1, "2020-03-21~2020-04-20"},
        {"closing day 20, second", {2020, 4, 1}, 20, 2, "2020-04-21~2020-05-20"},
        {"closing day 20, last", {2020, 4, 1}, 20, 12, "2021-02-21~2021-03-20"},
        {"closing day 28 after a common February", {2021, 3, 1}, 28, 1, "2021-03-01~2021-03-28"},
        {"closing day 28, the month after", {2021, 3, 1}, 28, 2, "2021-03-29~2021-04-28"},
        {"closing day 28 after a leap February", {2020, 3, 1}, 28, 1, "2020-02-29~2020-03-28"},
        {"closing day 28 in February", {2021, 2, 1}, 28, 1, "2021-01-29~2021-02-28"},
        {"closing day 28 after February", {2021, 2, 1}, 28, 2, "2021-03-01~2021-03-28"},
        {"closing day 30 after February", {2021, 3, 1}, 30, 1, "2021-03-01~2021-03-30"},
        {"closing day 30 in February", {2021, 2, 1}, 30, 1, "2021-01-31~2021-02-28"},
        {"closing day 0 is the month end", {2020, 4, 1}, 0, 1, "2020-04-01~2020-04-30"},
        {"closing day 1, the year shift", {2020, 10, 1}, 1, 4, "2020-12-02~2021-01-01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const tallies::AnnualPeriods p = tallies::closingDayPeriods(c.start, c.closingDay);
        EXPECT_EQ(periodText(p[std::size_t(c.period - 1)]), c.expected);
        // The statements bill the same days for that month.
        const int month = tallies::captionMonth(c.start.month(), c.period);
        EXPECT_EQ(p[std::size_t(c.period - 1)], statements::monthPeriod(c.start, month, c.closingDay));
        // One period after another, no day twice, none left out.
        for (int m = 1; m < 12; ++m)
            EXPECT_EQ(p[std::size_t(m)].start, p[std::size_t(m - 1)].end + 1) << m;
    }
    EXPECT_EQ(tallies::calendarPeriods({2020, 4, 1}), tallies::closingDayPeriods({2020, 4, 1}, 31));
    // The window opens on the 2nd of the month before the start, which is the first day of the
    // earliest possible period, that of closing day 1. It ends with the last day of the year.
    EXPECT_EQ(periodText(tallies::listWindow({2020, 4, 1})), "2020-03-02~2021-03-31");
    EXPECT_EQ(periodText(tallies::listWindow({2021, 3, 1})), "2021-02-02~2022-02-28");
}

TEST(AnnualCaptions, BlocksMonthsWidthsAndPrintMonths) {
    // Five columns come first, then four for each month: the last balance is at 5 + 4 * 11 + 3 =
    // 52, and the four columns from 53 on have no caption.
    const QStringList april = tallies::annualCaptions(4);
    EXPECT_EQ(april.size(), tallies::kAnnualColumns);
    EXPECT_EQ(april.mid(0, 9), (QStringList{"№", "コード", "ID", "顧　　　客　　　名", "繰越", "4月売上",
                                            "(4月税)", "4月入金", "4月累計"}));
    EXPECT_EQ(april[tallies::balanceColumn(12)], "3月累計");
    EXPECT_EQ(april[52], "3月累計");
    EXPECT_EQ(april[53], "");
    const QStringList january = tallies::annualCaptions(1);
    EXPECT_EQ(january[5], "1月売上");
    EXPECT_EQ(january[52], "12月累計");

    // The carried balance, the receipts and the four last columns have -1 in place of a width in
    // either size.
    const QVector<int> small = tallies::annualWidths(false), large = tallies::annualWidths(true);
    EXPECT_EQ(small.mid(0, 6), (QVector<int>{35, 47, 25, 230, -1, 80}));
    EXPECT_EQ(large.mid(0, 6), (QVector<int>{40, 57, 35, 310, -1, 100}));
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(small[tallies::receiptsColumn(m)], -1);
        EXPECT_EQ(small[tallies::balanceColumn(m)], 80);
        EXPECT_EQ(large[tallies::taxColumn(m)], 100);
    }
    for (int c = 53; c < 57; ++c)
        EXPECT_EQ(small[c], -1);
    EXPECT_EQ(
        tallies::printMonthItems({2020, 4, 1}),
        (QStringList{"4月", "5月", "6月", "7月", "8月", "9月", "10月", "11月", "12月", "1月", "2月", "3月"}));
}

// ---------------------------------------------------------------- the fixture

struct Year : tally_fixture::TallyDb {
    int num = 0;
    // The closing day is a variant so that a test can store a text, which makes the customer
    // unreadable. Bulk tax is stored as the text true or as an empty text.
    void customer(int code, const QString& name, const QString& furi, qint64 kzan = 0, bool bulk = false,
                  const QVariant& sime = 31, int hasuu = 0) {
        db->execSQL("INSERT INTO kokyaku(kcode, furi, kname1, keisyou, hasuu, zeisyori, sime, kzan, szan, "
                    "kaisi, ikatu, mei_prn) VALUES(?, ?, ?, '様', ?, 0, ?, ?, 0, 0, ?, '')",
                    {code, furi, name, hasuu, sime, kzan, bulk ? "true" : ""});
    }
    // A slip header: its total, tax and bases as the slip stores them.
    void slip(int date, int kcode, const QVariant& zeikomi, const QVariant& zei = 0, qint64 kazei8 = 0,
              qint64 kazei10 = 0, const QString& name1 = "名", const QString& name2 = "",
              const QString& furi = "") {
        // The 5 percent base is always 0 here. Total and tax keep the type of the variant, so
        // text, whole numbers and NULL reach the table as different kinds.
        db->execSQL("INSERT INTO kvo1(num, date, kcode, name1, name2, furi, zeikomi, zei, kazei5, kazei8, "
                    "kazei10) VALUES(?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)",
                    {++num, date, kcode, name1, name2, furi, zeikomi, zei, kazei8, kazei10});
    }
    // The group tables with their rows: parents "(id), ...", members
    // "(parent, id), ...".
    void groups(const QString& parents, const QString& members) {
        // Both texts go straight into the statement after VALUES, so they need their brackets and
        // at least one row. Databases built without this call have no group tables.
        db->execSQL("CREATE TABLE kvo_group(id integer)");
        db->execSQL("CREATE TABLE kvo_group_sub(parent integer, id integer)");
        db->execSQL("INSERT INTO kvo_group VALUES" + parents);
        db->execSQL("INSERT INTO kvo_group_sub VALUES" + members);
    }
    AnnualTally tally(const QDate& start = {2020, 4, 1}) { return tallies::computeAnnualTally(query, start); }
};

// code|id|name|sales m|tax m|balance m for the months asked.
QStringList rowsOf(const AnnualTally& t, std::initializer_list<int> months) {
    // Cells 1 to 3 are the code, the mark and the name. The row number and the receipts are left
    // out, and an empty cell shows as nothing between two bars.
    QStringList out;
    for (int i = 0; i < t.rows.size(); ++i) {
        const QStringList cells = tallies::annualCells(t.rows[i], i + 1);
        QStringList shown{cells[1], cells[2], cells[3]};
        for (int m : months)
            shown << cells[tallies::salesColumn(m)] << cells[tallies::taxColumn(m)]
                  << cells[tallies::balanceColumn(m)];
        out << shown.join('|');
    }
    return out;
}

TEST(AnnualTally, FixtureYearRowByRow) {
    Year y;
    y.customer(1001, "山田商店", "ﾔﾏﾀﾞｼｮｳﾃﾝ");
    y.customer(1002, "鈴木工業", "ｽｽﾞｷ", 5000);
    y.customer(1003, "一括商事", "ｲｯｶﾂ", 0, true, 20, 0);
    y.customer(1004, "相殺", "ｿｳｻｲ");
    y.customer(1005, "赤字", "ｱｶｼﾞ", -3000);
    y.customer(1006, "月末一括", "ｹﾞﾂﾏﾂ", 0, true, 31, 2);
    // Customer 1001: per slip, both ends of the first and last period, a zero period.
    y.slip(day(2020, 4, 1), 1001, 1100, 100);
    // The two April slips stand on the first and last day and sum to 1320 with a tax of 120.
    y.slip(day(2020, 4, 30), 1001, 220, 20);
    y.slip(day(2020, 5, 10), 1001, 500, 45);
    // Cancels the slip before it. The period had slips, so its sales show 0 and not an empty cell.
    y.slip(day(2020, 5, 11), 1001, -500, -45);
    y.slip(day(2021, 3, 31), 1001, 330, 30);
    y.slip(day(2021, 4, 1), 1001, 9999, 999); // after the year: nowhere
    // Customer 1002: slips only before the year; its carried balance stays.
    y.slip(day(2020, 3, 25), 1002, 700, 70);
    // Customer 1003: bulk, closing day 20: March 21 to April 20 is its first period.
    y.slip(day(2020, 3, 20), 1003, 100, 9); // before its first period
    // The bases 1234 and 5000 give 98.72 and 500 of tax; the fraction is dropped, so 598 joins the
    // 6234 and makes 6832. The 999 stored as the slip's own tax must not show up.
    y.slip(day(2020, 3, 21), 1003, 6234, 999, 1234, 5000);
    // April 21 is the first day of the second period. Bulk customers show sales and tax only where
    // the sales are not 0.
    y.slip(day(2020, 4, 21), 1003, 0, 0, 0, 0); // sales of 0: nothing shown
    // Customer 1004: sums to 0 in April, all balances 0: dropped.
    y.slip(day(2020, 4, 2), 1004, 100, 10);
    // Takes the April sum back to 0 with nothing carried, so no row is left.
    y.slip(day(2020, 4, 3), 1004, -100, -10);
    // Customer 1005: negative balances are shown.
    y.slip(day(2020, 6, 1), 1005, 1000, 100);
    // Customer 1006: bulk at the month's end, rounding half away from zero.
    y.slip(day(2020, 4, 15), 1006, 10, 0, 0, 105);
    ScriptedDialogs none;
    const AnnualTally t = y.tally();
    EXPECT_EQ(t.outcome, AnnualTally::Outcome::Built);
    // Customer 1005 starts at -3000 and reaches -2000 through its June slip, seen only in the last
    // period asked for. For 1006 the tax on 105 is 10.5 and rounds to 11, which with the sales of
    // 10 makes 21.
    EXPECT_EQ(
        rowsOf(t, {1, 2, 12}),
        (QStringList{"1001|ﾔﾏ|山田商店|1320|120|1320|0|0|1320|330|30|1650",
                     "1002|ｽｽ|鈴木工業|||5000|||5000|||5000", "1003|ｲｯ|一括商事|6832|598|6832|||6832|||6832",
                     "1005|ｱｶ|赤字|||-3000|||-3000|||-2000", "1006|ｹﾞ|月末一括|21|11|21|||21|||21"}));
    // Bulk customers carry their mark and rounding in the hidden columns.
    const QStringList bulk = tallies::annualCells(t.rows[2], 3);
    EXPECT_EQ(bulk[54], "1");
    EXPECT_EQ(bulk[56], "0");
    EXPECT_EQ(tallies::annualCells(t.rows[0], 1)[54], "");
    ASSERT_TRUE(t.totals.has_value());
    const QStringList totals = tallies::totalsCells(t.totals);
    EXPECT_EQ(totals[3], "【　総　合　計　】");
    // The carried balances are not totalled in their own column; the 5000 of customer 1002 appears
    // only in the totals of the balances.
    EXPECT_EQ(totals[4], "0");
    // 1320 + 6832 + 21; the two customers without sales in April add nothing.
    EXPECT_EQ(totals[tallies::salesColumn(1)], "8173");
    EXPECT_EQ(totals[tallies::taxColumn(1)], "729");
    EXPECT_EQ(totals[tallies::receiptsColumn(1)], "0");
    EXPECT_EQ(totals[tallies::balanceColumn(1)], QString::number(1320 + 5000 + 6832 - 3000 + 21));
    EXPECT_EQ(totals[tallies::balanceColumn(12)], QString::number(1650 + 5000 + 6832 - 2000 + 21));
    EXPECT_EQ(totals[53], "0");
}

TEST(AnnualTally, SundryRowsPerNameTripleWithQuotesAndBackslashes) {
    Year y;
    y.slip(day(2020, 4, 5), 999, 100, 10, 0, 0, "山田商店", "", "ﾔﾏﾀﾞ");
    y.slip(day(2020, 4, 6), 999, 200, 20, 0, 0, "山田商店", "本店", "ﾔﾏﾀﾞ");
    y.slip(day(2020, 4, 7), 999, 400, 40, 0, 0, "山田商店", "", "ﾔﾏﾀﾞｼｮｳﾃﾝ");
    // The same three texts as the first slip, so both share a row: 100 + 800 = 900.
    y.slip(day(2020, 4, 8), 999, 800, 80, 0, 0, "山田商店", "", "ﾔﾏﾀﾞ");
    // As slips store them: quotes kept, backslashes doubled.
    y.slip(day(2020, 5, 1), 999, 30, 3, 0, 0, "O'Neil\\\\商会", "", "ｵﾆｰﾙ");
    y.slip(day(2020, 5, 2), 999, 50, 5, 0, 0, "O'Neil", "", "ｵﾆｰﾙ");
    ScriptedDialogs none;
    const AnnualTally t = y.tally();
    // The rows follow the stored texts, first name before second name before reading. The two
    // plain 山田商店 rows have the same mark, yet stay apart because the full readings differ. Buyers
    // without April slips have empty sales but a balance of 0.
    EXPECT_EQ(rowsOf(t, {1, 2}),
              (QStringList{"999|ｵﾆ|O'Neil|||0|50|5|50", "999|ｵﾆ|O'Neil\\商会|||0|30|3|30",
                           "999|ﾔﾏ|山田商店|900|90|900|||900", "999|ﾔﾏ|山田商店|400|40|400|||400",
                           "999|ﾔﾏ|山田商店 本店|200|20|200|||200"}));
}

TEST(AnnualTally, GroupParentsHoldTheirMembersAndStayInTheTotal) {
    Year y;
    y.customer(1001, "親会社", "ｵﾔ", 1000);
    y.customer(1010, "子一", "ｺｲﾁ", 200);
    y.customer(1011, "子二", "ｺﾆ");
    y.customer(1020, "別", "ﾍﾞﾂ");
    y.customer(1030, "孤児の親", "ｵﾔﾅｼ");
    y.customer(1031, "孤児", "ｺﾅｼ");
    // The pair 1001 and 1010 is given twice and must count once.
    y.groups("(1001), (1030)", "(1001, 1010), (1001, 1011), (1001, 1010), (1030, 1031)");
    y.slip(day(2020, 4, 1), 1001, 100, 10);
    y.slip(day(2020, 4, 2), 1010, 20, 2);
    y.slip(day(2020, 5, 3), 1011, 3, 0);
    y.slip(day(2020, 4, 4), 1020, 4000, 400);
    // The parent 1030 has no slip of its own: no row, its member counts.
    y.slip(day(2020, 4, 5), 1031, 50000, 5000);
    ScriptedDialogs none;
    const AnnualTally t = y.tally();
    // The parent shows 100 + 20 = 120 for April. Its balance starts from 1000 + 200 carried, which
    // gives 1320, and the 3 of the second child brings it to 1323 in May. The children keep rows
    // of their own as well.
    EXPECT_EQ(rowsOf(t, {1, 2}),
              (QStringList{"1001|ｵﾔ|親会社|120|12|1320|3|0|1323", "1010|ｺｲ|子一|20|2|220|||220",
                           "1011|ｺﾆ|子二|||0|3|0|3", "1020|ﾍﾞ|別|4000|400|4000|||4000",
                           "1031|ｺﾅ|孤児|50000|5000|50000|||50000"}));
    // 1030 is a parent although it has no row: the sets come from the group tables, not from the
    // rows shown.
    EXPECT_EQ(t.parents, (QSet<qint64>{1001, 1030}));
    EXPECT_EQ(t.members, (QSet<qint64>{1010, 1011, 1031}));
    const QStringList totals = tallies::totalsCells(t.totals);
    // 120 + 4000 + 50000. The children of 1001 are inside the 120, while 1031 counts itself, as
    // its parent has no row.
    EXPECT_EQ(totals[tallies::salesColumn(1)], "54120");
    EXPECT_EQ(totals[tallies::balanceColumn(2)], QString::number(1323 + 4000 + 50000));
}

TEST(AnnualTally, GroupTableThatCannotBeReadLeavesTheTotal) {
    Year y;
    y.customer(1001, "山田", "ﾔﾏﾀﾞ");
    // A parent table without its id column.
    y.db->execSQL("CREATE TABLE kvo_group(code integer)");
    y.db->execSQL("INSERT INTO kvo_group VALUES(1001)");
    y.slip(day(2020, 4, 1), 1001, 100, 10);
    ScriptedDialogs dialogs({6});
    const AnnualTally t = y.tally();
    // The customer's row is built all the same; only the totals are missing, and that is not the
    // same as totals of 0.
    EXPECT_EQ(t.rows.size(), 1);
    EXPECT_FALSE(t.totals.has_value());
    EXPECT_EQ(dialogs.messages(), QStringList{"SQL Error(55001)"});
}

// A group table whose test fails (here the engine refuses the read of the
// table list) is not taken for missing: the members are not summed as
// customers of their own, and the total is left out as for a group table
// that cannot be read.
TEST(AnnualTally, AGroupTableThatCannotBeLookedForIsNotTakenForMissing) {
    Year y;
    y.customer(1001, "親会社", "ｵﾔ");
    y.customer(1010, "子一", "ｺｲﾁ");
    y.groups("(1001)", "(1001, 1010)");
    y.slip(day(2020, 4, 1), 1001, 100, 10);
    y.slip(day(2020, 4, 2), 1010, 20, 2);
    // The expected text ends with the engine's own words for a refused access, taken from the same
    // function the program uses.
    const QString failed = "テーブルチェックエラー(0)\r\n\r\n" + store::describeSqliteError(SQLITE_AUTH);
    ScriptedDialogs dialogs({6, 6, 6});
    // Placed after the fixture is filled, because it refuses reads of the column sql, which
    // belongs to SQLite's table of tables. It stays in force until the end of the test.
    const sql_fixture::Deny deny(*y.db, SQLITE_READ, "sql");
    const AnnualTally t = y.tally();
    EXPECT_FALSE(t.totals.has_value());
    // The failed test is reported twice, and the read error comes after both.
    EXPECT_EQ(dialogs.messages(), (QStringList{failed, failed, "SQL Error(55001)"}));
}

TEST(AnnualTally, UnreadableCustomersKeepTheirOwnCode) {
    Year y;
    y.customer(1001, "山田", "ﾔﾏﾀﾞ");
    // The closing day is no number, so the whole record does not read, and with it the bulk mark
    // is lost.
    y.customer(1002, "壊れた締日", "ｺﾜﾚ", 0, true, "x");
    y.slip(day(2020, 4, 1), 1001, 100, 10);
    y.slip(day(2020, 4, 2), 1002, 200, 20, 0, 0, "壊れた締日");
    // No customer 1003 was ever inserted; the name in the slip must not be used in its place.
    y.slip(day(2020, 4, 3), 1003, 300, 30, 0, 0, "消えた客");
    // A sundry slip of the same name is no slip of the deleted customer.
    y.slip(day(2020, 4, 4), 999, 7, 0, 0, 0, "消えた客");
    ScriptedDialogs dialogs({6, 6});
    const AnnualTally t = y.tally();
    // The two cases have different notices: a record that is there but does not read, and one that
    // is not there.
    EXPECT_EQ(dialogs.messages(), (QStringList{"Read Error(178)", "顧客データが取得できませんでした。"}));
    // Both unreadable customers have no mark and no name, and show the slips' own sales and tax.
    // The sundry row comes first because 999 is the lowest code.
    EXPECT_EQ(rowsOf(t, {1}), (QStringList{"999||消えた客|7|0|7", "1001|ﾔﾏ|山田|100|10|100",
                                           "1002|||200|20|200", "1003|||300|30|300"}));
}

TEST(AnnualTally, ClosingDaysOfEveryKind) {
    // To the month's end the period is April, so 1000 + 100 count. With closing day 28 it runs
    // from March 29 to April 28, and 10 + 1000 count instead.
    const struct {
        const char* what;
        QVariant sime;
        const char* april; // sales of the first period
    } cases[] = {
        {"0 is the month end", 0, "1100"},
        {"28", 28, "1010"},
        {"31", 31, "1100"},
        {"beyond 31 is the month end", 45, "1100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Year y;
        y.customer(1001, "締日", "ｼﾒ", 0, true, c.sime, 0);
        y.slip(day(2020, 3, 29), 1001, 10, 0, 0, 0);
        y.slip(day(2020, 4, 1), 1001, 1000, 0, 0, 1000);
        y.slip(day(2020, 4, 29), 1001, 100, 0, 0, 0);
        ScriptedDialogs none;
        const AnnualTally t = y.tally();
        ASSERT_EQ(t.rows.size(), 1);
        // The tax of 1,000 at 10 % joins the period's sales.
        const QString expected = QString::number(QString(c.april).toInt() + 100);
        EXPECT_EQ(tallies::annualCells(t.rows[0], 1)[tallies::salesColumn(1)], expected);
    }
}

TEST(AnnualTally, MoneySumsKeepDecimalsAndLargeValues) {
    Year y;
    // The carried amount and the two large slips come to 5,000,000,000, more than 32 bits hold.
    y.customer(1001, "大口", "ｵｵｸﾞﾁ", 2000000000);
    // As binary fractions 0.1 and 0.2 do not sum to exactly 0.3, so the text below shows whether
    // the sums are kept as decimals.
    y.slip(day(2020, 4, 1), 1001, "0.1", "0.01");
    y.slip(day(2020, 4, 2), 1001, "0.2", "0.02");
    y.slip(day(2020, 5, 1), 1001, 1500000000, 0);
    y.slip(day(2020, 6, 1), 1001, 1500000000, 0);
    ScriptedDialogs none;
    const AnnualTally t = y.tally();
    ASSERT_EQ(t.rows.size(), 1);
    const QStringList cells = tallies::annualCells(t.rows[0], 1);
    EXPECT_EQ(cells[tallies::salesColumn(1)], "0.3");
    EXPECT_EQ(cells[tallies::taxColumn(1)], "0.03");
    EXPECT_EQ(cells[tallies::balanceColumn(1)], "2000000000.3");
    // The balance of June: 2,000,000,000 carried, 0.3 from April and 1,500,000,000 from both May
    // and June.
    EXPECT_EQ(cells[tallies::balanceColumn(3)], "5000000000.3");
    EXPECT_EQ(tallies::totalsCells(t.totals)[tallies::balanceColumn(12)], "5000000000.3");
}

// Each kind of stored total adds as the engine's SUM counts it: whole
// numbers at once, decimals exactly, a text that is no number and a whole
// number beyond the money range as 0, NULL as nothing.
TEST(AnnualTally, StoredTotalsOfEveryKind) {
    struct Case {
        const char* what;
        QVariant zeikomi;
        qint64 kzan;
        const char* sales;
        const char* balance;
    };
    // At the two limits the carried 1 points back toward 0, so the balance stays in range. One yen
    // beyond the limit counts 0 and leaves the carried 1. NULL leaves the sales empty, whereas
    // text that is no number shows 0.
    const Case cases[] = {
        {"millions", qint64(12345678), 1, "12345678", "12345679"},
        {"negative millions", qint64(-98765432), 1, "-98765432", "-98765431"},
        {"largest whole yen", qint64(922337203685477), -1, "922337203685477", "922337203685476"},
        {"most negative whole yen", qint64(-922337203685477), 1, "-922337203685477", "-922337203685476"},
        {"whole yen beyond the range", qint64(922337203685478), 1, "0", "1"},
        {"decimal millions", "1234567.25", 1, "1234567.25", "1234568.25"},
        {"negative decimal", "-0.5", 1, "-0.5", "0.5"},
        {"text that is no number", "abc", 1, "0", "1"},
        {"empty text", "", 1, "0", "1"},
        {"NULL", QVariant(), 1, "", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Year y;
        y.customer(1001, "山田", "ﾔﾏﾀﾞ", c.kzan);
        y.slip(day(2020, 4, 10), 1001, c.zeikomi, 0);
        ScriptedDialogs none;
        const AnnualTally t = y.tally();
        ASSERT_EQ(t.rows.size(), 1);
        const QStringList cells = tallies::annualCells(t.rows[0], 1);
        EXPECT_EQ(cells[tallies::salesColumn(1)], c.sales);
        EXPECT_EQ(cells[tallies::balanceColumn(1)], c.balance);
        // There are no later slips, so the last period repeats the first balance.
        EXPECT_EQ(cells[tallies::balanceColumn(12)], c.balance);
    }
}

// The reading mark holds the reading's first two CP932 bytes, never half
// a double-byte character, for customers and sundry names alike.
TEST(AnnualTally, ReadingMarksAreTwoCp932Bytes) {
    // A one-byte character followed by a double-byte one gives a mark of a single byte, since the
    // second would need three in all.
    const std::pair<QString, QString> readings[] = {{"ﾔﾏﾀﾞ", "ﾔﾏ"}, {"ヤマダ", "ヤ"}, {"Aやま", "A"},
                                                    {"ｱやま", "ｱ"}, {"AB", "AB"},     {"", ""}};
    Year y;
    int code = 1001;
    for (const auto& [furi, mark] : readings) {
        y.customer(code, "客", furi);
        y.slip(day(2020, 4, 10), code, 100, 10);
        // The code in the name keeps the sundry buyers apart, and in the same order as the
        // customers.
        y.slip(day(2020, 4, 10), 999, 100, 10, 0, 0, "諸口" + QString::number(code), "", furi);
        ++code;
    }
    ScriptedDialogs none;
    const AnnualTally t = y.tally();
    QStringList marks, expected;
    for (const tallies::AnnualRow& r : t.rows)
        marks << QString::number(r.code) + ":" + r.name + ":" + r.id;
    // Counts again from the first code, so the expected lines carry the codes used when the slips
    // were stored.
    code = 1001;
    QStringList sundry;
    for (const auto& [furi, mark] : readings) {
        expected << QString::number(code) + ":客:" + mark;
        sundry << "999:諸口" + QString::number(code) + ":" + mark;
        ++code;
    }
    // Sundry rows come before the customers, as their code is lower than 1001.
    EXPECT_EQ(marks, sundry + expected);
}

TEST(AnnualTally, AYearWithoutSlipsAndAFailedQuery) {
    Year y;
    y.customer(1001, "山田", "ﾔﾏﾀﾞ", 5000);
    y.slip(day(2019, 1, 1), 1001, 100, 10);
    ScriptedDialogs dialogs({6});
    // The carried 5000 alone does not bring in the customer: without a slip in the window nothing
    // is listed. No notice is shown for it either, as the single message checked below belongs to
    // the failed query.
    EXPECT_EQ(y.tally().outcome, AnnualTally::Outcome::NoSlips);
    // Makes the list query fail, which is a different outcome from a year without slips.
    y.db->execSQL("DROP TABLE kvo1");
    const AnnualTally failed = y.tally();
    EXPECT_EQ(failed.outcome, AnnualTally::Outcome::ListFailed);
    EXPECT_EQ(dialogs.messages(), QStringList{"SQL Error(001)"});

    // The grid keeps its totals row when nothing was tallied.
    tallies::AnnualGrid rows(tallies::annualCaptions(4));
    std::array<slip::Money, tallies::kAnLastTotalled - tallies::kAnCarried + 1> totals{};
    // Placed by column number less the first totalled column, here the sales of the first period.
    totals[5 - tallies::kAnCarried] = slip::moneyFromWhole(123);
    rows.setTotals(totals);
    // The 28 rows include the captions and the totals, so the numbered ones run from 1 to 26.
    rows.empty(28);
    // The failed tally is const and the grid takes its argument by move, so a copy is handed over.
    AnnualTally copy = failed;
    rows.write(std::move(copy));
    // Writing a tally without rows changes neither the number of rows nor the totals set before.
    EXPECT_EQ(rows.size(), 28);
    EXPECT_EQ(rows[1][5], "123");
    EXPECT_EQ(rows[27][0], "26");
    EXPECT_EQ(rows[27][1], "");
}

TEST(AnnualTally, RandomYearMatchesTheSlipsOwnTotals) {
    Year y;
    const QDate start(2020, 4, 1);
    // The fixed seed gives the same slips in each run, so a failure can be repeated.
    QRandomGenerator rng(20240501);
    for (int c = 0; c < 20; ++c)
        y.customer(1001 + c, QString("客%1").arg(c), "ｷｬｸ");
    // Expected sales per customer and month, from the slips themselves.
    std::map<std::pair<int, int>, slip::Money> expected;
    y.db->execSQL("BEGIN");
    for (int n = 0; n < 300; ++n) {
        const int code = 1001 + int(rng.bounded(20));
        // From 40 days before the start to 404 days after it, so slips fall outside the year at
        // both ends.
        const int date = platform::dayNumber(start) - 40 + int(rng.bounded(365 + 80));
        // Amounts run from -2000.00 to 17999.99, so returns are among them.
        const qint64 cents = qint64(rng.bounded(2000000)) - 200000;
        // Stored as text with two decimals. The expected sum is read from this same text, so no
        // rounding of a double can come between the two.
        const QString total = QString::number(double(cents) / 100, 'f', 2);
        y.slip(date, code, total, 0);
        const QDate d = platform::dateFromDayNumber(date);
        // Counts months from the start across the turn of the year: January 2021 gives 12 + 1 - 4
        // + 1 = 10. Anything outside 1 to 12 lies outside the year.
        const int m = (d.year() - start.year()) * 12 + d.month() - start.month() + 1;
        if (m >= 1 && m <= 12) expected[{code, m}] += slip::moneyFromText(total).value();
    }
    y.db->execSQL("COMMIT");
    ScriptedDialogs none;
    const AnnualTally t = y.tally();
    std::map<std::pair<int, int>, slip::Money> tallied;
    for (const tallies::AnnualRow& r : t.rows)
        for (int m = 1; m <= 12; ++m)
            if (r.sales[std::size_t(m - 1)]) tallied[{int(r.code), m}] = *r.sales[std::size_t(m - 1)];
    // Equal maps also mean that neither side has a customer or month the other lacks. Periods
    // without a figure are not entered.
    EXPECT_EQ(tallied, expected);
    EXPECT_FALSE(expected.empty());
}

TEST(AnnualTally, FiveThousandCustomersAndHundredThousandSlips) {
    Year y;
    y.db->execSQL("BEGIN");
    // Every fifth customer is taxed in bulk with closing day 20, and every seventh carries 100.
    for (int c = 0; c < 5000; ++c)
        y.customer(1001 + c, QString("客%1").arg(c), "ｷｬｸ", c % 7 == 0 ? 100 : 0, c % 5 == 0, 20, c % 3);
    // Slips of customers taxed in bulk carry no tax of their own; every
    // slip lies in a period of either kind.
    for (int n = 0; n < 100000; ++n) {
        // Repeats the rule by which the customers were made, so the slip agrees with its customer.
        const bool bulk = (n % 5000) % 5 == 0;
        // The 354 days end on March 20, the last day of the twelfth period for closing day 20; a
        // later slip would be lost for the bulk customers. Their bases are multiples of 1000, so
        // the 10 percent is a whole amount and the rounding rule does not matter.
        y.slip(day(2020, 4, 1) + n % 354, 1001 + n % 5000, bulk ? 1000 : 1100, bulk ? 0 : 100, 0, 1000);
    }
    y.db->execSQL("COMMIT");
    ScriptedDialogs none;
    testing_support::WorkTimer timer;
    timer.start();
    const AnnualTally t = y.tally();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(t.rows.size(), 5000);
    // Bulk or not, each slip comes to 1,100 with its tax.
    slip::Money carried = 0;
    // 715 of the customers carry 100, which is 71,500 on top of the 110,000,000 from the slips.
    for (int c = 0; c < 5000; ++c)
        if (c % 7 == 0) carried += slip::moneyFromWhole(100);
    EXPECT_EQ(tallies::totalsCells(t.totals)[tallies::balanceColumn(12)],
              slip::moneyToText(carried + slip::moneyFromWhole(100000LL * 1100)));
}

// ---------------------------------------------------------------- sorts

// A grid of customers {code, reading mark, name, sales of period 1} and
// two empty rows after them.
tallies::AnnualGrid sortRows(const QVector<QStringList>& customers, int emptyRows = 2) {
    // The periods start in April, so column 5 is the sales of April.
    tallies::AnnualGrid rows(tallies::annualCaptions(4));
    AnnualTally t;
    for (const QStringList& c : customers) {
        tallies::AnnualRow r;
        r.code = c.value(0).toLongLong();
        r.id = c.value(1);
        r.name = c.value(2);
        // An empty text leaves the figure out, which is not the same as a 0.
        if (!c.value(3).isEmpty()) r.sales[0] = slip::moneyFromText(c.value(3));
        t.rows << r;
    }
    // Sized before the rows are written: the captions, the totals, the customers and the spare
    // rows after them.
    rows.empty(2 + int(customers.size()) + emptyRows);
    rows.write(std::move(t));
    return rows;
}

// Starts below the captions and the totals. The row number is put before the cell, so the expected
// lists also show that rows are numbered anew after a sort.
QStringList column(const tallies::AnnualGrid& rows, int col) {
    QStringList out;
    for (int r = 2; r < rows.size(); ++r)
        out << rows[r][0] + ":" + rows[r][col];
    return out;
}

TEST(AnnualSorts, TheThreeOrders) {
    // Readings collate as the program's Japanese locale orders them.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    // The default locale belongs to the whole process, so it is set back to C when the test ends,
    // whichever way it ends.
    const auto cLocale = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
    const QVector<QStringList> customers = {
        {"1001", "ｶｷ", "A", "980"}, {"999", "ﾔﾏ", "B", "1200"},  {"5", "", "C", ""},
        {"999", "ｱｲ", "D", "-50"},  {"1002", "ｱｲ", "E", "12.5"}, {"30", "ｻｼ", "F", "0"},
    };
    // Rows that compare equal keep the order they came in: C and F both count 0, D and E share a
    // reading, and B and D share a code. Codes go by number, so 5 comes before 30. The two spare
    // rows stay at the end in all three orders.
    const struct {
        const char* what;
        tallies::AnnualOrder order;
        QStringList names;
    } cases[] = {
        {"amount, largest first, empty as 0",
         tallies::AnnualOrder::Amount,
         {"1:B", "2:A", "3:E", "4:C", "5:F", "6:D", "7:", "8:"}},
        {"reading, rows without one last",
         tallies::AnnualOrder::Reading,
         {"1:D", "2:E", "3:A", "4:F", "5:B", "6:C", "7:", "8:"}},
        {"code, sundry rows in their order",
         tallies::AnnualOrder::Code,
         {"1:C", "2:F", "3:B", "4:D", "5:A", "6:E", "7:", "8:"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, or the order left by one sort would decide the ties of the
        // next.
        tallies::AnnualGrid rows = sortRows(customers);
        rows.sort(c.order, 5);
        EXPECT_EQ(column(rows, 3), c.names);
        // The sort leaves the first two rows, captions and totals, where they are.
        EXPECT_EQ(rows[1][3], "【　総　合　計　】");
        EXPECT_EQ(rows[0][5], "4月売上");
    }
    // The order of whole amounts is their value's: 1,200 before 980.
    tallies::AnnualGrid rows = sortRows({{"1", "", "x", "980"}, {"2", "", "y", "1200"}});
    // Compared as text, 980 would come first.
    rows.sort(tallies::AnnualOrder::Amount, 5);
    EXPECT_EQ(column(rows, 5).mid(0, 2), (QStringList{"1:1200", "2:980"}));
    // Every cell of a row travels with it.
    EXPECT_EQ(rows[2][1], "2");
    EXPECT_EQ(rows[2][3], "y");
}

// ---------------------------------------------------------------- search

TEST(AnnualSearch, FromTheTopAndOnward) {
    tallies::AnnualGrid rows(tallies::annualCaptions(4));
    std::array<slip::Money, tallies::kAnLastTotalled - tallies::kAnCarried + 1> totals{};
    totals[5 - tallies::kAnCarried] = slip::moneyFromWhole(1000); // the grand total is never a hit
    rows.setTotals(totals);
    AnnualTally t;
    for (const auto& [code, id, name, sales] :
         {std::tuple{1001, "ﾔﾏ", "山田's商店", 1000}, std::tuple{1002, "ｽｽ", "鈴木\\工業", 21000},
          std::tuple{1003, "ﾔﾏ", "山田", 5}}) {
        tallies::AnnualRow r;
        r.code = code;
        r.id = id;
        r.name = name;
        r.sales[0] = slip::moneyFromWhole(sales);
        // The balances are filled with a figure that no case looks for, in columns that are not
        // shown.
        r.balance.fill(slip::moneyFromWhole(7));
        t.rows << r;
    }
    t.rows[0].balance[0] = slip::moneyFromWhole(1000); // a hidden column is never searched
    // Two rows are fixed and three are written, so two numbered rows without a customer remain for
    // the search to pass over.
    rows.empty(7);
    rows.write(std::move(t));
    // One flag for each column: code, mark, name and the first sales are searched, the row number
    // is not.
    QVector<bool> shown(tallies::kAnnualColumns, false);
    for (int c = 1; c <= 3; ++c)
        shown[c] = true;
    shown[5] = true;
    // A hit gives the column, then the row, and row 2 is the first customer. The search goes along
    // a row and then down, and begins after the cell it is given: from the name in row 2 it skips
    // that cell and finds 山田 in row 4. From row 4 the name in row 3 is no longer reached.
    const struct {
        const char* what;
        QString needle;
        bool fromTop;
        int col, row;
        std::optional<tallies::GridCell> hit;
    } cases[] = {
        {"a part of a name", "田", true, 0, 0, tallies::GridCell{3, 2}},
        {"on from the name to the amounts of its row", "1", false, 3, 2, tallies::GridCell{5, 2}},
        {"on to the next rows", "山田", false, 3, 2, tallies::GridCell{3, 4}},
        {"a quote as shown", "'s", true, 0, 0, tallies::GridCell{3, 2}},
        {"a backslash as shown", "\\", true, 0, 0, tallies::GridCell{3, 3}},
        {"an amount as held", "1000", true, 0, 0, tallies::GridCell{5, 2}},
        {"a grouped amount finds nothing", "1,000", true, 0, 0, std::nullopt},
        {"the reading mark", "ｽｽ", true, 0, 0, tallies::GridCell{2, 3}},
        {"a code", "1003", true, 0, 0, tallies::GridCell{1, 4}},
        {"no wrap to the top", "鈴木", false, 1, 4, std::nullopt},
        {"an empty needle", "", true, 0, 0, std::nullopt},
        {"line breaks are taken out", "山\r\n田", true, 0, 0, tallies::GridCell{3, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<tallies::GridCell> hit =
            tallies::findInRows(rows, shown, c.needle, c.fromTop, c.col, c.row);
        // Has to stop the test on a mismatch, because the expected hit is read below whenever one
        // was found.
        ASSERT_EQ(hit.has_value(), c.hit.has_value());
        if (hit) {
            EXPECT_EQ(hit->col, c.hit->col);
            EXPECT_EQ(hit->row, c.hit->row);
        }
    }
}

} // namespace
