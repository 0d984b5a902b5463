// The statement without a window: tax in bulk, the tax labels, the amount
// boxes' arithmetic, and loading a customer's statement from a database.
#include "lookup/fake_slip_window.h"
#include "statement_fixture.h"
#include "statements/statement.h"
#include "store/schema.h"
#include "test_support.h"

using lookup_fixture::FakeSlipWindow;
using slip::Money;
using slip::moneyFromWhole;
using statement_fixture::day;
using statements::Amounts;
using statements::LoadStatus;
using testing_support::ScriptedDialogs;

namespace {

// Takes whole yen. A fraction has to be added in the raw unit of Money, of which 10000 make one
// yen, as the half yen in ALoadSetsNetTaxAndTotal shows.
Money yen(qint64 y) {
    return moneyFromWhole(y);
}

// The cases pin the rounding around the fraction. 12345 at 10% is 1234.5, so mode 0 gives 1234 and
// modes 1 and 2 give 1235; 12344 gives 1234.4, which mode 2 takes down to 1234 while mode 1 still
// goes up to 1235.
TEST(BulkTax, EachRateByTheCustomersRoundingMode) {
    const struct {
        qint64 base;
        Money rate;
        // The customer's rounding mode: 0 cuts the fraction off, 1 goes away from zero, 2 goes to
        // the nearest yen. At 5%, 12345 gives 617.25 and so 617, 618 and 617.
        int hasuu;
        qint64 tax;
    } cases[] = {
        {12345, slip::kRate10, 0, 1234},
        {12345, slip::kRate10, 1, 1235},
        {12345, slip::kRate10, 2, 1235},
        {12344, slip::kRate10, 0, 1234},
        {12344, slip::kRate10, 1, 1235},
        {12344, slip::kRate10, 2, 1234},
        // Returns: away from zero rounds down.
        {-12345, slip::kRate10, 0, -1234},
        {-12345, slip::kRate10, 1, -1235},
        {-12345, slip::kRate10, 2, -1235},
        {8000, slip::kRate5, 0, 400},
        {8000, slip::kRate5, 1, 400},
        {8000, slip::kRate5, 2, 400},
        {12345, slip::kRate8, 0, 987},
        {12345, slip::kRate8, 1, 988},
        {12345, slip::kRate8, 2, 988},
        {12345, slip::kRate5, 0, 617},
        {12345, slip::kRate5, 1, 618},
        {12345, slip::kRate5, 2, 617},
        // Any other mode rounds half away from zero.
        {12345, slip::kRate10, 7, 1235},
        {0, slip::kRate10, 1, 0},
        // A product that is whole in decimal stays whole.
        {1000, slip::kRate8, 1, 80},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statements::bulkTax(yen(c.base), c.rate, c.hasuu), yen(c.tax))
            << c.base << " at " << c.rate << " mode " << c.hasuu;
}

// tax10 and tax8 start with amounts that do not fit their bases, so a version that adds to them
// instead of replacing them fails here. With mode 1 the base 12345 gives 1234.5 and so 1235; the
// other two products are whole.
TEST(BulkTax, ReplacesTheSlipsOwnTaxesByThoseOfTheBases) {
    statements::PeriodSums s;
    s.kazei10 = yen(12345);
    s.kazei8 = yen(1000);
    s.kazei5 = yen(8000);
    s.tax10 = yen(999999);
    s.tax8 = yen(5);
    statements::taxInBulk(s, 1);
    EXPECT_EQ(s.tax10, yen(1235));
    EXPECT_EQ(s.tax8, yen(80));
    EXPECT_EQ(s.tax5, yen(400));
}

// The first text picks the form: "0" is tax on top, "1" tax included, and the other values tried
// give the untaxed label even when taxes are present. Under "0" and "1" the two rates are named
// separately only when the reduced tax is not zero. The plain form of "1" prints the fourth text,
// and leaves the amount out when that is zero or no number.
TEST(TaxLabel, ByTaxModeAndReducedTax) {
    const struct {
        const char *zeisyori, *tax10, *tax8, *zei, *label;
    } cases[] = {
        {"0", "1000", "0", "1000", "消　費　税"},
        {"0", "1234567", "80", "1234647", "消費税(10%) 1,234,567円　(8%) 80円"},
        {"0", "0", "800", "800", "消費税(10%) 0円　(8%) 800円"},
        {"0", "-100", "-8", "-108", "消費税(10%) ▲100円　(8%) ▲8円"},
        {"1", "1000", "0", "1000", "消　費　税　( 内税　\\1,000 )"},
        {"1", "0", "0", "0", "消　費　税　( 内税　\\ )"},
        {"1", "0", "0", "abc", "消　費　税　( 内税　\\ )"},
        {"1", "0", "0", "-1500", "消　費　税　( 内税　\\▲1,500 )"},
        {"1", "1000", "80", "1080", "消費税(内税10%)　1,000円　(内税8%)　80円"},
        {"2", "1000", "80", "0", "非　課　税"},
        {"", "", "", "", "非　課　税"},
        // An empty reduced tax (an older row) counts as none.
        {"0", "1000", "", "1000", "消　費　税"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statements::taxLabel(QString::fromUtf8(c.zeisyori), QString::fromUtf8(c.tax10),
                                       QString::fromUtf8(c.tax8), QString::fromUtf8(c.zei)),
                  QString::fromUtf8(c.label))
            << c.zeisyori << " " << c.tax10 << " " << c.tax8;
}

// Both rate taxes must be numbers or empty, because the choice of the label depends on them. The
// overall tax is treated more leniently: "abc" there gives a label without an amount in the table
// above.
TEST(TaxLabel, ATaxThatIsNoNumberCannotBeLabelled) {
    EXPECT_THROW(statements::taxLabel("0", "1000", "x", "0"), statements::BadDetail);
    EXPECT_THROW(statements::taxLabel("1", "y", "80", "0"), statements::BadDetail);
}

// The boxes as texts: previous, payment, carry-over, net, tax, total.
Amounts boxes(const QStringList& texts) {
    Amounts a;
    // QStringList::value gives an empty text beyond the end of the list, so a list that is too
    // short leaves its last boxes unset instead of failing.
    for (int i = 0; i < 6; ++i)
        a[i] = statements::amountFromText(texts.value(i));
    return a;
}

// The way back from boxes(). An unset box becomes an empty text and a box holding zero becomes
// "0", so comparing the lists also tells those two states apart.
QStringList texts(const Amounts& a) {
    QStringList out;
    for (const auto& m : a)
        out << statements::amountText(m);
    return out;
}

// A change of the previous billing or the payment recomputes the carry-over first: 50000 - 30000 =
// 20000, and the total is 20000 + 90000 + 10000 = 120000. With the carry-over typed as 5, that
// value stays and the total is 100005.
TEST(AmountBoxes, CarryOverAndTotalAsMoney) {
    const struct {
        QStringList before;
        bool carry; // a change of the previous billing or the payment, else of the carry-over
        QStringList after;
    } cases[] = {
        {{"50000", "30000", "", "90000", "10000", ""},
         true,
         {"50000", "30000", "20000", "90000", "10000", "120000"}},
        {{"", "30000", "20000", "90000", "10000", ""},
         true,
         {"", "30000", "-30000", "90000", "10000", "70000"}},
        // A typed carry-over is billed as typed.
        {{"50000", "30000", "5", "90000", "10000", ""},
         false,
         {"50000", "30000", "5", "90000", "10000", "100005"}},
        // Beyond 32 bits and with decimals nothing is lost.
        {{"3000000000", "1", "", "2147483648.5", "214748364.85", ""},
         true,
         {"3000000000", "1", "2999999999", "2147483648.5", "214748364.85", "5362232012.35"}},
        // Empty boxes count 0.
        {{"", "", "", "", "", ""}, true, {"", "", "0", "", "", "0"}},
        {{"", "", "", "", "", ""}, false, {"", "", "", "", "", "0"}},
        {{"999999999999", "-999999999999", "", "0", "0", ""},
         true,
         {"999999999999", "-999999999999", "1999999999998", "0", "0", "1999999999998"}},
    };
    for (const auto& c : cases) {
        Amounts a = boxes(c.before);
        // carryOver has to bring the total up to date as well; no billingTotal follows it here,
        // yet the last box is expected to be filled.
        if (c.carry)
            statements::carryOver(a);
        else
            statements::billingTotal(a);
        EXPECT_EQ(texts(a), c.after) << c.before.join('|').toStdString();
    }
}

// One yen more than the largest Money cannot be held. The total must then be unset, since a
// wrapped sum would look like a real, hugely negative bill.
TEST(AmountBoxes, ASumBeyondTheMoneyRangeLeavesItsBoxEmpty) {
    Amounts a;
    a[statements::kNet] = std::numeric_limits<Money>::max();
    a[statements::kTax] = yen(1);
    statements::billingTotal(a);
    EXPECT_FALSE(a[statements::kBilled]);
}

// The three taxes share one box: 9000 + 80 + 1 = 9081, and with the net of 90000.5 the total is
// 99081.5. Previous billing, payment and carry-over stay unset, because the sums of a period say
// nothing about them.
TEST(AmountBoxes, ALoadSetsNetTaxAndTotal) {
    statements::PeriodSums s;
    s.zeinuki = yen(90000) + 5000; // .5 yen
    s.tax10 = yen(9000);
    s.tax8 = yen(80);
    s.tax5 = yen(1);
    EXPECT_EQ(texts(statements::loadedAmounts(s)), QStringList({"", "", "", "90000.5", "9081", "99081.5"}));
}

// ---------------------------------------------------------------- loading

statements::PeriodChoice month(int m, const QDate& fiscal = QDate(2020, 4, 1)) {
    statements::PeriodChoice c;
    // The fiscal start decides the calendar year of the month: month 5 means May 2020 with the
    // default and May 2019 with a start of 2019/04/01.
    c.fiscalStart = fiscal;
    c.month = m;
    return c;
}

// A database and the query helper reading it, for one test. The helper's callback captures this,
// so an object must stay where it was made: a copy's helper would go on asking the original for
// its database.
struct Loaded {
    FakeSlipWindow main;
    store::QueryHelper q{[this] { return main.db.get(); }, QStringLiteral("KVO")};

    // The defaults ask for May of the fiscal year 2020 from the current customer table, which is
    // what an empty prefix selects.
    statements::LoadResult load(const QString& code, const statements::PeriodChoice& c = month(5),
                                const QString& prefix = QString()) {
        return statements::loadStatement(q, code, prefix, c, statements::RowLayout());
    }
};

// Both codes are skipped, but only the sundry customer raises a dialog. The single scripted answer
// is therefore meant for the second load, and the check in between proves that the first one asked
// nothing.
TEST(Loading, EmptyCodeDoesNothingAndTheSundryCustomerSaysWhy) {
    ScriptedDialogs dialogs({6});
    Loaded l;
    EXPECT_EQ(l.load("").status, LoadStatus::Skipped);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    const statements::LoadResult sundry = l.load("999");
    EXPECT_EQ(sundry.status, LoadStatus::Skipped);
    EXPECT_FALSE(sundry.statement.hasCustomer);
    EXPECT_EQ(dialogs.shown(), QStringList{"確認|" + statements::kSundryStatementNotice});
}

// Two notices come in a fixed order, first the cause and then that no customer was found. Read
// Error(178) stands for a query that ran but gave no usable row; KE002 for a code, prefix or table
// with which the customer could not be queried. The status is NoCustomer for both.
TEST(Loading, ACustomerThatCannotBeReadIsTold) {
    const struct {
        const char* what;
        const char* code;
        const char* prefix;
        QStringList messages;
    } cases[] = {
        {"unknown code", "4711", "", {"Read Error(178)", "顧客が見つかりませんでした。"}},
        {"letters",
         "10a1",
         "",
         {"顧客データが取得できませんでした。(KE002)", "顧客が見つかりませんでした。"}},
        {"sign", "-1001", "", {"顧客データが取得できませんでした。(KE002)", "顧客が見つかりませんでした。"}},
        {"quotes in the code",
         "1001' OR '1'='1",
         "",
         {"顧客データが取得できませんでした。(KE002)", "顧客が見つかりませんでした。"}},
        {"year table missing",
         "1001",
         "20190401_",
         {"顧客データが取得できませんでした。(KE002)", "顧客が見つかりませんでした。"}},
        {"year prefix with quotes",
         "1001",
         "2019\"0401_",
         {"顧客データが取得できませんでした。(KE002)", "顧客が見つかりませんでした。"}},
        {"year prefix no date",
         "1001",
         "20191341_",
         {"顧客データが取得できませんでした。(KE002)", "顧客が見つかりませんでした。"}},
        {"empty rounding mode", "1002", "", {"Read Error(178)", "顧客が見つかりませんでした。"}},
    };
    for (const auto& c : cases) {
        Loaded l;
        statement_fixture::addCustomer(*l.main.db, {});
        statement_fixture::addCustomer(*l.main.db, {1002});
        // Customer 1002 exists but has no rounding mode, without which its taxes cannot be
        // rounded. Such a row is reported like an unknown code and is not loaded with a default.
        l.main.db->execSQL("UPDATE kokyaku SET hasuu='' WHERE kcode=1002");
        ScriptedDialogs dialogs({6, 6});
        const statements::LoadResult r = l.load(c.code, month(5), c.prefix);
        EXPECT_EQ(r.status, LoadStatus::NoCustomer) << c.what;
        EXPECT_EQ(dialogs.messages(), c.messages) << c.what;
        EXPECT_FALSE(r.statement.hasCustomer) << c.what;
    }
}

// Slips 1 and 4 lie one day outside the period, slips 2 and 3 exactly on its ends. The net is
// therefore 2000 + 500 + 30000 = 32500, the tax 3250 and the total 35750.
TEST(Loading, SumsAndRowsOfThePeriodWithBothEndsIncluded) {
    Loaded l;
    statement_fixture::addCustomer(*l.main.db, {1001, "山田商店", 20});
    statement_fixture::addCustomer(*l.main.db, {1002, "別の客", 20});
    // The May period of closing day 20 is 04/21 .. 05/20.
    statement_fixture::addSlip(*l.main.db, statement_fixture::taxedSlip(1, day(2020, 4, 20), {1000}));
    statement_fixture::addSlip(*l.main.db, statement_fixture::taxedSlip(2, day(2020, 4, 21), {2000, 500}));
    statement_fixture::addSlip(*l.main.db, statement_fixture::taxedSlip(3, day(2020, 5, 20), {30000}));
    statement_fixture::addSlip(*l.main.db, statement_fixture::taxedSlip(4, day(2020, 5, 21), {4000}));
    // Inside the period but of another customer: a sum that forgot the customer code would come to
    // 39500.
    statement_fixture::addSlip(*l.main.db, statement_fixture::taxedSlip(5, day(2020, 5, 1), {7000}, 1002));
    ScriptedDialogs dialogs;
    const statements::LoadResult r = l.load("1001");
    ASSERT_EQ(r.status, LoadStatus::Loaded);
    const statements::Statement& s = r.statement;
    EXPECT_EQ(s.customer.kname1, "山田商店");
    EXPECT_EQ(s.period, (statements::BillingPeriod{day(2020, 4, 21), day(2020, 5, 20)}));
    EXPECT_EQ(s.sums.zeinuki, yen(32500));
    EXPECT_EQ(s.sums.tax10, yen(3250));
    EXPECT_EQ(s.sums.kazei10, yen(32500));
    EXPECT_EQ(texts(s.amounts), QStringList({"", "", "", "32500", "3250", "35750"}));
    // Two lines and two closing rows of slip 2, one line and two of slip 3.
    ASSERT_EQ(s.rows.size(), 7);
    // Slip 2 fills rows 0 to 3, so slip 3 has to begin at row 4. That holds only if the closing
    // rows directly follow the lines of their own slip.
    EXPECT_EQ(s.rows[0].cells[statements::kSlipNumber], "2");
    EXPECT_EQ(s.rows[4].cells[statements::kSlipNumber], "3");
}

// With the index made at start the detail query reads only the customer's
// lines of the period, already in their order: no scan, no sort.
TEST(Loading, TheDetailQueryReadsTheLinesByTheStartsIndex) {
    FakeSlipWindow main;
    store::QueryHelper q([&main] { return main.db.get(); });
    // The index has to exist before the plan is asked for, as SQLite plans with the indexes it
    // finds at that moment.
    store::ensureStatementIndexes(q);
    const statements::DetailQuery d = statements::detailQuery(1001, {day(2020, 5, 1), day(2020, 5, 31)});
    QStringList plan;
    for (store::SqliteTable t = main.db->getTable("EXPLAIN QUERY PLAN " + d.sql, d.params); !t.eof();
         t.next())
        plan << t.fieldAsString("detail");
    const QString all = plan.join(" / ");
    // SQLite writes the bounds of an index range as > and < even when the query includes both
    // ends, so this text does not contradict the inclusive period.
    EXPECT_TRUE(all.contains("kvo2 USING INDEX kvo2_customer_day (skcode=? AND sdate>? AND sdate<?)"))
        << all.toStdString();
    // A temporary B-tree in the plan is how SQLite reports a separate sorting step; without one
    // the rows come out of the index in the order wanted.
    EXPECT_FALSE(all.contains("TEMP B-TREE")) << all.toStdString();
    EXPECT_FALSE(all.contains("SCAN kvo2")) << all.toStdString();
}

// Net, tax and total are a real zero here and not unset, which is how a period without slips
// differs from a load that failed.
TEST(Loading, APeriodWithoutSlipsShowsZeroAndNoRows) {
    Loaded l;
    statement_fixture::addCustomer(*l.main.db, {});
    ScriptedDialogs dialogs;
    const statements::LoadResult r = l.load("1001");
    ASSERT_EQ(r.status, LoadStatus::Loaded);
    EXPECT_TRUE(r.statement.rows.isEmpty());
    EXPECT_EQ(texts(r.statement.amounts), QStringList({"", "", "", "0", "0", "0"}));
}

TEST(Loading, APeriodEndingBeforeItStartsFindsNothing) {
    Loaded l;
    statement_fixture::addCustomer(*l.main.db, {});
    statement_fixture::addSlip(*l.main.db, statement_fixture::taxedSlip(1, day(2020, 5, 10), {1000}));
    statements::PeriodChoice c = month(5);
    c.custom = true;
    // The ends are used as given and not swapped: the slip of 05/10 would be found if they were.
    // An empty result still counts as a loaded statement.
    c.customPeriod = {day(2020, 5, 31), day(2020, 5, 1)};
    ScriptedDialogs dialogs;
    const statements::LoadResult r = l.load("1001", c);
    ASSERT_EQ(r.status, LoadStatus::Loaded);
    EXPECT_EQ(r.statement.period, c.customPeriod);
    EXPECT_TRUE(r.statement.rows.isEmpty());
    EXPECT_EQ(r.statement.sums.zeinuki, 0);
}

TEST(Loading, BulkCustomerIsTaxedOnThePeriodsBasesNotOnItsSlips) {
    Loaded l;
    statement_fixture::addCustomer(*l.main.db, {1001, "一括", 31, true, 1, 2});
    // The two nets make one base, 12000 + 345 = 12345. Its 10% is 1234.5, rounded to 1235, and the
    // total becomes 13580.
    for (int n : {1, 2}) {
        statement_fixture::Slip s = statement_fixture::taxedSlip(n, day(2020, 5, n), {n == 1 ? 12000 : 345});
        s.bulk = true;
        s.zeisyori = 2;
        s.zei = 0;
        s.zeikomi = s.zeinuki;
        statement_fixture::addSlip(*l.main.db, s);
    }
    // Taxes a slip carries all the same are not counted.
    l.main.db->execSQL("UPDATE kvo1 SET tax10=999");
    ScriptedDialogs dialogs;
    const statements::LoadResult r = l.load("1001");
    ASSERT_EQ(r.status, LoadStatus::Loaded);
    EXPECT_EQ(r.statement.sums.tax10, yen(1235));
    EXPECT_EQ(texts(r.statement.amounts), QStringList({"", "", "", "12345", "1235", "13580"}));
}

TEST(Loading, AnEarlierYearsCustomerTableIsReadWhenThereIsOne) {
    Loaded l;
    // WHERE 0 copies the columns of kokyaku but none of its rows. The customer then gets different
    // closing days in the two tables, so the period starting on 04/21 shows that closing day 20
    // came from the earlier year's table along with the name.
    l.main.db->execSQL("CREATE TABLE \"20190401_kokyaku\" AS SELECT * FROM kokyaku WHERE 0");
    statement_fixture::addCustomer(*l.main.db, {1001, "昨年の名前", 20}, "20190401_kokyaku");
    statement_fixture::addCustomer(*l.main.db, {1001, "今年の名前", 31});
    ScriptedDialogs dialogs;
    const statements::LoadResult r = l.load("1001", month(5, QDate(2019, 4, 1)), "20190401_");
    ASSERT_EQ(r.status, LoadStatus::Loaded);
    EXPECT_EQ(r.statement.customer.kname1, "昨年の名前");
    EXPECT_EQ(r.statement.period, (statements::BillingPeriod{day(2019, 4, 21), day(2019, 5, 20)}));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// A prefix is accepted when it is empty or a real date of eight digits followed by one underscore
// and nothing more. 20200229_ passes as 2020 is a leap year, 20190229_ does not. An empty table
// name means the prefix was refused.
TEST(Loading, YearPrefixesAreDatesOnly) {
    const struct {
        const char* prefix;
        const char* table;
    } cases[] = {{"", "kokyaku"},
                 {"20190401_", "20190401_kokyaku"},
                 {"20200229_", "20200229_kokyaku"},
                 {"20190229_", ""},
                 {"2019040_", ""},
                 {"20190401", ""},
                 {"20190401_\"; DROP TABLE kvo1; --", ""},
                 {"abcdefgh_", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(statements::customerTableOf(QString::fromUtf8(c.prefix)), QString::fromUtf8(c.table))
            << c.prefix;
    EXPECT_EQ(statements::yearPrefixOf(QDate(2019, 4, 1)), "20190401_");
}

// The window lets its statement's rows go when it is told the statement
// is replaced whatever follows: only once a customer was read, and never
// when the statement on screen stays.
TEST(Loading, TheRowsMayGoOnlyWhenTheStatementIsReplaced) {
    Loaded l;
    statement_fixture::addCustomer(*l.main.db, {});
    statement_fixture::addSlip(*l.main.db, statement_fixture::taxedSlip(1, day(2020, 5, 10), {1000}));
    statement_fixture::addCustomer(*l.main.db, {1002});
    statement_fixture::addSlip(*l.main.db, statement_fixture::taxedSlip(2, day(2020, 5, 11), {2000}, 1002));
    // Spoils the slip of customer 1002 only. Its load gets past the customer and fails at the
    // details, the one case that is told to let the rows go and still does not end as Loaded.
    l.main.db->execSQL("UPDATE kvo1 SET tax8='abc' WHERE num=2");
    const struct {
        const char* code;
        LoadStatus status;
        bool told;
        int notices;
    } cases[] = {{"", LoadStatus::Skipped, false, 0},        {"999", LoadStatus::Skipped, false, 1},
                 {"4711", LoadStatus::NoCustomer, false, 2}, {"10a1", LoadStatus::NoCustomer, false, 2},
                 {"1002", LoadStatus::Failed, true, 1},      {"1001", LoadStatus::Loaded, true, 0}};
    for (const auto& c : cases) {
        // The round brackets matter: they make a list of c.notices answers, each 6, where braces
        // would make a list of two numbers.
        ScriptedDialogs dialogs(QList<int>(c.notices, 6));
        int told = 0;
        const statements::LoadResult r =
            statements::loadStatement(l.q, c.code, QString(), month(5), statements::RowLayout(), [&told] {
                // Counted rather than just flagged, so that a second call within one load would be
                // noticed too.
                ++told;
                return QVector<statements::StatementRow>();
            });
        EXPECT_EQ(r.status, c.status) << c.code;
        EXPECT_EQ(told, c.told ? 1 : 0) << c.code;
    }
}

// One unreadable slip costs the whole statement; the good slip 2 is not shown alone, since its
// sums would pass for the full bill. The period stays set, while the net is unset and not zero.
TEST(Loading, ALineThatCannotBeReadClearsTheStatementAfterItsNotice) {
    Loaded l;
    statement_fixture::addCustomer(*l.main.db, {});
    statement_fixture::addSlip(*l.main.db, statement_fixture::taxedSlip(1, day(2020, 5, 10), {1000}));
    statement_fixture::addSlip(*l.main.db, statement_fixture::taxedSlip(2, day(2020, 5, 11), {2000}));
    l.main.db->execSQL("UPDATE kvo1 SET tax8='abc' WHERE num=1");
    ScriptedDialogs dialogs({6});
    const statements::LoadResult r = l.load("1001");
    EXPECT_EQ(r.status, LoadStatus::Failed);
    EXPECT_EQ(dialogs.messages(), QStringList{"明細データ読込みエラー(ME007)"});
    EXPECT_FALSE(r.statement.hasCustomer);
    EXPECT_TRUE(r.statement.rows.isEmpty());
    EXPECT_FALSE(r.statement.amounts[statements::kNet]);
    EXPECT_EQ(r.statement.period, (statements::BillingPeriod{day(2020, 5, 1), day(2020, 5, 31)}));
}

TEST(Loading, ASumsQueryThatFailsClearsTheStatementAfterItsNotice) {
    Loaded l;
    statement_fixture::addCustomer(*l.main.db, {});
    // The customer table is untouched, so the customer is read and the failure comes at the sums.
    // That is why the status is Failed and not NoCustomer.
    l.main.db->execSQL("ALTER TABLE kvo1 RENAME TO kvo1_gone");
    ScriptedDialogs dialogs({6});
    const statements::LoadResult r = l.load("1001");
    EXPECT_EQ(r.status, LoadStatus::Failed);
    EXPECT_EQ(dialogs.messages(), QStringList{"SQL Error(001)"});
    EXPECT_FALSE(r.statement.hasCustomer);
}

// 5,000 slips of one period, as a busy customer may have.
TEST(Loading, FiveThousandSlipsInOnePeriod) {
    Loaded l;
    statement_fixture::addCustomer(*l.main.db, {});
    // One transaction for all the slips; otherwise SQLite would commit each insert on its own,
    // which takes far longer.
    l.main.db->execSQL("BEGIN");
    // 1 + n % 31 stays within 1 to 31: slip 1 falls on 05/02 and slip 31 on 05/01. The slips are
    // thus stored out of date order, and the load has to order them.
    for (int n = 1; n <= 5000; ++n)
        statement_fixture::addSlip(*l.main.db,
                                   statement_fixture::taxedSlip(n, day(2020, 5, 1 + n % 31), {100, n}));
    l.main.db->execSQL("COMMIT");
    ScriptedDialogs dialogs;
    const statements::LoadResult r = l.load("1001");
    ASSERT_EQ(r.status, LoadStatus::Loaded);
    // Two lines, a tax row and a total row a slip.
    EXPECT_EQ(r.statement.rows.size(), 4 * 5000);
    // Each slip has a line of 100 and a line of n yen, so the net is 500000 + 5000 * 5001 / 2 =
    // 500000 + 12502500 = 13002500.
    const qint64 net = 5000 * 100 + qint64(5000) * 5001 / 2;
    EXPECT_EQ(r.statement.amounts[statements::kNet], yen(net));
    // Date order first: the first rows are those of a slip of 05/01.
    EXPECT_EQ(r.statement.rows.first().cells[statements::kDate], "2020/05/01");
    EXPECT_EQ(r.statement.rows.last().cells[statements::kMarker], statements::kTotalRowMarker);
}

} // namespace
