// The list windows' shared steps: the grid filling its window with rows to
// the bottom, the activation that comes also without a window manager, and
// the bar of the current row.
#include "controls/list_window.h"

#include "controls/string_grid.h"
#include "test_support.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QShowEvent>
#include <QTest>
#include <QWidget>

namespace {

struct GrowCase {
    const char* what;
    int gridHeight, rowHeight, rowsBefore, extraRows;
    bool number;
    int rowsAfter;
    QStringList numbers; // column 0 of rows 1.. afterwards
};

TEST(ListWindow, RowsGrowToTheGridsBottom) {
    // A row takes its height and one line; one more row than fits whole.
    const GrowCase cases[] = {
        {"grows to fit", 100, 19, 2, 0, false, 6, {"", "", "", "", ""}},
        {"one more than fits", 100, 19, 2, 1, false, 7, {"", "", "", "", "", ""}},
        {"new rows numbered", 100, 19, 3, 0, true, 6, {"", "", "3", "4", "5"}},
        {"exactly fitting rows stay", 100, 19, 6, 0, true, 6, {"", "", "", "", ""}},
        {"more rows than fit are kept", 60, 19, 9, 3, true, 9, {"", "", "", "", "", "", "", ""}},
    };
    for (const GrowCase& c : cases) {
        SCOPED_TRACE(c.what);
        controls::StringGrid grid(2);
        grid.setDefaultRowHeight(c.rowHeight);
        grid.setRowCount(c.rowsBefore);
        grid.resize(200, c.gridHeight);
        controls::growRowsToHeight(grid, c.extraRows, c.number);
        EXPECT_EQ(grid.RowCount(), c.rowsAfter);
        QStringList numbers;
        for (int r = 1; r < grid.RowCount(); ++r)
            numbers << grid.cells(0, r);
        EXPECT_EQ(numbers, c.numbers);
    }
}

TEST(ListWindow, GridFillsTheWindowLessItsMargin) {
    QWidget window;
    window.resize(300, 200);
    controls::StringGrid grid(2, &window);
    grid.setDefaultRowHeight(19);
    grid.setGeometry(5, 7, 40, 40);
    grid.setRowCount(2);
    controls::FRESIZE(&window, grid, 3, 1, true);
    EXPECT_EQ(grid.geometry(), QRect(0, 0, 297, 200));
    EXPECT_EQ(grid.RowCount(), 200 / 20 + 2);
    EXPECT_EQ(grid.cells(0, grid.RowCount() - 1), QString::number(grid.RowCount() - 1));
    // A window narrower than its margin leaves the grid no width.
    window.resize(2, 200);
    controls::FRESIZE(&window, grid, 3);
    EXPECT_EQ(grid.width(), 0);
}

TEST(ListWindow, ActivationRunsOnEveryActivateAndAfterAShowWhileDue) {
    QWidget window;
    int runs = 0;
    bool due = true;
    controls::watchActivation(
        &window, [&] { ++runs; }, [&] { return due; });
    // A show that no activation follows, as without a window manager.
    QShowEvent shown;
    QApplication::sendEvent(&window, &shown);
    EXPECT_EQ(runs, 0);
    // Once the show's events are done.
    QTest::qWait(20);
    EXPECT_EQ(runs, 1);
    due = false;
    QApplication::sendEvent(&window, &shown);
    QTest::qWait(20);
    EXPECT_EQ(runs, 1);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&window, &activate);
    EXPECT_EQ(runs, 2);
}

TEST(ListWindow, ADestroyedWindowIsNotActivatedAfterItsShow) {
    int runs = 0;
    {
        QWidget window;
        controls::watchActivation(
            &window, [&] { ++runs; }, [] { return true; });
        window.show();
    }
    QTest::qWait(20);
    EXPECT_EQ(runs, 0);
}

TEST(ListWindow, RowBarFillsTheCellLessItsInsetWithAWhiteEdge) {
    for (const int inset : {1, 4}) {
        SCOPED_TRACE(inset);
        QImage image(60, 30, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            QPainter canvas(&image);
            // Whatever the painter held before is not what the bar shows.
            canvas.setBrush(Qt::blue);
            canvas.setPen(Qt::red);
            controls::drawRowBar(canvas, QRect(10, 5, 40, 20), Qt::yellow, inset);
            // The painter is left as it was.
            EXPECT_EQ(canvas.brush().color(), QColor(Qt::blue));
            EXPECT_EQ(canvas.pen().color(), QColor(Qt::red));
        }
        EXPECT_EQ(image.pixelColor(30, 15), QColor(Qt::yellow));
        EXPECT_EQ(image.pixelColor(10 + inset, 15), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(5, 15), QColor(Qt::black));
    }
}

} // namespace
