#include "platform/text_file.h"

#include "platform/folders.h"
#include "platform/text_codec.h"

#include <QFile>
#include <QSaveFile>

namespace platform {

std::optional<QByteArray> readFileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    return data;
}

QList<QByteArrayView> splitLineViews(QByteArrayView bytes) {
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n') continue;
        lines.append(bytes.sliced(start, i - start));
        if (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n') ++i;
        start = i + 1;
    }
    if (start < n) lines.append(bytes.sliced(start));
    return lines;
}

QList<QByteArray> splitLines(const QByteArray& bytes) {
    QList<QByteArray> lines;
    for (const QByteArrayView line : splitLineViews(bytes))
        lines.append(line.toByteArray());
    return lines;
}

std::optional<QStringList> readLinesCp932(const QString& path) {
    const auto bytes = readFileBytes(path);
    if (!bytes) return std::nullopt;
    QStringList out;
    for (const QByteArray& line : splitLines(*bytes))
        out.append(fromCp932(line));
    return out;
}

bool writeLinesCp932(const QString& path, const QStringList& lines, bool onlyByRename) {
    QByteArray data;
    for (const QString& line : lines) {
        data.append(toCp932(line));
        data.append("\r\n");
    }
    QSaveFile f(path);
    // Settings folders on network shares may not allow the rename.
    f.setDirectWriteFallback(!onlyByRename);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // commit() does not notice when flushing the buffered tail fails (a full
    // disk), so flush here and keep the old file in that case.
    if (f.write(data) != data.size() || !f.flush()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

QString settingsValue(const QString& path, const QString& key) {
    if (!fileExists(path)) return QString();
    // A file we cannot read (locked, no permission) reads as if the key were
    // missing rather than ending the caller.
    const auto bytes = readFileBytes(path);
    if (!bytes) return QString();
    return settingsValueIn(*bytes, key);
}

QString settingsValueIn(const QByteArray& bytes, const QString& key) {
    // Keys are compared as the bytes they have in the file.
    const QByteArray keyBytes = toCp932(key);
    // An empty key is found nowhere, as the old substring search behaved.
    if (keyBytes.isEmpty()) return QString();
    for (const QByteArray& line : splitLines(bytes)) {
        const qsizetype at = line.indexOf(keyBytes);
        if (at < 0) continue;
        const QByteArray rest = line.mid(at + keyBytes.size());
        return fromCp932(truncateCp932(rest, kSettingsValueBytes));
    }
    return QString();
}

} // namespace platform
