#pragma once
// What the start tells and asks of a restore a crash cut off, shared by the
// start's own steps (mirusoka_startup.cpp) and the settle's file
// (mirusoka_start_settle.cpp) where they are written.
#include "store/folder_swap.h"

#include <QString>

namespace mainwindow {

void showUnreadRestoreLook(const QString& cause);
void showStuckRestore(const QString& folder, const QString& blocking, const store::SwapShareStop& share);
bool askRestoreSide(const QString& folder, const store::SwapShareStop& share);
void showSettledRestore(const QString& folder, const store::SettledRestore& settled);
void showUnforgottenRecord(const QString& folder, const QString& cause);

} // namespace mainwindow
