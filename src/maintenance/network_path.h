#pragma once
// "NETWORK.ixi": the shared database file, and the shared parts folder when
// the parts are shared too. Read at start (the main window); written here.
#include "platform/settings_read.h"
#include "platform/text_file.h"

#include <QString>
#include <QStringList>

namespace maintenance {

inline const QString kNetworkFile = QStringLiteral("NETWORK.ixi");

// The parts folder that a read of "NETWORK.ixi" names: its "[BUHIN_PATH]=",
// else the settings folder (lookup::partsFolderOf); "" when the read failed,
// as where the lists are is then not known.
QString partsFolderFrom(const QString& settingsFolder, const platform::SettingsRead& network);
// Why a command does not go on where that read failed: the file, then
// consequence, then why.
QString networkUnreadNotice(const platform::SettingsRead& network, const QString& consequence);
// The same for a command over the parts lists: where they are is not known.
QString partsFolderUnknownNotice(const platform::SettingsRead& network);

// A file can be made, written, closed and removed in folder: a new file
// under a temporary name of the program's own form (see
// platform::OpenFolder::createWriteTemporary), never one that is there.
// When it cannot, error (when given) takes the errno of the step that failed.
bool TEST_WRITE(const QString& folder, int* error = nullptr);

// A path the file can hold and the program can open: no control character,
// nothing CP932 cannot hold.
bool isStorablePath(const QString& path);

// The folder's parent lies inside $programfiles.
bool insideProgramFiles(const QString& folder);

// Rewrites "NETWORK.ixi" of settingsFolder whole (beside it, then renamed):
// the database folder + "/Tamv.tvd", and with shareParts the folder as the
// parts folder.
platform::LinesWrite NET_INI_KAKIDASI(const QString& settingsFolder, const QString& folder, bool shareParts);

// A parts list a copy did not take: its name, and where and why, as the
// notices name it ("path（reason）").
struct RefusedList {
    QString name;
    QString line;
    bool unwritten = false; // the copy could not be written there
};

struct PartsListsCopy {
    QStringList copied;
    QList<RefusedList> refused;
};

// Copies every parts list (store::isPartsListFile) of partsFolder into
// folder, each written whole beside its name and renamed over it. The
// folder is listed and read through the door: a list that is not the
// program's own (a link, a second name, a folder) is refused, and so is one
// that cannot be read or written; the others go on. A parts folder that
// cannot be listed is refused as a whole. In name order.
PartsListsCopy copyPartsLists(const QString& partsFolder, const QString& folder);

} // namespace maintenance
