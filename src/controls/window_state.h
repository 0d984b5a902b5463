#pragma once
// A secondary window's geometry and its main grid's column widths, read at
// creation and written at close through the files of platform/window_files.h.
#include "platform/window_files.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

class QTableView;
class QWidget;

namespace controls {

class StringGrid;

// The primary screen's desktop less the task bar.
QSize workAreaSize();

// The frame a desktop's window manager usually puts around a window: a
// title bar and thin borders.
inline constexpr QMargins kUsualFrameMargins{4, 30, 4, 4};

// The window manager's frame around the window, side by side: the window's
// own once it is framed (as the window manager tells it, never one it is
// still making); before that, the one it gave this window last, else the
// frame of another framed window (they all get the same; one as large as
// the screen tells its title bar, its sides and bottom are taken as at
// least the usual ones), else the last one it told for any window, else
// the usual frame where the platform frames windows at all.
QMargins frameMargins(const QWidget* window);
// What that frame adds to the window's size.
QSize frameExtent(const QWidget* window);
#ifdef MIRUSOKA_TEST_HOOKS
// A test's seam on a platform without a window manager: frameMargins gives
// these margins for every window, framed or not; nullopt gives back the
// real ones.
void assumeFrameMargins(std::optional<QMargins> margins);
#endif
// The window's outer rectangle (frame included) on the screen, or where it
// is to stand when it has not been shown yet or is not framed yet, or where
// it stood when it was hidden. A window is placed by its client area once
// shown, and placed again with the frame it got once the window manager
// has framed it, so that its frame stands where it was put.
QRect outerRect(const QWidget* window);
// Moves the window so that its frame's top left corner stands at place.
void moveFrameTo(QWidget* window, const QPoint& place);

// Position and outer size (frame included) of the window, size of its grid
// (0 without one): the geometry file's values. A window as large as the
// screen gives the ones it has when it is not. One the program put away
// from the place the person gave it (beside the line a list serves, into
// the work area, made smaller there) gives that place until the person
// moves it, and its own size until the person resizes it; then what the
// screen shows.
platform::WindowGeometry windowGeometry(const QWidget* window, const QWidget* grid);

// Reads the file over the window's present place and size (the design
// ones) and applies it, the stored size being the outer one, fitted into
// the work area; the grid height stays for the window to set. Says which
// values the file gave: those are the person's, which the window keeps (a
// place that is the window's own is not).
platform::GeometryGiven restoreWindowGeometry(QWidget* window, QWidget* grid, const QString& path,
                                              const platform::GeometryReadRules& rules = {});
// The same from the one read of the file the window holds for its use
// (platform::SettingsRead): a file larger than a settings file, or one
// whose read failed, places it by its design values.
platform::GeometryGiven restoreWindowGeometry(QWidget* window, QWidget* grid, const platform::SettingsRead& file,
                                              const platform::GeometryReadRules& rules = {});
// For a window whose file keeps its client's size (not the outer one): a
// frame the window manager gives it never changes that size, and it is put
// in the work area only once it is framed, with the frame it got.
void keepClientSize(QWidget* window);
// For a window that reads its place itself: whether its file gave one of
// the person's (other than the window's own), which a list placed beside
// what it serves leaves by the least move.
void notePlaceGiven(QWidget* window, bool given);
// A stored grid height as the statement and annual tally windows take it:
// only above 50, and one beyond the work area's height becomes that height
// less the window's.
void applyStoredGridHeight(const QWidget* window, QWidget* grid, const QString& stored);
// ---- every window whole on the screen it opens on
// The outer rectangle (frame included) of a window whose frame stands at
// frameTopLeft and is outerSize large, moved and, where it is larger than
// the area, cut so that it lies wholly inside area.
QRect fitInto(const QPoint& frameTopLeft, const QSize& outerSize, const QRect& area);

// The window a list serves, in screen coordinates: its frame, the fields
// a person reads or types in while the list is open, and the windows that
// stand in front of the list and drive it (a palette), which it leaves
// uncovered before anything else.
// related: what the list is about besides (the slip's other lines), which
// it leaves in view too where a place of its own size allows.
struct ServedWindow {
    QRect frame;
    QVector<QRect> fields;
    QVector<QRect> inFront = {};
    QVector<QRect> related = {};
};
// Where a list whose outer rectangle is list (inside area) stands: where
// it is when it covers none of the fields and windows in front (a place the
// person gave it stays, over related rectangles too); else, at its own size, where it covers least of the
// windows in front, then of the fields, the related rectangles and the served window, nearest its own place.
// When no place of its own size is clear of the fields and the windows in front and smallest (an outer size
// at which the list still works) is given, the list is made smaller, down to smallest, into the largest room
// clear of them; only where even smallest finds no such room does it keep its size where it covers least, and
// never where it covers more of the fields than where it stands (standing, when the list on the screen is not
// list: made smaller), where it then stays.
// A place the person gave (personsPlace) that covers the fields is left by
// the least move that clears them and keeps the list whole in area (down, up,
// left or right; passing the area's bottom, made lower down to smallest),
// whatever else of the window it covers.
QRect placeBeside(const QRect& list, const ServedWindow& served, const QRect& area,
                  const QSize& smallest = QSize(), const QRect& standing = QRect(),
                  bool personsPlace = false);

// The frame of window and the rectangles of its fields on the screen.
ServedWindow servedWindow(const QWidget* window, const QList<const QWidget*>& fields);
// Gives a list the window it serves at the time, when there is one; the
// list is placed beside it whenever it is fitted into the work area.
void setServedWindow(QWidget* list, std::function<std::optional<ServedWindow>()> served);
// The size (frame left out) below which the list no longer works, for the
// placing beside its served window to make it smaller when there is no
// room for its own size. A list made smaller goes back to its own size at
// its next placing, and its geometry file keeps its own size.
void setSmallestUsableSize(QWidget* list, std::function<QSize()> smallest);
#ifdef MIRUSOKA_TEST_HOOKS
// A test's look at that size; an invalid size when the list gave none.
QSize smallestUsableSize(const QWidget* list);
#endif
// The smallest size of a list whose grid runs to its bottom: as wide as
// it is, tall enough for the controls above the grid and the grid's
// captions, rows rows and scroll bar.
void setSmallestUsableRows(QWidget* list, const QTableView* grid, int rows = 3);
// The height a grid needs for its captions, rows rows, frame and scroll bar.
int gridHeightForRows(const QTableView* grid, int rows);
// The largest height up to height at which the grid, with its captions,
// frame and scroll bar as it shows them, shows whole rows, at least
// leastRows of them: its last row is not cut.
int wholeRowsHeight(const QTableView* grid, int height, int leastRows = 0);
// The height (frame left out), at most the one given, at which a list made
// lower keeps every control whole; the list's own when it gives none.
// setSmallestUsableRows gives the height with whole rows of its grid.
void setWholeHeight(QWidget* list, std::function<int(int)> whole);

// Keeps front (a palette) above behind (the list it drives) while front is
// shown: behind shown, raised, activated or clicked raises front again;
// front shown or moved places a shown behind anew (see placeBeside); a mouse
// button pressed on behind where front stands on the screen was meant for
// front, which gets it with its release, and behind never does.
void keepInFront(QWidget* front, QWidget* behind);

// The work area of the screen that holds most of the outer rectangle; the
// primary screen's when it lies on none.
QRect workAreaFor(const QRect& outer);

// Moves the window, and cuts it where it is larger, so that its whole frame
// (title bar included) lies inside the work area of the screen it is on; a
// list with a served window goes beside that window (and clear of what a
// palette in front of it fills), also when it is already on screen and
// what it serves moved. It starts from the place the person gave the
// window, where the program moved it since; a list with a smallest size
// that passes the area's bottom there is made lower there rather than moved
// up. Every window calls it once it has its stored place and size, and
// again once it is framed: a size taken from a stored outer size with
// another frame than the one it got is taken anew. A window as large as the
// screen is left to the window manager.
void keepFrameInWorkArea(QWidget* window);
// The same for a window just shown, now and a few times over the first
// seconds: the window manager frames it some time later, the longer the
// busier the machine. Once placed with the frame it got, a window moved or
// made another height since is the person's and is left where it stands.
void keepFrameInWorkAreaWhenFramed(QWidget* window);
// The last of those looks, in milliseconds after the window was shown.
inline constexpr int kLastFramedLookMs = 2500;

// Keeps window in front of owner, as a window that owner opened: the
// window manager stacks it above owner (it stands for owner's dialog-like
// helper, never a modal one: its modality, focus and keys stay its own).
// Minimised all the same, it closes alone and its owners stay shown.
// Called before the window is first shown; called again, the window stays
// in front of the new owner from then on, at once when it is shown.
void keepInFrontOf(QWidget* window, QWidget* owner);

// The width of a grid that shows its shown columns (each with its grid
// line) and a vertical scroll bar.
int gridWidthForShownColumns(const StringGrid& grid);
// The grid that wide; the window as wide as the grid, within the work area.
// That width is the window's own (frame left out), kept when the window
// manager tells another frame than the one counted.
void fitWindowToGridColumns(QWidget* window, StringGrid* grid);
// Keeps width (frame left out) as the window's own, as fitWindowToGridColumns
// does, for a window that sets its width from its contents itself.
void keepContentWidth(QWidget* window, int width);

// The writers of a window's files at closing. A file that cannot be written
// is reported, and they return false; the window closes all the same.
//
// Rewrites the geometry file whole, extraLines after the six lines.
bool writeWindowGeometry(const QWidget* window, const QWidget* grid, const QString& path,
                         const QStringList& extraLines = {});
// The same with the values given (the window's own, see windowGeometry).
bool writeWindowGeometry(const QWidget* window, const platform::WindowGeometry& geometry, const QString& path,
                         const QStringList& extraLines = {});
// Rewrites it only when a value differs from the stored one. An extra line
// with an empty value ("[KEY]=") stands for a key the file leaves out: it
// matches a missing or empty stored value and is not written.
bool writeWindowGeometryIfChanged(const QWidget* window, const QWidget* grid, const QString& path,
                                  const QStringList& extraLines = {});
// The same from the window's one read of the file: compared with what that
// read held, never with a read of its own. Where the read failed nothing is
// written (and the failure, when not said yet, is said once); what is
// written becomes what the window holds of the file.
bool writeWindowGeometryIfChanged(const QWidget* window, const QWidget* grid, platform::SettingsRead& held,
                                  const QStringList& extraLines = {});
// The position alone, "[TOP]=" and "[LEFT]=".
bool writeWindowPosition(const QWidget* window, const QString& path);
// The widths of every column of the grid.
bool writeGridWidths(const StringGrid& grid, const QString& path);

// The widest column a width file may give: wider than any screen, as a user
// may have dragged it, yet nothing the grid cannot hold.
constexpr int kWidestStoredColumn = 1 << 20;

// Columns 0 .. columns-1 from the file. A file that covers fewer columns,
// or holds a width no column can take, gives the defaults instead; a
// missing file leaves the columns as they are.
void readGridWidths(StringGrid& grid, const QString& path, int columns, const QVector<int>& defaults);
// Every column from the file, or nothing and false when the file does not
// hold a good width for each of them.
bool readAllGridWidths(StringGrid& grid, const QString& path);

} // namespace controls
