#pragma once
// The other windows of the program as the main window reaches them, one
// link a window. The program fills a link when it makes the window known
// (src/app); until then, and while the window does not exist, a step of
// the link does nothing.
#include <QString>
#include <functional>

namespace controls {
class StringGrid;
}

namespace mainwindow {

struct WindowLink {
    std::function<bool()> exists;
    std::function<bool()> visible;
    // Creates the window (on first use) and shows it.
    std::function<void()> create;
    std::function<void()> show;
    std::function<void()> hide;
    std::function<void()> close;
    // Gives the window's list grid the focus.
    std::function<void()> focusGrid;
    // Brought to the front without taking the focus.
    std::function<void()> bringToFront;
    // Runs the window's show step again (a list reloads).
    std::function<void()> refresh;
    // Puts the window beside what it serves anew (the line being filled
    // moved).
    std::function<void()> placeBeside;
    // The window's grid that follows the slip grid's font (null: none); its
    // number column is fitted to its text when fitNumberColumn.
    std::function<controls::StringGrid*()> followingGrid;
    bool fitNumberColumn = false;
    // At the program's end, before the database closes: the window closes
    // for good, its closing steps run and it is destroyed. Does nothing
    // when there is no such window.
    std::function<void()> shutDown;

    bool isThere() const { return exists && exists(); }
    bool isShown() const { return isThere() && visible && visible(); }
    // step, when the window exists and the step is linked.
    void whenThere(const std::function<void()>& step) const {
        if (isThere() && step) step();
    }
    // step, when the window is on screen.
    void whenShown(const std::function<void()>& step) const {
        if (isShown() && step) step();
    }
    void closeIfThere() const { whenThere(close); }
    void hideIfThere() const { whenThere(hide); }
    // The command of a window made once and kept: it is created on first
    // use, afterwards whenShown runs while it is visible, whenHidden while
    // it is not.
    void createOrReach(const std::function<void()>& whenShown, const std::function<void()>& whenHidden) const;
};

// The customer list, which continuous printing walks.
struct CustomerListLink : WindowLink {
    // Rows including the caption row 0.
    std::function<int()> rowCount;
    std::function<QString(int row)> code;
    std::function<QString(int row)> mark;
    // Selects the row and loads its customer into the main window; false
    // when the load was refused.
    std::function<bool(int row)> selectAndLoad;
    // Loads the list again after a registration.
    std::function<void()> reload;
};

// The parts window as the grid, the editors and the commands see it.
struct PartsLink : WindowLink {
    // Closed with its close box since it was last shown.
    std::function<bool()> closedWithCloseBox;
    std::function<void()> resetJustCopied;
    // Shows it and gives its parts grid the focus.
    std::function<void()> bringForward;
    // Closes it and keeps it hidden until the end; the next use makes a new one.
    std::function<void()> closeAndForget;
    std::function<controls::StringGrid*()> grid;
};

// The slip list: create makes a list of every slip.
struct SlipListLink : WindowLink {
    // A new list of the slips of the customer on screen, shown.
    std::function<void()> createForCustomer;
};

} // namespace mainwindow
