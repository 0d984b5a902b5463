// The period tally's lists without a window: the sales list and the
// per-person tally over fixture databases, the item merge and the sorts
// over plain rows, and the grand total over random slips.
#include "mainwindow/schema_fixture.h"
#include "tallies/sales_tally.h"
#include "tally_fixture.h"
#include "test_support.h"

#include <QMap>
#include <QRegularExpression>
#include <random>
#include <vector>

using tallies::TallyList;
using tallies::TallyRows;
using tally_fixture::day;
using tally_fixture::Line;
using tally_fixture::Slip;
using tally_fixture::slipOf;
using testing_support::ScriptedDialogs;

namespace {

// These are captions in the slip's own order, which tallyCaptions() turns into the tally's: 原価率 is
// at index 11 here and at column 12 of the finished list.
QStringList mainCaptions() {
    return {"№",    "類",   "品名",   "",     "形状・寸法", "数量",
            "単位", "単価", "原単価", "金額", "原価計",     "原価率"};
}

// Builds the request for one period and runs it on the fixture database. The profit flag goes in
// twice, to the captions and to the request, because the caption of column 12 and the rate under
// it are chosen separately and have to agree.
struct Db : tally_fixture::TallyDb {
    TallyList list(int first, int last, bool byPerson = false, std::optional<QString> customer = {},
                   bool profit = false) {
        tallies::SalesListRequest r;
        r.period = {first, last};
        tallies::TallyCaptionSource captions;
        captions.slipCaptions = mainCaptions();
        captions.profitRatio = profit;
        r.captions = tallies::tallyCaptions(captions);
        r.byPerson = byPerson;
        r.customer = customer;
        r.profitRatio = profit;
        return tallies::buildSalesList(query, r);
    }
};

// Rows from `from` on, each as the cells of the columns given joined by "|".
QStringList cellsOf(const TallyRows& rows, std::initializer_list<int> cols, int from = 2) {
    QStringList out;
    for (int r = from; r < rows.size(); ++r) {
        QStringList cells;
        for (int c : cols)
            cells << rows[r].value(c);
        out << cells.join('|');
    }
    return out;
}

// Label, sales, cost, margin and rate of the grand total in row 1. A total without figures reads
// as the label followed by four bars.
QString totalOf(const TallyList& l) {
    const QStringList& t = l.rows.at(1);
    return QStringList{t[3], t[9], t[10], t[11], t[12]}.join('|');
}

// The rate is a fixed 70.0 whatever the amounts are. The list shows a line's stored rate as it
// stands, whereas the rates of totals are worked out, so 300 against a cost of 330 still lists
// 70.0.
Line line(const QString& item, const QString& qty, const QString& amount, const QString& costTotal,
          const QString& shape = {}) {
    return {item, shape, qty, "個", "", "", amount, costTotal, "70.0"};
}

// April 2020: slips on the first and the last day, one each side.
void aprilSlips(Db& d) {
    // Slips 1 and 4 lie one day outside April on either side. Between them the four cover the
    // three tax modes 0, 1 and 2, a slip with a number text of its own (K-7) and a slip without a
    // person.
    d.add(slipOf(1, day(2020, 3, 31), 1001, "三月商店", "", "佐藤", 0, {line("前月", "1", "100", "50")}));
    d.add(slipOf(2, day(2020, 4, 1), 1001, "山田商店", "", "佐藤", 0,
                 {line("ボルト", "10", "1000", "700", "M8"), line("ナット", "5", "250", "100")}));
    d.add(
        slipOf(3, day(2020, 4, 30), 1002, "鈴木工業", "K-7", "", 1, {line("ワッシャー", "3", "300", "330")}));
    d.add(slipOf(4, day(2020, 5, 1), 1002, "鈴木工業", "", "田中", 2, {line("翌月", "1", "100", "50")}));
}

TEST(SalesList, PeriodIncludesBothDaysWithOwnNumbersAndTotals) {
    Db d;
    aprilSlips(d);
    ScriptedDialogs none;
    const TallyList l = d.list(day(2020, 4, 1), day(2020, 4, 30));
    ASSERT_EQ(l.outcome, TallyList::Outcome::Built);
    EXPECT_EQ(l.fixedRows, 2);
    // Column 0 counts the lines of the list from 1, not those of a slip. Column 2 shows the slip's
    // own number text where it has one, K-7, and otherwise the plain number, as with 2.
    EXPECT_EQ(cellsOf(l.rows, {0, 1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14, 15, 16}),
              (QStringList{"1|2020/04/01|2|ボルト|M8|10|1000|700|300|70.0|1001|山田商店|外税|佐藤",
                           "2|2020/04/01|2|ナット||5|250|100|150|70.0|1001|山田商店|外税|佐藤",
                           "3|2020/04/30|K-7|ワッシャー||3|300|330|-30|70.0|1002|鈴木工業|内税|"}));
    // Cost ratio 1100 / 1550: the 内税 slip's cost of 330 without the 30 of
    // tax it holds.
    EXPECT_EQ(totalOf(l), "【　総　合　計　】|1550|1100|450|71");
    EXPECT_EQ(l.rows[0][12], "原価率");
}

TEST(SalesList, CasesOfPeriodCustomerAndRatio) {
    const struct {
        const char* what;
        QDate first, last;
        // No value means every customer. A code that no slip has, or one that is no number, gives
        // an empty list rather than an error.
        std::optional<QString> customer;
        bool profit;
        QStringList slips; // column 2 of the lines
        // For customer 1001 the costs are 50 + 700 + 100 = 850 over sales of 1350, 62.96 % and so
        // 63. For 1002 the margin is 400 - 350 = 50, with the cost of 330 counted as 300, and 50 /
        // 400 gives 12.5. Without lines the figures stay empty instead of 0.
        QString total;
    } cases[] = {
        {"one day", {2020, 4, 30}, {2020, 4, 30}, {}, false, {"K-7"}, "【　総　合　計　】|300|300|0|100"},
        {"customer 1001",
         {2020, 3, 1},
         {2020, 5, 31},
         "1001",
         false,
         {"1", "2", "2"},
         "【　総　合　計　】|1350|850|500|63"},
        {"customer 1002 profit",
         {2020, 4, 1},
         {2020, 5, 31},
         "1002",
         true,
         {"K-7", "4"},
         "【　総　合　計　】|400|350|50|12.5"},
        {"a margin of 0 has no profit rate",
         {2020, 4, 30},
         {2020, 4, 30},
         {},
         true,
         {"K-7"},
         "【　総　合　計　】|300|300|0|"},
        {"customer without slips", {2020, 4, 1}, {2020, 4, 30}, "1003", false, {}, "【　総　合　計　】||||"},
        {"customer code with letters",
         {2020, 4, 1},
         {2020, 4, 30},
         "10a1",
         false,
         {},
         "【　総　合　計　】||||"},
        {"end before start", {2020, 4, 30}, {2020, 4, 1}, {}, false, {}, "【　総　合　計　】||||"},
        {"no slip in the period", {2021, 1, 1}, {2021, 12, 31}, {}, false, {}, "【　総　合　計　】||||"},
    };
    Db d;
    aprilSlips(d);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDialogs none;
        const TallyList l =
            d.list(platform::dayNumber(c.first), platform::dayNumber(c.last), false, c.customer, c.profit);
        EXPECT_EQ(l.outcome, TallyList::Outcome::Built);
        EXPECT_EQ(cellsOf(l.rows, {2}), c.slips);
        EXPECT_EQ(totalOf(l), c.total);
        EXPECT_EQ(l.rows[0][12], c.profit ? "利益率" : "原価率");
    }
}

TEST(SalesList, EmptyLinesAreNeitherListedNorTotalledAndOddQuantitiesAre) {
    Db d;
    // The first line has amounts but no item, shape or quantity, and neither its 999 nor its cost
    // of 1 may reach the totals. A shape alone with a quantity of 0 is enough for a line to be
    // listed.
    d.add(slipOf(1, day(2020, 4, 10), 1001, "山田", "", "", 0,
                 {line("", "", "999", "1"), line("返品", "-2", "-200", "-140"),
                  line("", "0", "0", "0", "寸法だけ"), line("見本", "0", "0", "0"),
                  line("小数", "2.5", "1234.5678", "1000.25")}));
    ScriptedDialogs none;
    const TallyList l = d.list(day(2020, 4, 1), day(2020, 4, 30));
    // The second expected row is written with an empty shape, and replaceInStrings() then puts
    // 寸法だけ in its place before the comparison.
    EXPECT_EQ(cellsOf(l.rows, {0, 3, 4, 5, 9, 10, 11}),
              (QStringList{"1|返品||-2|-200|-140|-60", "2|||0|0|0|0" /* shape only */, "3|見本||0|0|0|0",
                           "4|小数||2.5|1234.5678|1000.25|234.3178"})
                  .replaceInStrings("2|||0", "2||寸法だけ|0"));
    // A rate of 83.15 %, rounded.
    EXPECT_EQ(totalOf(l), "【　総　合　計　】|1034.5678|860.25|174.3178|83.2");
}

TEST(SalesList, UnreadableDayStopsTheLinesAndLeavesNoTotal) {
    Db d;
    d.add(slipOf(1, day(2020, 4, 10), 1001, "山田", "", "", 0,
                 {line("一", "1", "10", "5"), line("二", "1", "20", "5")}));
    // A day far beyond any date.
    d.db->execSQL("UPDATE kvo2 SET sdate=5000000 WHERE gyo=2");
    ScriptedDialogs none;
    // The period's end has to lie beyond 5000000, or the query would pass over the altered line
    // and nothing would fail.
    const TallyList l = d.list(day(2020, 4, 1), 9999999);
    EXPECT_EQ(l.outcome, TallyList::Outcome::RowFailed);
    // The line read before the failure stays in the list, but the total is left empty, as a sum
    // over part of the lines would pass for the whole.
    EXPECT_EQ(cellsOf(l.rows, {3}), QStringList{"一"});
    EXPECT_EQ(totalOf(l), "【　総　合　計　】||||");
}

TEST(SalesList, FailedQueryIsToldByTheHelper) {
    Db d;
    d.db->execSQL("DROP TABLE kvo2");
    ScriptedDialogs dialogs({6});
    const TallyList l = d.list(day(2020, 4, 1), day(2020, 4, 30));
    EXPECT_EQ(l.outcome, TallyList::Outcome::QueryFailed);
    // The captions and the empty total row are there even when the query fails, so code that reads
    // row 1 finds it.
    EXPECT_EQ(l.rows.size(), 2);
    EXPECT_EQ(dialogs.messages(), QStringList{"SQL Error(001)"});
}

TEST(PerPersonTally, PersonsInTextOrderWithSumsAboveTheirLines) {
    Db d;
    d.add(slipOf(1, day(2020, 4, 2), 1001, "山田", "", "佐藤", 0, {line("a", "1", "1000", "600")}));
    d.add(slipOf(2, day(2020, 4, 1), 1002, "鈴木", "", "", 0, {line("b", "1", "500", "500")}));
    d.add(slipOf(3, day(2020, 4, 3), 1001, "山田", "", "佐藤", 0, {line("c", "1", "0.5", "0.25")}));
    // Sales of 0 against a cost of 100: the person row shows the margin of -100 and leaves the
    // rate empty, as there is nothing to divide by.
    d.add(slipOf(4, day(2020, 4, 4), 1003, "田中", "", "青木", 0, {line("d", "1", "0", "100")}));
    // The backslash has to come through the query and the grouping unchanged.
    d.add(slipOf(5, day(2020, 4, 5), 1003, "田中", "", "a\\b", 0, {line("e", "2", "10", "5")}));
    ScriptedDialogs none;
    // The customer is ignored by the per-person tally.
    const TallyList l = d.list(day(2020, 4, 1), day(2020, 4, 30), true, QString("1001"));
    // Captions, grand total and four person rows, the person without a name among them. The lines
    // begin at this index.
    EXPECT_EQ(l.fixedRows, 6);
    // 佐藤 has 1000 + 0.5 in sales and 600 + 0.25 in costs, and 600.25 / 1000.5 rounds to 60. The
    // nameless person comes first, as empty text sorts before any other.
    EXPECT_EQ(cellsOf(l.rows, {0, 3, 9, 10, 11, 12}, 2).mid(0, 4),
              // Under 原価率 the cost rate.
              (QStringList{"||500|500|0|100", "|a\\b|10|5|5|50", "|佐藤|1000.5|600.25|400.25|60",
                           "|青木|0|100|-100|"}));
    // Lines follow the order of the person rows and within a person that of the dates: slip 1 of 2
    // April comes before slip 3 of 3 April, both of 佐藤. The numbering runs on across persons.
    EXPECT_EQ(cellsOf(l.rows, {0, 2, 16}, 6),
              (QStringList{"1|2|", "2|5|a\\b", "3|1|佐藤", "4|3|佐藤", "5|4|青木"}));
    EXPECT_EQ(totalOf(l), "【　総　合　計　】|1510.5|1205.25|305.25|79.8");
}

// The window's note says the lines of 内税 slips show their tax and the
// totals do not: the grand total and the person rows take each 内税 slip's
// own tax off its sales once, and the tax its costs contain off its costs,
// on screen and so on paper; the rate under the caption is the ratio it
// names, in the person rows as in the total.
TEST(SalesList, TotalsAreWithoutTaxAndRatesAreWhatTheirCaptionSays) {
    Db d;
    const int april = day(2020, 4, 10);
    // Stores a slip with a tax of its own in zei. The tax belongs to the slip and not to a line:
    // slip 2 has two lines, and taking its 2,000 off for each would leave 18,000 instead of
    // 20,000.
    const auto taxed = [&](int num, const QString& person, int mode, const QList<Line>& lines, qint64 tax) {
        Slip s = slipOf(num, april, 1001, "山田", "", person, mode, lines);
        s.zei = slip::moneyFromWhole(tax);
        d.add(s);
    };
    Line reduced = line("d", "1", "5400", "3000");
    // This mark makes the line one of the reduced rate, so the tax within its cost is 3,000 * 8 /
    // 108 = 222 and not a share at 10 %.
    reduced.mark = "8";
    // 外税: 10,000 + tax 1,000 outside the lines.
    taxed(1, "佐藤", 0, {line("a", "1", "10000", "6000")}, 1000);
    // 内税: 22,000 holding 2,000 of tax, costs 8,000 holding 727.
    taxed(2, "佐藤", 1, {line("b", "1", "11000", "4000"), line("c", "1", "11000", "4000")}, 2000);
    // 内税 of another person: 5,400 holding 400, cost 3,000 holding 222 (8 %).
    taxed(3, "田中", 1, {reduced}, 400);
    // 非課税.
    taxed(4, "田中", 2, {line("e", "1", "1000", "1000")}, 0);
    ScriptedDialogs none;
    const struct {
        bool profit;
        QString total, sato, tanaka;
    } cases[] = {
        // sales 10,000 + 20,000 + 5,000 + 1,000 = 36,000; costs 6,000 +
        // 7,273 + 2,778 + 1,000 = 17,051.
        {false, "【　総　合　計　】|36000|17051|18949|47.4", "|佐藤|30000|13273|16727|44.2",
         "|田中|6000|3778|2222|63"},
        {true, "【　総　合　計　】|36000|17051|18949|52.6", "|佐藤|30000|13273|16727|55.8",
         "|田中|6000|3778|2222|37"},
    };
    for (const auto& c : cases) {
        const TallyList list = d.list(day(2020, 4, 1), day(2020, 4, 30), false, {}, c.profit);
        EXPECT_EQ(totalOf(list), c.total) << c.profit;
        // The lines keep the amounts and costs the slips show.
        EXPECT_EQ(cellsOf(list.rows, {3, 9, 10, 15}),
                  (QStringList{"a|10000|6000|外税", "b|11000|4000|内税", "c|11000|4000|内税",
                               "d|5400|3000|内税", "e|1000|1000|非税"}));
        const TallyList persons = d.list(day(2020, 4, 1), day(2020, 4, 30), true, {}, c.profit);
        EXPECT_EQ(totalOf(persons), c.total) << c.profit;
        EXPECT_EQ(cellsOf(persons.rows, {0, 3, 9, 10, 11, 12}, 2).mid(0, 2), (QStringList{c.sato, c.tanaka}))
            << c.profit;
        // One customer's list: its own slips' tax only.
        EXPECT_EQ(totalOf(d.list(day(2020, 4, 1), day(2020, 4, 30), false, QString("1001"), c.profit)),
                  c.total);
    }
}

// Slips of every kind, each computed and stored as the main window does.
struct KindOfSlip {
    const char* name;
    tally_fixture::ComputedSlip slip;
    const char* rate; // of the slip's status bar and of its tally alike
};

// Each on a day of its own, so that a day's tally is the slip's.
std::vector<KindOfSlip> slipsOfEveryKind() {
    // The slips of 2020 are placed by offset from this day. Three offsets are left free because
    // slips 5 and 6 lie in earlier years, where other tax rates are tried.
    const int jan = day(2020, 1, 1);
    // One line each with no mark, mark 8 and mark 1. In an 内税 slip the first loses tax at 10 %,
    // the second at 8 % and the third none: costs 5,000 + 4,167 + 1,500 over sales 10,000 + 7,500
    // + 2,000 give 54.7. Where no tax is taken off, 11,500 / 21,100 gives 54.5.
    const std::vector<memory_slip::Line> mixed = {
        {"", "1", "11000", "5500"}, {"8", "1", "8100", "4500"}, {"1", "1", "2000", "1500"}};
    return {
        {"外税 10 %", {1, jan + 1, "佐藤", slip::kSotozei, 2, {{"", "1", "11000", "5500"}}}, "50"},
        // 5,000 over 10,000.
        {"内税 10 %", {2, jan + 2, "佐藤", slip::kUtizei, 2, {{"", "1", "11000", "5500"}}}, "50"},
        // 4,167 over 7,500: the reduced line's cost at 8 %.
        {"内税 8 % lines", {3, jan + 3, "田中", slip::kUtizei, 2, {{"8", "1", "8100", "4500"}}}, "55.6"},
        {"内税 8 % slip", {4, jan + 4, "田中", slip::kUtizei, 1, {{"", "1", "8100", "4500"}}}, "55.6"},
        {"内税 8 % before 10 %",
         {5, day(2019, 6, 1), "", slip::kUtizei, 1, {{"", "1", "8100", "4500"}}},
         "55.6"},
        {"内税 5 %", {6, day(2013, 6, 1), "", slip::kUtizei, 0, {{"", "1", "10500", "5250"}}}, "50"},
        {"内税 mixed", {7, jan + 7, "佐藤", slip::kUtizei, 2, mixed}, "54.7"},
        {"外税 mixed", {8, jan + 8, "田中", slip::kSotozei, 2, mixed}, "54.5"},
        {"非課税 mixed", {9, jan + 9, "", slip::kHikazeiMode, 2, mixed}, "54.5"},
        // A cut product, a line sold at a loss and a line without cost:
        // (3,333 - 303 + 1,234 - 91) over (10,763 - 706 - 73).
        {"内税 odd",
         {10,
          jan + 10,
          "佐藤",
          slip::kUtizei,
          2,
          {{"", "3", "2592.33", "1111"}, {"8", "1", "987", "1234"}, {"1", "1", "2000", "0"}}},
         "41.8"},
    };
}

// A tally of one slip shows the slip's own figures and rate: its sales and
// cost on one base, and the rate of its status bar, in the sales list and
// the per-person tally, as cost or as profit rate.
TEST(SalesList, ATallyOfOneSlipShowsTheSlipsOwnRate) {
    Db d;
    ScriptedDialogs none;
    for (const KindOfSlip& k : slipsOfEveryKind()) {
        // The slip is stored and its totals are handed back, so the expected figures come from the
        // slip's calculation and not from the tally under test.
        const slip::SlipTotals own = tally_fixture::addComputedSlip(*d.db, k.slip);
        EXPECT_EQ(own.panels[6], QString("原価率 = %1%").arg(k.rate)) << k.name;
        for (bool profit : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (profit ? " profit" : ""));
            const QString panel = tally_fixture::computeSlip(k.slip, profit).panels[6];
            const QString caption = profit ? "利益率 = " : "原価率 = ";
            // The text is checked before it is cut, as the next step removes a caption of this
            // length and one closing character: 原価率 = 50% leaves 50.
            ASSERT_TRUE(panel.startsWith(caption) && panel.endsWith('%')) << panel.toStdString();
            const QString rate = panel.mid(caption.size()).chopped(1);
            for (bool byPerson : {false, true}) {
                // Slips of earlier rounds stay in the database. A period of one day keeps them
                // out, which is why no two slips may share a date.
                const TallyList l = d.list(k.slip.date, k.slip.date, byPerson, {}, profit);
                ASSERT_EQ(l.fixedRows, byPerson ? 3 : 2);
                // With one slip in the period the grand total and, per person, the single person
                // row must both show that slip's figures.
                for (int row = 1; row < l.fixedRows; ++row) {
                    const QStringList& r = l.rows.at(row);
                    EXPECT_EQ(r[9], slip::moneyToText(own.ZEINUKI_KEI)) << row;
                    EXPECT_EQ(r[10], slip::moneyToText(own.GENKA_NUKI_KEI)) << row;
                    EXPECT_EQ(r[11], slip::moneyToText(own.ZEINUKI_KEI - own.GENKA_NUKI_KEI)) << row;
                    EXPECT_EQ(r[12], rate) << row;
                }
            }
        }
    }
}

// All those slips in one period: the totals are the sums of the slips' own
// figures, and the rates those of the sums by the one rule, for the whole
// and for each person.
TEST(SalesList, AMixedTallyIsTheSumOfTheSlipsOwnFigures) {
    Db d;
    ScriptedDialogs none;
    // QMap keeps its keys in text order, the order in which the tally lists the persons, so the
    // expected rows can be read off it without a sort.
    QMap<QString, std::pair<slip::Money, slip::Money>> persons; // sales, cost
    slip::Money sales = 0, cost = 0;
    for (const KindOfSlip& k : slipsOfEveryKind()) {
        const slip::SlipTotals own = tally_fixture::addComputedSlip(*d.db, k.slip);
        sales += own.ZEINUKI_KEI;
        cost += own.GENKA_NUKI_KEI;
        persons[k.slip.tanto].first += own.ZEINUKI_KEI;
        persons[k.slip.tanto].second += own.GENKA_NUKI_KEI;
    }
    // The period has to reach back to 2013 to take in the slip at 5 % along with those of 2019 and
    // 2020.
    const int first = day(2013, 1, 1), last = day(2020, 12, 31);
    for (bool profit : {false, true}) {
        SCOPED_TRACE(profit);
        const auto row = [profit](const QString& label, slip::Money s, slip::Money c) {
            const QString rate = slip::tallyRate(profit ? s - c : c, s);
            // An empty rate here would let two missing rates pass as equal, so the sums must give
            // a real one.
            EXPECT_FALSE(rate.isEmpty()) << label.toStdString();
            return QStringList{label, slip::moneyToText(s), slip::moneyToText(c), slip::moneyToText(s - c),
                               rate}
                .join('|');
        };
        const TallyList list = d.list(first, last, false, {}, profit);
        EXPECT_EQ(totalOf(list), row(tallies::kGrandTotalLabel, sales, cost));
        const TallyList byPerson = d.list(first, last, true, {}, profit);
        EXPECT_EQ(totalOf(byPerson), totalOf(list));
        QStringList expected;
        for (auto it = persons.cbegin(); it != persons.cend(); ++it)
            expected << row(it.key(), it.value().first, it.value().second);
        EXPECT_EQ(cellsOf(byPerson.rows, {3, 9, 10, 11, 12}, 2).mid(0, int(persons.size())), expected);
    }
}

// The part is a cost or a margin, and the rate is its percentage of the sales to one decimal, with
// a zero decimal dropped: 247 / 400 = 61.75 gives 61.8, and 100 / 100 gives 100. A part of 0 or
// below gives empty text, and so does -100 over sales of 0.
TEST(TallyRate, MarginOrCostOverSalesOrEmpty) {
    const struct {
        slip::Money part, sales;
        QString rate;
    } cases[] = {
        {slip::moneyFromWhole(455), slip::moneyFromWhole(1000), "45.5"},
        {slip::moneyFromWhole(1), slip::moneyFromWhole(3), "33.3"},
        {slip::moneyFromWhole(2), slip::moneyFromWhole(3), "66.7"},
        // The person rate that read 61.8 on screen and 61.75 on paper.
        {slip::moneyFromWhole(247), slip::moneyFromWhole(400), "61.8"},
        {slip::moneyFromWhole(-100), slip::moneyFromWhole(400), ""},
        {0, slip::moneyFromWhole(400), ""},
        {slip::moneyFromWhole(-100), 0, ""},
        {slip::moneyFromWhole(100), slip::moneyFromWhole(100), "100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slip::tallyRate(c.part, c.sales), c.rate) << c.part << "/" << c.sales;
}

TEST(GrandTotal, EqualsTheSlipsOwnTotalsOver200RandomSlips) {
    Db d;
    // A fixed seed gives the same slips on each run with the same library, so a failure can be
    // repeated.
    std::mt19937 rng(20240515);
    // The days reach beyond April on both sides, so that part of the slips must be left out of the
    // total.
    std::uniform_int_distribution<int> dayOf(day(2020, 3, 20), day(2020, 5, 10));
    std::uniform_int_distribution<int> linesOf(0, 6);
    // Amounts are whole counts of a ten-thousandth: from -500 to 9,000 in units of money. Adding
    // them as integers is exact, which allows the comparison of texts further down.
    std::uniform_int_distribution<qint64> units(-5000000, 90000000);
    const int first = day(2020, 4, 1), last = day(2020, 4, 30);
    slip::Money expected = 0;
    for (int n = 1; n <= 200; ++n) {
        Slip s = slipOf(n, dayOf(rng), 1001 + n % 7, "顧客", "", QString("担当%1").arg(n % 3), n % 3, {});
        slip::Money total = 0;
        for (int g = linesOf(rng); g > 0; --g) {
            const slip::Money amount = units(rng); // four decimals
            total += amount;
            s.lines.append(line(QString("品%1").arg(g), "1", slip::moneyToText(amount), "0"));
        }
        // The slip's header carries the sum of its lines, or 0 for a slip without lines. The SQL
        // query below adds up these headers, while the tally is expected to reach the same sum.
        s.zeinuki = total;
        d.add(s);
        if (s.date >= first && s.date <= last) expected += total;
    }
    ScriptedDialogs none;
    const slip::Money own =
        slip::moneyFromText(
            window_fixture::value(
                d.path,
                QString("SELECT SUM(zeinuki) FROM kvo1 WHERE date BETWEEN %1 AND %2").arg(first).arg(last)))
            .value_or(0);
    for (bool byPerson : {false, true}) {
        const TallyList l = d.list(first, last, byPerson);
        EXPECT_EQ(l.rows[1][9], slip::moneyToText(expected));
        // The same slips' totals as stored; SQLite's own sum is only near it.
        EXPECT_NEAR(double(own), double(expected), 1e-3 * double(std::abs(expected)));
        slip::Money persons = 0;
        // In the plain list fixedRows is 2, so this loop does nothing; per person it runs over the
        // person rows, whose sales must add up to the grand total exactly.
        for (int r = 2; r < l.fixedRows; ++r)
            persons += tallies::cellMoney(l.rows[r][9]);
        if (byPerson) {
            EXPECT_EQ(persons, expected);
        }
    }
}

// ---------------------------------------------------------------- the item merge

QStringList row(const QString& item, const QString& shape, const QString& qty, const QString& amount,
                const QString& cost, const QString& tax = "外税", const QString& rate = "70.0") {
    QStringList r;
    for (int c = 0; c < tallies::kTallyColumns; ++c)
        r << QString();
    // This is no number on purpose: the merge and the sorts have to write 1, 2, 3 over it, and a
    // row they forgot would show.
    r[0] = "n";
    r[1] = "2020/04/01";
    r[2] = "1";
    r[3] = item;
    r[4] = shape;
    r[5] = qty;
    r[7] = "単価";
    r[9] = amount;
    r[10] = cost;
    r[12] = rate;
    r[15] = tax;
    return r;
}

// Lays rows out as a built sales list has them: captions, grand total, person rows, lines.
// fixedRows is where the lines begin and has to grow with the persons, or the merge would take
// person rows for lines.
TallyList salesOf(const QList<QStringList>& lines, int persons = 0) {
    TallyList l;
    QStringList captions, total;
    for (int c = 0; c < tallies::kTallyColumns; ++c) {
        captions << QString("cap%1").arg(c);
        total << QString();
    }
    total[3] = tallies::kGrandTotalLabel;
    // A word in place of an amount works as a marker: the merge and the sorts must pass the total
    // row on unchanged, neither adding it up nor moving it.
    total[9] = "合計";
    l.rows << captions << total;
    for (int p = 0; p < persons; ++p)
        l.rows << row("担当", "", "", "1", "1");
    l.fixedRows = 2 + persons;
    for (const QStringList& r : lines)
        l.rows << r;
    return l;
}

// Rows join when item, shape and tax treatment agree after trimming. A quantity other than 0 is
// needed to open a merged row; later rows add to it even without one. The rate is that of the
// opening row: 20 + 5 + 7 = 32 in sales and 10 + 3 + 4 = 17 in costs, with the quantity still 2
// and the rate 50.0.
TEST(ItemMerge, CasesOverPlainRows) {
    const QChar ideo(0x3000);
    const struct {
        const char* what;
        QList<QStringList> lines;
        int persons;
        // A first entry that starts with a bar leaves the row number out and has the case compared
        // without regard to order.
        QStringList items; // 0|3|4|5|9|10|12|15
    } cases[] = {
        {"quantities and amounts add up",
         {row("ボルト", "M8", "10", "1000", "700"), row("ボルト", "M8", "5", "500", "350")},
         0,
         {"1|ボルト|M8|15|1500|1050|70.0|外税"}},
        {"full-width spaces before and after join",
         {row("ボルト", "M8", "10", "1000", "700"), row(QString("ボルト") + ideo + ideo, "M8", "1", "1", "1"),
          row(QString(ideo) + "ボルト", ideo + QString("M8 "), "2", "2", "2")},
         0,
         {"1|ボルト|M8|13|1003|703|70.0|外税"}},
        {"a blank inside stays apart",
         {row("ボルト", "", "1", "1", "1"), row("ボルト", "", "1", "1", "1", "外税", "x"),
          row(QString("ボ") + ideo + "ルト", "", "1", "1", "1")},
         0,
         // The collation of the user's locale decides which comes first.
         {"|ボルト||2|2|2|70.0|外税", QString("|ボ") + ideo + "ルト||1|1|1|70.0|外税"}},
        {"tax treatment apart",
         {row("ボルト", "M8", "1", "10", "5", "外税"), row("ボルト", "M8", "1", "10", "5", "内税")},
         0,
         {"1|ボルト|M8|1|10|5|70.0|外税", "2|ボルト|M8|1|10|5|70.0|内税"}},
        {"shapes apart and adjacent",
         {row("ボルト", "M8", "1", "10", "5"), row("ナット", "", "1", "1", "1"),
          row("ボルト", "M6", "2", "20", "10")},
         0,
         {"1|ナット||1|1|1|70.0|外税", "2|ボルト|M8|1|10|5|70.0|外税", "3|ボルト|M6|2|20|10|70.0|外税"}},
        {"zero quantity opens no row",
         {row("見本", "", "0", "500", "0"), row("ボルト", "", "1", "10", "5")},
         0,
         {"1|ボルト||1|10|5|70.0|外税"}},
        {"empty quantity adds to a row opened before",
         {row("ボルト", "", "2", "20", "10", "外税", "50.0"), row("ボルト", "", "", "5", "3", "外税", "60.0"),
          row("ボルト", "", "0", "7", "4")},
         0,
         {"1|ボルト||2|32|17|50.0|外税"}},
        {"zero quantity before the row opens is lost",
         {row("ボルト", "", "0", "7", "4"), row("ボルト", "", "2", "20", "10")},
         0,
         {"1|ボルト||2|20|10|70.0|外税"}},
        {"negative quantities and amounts",
         {row("返品", "", "-3", "-300", "-210"), row("返品", "", "1", "100", "70")},
         0,
         {"1|返品||-2|-200|-140|70.0|外税"}},
        {"cells that are no number add nothing",
         {row("ボルト", "", "2", "20", "x"), row("ボルト", "", "abc", "zz", "5")},
         0,
         {"1|ボルト||2|20|5|70.0|外税"}},
        {"decimals add as money",
         {row("線", "", "0.1", "0.1", "0.1"), row("線", "", "0.2", "0.2", "0.2")},
         0,
         {"1|線||0.3|0.3|0.3|70.0|外税"}},
        {"person rows are not items", {row("ボルト", "", "1", "10", "5")}, 3, {"1|ボルト||1|10|5|70.0|外税"}},
        {"no lines", {}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TallyList items = tallies::mergeItems(salesOf(c.lines, c.persons));
        // The person rows do not go into the merged list, so two fixed rows remain even in the
        // case with three persons.
        EXPECT_EQ(items.fixedRows, 2);
        EXPECT_EQ(items.rows[1][3], tallies::kGrandTotalLabel);
        EXPECT_EQ(items.rows[1][9], "合計");
        QStringList got = cellsOf(items.rows, {0, 3, 4, 5, 9, 10, 12, 15});
        if (!c.items.isEmpty() && c.items.first().startsWith('|')) {
            // Takes the leading row number off each result and sorts both sides, because the
            // number depends on the order that this case leaves open.
            got.replaceInStrings(QRegularExpression("^\\d+\\|"), "|");
            got.sort();
            QStringList want = c.items;
            want.sort();
            EXPECT_EQ(got, want);
            continue;
        }
        EXPECT_EQ(got, c.items);
    }
}

// Full-width spaces go from both ends first and ordinary blanks after them, once each. A blank in
// front therefore shields a full-width space behind it: that one stays, while the reverse order is
// cleared completely. Spaces inside the text are kept.
TEST(Trim2, FullWidthSpacesThenBlanks) {
    const QString i(QChar(0x3000));
    const struct {
        QString in, out;
    } cases[] = {
        {"", ""},           {i + i, ""},
        {i + "a" + i, "a"}, {" " + i + "a", i + "a"},
        {i + " a \t", "a"}, {"a" + i + "b", "a" + i + "b"},
        {i + " " + i, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tallies::Trim2(c.in), c.out) << c.in.toStdString();
}

// ---------------------------------------------------------------- sorts

TallyRows sortable(const QList<QStringList>& lines) {
    TallyRows rows = salesOf(lines).rows;
    rows << QStringList(tallies::kTallyColumns, QString()); // an empty row below the list
    return rows;
}

// Sets the cells that the sorts read: customer code in 13, date in 1, slip number in 2, item in 3
// and person in 16.
QStringList withCells(int col13, const QString& date, const QString& slip, const QString& item,
                      const QString& person) {
    QStringList r = row(item, "", "1", "1", "1");
    r[1] = date;
    r[2] = slip;
    r[13] = QString::number(col13);
    r[16] = person;
    return r;
}

// The text is filled with zeros to the width, counted in CP932 bytes, and the person from column
// 16 follows. ボルト takes 2 bytes a character, so width 7 adds one zero; ﾎﾞﾙﾄ takes 1 byte for each
// of its four, so width 200 adds 196. Longer text is not cut: 東京都千代田 has 12 bytes and stays whole.
TEST(PaddedSort, KeysArePaddedToCp932Bytes) {
    const struct {
        int width;
        QString text, key;
    } cases[] = {
        {7, "ab", "ab00000P"},
        {7, "ボルト", "ボルト0P"},
        {7, "東京都千代田", "東京都千代田P"},
        {7, "1234567", "1234567P"},
        {7, "", "0000000P"},
        {200, "ﾎﾞﾙﾄ", "ﾎﾞﾙﾄ" + QString(196, '0') + "P"},
        {200, "ボルト", "ボルト" + QString(194, '0') + "P"},
    };
    for (const auto& c : cases) {
        QStringList r = row(c.text, "", "", "", "");
        r[16] = "P";
        EXPECT_EQ(tallies::paddedSort(3, c.width).key(r), c.key) << c.text.toStdString();
    }
    // Sort3 pads to 7 and Sort30 to 200. The row needs at least 17 cells, as the key reads column
    // 16.
    EXPECT_EQ(tallies::Sort3(3).key(QStringList(19, "x")), "x000000x");
    EXPECT_EQ(tallies::Sort30(3).key(QStringList(19, "x")), "x" + QString(199, '0') + "x");
}

TEST(SalesListSorts, OrdersOfThePopupMenu) {
    // The rows hold ties and numbers of unequal length. As text 1001 would come before 12 and slip
    // 12 before slip 9; as numbers the orders are 12, 999, 1001 and 9, 12. Rows with equal keys,
    // such as the two ナット of 佐藤, keep the order they have here.
    const QList<QStringList> lines = {withCells(1001, "2020/04/02", "5", "ナット", "佐藤"),
                                      withCells(999, "2020/04/01", "12", "ボルト", "B"),
                                      withCells(1001, "2020/04/01", "9", "ボルト", "A"),
                                      withCells(12, "2020/04/03", "1", "座金", "佐藤"),
                                      withCells(1001, "2020/04/01", "9", "ナット", "佐藤")};
    const struct {
        const char* what;
        controls::RowSort sort;
        QStringList order; // columns 0, 2, 3
    } cases[] = {
        {"by item then person",
         tallies::itemOrder(),
         {"1|5|ナット", "2|9|ナット", "3|9|ボルト", "4|12|ボルト", "5|1|座金"}},
        {"by customer code as a number, stable",
         tallies::customerCodeOrder(),
         {"1|1|座金", "2|12|ボルト", "3|5|ナット", "4|9|ボルト", "5|9|ナット"}},
        {"by date then slip number",
         tallies::dateOrder(),
         {"1|9|ボルト", "2|9|ナット", "3|12|ボルト", "4|5|ナット", "5|1|座金"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TallyRows rows = sortable(lines);
        controls::sortRows(rows, c.sort);
        EXPECT_EQ(rows[1][9], "合計");
        EXPECT_EQ(cellsOf(rows, {0, 2, 3}).mid(0, 5), c.order);
        // The empty row has to stay at the bottom, although an empty key would otherwise sort to
        // the top.
        EXPECT_TRUE(controls::rowIsEmpty(rows.last()));
    }
}

} // namespace
