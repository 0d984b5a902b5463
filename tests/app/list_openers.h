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
#include <ostream>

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

// A list beside the slip's line: its caption, the file that keeps its
// place, a name for a test's title, and how it is opened.
struct List {
    const char* what;
    const char* file;
    const char* name;
    Open (*open)(mainwindow::TMIRUSOKA&);
};

inline void PrintTo(const List& list, std::ostream* os) {
    *os << list.name;
}

inline const List kItemSearch{"品名検索", "KENSAKU.ixi", "item_search", itemSearch};
inline const List kParts{"部品", "BUHIN.ixi", "parts", partsWindow};
inline const List kSlipSearch{"伝票検索", "SERCHFORM.ixi", "slip_search", slipSearch};
inline const List kLists[] = {kItemSearch, kParts, kSlipSearch};

} // namespace list_openers
