#pragma once
// What the files behind window_state.h share among themselves, and no one
// else uses: the frame counted for a window (window_frame.cpp), the fitting
// into the work area (window_fit.cpp), a list placed beside the window it
// serves (window_beside.cpp), the palette kept in front of a list
// (window_front.cpp) and a window's files (window_state.cpp).
#include "controls/window_state.h"

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QVector>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <optional>

class QEvent;

namespace controls::window_internal {

// A rectangle to look for the screen with: a stored place far beyond any
// screen is brought near enough that its corners stay numbers.
QRect boundedRect(const QPoint& topLeft, const QSize& size);

// Margins a test gives every window on a platform without a window manager.
std::optional<QMargins>& assumedMargins();

// Platforms that show windows without a window manager's frame.
bool platformFramesWindows();

// The frame the platform reports around a window on the screen; none
// before the window manager has framed it. Asked of the platform's window
// each time: the widget's own record of its frame is only brought up to
// date when the window moves.
QMargins reportedMargins(const QWidget* window);

QSize extentOf(const QMargins& m);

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
    bool takeTold();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeAgainWhenFramed();
    void watchPlatformWindow();
    QPointer<QWindow> watched_;

    QWidget* window_;
    bool applying_ = false;
};

CountedFrame* countedFrameOf(const QWidget* window);
CountedFrame& countedFrame(QWidget* window);

// The place the person left the window at, while it still stands where the
// program put it instead (standing); nothing once it stands elsewhere.
std::optional<QPoint> personsPlaceWhileAt(const QWidget* window, const QPoint& standing);

// The top left corner of the window's frame. A framed window's is around
// its client area; one not framed stands where the program put it or where
// the window manager had it last; one not made yet is where it was moved
// to, its frame to be put there. Frames assumed for a platform that frames
// nothing are around the client area of a window made for the screen.
QPoint frameTopLeft(const QWidget* window, const QMargins& margins);

// Puts the window's frame at outer, the window the size inside it. A window
// not made yet has its frame put there by the window manager. One made is
// placed by its client area, inside the frame counted; one the window
// manager does not frame now is placed again once it does.
void placeOuter(QWidget* window, const QRect& outer, const QMargins& margins);

// The person's place for a window fitted into area at fitted from place: a
// left inside the area stays the person's, as the window passes the area's
// side there only by its width, which may be the program's for a moment
// (before its entries narrow it, or one a window manager that answers late
// tells again); its height once placed is the person's, its top where it
// stands. A left beyond the area is taken where the window stands.
QPoint personsPlaceIn(const QPoint& place, const QRect& fitted, const QRect& area);

// The program just put the window's frame at placed for the person's place
// persons, made smaller there or not: where the window now stands (the
// platform and the window itself may have moved it a little on the way)
// is the program's, not the person's.
void notePlacing(QWidget* window, const QPoint& persons, const QPoint& placed, bool madeSmaller);

// The area of r that by covers, in pixels.
qint64 covered(const QRect& r, const QRect& by);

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

ListPlacing* listPlacingOf(const QWidget* list);

// The list's own size: in each direction it was made smaller in, the one
// it had before, as long as that side kept the length it was given (the
// window may still change the other one itself, as a list does that
// follows its columns). A move of the person's keeps it: only their resize
// gives the list another size of its own.
QSize ownSizeOf(const QWidget* window);

// The palette in front of the list that drives it, while it is shown.
QWidget* shownFrontOf(const QWidget* behind);

} // namespace controls::window_internal
