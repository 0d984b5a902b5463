#pragma once
// Line-oriented CP932 text files with CR LF line ends, as the settings and
// list files have always been written.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// The whole file, or nothing when it cannot be read.
std::optional<QByteArray> readFileBytes(const QString& path);

// Splits at CR LF, LF or a lone CR; a last line without a line end counts,
// a trailing line end adds no empty line.
QList<QByteArray> splitLines(const QByteArray& bytes);
// The same lines as views into bytes, which must outlive them.
QList<QByteArrayView> splitLineViews(QByteArrayView bytes);

// The file's lines decoded from CP932, or nothing when it cannot be read.
std::optional<QStringList> readLinesCp932(const QString& path);

// Rewrites the file: every line in CP932 followed by CR LF. The new content
// is written beside the file and moved over it, so a failed write leaves the
// old file whole. Where the folder allows no new file the file is written
// in place, unless onlyByRename. Returns false when it could not be written.
bool writeLinesCp932(const QString& path, const QStringList& lines, bool onlyByRename = false);

// Values of settings files have always been read into a 200-byte buffer.
constexpr int kSettingsValueBytes = 200;

// Settings files hold a few kilobytes; a larger one is not a settings file
// and is not read.
constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;

// The bytes of a settings file; nothing when it is missing, cannot be read
// or is larger than kMaxSettingsFileBytes. The first refusal of a file
// (per path, size and time stamp) shows a notice naming it.
std::optional<QByteArray> readSettingsBytes(const QString& path);

// The value of a key in a settings file: the first line that contains the
// key text anywhere gives up to 200 bytes (CP932) that follow the key; ""
// when the file or the key is missing or the file cannot be read or is
// refused (readSettingsBytes). Not trimmed. No cache: every read opens and
// scans the file again.
QString settingsValue(const QString& path, const QString& key);
// The same over the bytes of a settings file already read.
QString settingsValueIn(const QByteArray& bytes, const QString& key);

} // namespace platform
