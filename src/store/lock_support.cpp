/*
 * Gives the lock code its common tools: comparable time stamps, a watch for entries that stop
 * changing, names that do not collide, access rights for new folders and the wording of notices.
 * Two pieces of state live as long as the process, the map in watchedStill behind its mutex and
 * the atomic counter in uniqueTail; the other functions keep nothing between calls. Where a system
 * call fails, they mostly answer with a fallback, such as an invalid date or a user's number,
 * instead of reporting the error.
 */
#include "store/lock_support.h"

#include "platform/look.h"
#include "platform/ui_services.h"

#include <QCoreApplication>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace store::locks {

QDateTime evenSeconds(QDateTime t) {
    const QTime tm = t.time();
    // An odd second goes down, never up: 12:00:07.900 becomes 12:00:06, the milliseconds falling
    // away because QTime is built without them.
    t.setTime(QTime(tm.hour(), tm.minute(), tm.second() - tm.second() % 2));
    return t;
}

QDateTime entryStamp(const platform::OpenFolder& folder, const QString& name) {
    const platform::Entry e = folder.entry(name);
    // An entry that cannot be read gives the same invalid date as a missing one, so a caller
    // cannot tell the two apart by it.
    if (!e.exists() || e.kind == platform::EntryKind::Unreadable) return QDateTime();
    return evenSeconds(e.modified.toLocalTime());
}

namespace {

struct Watched {
    QDateTime stamp;
    // When the present stamp was first seen; lastLook moves at every look and serves only the
    // forgetting.
    std::chrono::steady_clock::time_point since;
    std::chrono::steady_clock::time_point lastLook;
};

} // namespace

bool watchedStill(const QString& key, const QDateTime& stamp, int seconds,
                  std::chrono::steady_clock::time_point now) {
    static std::mutex guard;
    static std::map<QString, Watched> watched;
    std::lock_guard hold(guard);
    // Far longer than any wait between two looks at one entry.
    constexpr auto kForgottenAfter = std::chrono::minutes(30);
    // The sweep runs before the lookup, so a key unseen for more than 30 minutes starts a new
    // watch even when it is the one asked about now.
    for (auto i = watched.begin(); i != watched.end();)
        i = now - i->second.lastLook > kForgottenAfter ? watched.erase(i) : std::next(i);
    // An existing entry is left as it was, which keeps its old stamp for the comparison below.
    const auto [at, first] = watched.try_emplace(key, Watched{stamp, now, now});
    Watched& w = at->second;
    w.lastLook = now;
    // With seconds at 60, stamp A seen at 0 and 40 gives false, B at 50 restarts the watch, and B
    // at 110 gives true. A first look is false even for zero seconds.
    if (first || w.stamp != stamp) {
        w.stamp = stamp;
        w.since = now;
        return false;
    }
    return now - w.since >= std::chrono::seconds(seconds);
}

QString watchKey(const platform::Entry& e, const QString& name) {
    // The colons keep device 1, number 23 apart from device 12, number 3. With the name in the
    // key, a renamed entry is watched anew.
    return QString::number(qulonglong(e.device)) + QLatin1Char(':') + QString::number(e.inode) +
           QLatin1Char(':') + name;
}

QString fileNameOf(const QString& path) {
    QString p = path;
    while (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    // Without a slash lastIndexOf gives -1, so the whole text is kept; a path of slashes alone
    // gives an empty name.
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

LockClock completed(LockClock c) {
    // Must come before now gets its default, or the system's wall clock would drive the watch and
    // a change of the time would shift it.
    if (!c.steady && c.now) {
        // A test's clock that gives the time alone moves the watch with it.
        c.steady = [now = c.now] {
            return std::chrono::steady_clock::time_point(
                std::chrono::milliseconds(now().toMSecsSinceEpoch()));
        };
    }
    if (!c.steady) c.steady = [] { return std::chrono::steady_clock::now(); };
    if (!c.now) c.now = [] { return QDateTime::currentDateTime(); };
    if (!c.sleepMs) c.sleepMs = [](int ms) { platform::sleepMs(ms); };
    return c;
}

QString uniqueTail() {
    static std::atomic<int> sequence{0};
    // Two calls within one millisecond still differ by the counter. The three numbers joined by
    // hyphens are the form the patterns in lock_marks.cpp expect.
    return QStringLiteral("%1-%2-%3")
        .arg(QCoreApplication::applicationPid())
        .arg(QDateTime::currentMSecsSinceEpoch())
        .arg(sequence++);
}

QString userName(uid_t user) {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // The call can succeed and find no one, so found is tested as well. The name points into
    // buffer and is copied out before that goes.
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(entry.pw_name);
    return QString::number(user);
}

QString notAFolderWords(const platform::Entry& e) {
    switch (e.kind) {
    case platform::EntryKind::Missing:
    case platform::EntryKind::Folder:
        return QString();
    case platform::EntryKind::File:
        return QStringLiteral("ファイル");
    case platform::EntryKind::Link:
        return QStringLiteral("別の場所へのリンク");
    case platform::EntryKind::Other:
    case platform::EntryKind::Unreadable:
        break;
    }
    return QStringLiteral("通常のフォルダではないもの");
}

QString notMadeHere(const QString& sentence, const QStringList& owners, const QString& then) {
    // The text in then completes the sentence begun here, so it must read on from "から、".
    return sentence + QStringLiteral("\r\n[ 所有者 : ") + owners.join(QStringLiteral("、")) +
           QStringLiteral(" ]\r\n所有者がこれを取り除いてから、") + then;
}

QString entryNotMade(const QString& path, const QString& what, uid_t owner, const QString& then) {
    return notMadeHere(QStringLiteral("[ ") + path + QStringLiteral(" ] は") + what +
                           QStringLiteral("で、このプログラムが作ったものではありません。"),
                       {userName(owner)}, then);
}

void giveAccessOfHome(const platform::OpenFolder& home, const platform::OpenFolder& made, mode_t mode) {
    struct stat homeStat {};
    struct stat madeStat {};
    // Only a folder of this user's own is changed; its mode could not be set otherwise.
    if (::fstat(home.descriptor(), &homeStat) != 0 || ::fstat(made.descriptor(), &madeStat) != 0 ||
        madeStat.st_uid != ::geteuid())
        return;
    // The group first: a change of group may drop set-group-ID.
    if (madeStat.st_gid != homeStat.st_gid && ::fchown(made.descriptor(), uid_t(-1), homeStat.st_gid) == 0)
        ::fstat(made.descriptor(), &madeStat);
    // Compared with the mode read again after the group change: if 02775 was wanted and the change
    // left 0775, the bit is put back here.
    if ((madeStat.st_mode & 07777) != mode) ::fchmod(made.descriptor(), mode);
}

mode_t modeOf(const platform::OpenFolder& folder) {
    struct stat st {};
    return ::fstat(folder.descriptor(), &st) == 0 ? st.st_mode : 0755;
}

mode_t lockFolderMode(mode_t home) {
    // Only the write bits of group and others are taken from home: 0775 gives 0775, 01777 gives
    // 0777 and 0700 gives 0755.
    return 0755 | (home & 0022);
}

QString causeOf(int error, bool writing) {
    return platform::errnoWords(error, writing);
}

int folderError(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return errno;
    // Meant for a folder that failed to open: if it is there and is a folder, refused access is
    // the remaining answer, so the result is never 0.
    return S_ISDIR(st.st_mode) ? EACCES : ENOTDIR;
}

int folderError(const platform::OpenFolder& folder) {
    // EBADF: never opened, so nothing was met.
    if (const int error = folder.openError(); error != 0 && error != EBADF) return error;
    return folderError(folder.path());
}

} // namespace store::locks
