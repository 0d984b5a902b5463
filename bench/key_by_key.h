#pragma once
// The bare peer of a settings read: one key from a read of the file of its
// own, as a reader that opens the file again for every key does.
#include "platform/text_file.h"

#include <QByteArray>
#include <QString>

namespace bench {

inline QString keyByKey(const QString& path, const QString& key) {
    return platform::settingsValueIn(platform::readSettingsBytes(path).valueOrDefaults(QByteArray()), key);
}

} // namespace bench
