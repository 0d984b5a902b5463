#pragma once
// Opening a stored slip in the main window from a window that found it, and
// the digits test the finds put typed numbers through before they query.
#include <QString>

namespace mainwindow {
class TMIRUSOKA;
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
// the open.
SlipOpen openStoredSlip(mainwindow::TMIRUSOKA& main, qint64 num);

} // namespace lookup
