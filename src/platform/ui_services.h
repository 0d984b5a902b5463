#pragma once
// Small services of the desktop the program leans on.

namespace platform {

void beep();
void setWaitCursor();
void restoreCursor();
// Lets pending window events run (repaints, timers) while work goes on.
void processMessages();
void sleepMs(int ms);

} // namespace platform
