#pragma once
// What the list windows share: their grid filling the window with rows to
// its bottom, the activation step that runs also without a window
// manager, and the bar that marks a grid's current row.
#include <QColor>
#include <functional>

class QPainter;
class QRect;
class QWidget;

namespace controls {

class StringGrid;

// FRESIZE: the grid fills the window from its top left corner, less
// rightMargin pixels on the right, and gets rows down to its bottom.
void FRESIZE(QWidget* window, StringGrid& grid, int rightMargin, int extraRows = 0,
             bool numberNewRows = false);
// Rows are added until they reach the grid's bottom, extraRows more than
// fit; the new rows are numbered in column 0 when numberNewRows.
void growRowsToHeight(StringGrid& grid, int extraRows = 0, bool numberNewRows = false);

// Runs activate at every activation of window and, once the events of a
// show are done, when dueAfterShow still holds: without a window manager
// no activation may come.
void watchActivation(QWidget* window, std::function<void()> activate, std::function<bool()> dueAfterShow);

// The current row's bar in a cell: bar filled inside the cell less inset
// pixels on each side, outlined white.
void drawRowBar(QPainter& canvas, const QRect& cell, const QColor& bar, int inset);

} // namespace controls
