// Category subtotals: the rows a printed slip shows, and whether a slip has
// categories at all.
#include "slip/subtotals.h"

#include <gtest/gtest.h>

#include <vector>

using slip::SlipCells;
using slip::SlipTable;

namespace {

// Both the width of the tables slipOf builds and the bound of the column loops below, so valid
// columns are 0 to 11. The SlipCells columns used here have to stay below it, since a write
// outside a SlipTable is dropped and reads back empty.
constexpr int kCols = 12;

// One input line of a slip. mark and amount must not be null, because slipOf looks at their first
// character to tell an empty text; taxMark has a default so that a case may give just a mark and
// an amount.
struct Line {
    const char* mark;
    const char* amount;
    const char* taxMark = "";
};

// A printed row: the line number of column 0 ("" for a subtotal row), the
// kind mark and the amount.
struct Row {
    // Doubles as a lookup key: "3" makes the test compare this row with row 3 of the untouched
    // slip, while "" makes it count as an inserted row.
    const char* number;
    const char* mark;
    const char* amount;
};

// The slip grid as a table: captions in row 0, each line numbered with an
// item name of its own, then `spare` empty numbered rows as a grid has them.
SlipTable slipOf(const std::vector<Line>& lines, int spare = 3) {
    // One caption row, then the lines, then the spares: four lines with the default spare give 4 +
    // 1 + 3 = 8 rows, numbered 0 to 7.
    const int rows = static_cast<int>(lines.size()) + 1 + spare;
    SlipTable t(kCols, rows);
    t.setCell(SlipCells::rui, 0, "類");
    t.setCell(2, 0, "品名");
    t.setCell(SlipCells::skin, 0, "金額");
    for (int r = 1; r < rows; ++r)
        t.setCell(0, r, QString::number(r));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        if (!*lines[i].mark && !*lines[i].amount) continue; // an empty line
        t.setCell(SlipCells::rui, r, QString::fromUtf8(lines[i].mark));
        // The name differs from row to row, so an insertion that shifts a neighbour's cells into a
        // line shows up even where marks and amounts are equal.
        t.setCell(2, r, QString("item %1").arg(r));
        t.setCell(SlipCells::hikazei, r, QString::fromUtf8(lines[i].taxMark));
        if (*lines[i].amount) t.setCell(SlipCells::skazu, r, "1");
        t.setCell(SlipCells::skin, r, QString::fromUtf8(lines[i].amount));
    }
    return t;
}

struct SubtotalCase {
    const char* name;
    std::vector<Line> lines;
    std::vector<Row> expected; // the rows 1.. up to the last expected one
    // Passed to SYOKEI_MAKE as its last row unless negative. It may stop short of the lines (2 of
    // 3 in WalkEndsAtTheLastRow) or lie past the table (99 in LastRowBeyondTheTable, whose table
    // ends at row 5).
    int lastRow = -1;          // -1: the last line
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SubtotalCase. Without it a failing parameter would be printed as raw bytes instead of its name.
void PrintTo(const SubtotalCase& c, std::ostream* os) {
    *os << c.name;
}

class Subtotals : public ::testing::TestWithParam<SubtotalCase> {};

// Builds the slip, lets SYOKEI_MAKE insert rows into a copy and then checks that copy in three
// bands: the captions, the rows listed in expected, and whatever follows them. Whole rows are
// compared with the untouched slip, so a case needs to spell out just number, mark and amount.
TEST_P(Subtotals, RowsOfThePrintout) {
    const SubtotalCase& c = GetParam();
    const SlipTable slip = slipOf(c.lines);
    SlipTable t = slip;
    slip::SYOKEI_MAKE(t, c.lastRow < 0 ? static_cast<int>(c.lines.size()) : c.lastRow);

    // Each expected row without a number is one insertion. TwoCategories has two of them, so its
    // 8-row table has to come out with 10 rows.
    int inserted = 0;
    for (const Row& row : c.expected)
        inserted += *row.number ? 0 : 1;
    ASSERT_EQ(t.rowCount(), slip.rowCount() + inserted);
    ASSERT_EQ(t.colCount(), kCols);
    for (int col = 0; col < kCols; ++col)
        EXPECT_EQ(t.cell(col, 0), slip.cell(col, 0)) << "caption " << col;

    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        const Row& want = c.expected[i];
        EXPECT_EQ(t.cell(0, r), QString::fromUtf8(want.number)) << "row " << r;
        EXPECT_EQ(t.cell(SlipCells::rui, r), QString::fromUtf8(want.mark)) << "row " << r;
        EXPECT_EQ(t.cell(SlipCells::skin, r), QString::fromUtf8(want.amount)) << "row " << r;
        if (*want.number) {
            // A line moves down whole, with its own number.
            const int from = QString::fromUtf8(want.number).toInt();
            // Covers all columns, including the item name, tax mark and quantity that the expected
            // row does not list. In TwoCategories line "3" is expected in row 4, below the first
            // subtotal, and is checked against row 3 of slip.
            for (int col = 0; col < kCols; ++col)
                EXPECT_EQ(t.cell(col, r), slip.cell(col, from)) << "row " << r << " col " << col;
        } else {
            // Column 0 is covered too, so an inserted row must not take a line number and the
            // lines keep theirs.
            for (int col = 0; col < kCols; ++col) {
                if (col == SlipCells::rui || col == SlipCells::skin) continue;
                EXPECT_EQ(t.cell(col, r), "") << "subtotal row " << r << " col " << col;
            }
        }
    }
    // The rows after those move down unchanged.
    for (int r = static_cast<int>(c.expected.size()) + 1; r < t.rowCount(); ++r)
        for (int col = 0; col < kCols; ++col)
            EXPECT_EQ(t.cell(col, r), slip.cell(col, r - inserted)) << "row " << r << " col " << col;
}

Row subtotal(const char* amount) {
    return Row{"", "計", amount};
}

// A subtotal is expected where the mark changes, and it covers the run just ended: in
// InterleavedCategories the amounts 1 to 6 give 3, 7 and 11, not one sum for both runs of A. "#"
// or "\" closes the open run and stops further subtotals, even with nothing summed yet, hence the
// 0 in YenOnTheFirstLine. An amount such as "abc" or "1,000" adds nothing. The lambda turns each
// name into the test's suffix, so names must be unique and made of ASCII letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Subtotals,
    ::testing::Values(
        SubtotalCase{"TwoCategories",
                     {{"A", "100"}, {"A", "200"}, {"B", "300"}, {"B", "400"}},
                     {{"1", "A", "100"},
                      {"2", "A", "200"},
                      subtotal("300"),
                      {"3", "B", "300"},
                      {"4", "B", "400"},
                      subtotal("700")}},
        SubtotalCase{"OneCategoryOfOneLine", {{"A", "100"}}, {{"1", "A", "100"}, subtotal("100")}},
        SubtotalCase{"OneCategory",
                     {{"A", "100"}, {"A", "250"}, {"A", "650"}},
                     {{"1", "A", "100"}, {"2", "A", "250"}, {"3", "A", "650"}, subtotal("1000")}},
        // A last category of a single line straight after another gets none.
        SubtotalCase{"LastCategoryOfOneLine",
                     {{"A", "100"}, {"B", "200"}},
                     {{"1", "A", "100"}, subtotal("100"), {"2", "B", "200"}}},
        SubtotalCase{"ThreeSingleLines",
                     {{"A", "1"}, {"B", "2"}, {"C", "3"}},
                     {{"1", "A", "1"}, subtotal("1"), {"2", "B", "2"}, subtotal("2"), {"3", "C", "3"}}},
        SubtotalCase{"UnmarkedAndAtLinesJoinTheCategoryBefore",
                     {{"A", "1"}, {"", "2"}, {"@", "3"}, {"B", "4"}, {"B", "5"}},
                     {{"1", "A", "1"},
                      {"2", "", "2"},
                      {"3", "@", "3"},
                      subtotal("6"),
                      {"4", "B", "4"},
                      {"5", "B", "5"},
                      subtotal("9")}},
        SubtotalCase{"UnmarkedLinesBeforeTheFirstCategoryCountNowhere",
                     {{"", "7"}, {"A", "1"}, {"A", "2"}},
                     {{"1", "", "7"}, {"2", "A", "1"}, {"3", "A", "2"}, subtotal("3")}},
        SubtotalCase{"SharpEndsTheSubtotals",
                     {{"A", "1"}, {"A", "2"}, {"#", "3"}, {"B", "4"}},
                     {{"1", "A", "1"}, {"2", "A", "2"}, subtotal("3"), {"3", "#", "3"}, {"4", "B", "4"}}},
        SubtotalCase{"YenEndsTheSubtotals",
                     {{"A", "1"}, {"B", "2"}, {"B", "3"}, {"\\", "4"}, {"C", "5"}, {"D", "6"}},
                     {{"1", "A", "1"},
                      subtotal("1"),
                      {"2", "B", "2"},
                      {"3", "B", "3"},
                      subtotal("5"),
                      {"4", "\\", "4"},
                      {"5", "C", "5"},
                      {"6", "D", "6"}}},
        SubtotalCase{"SharpAfterASingleLine",
                     {{"A", "1"}, {"#", "2"}, {"B", "3"}},
                     {{"1", "A", "1"}, subtotal("1"), {"2", "#", "2"}, {"3", "B", "3"}}},
        SubtotalCase{"YenOnTheFirstLine",
                     {{"\\", "5"}, {"A", "6"}},
                     {subtotal("0"), {"1", "\\", "5"}, {"2", "A", "6"}}},
        // Categories come back after another: each run is summed on its own.
        SubtotalCase{"InterleavedCategories",
                     {{"A", "1"}, {"A", "2"}, {"B", "3"}, {"B", "4"}, {"A", "5"}, {"A", "6"}},
                     {{"1", "A", "1"},
                      {"2", "A", "2"},
                      subtotal("3"),
                      {"3", "B", "3"},
                      {"4", "B", "4"},
                      subtotal("7"),
                      {"5", "A", "5"},
                      {"6", "A", "6"},
                      subtotal("11")}},
        SubtotalCase{"InterleavedSingleLines",
                     {{"A", "10"}, {"B", "20"}, {"A", "30"}},
                     {{"1", "A", "10"}, subtotal("10"), {"2", "B", "20"}, subtotal("20"), {"3", "A", "30"}}},
        SubtotalCase{
            "NoKindMarks", {{"", "100"}, {"", "200"}}, {{"1", "", "100"}, {"2", "", "200"}, subtotal("300")}},
        SubtotalCase{"ReturnedGoods",
                     {{"A", "1000"}, {"A", "-1500"}, {"B", "-250"}, {"B", "-250"}},
                     {{"1", "A", "1000"},
                      {"2", "A", "-1500"},
                      subtotal("-500"),
                      {"3", "B", "-250"},
                      {"4", "B", "-250"},
                      subtotal("-500")}},
        // Non-taxable and reduced-rate lines are summed like any other.
        SubtotalCase{
            "TaxMarksDoNotMatter",
            {{"A", "1000", "1"}, {"A", "500", "8"}, {"A", "200"}, {"B", "300", "8"}, {"B", "30", "1"}},
            {{"1", "A", "1000"},
             {"2", "A", "500"},
             {"3", "A", "200"},
             subtotal("1700"),
             {"4", "B", "300"},
             {"5", "B", "30"},
             subtotal("330")}},
        SubtotalCase{"EmptyLinesBetween",
                     {{"A", "100"}, {"", ""}, {"A", "200"}, {"", ""}, {"B", "50"}, {"B", "25"}},
                     {{"1", "A", "100"},
                      {"2", "", ""},
                      {"3", "A", "200"},
                      {"4", "", ""},
                      subtotal("300"),
                      {"5", "B", "50"},
                      {"6", "B", "25"},
                      subtotal("75")}},
        SubtotalCase{"AmountsInTheMillions",
                     {{"A", "1234567"},
                      {"A", "8765433"},
                      {"B", "999999999999"},
                      {"B", "1"},
                      {"C", "12345678"},
                      {"C", "87654321"}},
                     {{"1", "A", "1234567"},
                      {"2", "A", "8765433"},
                      subtotal("10000000"),
                      {"3", "B", "999999999999"},
                      {"4", "B", "1"},
                      subtotal("1000000000000"),
                      {"5", "C", "12345678"},
                      {"6", "C", "87654321"},
                      subtotal("99999999")}},
        SubtotalCase{"FractionsAndCellsThatAreNoNumber",
                     {{"A", "0.25"}, {"A", "abc"}, {"A", "0.5"}, {"B", "1,000"}, {"B", "-0.75"}},
                     {{"1", "A", "0.25"},
                      {"2", "A", "abc"},
                      {"3", "A", "0.5"},
                      subtotal("0.75"),
                      {"4", "B", "1,000"},
                      {"5", "B", "-0.75"},
                      subtotal("-0.75")}},
        // Lines after the last row to walk stay outside the subtotals.
        SubtotalCase{"WalkEndsAtTheLastRow",
                     {{"A", "1"}, {"A", "2"}, {"B", "3"}},
                     {{"1", "A", "1"}, {"2", "A", "2"}, subtotal("3"), {"3", "B", "3"}},
                     2},
        SubtotalCase{"EmptySlip", {}, {subtotal("0")}},
        SubtotalCase{
            "LastRowBeyondTheTable",
            {{"A", "1"}, {"A", "2"}},
            {{"1", "A", "1"}, {"2", "A", "2"}, {"3", "", ""}, {"4", "", ""}, {"5", "", ""}, subtotal("3")},
            99}),
    [](const ::testing::TestParamInfo<SubtotalCase>& info) { return std::string(info.param.name); });

// An amount that would take the sum out of range is left out, and the sum carries on from where it
// was: the first 900000000000000 is added, the second one and 1e40 count as 0, then 5 gives
// 900000000000005. Being a plain TEST, this runs under Subtotals, while the table's cases run
// under Cases/Subtotals.
TEST(Subtotals, AmountsTooLargeForTheSumCountAsZero) {
    SlipTable t = slipOf({{"A", "900000000000000"}, {"A", "900000000000000"}, {"A", "1e40"}, {"A", "5"}});
    slip::SYOKEI_MAKE(t, 4);
    EXPECT_EQ(t.cell(SlipCells::rui, 5), "計");
    EXPECT_EQ(t.cell(SlipCells::skin, 5), "900000000000005");
}

struct RuiCase {
    const char* name;
    std::vector<const char*> marks;
    bool categories;
};

TEST(RuiChk, TellsWhetherALineHasACategory) {
    // An empty mark and the half-width "@", "\" and "#" do not make a category; the other texts
    // here do, even a lone blank, so marks must not be trimmed first. Unlike SYOKEI_MAKE, RUI_CHK
    // looks past "\" and "#": the B after them still counts.
    const RuiCase cases[] = {
        {"no lines", {}, false},
        {"no marks", {"", "", ""}, false},
        {"only steering marks", {"@", "\\", "#", ""}, false},
        {"one category", {"", "A"}, true},
        {"category after the end of subtotals", {"\\", "#", "B"}, true},
        {"full-width at sign is a category", {"＠"}, true},
        {"a blank is a category", {" "}, true},
        {"category on a late line", {"", "", "", "", "", "", "", "", "", "Z"}, true},
    };
    for (const RuiCase& c : cases) {
        // Each line gets an amount of "1" so that slipOf does not take an empty mark for an empty
        // line and skip it.
        std::vector<Line> lines;
        for (const char* m : c.marks)
            lines.push_back({m, "1"});
        // The caption "類" of row 0 is no line.
        EXPECT_EQ(slip::RUI_CHK(slipOf(lines)), c.categories) << c.name;
    }
}

TEST(SlipTable, CopiesEveryRowAndColumnOfTheGrid) {
    const SlipTable from = slipOf({{"A", "1"}, {"B", "2"}}, 1);
    // Just the column count is passed; the row count comes from the source, where one caption row,
    // two lines and one spare make the 4 rows asserted next.
    const SlipTable copy(from, kCols);
    ASSERT_EQ(copy.rowCount(), 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < kCols; ++c)
            EXPECT_EQ(copy.cell(c, r), from.cell(c, r)) << r << "," << c;
    // Outside the table every cell is empty and cannot be written.
    SlipTable t(2, 2);
    t.setCell(2, 0, "x");
    t.setCell(0, 2, "x");
    EXPECT_EQ(t.cell(2, 0), "");
    EXPECT_EQ(t.cell(0, 2), "");
    EXPECT_EQ(t.cell(-1, 0), "");
    EXPECT_EQ(t.rowCount(), 2);
}

} // namespace
