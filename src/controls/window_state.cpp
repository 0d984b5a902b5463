#include "controls/window_state.h"

#include "controls/string_grid.h"
#include "platform/dialog_hook.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <tuple>

namespace controls {
namespace {

// A rectangle to look for the screen with: a stored place far beyond any
// screen is brought near enough that its corners stay numbers.
QRect boundedRect(const QPoint& topLeft, const QSize& size) {
    constexpr int kFar = 1 << 24;
    return {QPoint(std::clamp(topLeft.x(), -kFar, kFar), std::clamp(topLeft.y(), -kFar, kFar)),
            size.boundedTo(QSize(kFar, kFar))};
}

} // namespace

QSize workAreaSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize(1024, 768);
}

namespace {

std::optional<QMargins>& assumedMargins() {
    static std::optional<QMargins> margins;
    return margins;
}

// The frame the window manager last told for a window of ours that is not
// as large as the screen: every window it frames gets that one, until a
// window learns its own.
std::optional<QMargins>& lastToldMargins() {
    static std::optional<QMargins> margins;
    return margins;
}

// Platforms that show windows without a window manager's frame.
bool platformFramesWindows() {
    const QString name = QGuiApplication::platformName();
    return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

// The frame the platform reports around a window on the screen; none
// before the window manager has framed it. Asked of the platform's window
// each time: the widget's own record of its frame is only brought up to
// date when the window moves.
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

void settlePersonsPlace(const QWidget* window);

// What the window manager really gave the window, and where its frame
// stands while the window manager does not frame it (hidden, or shown and
// not framed yet). Once hidden, the window's own position is the window
// manager's choice (some put the client where the frame was), so the frame
// is remembered as it last stood, not taken from the client.
class CountedFrame : public QObject {
public:
    explicit CountedFrame(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }
    // The frame a window's size was last taken from an outer size with:
    // until the window is framed, its last real one or another window's.
    // Once the frame counted differs, the size is taken anew, so that the
    // outer size stays the one stored and the frame is counted once.
    // Not before the window was first placed by its outer size.
    std::optional<QMargins> margins;
    // A width the window took from its contents, not from an outer size:
    // another frame leaves it as it is, while the window keeps the width it
    // was given (placedWidth), that is until a person resizes it.
    std::optional<int> contentWidth;
    int placedWidth = -1;
    // The frame the window manager last gave this window.
    std::optional<QMargins> told;
    // Where the frame's top left corner stands, or is to stand, while the
    // window manager does not tell it.
    std::optional<QPoint> place;
    // The program placed the window while it was not framed: its frame
    // belongs at place, wherever the frame counted then put it, until it is
    // placed again with the frame the window manager gives it.
    bool placePending = false;
    // The place the person gave the window (stored, or where they moved
    // it) while the program has it stand at programsPlace instead (moved
    // beside the line it serves, into the work area, or made smaller
    // there): the one its file keeps and its next placing starts from.
    // Standing anywhere else, the window was moved by the person.
    std::optional<QPoint> personsPlace;
    QPoint programsPlace;
    // Where the program put the client area then: a frame the window
    // manager tells later, other than the one counted, moves no client.
    QPoint programsClient;
    // The height it gave the window there (the window may follow its
    // columns in width itself): another one is the person's.
    int programsHeight = -1;
    // The frame the program last placed the window in.
    QRect placedOuter;
    // The window's place is the person's: its file gave one other than the
    // window's own. Placed beside what it serves, it moves the least from
    // there; from its own place it goes where it covers least.
    bool placeGiven = false;
    // Its size is the client's (not taken from an outer size): another
    // frame leaves it as it is, and it is placed only with the frame it got.
    bool clientSized = false;
    // The client areas the program's placings replaced since the window was
    // last shown. A window manager that answers late may still apply one
    // of them after the last placing: that is no move of the person's.
    QVector<QRect> replaced;

    // Takes what the window manager tells now, when it frames the window.
    bool takeTold() {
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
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

private:
    void placeAgainWhenFramed() {
        if (!takeTold() || !placePending || applying_) return;
        applying_ = true;
        QTimer::singleShot(0, window_, [this] {
            applying_ = false;
            if (placePending && window_->isVisible()) keepFrameInWorkArea(window_);
        });
    }
    void watchPlatformWindow() {
        QWindow* handle = window_->windowHandle();
        if (!handle || handle == watched_) return;
        handle->installEventFilter(this);
        watched_ = handle;
    }
    QPointer<QWindow> watched_;

    QWidget* window_;
    bool applying_ = false;
};

CountedFrame* countedFrameOf(const QWidget* window) {
    for (QObject* child : window->children())
        if (auto* counted = dynamic_cast<CountedFrame*>(child)) return counted;
    return nullptr;
}

CountedFrame& countedFrame(QWidget* window) {
    CountedFrame* counted = countedFrameOf(window);
    return counted ? *counted : *new CountedFrame(window);
}

// The place the person left the window at, while it still stands where the
// program put it instead (standing); nothing once it stands elsewhere.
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

// The top left corner of the window's frame. A framed window's is around
// its client area; one not framed stands where the program put it or where
// the window manager had it last; one not made yet is where it was moved
// to, its frame to be put there. Frames assumed for a platform that frames
// nothing are around the client area of a window made for the screen.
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

// Puts the window's frame at outer, the window the size inside it. A window
// not made yet has its frame put there by the window manager. One made is
// placed by its client area, inside the frame counted; one the window
// manager does not frame now is placed again once it does.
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

// The person's place for a window fitted into area at fitted from place: a
// left inside the area stays the person's, as the window passes the area's
// side there only by its width, which may be the program's for a moment
// (before its entries narrow it, or one a window manager that answers late
// tells again); its height once placed is the person's, its top where it
// stands. A left beyond the area is taken where the window stands.
QPoint personsPlaceIn(const QPoint& place, const QRect& fitted, const QRect& area) {
    return {place.x() >= area.left() && place.x() <= area.right() ? place.x() : fitted.left(), fitted.top()};
}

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

// The program just put the window's frame at placed for the person's place
// persons, made smaller there or not: where the window now stands (the
// platform and the window itself may have moved it a little on the way)
// is the program's, not the person's.
void notePlacing(QWidget* window, const QPoint& persons, const QPoint& placed, bool madeSmaller) {
    CountedFrame& counted = countedFrame(window);
    counted.personsPlace.reset();
    if (persons == placed && !madeSmaller) return;
    counted.personsPlace = persons;
    counted.programsPlace = frameTopLeft(window, frameMargins(window));
    counted.programsClient = window->geometry().topLeft();
    counted.programsHeight = window->height();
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

namespace {
QSize ownSizeOf(const QWidget* window);
// The palette in front of the list that drives it, while it is shown.
QWidget* shownFrontOf(const QWidget* behind);
} // namespace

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

void keepClientSize(QWidget* window) {
    countedFrame(window).clientSized = true;
}

void notePlaceGiven(QWidget* window, bool given) {
    countedFrame(window).placeGiven = given;
}

void applyStoredGridHeight(const QWidget* window, QWidget* grid, const QString& stored) {
    const int h = platform::geometryNumber(stored);
    if (h <= 50) return;
    const int area = workAreaSize().height();
    grid->resize(grid->width(), h > area ? std::max(0, area - window->height()) : h);
}

QRect fitInto(const QPoint& frameTopLeft, const QSize& outerSize, const QRect& area) {
    const QSize size = outerSize.boundedTo(area.size()).expandedTo(QSize(0, 0));
    const int left = std::clamp(frameTopLeft.x(), area.left(), area.left() + area.width() - size.width());
    const int top = std::clamp(frameTopLeft.y(), area.top(), area.top() + area.height() - size.height());
    return {QPoint(left, top), size};
}

namespace {

qint64 covered(const QRect& r, const QRect& by) {
    const QRect common = r.intersected(by);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

qint64 coveredFields(const QRect& r, const QVector<QRect>& fields) {
    qint64 sum = 0;
    for (const QRect& f : fields)
        sum += covered(r, f);
    return sum;
}

// How a list is placed beside the window it serves: that window, the
// list's smallest working size, and the list's own size while it is made
// smaller (sizes without the frame).
class ListPlacing : public QObject {
public:
    explicit ListPlacing(QWidget* list) : QObject(list) {}
    std::optional<ServedWindow> served() const { return served_ ? served_() : std::nullopt; }
    QSize smallest() const { return smallest_ ? smallest_() : QSize(); }

    // The height, at most the one given, at which every control is whole.
    int whole(int height) const { return whole_ ? whole_(height) : height; }

    std::function<std::optional<ServedWindow>()> served_;
    std::function<QSize()> smallest_;
    std::function<int(int)> whole_;
    QSize ownSize;
    QSize madeSmaller;
};

ListPlacing* listPlacingOf(const QWidget* list) {
    for (QObject* child : list->children())
        if (auto* placing = dynamic_cast<ListPlacing*>(child)) return placing;
    return nullptr;
}

ListPlacing& listPlacing(QWidget* list) {
    ListPlacing* placing = listPlacingOf(list);
    return placing ? *placing : *new ListPlacing(list);
}

// The list's own size: in each direction it was made smaller in, the one
// it had before, as long as that side kept the length it was given (the
// window may still change the other one itself, as a list does that
// follows its columns). A move of the person's keeps it: only their resize
// gives the list another size of its own.
QSize ownSizeOf(const QWidget* window) {
    const ListPlacing* placing = listPlacingOf(window);
    if (!placing || !placing->madeSmaller.isValid()) return window->size();
    const QSize now = window->size(), smaller = placing->madeSmaller, own = placing->ownSize;
    return {now.width() == smaller.width() ? own.width() : now.width(),
            now.height() == smaller.height() ? own.height() : now.height()};
}

// Rooms inside area clear of every obstacle and at least smallest large:
// for each band between two obstacle edges, the stretches of it no
// obstacle crosses. The largest room clear of the obstacles is among them.
QVector<QRect> roomsClearOf(const QVector<QRect>& obstacles, const QRect& area, const QSize& smallest) {
    QVector<int> tops = {area.top()}, bottoms = {area.bottom()};
    for (const QRect& o : obstacles) {
        tops << o.bottom() + 1;
        bottoms << o.top() - 1;
    }
    QVector<QRect> rooms;
    for (const int top : tops)
        for (const int bottom : bottoms) {
            if (top < area.top() || bottom > area.bottom() || bottom - top + 1 < smallest.height()) continue;
            QVector<std::pair<int, int>> blocked;
            for (const QRect& o : obstacles)
                if (o.top() <= bottom && o.bottom() >= top) blocked.append({o.left(), o.right()});
            std::sort(blocked.begin(), blocked.end());
            int left = area.left();
            blocked.append({area.right() + 1, area.right() + 1});
            for (const auto& [from, to] : blocked) {
                if (from - left >= smallest.width())
                    rooms << QRect(QPoint(left, top), QPoint(from - 1, bottom));
                left = std::max(left, to + 1);
            }
        }
    return rooms;
}

// The place nearest list (the person's) at which it covers none of the
// fields and windows in front and stands whole in area: moved down, up, left
// or right (or both ways) just past one of them. Passing the area's bottom
// there, it is made lower, down to smallest, as at the person's own place.
// Nothing when no such place is.
std::optional<QRect> leastMoveClear(const QRect& list, const ServedWindow& served, const QRect& area,
                                    const QSize& smallest) {
    const QVector<QRect> clearOf = served.inFront + served.fields;
    QVector<int> xs = {list.left()}, ys = {list.top()};
    for (const QRect& o : clearOf) {
        xs << o.right() + 1 << o.left() - list.width();
        ys << o.bottom() + 1 << o.top() - list.height();
    }
    std::optional<QRect> best;
    auto bestScore = std::tuple(qint64(0), qint64(0), qint64(0));
    for (const int x : xs)
        for (const int y : ys) {
            QRect r(QPoint(x, y), list.size());
            if (r.left() < area.left() || r.right() > area.right() || r.top() < area.top()) continue;
            if (r.bottom() > area.bottom()) {
                if (!smallest.isValid() || area.bottom() + 1 - y < smallest.height()) continue;
                r.setBottom(area.bottom());
            }
            if (coveredFields(r, clearOf) != 0) continue;
            const qint64 dx = x - list.left(), dy = y - list.top();
            const auto score =
                std::tuple(dx * dx + dy * dy, coveredFields(r, served.related), covered(r, served.frame));
            if (!best || score < bestScore) {
                best = r;
                bestScore = score;
            }
        }
    return best;
}

} // namespace

QRect placeBeside(const QRect& list, const ServedWindow& served, const QRect& area, const QSize& smallest,
                  const QRect& standing, bool personsPlace) {
    // Where it stands is the person's, or a place chosen before: clear of
    // the fields and the windows in front, it stays.
    if (coveredFields(list, served.inFront) == 0 && coveredFields(list, served.fields) == 0) return list;
    if (personsPlace)
        if (const std::optional<QRect> moved = leastMoveClear(list, served, area, smallest)) return *moved;
    QRect fields;
    for (const QRect& f : served.fields + served.related)
        fields |= f;
    const QRect& w = served.frame;
    const int width = list.width(), height = list.height();
    // Beside the window, beside its fields, each of them and the windows in
    // front, on each side, and the area's edges: the places worth trying.
    QVector<int> xs = {list.left(),           w.right() + 1, w.left() - width,        fields.right() + 1,
                       fields.left() - width, area.left(),   area.right() + 1 - width};
    QVector<int> ys = {list.top(),          w.top(),
                       w.bottom() + 1,      w.top() - height,
                       fields.bottom() + 1, fields.top() - height,
                       area.top(),          area.bottom() + 1 - height};
    for (const QRect& f : served.inFront + served.fields + served.related) {
        xs << f.right() + 1 << f.left() - width;
        ys << f.bottom() + 1 << f.top() - height;
    }
    // A place the person gave is left by the least move; one the program
    // chose goes where it covers least of the rest of the window too.
    auto score = [&](const QRect& r) {
        const qint64 away = qAbs(qint64(r.left()) - list.left()) + qAbs(qint64(r.top()) - list.top());
        return std::tuple(coveredFields(r, served.inFront), coveredFields(r, served.fields),
                          personsPlace ? away : 0, coveredFields(r, served.related), covered(r, w), away);
    };
    QRect best = list;
    auto bestScore = score(best);
    for (const int x : xs)
        for (const int y : ys) {
            const QRect r = fitInto(QPoint(x, y), list.size(), area);
            const auto s = score(r);
            if (s < bestScore) {
                best = r;
                bestScore = s;
            }
        }
    // A window in front stays above the list and gets its clicks, a field
    // the list covers is out of reach: no move covers more of the fields
    // than the place the list leaves.
    const QRect& stays = standing.isNull() ? list : standing;
    const auto notOverMoreFields = [&](const QRect& r) {
        return coveredFields(r, served.fields) > coveredFields(stays, served.fields) ? stays : r;
    };
    if ((std::get<0>(bestScore) == 0 && std::get<1>(bestScore) == 0) || !smallest.isValid())
        return notOverMoreFields(best);

    // No place of its own size: the largest size, down to smallest, that a
    // room clear of the fields and the windows in front holds.
    const QSize floor = smallest.boundedTo(list.size());
    QRect shrunk;
    auto shrunkScore = std::tuple(qint64(0), qint64(0), qint64(0), qint64(0));
    for (const QRect& room : roomsClearOf(served.inFront + served.fields, area, floor)) {
        const QRect r = fitInto(list.topLeft(), list.size().boundedTo(room.size()), room);
        const qint64 away = qAbs(qint64(r.left()) - list.left()) + qAbs(qint64(r.top()) - list.top());
        const auto s = std::tuple(-qint64(r.width()) * r.height(), coveredFields(r, served.related),
                                  covered(r, w), away);
        if (shrunk.isNull() || s < shrunkScore) {
            shrunk = r;
            shrunkScore = s;
        }
    }
    return shrunk.isNull() ? notOverMoreFields(best) : shrunk;
}

ServedWindow servedWindow(const QWidget* window, const QList<const QWidget*>& fields) {
    ServedWindow served{outerRect(window), {}, {}};
    for (const QWidget* f : fields)
        if (f->isVisible()) served.fields << QRect(f->mapToGlobal(QPoint(0, 0)), f->size());
    return served;
}

void setServedWindow(QWidget* list, std::function<std::optional<ServedWindow>()> served) {
    listPlacing(list).served_ = std::move(served);
}

void setSmallestUsableSize(QWidget* list, std::function<QSize()> smallest) {
    listPlacing(list).smallest_ = std::move(smallest);
}

#ifdef MIRUSOKA_TEST_HOOKS
QSize smallestUsableSize(const QWidget* list) {
    const ListPlacing* placing = listPlacingOf(list);
    return placing ? placing->smallest() : QSize();
}
#endif

int gridHeightForRows(const QTableView* grid, int rows) {
    const QHeaderView* captions = grid->horizontalHeader();
    const int captionHeight =
        captions->isHidden() ? 0 : std::max(captions->height(), captions->sizeHint().height());
    const int scrollBar = grid->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                              ? 0
                              : grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return captionHeight + rows * grid->verticalHeader()->defaultSectionSize() + 2 * grid->frameWidth() +
           scrollBar;
}

void setSmallestUsableRows(QWidget* list, const QTableView* grid, int rows) {
    setSmallestUsableSize(
        list, [list, grid, rows] { return QSize(list->width(), grid->y() + gridHeightForRows(grid, rows)); });
    setWholeHeight(list, [grid, rows](int height) {
        return grid->y() + wholeRowsHeight(grid, height - grid->y(), rows);
    });
}

void setWholeHeight(QWidget* list, std::function<int(int)> whole) {
    listPlacing(list).whole_ = std::move(whole);
}

int wholeRowsHeight(const QTableView* grid, int height, int leastRows) {
    const int pitch = std::max(1, grid->verticalHeader()->defaultSectionSize());
    // Captions, frame and a scroll bar as the grid shows them now.
    const int shownRows = grid->viewport()->height();
    const int none = shownRows > 0 ? grid->height() - shownRows : gridHeightForRows(grid, 0);
    return none + std::max(leastRows, (height - none) / pitch) * pitch;
}

namespace {

class FrontKeeper : public QObject {
public:
    FrontKeeper(QWidget* front, QWidget* behind) : QObject(behind), front_(front), behind_(behind) {
        qApp->installEventFilter(this);
    }
    ~FrontKeeper() override { qApp->removeEventFilter(this); }

    QWidget* shownFront() const { return frontShown() ? front_.data() : nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool frontShown() const { return front_ && front_->isVisible() && !front_->isMinimized(); }
    void raiseFront();
    bool mouseOnBehind(QMouseEvent* event);

    QPointer<QWidget> front_;
    QWidget* behind_;
    // The widget of front that a press meant for it went to; its move and
    // release follow it there.
    QPointer<QWidget> target_;
};

void FrontKeeper::raiseFront() {
    if (!frontShown()) return;
    front_->raise();
    // A window manager restacks the window it activates or that was
    // clicked after the program hears of it: once more when that is done.
    QTimer::singleShot(0, this, [this] {
        if (frontShown()) front_->raise();
    });
}

bool FrontKeeper::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == front_) {
        // The palette just shown or moved may stand where the list is: once
        // it took its place, the list goes beside.
        if ((type == QEvent::Show || type == QEvent::Move) && behind_->isVisible())
            QTimer::singleShot(0, behind_, [behind = behind_] {
                if (behind->isVisible()) keepFrameInWorkArea(behind);
            });
        return false;
    }
    if (watched == behind_) {
        if (type == QEvent::Show || type == QEvent::WindowActivate || type == QEvent::ZOrderChange)
            raiseFront();
        return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != behind_) return false;
    return mouseOnBehind(static_cast<QMouseEvent*>(event));
}

bool FrontKeeper::mouseOnBehind(QMouseEvent* event) {
    const QEvent::Type type = event->type();
    const QPointF global = event->globalPosition();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        target_ = nullptr;
        if (!frontShown() || !outerRect(front_).contains(global.toPoint())) {
            if (type == QEvent::MouseButtonPress) raiseFront();
            return false;
        }
        QWidget* at = front_->childAt(front_->mapFromGlobal(global.toPoint()));
        target_ = at ? at : front_.data();
        raiseFront();
    }
    if (!target_) return false;
    QMouseEvent meant(type, target_->mapFromGlobal(global), global, event->button(), event->buttons(),
                      event->modifiers(), event->pointingDevice());
    QPointer<QWidget> target = target_;
    if (type == QEvent::MouseButtonRelease && event->buttons() == Qt::NoButton) target_ = nullptr;
    QApplication::sendEvent(target, &meant);
    return true;
}

FrontKeeper* frontKeeperOf(const QWidget* behind) {
    for (QObject* child : behind->children())
        if (auto* keeper = dynamic_cast<FrontKeeper*>(child)) return keeper;
    return nullptr;
}

QWidget* shownFrontOf(const QWidget* behind) {
    const FrontKeeper* keeper = frontKeeperOf(behind);
    return keeper ? keeper->shownFront() : nullptr;
}

} // namespace

void keepInFront(QWidget* front, QWidget* behind) {
    delete frontKeeperOf(behind);
    new FrontKeeper(front, behind);
}

namespace {

// Gives the window owner's window for its transient parent whenever it is
// shown: its platform window may have been made anew since.
class Owner : public QObject {
public:
    Owner(QWidget* window, QWidget* owner) : QObject(window), window_(window), owner_(owner) {
        window->installEventFilter(this);
    }
    void setOwner(QWidget* owner) {
        owner_ = owner;
        if (window_->isVisible()) apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) return false;
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) apply();
        if (event->type() == QEvent::WindowStateChange && window_->isMinimized())
            QTimer::singleShot(0, this, [this] { putAway(); });
        return false;
    }

private:
    // Transient for its owner's window, the main window's too: the window
    // manager keeps it above that window, also when the owner is clicked or
    // activated, or the window itself is asked to go lower. One of the
    // program's group alone may be stacked under the main window.
    void apply() {
        QWindow* own = window_->windowHandle();
        if (!own) return;
        QWindow* by = owner_ ? owner_->windowHandle() : nullptr;
        if (own->transientParent() != by) own->setTransientParent(by);
    }

    // A window manager minimises a window together with every window it is
    // kept in front of, up to the main window, whatever the window asked
    // for: a window minimised is put away alone, as its close box does, and
    // the windows it stood in front of come back as they were, also when
    // the window manager tells of their minimising later.
    void putAway() {
        if (!window_->isMinimized()) return;
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
        window_->close();
        for (int ms : {0, 100, 300, 700, 1500})
            QTimer::singleShot(ms, this, [this] { restoreOwners(); });
    }
    void restoreOwners() {
        for (QWidget* owner = owner_; owner; owner = ownerOf(owner))
            if (owner->isVisible() && owner->isMinimized())
                owner->setWindowState(owner->windowState() & ~Qt::WindowMinimized);
    }
    static QWidget* ownerOf(const QWidget* window) {
        for (QObject* child : window->children())
            if (auto* kept = dynamic_cast<Owner*>(child)) return kept->owner_;
        return nullptr;
    }

    QWidget* window_;
    QPointer<QWidget> owner_;
};

} // namespace

void keepInFrontOf(QWidget* window, QWidget* owner) {
    for (QObject* child : window->children())
        if (auto* kept = dynamic_cast<Owner*>(child)) {
            kept->setOwner(owner);
            return;
        }
    // The platform keeps a window above the one it is transient for only
    // when it is of a dialog's kind. A window manager minimises a window
    // with every window it is transient for, the main one too: such a
    // window offers no minimise button; the others of its title bar stay.
    const Qt::WindowFlags hints =
        window->windowFlags() & ~Qt::WindowType_Mask & ~Qt::WindowMinimizeButtonHint;
    window->setWindowFlags(hints | Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowCloseButtonHint);
    new Owner(window, owner);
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
