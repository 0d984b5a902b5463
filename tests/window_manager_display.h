#pragma once
// A display of a test's own with a real window manager on it: an X server
// without a screen (Xvfb) on a free display number and openbox managing
// it, for the tests that watch what a window manager does to the program's
// windows. Started before the application, ended by its owner.
#include <QString>
#include <sys/types.h>

namespace testing_support {

class WindowManagerDisplay {
public:
    // screen as "1366x768". Sets DISPLAY once the window manager runs.
    explicit WindowManagerDisplay(const QString& screen);
    ~WindowManagerDisplay();
    WindowManagerDisplay(const WindowManagerDisplay&) = delete;
    WindowManagerDisplay& operator=(const WindowManagerDisplay&) = delete;

    // Why it does not run (a program not installed, one that ended); empty
    // while it runs.
    const QString& missing() const { return missing_; }

private:
    pid_t server_ = -1;
    pid_t manager_ = -1;
    QString missing_;
};

// Why the tests under a window manager cannot run in this process: empty
// when main started one for them, else the reason, said by a skip.
QString& windowManagerMissing();

} // namespace testing_support
