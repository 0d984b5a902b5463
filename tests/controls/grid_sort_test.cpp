/*
 * Sorts small tables held as GridRows, and one real grid, and compares the whole result, so a
 * lost, doubled or misplaced row shows up as well as a wrong order. Each RowSort comes from
 * textSort, textSortEmptyKeyFirst or numericSort, and sortRows or sortGrid applies it. Row 0 holds
 * the captions and column 0 the row number, which goes along with its row unless the sort
 * renumbers. The fixture sets the default locale, which is shared by the whole process.
 */
#include "controls/grid_sort.h"
#include "controls/string_grid.h"
#include "test_support.h"

#include <QLocale>
#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>

using controls::GridRows;
using controls::RowSort;

namespace {

// The list windows' users read Japanese.
class GridSort : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan)); }
    // The default locale belongs to the whole process, so a Japanese one left set would reach
    // tests that run later in the same program.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

struct SortCase {
    const char* what;
    RowSort how;
    GridRows before;
    GridRows after;
};

const QStringList kCaptions = {"№", "key", "name"};

void runCases(const std::vector<SortCase>& cases) {
    for (const SortCase& c : cases) {
        GridRows rows = c.before;
        controls::sortRows(rows, c.how);
        EXPECT_EQ(rows, c.after) << c.what;
    }
}

// With textSort(1, 2, true) the key is column 1, sorting starts at row 2 and column 0 is numbered
// afresh from 1, the empty last row included. A row whose cells are all empty apart from its
// number counts as empty and keeps its place, whereas one that lacks the key but has a name is
// sorted, last or first as the case asks.
TEST_F(GridSort, TextSorts) {
    runCases({
        {"readings in collation order, the row without a key last",
         controls::textSort(1),
         {kCaptions, {"1", "ｻｸﾗ", "c"}, {"2", "", "x"}, {"3", "ｱｵｲ", "a"}, {"4", "", ""}},
         {kCaptions, {"3", "ｱｵｲ", "a"}, {"1", "ｻｸﾗ", "c"}, {"2", "", "x"}, {"4", "", ""}}},
        {"case does not count",
         controls::textSort(1),
         {kCaptions, {"1", "beta", "b"}, {"2", "Alpha", "a"}, {"3", "alpha2", "c"}},
         {kCaptions, {"2", "Alpha", "a"}, {"3", "alpha2", "c"}, {"1", "beta", "b"}}},
        {"the row without a key first",
         controls::textSortEmptyKeyFirst(1),
         {kCaptions, {"1", "ｻｸﾗ", "c"}, {"2", "", "x"}, {"3", "ｱｵｲ", "a"}},
         {kCaptions, {"2", "", "x"}, {"3", "ｱｵｲ", "a"}, {"1", "ｻｸﾗ", "c"}}},
        {"below a totals row, renumbered",
         controls::textSort(1, 2, true),
         {kCaptions, {"", "合計", "999"}, {"1", "ｻｸﾗ", "c"}, {"2", "ｱｵｲ", "a"}, {"", "", ""}},
         {kCaptions, {"", "合計", "999"}, {"1", "ｱｵｲ", "a"}, {"2", "ｻｸﾗ", "c"}, {"3", "", ""}}},
        {"equal keys keep their order",
         controls::textSort(1),
         {kCaptions, {"1", "b", "first"}, {"2", "a", ""}, {"3", "b", "second"}},
         {kCaptions, {"2", "a", ""}, {"1", "b", "first"}, {"3", "b", "second"}}},
        {"an empty row between used rows stays put, nothing doubled",
         controls::textSort(1),
         {kCaptions, {"1", "c", ""}, {"2", "", ""}, {"3", "a", ""}},
         {kCaptions, {"3", "a", ""}, {"2", "", ""}, {"1", "c", ""}}},
    });
}

// A key that isn't a whole number counts as 0, so 12.5 lands between -2 and 7 beside the empty key
// and the word, in their old order.
TEST_F(GridSort, NumericSorts) {
    runCases({
        {"values above two empty rows",
         controls::numericSort(1),
         {kCaptions, {"1", "1005", "a"}, {"2", "999", "b"}, {"3", "1001", "c"}, {"4", "", ""}, {"5", "", ""}},
         {kCaptions,
          {"2", "999", "b"},
          {"3", "1001", "c"},
          {"1", "1005", "a"},
          {"4", "", ""},
          {"5", "", ""}}},
        {"negative and zero rows are all kept, none doubled",
         controls::numericSort(1),
         {kCaptions, {"1", "20", "a"}, {"2", "-5", "b"}, {"3", "0", "c"}},
         {kCaptions, {"2", "-5", "b"}, {"3", "0", "c"}, {"1", "20", "a"}}},
        {"all negative: the lowest is kept too",
         controls::numericSort(1),
         {kCaptions, {"1", "-3", "a"}, {"2", "-10", "b"}, {"3", "-1", "c"}},
         {kCaptions, {"2", "-10", "b"}, {"1", "-3", "a"}, {"3", "-1", "c"}}},
        {"no key, a fraction and a word count as 0, in row order",
         controls::numericSort(1),
         {kCaptions,
          {"1", "7", "a"},
          {"2", "", "b"},
          {"3", "12.5", "c"},
          {"4", "abc", "d"},
          {"5", " -2", "e"}},
         {kCaptions,
          {"5", " -2", "e"},
          {"2", "", "b"},
          {"3", "12.5", "c"},
          {"4", "abc", "d"},
          {"1", "7", "a"}}},
        {"equal values keep their order",
         controls::numericSort(1),
         {kCaptions, {"1", "5", "first"}, {"2", "3", ""}, {"3", "5", "second"}},
         {kCaptions, {"2", "3", ""}, {"1", "5", "first"}, {"3", "5", "second"}}},
        {"an empty row between used rows stays put",
         controls::numericSort(1),
         {kCaptions, {"1", "3", "a"}, {"2", "", ""}, {"3", "1", "b"}},
         {kCaptions, {"3", "1", "b"}, {"2", "", ""}, {"1", "3", "a"}}},
        {"below a totals row, every row renumbered",
         controls::numericSort(1, 2, true),
         {kCaptions, {"", "99", "total"}, {"1", "30", "a"}, {"2", "10", "b"}, {"3", "", ""}},
         {kCaptions, {"", "99", "total"}, {"1", "10", "b"}, {"2", "30", "a"}, {"3", "", ""}}},
    });
}

// Whatever the values, the numeric sort is a permutation of the rows it
// takes, ordered by value and stable.
TEST_F(GridSort, NumericSortLosesAndDoublesNoRow) {
    // A fixed seed gives the same rows on each run, so a failing round can be repeated.
    QRandomGenerator random(20261214);
    for (int round = 0; round < 50; ++round) {
        GridRows rows = {kCaptions};
        const int n = random.bounded(1, 40);
        for (int i = 1; i <= n; ++i) {
            // About one key in six is empty and one in six is "0"; the others run from -5 to 5.
            // With so few values ties are common, which puts the stable order to the test.
            const int pick = random.bounded(6);
            const QString key = pick == 0   ? QString()
                                : pick == 1 ? QStringLiteral("0")
                                            : QString::number(random.bounded(-5, 6));
            // The name is never empty, since an empty row would keep its place and the plain sort
            // below would not match.
            rows << QStringList{QString::number(i), key, QStringLiteral("row%1").arg(i)};
        }
        GridRows sorted = rows;
        controls::sortRows(sorted, controls::numericSort(1));
        GridRows expected = rows;
        // toInt gives 0 for an empty key, as numericSort counts it, and starting at begin() + 1
        // leaves the captions on top.
        std::stable_sort(
            expected.begin() + 1, expected.end(),
            [](const QStringList& a, const QStringList& b) { return a[1].toInt() < b[1].toInt(); });
        ASSERT_EQ(sorted, expected) << "round " << round;
    }
}

TEST_F(GridSort, TheGridIsSortedInPlace) {
    controls::StringGrid grid(3);
    grid.setRowCount(5);
    // Row 2 counts as 0 and goes between -4 and 300; row 4 has only its number and stays at the
    // bottom.
    const GridRows before = {kCaptions, {"1", "300", "a"}, {"2", "", "b"}, {"3", "-4", "c"}, {"4", "", ""}};
    for (int r = 0; r < before.size(); ++r)
        for (int c = 0; c < 3; ++c)
            grid.setCells(c, r, before[r][c]);
    controls::sortGrid(grid, controls::numericSort(1));
    const GridRows after = {kCaptions, {"3", "-4", "c"}, {"2", "", "b"}, {"1", "300", "a"}, {"4", "", ""}};
    for (int r = 0; r < after.size(); ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(grid.cells(c, r), after[r][c]) << c << "," << r;
    EXPECT_EQ(grid.RowCount(), 5);
}

} // namespace
