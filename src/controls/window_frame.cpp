// The window manager's frame around the program's windows: the margins it
// tells, the frame counted for a window while it has yet to tell one, and
// the placing of a window by its outer rectangle.
#include "controls/window_internal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace controls {

using namespace window_internal;

namespace {

// The frame the window manager last told for a window of ours that is not
// as large as the screen: every window it frames gets that one, until a
// window learns its own.
std::optional<QMargins>& lastToldMargins() {
    static std::optional<QMargins> margins;
    return margins;
}

void settlePersonsPlace(const QWidget* window);

} // namespace

namespace window_internal {

std::optional<QMargins>& assumedMargins() {
    static std::optional<QMargins> margins;
    return margins;
}

bool platformFramesWindows() {
    const QString name = QGuiApplication::platformName();
    return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

QMargins reportedMargins(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    if (!handle || !handle->handle() || !window->isVisible()) return {};
    // While the window manager is still making the frame, the platform
    // may measure one smaller than the window, or one that holds the
    // client in its top left corner before the window manager moved the
    // client inside its borders: no frame yet.
    const QMargins m = handle->frameMargins();
    const bool making =
        m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0 || (m.left() == 0 && m.top() == 0);
    return making ? QMargins() : m;
}

QSize extentOf(const QMargins& m) {
    return {m.left() + m.right(), m.top() + m.bottom()};
}

bool CountedFrame::takeTold() {
    const QMargins m = reportedMargins(window_);
    if (m.isNull()) return false;
    const bool large = window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    if (!large) {
        told = m;
        lastToldMargins() = m;
    }
    if (!placePending) place = window_->geometry().topLeft() - QPoint(m.left(), m.top());
    return true;
}

bool CountedFrame::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Shown on the screen, the window is framed (its frame told) when
    // the window manager did not move it.
    if (watched_ && watched == watched_) {
        if (type == QEvent::Expose) placeAgainWhenFramed();
        return false;
    }
    if (watched != window_) return false;
    if (type == QEvent::Show || type == QEvent::WinIdChange) watchPlatformWindow();
    // Hidden, it may lose its platform window before its file is
    // written (at program end): whether the person moved it is told now.
    if (type == QEvent::Hide) settlePersonsPlace(window_);
    if (type != QEvent::Move && type != QEvent::Resize && type != QEvent::Show &&
        type != QEvent::WindowStateChange)
        return false;
    // Shown, not framed yet: placed by its client area inside the frame
    // it is to get from now on, never by a frame's place the window
    // manager has yet to turn into the client's (the platform would
    // tell that old place until the window manager answers), and
    // placed again once framed.
    if (type == QEvent::Show) replaced.clear();
    if (type == QEvent::Show && !clientSized && platformFramesWindows() && !assumedMargins() &&
        reportedMargins(window_).isNull() &&
        !(window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        moveFrameTo(window_, outerRect(window_).topLeft());
    // The first move or resize the window manager makes once it framed
    // the window: a place given before is taken anew with its frame.
    placeAgainWhenFramed();
    return false;
}

void CountedFrame::placeAgainWhenFramed() {
    if (!takeTold() || !placePending || applying_) return;
    applying_ = true;
    QTimer::singleShot(0, window_, [this] {
        applying_ = false;
        if (placePending && window_->isVisible()) keepFrameInWorkArea(window_);
    });
}

void CountedFrame::watchPlatformWindow() {
    QWindow* handle = window_->windowHandle();
    if (!handle || handle == watched_) return;
    handle->installEventFilter(this);
    watched_ = handle;
}

CountedFrame* countedFrameOf(const QWidget* window) {
    for (QObject* child : window->children())
        if (auto* counted = dynamic_cast<CountedFrame*>(child)) return counted;
    return nullptr;
}

CountedFrame& countedFrame(QWidget* window) {
    CountedFrame* counted = countedFrameOf(window);
    return counted ? *counted : *new CountedFrame(window);
}

std::optional<QPoint> personsPlaceWhileAt(const QWidget* window, const QPoint& standing) {
    const CountedFrame* counted = countedFrameOf(window);
    if (!counted || !counted->personsPlace) return std::nullopt;
    // A window whose platform window is gone (at program end) was moved by
    // no one since; its own position is no longer its frame's.
    if (!window->testAttribute(Qt::WA_WState_Created)) return counted->personsPlace;
    // A move of a pixel or two is a person's too.
    if (counted->programsPlace != standing && counted->programsClient != window->geometry().topLeft())
        return std::nullopt;
    if (window->height() != counted->programsHeight) return std::nullopt;
    return counted->personsPlace;
}

QPoint frameTopLeft(const QWidget* window, const QMargins& margins) {
    if (assumedMargins()) {
        if (window->testAttribute(Qt::WA_WState_Created))
            return window->geometry().topLeft() - QPoint(margins.left(), margins.top());
        return window->pos();
    }
    const CountedFrame* counted = countedFrameOf(window);
    if (counted && counted->placePending && counted->place) return *counted->place;
    if (const QMargins told = reportedMargins(window); !told.isNull())
        return window->geometry().topLeft() - QPoint(told.left(), told.top());
    if (counted && counted->place && window->testAttribute(Qt::WA_WState_Created)) return *counted->place;
    return window->pos();
}

void placeOuter(QWidget* window, const QRect& outer, const QMargins& margins) {
    CountedFrame& counted = countedFrame(window);
    counted.margins = margins;
    counted.placedOuter = outer;
    const QSize inside = outer.size() - extentOf(margins);
    counted.placedWidth = inside.width();
    if (window->testAttribute(Qt::WA_WState_Created)) {
        const bool framed = !reportedMargins(window).isNull();
        counted.place = outer.topLeft();
        counted.placePending = !framed && platformFramesWindows() && !assumedMargins();
        const QRect client(outer.topLeft() + QPoint(margins.left(), margins.top()), inside);
        if (client != window->geometry()) {
            if (window->isVisible() && !counted.replaced.contains(window->geometry())) {
                constexpr int kKept = 8;
                if (counted.replaced.size() == kKept) counted.replaced.removeFirst();
                counted.replaced << window->geometry();
            }
            window->setGeometry(client);
        }
        return;
    }
    if (inside != window->size()) window->resize(inside);
    if (outer.topLeft() != window->pos()) window->move(outer.topLeft());
}

QPoint personsPlaceIn(const QPoint& place, const QRect& fitted, const QRect& area) {
    return {place.x() >= area.left() && place.x() <= area.right() ? place.x() : fitted.left(), fitted.top()};
}

void notePlacing(QWidget* window, const QPoint& persons, const QPoint& placed, bool madeSmaller) {
    CountedFrame& counted = countedFrame(window);
    counted.personsPlace.reset();
    if (persons == placed && !madeSmaller) return;
    counted.personsPlace = persons;
    counted.programsPlace = frameTopLeft(window, frameMargins(window));
    counted.programsClient = window->geometry().topLeft();
    counted.programsHeight = window->height();
}

} // namespace window_internal

namespace {

void settlePersonsPlace(const QWidget* window) {
    CountedFrame* counted = countedFrameOf(window);
    if (!counted) return;
    const QPoint standing = frameTopLeft(window, frameMargins(window));
    if (counted->personsPlace && !personsPlaceWhileAt(window, standing)) counted->personsPlace.reset();
    // Standing elsewhere than the program put it, the window was moved by
    // the person: from then on its place is theirs, in this run as after a
    // restart.
    if (counted->placedOuter.isValid() && !counted->placePending &&
        standing != counted->placedOuter.topLeft())
        counted->placeGiven = true;
}

} // namespace

QMargins frameMargins(const QWidget* window) {
    if (assumedMargins()) return *assumedMargins();
    if (const QMargins own = reportedMargins(window); !own.isNull()) return own;
    // The frame the window manager gave this window before gives it again.
    if (const CountedFrame* counted = countedFrameOf(window); counted && counted->told) return *counted->told;
    std::optional<QMargins> maximised;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w == window || (type != Qt::Window && type != Qt::Dialog)) continue;
        const QMargins m = reportedMargins(w);
        if (m.isNull() || (w->windowState() & Qt::WindowFullScreen)) continue;
        if (!(w->windowState() & Qt::WindowMaximized)) return m;
        if (!maximised) maximised = m;
    }
    if (lastToldMargins()) return *lastToldMargins();
    const QMargins usual = platformFramesWindows() ? kUsualFrameMargins : QMargins();
    if (!maximised) return usual;
    // A window as large as the screen may have lost its side borders to
    // the screen's edges; its title bar is the one every window gets.
    return {std::max(maximised->left(), usual.left()), maximised->top(),
            std::max(maximised->right(), usual.right()), std::max(maximised->bottom(), usual.bottom())};
}

QSize frameExtent(const QWidget* window) {
    return extentOf(frameMargins(window));
}

#ifdef MIRUSOKA_TEST_HOOKS
void assumeFrameMargins(std::optional<QMargins> margins) {
    assumedMargins() = margins;
}
#endif

QRect outerRect(const QWidget* window) {
    const QMargins m = frameMargins(window);
    return {frameTopLeft(window, m), window->size() + extentOf(m)};
}

void moveFrameTo(QWidget* window, const QPoint& place) {
    const QMargins m = frameMargins(window);
    placeOuter(window, QRect(place, window->size() + extentOf(m)), m);
}

void keepClientSize(QWidget* window) {
    countedFrame(window).clientSized = true;
}

void notePlaceGiven(QWidget* window, bool given) {
    countedFrame(window).placeGiven = given;
}

} // namespace controls
