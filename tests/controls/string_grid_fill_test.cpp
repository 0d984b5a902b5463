#include "controls/string_grid.h"
#include "test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QSignalSpy>
#include <algorithm>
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

// ---------------------------------------------------------------- texts asked for

// A text made from its place, so that any cell can be checked.
QString placeText(int col, int row) {
    return QString::number(col) + ":" + QString::number(row);
}

TEST(StringGridRowTexts, CellsAreAskedOfTheFunctionUntilAFillEndsIt) {
    controls::StringGrid grid(3);
    grid.setCells(1, 0, "caption");
    grid.setRowCount(3);
    grid.setCells(1, 1, "own cell");
    grid.setRowTexts(5, placeText);
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(
        shown(grid),
        (QVector<QStringList>{
            {"0:1", "1:1", "2:1"}, {"0:2", "1:2", "2:2"}, {"0:3", "1:3", "2:3"}, {"0:4", "1:4", "2:4"}}));
    // The cell it had is gone, the caption row stays its own, and no cell
    // outside the grid is asked for.
    EXPECT_EQ(grid.item(0, 1), nullptr);
    EXPECT_EQ(grid.cells(1, 0), "caption");
    const struct { int col, row; } outside[] = {{1, 5}, {1, -1}, {3, 1}, {-1, 1}};
    for (const auto& o : outside)
        EXPECT_EQ(grid.cells(o.col, o.row), "") << o.col << "," << o.row;
    // Texts are not kept in cells meanwhile.
    grid.setCells(1, 2, "typed");
    EXPECT_EQ(grid.cells(1, 2), "1:2");
    EXPECT_EQ(grid.item(1, 1), nullptr);
    // A fill ends it: cells are the grid's own again.
    fill(grid, 3, {{"a", "b"}});
    EXPECT_EQ(shown(grid), (QVector<QStringList>{{"1", "a", "b"}, {"2", "", ""}}));
    grid.setCells(1, 2, "typed");
    EXPECT_EQ(grid.cells(1, 2), "typed");
}

// A million rows cost what the rows shown cost: drawing asks only for them.
TEST(StringGridRowTexts, DrawingAsksOnlyForTheRowsShown) {
    controls::StringGrid grid(3);
    grid.resize(300, 200);
    int asked = 0, lastRowAsked = 0;
    grid.setRowTexts(1000001, [&](int col, int row) {
        ++asked;
        lastRowAsked = std::max(lastRowAsked, row);
        return placeText(col, row);
    });
    grid.show();
    grid.setCurrentCell(1, 500000);
    asked = 0;
    lastRowAsked = 0;
    grid.grab();
    const int rowsShown = 200 / (grid.defaultRowHeight() + 1) + 1;
    EXPECT_GT(asked, 0);
    EXPECT_LE(asked, 3 * (rowsShown + 1) * 2);
    EXPECT_GE(lastRowAsked, 500000);
    EXPECT_LE(lastRowAsked, 500000 + rowsShown);
}

// The copy key copies the current cell as it does from a grid of cells.
TEST(StringGridRowTexts, CopyKeyCopiesTheCurrentCell) {
    controls::StringGrid grid(3);
    grid.setRowTexts(5, placeText);
    grid.setCurrentCell(2, 3);
    QApplication::clipboard()->clear();
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, "c");
    QApplication::sendEvent(&grid, &copy);
    EXPECT_EQ(QApplication::clipboard()->text(), "2:3");
}

} // namespace
