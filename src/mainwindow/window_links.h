#pragma once
// The other windows of the program as the main window reaches them. The
// program fills a link when it makes the window known (src/app); every
// member is empty until then.
#include <functional>

namespace controls {
class StringGrid;
}

namespace mainwindow {

// A window as the tool bar reaches it; a command whose window is not there
// does nothing.
struct ToolWindowLink {
    std::function<bool()> exists;
    std::function<bool()> visible;
    // Creates the window (on first use) and shows it.
    std::function<void()> create;
    std::function<void()> show;
    std::function<void()> hide;
    std::function<void()> close;
    // Gives the window's list grid the focus.
    std::function<void()> focusGrid;
    std::function<void()> bringToFront;
    // Runs the window's show step again (the history reloads).
    std::function<void()> refresh;
};

// The parts window as the grid and editors see it; each link is empty
// while there is no parts window.
struct PartsWindowLink {
    std::function<bool()> exists;
    // Closed with its close box since it was last shown.
    std::function<bool()> closedWithCloseBox;
    std::function<void()> resetJustCopied;
    // Shows it and gives its parts grid the focus.
    std::function<void()> bringForward;
    // Creates and shows it as the parts command does.
    std::function<void()> create;
    std::function<void()> closeAndForget;
    std::function<controls::StringGrid*()> grid;
    // Shown on screen (a hidden window takes no drops).
    std::function<bool()> visible;
    // Brought to the front without taking the focus.
    std::function<void()> raise;
};

} // namespace mainwindow
