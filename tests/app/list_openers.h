#pragma once
// How the window tests open the lists that stand beside the slip's line,
// as the main window's buttons open them: each gives the list that the
// program's window links made or showed again.
#include "app/program_windows.h"
#include "lookup/tfbuhin.h"
#include "lookup/tfkensaku.h"
#include "lookup/tserch.h"
#include "mainwindow/tmirusoka.h"

#include <QWidget>
#include <functional>

namespace list_openers {

using Open = std::function<QWidget*(app::ProgramWindows&)>;

inline Open itemSearch(mainwindow::TMIRUSOKA& w) {
    return [&w](app::ProgramWindows& o) -> QWidget* {
        if (o.itemSearch())
            w.itemSearch.show();
        else
            w.itemSearch.create();
        return o.itemSearch();
    };
}

inline Open partsWindow(mainwindow::TMIRUSOKA& w) {
    return [&w](app::ProgramWindows& o) -> QWidget* {
        w.SpeedButton23Click();
        return o.partsWindow();
    };
}

inline Open slipSearch(mainwindow::TMIRUSOKA& w) {
    return [&w](app::ProgramWindows& o) -> QWidget* {
        w.SpeedButton28Click();
        return o.slipSearch();
    };
}

} // namespace list_openers
