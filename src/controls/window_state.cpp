#include "controls/window_state.h"

#include "controls/string_grid.h"
#include "platform/dialog_hook.h"
#include "platform/text_file.h"

#include <QApplication>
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

QSize frameExtent(const QWidget* window) {
    const auto extent = [](const QWidget* w) { return w->frameGeometry().size() - w->size(); };
    if (extent(window) != QSize(0, 0)) return extent(window);
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w != window && w->isVisible() && (type == Qt::Window || type == Qt::Dialog) &&
            extent(w) != QSize(0, 0))
            return extent(w);
    }
    return QSize(0, 0);
}

platform::WindowGeometry windowGeometry(const QWidget* window, const QWidget* grid) {
    const QSize outer = window->size() + frameExtent(window);
    return {window->y(),
            window->x(),
            outer.width(),
            outer.height(),
            grid ? grid->width() : 0,
            grid ? grid->height() : 0};
}

void restoreWindowGeometry(QWidget* window, QWidget* grid, const QString& path,
                           const platform::GeometryReadRules& rules) {
    const platform::WindowGeometry g =
        platform::readGeometryFile(path, windowGeometry(window, grid), workAreaSize(), rules);
    const QSize frame = frameExtent(window);
    window->move(g.left, g.top);
    window->resize(g.width - frame.width(), g.height - frame.height());
    grid->resize(g.gridWidth, grid->height());
}

void applyStoredGridHeight(const QWidget* window, QWidget* grid, const QString& stored) {
    const int h = platform::geometryNumber(stored);
    if (h <= 50) return;
    const int area = workAreaSize().height();
    grid->resize(grid->width(), h > area ? std::max(0, area - window->height()) : h);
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

namespace {

bool reported(bool written, const QString& path) {
    if (!written) platform::showNotice(platform::unwrittenFileNotice(path));
    return written;
}

} // namespace

bool writeWindowGeometry(const QWidget* window, const QWidget* grid, const QString& path,
                         const QStringList& extraLines) {
    return reported(platform::writeGeometryFile(path, windowGeometry(window, grid), extraLines), path);
}

bool writeWindowGeometryIfChanged(const QWidget* window, const QWidget* grid, const QString& path,
                                  const QStringList& extraLines) {
    const platform::WindowGeometry g = windowGeometry(window, grid);
    if (!platform::geometryDiffers(path, g, extraLines)) return true;
    QStringList written;
    for (const QString& line : extraLines)
        if (!line.endsWith(QLatin1Char('='))) written << line;
    return reported(platform::writeGeometryFile(path, g, written), path);
}

bool writeWindowPosition(const QWidget* window, const QString& path) {
    return reported(
        platform::writeLinesCp932(path, {QStringLiteral("[TOP]=") + QString::number(window->y()),
                                         QStringLiteral("[LEFT]=") + QString::number(window->x())}),
        path);
}

bool writeGridWidths(const StringGrid& grid, const QString& path) {
    QVector<int> widths;
    for (int c = 0; c < grid.ColCount(); ++c)
        widths << grid.colWidth(c);
    return reported(platform::writeCellWidthFile(path, widths), path);
}

void readGridWidths(StringGrid& grid, const QString& path, int columns, const QVector<int>& defaults) {
    columns = std::min(columns, grid.ColCount());
    const platform::CellWidthRead read = platform::readCellWidthFile(path, columns, kWidestStoredColumn);
    if (read.status == platform::CellWidthRead::Status::Missing) return;
    const bool whole =
        read.status == platform::CellWidthRead::Status::Applied && read.widths.size() == columns;
    const QVector<int>& widths = whole ? read.widths : defaults;
    for (int c = 0; c < widths.size() && c < grid.ColCount(); ++c)
        grid.setColWidth(c, widths[c]);
}

bool readAllGridWidths(StringGrid& grid, const QString& path) {
    const platform::CellWidthRead read =
        platform::readCellWidthFile(path, grid.ColCount(), kWidestStoredColumn);
    if (read.status != platform::CellWidthRead::Status::Applied || read.widths.size() != grid.ColCount())
        return false;
    for (int c = 0; c < grid.ColCount(); ++c)
        grid.setColWidth(c, read.widths[c]);
    return true;
}

} // namespace controls
