#pragma once
// Opening a folder or a file in the desktop's own program, as the shell's
// "explore" and "open" verbs did.
#include <QString>
#include <functional>

namespace platform {

// Shows the folder in the file manager; false when nothing could open it.
bool openFolder(const QString& folder);

// Opens the file in the program the desktop associates with its kind;
// false when nothing could open it.
bool openDocument(const QString& path);

// Opens a web page in the desktop's browser; false when nothing could open it.
bool openWebPage(const QString& url);

// Tests record what would be opened instead of starting a program. An
// empty handler restores the desktop's.
void setShellOpenHandler(std::function<bool(const QString& path)> handler);

} // namespace platform
