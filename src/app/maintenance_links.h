#pragma once
// The maintenance windows and commands as the main window reaches them:
// the proxy dialog and the update.
namespace mainwindow {
class TMIRUSOKA;
}

namespace app {

void linkMaintenance(mainwindow::TMIRUSOKA& main);
void unlinkMaintenance(mainwindow::TMIRUSOKA& main);

} // namespace app
