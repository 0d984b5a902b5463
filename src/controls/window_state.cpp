// A window's files: its geometry read and applied at its opening and
// written at its close, its grid's column widths, and what it holds of a
// file whose read failed, which it never writes over.
#include "controls/window_state.h"

#include "controls/string_grid.h"
#include "controls/window_internal.h"
#include "platform/dialog_hook.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"

#include <QWidget>
#include <algorithm>

namespace controls {

using namespace window_internal;

platform::WindowGeometry windowGeometry(const QWidget* window, const QWidget* grid) {
    // A list made smaller to stand clear of its served window keeps its own
    // size in its file, the grid the height it has at that size.
    const QSize own = ownSizeOf(window);
    const QMargins margins = frameMargins(window);
    const int gridGrowth = own.height() - window->height();
    // A window as large as the screen keeps the place and size it has when
    // it is not: the file has nothing that tells "as large as the screen".
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        // ... in the frame it had then (a window as large as the screen may
        // have lost its borders).
        const CountedFrame* counted = countedFrameOf(window);
        const QRect normal = window->normalGeometry();
        QRect outer = normal.marginsAdded(counted && counted->told ? *counted->told : margins);
        // One opened as large as the screen was never framed at its own
        // size: the place and outer size it was given for that.
        if (counted && !counted->told && counted->placedOuter.isValid()) outer = counted->placedOuter;
        return {outer.top(),
                outer.left(),
                outer.width(),
                outer.height(),
                grid ? grid->width() - (window->width() - normal.width()) : 0,
                grid ? grid->height() - (window->height() - normal.height()) : 0};
    }
    const QSize outer = own + extentOf(margins);
    // Where the person left it, while it stands where the program put it.
    QPoint place = frameTopLeft(window, margins);
    if (const std::optional<QPoint> persons = personsPlaceWhileAt(window, place)) place = *persons;
    return {place.y(),
            place.x(),
            outer.width(),
            outer.height(),
            grid ? grid->width() : 0,
            grid ? grid->height() + gridGrowth : 0};
}

namespace {

// What a window or a grid holds of one of its files knows where it came
// from: the files whose read failed, with why, are kept on the object that
// holds what stood in for them, until a read of the file gives it anew.
const char* const kUnreadFiles = "mirusokaUnreadFiles";

void noteHeld(QObject* holder, const platform::ReadOrigin& origin, const QString& path) {
    QVariantMap unread = holder->property(kUnreadFiles).toMap();
    if (origin.unread())
        unread.insert(path, QVariantList{origin.error(), origin.cause()});
    else
        unread.remove(path);
    holder->setProperty(kUnreadFiles, unread);
}

// Of a holder whose values for path stood in for a read that failed: the
// notice that the file is left, with why; "" when they may be written.
QString unreadNotice(const QObject* holder, const QString& path) {
    const QVariantList failed = holder->property(kUnreadFiles).toMap().value(path).toList();
    if (failed.size() != 2) return QString();
    return platform::unreadFileLine(
        platform::ReadOrigin::failure(path, failed[0].toInt(), failed[1].toString()));
}

// False, the person told, where what the holder holds of path is not the file's.
bool mayWriteHeld(const QObject* holder, const QString& path) {
    const QString unread = unreadNotice(holder, path);
    if (!unread.isEmpty()) platform::showNotice(unread);
    return unread.isEmpty();
}

} // namespace

namespace {

void applyGeometry(QWidget* window, QWidget* grid, const platform::WindowGeometry& design,
                   const platform::WindowGeometry& g, const platform::GeometryGiven& given);

} // namespace

platform::GeometryGiven restoreWindowGeometry(QWidget* window, QWidget* grid, const QString& path,
                                              const platform::GeometryReadRules& rules) {
    platform::GeometryGiven given;
    const platform::WindowGeometry design = windowGeometry(window, grid);
    const platform::WindowGeometry g =
        platform::readGeometryFile(path, design, workAreaSize(), rules, &given);
    noteHeld(window, given.origin, path);
    applyGeometry(window, grid, design, g, given);
    return given;
}

platform::GeometryGiven restoreWindowGeometry(QWidget* window, QWidget* grid, const platform::SettingsRead& file,
                                              const platform::GeometryReadRules& rules) {
    platform::GeometryGiven given;
    const platform::WindowGeometry design = windowGeometry(window, grid);
    const platform::WindowGeometry g =
        platform::readGeometryFile(file, design, workAreaSize(), rules, &given);
    noteHeld(window, given.origin, file.path());
    applyGeometry(window, grid, design, g, given);
    return given;
}

namespace {

void applyGeometry(QWidget* window, QWidget* grid, const platform::WindowGeometry& design,
                   const platform::WindowGeometry& g, const platform::GeometryGiven& given) {
    const QPoint place(g.left, g.top);
    const QSize outer(g.width, g.height);
    const QRect fitted = fitInto(place, outer, workAreaFor(boundedRect(place, outer)));
    countedFrame(window).contentWidth.reset();
    countedFrame(window).placeGiven = given.place && place != QPoint(design.left, design.top);
    placeOuter(window, fitted, frameMargins(window));
    // A top that only passes the area's bottom stays the person's: a list
    // is made lower there when it is placed.
    const QRect area = workAreaFor(boundedRect(place, outer));
    const bool onlyLow = place.y() > fitted.top() && place.y() <= area.bottom();
    notePlacing(window, QPoint(personsPlaceIn(place, fitted, area).x(), onlyLow ? place.y() : fitted.top()),
                fitted.topLeft(), false);
    grid->resize(g.gridWidth, grid->height());
}

} // namespace

void applyStoredGridHeight(const QWidget* window, QWidget* grid, const QString& stored) {
    const int h = platform::geometryNumber(stored);
    if (h <= 50) return;
    const int area = workAreaSize().height();
    grid->resize(grid->width(), h > area ? std::max(0, area - window->height()) : h);
}

namespace {

bool reported(bool written, const QString& path) {
    if (!written) platform::showNotice(platform::unwrittenFileNotice(path));
    return written;
}

} // namespace

bool writeWindowGeometry(const QWidget* window, const QWidget* grid, const QString& path,
                         const QStringList& extraLines) {
    return writeWindowGeometry(window, windowGeometry(window, grid), path, extraLines);
}

bool writeWindowGeometry(const QWidget* window, const platform::WindowGeometry& geometry, const QString& path,
                         const QStringList& extraLines) {
    if (!mayWriteHeld(window, path)) return false;
    return reported(platform::writeGeometryFile(path, geometry, extraLines), path);
}

bool writeWindowGeometryIfChanged(const QWidget* window, const QWidget* grid, const QString& path,
                                  const QStringList& extraLines) {
    if (!mayWriteHeld(window, path)) return false;
    const platform::WindowGeometry g = windowGeometry(window, grid);
    if (!platform::geometryDiffers(path, g, extraLines)) return true;
    QStringList written;
    for (const QString& line : extraLines)
        if (!line.endsWith(QLatin1Char('='))) written << line;
    return reported(platform::writeGeometryFile(path, g, written), path);
}

bool writeWindowGeometryIfChanged(const QWidget* window, const QWidget* grid, platform::SettingsRead& held,
                                  const QStringList& extraLines) {
    if (held.unread()) {
        held.tellUnread();
        return false;
    }
    const platform::WindowGeometry g = windowGeometry(window, grid);
    if (held.found() && !platform::geometryDiffersFrom(held.bytes(), g, extraLines)) return true;
    QStringList written;
    for (const QString& line : extraLines)
        if (!line.endsWith(QLatin1Char('='))) written << line;
    const QStringList lines = platform::geometryLines(g, written);
    const platform::LinesWrite write = platform::writeHeldLines(held.path(), lines, held.origin());
    if (!write) {
        platform::showNotice(platform::writeFailureNotice(write));
        return false;
    }
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += platform::toCp932(line) + "\r\n";
    held = platform::SettingsRead::fromBytes(held.path(), bytes);
    return true;
}

bool writeWindowPosition(const QWidget* window, const QString& path) {
    if (!mayWriteHeld(window, path)) return false;
    const platform::WindowGeometry g = windowGeometry(window, nullptr);
    return reported(platform::writeLinesCp932(path, {QStringLiteral("[TOP]=") + QString::number(g.top),
                                                     QStringLiteral("[LEFT]=") + QString::number(g.left)}),
                    path);
}

bool writeGridWidths(const StringGrid& grid, const QString& path) {
    if (!mayWriteHeld(&grid, path)) return false;
    QVector<int> widths;
    for (int c = 0; c < grid.ColCount(); ++c)
        widths << grid.colWidth(c);
    return reported(platform::writeCellWidthFile(path, widths), path);
}

void readGridWidths(StringGrid& grid, const QString& path, int columns, const QVector<int>& defaults) {
    columns = std::min(columns, grid.ColCount());
    const platform::CellWidthRead read = platform::readCellWidthFile(path, columns, kWidestStoredColumn);
    noteHeld(&grid, read.origin, path);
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
    noteHeld(&grid, read.origin, path);
    if (read.status != platform::CellWidthRead::Status::Applied || read.widths.size() != grid.ColCount())
        return false;
    for (int c = 0; c < grid.ColCount(); ++c)
        grid.setColWidth(c, read.widths[c]);
    return true;
}

} // namespace controls
