/*
 * Reads the names beside and inside a lock folder and judges from them whether the holder still
 * runs. A name yields a process number and a computer; holderOf then tries the file's lock, its
 * size and lastly a watched time stamp, and contentsOf gathers the verdicts on all entries into
 * one summary. Making and judging depend on each other: makeMark locks before it writes, which is
 * what lets holderOf read an unheld mark with content as an ended holder's. The name builders and
 * the patterns that parse them must likewise change together.
 */
#include "store/lock_marks.h"

#include "store/lock_directory.h"
#include "store/lock_support.h"

#include "platform/text_file.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSysInfo>
#include <cerrno>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store::lock_marks {

using namespace locks;

QString thisComputer() {
    return QSysInfo::machineHostName();
}

bool isLockName(const QString& name) {
    // The test for a dot also turns away what madeAsideName builds, since a dot follows the lock's
    // own name there.
    return isRunTimeLockName(name) && !name.startsWith(QStringLiteral("__USED__"), Qt::CaseInsensitive) &&
           name.compare(QStringLiteral("USED_TIME.ixi"), Qt::CaseInsensitive) != 0 &&
           !name.contains(QLatin1Char('.'));
}

QString madeAsideName(const QString& lock, const QString& why) {
    // For "__BUSY__" and "gone" in process 4321 on computer pc this gives
    // "__BUSY__.gone-4321-<time>-0@pc", from which madeAsideOf reads back 4321 and "pc".
    return lock + QLatin1Char('.') + why + QLatin1Char('-') + uniqueTail() + QLatin1Char('@') +
           thisComputer();
}

std::optional<MadeAside> madeAsideOf(const QString& name) {
    // The lock's part ends at the first dot, while the computer's part takes all the rest, so a
    // host name with dots stays whole. Nine digits at most keep the process number within pid_t.
    static const QRegularExpression shape(
        QStringLiteral("^([^.]+)\\.(?:new|gone|stale)-([0-9]{1,9})-[0-9]+-[0-9]+@(.+)$"));
    const QRegularExpressionMatch m = shape.match(name);
    if (!m.hasMatch() || !isLockName(m.captured(1))) return std::nullopt;
    return MadeAside{m.captured(2).toLongLong(), m.captured(3)};
}

bool processGone(qint64 process) {
    // Signal 0 delivers nothing and only asks whether the process exists. EPERM means it runs
    // under another user, so only ESRCH counts as gone. Zero and negative numbers would address
    // process groups, hence the first test.
    return process > 0 && ::kill(pid_t(process), 0) != 0 && errno == ESRCH;
}

InLock inLock(const QString& name) {
    // A mark starts with a digit and the other two forms with a dot, so no name can match both
    // patterns.
    static const QRegularExpression mark(QStringLiteral("^([0-9]{1,9})@(.+)$"));
    static const QRegularExpression made(
        QStringLiteral("^\\.(mark|released)-([0-9]{1,9})-[0-9]+-[0-9]+@(.+)$"));
    if (const QRegularExpressionMatch m = mark.match(name); m.hasMatch())
        return {InLock::Mark, m.captured(1).toLongLong(), m.captured(2)};
    if (const QRegularExpressionMatch m = made.match(name); m.hasMatch())
        return {m.captured(1) == QLatin1String("mark") ? InLock::Placing : InLock::Released,
                m.captured(2).toLongLong(), m.captured(3)};
    return {};
}

QString inLockName(const QString& tag) {
    // The tag brings its own hyphen: ".mark-" gives ".mark-4321-<time>-0@pc", which inLock reads
    // as Placing.
    return tag + uniqueTail() + QLatin1Char('@') + thisComputer();
}

QString takenSince(const platform::OpenFolder& lock, const QString& mark) {
    // The time is the second line of the mark. An unreadable mark, or one with a single line,
    // leaves an empty text, which parses to an invalid date and ends in an empty result.
    const platform::Found<QByteArray> said = lock.readFile(mark, 256);
    const QDateTime taken = QDateTime::fromString(
        QString::fromUtf8(said.valueOrDefaults(QByteArray())).section(QLatin1Char('\n'), 1, 1).trimmed(),
        Qt::ISODate);
    if (!taken.isValid()) return QString();
    return QStringLiteral("、使用開始 [ ") +
           taken.toLocalTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")) + QStringLiteral(" ]");
}

Holder holderOf(const platform::OpenFolder& lock, const QString& name, const InLock& what,
                std::chrono::steady_clock::time_point now) {
    if (what.computer != thisComputer()) return Holder::Unknown;
    platform::FileLock probe(lock, name, false);
    // A mark this user may not open for the probe tells nothing.
    if (!probe.isOpen()) return Holder::Unknown;
    if (!probe.tryLock()) return Holder::Live;
    struct stat st {};
    // Asked of the descriptor just probed, so the size belongs to that very file even if the name
    // has meanwhile passed to another.
    if (::fstat(probe.descriptor(), &st) != 0) return Holder::Unknown;
    if (st.st_size > 0) return Holder::Ended;
    // Not written: one its maker has just created and is about to lock,
    // unless its maker is gone or this taker has watched it stand so, unheld
    // and unchanged, far longer than that takes. Its time stamp, which a
    // share's clock may have set, is compared only with itself.
    const platform::Entry e = platform::entryOf(st);
    // A process that is gone settles it at once, without starting a watch. Otherwise the first
    // look answers Live, and Ended comes only with a look at least 60 seconds later that finds the
    // same stamp: looks at 0 and 59 seconds say Live, one at 60 says Ended.
    return processGone(what.process) || watchedStill(watchKey(e, name), e.modified, kUnheldSeconds, now)
               ? Holder::Ended
               : Holder::Live;
}

LockContents contentsOf(const platform::OpenFolder& folder, const QString& name,
                        std::chrono::steady_clock::time_point now) {
    LockContents c;
    c.entry = folder.entry(name);
    // On this return and the next one listed stays false, so ended() is false and the lock is not
    // taken for free.
    if (c.entry.kind != platform::EntryKind::Folder) return c;
    const platform::OpenFolder lock = folder.folder(name);
    const platform::Found<QStringList> names = lock.names();
    if (!names.found()) return c;
    c.listed = true;
    for (const QString& n : names.value()) {
        const InLock what = inLock(n);
        // The name alone is not enough: a folder or link named like a mark counts as foreign too.
        if (what.kind == InLock::Foreign || lock.entry(n).kind != platform::EntryKind::File) {
            c.foreign << n;
            continue;
        }
        c.own << n;
        // A release has no holder to probe. It still counts in own, so a folder with nothing but
        // releases in it is ended().
        if (what.kind == InLock::Released) continue;
        switch (holderOf(lock, n, what, now)) {
        case Holder::Live:
            c.live = true;
            break;
        case Holder::Unknown:
            c.unknown = true;
            break;
        case Holder::Ended:
            break;
        }
    }
    return c;
}

bool removeLockFolder(const platform::OpenFolder& folder, const QString& name) {
    const platform::OpenFolder lock = folder.folder(name);
    // A lock that could not be listed stays whole, aside.
    if (const platform::Found<QStringList> names = lock.names(); names.found())
        for (const QString& n : names.value())
            switch (inLock(n).kind) {
            case InLock::Mark:
            case InLock::Placing:
                lock.removeUnheldFile(n);
                break;
            case InLock::Released:
                // The type is looked at first, so something other than a plain file under a
                // release's name stays, and keeps the folder from being empty.
                if (lock.entry(n).plainFile()) lock.removeFile(n);
                break;
            case InLock::Foreign:
                break;
            }
    return folder.removeEmptyFolder(name);
}

std::unique_ptr<platform::FileLock> makeMark(const platform::OpenFolder& folder, const QString& name,
                                             const QByteArray& says) {
    const int made = folder.isOpen() ? folder.createFile(name, platform::FileAccess::Usual) : -1;
    if (made < 0) return nullptr;
    // Takers of every user probe it, whatever the umask.
    ::fchmod(made, 0644);
    auto mark = std::make_unique<platform::FileLock>(made);
    // Locking comes first so that a probe never meets written bytes that nobody holds. The mark is
    // returned only once its content is synced.
    if (mark->tryLock() && platform::writeAll(made, says) && ::fsync(made) == 0) return mark;
    // Removing the half-made file may change errno, so the reason of the first failure is kept for
    // the caller.
    const int error = errno;
    folder.removeFile(name);
    errno = error;
    return nullptr;
}

bool standsAt(const platform::OpenFolder& folder, const QString& name, int fd) {
    struct stat mine {};
    const platform::Entry there = folder.entry(name);
    // Inode numbers are unique only within one device, so both must agree. A file put in place
    // under the same name has another inode and gives false.
    return ::fstat(fd, &mine) == 0 && there.kind == platform::EntryKind::File &&
           there.device == mine.st_dev && there.inode == mine.st_ino;
}

} // namespace store::lock_marks
