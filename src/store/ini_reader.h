#pragma once
// Reading one value from a settings file: the first line that contains the
// key text anywhere gives up to 200 bytes (CP932) that follow the key.
// No cache: every read opens and scans the file again; a file over 1 MB is
// refused (one notice) and reads as empty.
#include <QString>

namespace store {

// The value of key in the file folder + fileName, "" when the file or the
// key is missing or the file cannot be read. Not trimmed.
QString INI_IN(const QString& folder, const QString& fileName, const QString& key);

// Same, over a full path.
QString iniValue(const QString& path, const QString& key);

} // namespace store
