#include "store/ini_reader.h"

#include "platform/folders.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"

namespace store {
namespace {
// Values have always been read into a 200-byte buffer.
constexpr int kValueBytes = 200;
} // namespace

QString iniValue(const QString& path, const QString& key) {
    if (!platform::fileExists(path)) return QString();
    // A file we cannot read (locked, no permission) reads as if the key were
    // missing rather than ending the caller.
    const auto bytes = platform::readFileBytes(path);
    if (!bytes) return QString();
    // Keys are compared as the bytes they have in the file.
    const QByteArray keyBytes = platform::toCp932(key);
    // An empty key is found nowhere, as the old substring search behaved.
    if (keyBytes.isEmpty()) return QString();
    for (const QByteArray& line : platform::splitLines(*bytes)) {
        const qsizetype at = line.indexOf(keyBytes);
        if (at < 0) continue;
        const QByteArray rest = line.mid(at + keyBytes.size());
        return platform::fromCp932(platform::truncateCp932(rest, kValueBytes));
    }
    return QString();
}

QString INI_IN(const QString& folder, const QString& fileName, const QString& key) {
    return iniValue(platform::withTrailingSlash(folder) + fileName, key);
}

} // namespace store
