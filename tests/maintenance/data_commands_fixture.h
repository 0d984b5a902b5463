#pragma once
// What the tests of the settings window's data commands share: the window
// over a started main window, dates, the backups a command left, and a
// database in a shared folder.
#include "app/settings_link.h"
#include "maintenance/tsethanyou.h"
#include "mainwindow/window_fixture.h"
#include "platform/day_number.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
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

// Every entry of the folder (files and folders, below it too) with the
// bytes and mode of each file.
inline QStringList folderState(const QString& folder, const QString& below = QString()) {
    QStringList state;
    const QDir dir(folder + below);
    for (const QFileInfo& fi : dir.entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        const QString name = below + fi.fileName();
        // The restore's own backup goes there first.
        if (name == "BACKUP") continue;
        if (fi.isDir()) {
            state << name + "/" << folderState(folder, name + "/");
            continue;
        }
        state << name + " " + QString::number(testing_support::fileMode(fi.filePath()), 8) + " " +
                     QString::fromLatin1(QCryptographicHash::hash(testing_support::readBytes(fi.filePath()),
                                                                  QCryptographicHash::Md5)
                                             .toHex());
    }
    return state;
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
