#include "controls/window_state.h"

#include "controls/string_grid.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace controls {

QSize workAreaSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize(1024, 768);
}

platform::WindowGeometry windowGeometry(const QWidget* window, const QWidget* grid) {
    return {window->y(), window->x(), window->width(), window->height(), grid->width(), grid->height()};
}

void restoreWindowGeometry(QWidget* window, QWidget* grid, const QString& path) {
    const platform::WindowGeometry g =
        platform::readGeometryFile(path, windowGeometry(window, grid), workAreaSize());
    window->move(g.left, g.top);
    window->resize(g.width, g.height);
    grid->resize(g.gridWidth, grid->height());
}

void keepFrameInWorkArea(QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (frame.top() >= area.top() && frame.left() >= area.left()) return;
    window->move(std::max(frame.left(), area.left()), std::max(frame.top(), area.top()));
}

int gridWidthForShownColumns(const StringGrid& grid) {
    int width = 2 + grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int c = 0; c < grid.ColCount(); ++c)
        if (grid.colWidth(c) > 0) width += grid.colWidth(c) + 1;
    return width;
}

void fitWindowToGridColumns(QWidget* window, StringGrid* grid) {
    const int gridWidth = gridWidthForShownColumns(*grid);
    if (grid->width() != gridWidth) grid->resize(gridWidth, grid->height());
    const int windowWidth = std::min(gridWidth + 1, workAreaSize().width());
    if (window->width() != windowWidth) window->resize(windowWidth, window->height());
}

void keepFrameInWorkAreaWhenFramed(QWidget* window) {
    for (int ms : {100, 400, 1200})
        QTimer::singleShot(ms, window, [window] { keepFrameInWorkArea(window); });
}

bool writeWindowGeometryIfChanged(const QWidget* window, const QWidget* grid, const QString& path) {
    const platform::WindowGeometry g = windowGeometry(window, grid);
    return !platform::geometryDiffers(path, g) || platform::writeGeometryFile(path, g);
}

bool writeGridWidths(const StringGrid& grid, const QString& path) {
    QVector<int> widths;
    for (int c = 0; c < grid.ColCount(); ++c)
        widths << grid.colWidth(c);
    return platform::writeCellWidthFile(path, widths);
}

void readGridWidths(StringGrid& grid, const QString& path, int columns, const QVector<int>& defaults) {
    const platform::CellWidthRead read =
        platform::readCellWidthFile(path, std::min(columns, grid.ColCount()), workAreaSize().width());
    const QVector<int>& widths =
        read.status == platform::CellWidthRead::Status::Rejected ? defaults : read.widths;
    for (int c = 0; c < widths.size() && c < grid.ColCount(); ++c)
        grid.setColWidth(c, widths[c]);
}

bool readAllGridWidths(StringGrid& grid, const QString& path) {
    const platform::CellWidthRead read =
        platform::readCellWidthFile(path, grid.ColCount(), workAreaSize().width());
    if (read.status != platform::CellWidthRead::Status::Applied || read.widths.size() != grid.ColCount())
        return false;
    for (int c = 0; c < grid.ColCount(); ++c)
        grid.setColWidth(c, read.widths[c]);
    return true;
}

} // namespace controls
