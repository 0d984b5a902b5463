#pragma once
// The settings window as the main window's 設定 reaches it.
#include "maintenance/tsethanyou.h"

namespace mainwindow {
class TMIRUSOKA;
}

namespace app {

// What the settings window changes on the main window and asks of it.
maintenance::SettingsLinks settingsLinksOf(mainwindow::TMIRUSOKA& main);

// 設定 opens a new settings window each time, modally.
void linkSettingsWindow(mainwindow::TMIRUSOKA& main);

} // namespace app
