/*
 * Turns an already made read of the network settings into a parts folder or a notice, tests
 * candidate folders and paths, rewrites the settings file and copies parts lists from one folder
 * to another. The functions keep no state between calls and, apart from the two notices, do not
 * call one another, so the order of testing, writing and copying is the caller's. Failures come
 * back as values: an errno, a write result, or one refused entry for each list, so that one bad
 * list does not stop the rest.
 */
#include "maintenance/network_path.h"

#include "lookup/parts_files.h"
#include "platform/file_lock.h"
#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/text_codec.h"
#include "store/archive_members.h"
#include "store/backup.h"
#include "store/lock_directory.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <unistd.h>

namespace maintenance {

QString partsFolderFrom(const QString& settingsFolder, const platform::SettingsRead& network) {
    if (network.unread()) return QString();
    return lookup::partsFolderOf(settingsFolder, network.value(QStringLiteral("[BUHIN_PATH]=")));
}

QString networkUnreadNotice(const platform::SettingsRead& network, const QString& consequence) {
    // The cause goes on a line of its own, and a read that gives none leaves no empty line behind.
    return QStringLiteral("設定ファイル [ ") + network.path() +
           QStringLiteral(" ] を読み込めなかったため、") + consequence +
           (network.cause().isEmpty() ? QString() : QStringLiteral("\r\n") + network.cause());
}

QString partsFolderUnknownNotice(const platform::SettingsRead& network) {
    return networkUnreadNotice(network, QStringLiteral("部品データの場所が分かりません。"));
}

bool TEST_WRITE(const QString& folder, int* error) {
    const platform::OpenFolder at(platform::withTrailingSlash(folder));
    // An errno of 0 is turned into EIO, so a caller that gets false never finds "no error" beside
    // it.
    const auto failed = [error](int why) {
        if (error) *error = why != 0 ? why : EIO;
        return false;
    };
    // A name of the program's own form, never a file that is there
    // already: a probe cut off before its removal is swept as the program's
    // own, by the next start on that folder or the next copy into it.
    QString name;
    const int fd = at.createWriteTemporary(&name);
    if (fd < 0) return failed(errno);
    const bool written = platform::writeAll(fd, QByteArrayLiteral("test\r\n"));
    // Taken at once, as the removal and the close below may set errno again. Those two steps fill
    // why only while it is still 0, so the first failure is the one reported.
    int why = written ? 0 : errno;
    // Removed while it is still held, so that no sweep takes it meanwhile.
    const bool removed = at.removeFile(name);
    if (!removed && why == 0) why = errno;
    // The close counts as part of the test, since some file systems, network ones among them,
    // report a failed write only here.
    const bool closed = ::close(fd) == 0;
    if (!closed && why == 0) why = errno;
    return removed && written && closed ? true : failed(why);
}

bool isStorablePath(const QString& path) {
    if (path.isEmpty()) return false;
    // A line break inside the path would split its line in the settings file. A space (0x20)
    // passes; a tab (0x09) does not.
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return platform::toCp932Checked(path).has_value();
}

bool insideProgramFiles(const QString& folder) {
    const QString programFiles = qEnvironmentVariable("programfiles");
    if (programFiles.isEmpty()) return false;
    QString parent = QFileInfo(QDir::cleanPath(folder)).path();
    // Both sides end in a slash, so that only whole folder names match. With programfiles as
    // "/opt/pf", "/opt/pf/app" has the parent "/opt/pf/" and matches, "/opt/pf2/app" does not, and
    // neither does "/opt/pf" itself, whose parent is "/opt/".
    return platform::withTrailingSlash(parent).startsWith(platform::withTrailingSlash(programFiles));
}

platform::LinesWrite NET_INI_KAKIDASI(const QString& settingsFolder, const QString& folder, bool shareParts) {
    // Cleaning drops a trailing slash, so "/srv/share/" gives "/srv/share/Tamv.tvd" and not a
    // doubled slash.
    const QString dir = QDir::cleanPath(folder);
    QStringList lines{QStringLiteral("[NETWORK]=") + dir + QStringLiteral("/Tamv.tvd")};
    if (shareParts) lines << QStringLiteral("[BUHIN_PATH]=") + dir + QLatin1Char('/');
    // The file name is appended as it is, so settingsFolder must already end in a slash.
    return platform::writeLinesCp932Checked(settingsFolder + kNetworkFile, lines, true);
}

PartsListsCopy copyPartsLists(const QString& partsFolder, const QString& folder) {
    PartsListsCopy out;
    const platform::OpenFolder from(platform::withTrailingSlash(partsFolder));
    const platform::OpenFolder into(platform::withTrailingSlash(folder));
    QStringList own;
    // One listing fills both sides: the entries to refuse are returned, and the names that may be
    // copied land in own.
    const platform::Found<QList<platform::ForeignEntry>> foreign =
        platform::foreignEntries(from, store::isPartsListFile, &own);
    if (!foreign.found()) {
        out.refused.append(
            {from.path(), from.path() + QStringLiteral("（") + foreign.cause() + QStringLiteral("）")});
        return out;
    }
    for (const platform::ForeignEntry& e : foreign.value())
        out.refused.append({platform::fileNameOf(e.path), e.line()});
    for (const QString& name : std::as_const(own)) {
        const platform::Found<QByteArray> bytes = from.readFile(name);
        if (!bytes.found()) {
            out.refused.append({name, from.pathOf(name) + QStringLiteral("（") +
                                          (bytes.failed() ? bytes.cause() : QStringLiteral("ありません")) +
                                          QStringLiteral("）")});
            // Leaves before any lock is taken or anything written, so a list already in the target
            // stays as it is. unwritten stays false, as the source was at fault.
            continue;
        }
        // Written under the list's lock, as every writer of a list there
        // writes it.
        // A lock not had writes nothing; the write lands only while the
        // lock is surely still this one's.
        std::optional<store::LockDirectory> lock;
        // Where no lock settings come back for this name, lock stays empty and the list is written
        // without one.
        if (const std::optional<store::LockSettings> settings = store::partsListLock(into.path(), name)) {
            lock.emplace(*settings);
            const store::LockResult taken = lock->take();
            if (!store::lockTaken(taken)) {
                out.refused.append(
                    {name,
                     into.pathOf(name) + (taken == store::LockResult::TimedOut
                                              ? QStringLiteral("（他のユーザーが書き込み中です）")
                                              : QStringLiteral("（ロックを作成できませんでした）")),
                     true});
                continue;
            }
        }
        QString lost;
        bool written = false;
        {
            // Lives only in this inner block, so the condition covers this one write and is gone
            // before the lock is released. A lock found lost puts its reason into lost, which the
            // notice below prefers to the errno.
            const platform::LandOnlyWhile held([&] { return !lock || lock->stillHeld(&lost); });
            written = into.writeFile(name, bytes.value(), platform::FileAccess::Usual, true);
        }
        // Kept before the release, whose own file work could change errno.
        const int error = written ? 0 : errno;
        if (lock) lock->release();
        if (!written)
            out.refused.append({name,
                                into.pathOf(name) + QStringLiteral("（") +
                                    (lost.isEmpty() ? QStringLiteral("書き込めませんでした。") +
                                                          platform::errnoWords(error, true)
                                                    : lost) +
                                    QStringLiteral("）"),
                                true});
        else
            out.copied << name;
    }
    // Foreign entries were added before any list was tried, so the two groups are merged into name
    // order only here.
    std::sort(out.refused.begin(), out.refused.end(),
              [](const RefusedList& a, const RefusedList& b) { return a.name < b.name; });
    return out;
}

} // namespace maintenance
