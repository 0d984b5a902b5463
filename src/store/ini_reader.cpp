/*
 * Both lookups end in the same platform call; the folder form only builds the full path first.
 */
#include "store/ini_reader.h"

#include "platform/folders.h"
#include "platform/text_file.h"

namespace store {

QString iniValue(const QString& path, const QString& key) {
    return platform::settingsValue(path, key);
}

QString INI_IN(const QString& folder, const QString& fileName, const QString& key) {
    // fileName is appended unchanged, so it must include any extension.
    return iniValue(platform::withTrailingSlash(folder) + fileName, key);
}

} // namespace store
