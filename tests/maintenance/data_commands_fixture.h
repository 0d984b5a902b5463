#pragma once
// What the tests of the settings window's data commands share: the window
// over a started main window, dates, the backups a command left, and a
// database in a shared folder.
#include "app/settings_link.h"
#include "maintenance/tsethanyou.h"
#include "mainwindow/window_fixture.h"
#include "platform/day_number.h"

#include <QDir>
#include <functional>
#include <memory>

namespace data_commands_fixture {

// The settings window over the started main window, activated.
inline std::unique_ptr<maintenance::TSetHanyou> openSettings(window_fixture::StartedWindow& w) {
    auto s = std::make_unique<maintenance::TSetHanyou>(*w.w, app::settingsLinksOf(*w.w));
    s->show();
    s->FormActivate();
    return s;
}

inline int day(int y, int m, int d) {
    return platform::dayNumber(QDate(y, m, d));
}

// The backups of that kind in the folder's "BACKUP/".
inline QStringList backups(const QString& folder, const QString& kind) {
    return QDir(folder + "BACKUP/").entryList({"MIRUSOKA請求_" + kind + "_*.Tamvbak"}, QDir::Files);
}

// A settings folder whose database lies in a shared folder beside it.
struct SharedSetup {
    testing_support::TempFolder share;
    QString dbPath() const { return share.file("Tamv.tvd"); }
    std::function<void(const QString&)> prepare(bool shareParts = false) {
        return [this, shareParts](const QString& folder) {
            window_fixture::createCurrentSchema(dbPath());
            QStringList lines{"[NETWORK]=" + dbPath()};
            if (shareParts) lines << "[BUHIN_PATH]=" + share.path();
            testing_support::writeBytes(folder + "NETWORK.ixi", testing_support::cp932Lines(lines));
        };
    }
};

} // namespace data_commands_fixture
