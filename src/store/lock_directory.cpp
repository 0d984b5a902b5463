#include "store/lock_directory.h"

#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "platform/file_lock.h"
#include "platform/folders.h"
#include "platform/picture_format.h"
#include "platform/single_instance.h"
#include "platform/text_file.h"
#include "platform/ui_services.h"
#include "store/ini_reader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <signal.h>
#include <stop_token>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace store {
namespace {

// The old directory search reported times in a packed form with two-second
// resolution; the recorded stamps in USED_TIME.ixi were made from it.
QDateTime evenSeconds(QDateTime t) {
    const QTime tm = t.time();
    t.setTime(QTime(tm.hour(), tm.minute(), tm.second() - tm.second() % 2));
    return t;
}

// The stamp of the entry itself: a link's own, never its target's.
QDateTime entryStamp(const platform::OpenFolder& folder, const QString& name) {
    const platform::Entry e = folder.entry(name);
    if (!e.exists() || e.kind == platform::EntryKind::Unreadable) return QDateTime();
    return evenSeconds(e.modified.toLocalTime());
}

QString fileNameOf(const QString& path) {
    QString p = path;
    while (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

LockClock completed(LockClock c) {
    if (!c.now) c.now = [] { return QDateTime::currentDateTime(); };
    if (!c.sleepMs) c.sleepMs = [](int ms) { platform::sleepMs(ms); };
    return c;
}

LockSettings makeSettings(const QString& folder, const QString& name, int retries, int staleSeconds) {
    LockSettings s;
    s.path = platform::withTrailingSlash(folder) + name;
    s.retries = retries;
    s.pauseMs = 34;
    s.staleSeconds = staleSeconds;
    return s;
}

QString sharedFolderQuestion(const QString& folder) {
    return QStringLiteral("設定フォルダ [ ") + folder + QStringLiteral(" ] は") + QStringLiteral("\r\n\r\n") +
           QStringLiteral("他のユーザーが使用中です。共有は許可できません。") + QStringLiteral("\r\n\r\n") +
           QStringLiteral("このメッセージは前回異常終了した場合にも表示されます。") +
           QStringLiteral("\r\n\r\n") +
           QStringLiteral("他のユーザーがアクセス中でない場合は 『 はい 』 を選択してください。");
}

// A name of this process and start alone: its number, the time and a
// counter, so that a leftover of an earlier process that had the same
// number is never taken for this one's.
QString uniqueTail() {
    static std::atomic<int> sequence{0};
    return QStringLiteral("%1-%2-%3")
        .arg(QCoreApplication::applicationPid())
        .arg(QDateTime::currentMSecsSinceEpoch())
        .arg(sequence++);
}

// Moves whatever stands at name out of the way, as it is: a link moves as
// a link, a folder with all it holds. The new name, empty when it failed.
QString setAside(const platform::OpenFolder& folder, const QString& name, const QString& why) {
    const QString aside = name + QLatin1Char('.') + why + QLatin1Char('-') + uniqueTail();
    return folder.rename(name, aside) ? aside : QString();
}

QString thisComputer() {
    return QSysInfo::machineHostName();
}

// The name of a lock itself ("__BUSY__", "__BHN_BUSY__…", "__BMON_BUSY__…"),
// not of a registration, nor of anything beside a lock.
bool isLockName(const QString& name) {
    return isRunTimeLockName(name) && !name.startsWith(QStringLiteral("__USED__"), Qt::CaseInsensitive) &&
           name.compare(QStringLiteral("USED_TIME.ixi"), Qt::CaseInsensitive) != 0 &&
           !name.contains(QLatin1Char('.'));
}

// Why a holder put a folder beside its lock under a name of its own: made
// and marked before it is renamed into place, renamed aside to be released,
// or taken over from a holder that ended.
const QString kNewTag = QStringLiteral("new");
const QString kGoneTag = QStringLiteral("gone");
const QString kStaleTag = QStringLiteral("stale");

// "<lock>.<why>-<process>-<time>-<n>@<computer>": the name says whose it is.
QString madeAsideName(const QString& lock, const QString& why) {
    return lock + QLatin1Char('.') + why + QLatin1Char('-') + uniqueTail() + QLatin1Char('@') +
           thisComputer();
}

struct MadeAside {
    qint64 process = 0;
    QString computer;
};

// What a name of that form says; nothing for any other name.
std::optional<MadeAside> madeAsideOf(const QString& name) {
    static const QRegularExpression shape(
        QStringLiteral("^([^.]+)\\.(?:new|gone|stale)-([0-9]{1,9})-[0-9]+-[0-9]+@(.+)$"));
    const QRegularExpressionMatch m = shape.match(name);
    if (!m.hasMatch() || !isLockName(m.captured(1))) return std::nullopt;
    return MadeAside{m.captured(2).toLongLong(), m.captured(3)};
}

// The process of that number has ended (none of that number runs).
bool processGone(qint64 process) {
    return process > 0 && ::kill(pid_t(process), 0) != 0 && errno == ESRCH;
}

// What the program puts into a lock folder: the holder's mark
// ("<process>@<computer>"); a mark a taker makes inside a lock it takes
// over where it stands, before it names it so (".mark-…@<computer>"); and
// what a holder leaves in place of its mark when it may not remove the
// folder (".released-…@<computer>"). Anything else is someone else's.
const QString kPlacingTag = QStringLiteral(".mark-");
const QString kReleasedTag = QStringLiteral(".released-");

struct InLock {
    enum Kind { Mark, Placing, Released, Foreign } kind = Foreign;
    qint64 process = 0;
    QString computer;
};

InLock inLock(const QString& name) {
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

// "<tag><process>-<time>-<n>@<computer>", a name of this process alone.
QString inLockName(const QString& tag) {
    return tag + uniqueTail() + QLatin1Char('@') + thisComputer();
}

QString userName(uid_t user) {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(entry.pw_name);
    return QString::number(user);
}

// What stands at the name of a lock or a registration folder when it is
// no folder, as a person reads it; empty for a folder or nothing.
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

// Something at the name of a lock or a registration folder, or in a lock,
// that the program did not make there: what it is (sentence), whose, and
// what to do (then).
QString notMadeHere(const QString& sentence, const QStringList& owners, const QString& then) {
    return sentence + QStringLiteral("\r\n[ 所有者 : ") + owners.join(QStringLiteral("、")) +
           QStringLiteral(" ]\r\n所有者がこれを取り除いてから、") + then;
}

// The same for the entry at path itself, of that kind (what).
QString entryNotMade(const QString& path, const QString& what, uid_t owner, const QString& then) {
    return notMadeHere(QStringLiteral("[ ") + path + QStringLiteral(" ] は") + what +
                           QStringLiteral("で、このプログラムが作ったものではありません。"),
                       {userName(owner)}, then);
}

enum class Holder { Live, Ended, Unknown };

// The holder (or taker) a mark in an open lock folder names. On this
// computer it runs while it holds its mark or its process runs, and has
// ended when neither; another computer's cannot be asked.
Holder holderOf(const platform::OpenFolder& lock, const QString& name, const InLock& what) {
    if (what.computer != thisComputer()) return Holder::Unknown;
    platform::FileLock probe(lock, name, false);
    if (probe.isOpen() && !probe.tryLock()) return Holder::Live;
    // A mark of this very process, written, that no one holds: its holder
    // here went without releasing it. Of another process that runs, one
    // not written yet may be one its holder is about to lock.
    struct stat st {};
    const bool written = probe.isOpen() && ::fstat(probe.descriptor(), &st) == 0 && st.st_size > 0;
    if (what.process == QCoreApplication::applicationPid() && written) return Holder::Ended;
    if (!processGone(what.process)) return Holder::Live;
    // A mark this user may not open for the probe tells nothing.
    return probe.isOpen() ? Holder::Ended : Holder::Unknown;
}

// What stands at a lock's name, judged entry by entry.
struct LockContents {
    platform::Entry entry; // the lock's own entry
    bool listed = false;   // a real folder whose names were read
    QStringList own;       // marks, marks being placed, releases
    QStringList foreign;   // anything else in it
    bool live = false;     // a holder or taker on this computer that runs
    bool unknown = false;  // one of another computer, or one that cannot be probed
    bool empty() const { return listed && own.isEmpty() && foreign.isEmpty(); }
    // Left only by holders and takers that ended, and by releases: free now.
    bool ended() const { return listed && foreign.isEmpty() && !own.isEmpty() && !live && !unknown; }
};

LockContents contentsOf(const platform::OpenFolder& folder, const QString& name) {
    LockContents c;
    c.entry = folder.entry(name);
    if (c.entry.kind != platform::EntryKind::Folder) return c;
    const platform::OpenFolder lock = folder.folder(name);
    const platform::Found<QStringList> names = lock.names();
    if (!names.found()) return c;
    c.listed = true;
    for (const QString& n : names.value()) {
        const InLock what = inLock(n);
        if (what.kind == InLock::Foreign || lock.entry(n).kind != platform::EntryKind::File) {
            c.foreign << n;
            continue;
        }
        c.own << n;
        if (what.kind == InLock::Released) continue;
        switch (holderOf(lock, n, what)) {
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

// Removes a lock folder set aside: the marks in it that no holder holds
// and the releases, then the folder, when nothing else is left in it.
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
                if (lock.entry(n).plainFile()) lock.removeFile(n);
                break;
            case InLock::Foreign:
                break;
            }
    return folder.removeEmptyFolder(name);
}

// The access a folder this user made in home gets: the write access home
// gives, and home's group, so that every user
// who may make entries in home may make them in it too. A group this user
// is not in is refused, and the folder keeps its own.
void giveAccessOfHome(const platform::OpenFolder& home, const platform::OpenFolder& made, mode_t mode) {
    struct stat homeStat {};
    struct stat madeStat {};
    if (::fstat(home.descriptor(), &homeStat) != 0 || ::fstat(made.descriptor(), &madeStat) != 0 ||
        madeStat.st_uid != ::geteuid())
        return;
    // The group first: a change of group may drop set-group-ID.
    if (madeStat.st_gid != homeStat.st_gid && ::fchown(made.descriptor(), uid_t(-1), homeStat.st_gid) == 0)
        ::fstat(made.descriptor(), &madeStat);
    if ((madeStat.st_mode & 07777) != mode) ::fchmod(made.descriptor(), mode);
}

mode_t modeOf(const platform::OpenFolder& folder) {
    struct stat st {};
    return ::fstat(folder.descriptor(), &st) == 0 ? st.st_mode : 0755;
}

// A lock folder: the users who may write its folder may put their mark in
// it, so that a lock whose holder ended is taken over where it stands
// where they may not move another's folder (a folder with the sticky bit).
// Never sticky itself: a taker removes the mark of a holder that ended.
mode_t lockFolderMode(mode_t home) {
    return 0755 | (home & 0022);
}

// Calls tick every period until stopped; the wait ends at once on stop.
class Ticker {
public:
    void start(std::chrono::milliseconds period, std::function<void()> tick) {
        thread_ = std::jthread([period, tick = std::move(tick)](std::stop_token stop) {
            std::mutex m;
            std::condition_variable_any wake;
            std::unique_lock hold(m);
            while (!wake.wait_for(hold, stop, period, [] { return false; }) && !stop.stop_requested())
                tick();
        });
    }
    void stop() { thread_ = {}; }

private:
    std::jthread thread_;
};

} // namespace

LockSettings busyLock(const QString& databaseFolder) {
    return makeSettings(databaseFolder, QStringLiteral("__BUSY__"), 344, 10);
}

LockSettings partsLock(const QString& partsFolder, int department, int category) {
    return makeSettings(partsFolder,
                        QStringLiteral("__BHN_BUSY__") + QString::number(department) + '_' +
                            QString::number(category),
                        61, 3);
}

LockSettings classListLock(const QString& partsFolder, int listNumber) {
    return makeSettings(partsFolder, QStringLiteral("__BMON_BUSY__") + QString::number(listNumber), 61, 3);
}

// Renews the stamp of a held lock from a thread of its own.
struct LockDirectory::Renewal {
    Ticker ticker;
};

// A lock made and marked under a name of its holder's own, not yet in
// place.
struct LockDirectory::Staged {
    QString name;
    platform::OpenFolder folder;
    // The mark, locked from before it is written.
    std::unique_ptr<platform::FileLock> mark;
};

namespace {

// A mark made in folder under a name of this taker's own, locked before it
// is written, written and made durable; null when it cannot be made.
std::unique_ptr<platform::FileLock> makeMark(const platform::OpenFolder& folder, const QString& name,
                                             const QString& says) {
    const int made = folder.isOpen() ? folder.createFile(name, platform::FileAccess::Usual) : -1;
    if (made < 0) return nullptr;
    // Takers of every user probe it, whatever the umask.
    ::fchmod(made, 0644);
    auto mark = std::make_unique<platform::FileLock>(made);
    if (mark->tryLock() && platform::writeAll(made, says.toUtf8()) && ::fsync(made) == 0) return mark;
    folder.removeFile(name);
    return nullptr;
}

// The file held at fd still stands at name in folder.
bool standsAt(const platform::OpenFolder& folder, const QString& name, int fd) {
    struct stat mine {};
    const platform::Entry there = folder.entry(name);
    return ::fstat(fd, &mine) == 0 && there.kind == platform::EntryKind::File &&
           there.device == mine.st_dev && there.inode == mine.st_ino;
}

} // namespace

LockDirectory::LockDirectory(LockSettings settings, LockClock clock)
    : settings_(std::move(settings)), clock_(completed(std::move(clock))),
      folder_(platform::openFolderOf(settings_.path)), name_(fileNameOf(settings_.path)),
      markName_(QString::number(QCoreApplication::applicationPid()) + QLatin1Char('@') + thisComputer()) {}

LockDirectory::~LockDirectory() {
    renewal_.reset();
    dropStaged();
}

bool LockDirectory::makeLock() {
    if (clock_.makeDir) return clock_.makeDir(settings_.path);
    return placeStaged();
}

bool LockDirectory::stage() {
    if (staged_) return true;
    auto staged = std::make_unique<Staged>();
    staged->name = madeAsideName(name_, kNewTag);
    if (!folder_.makeFolder(staged->name)) return false;
    staged_ = std::move(staged);
    Staged& s = *staged_;
    s.folder = folder_.folder(s.name);
    if (s.folder.isOpen()) giveAccessOfHome(folder_, s.folder, lockFolderMode(modeOf(folder_)));
    // Made durable with its name before the lock appears: a lock stands
    // only with its mark.
    s.mark = makeMark(s.folder, markName_, markName_);
    if (s.mark && s.folder.sync()) return true;
    dropStaged();
    return false;
}

bool LockDirectory::placeStaged() {
    if (!stage()) return false;
    // Its age counts from when it appears, however long this taker waited.
    ::futimens(staged_->folder.descriptor(), nullptr);
    switch (folder_.renameNoReplace(staged_->name, name_)) {
    case platform::NoReplace::Placed:
        mark_ = std::move(staged_->mark);
        staged_.reset();
        return true;
    case platform::NoReplace::Taken:
        // Kept for the next attempt.
        return false;
    case platform::NoReplace::Failed:
        break;
    }
    dropStaged();
    return false;
}

void LockDirectory::dropStaged() {
    if (!staged_) return;
    const std::unique_ptr<Staged> staged = std::move(staged_);
    if (staged->mark) staged->folder.removeFile(markName_);
    // Still locked until the folder is gone, as a holder's mark is.
    folder_.removeEmptyFolder(staged->name);
}

bool LockDirectory::holderEnded() const {
    return contentsOf(folder_, name_).ended();
}

bool LockDirectory::leftEmpty() const {
    return contentsOf(folder_, name_).empty() && DEAD_LOCK_CHK();
}

bool LockDirectory::removeIfEnded() {
    // Only where it can go: one this user may not move stays for the next
    // taker, which takes it over where it stands.
    if (held_ || !(holderEnded() || leftEmpty()) || !takeOverStale(QDateTime(), false)) return false;
    held_ = true;
    release();
    return true;
}

void removeEndedLocks(const QString& folder) {
    const platform::OpenFolder open(folder);
    const platform::Found<QStringList> names = open.names();
    if (!names.found()) return;
    for (const QString& name : names.value()) {
        if (const std::optional<MadeAside> aside = madeAsideOf(name)) {
            // Only this user's, made on this computer by a process that has
            // ended: a taker or a holder cut on its way.
            const platform::Entry e = open.entry(name);
            if (aside->computer != thisComputer() || aside->process == QCoreApplication::applicationPid() ||
                !processGone(aside->process) || e.owner != ::geteuid())
                continue;
            if (e.kind == platform::EntryKind::Folder)
                removeLockFolder(open, name);
            else if (e.kind == platform::EntryKind::File || e.kind == platform::EntryKind::Link)
                open.removeFile(name);
            continue;
        }
        // The registrations of running copies are judged by their own rule.
        if (!isLockName(name) || open.entry(name).kind != platform::EntryKind::Folder) continue;
        LockSettings settings;
        settings.path = platform::withTrailingSlash(folder) + name;
        LockDirectory(settings).removeIfEnded();
    }
}

QDateTime LockDirectory::stamp() const {
    return clock_.stamp ? clock_.stamp(settings_.path) : entryStamp(folder_, name_);
}

LockResult LockDirectory::take(const QString& ownerTag) {
    // The stamp seen at the failed attempts and since when: a stamp that
    // does not change while we wait is a lock nobody renews, however its
    // clock runs.
    QDateTime seenStamp;
    QDateTime seenSince;
    auto watch = [&] {
        const QDateTime now = stamp();
        if (!now.isValid() || now != seenStamp) {
            seenStamp = now;
            seenSince = clock_.now();
        }
    };
    bool taken = makeLock();
    bool adopted = false;
    for (int i = 0; !taken && i < settings_.retries; ++i) {
        // A lock whose holders on this computer have ended is known at
        // once, as is a lock an older installation left empty: the
        // program's own leftover, taken over without a wait.
        if ((holderEnded() || leftEmpty()) && takeOverStale(QDateTime())) {
            adopted = true;
            break;
        }
        watch();
        // The wait blocks on purpose: no window events run between attempts.
        platform::setWaitCursor();
        clock_.sleepMs(settings_.pauseMs);
        taken = makeLock();
    }
    platform::restoreCursor();
    if (!taken && !adopted) {
        // The last chance below makes its lock anew.
        dropStaged();
        watch();
        const bool watchedLongEnough =
            seenStamp.isValid() && seenSince.secsTo(clock_.now()) >= settings_.staleSeconds;
        // A lock this old was left by a program that ended abnormally,
        // unless its holder on this computer still runs. It is moved aside
        // and made anew, so that of two installations that found it only
        // the one whose lock is renamed into place first goes on.
        adopted = (DEAD_LOCK_CHK() || watchedLongEnough || holderEnded()) &&
                  takeOverStale(watchedLongEnough ? seenStamp : QDateTime());
        dropStaged();
    }
    if (!taken && !adopted) {
        platform::showNotice(QStringLiteral("タイムアウトしました。\r\n\r\n再度、登録してください。") +
                                 whoHoldsIt(),
                             QStringLiteral("確認"), ownerTag);
        return LockResult::TimedOut;
    }
    // A lock taken over where it stands leaves this taker's own unplaced.
    dropStaged();
    held_ = true;
    keepFresh();
    return taken ? LockResult::Taken : LockResult::Adopted;
}

bool LockDirectory::takeOverStale(const QDateTime& watched, bool inPlace) {
    // Takers of one folder look again one at a time: a directory that
    // another taker has just made anew is fresh and must not be removed.
    platform::FileLock gate(folder_);
    gate.lock();
    // A holder on this computer that runs keeps its lock, however old its
    // stamp looks.
    const LockContents found = contentsOf(folder_, name_);
    if (found.live) return false;
    const bool stillWatched = watched.isValid() && stamp() == watched;
    if (!DEAD_LOCK_CHK() && !stillWatched && !found.ended()) return false;
    // What a taker killed on the way left aside: folders of ours, empty
    // but for marks nobody holds.
    if (const platform::Found<QStringList> names = folder_.names(); names.found())
        for (const QString& n : names.value())
            if (n.startsWith(name_ + QLatin1Char('.') + kStaleTag + QLatin1Char('-')) &&
                folder_.entry(n).kind == platform::EntryKind::Folder)
                removeLockFolder(folder_, n);
    // Renamed rather than removed: the name must be free for ours whatever
    // stays of the old one. Only what the program itself makes goes: a
    // folder empty but for marks nobody holds, or the entry itself when it
    // is a file or a link (never what a link points at). A folder that
    // holds anything else stays aside.
    const QString aside = madeAsideName(name_, kStaleTag);
    if (!folder_.rename(name_, aside)) {
        // Where this user may not move another's folder (a folder with the
        // sticky bit), the lock is taken over where it stands.
        const int error = errno;
        return inPlace && (error == EPERM || error == EACCES) && takeInPlace();
    }
    const bool gone = folder_.entry(aside).kind == platform::EntryKind::Folder
                          ? removeLockFolder(folder_, aside)
                          : folder_.removeFile(aside);
    if (!gone) platform::beep();
    return makeLock();
}

bool LockDirectory::takeInPlace() {
    // Only a lock folder that holds nothing but what the program puts
    // there, and that lets this user write in it.
    const LockContents found = contentsOf(folder_, name_);
    if (found.live || !found.listed || !found.foreign.isEmpty() || clock_.makeDir) return false;
    const platform::OpenFolder lock = folder_.folder(name_);
    const QString placing = inLockName(kPlacingTag);
    std::unique_ptr<platform::FileLock> mark = makeMark(lock, placing, markName_);
    if (!mark) return false;
    // What the holders and takers that ended left, and the releases: of
    // another computer only what is as old as the limit, by its own stamp.
    const QDateTime now = clock_.now();
    for (const QString& n : found.own) {
        const InLock what = inLock(n);
        if (what.kind == InLock::Released) {
            lock.removeFile(n);
            continue;
        }
        const QDateTime changed = entryStamp(lock, n);
        if (what.computer == thisComputer() ||
            (changed.isValid() && std::abs(changed.secsTo(now)) >= settings_.staleSeconds))
            lock.removeUnheldFile(n);
    }
    // Of takers that placed their marks meanwhile (another computer's) none
    // goes on: each withdraws its own and waits again.
    bool won = lock.renameNoReplace(placing, markName_) == platform::NoReplace::Placed;
    if (won) {
        const platform::Found<QStringList> names = lock.names();
        won = names.found();
        for (const QString& n : names.valueOrDefaults(QStringList()))
            if (n != markName_ && inLock(n).kind == InLock::Mark) won = false;
    }
    const QString mine = standsAt(lock, markName_, mark->descriptor()) ? markName_ : placing;
    if (!won) {
        if (standsAt(lock, mine, mark->descriptor())) lock.removeFile(mine);
        return false;
    }
    lock.sync();
    ::futimens(lock.descriptor(), nullptr);
    mark_ = std::move(mark);
    return true;
}

QString LockDirectory::whoHoldsIt() const {
    const LockContents found = contentsOf(folder_, name_);
    const QString path = folder_.pathOf(name_);
    const QString paragraph = QStringLiteral("\r\n\r\n");
    const QString then = QStringLiteral("再度、登録してください。");
    // What the program did not make there: named, with who may remove it.
    const auto planted = [&](const QString& what) {
        return paragraph + entryNotMade(path, what, found.entry.owner, then);
    };
    // Nothing there, or nothing this user can tell of it (a folder that is
    // missing or cannot be searched): nothing to name.
    if (!folder_.isOpen() || found.entry.kind == platform::EntryKind::Missing ||
        found.entry.kind == platform::EntryKind::Unreadable)
        return QString();
    if (found.entry.kind != platform::EntryKind::Folder) return planted(notAFolderWords(found.entry));
    if (!found.listed) return planted(QStringLiteral("中を読み取れないフォルダ"));
    const platform::OpenFolder lock = folder_.folder(name_);
    if (!found.foreign.isEmpty()) {
        QStringList owners;
        for (const QString& n : found.foreign)
            if (const QString who = userName(lock.entry(n).owner); !owners.contains(who)) owners << who;
        return paragraph + notMadeHere(QStringLiteral("[ ") + path +
                                           QStringLiteral(" ] には、このプログラムのものではないもの [ ") +
                                           found.foreign.join(QStringLiteral(" ]、[ ")) +
                                           QStringLiteral(" ] が入っています。"),
                                       owners, then);
    }
    const QString owner = userName(found.entry.owner);
    QString holders;
    for (const QString& n : found.own) {
        const InLock what = inLock(n);
        if (what.kind != InLock::Mark) continue;
        const QString who = QStringLiteral("（コンピュータ [ ") + what.computer +
                            QStringLiteral(" ]、ユーザー [ ") + userName(lock.entry(n).owner) +
                            QStringLiteral(" ]、プロセス [ ") + QString::number(what.process) +
                            QStringLiteral(" ]）");
        if (holderOf(lock, n, what) != Holder::Ended) {
            holders += paragraph + QStringLiteral("[ ") + path + QStringLiteral(" ] は使用中です") + who +
                       QStringLiteral("。");
            continue;
        }
        // Its holder ended, and this user could take it over neither by
        // moving it aside nor where it stands (an older installation's).
        holders += paragraph + QStringLiteral("[ ") + path + QStringLiteral(" ] は、終了したプログラム") +
                   who + QStringLiteral("が残したものです。\r\n[ フォルダの所有者 : ") + owner +
                   QStringLiteral(" ]\r\nユーザー [ ") + owner +
                   QStringLiteral(" ] でこのプログラムを起動すると取り除かれます。");
    }
    if (!holders.isEmpty()) return holders;
    // No holder's mark and past the limit: no lock in use, and this user
    // may neither move it nor mark it.
    if (DEAD_LOCK_CHK()) return planted(QStringLiteral("使用中の印のないフォルダ"));
    // Young: an older installation's lock in use, which names no holder.
    return QString();
}

void LockDirectory::keepFresh() {
    if (!held_ || renewal_) return;
    renewal_ = std::make_unique<Renewal>();
    // Well inside the limit, also as the stamp is read (in even seconds).
    const int period = std::max(100, std::min(settings_.renewMs, settings_.staleSeconds * 1000 / 5));
    const int markFd = mark_ ? mark_->descriptor() : -1;
    renewal_->ticker.start(std::chrono::milliseconds(period), [this, markFd] {
        folder_.touch(name_);
        if (markFd >= 0) ::futimens(markFd, nullptr);
    });
}

void LockDirectory::release() {
    renewal_.reset();
    if (!held_) return;
    held_ = false;
    // Kept locked until the folder is gone, so that the lock is never
    // taken for a leftover while this holder releases it.
    const std::unique_ptr<platform::FileLock> mark = std::move(mark_);
    // Moved aside first, under a name of this holder's own: the lock's name
    // is free at once and never holds an empty lock, and what a cut leaves
    // there is this holder's to remove. A link or a file in its place is no
    // lock of ours.
    const QString gone = madeAsideName(name_, kGoneTag);
    if (folder_.entry(name_).kind != platform::EntryKind::Folder) {
        platform::beep();
        return;
    }
    if (folder_.renameNoReplace(name_, gone) != platform::NoReplace::Placed) {
        // Another's folder this user may not move: freed where it stands,
        // its mark turned into the word that it is free, in one rename.
        const platform::OpenFolder lock = folder_.folder(name_);
        if (!mark || !standsAt(lock, markName_, mark->descriptor()) ||
            lock.renameNoReplace(markName_, inLockName(kReleasedTag)) != platform::NoReplace::Placed)
            platform::beep();
        return;
    }
    const platform::OpenFolder lock = folder_.folder(gone);
    const bool ours = mark ? standsAt(lock, markName_, mark->descriptor())
                           : lock.names().valueOrDefaults(QStringList{name_}).isEmpty();
    // Another's lock (this one was taken over meanwhile) goes back, as
    // it was.
    if (!ours) {
        folder_.renameNoReplace(gone, name_);
        platform::beep();
        return;
    }
    if (mark) lock.removeFile(markName_);
    // A folder we cannot remove stays aside, whole, with whatever someone
    // put into it.
    if (!folder_.removeEmptyFolder(gone)) platform::beep();
}

bool LockDirectory::DEAD_LOCK_CHK() const {
    const QDateTime seen = stamp();
    if (!seen.isValid()) return false;
    return seen <= clock_.now().addSecs(-settings_.staleSeconds);
}

bool folderTakesEntries(const QString& folder) {
    const platform::OpenFolder dir(folder);
    if (!dir.isOpen()) return false;
    const QString prefix = QStringLiteral(".write-probe-");
    // Probes a killed start left behind: empty real folders of that name,
    // old enough that no start is still busy with them.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-60);
    if (const platform::Found<QStringList> names = dir.names(); names.found())
        for (const QString& n : names.value()) {
            if (!n.startsWith(prefix)) continue;
            const platform::Entry e = dir.entry(n);
            if (e.kind == platform::EntryKind::Folder && e.modified < old) dir.removeEmptyFolder(n);
        }
    const QString probe = prefix + uniqueTail();
    if (!dir.makeFolder(probe)) return false;
    dir.removeEmptyFolder(probe);
    return true;
}

double TIME_CHK(const QString& path, const LockClock& clock) {
    const QDateTime stamp =
        clock.stamp ? clock.stamp(path) : entryStamp(platform::openFolderOf(path), fileNameOf(path));
    return stamp.isValid() ? platform::toDayNumber(stamp) : 0.0;
}

QString usedTimeText(double dayNumber) {
    return platform::formatFloat(QStringLiteral("###.######"), dayNumber);
}

bool USED_TIME_KAKIDASI(const QString& folder, double dayNumber) {
    return platform::writeLinesCp932(platform::withTrailingSlash(folder) + QStringLiteral("USED_TIME.ixi"),
                                     {QStringLiteral("[DT]=") + usedTimeText(dayNumber)});
}

bool isRunTimeLockName(const QString& name) {
    for (const char* exact : {"USED_TIME.ixi", "__USED__", "__USED__.run", "__BUSY__"})
        if (name.compare(QLatin1String(exact), Qt::CaseInsensitive) == 0) return true;
    return name.startsWith(QStringLiteral("__BHN_BUSY__"), Qt::CaseInsensitive) ||
           name.startsWith(QStringLiteral("__BMON_BUSY__"), Qt::CaseInsensitive);
}

namespace {

const QString kUsedName = QStringLiteral("__USED__");
const QString kRunName = QStringLiteral("__USED__.run");
// What a copy's file says: the database it uses (its name when it lies in
// that folder, else its path; an empty file says nothing), or, in the
// folder of a database, that the copy registered there only as its user.
const QString kDatabaseKey = QStringLiteral("[DB]=");
const QString kUserKey = QStringLiteral("[SHARED_DB]=");
// Names a copy passes over, taken by something else, before it gives up.
constexpr int kNameAttempts = 1000;

// A copy's file is named "<pid>_<n>_<session>@<host>"; n is never used
// twice by one process.
QString copyFileName(const CopyIdentity& who) {
    static std::atomic<int> sequence{0};
    return QStringLiteral("%1_%2_%3@%4")
        .arg(QCoreApplication::applicationPid())
        .arg(sequence++)
        .arg(who.session, who.host);
}

bool isCopyFileName(const QString& name) {
    static const QRegularExpression shape(QStringLiteral("^[0-9]+_[0-9]+(_.*)?@.+$"));
    return shape.match(name).hasMatch();
}

// An unreadable name is another machine's copy of another session.
RegisteredCopy identityOf(const QString& fileName) {
    const qsizetype at = fileName.lastIndexOf(QLatin1Char('@'));
    if (at < 0) return {};
    const QStringList parts = fileName.left(at).split(QLatin1Char('_'));
    return {fileName.mid(at + 1), parts.size() >= 3 ? parts[2] : QString(), parts.value(0), false, QString()};
}

// Why a call on the file system failed, as a person reads it.
QString causeOf(int error, bool writing) {
    switch (error) {
    case EACCES:
    case EPERM:
        return writing ? QStringLiteral("書き込みが許可されていません。")
                       : QStringLiteral("読み取りが許可されていません。");
    case EROFS:
        return QStringLiteral("読み取り専用のため書き込めません。");
    case ENOENT:
        return QStringLiteral("フォルダがありません。");
    case ENOTDIR:
        return QStringLiteral("フォルダではありません。");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクに空きがありません。");
    default:
        return QStringLiteral("エラー番号 %1（%2）")
            .arg(error)
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

// Why a folder could not be opened: ENOENT when it is not there.
int folderError(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? EACCES : ENOTDIR;
}

// The user who owns a folder, by name where the system knows it.
QString ownerOf(const platform::OpenFolder& folder) {
    struct stat st {};
    if (::fstat(folder.descriptor(), &st) != 0) return QString();
    return userName(st.st_uid);
}

QString registrationFailure(const QString& path, const QString& cause) {
    return QStringLiteral("[ ") + path + QStringLiteral(" ] に使用中の登録ができませんでした。\r\n") + cause;
}

QDateTime changeTimeOf(const struct stat& st) {
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_ctim.tv_sec) * 1000 + st.st_ctim.tv_nsec / 1000000);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The access a registration folder gives: every user who may make entries
// in the folder it is in may register in it. Where its group may, each
// file takes the folder's group, whatever the registering user's own;
// the members may then clear away each other's dead files. Where every
// user may, each file is removed only by its owner or the folder's (as in
// /tmp).
mode_t runFolderMode(mode_t home) {
    return lockFolderMode(home) | ((home & 0020) ? S_ISGID : 0) | ((home & 0002) ? S_ISVTX : 0);
}

struct Registration {
    RegisteredCopy who;
    QString database; // empty: not said
};

void readWhatItSays(const platform::OpenFolder& run, const QString& name, Registration& r) {
    const QString said = QString::fromUtf8(run.readFile(name, 4096).valueOrDefaults(QByteArray()))
                             .section(QLatin1Char('\n'), 0, 0)
                             .trimmed();
    if (said.startsWith(kUserKey)) {
        r.who.databaseOnly = true;
        r.database = said.mid(kUserKey.size());
    } else if (said.startsWith(kDatabaseKey)) {
        r.database = said.mid(kDatabaseKey.size());
    }
}

// The registration folder, made when missing with the access and the group
// of the folder it is in, and given them again when this user made it
// otherwise.
// Entered only when it is a real folder: a link or anything else of its
// name is set aside first. Not open, and failure said, when it cannot be.
platform::OpenFolder enterRunFolder(const platform::OpenFolder& home, QString* failure) {
    const QString path = home.pathOf(kRunName);
    const platform::Entry at = home.entry(kRunName);
    const QString notAFolder = notAFolderWords(at);
    // Another user's, where this one may not move it (the sticky bit).
    if (!notAFolder.isEmpty() && at.kind != platform::EntryKind::Unreadable &&
        setAside(home, kRunName, QStringLiteral("aside")).isEmpty() && home.entry(kRunName).exists()) {
        if (failure)
            *failure = registrationFailure(
                path, entryNotMade(path, notAFolder, at.owner, QStringLiteral("再度、起動してください。")));
        return platform::OpenFolder();
    }
    if (!home.isOpen()) {
        if (failure) *failure = registrationFailure(path, causeOf(folderError(home.path()), false));
        return platform::OpenFolder();
    }
    int error = 0;
    if (!home.makeFolder(kRunName) && errno != EEXIST) error = errno;
    platform::OpenFolder run = home.folder(kRunName);
    if (!run.isOpen()) {
        if (failure) *failure = registrationFailure(path, causeOf(error ? error : errno, error != 0));
        return run;
    }
    giveAccessOfHome(home, run, runFolderMode(modeOf(home)));
    return run;
}

} // namespace

CopyIdentity thisCopy() {
    return {QSysInfo::machineHostName(), platform::desktopSessionTag()};
}

// This copy's file in one registration folder, held locked and refreshed
// for copies on other machines, and made anew when it is gone (one of them
// took it for dead while this machine slept, or someone removed it).
struct UsedFolderLock::Presence {
    platform::OpenFolder home; // the folder the registration is in
    platform::OpenFolder run;
    CopyIdentity who;
    QString name;
    QByteArray content;
    std::mutex mutex;
    // Holds the file's descriptor, through which alone it is written.
    std::unique_ptr<platform::FileLock> lock;
    QString failure; // why the file could not be made; empty while it holds
    Ticker ticker;

    int fd() const { return lock ? lock->descriptor() : -1; }

    // The file made under the name it was made with is still there.
    bool holdsLocked() const {
        struct stat mine {};
        struct stat there {};
        return lock && ::fstat(fd(), &mine) == 0 && mine.st_nlink > 0 &&
               ::fstatat(run.descriptor(), QFile::encodeName(name).constData(), &there,
                         AT_SYMLINK_NOFOLLOW) == 0 &&
               sameFile(mine, there);
    }

    // A new file under the next name that nothing has: created here and
    // now (never an entry that was there), locked, then written through
    // its own descriptor.
    bool makeLocked() {
        lock.reset();
        const QString runPath = run.path().chopped(1);
        if (!run.isOpen()) {
            failure = registrationFailure(runPath, causeOf(ENOENT, true));
            return false;
        }
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            const QString candidate = copyFileName(who);
            const int made = run.createFile(candidate, platform::FileAccess::Usual);
            if (made < 0) {
                // A name taken by anything (a link too) is passed over.
                const int error = errno;
                if (error == EEXIST) continue;
                failure = registrationFailure(runPath, causeOf(error, true));
                // Another user's folder is mended by that user alone: named.
                struct stat st {};
                if ((error == EACCES || error == EPERM) && ::fstat(run.descriptor(), &st) == 0 &&
                    st.st_uid != ::geteuid())
                    failure += QStringLiteral("\r\n[ フォルダの所有者 : ") + ownerOf(run) +
                               QStringLiteral(" ]\r\nユーザー [ ") + ownerOf(run) +
                               QStringLiteral(" ] でこのプログラムを起動すると直ります。");
                return false;
            }
            // Every copy reads and probes it, whatever the umask.
            ::fchmod(made, 0644);
            auto held = std::make_unique<platform::FileLock>(made);
            const bool ready = held->tryLock() && (content.isEmpty() || platform::writeAll(made, content));
            if (!ready) {
                failure = registrationFailure(runPath, causeOf(errno, true));
                run.removeFile(candidate);
                return false;
            }
            name = candidate;
            lock = std::move(held);
            failure.clear();
            return true;
        }
        failure = registrationFailure(runPath, QStringLiteral("使える名前がありません。"));
        return false;
    }
    bool make() {
        std::lock_guard guard(mutex);
        return makeLocked();
    }
    // Refreshed through its descriptor, or made anew when it is gone.
    bool renewLocked() {
        if (holdsLocked()) {
            ::futimens(fd(), nullptr);
            return true;
        }
        return makeLocked();
    }
    bool renew(QString* why) {
        std::lock_guard guard(mutex);
        const bool held = renewLocked();
        if (!held && why) *why = failure;
        return held;
    }
    void say(const QByteArray& bytes) {
        std::lock_guard guard(mutex);
        content = bytes;
        if (!holdsLocked()) {
            makeLocked();
            return;
        }
        if (::ftruncate(fd(), 0) == 0 && ::lseek(fd(), 0, SEEK_SET) == 0) platform::writeAll(fd(), content);
    }
    // The file system's clock now: the change time this refresh gave the
    // file. Invalid when the file is not held.
    QDateTime refreshedAt(const LockClock& clock) {
        std::lock_guard guard(mutex);
        if (!renewLocked()) return QDateTime();
        if (clock.changed) return clock.changed(run.pathOf(name));
        struct stat st {};
        return ::fstat(fd(), &st) == 0 ? changeTimeOf(st) : QDateTime();
    }
    // This file, by what it is rather than by its name.
    bool isThis(const struct stat& st) {
        std::lock_guard guard(mutex);
        struct stat mine {};
        return lock && ::fstat(fd(), &mine) == 0 && sameFile(mine, st);
    }
    bool inFolder(const platform::OpenFolder& folder) const {
        struct stat a {};
        struct stat b {};
        return run.isOpen() && folder.isOpen() && ::fstat(run.descriptor(), &a) == 0 &&
               ::fstat(folder.descriptor(), &b) == 0 && sameFile(a, b);
    }
    void startRefreshing(int seconds) {
        ticker.start(std::chrono::seconds(seconds), [this] {
            std::lock_guard guard(mutex);
            renewLocked();
        });
    }
    ~Presence() {
        ticker.stop();
        std::lock_guard guard(mutex);
        // Only the file this copy made: whatever stands at its name now
        // that is not that file stays.
        if (holdsLocked()) run.removeFile(name);
        lock.reset();
    }
};

struct UsedFolderLock::CopyScan {
    QList<Registration> live;
    // Entries that could not be judged: counted as running by whatever
    // replaces or empties data, never removed.
    QList<Registration> unjudged;
    bool deadSeen = false; // a file of a copy of the folder itself
    int liveCopies() const {
        int n = 0;
        for (const Registration& r : live)
            n += r.who.databaseOnly ? 0 : 1;
        return n;
    }
    // The running copies, and what could not be judged, copies of the
    // folder itself first (they are what the user knows).
    QList<Registration> counted() const {
        QList<Registration> all = live + unjudged;
        std::stable_partition(all.begin(), all.end(),
                              [](const Registration& r) { return !r.who.databaseOnly; });
        return all;
    }
};

UsedFolderLock::UsedFolderLock(QString folder, LockClock clock, CopyIdentity identity, CopyLiveness liveness)
    : folder_(platform::withTrailingSlash(folder)), dir_(folder_), clock_(completed(std::move(clock))),
      identity_(std::move(identity)), liveness_(liveness) {}

UsedFolderLock::~UsedFolderLock() {
    release();
}

UsedFolderLock::CopyScan UsedFolderLock::scan(const platform::OpenFolder& home, bool removeDead) const {
    CopyScan scan;
    const auto cannotRead = [&](const QString& path, int error) {
        Registration r;
        r.who.host = path;
        r.who.process = QStringLiteral("不明");
        r.who.unreadable =
            QStringLiteral("[ ") + path + QStringLiteral(" ] を読み取れません。\r\n") + causeOf(error, false);
        scan.unjudged << r;
    };
    if (!home.isOpen()) {
        // A folder that is not there holds no copy; one that cannot be
        // opened may.
        const int error = folderError(home.path());
        if (error != ENOENT) cannotRead(home.path(), error);
        return scan;
    }
    const QString runPath = home.pathOf(kRunName);
    const platform::Entry at = home.entry(kRunName);
    if (at.kind == platform::EntryKind::Missing) return scan;
    platform::OpenFolder run =
        at.kind == platform::EntryKind::Folder ? home.folder(kRunName) : platform::OpenFolder();
    const int openError = errno;
    const platform::Found<QStringList> names = run.names();
    if (!names.found()) {
        cannotRead(runPath, at.kind == platform::EntryKind::Unreadable ? (at.error ? at.error : EACCES)
                            : at.kind != platform::EntryKind::Folder   ? ENOTDIR
                            : run.isOpen()                             ? names.error()
                                                                       : openError);
        return scan;
    }

    // The clock copies on other machines are judged by: the file system's
    // own, read from the change time a refresh gives this copy's file there
    // (or the folder itself), never this computer's or theirs.
    QDateTime folderNow;
    std::vector<Presence*> own;
    for (Presence* p : {presence_.get(), databasePresence_.get()})
        if (p) own.push_back(p);
    for (Presence* p : own)
        if (!folderNow.isValid() && p->inFolder(run)) folderNow = p->refreshedAt(clock_);
    if (!folderNow.isValid() && ::futimens(run.descriptor(), nullptr) == 0) {
        struct stat st {};
        folderNow = clock_.changed                        ? clock_.changed(run.path())
                    : ::fstat(run.descriptor(), &st) == 0 ? changeTimeOf(st)
                                                          : QDateTime();
    }
    if (!folderNow.isValid()) folderNow = clock_.now();

    for (const QString& name : names.value()) {
        if (!isCopyFileName(name)) continue;
        Registration r{identityOf(name), QString()};
        const QByteArray native = QFile::encodeName(name);
        struct stat st {};
        if (::fstatat(run.descriptor(), native.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue; // gone meanwhile
            r.who.unreadable = QStringLiteral("[ ") + run.pathOf(name) +
                               QStringLiteral(" ] を読み取れません。\r\n") + causeOf(errno, false);
            scan.unjudged << r;
            continue;
        }
        if (std::any_of(own.begin(), own.end(), [&](Presence* p) { return p->isThis(st); })) continue;
        if (platform::ownershipOf(platform::entryOf(st)) != platform::Ownership::Own) {
            // A link, a folder, a file with a second name: no copy made it
            // so, and what it stands for cannot be told.
            r.who.unreadable = QStringLiteral("[ ") + run.pathOf(name) +
                               QStringLiteral(" ] は起動中の登録として確かめられません。");
            scan.unjudged << r;
            continue;
        }
        readWhatItSays(run, name, r);
        bool judged = true;
        bool live = false;
        if (r.who.host == identity_.host) {
            platform::FileLock probe(run, name, false);
            const int probeError = errno;
            if (!probe.isOpen()) {
                judged = false;
                r.who.unreadable = QStringLiteral("[ ") + run.pathOf(name) +
                                   QStringLiteral(" ] を開けません。\r\n") + causeOf(probeError, false);
            } else {
                live = !probe.tryLock();
            }
        } else {
            const QDateTime changed = clock_.changed ? clock_.changed(run.pathOf(name)) : changeTimeOf(st);
            if (!changed.isValid()) {
                judged = false;
                r.who.unreadable = QStringLiteral("[ ") + run.pathOf(name) +
                                   QStringLiteral(" ] の更新時刻を読み取れません。");
            } else {
                live = changed.secsTo(folderNow) < liveness_.staleSeconds;
            }
        }
        if (!judged) {
            scan.unjudged << r;
            continue;
        }
        if (live) {
            scan.live << r;
            continue;
        }
        if (!r.who.databaseOnly) scan.deadSeen = true;
        if (removeDead) run.removeFile(name);
    }
    return scan;
}

int UsedFolderLock::otherLiveCopies() const {
    return scan(dir_, false).liveCopies();
}

bool UsedFolderLock::whileAlone(const std::function<void()>& work, RegisteredCopy* other) const {
    // The gate every start takes before it counts and joins the copies.
    platform::FileLock gate(dir_);
    gate.lock();
    const QList<Registration> running = scan(dir_, false).counted();
    if (!running.isEmpty()) {
        if (other) *other = running.first().who;
        return false;
    }
    work();
    return true;
}

bool UsedFolderLock::whileLocked(const std::function<void()>& work, int waitMs) const {
    constexpr int kPauseMs = 50;
    platform::FileLock gate(dir_);
    for (int waited = 0; !gate.tryLock(); waited += kPauseMs) {
        if (!gate.isOpen() || waited >= waitMs) return false;
        clock_.sleepMs(kPauseMs);
    }
    work();
    return true;
}

bool UsedFolderLock::whileSoleUser(const QString& databasePath, const std::function<void()>& work,
                                   RegisteredCopy* other) const {
    const QString name = fileNameOf(databasePath);
    const platform::OpenFolder home = platform::openFolderOf(databasePath);
    // The gate a copy takes to register there: none registers meanwhile.
    platform::FileLock gate(home);
    gate.lock();
    for (const Registration& r : scan(home, false).counted()) {
        // A copy that did not say which database it uses may use this one.
        if (!r.database.isEmpty() && r.database != name) continue;
        if (other) *other = r.who;
        return false;
    }
    work();
    return true;
}

bool UsedFolderLock::joinDatabase(const QString& databasePath, QString* failure) {
    const QString folder = platform::withTrailingSlash(platform::folderOf(databasePath));
    const QString name = fileNameOf(databasePath);
    const bool here = folder == folder_;
    if (presence_)
        presence_->say((kDatabaseKey + (here ? name : databasePath) + QStringLiteral("\r\n")).toUtf8());
    if (here) {
        if (!presence_ && failure) *failure = registrationFailure(folder_ + kRunName, QString()).trimmed();
        return presence_ != nullptr;
    }
    if (databasePresence_ && databaseFolder_ == folder) return true;
    databasePresence_.reset();
    databaseFolder_ = folder;
    auto p = std::make_unique<Presence>();
    p->home = platform::openFolderOf(databasePath);
    if (!p->home.isOpen()) {
        if (failure) *failure = registrationFailure(folder + kRunName, causeOf(folderError(folder), false));
        return false;
    }
    platform::FileLock gate(p->home);
    gate.lock();
    p->run = enterRunFolder(p->home, failure);
    if (!p->run.isOpen()) return false;
    p->who = identity_;
    p->content = (kUserKey + name + QStringLiteral("\r\n")).toUtf8();
    if (!p->make()) {
        if (failure) *failure = p->failure;
        return false;
    }
    p->startRefreshing(liveness_.refreshSeconds);
    databasePresence_ = std::move(p);
    return true;
}

bool UsedFolderLock::stillRegistered(QString* failure) {
    for (Presence* p : {presence_.get(), databasePresence_.get()})
        if (p && !p->renew(failure)) return false;
    return presence_ != nullptr;
}

UsedLockResult UsedFolderLock::take() {
    const QString usedPath = folder_ + kUsedName;
    QStringList failed; // what failed, and where
    auto join = [&] {
        if (presence_) return true;
        auto p = std::make_unique<Presence>();
        QString why;
        p->run = enterRunFolder(dir_, &why);
        p->who = identity_;
        if (p->run.isOpen() && !p->make()) why = p->failure;
        if (!why.isEmpty()) {
            failed << why;
            return false;
        }
        p->startRefreshing(liveness_.refreshSeconds);
        presence_ = std::move(p);
        return true;
    };
    auto makeUsed = [&] { return clock_.makeDir ? clock_.makeDir(usedPath) : dir_.makeFolder(kUsedName); };
    // Two copies started at the same moment decide one after the other.
    platform::FileLock gate(dir_);
    gate.lock();
    try {
        // Only a real folder is the lock: a link or a file of its name is
        // set aside, its target never looked at.
        const platform::EntryKind kind = dir_.entry(kUsedName).kind;
        if (kind == platform::EntryKind::Link || kind == platform::EntryKind::File ||
            kind == platform::EntryKind::Other)
            setAside(dir_, kUsedName, QStringLiteral("aside"));
        const bool made = makeUsed();
        const int makeError = dir_.isOpen() ? errno : folderError(folder_);
        if (made) {
            owner_ = true;
            if (join() && USED_TIME_KAKIDASI(folder_, TIME_CHK(usedPath, clock_)))
                return UsedLockResult::Taken;
            if (presence_)
                failed << QStringLiteral("[ ") + folder_ + QStringLiteral("USED_TIME.ixi") +
                              QStringLiteral(" ] に書き込めませんでした。");
        } else if (dir_.entry(kUsedName).kind == platform::EntryKind::Folder) {
            const double t = TIME_CHK(usedPath, clock_);
            const QString recorded =
                INI_IN(folder_, QStringLiteral("USED_TIME.ixi"), QStringLiteral("[DT]=")).trimmed();
            const bool ours = recorded == usedTimeText(t);
            const CopyScan found = scan(dir_, true);
            const int live = found.liveCopies();
            int liveElsewhere = 0;
            for (const Registration& r : found.live)
                if (!r.who.databaseOnly &&
                    (r.who.host != identity_.host || r.who.session != identity_.session))
                    ++liveElsewhere;
            if (live > 0 && ours && liveElsewhere == 0) {
                // A second copy in this session, which its guard has asked about.
                if (join()) return UsedLockResult::Shared;
            } else if (live == 0 && (ours || found.deadSeen)) {
                // Every copy that used the folder has ended.
                owner_ = true;
                if (join()) {
                    if (ours || USED_TIME_KAKIDASI(folder_, t)) return UsedLockResult::Adopted;
                    failed << QStringLiteral("[ ") + folder_ + QStringLiteral("USED_TIME.ixi") +
                                  QStringLiteral(" ] に書き込めませんでした。");
                }
            } else {
                // The question waits for a person: other starts must not wait on it.
                gate.unlock();
                if (!platform::askYesNo(sharedFolderQuestion(folder_))) return UsedLockResult::Declined;
                // A copy that works alone meanwhile is let finish first.
                gate.lock();
                owner_ = live == 0;
                if (join()) return owner_ ? UsedLockResult::Adopted : UsedLockResult::Shared;
            }
        } else {
            failed << QStringLiteral("[ ") + usedPath + QStringLiteral(" ] を作成できませんでした。\r\n") +
                          causeOf(makeError, true);
            join();
        }
    } catch (...) {
    }
    gate.unlock();
    const bool registered = presence_ != nullptr;
    platform::showNotice(QStringLiteral("ロックチェックエラー\r\n\r\n") +
                         failed.join(QStringLiteral("\r\n")) +
                         (registered ? QString() : QStringLiteral("\r\n\r\n終了します。")));
    return registered ? UsedLockResult::Error : UsedLockResult::Unregistered;
}

void UsedFolderLock::release() {
    if (databasePresence_) {
        platform::FileLock gate(databasePresence_->home);
        gate.lock();
        const platform::OpenFolder home = std::move(databasePresence_->home);
        databasePresence_.reset();
        // Left only when no copy is registered there any more.
        home.removeEmptyFolder(kRunName);
    }
    if (!presence_ && !owner_) return;
    platform::FileLock gate(dir_);
    gate.lock();
    presence_.reset();
    if (owner_) {
        const CopyScan found = scan(dir_, true);
        // What cannot be judged may be a copy that still runs.
        const bool othersLeft =
            found.liveCopies() > 0 || std::any_of(found.unjudged.begin(), found.unjudged.end(),
                                                  [](const Registration& r) { return !r.who.databaseOnly; });
        if (!othersLeft) {
            if (dir_.entry(kUsedName).kind != platform::EntryKind::Folder ||
                !dir_.removeEmptyFolder(kUsedName))
                platform::beep();
            dir_.removeEmptyFolder(kRunName);
        }
    }
    owner_ = false;
}

} // namespace store
