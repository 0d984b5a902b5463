// The printed statement without a page: its pages and copies, its date and
// figure texts, the age of a period, its number from "meisai_bangou" and
// the values its receipts print.
#include "mainwindow/schema_fixture.h"
#include "print/receipts/receipt_value.h"
#include "statement_print_fixture.h"
#include "store/sqlite_db.h"

#include <QElapsedTimer>
#include <sqlite3.h>

using namespace statement_print_fixture;
using statements::StatementPage;

// ---------------------------------------------------------------- pages and copies

struct PagesCase {
    // Serves twice: testNameOf turns it into the test's name, and PrintTo shows it when the case
    // fails.
    const char* description;
    // The number of the last filled row, counted from 1; 0 stands for a statement without rows.
    int lastRow;
    // Counts sheets, not pages: a sheet and its copy are one, and a statement without rows still
    // has one sheet.
    int sheets;
    // Every page of the document: sheet number, "c" for the "(控)" copy.
    const char* order;
    // The first row and the rows of each sheet.
    QList<QPair<int, int>> sheetRows;
};
// GoogleTest finds this overload through the argument's type, so it has to stay in the namespace
// of PagesCase; without it a failure would show the struct's raw bytes.
void PrintTo(const PagesCase& c, std::ostream* os) {
    *os << c.description;
}

class StatementPages : public testing::TestWithParam<PagesCase> {};

// Checks sheetCount and planStatementPages against the same last row, so the two can't drift
// apart. The page order becomes one string, which makes a wrong sequence readable in the failure
// text.
TEST_P(StatementPages, SheetsCopiesAndRows) {
    const PagesCase& c = GetParam();
    EXPECT_EQ(statements::sheetCount(c.lastRow), c.sheets);
    const std::vector<StatementPage> pages = statements::planStatementPages(c.lastRow);
    QStringList order;
    QList<QPair<int, int>> rows;
    for (const StatementPage& p : pages) {
        order << QString::number(p.number) + (p.copy ? "c" : "");
        // Only main pages give their range, so sheetRows holds one pair for each sheet however
        // many copies are planned.
        if (!p.copy) rows << qMakePair(p.firstRow, p.rows);
    }
    EXPECT_EQ(order.join(' '), QString(c.order));
    EXPECT_EQ(rows, c.sheetRows);
}

// Sheet 1 has 31 rows and each later sheet 41. The cases stand on both sides of each limit: 31 +
// 41 = 72 still fits two sheets, and row 73 opens the third. A sheet keeps its full row count even
// when few rows are filled, and without any row the copy is left out.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatementPages,
    testing::Values(
        PagesCase{"no row: the main copy of sheet 1 alone", 0, 1, "1", {{1, 31}}},
        PagesCase{"one row", 1, 1, "1 1c", {{1, 31}}},
        PagesCase{"31 rows fill sheet 1", 31, 1, "1 1c", {{1, 31}}},
        PagesCase{"32 rows take a second sheet", 32, 2, "1 1c 2 2c", {{1, 31}, {32, 41}}},
        PagesCase{"72 rows fill sheet 2", 72, 2, "1 1c 2 2c", {{1, 31}, {32, 41}}},
        PagesCase{"73 rows take a third sheet", 73, 3, "1 1c 2 2c 3 3c", {{1, 31}, {32, 41}, {73, 41}}}),
    [](const auto& info) { return testing_support::testNameOf(info.param.description); });

// The table's large case checks only its ends: the order string would be long.
TEST(StatementPagesLarge, ThousandRowsEndOnSheet25) {
    const auto pages = statements::planStatementPages(1000);
    // 1000 - 31 = 969 rows remain after sheet 1, which takes 24 sheets of 41, so 25 sheets with a
    // copy each make 50 pages. It is an ASSERT because back() on an empty vector is undefined.
    ASSERT_EQ(pages.size(), 50u);
    // The last page is the copy of sheet 25. Before it lie sheet 1 and 23 full later sheets, so it
    // starts at 31 + 943 + 1 = 975 and reaches row 1015, which takes in row 1000.
    EXPECT_EQ(pages.back(), (StatementPage{25, true, 31 + 41 * 23 + 1, 41}));
    EXPECT_LE(pages.back().firstRow, 1000);
    EXPECT_GE(pages.back().firstRow + pages.back().rows - 1, 1000);
}

// ---------------------------------------------------------------- date texts

TEST(StatementTexts, PeriodAndPaymentInBothForms) {
    // A period holds day numbers rather than dates, so both ends pass through dayNumber. Reiwa
    // began on 1 May 2019, which puts both ends in its first year, written 元 instead of 1.
    const statements::BillingPeriod reiwa1{platform::dayNumber(QDate(2019, 5, 21)),
                                           platform::dayNumber(QDate(2019, 6, 20))};
    EXPECT_EQ(statements::periodText(reiwa1, false), "2019年5月21日～2019年6月20日");
    EXPECT_EQ(statements::periodText(reiwa1, true), "令和元年5月21日～令和元年6月20日");
    const statements::BillingPeriod reiwa3{platform::dayNumber(QDate(2021, 1, 1)),
                                           platform::dayNumber(QDate(2021, 1, 31))};
    EXPECT_EQ(statements::periodText(reiwa3, true), "令和3年1月1日～令和3年1月31日");
    // Both days fall in April 2019, the last month of Heisei, so the era year is 2019 - 1988 = 31
    // at both ends.
    const statements::BillingPeriod acrossEras{platform::dayNumber(QDate(2019, 4, 1)),
                                               platform::dayNumber(QDate(2019, 4, 30))};
    EXPECT_EQ(statements::periodText(acrossEras, true), "平成31年4月1日～平成31年4月30日");
    EXPECT_EQ(statements::paymentText(QDate(2020, 7, 31), false), "2020年7月31日");
    EXPECT_EQ(statements::paymentText(QDate(2019, 12, 31), true), "令和元年12月31日");
}

TEST(StatementTexts, ErasOfTheCalendarAndTheFirstYear) {
    // Joins name and year so that one comparison checks both. The year is a text because the first
    // one may be 元.
    const auto era = [](const QDate& d, bool gan) {
        const statements::EraTexts e = statements::calendarEra(d, gan);
        return e.name + "|" + e.year;
    };
    EXPECT_EQ(era(QDate(2019, 6, 1), true), "令和|元");
    EXPECT_EQ(era(QDate(2019, 6, 1), false), "令和|1");
    // The flag for 元 changes the first year only; year 2 stays a figure although the flag is set.
    EXPECT_EQ(era(QDate(2020, 4, 15), true), "令和|2");
    EXPECT_EQ(era(QDate(1989, 2, 1), true), "平成|元");
    EXPECT_EQ(era(QDate(2019, 4, 30), true), "平成|31");
}

TEST(StatementTexts, LaterPageDateAndTheWidthItIsPlacedBy) {
    // Month and day are padded to two digits here, unlike in periodText, while the era year is
    // not.
    EXPECT_EQ(statements::laterPageDateText(QDate(2020, 6, 5), false), "2020年06月05日");
    EXPECT_EQ(statements::laterPageDateText(QDate(2020, 6, 5), true), "令和2年06月05日");
    // The room text pads the era year as well, so a one-digit year such as 2 takes the same width
    // as a two-digit one.
    EXPECT_EQ(statements::laterPageDateRoom(QDate(2020, 6, 5)), "令和02年06月05日");
    // This form writes the first year as 1, where periodText and paymentText write 元.
    EXPECT_EQ(statements::laterPageDateText(QDate(2019, 6, 5), true), "令和1年06月05日");
}

// The year is dropped and missing zeros are added. A month 13 or a text that is no date gives an
// empty text instead of a partial one.
TEST(StatementTexts, TableDates) {
    EXPECT_EQ(statements::tableDate("2020/05/01"), "05/01");
    EXPECT_EQ(statements::tableDate("2020/5/1"), "05/01");
    EXPECT_EQ(statements::tableDate("2020/13/01"), "");
    EXPECT_EQ(statements::tableDate("明日"), "");
}

struct FigureCase {
    const char* description;
    // 64 bits wide because the cases go past the 32-bit range, up to 12,345,678,901.
    qint64 yen;
    const char* box;
    const char* internalTax;
    const char* billed;
};
void PrintTo(const FigureCase& c, std::ostream* os) {
    *os << c.description;
}

class StatementFigures : public testing::TestWithParam<FigureCase> {};

TEST_P(StatementFigures, BoxTaxAndBilledForms) {
    const FigureCase& c = GetParam();
    const slip::Money v = slip::moneyFromWhole(c.yen);
    EXPECT_EQ(statements::boxAmount(v), QString(c.box));
    EXPECT_EQ(statements::taxBoxAmount(v, true), QString(c.internalTax));
    // Without the internal-tax flag the tax box has to match the plain box form, so the brackets
    // are the only difference between the two.
    EXPECT_EQ(statements::taxBoxAmount(v, false), QString(c.box));
    EXPECT_EQ(statements::billedAmount(v), QString(c.billed));
}

// Figures that aren't negative are padded with blanks to ten characters: "12,000" has six and gets
// four. Negative ones take ▲ for the minus sign and no padding. A figure longer than ten
// characters is printed whole, not cut. The billed form has no padding and starts with one
// backslash, which Japanese fonts commonly draw as the yen sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatementFigures,
    testing::Values(FigureCase{"zero", 0, "         0", "(         0)", "\\0"},
                    FigureCase{"thousands padded to ten", 12000, "    12,000", "(    12,000)", "\\12,000"},
                    FigureCase{"negative as triangle", -5000, "▲5,000", "(▲5,000)", "\\▲5,000"},
                    FigureCase{"small negative", -300, "▲300", "(▲300)", "\\▲300"},
                    FigureCase{"billions overrun the padding", 12345678901, "12,345,678,901",
                               "(12,345,678,901)", "\\12,345,678,901"},
                    FigureCase{"negative billions", -9876543210, "▲9,876,543,210", "(▲9,876,543,210)",
                               "\\▲9,876,543,210"}),
    [](const auto& info) { return testing_support::testNameOf(info.param.description); });

// ---------------------------------------------------------------- the age question

struct AgeCase {
    const char* description;
    // A default QDate as the start stands for a period without a day.
    QDate today, start;
    bool old;
};
void PrintTo(const AgeCase& c, std::ostream* os) {
    *os << c.description;
}

class PeriodAge : public testing::TestWithParam<AgeCase> {};

TEST_P(PeriodAge, FourMonthsBeforeToday) {
    // Today is handed in rather than read from the clock, so the cases give the same result on
    // whatever day they run. The start comes first in the call but second in AgeCase.
    EXPECT_EQ(statements::periodIsOld(GetParam().start, GetParam().today), GetParam().old);
}

// The limit is today less four months, and the limit day itself counts as old: for 15 September
// that is 15 May, while 16 May is not old. 30 June would lead to 30 February, so the limit becomes
// 29 February, the last day of that month in 2020. A start without a date counts as old, so the
// question is asked.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeriodAge,
    testing::Values(AgeCase{"day after the limit", QDate(2020, 9, 15), QDate(2020, 5, 16), false},
                    AgeCase{"on the limit", QDate(2020, 9, 15), QDate(2020, 5, 15), true},
                    AgeCase{"month before", QDate(2020, 9, 15), QDate(2020, 5, 1), true},
                    AgeCase{"short month takes its last day", QDate(2020, 6, 30), QDate(2020, 2, 29), true},
                    AgeCase{"after a short month's last day", QDate(2020, 6, 30), QDate(2020, 3, 1), false},
                    AgeCase{"a future period", QDate(2020, 9, 15), QDate(2020, 10, 1), false},
                    AgeCase{"no day asks", QDate(2020, 9, 15), QDate(), true}),
    [](const auto& info) { return testing_support::testNameOf(info.param.description); });

TEST(PeriodAge, QuestionNamesTheYearAndMonth) {
    // Only year and month reach the text, the month padded to two digits; the day of the date
    // passed in doesn't show.
    EXPECT_EQ(statements::oldPeriodQuestion(QDate(2020, 5, 1)),
              "過去のデータ [ 2020年 05月 ] ですが印刷しますか？");
}

// ---------------------------------------------------------------- the number

namespace {

// The order of the members matters: path is built from dir, and at the end db is destroyed before
// the folder its file lies in.
struct NumberTable {
    testing_support::TempFolder dir;
    QString path = dir.file("Tamv.tvd");
    std::unique_ptr<store::SqliteDatabase> db;
    NumberTable() {
        // The schema has to be in the file before db opens it, as the tests expect the counter
        // table from the start.
        window_fixture::createCurrentSchema(path);
        db = std::make_unique<store::SqliteDatabase>(path);
    }
    // Takes the count through the path instead of db, and returns it as text, which is why the
    // tests compare it with "1" or "3".
    QString rows() const { return window_fixture::value(path, "SELECT COUNT(*) FROM meisai_bangou"); }
};

} // namespace

// The table starts with one row, and the number is the last id before a reservation adds the next
// row. Two reservations therefore give 1 and 2 and leave three rows. Peeking adds none, so the
// count is still 1 after it and the same number stays free.
TEST(StatementNumber, PeekShowsWhatTheNextReservationTakes) {
    NumberTable t;
    EXPECT_EQ(statements::statementNumber(t.db.get(), false).value, 1);
    EXPECT_EQ(t.rows(), "1");
    EXPECT_EQ(statements::statementNumber(t.db.get(), true).value, 1);
    EXPECT_EQ(statements::statementNumber(t.db.get(), true).value, 2);
    EXPECT_EQ(t.rows(), "3");
    EXPECT_EQ(statements::statementNumber(t.db.get(), false).value, 3);
    EXPECT_EQ(statements::statementNumber(t.db.get(), true).value, 3);
}

// A counter table another program altered is written by column name.
TEST(StatementNumber, IsReservedInATableWithItsColumnsInAnotherOrder) {
    NumberTable t;
    // Reversing the column definitions and adding one at the end makes an insert by position put
    // its values in the wrong columns or fail for their count.
    window_fixture::reshapeTable(*t.db, "meisai_bangou", [](QStringList d) {
        std::reverse(d.begin(), d.end());
        return d << "memo text";
    });
    EXPECT_EQ(statements::statementNumber(t.db.get(), true).value, 1);
    EXPECT_EQ(statements::statementNumber(t.db.get(), true).value, 2);
    // The row present at the start and the two reserved ones must each have the id in id and the
    // text in id2.
    EXPECT_EQ(window_fixture::value(t.path, "SELECT group_concat(id || ':' || id2) FROM meisai_bangou"),
              "1:dummy,2:dummy,3:dummy");
}

TEST(StatementNumber, LockedByAnotherInstallationItWaitsThenGivesNone) {
    NumberTable t;
    store::SqliteDatabase other(t.path);
    // IMMEDIATE takes the write lock at once rather than at the first write, so the reservation
    // below meets a lock that is held until the COMMIT.
    other.execSQL("BEGIN IMMEDIATE TRANSACTION");
    other.execSQL("INSERT INTO meisai_bangou VALUES (null, 'other')");
    // Keeps the wait short, at 150 ms; the check on the clock asks only for 100 ms to leave room
    // for timer inaccuracy.
    t.db->setBusyWait(150);
    QElapsedTimer clock;
    clock.start();
    const store::ReadValue<int> locked = statements::statementNumber(t.db.get(), true);
    EXPECT_EQ(locked.value, std::nullopt);
    // A wait run out is no refused file: the caller's own notice says it.
    EXPECT_FALSE(locked.told);
    EXPECT_GE(clock.elapsed(), 100);
    // Nothing is left open on our side; the other installation's number is
    // its own once it commits.
    EXPECT_NE(sqlite3_get_autocommit(t.db->handle()), 0);
    other.execSQL("COMMIT");
    // The other connection's row took id 2, so this reservation gets 2 instead of 1 and adds the
    // third row.
    EXPECT_EQ(statements::statementNumber(t.db.get(), true).value, 2);
    EXPECT_EQ(t.rows(), "3");
}

TEST(StatementNumber, NoTableOrNoConnectionGivesNone) {
    NumberTable t;
    t.db->execSQL("DROP TABLE meisai_bangou");
    // Peeking and reserving take the same way out when the table is gone: no value, and told stays
    // false.
    for (const bool reserve : {false, true}) {
        const store::ReadValue<int> none = statements::statementNumber(t.db.get(), reserve);
        EXPECT_EQ(none.value, std::nullopt) << reserve;
        EXPECT_FALSE(none.told) << reserve;
    }
    // A null database is an allowed argument and gives no number instead of a crash.
    EXPECT_EQ(statements::statementNumber(nullptr, true).value, std::nullopt);
}

// ---------------------------------------------------------------- receipt values

struct ReceiptCase {
    const char* description;
    // An empty optional is a box that was not filled, which differs from a box holding 0.
    std::optional<qint64> net, tax, billed;
    qint64 amount;
    // Expected to be true when the tax is 0 or absent, as the cases below show.
    bool nonTaxable;
    const char* amountText;
};
void PrintTo(const ReceiptCase& c, std::ostream* os) {
    *os << c.description;
}

class StatementReceiptValues : public testing::TestWithParam<ReceiptCase> {};

TEST_P(StatementReceiptValues, AmountsOfTheStatement) {
    const ReceiptCase& c = GetParam();
    // Starts from the complete sample and replaces just the three boxes under test, so the other
    // fields stay equal in all cases.
    statements::Statement s = sampleStatement();
    // Passes an empty optional through as empty; turning it into 0 would make the case without
    // loaded boxes the same as a zero statement.
    const auto money = [](std::optional<qint64> v) {
        return v ? std::optional<slip::Money>(slip::moneyFromWhole(*v)) : std::nullopt;
    };
    s.amounts[statements::kNet] = money(c.net);
    s.amounts[statements::kTax] = money(c.tax);
    s.amounts[statements::kBilled] = money(c.billed);
    const print::ReceiptValue v =
        statements::statementReceiptValue(s, "お品代", QDate(2020, 4, 15), false, {});
    EXPECT_EQ(v.amount, slip::moneyFromWhole(c.amount));
    EXPECT_EQ(v.nonTaxable, c.nonTaxable);
    // An unfilled box reaches the receipt as 0, since net and tax are plain amounts there.
    EXPECT_EQ(v.net, slip::moneyFromWhole(c.net.value_or(0)));
    EXPECT_EQ(v.tax, slip::moneyFromWhole(c.tax.value_or(0)));
    EXPECT_EQ(print::receiptAmountText(v), QString(c.amountText));
}

// The receipt takes its amount from the billed box and doesn't add net and tax: in the credit case
// those make -1,100, yet the receipt shows the billed ▲300.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatementReceiptValues,
    testing::Values(
        ReceiptCase{"tax added", 10000, 1000, 11000, 11000, false, "￥11,000.-"},
        ReceiptCase{"two rates show their whole tax", 20000, 1800, 21800, 21800, false, "￥21,800.-"},
        ReceiptCase{"non taxable", 50000, 0, 50000, 50000, true, "￥50,000.-"},
        ReceiptCase{"nothing loaded", std::nullopt, std::nullopt, std::nullopt, 0, true, "￥0.-"},
        ReceiptCase{"a credit", -1000, -100, -300, -300, false, "￥▲300.-"},
        ReceiptCase{"billions", 9000000000, 900000000, 9900000000, 9900000000, false, "￥9,900,000,000.-"}),
    [](const auto& info) { return testing_support::testNameOf(info.param.description); });

TEST(StatementReceiptValues, BilledTotalIsCutToWholeYen) {
    statements::Statement s = sampleStatement();
    // Money is finer than a yen, and 5678 of its units are less than one, so the receipt drops
    // them.
    s.amounts[statements::kBilled] = slip::moneyFromWhole(1234) + 5678;
    EXPECT_EQ(statements::statementReceiptValue(s, "", QDate(2020, 4, 15), false, {}).amount,
              slip::moneyFromWhole(1234));
    // The cut goes towards zero: a little below -1234 becomes -1234, where rounding down would
    // give -1235.
    s.amounts[statements::kBilled] = -(slip::moneyFromWhole(1234) + 5678);
    EXPECT_EQ(statements::statementReceiptValue(s, "", QDate(2020, 4, 15), false, {}).amount,
              -slip::moneyFromWhole(1234));
}

TEST(StatementReceiptValues, AddresseeEraAndForm) {
    const print::ReceiptValue v =
        statements::statementReceiptValue(sampleStatement(), "お品代", QDate(2019, 6, 1), true, {});
    // The name and 御中 stand two blanks apart on the receipt and three on the stub, so the two
    // texts can't be shared.
    EXPECT_EQ(v.addressee(), "株式会社山田商店  御中");
    EXPECT_EQ(v.stubAddressee(), "株式会社山田商店   御中");
    EXPECT_EQ(v.eraName, "令和");
    EXPECT_EQ(v.eraYear, "元");
    // The era name and year are filled in even when the receipt is to print no date; noDate alone
    // carries that choice.
    EXPECT_TRUE(v.noDate);
    EXPECT_EQ(v.number, "");
    EXPECT_EQ(v.amountEnd, ".-");
    EXPECT_EQ(v.form.smallAmountY, 480);
    EXPECT_FALSE(v.form.stubMarksNonTaxable);
    // The first argument adds the small form's name, and the last one puts 日付なし in place of the
    // date.
    EXPECT_EQ(
        statements::statementReceiptQuestion(true, QDate(2020, 4, 15), false),
        "領収証(スモール)を印刷します。\r\n2020/04/15日付け\r\n\r\n模様は実際の印刷と違う場合があります。");
    EXPECT_EQ(statements::statementReceiptQuestion(false, QDate(2020, 4, 15), true),
              "領収証を印刷します。\r\n日付なし\r\n\r\n模様は実際の印刷と違う場合があります。");
}
