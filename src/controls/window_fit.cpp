// Every window whole in the work area of the screen it is on: fitted into
// it by its outer rectangle, a list beside the window it serves, and placed
// again while the window manager frames a window just shown.
#include "controls/window_internal.h"

#include "controls/string_grid.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace controls {

using namespace window_internal;

QSize workAreaSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize(1024, 768);
}

namespace window_internal {

QRect boundedRect(const QPoint& topLeft, const QSize& size) {
    constexpr int kFar = 1 << 24;
    return {QPoint(std::clamp(topLeft.x(), -kFar, kFar), std::clamp(topLeft.y(), -kFar, kFar)),
            size.boundedTo(QSize(kFar, kFar))};
}

} // namespace window_internal

QRect fitInto(const QPoint& frameTopLeft, const QSize& outerSize, const QRect& area) {
    const QSize size = outerSize.boundedTo(area.size()).expandedTo(QSize(0, 0));
    const int left = std::clamp(frameTopLeft.x(), area.left(), area.left() + area.width() - size.width());
    const int top = std::clamp(frameTopLeft.y(), area.top(), area.top() + area.height() - size.height());
    return {QPoint(left, top), size};
}

QRect workAreaFor(const QRect& outer) {
    const QScreen* best = nullptr;
    qint64 most = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const qint64 on = covered(outer, screen->geometry());
        if (on > most) {
            most = on;
            best = screen;
        }
    }
    if (!best) best = QGuiApplication::primaryScreen();
    return best ? best->availableGeometry() : QRect(0, 0, 1024, 768);
}

namespace {

// A size taken from an outer size with another frame than the window's
// now is taken anew, a list made smaller with its own size; a window as
// large as the screen is the window manager's to size.
void recountFrame(QWidget* window, const QMargins& margins, ListPlacing* placing) {
    CountedFrame* counted = countedFrameOf(window);
    if (!counted || !counted->margins || *counted->margins == margins) return;
    QSize grown = extentOf(*counted->margins) - extentOf(margins);
    counted->margins = margins;
    if (counted->clientSized) return;
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    // Its own width, taken anew: cut to the work area with the frame it
    // has now, as at an opening where that frame is known at once.
    if (counted->contentWidth && counted->placedWidth == window->width())
        grown.setWidth(*counted->contentWidth - window->width());
    const bool smaller = placing && placing->madeSmaller.isValid() && placing->madeSmaller == window->size();
    if (counted->personsPlace && counted->programsHeight == window->height())
        counted->programsHeight += grown.height();
    window->resize(window->size() + grown);
    if (smaller) {
        placing->ownSize += grown;
        placing->madeSmaller = window->size();
    }
}

} // namespace

void keepFrameInWorkArea(QWidget* window) {
    // A window as large as the screen is the window manager's to place.
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    const QMargins margins = frameMargins(window);
    // A window sized by its client, not framed yet: a frame guessed would
    // cut or move it for nothing. Placed once framed.
    if (CountedFrame& counted = countedFrame(window); counted.clientSized && platformFramesWindows() &&
                                                      !assumedMargins() && reportedMargins(window).isNull()) {
        counted.place = frameTopLeft(window, margins);
        counted.placePending = true;
        return;
    }
    const QSize extent = extentOf(margins);
    ListPlacing* placing = listPlacingOf(window);
    // Placed from where the person left it: the place it stands at, unless
    // the program put it there, away from the person's.
    QPoint place = frameTopLeft(window, margins);
    if (const std::optional<QPoint> persons = personsPlaceWhileAt(window, place)) place = *persons;
    recountFrame(window, margins, placing);
    // A list made smaller earlier is placed from its own size again: the
    // room beside its window may have grown since.
    const QSize own = ownSizeOf(window);
    const QSize outer = own + extent;
    const QRect area = workAreaFor(boundedRect(place, outer));
    QRect fitted = fitInto(place, outer, area);
    bool madeSmaller = false;
    const QSize smallest = placing ? placing->smallest() : QSize();
    if (placing) {
        placing->madeSmaller = QSize();
        // A list that passes the area's bottom at the person's place keeps
        // that place, made lower, down to the least height it works at.
        if (smallest.isValid() && fitted.top() < place.y() && fitted.height() == outer.height()) {
            const int room = area.bottom() + 1 - place.y() - extent.height();
            const int lower = std::min(room, placing->whole(room));
            if (lower >= smallest.height()) {
                fitted =
                    QRect(QPoint(fitted.left(), place.y()), QSize(fitted.width(), lower + extent.height()));
                madeSmaller = true;
            }
        }
    }
    // The person's place, inside the work area but for a left that the
    // window passes the area's side from only by its width.
    const QPoint persons = personsPlaceIn(place, fitted, area);
    if (placing) {
        if (std::optional<ServedWindow> served = placing->served()) {
            // A palette that drives the list leaves in view what it fills.
            if (const QWidget* front = shownFrontOf(window))
                if (const ListPlacing* frontPlacing = listPlacingOf(front))
                    if (const std::optional<ServedWindow> filled = frontPlacing->served())
                        served->fields += filled->fields;
            // Where it stands now, made smaller perhaps, on the screen.
            const QRect standing = window->isVisible() ? outerRect(window) : QRect();
            QRect placed =
                placeBeside(fitted, *served, area, smallest.isValid() ? smallest + extent : QSize(),
                            area.contains(standing) ? standing : QRect(), countedFrame(window).placeGiven);
            madeSmaller = madeSmaller || placed.size() != fitted.size();
            // Lower, at a height where no row of its list is cut.
            if (madeSmaller && placed.height() < fitted.height())
                placed.setHeight(std::min(placed.height(), placing->whole(placed.height() - extent.height()) +
                                                               extent.height()));
            fitted = placed;
        }
    }
    placeOuter(window, fitted, margins);
    if (madeSmaller) {
        placing->ownSize = own;
        placing->madeSmaller = window->size();
    }
    notePlacing(window, persons, fitted.topLeft(), madeSmaller);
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
    keepContentWidth(window, gridWidth + 1);
    if (window->width() == windowWidth) return;
    window->resize(windowWidth, window->height());
    countedFrame(window).placedWidth = windowWidth;
    if (window->isVisible()) keepFrameInWorkArea(window);
}

void keepContentWidth(QWidget* window, int width) {
    CountedFrame& counted = countedFrame(window);
    counted.contentWidth = width;
    counted.placedWidth = window->width();
}

namespace {

// The program placed the window with the frame it has now, and it stands
// elsewhere since, or at another height: whoever moved it there, the window
// manager framing it is done with it, so it was the person.
bool movedSincePlacedWithItsFrame(const QWidget* window) {
    const CountedFrame* counted = countedFrameOf(window);
    if (!counted || !counted->margins || counted->placePending || !counted->placedOuter.isValid())
        return false;
    const bool framed = assumedMargins() || !platformFramesWindows() || !reportedMargins(window).isNull();
    const QMargins margins = frameMargins(window);
    if (!framed || *counted->margins != margins) return false;
    const QRect placed = counted->placedOuter;
    const QPoint standing = frameTopLeft(window, margins);
    return standing != placed.topLeft() || window->height() != placed.height() - extentOf(margins).height();
}

// The window has again a size it had before one of the program's placings
// since it was shown, other than the one it was placed at; or, placed at
// the same size, it stands again where it stood then. A window manager that answered late applied what it
// knew of the window before, and put it where it chose: a person's move
// keeps the size the program gave, a person's resize seldom lands on an
// earlier one to the pixel.
bool replayedLate(const QWidget* window) {
    const CountedFrame* counted = countedFrameOf(window);
    if (!counted || !counted->margins || counted->placePending || !counted->placedOuter.isValid())
        return false;
    // Made as large as the screen or put away: the person's doing.
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return false;
    const QRect now = window->geometry();
    const QSize placed = counted->placedOuter.size() - extentOf(*counted->margins);
    for (const QRect& before : counted->replaced)
        if (before.size() == now.size() && (now.size() != placed || before.topLeft() == now.topLeft()))
            return true;
    return false;
}

} // namespace

void keepFrameInWorkAreaWhenFramed(QWidget* window) {
    keepFrameInWorkArea(window);
    // The later looks wait for a window manager that frames the window
    // late; a place the person gave the window in the meantime is theirs.
    for (int ms : {100, 400, 1200, kLastFramedLookMs})
        QTimer::singleShot(ms, window, [window] {
            // Undone first: the place and size the program gave it last.
            if (replayedLate(window)) {
                const CountedFrame& counted = *countedFrameOf(window);
                placeOuter(window, counted.placedOuter, *counted.margins);
            }
            if (!movedSincePlacedWithItsFrame(window)) keepFrameInWorkArea(window);
        });
}

} // namespace controls
