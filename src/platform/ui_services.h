#pragma once
// Small services of the desktop the program leans on.

#include <functional>

class QObject;
class QWidget;

namespace platform {

void beep();
void setWaitCursor();
void restoreCursor();
// Lets pending window events run (repaints, timers) while work goes on.
void processMessages();

// While one lives, the windows take no input (keys, mouse, wheel, drops)
// and refuse to close; they still repaint. Input that arrives meanwhile is
// dropped, not run later. open, when given, is the one window that keeps
// its input and may close (a notice with a stop button); closing is told
// of every other window the user tries to close.
class UserInputBlock {
public:
    explicit UserInputBlock(QWidget* open = nullptr, std::function<void(QWidget* window)> closing = {});
    ~UserInputBlock();
    UserInputBlock(const UserInputBlock&) = delete;
    UserInputBlock& operator=(const UserInputBlock&) = delete;

private:
    QObject* filter_ = nullptr;
};
void sleepMs(int ms);
// The windows' font where the session's face sets Latin letters in fixed
// half-width cells (a Japanese session's default), in which "mm" closes up
// into a grey block: the proportional face of the slip window instead, at
// the session's size. Any other face stays.
void keepWindowFontProportional();
// Gives a control the keyboard focus. A control of a window that is not the
// active one brings that window up first, or the keys would go on reaching
// the window the user just picked from.
void focusControl(QWidget* control);

} // namespace platform
