/*
 * Turns one readSettingsBytes call into a value and answers key lookups from the bytes it holds,
 * without going back to the file. A failed read stays recorded in the origin. From that origin the
 * two free functions build the message text, which tellUnread shows.
 */
#include "platform/settings_read.h"

#include "platform/dialog_hook.h"
#include "platform/text_codec.h"

#include <cerrno>

namespace platform {

SettingsRead SettingsRead::of(const QString& path) {
    SettingsRead read;
    read.path_ = path;
    const Found<QByteArray> found = readSettingsBytes(path);
    read.found_ = found.found();
    read.absent_ = found.absent();
    read.refused_ = found.refused();
    read.refusedAs_ = found.refusedAs();
    read.cause_ = found.cause();
    read.origin_ = ReadOrigin::of(path, found);
    read.bytes_ = found.valueOrDefaults(QByteArray());
    return read;
}

// Counts as found even when bytes is empty.
SettingsRead SettingsRead::fromBytes(const QString& path, QByteArray bytes) {
    SettingsRead read;
    read.path_ = path;
    read.found_ = true;
    read.bytes_ = std::move(bytes);
    return read;
}

// A key set to nothing gives the fallback too; only has() tells it from a missing one.
QString SettingsRead::valueOr(const QString& key, const QString& fallback) const {
    const QString set = value(key);
    return set.isEmpty() ? fallback : set;
}

bool SettingsRead::has(const QString& key) const {
    const QByteArray keyBytes = toCp932(key);
    // An empty key would match at position 0 of every line.
    if (keyBytes.isEmpty()) return false;
    // The key may stand anywhere in a line: [A] is also found in [B]=[A].
    for (const QByteArrayView line : splitLineViews(bytes_))
        if (line.indexOf(keyBytes) >= 0) return true;
    return false;
}

QString SettingsRead::unreadNotice() const {
    return unread() ? unreadSettingsNotice(origin_) : QString();
}

bool SettingsRead::tellUnread(const QString& caption) const {
    // The mark is set before the notice opens, so a call made meanwhile on a copy returns false.
    if (!unread() || *told_) return false;
    *told_ = true;
    // A file too large was named by its read already.
    if (origin_.error() != EFBIG) showNotice(unreadNotice(), caption);
    return true;
}

QString unreadSettingsLine(const ReadOrigin& origin) {
    if (!origin.unread()) return QString();
    return QStringLiteral("設定ファイル [ ") + origin.path() + QStringLiteral(" ] を読み込めませんでした。") +
           (origin.cause().isEmpty() ? QString() : QStringLiteral("\r\n") + origin.cause());
}

QString unreadSettingsNotice(const ReadOrigin& origin) {
    if (!origin.unread()) return QString();
    return unreadSettingsLine(origin) +
           QStringLiteral("\r\n\r\n既定の値で続けます。このファイルは上書きしません。");
}

} // namespace platform
