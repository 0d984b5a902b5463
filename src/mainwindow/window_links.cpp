/*
 * Runs one step of a link, chosen by the window's current state.
 */
#include "mainwindow/window_links.h"

namespace mainwindow {

void WindowLink::createOrReach(const std::function<void()>& whenShown,
                               const std::function<void()>& whenHidden) const {
    const std::function<void()>& step = !isThere() ? create : isShown() ? whenShown : whenHidden;
    // Calling an empty std::function would throw.
    if (step) step();
}

} // namespace mainwindow
