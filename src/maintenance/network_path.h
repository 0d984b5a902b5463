#pragma once
// "NETWORK.ixi": the shared database file, and the shared parts folder when
// the parts are shared too. Read at start (the main window); written here.
#include "platform/text_file.h"

#include <QString>

namespace maintenance {

inline const QString kNetworkFile = QStringLiteral("NETWORK.ixi");

// A file can be made, written, closed and removed in folder: a file of a
// random name, made only when no file of that name is there.
bool TEST_WRITE(const QString& folder);

// A path the file can hold and the program can open: no control character,
// nothing CP932 cannot hold.
bool isStorablePath(const QString& path);

// The folder's parent lies inside $programfiles.
bool insideProgramFiles(const QString& folder);

// Rewrites "NETWORK.ixi" of settingsFolder whole (beside it, then renamed):
// the database folder + "/Tamv.tvd", and with shareParts the folder as the
// parts folder.
platform::LinesWrite NET_INI_KAKIDASI(const QString& settingsFolder, const QString& folder, bool shareParts);

} // namespace maintenance
