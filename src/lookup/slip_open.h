#pragma once
// Opening a stored slip in the main window from a window that found it,
// copying one found line into the slip, and the digits test the finds put
// typed numbers through before they query.
#include <QString>

#include <initializer_list>
#include <utility>

namespace controls {
class StringGrid;
}
namespace mainwindow {
class SlipWindow;
}

namespace lookup {

// Non-empty, only "0" to "9", short enough to be a 64-bit number.
bool isDigits(const QString& s);

enum class SlipOpen {
    Opened,  // the slip is on screen
    Gone,    // no longer stored: the screen stays, after a notice
    Stopped, // the query failed, the edited slip could not be saved, or
             // the header could not be read: the screen stays
};

// The target is looked up before anything on screen is touched; an edited
// slip on screen is then offered for saving, and a save that fails stops
// the open. A slip that is gone is told about unless quietWhenGone.
SlipOpen openStoredSlip(mainwindow::SlipWindow& main, qint64 num, bool quietWhenGone = false);

// A new line at the slip's current row gets cells of the found row (pairs
// of slip column and found column); kind mark, tax mark and quantity stay
// empty for the user. The slip is recomputed and marked changed, and the
// quantity cell of the slip window takes the keys.
void copyLineIntoSlip(mainwindow::SlipWindow& main, const controls::StringGrid& found, int row,
                      std::initializer_list<std::pair<int, int>> columns);

} // namespace lookup
