// Frozen columns and lines of the string grid: they stay while the grid
// scrolls, show the texts the grid asks for as they change, keep a cell
// the cursor moves to out from under them, and pass clicks on to the grid.
#include "controls/string_grid.h"
#include "test_support.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

struct Frozen {
    controls::StringGrid grid{20};
    QVector<QStringList> rows;
    Frozen() {
        grid.resize(400, 300);
        for (int r = 0; r < 60; ++r) {
            QStringList row;
            for (int c = 0; c < 20; ++c)
                row << QString("%1:%2").arg(c).arg(r);
            rows << row;
        }
        grid.setRowTexts(60, [this](int c, int r) { return rows[r][c]; });
        for (int c = 0; c < 20; ++c)
            grid.setColWidth(c, 60);
        grid.setColWidth(5, -1);
        grid.freezePanes(3, 1);
        grid.OnSelectCell = [](int col, int row) { return col >= 3 && row >= 2; };
        grid.show();
        QApplication::processEvents();
    }
    // The frozen panes: left columns, top line, their corner.
    QList<QTableView*> panes() const {
        return grid.findChildren<QTableView*>(QString(), Qt::FindDirectChildrenOnly);
    }
    QTableView* left() const { return panes().at(0); }
    QTableView* top() const { return panes().at(1); }
};

TEST(StringGridFrozenPanes, PanesCoverTheFrozenPartAndFollowTheScroll) {
    Frozen f;
    ASSERT_EQ(f.panes().size(), 3);
    EXPECT_EQ(f.left()->width(), 3 * 61);
    EXPECT_EQ(f.top()->height(), f.grid.defaultRowHeight() + 1);
    // The left pane shows only the frozen columns, the top only the first line.
    EXPECT_FALSE(f.left()->isColumnHidden(2));
    EXPECT_TRUE(f.left()->isColumnHidden(3));
    EXPECT_TRUE(f.top()->isColumnHidden(5));
    f.grid.verticalScrollBar()->setValue(200);
    f.grid.horizontalScrollBar()->setValue(150);
    EXPECT_EQ(f.left()->verticalScrollBar()->value(), 200);
    EXPECT_EQ(f.top()->horizontalScrollBar()->value(), 150);
    // A width set later reaches the panes.
    f.grid.setColWidth(1, 90);
    EXPECT_EQ(f.left()->width(), 61 + 91 + 61);
}

TEST(StringGridFrozenPanes, ACellMovedToIsNotLeftUnderAPane) {
    Frozen f;
    f.grid.setCurrentCell(19, 40);
    // The top pane still shows the frozen line, not the current one.
    EXPECT_EQ(f.top()->indexAt(QPoint(5, 5)).row(), 0);
    EXPECT_EQ(f.top()->verticalScrollBar()->value(), 0);
    f.grid.setCurrentCell(3, 2);
    const QRect cell = f.grid.visualRect(f.grid.model()->index(1, 3));
    EXPECT_GE(cell.left(), f.left()->width());
    EXPECT_GE(cell.top(), f.top()->height());
}

TEST(StringGridFrozenPanes, ClicksOnAPaneMoveTheCurrentCellAlongIt) {
    Frozen f;
    f.grid.setCurrentCell(7, 4);
    const QRect inLeft = f.left()->visualRect(f.left()->model()->index(9, 1));
    QMouseEvent press(QEvent::MouseButtonPress, inLeft.center(),
                      f.left()->viewport()->mapToGlobal(inLeft.center()), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(f.left()->viewport(), &press);
    EXPECT_EQ(f.grid.Row(), 10);
    EXPECT_EQ(f.grid.Col(), 7);
    const QRect inTop = f.top()->visualRect(f.top()->model()->index(0, 8));
    QMouseEvent onTop(QEvent::MouseButtonPress, inTop.center(),
                      f.top()->viewport()->mapToGlobal(inTop.center()), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(f.top()->viewport(), &onTop);
    EXPECT_EQ(f.grid.Row(), 10);
    EXPECT_EQ(f.grid.Col(), 8);
}

// A long fill hands the panes no change per line: their headers would
// place every line again after each one.
TEST(StringGridFrozenPanes, ALongFillResizesNoPaneLine) {
    Frozen f;
    int resized = 0;
    for (QTableView* pane : f.panes())
        QObject::connect(pane->verticalHeader(), &QHeaderView::sectionResized, [&resized] { ++resized; });
    f.grid.setRowTexts(5000, [](int c, int r) { return QString("%1:%2").arg(c).arg(r); });
    QApplication::processEvents();
    EXPECT_EQ(resized, 0);
    for (QTableView* pane : f.panes())
        EXPECT_EQ(pane->model()->rowCount(), 4999);
    // The lines of the left pane follow the grid's as it scrolls to the end.
    f.grid.setCurrentCell(3, 4999);
    QApplication::processEvents();
    EXPECT_EQ(f.left()->verticalScrollBar()->value(), f.grid.verticalScrollBar()->value());
    EXPECT_EQ(f.left()->rowViewportPosition(4998), f.grid.rowViewportPosition(4998));
    EXPECT_EQ(f.top()->indexAt(QPoint(5, 5)).row(), 0);
}

} // namespace
