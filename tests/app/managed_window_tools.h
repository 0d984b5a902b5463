#pragma once
// What the tests under a real window manager (openbox on a display of the
// test's own) use to look at the program's windows as the X server and the
// window manager show them, and to move and resize them as a person does.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

class QWidget;

namespace managed_windows {

std::string text(const QRect& r);

// What a tool printed, when it ran to its end and said it succeeded.
std::optional<QString> run(const QString& program, const QStringList& args);

// The window's frame on the screen as the X server and the window manager
// tell it (the client's place and size and the frame extents the window
// manager set on it), not as the program counts it; nothing while it is
// not framed on the screen.
std::optional<QRect> realFrame(const QWidget* window);

// Waits until the window manager framed the window and it stopped moving:
// the same real frame for a while, and the program counting its frame
// there too. Gives that frame; nothing (and a failure) when it never
// settles.
std::optional<QRect> settled(const QWidget* window);

// A person drags the window's title bar through the window manager, from
// its middle, by the given distance.
bool drag(const QRect& frame, const QPoint& by);

// The window manager gives the window another size (the client's).
bool resizeThroughManager(const QWidget* window, const QSize& size);

// A person drags the window's right edge (frame at frame) by dx pixels.
bool dragRightEdge(const QRect& frame, int dx);

// A person double-clicks the title bar of the window framed there.
bool doubleClickTitleBar(const QRect& frame);

// A value a geometry file holds, by key; -1 when it holds none.
int storedValue(const QString& path, const QString& key);

// The place and size a geometry file holds.
QRect stored(const QString& path);

// The window manager's word on a window: an atom list property of it, or
// of the screen's root window.
QString property(const QWidget* window, const char* name);

// Whether the X server shows the window (mapped, not iconified with it).
bool viewable(const QWidget* window);

// What the missing tools or window manager say, empty when all are there.
QString whatIsMissing();

} // namespace managed_windows
