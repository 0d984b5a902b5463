#pragma once
// A secondary window's geometry and its main grid's column widths, read at
// creation and written at close through the files of platform/window_files.h.
#include "platform/window_files.h"

#include <QSize>
#include <QString>
#include <QVector>

class QWidget;

namespace controls {

class StringGrid;

// The primary screen's desktop less the task bar.
QSize workAreaSize();

// Position and size of the window, size of its grid.
platform::WindowGeometry windowGeometry(const QWidget* window, const QWidget* grid);

// Reads the file over the window's present place and size (the design
// ones) and applies it; the grid height stays for the window to set.
void restoreWindowGeometry(QWidget* window, QWidget* grid, const QString& path);
// Once a window is on screen: moves it so that its frame (title bar
// included) starts inside the work area; some window managers place a
// window at its client position and push the title bar off the screen.
void keepFrameInWorkArea(QWidget* window);
// The same for a window just shown: the window manager frames it some time
// later, the longer the busier the machine, so the check is made a few
// times over the first second.
void keepFrameInWorkAreaWhenFramed(QWidget* window);

// The width of a grid that shows its shown columns (each with its grid
// line) and a vertical scroll bar.
int gridWidthForShownColumns(const StringGrid& grid);
// The grid that wide; the window as wide as the grid, within the work area.
void fitWindowToGridColumns(QWidget* window, StringGrid* grid);

// Rewrites the file only when a value differs; false when that failed.
bool writeWindowGeometryIfChanged(const QWidget* window, const QWidget* grid, const QString& path);

// The widths of every column of the grid.
bool writeGridWidths(const StringGrid& grid, const QString& path);

// Columns 0 .. columns-1 from the file; a file holding a width no column
// can take gives the defaults instead; a missing or short file leaves the
// columns it does not cover as they are.
void readGridWidths(StringGrid& grid, const QString& path, int columns, const QVector<int>& defaults);
// Every column from the file, or nothing and false when the file does not
// hold a good width for each of them.
bool readAllGridWidths(StringGrid& grid, const QString& path);

} // namespace controls
