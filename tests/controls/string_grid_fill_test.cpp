#include "controls/string_grid.h"
#include "test_support.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Every cell of rows 1.. as the grid answers it.
QVector<QStringList> shown(const controls::StringGrid& grid) {
    QVector<QStringList> rows;
    for (int r = 1; r < grid.RowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < grid.ColCount(); ++c)
            row << grid.cells(c, r);
        rows << row;
    }
    return rows;
}

// Fills the grid with the given lines, numbered in column 0, and empty rows
// after them up to rowsIncludingCaption.
void fill(controls::StringGrid& grid, int rowsIncludingCaption, const QVector<QStringList>& lines) {
    grid.setAllCells(rowsIncludingCaption, [&lines](int col, int row) {
        if (col == 0) return QString::number(row);
        return row <= lines.size() ? lines[row - 1][col - 1] : QString();
    });
}

struct FillCase {
    const char* what;
    int rows; // including the caption row
    QVector<QStringList> lines;
    QVector<QStringList> expected;
};

// One grid takes the fills one after another, as a list window refilled by
// successive searches: what a fill leaves must never show through the next.
TEST(StringGridFill, EachFillShowsOnlyItsOwnTexts) {
    controls::StringGrid grid(3);
    grid.setCells(1, 0, "caption");
    const std::vector<FillCase> cases = {
        {"into a new grid", 4, {{"a", "b"}, {"c", ""}}, {{"1", "a", "b"}, {"2", "c", ""}, {"3", "", ""}}},
        {"more rows, texts replaced and emptied",
         5,
         {{"", "x"}, {"c", "d"}, {"e", "f"}},
         {{"1", "", "x"}, {"2", "c", "d"}, {"3", "e", "f"}, {"4", "", ""}}},
        {"fewer rows", 3, {{"g", "h"}}, {{"1", "g", "h"}, {"2", "", ""}}},
        {"nothing found", 3, {}, {{"1", "", ""}, {"2", "", ""}}},
        {"grown again after emptying", 3, {{"i", "j"}, {"k", "l"}}, {{"1", "i", "j"}, {"2", "k", "l"}}},
    };
    for (const FillCase& c : cases) {
        fill(grid, c.rows, c.lines);
        EXPECT_EQ(grid.RowCount(), c.rows) << c.what;
        EXPECT_EQ(shown(grid), c.expected) << c.what;
        EXPECT_EQ(grid.cells(1, 0), "caption") << c.what;
    }
}

TEST(StringGridFill, ViewModelAnswersTheNewTextsAndAnEmptyCellHasNoItem) {
    controls::StringGrid grid(3);
    fill(grid, 3, {{"a", ""}, {"b", "c"}});
    EXPECT_EQ(grid.model()->data(grid.model()->index(1, 2)).toString(), "c");
    EXPECT_EQ(grid.item(0, 2), nullptr);
    fill(grid, 3, {{"a", "z"}, {"b", "y"}});
    EXPECT_EQ(grid.model()->data(grid.model()->index(1, 2)).toString(), "y");
    EXPECT_EQ(grid.model()->data(grid.model()->index(0, 2)).toString(), "z");
}

TEST(StringGridFill, ACellThatExistsKeepsAllButItsText) {
    controls::StringGrid grid(2);
    grid.setRowCount(2);
    grid.setCells(1, 1, "old");
    grid.item(0, 1)->setData(Qt::UserRole, 7);
    fill(grid, 2, {{"new"}});
    ASSERT_NE(grid.item(0, 1), nullptr);
    EXPECT_EQ(grid.item(0, 1)->text(), "new");
    EXPECT_EQ(grid.item(0, 1)->data(Qt::UserRole).toInt(), 7);
}

// The owner learns of the fill as a whole, not cell by cell.
TEST(StringGridFill, NoSignalPerCell) {
    controls::StringGrid grid(3);
    fill(grid, 3, {{"a", "b"}, {"c", "d"}});
    QSignalSpy changed(&grid, &QTableWidget::itemChanged);
    QSignalSpy modelChanged(grid.model(), &QAbstractItemModel::dataChanged);
    fill(grid, 3, {{"e", "f"}, {"g", "h"}});
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(modelChanged.count(), 0);
    EXPECT_EQ(grid.cells(2, 2), "h");
}

} // namespace
