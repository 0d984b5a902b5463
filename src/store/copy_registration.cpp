#include "store/copy_registration.h"

#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "platform/file_faults.h"
#include "platform/file_lock.h"
#include "platform/picture_format.h"
#include "platform/single_instance.h"
#include "platform/text_file.h"
#include "platform/ui_services.h"
#include "store/lock_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace store {

using namespace locks;

double TIME_CHK(const QString& path, const LockClock& clock) {
    const QDateTime stamp =
        clock.stamp ? clock.stamp(path) : entryStamp(platform::openFolderOf(path), fileNameOf(path));
    return stamp.isValid() ? platform::toDayNumber(stamp) : 0.0;
}

QString usedTimeText(double dayNumber) {
    return platform::formatFloat(QStringLiteral("###.######"), dayNumber);
}

platform::LinesWrite USED_TIME_KAKIDASI(const QString& folder, double dayNumber) {
    return platform::writeLinesCp932Checked(platform::withTrailingSlash(folder) +
                                                QStringLiteral("USED_TIME.ixi"),
                                            {QStringLiteral("[DT]=") + usedTimeText(dayNumber)});
}

namespace {

QString sharedFolderQuestion(const QString& folder) {
    return QStringLiteral("設定フォルダ [ ") + folder + QStringLiteral(" ] は") + QStringLiteral("\r\n\r\n") +
           QStringLiteral("他のユーザーが使用中です。共有は許可できません。") + QStringLiteral("\r\n\r\n") +
           QStringLiteral("このメッセージは前回異常終了した場合にも表示されます。") +
           QStringLiteral("\r\n\r\n") +
           QStringLiteral("他のユーザーがアクセス中でない場合は 『 はい 』 を選択してください。");
}

// Moves whatever stands at name out of the way, as it is: a link moves as
// a link, a folder with all it holds. The new name, empty when it failed.
QString setAside(const platform::OpenFolder& folder, const QString& name, const QString& why) {
    const QString aside = name + QLatin1Char('.') + why + QLatin1Char('-') + uniqueTail();
    return folder.rename(name, aside) ? aside : QString();
}

// Ends the start's look when something could not be told.
struct CannotTell {};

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

// The user who owns a folder, by name where the system knows it.
QString ownerOf(const platform::OpenFolder& folder) {
    struct stat st {};
    if (::fstat(folder.descriptor(), &st) != 0) return QString();
    return userName(st.st_uid);
}

// A look at path that could not tell, and why.
QString cannotReadWords(const QString& path, int error) {
    return QStringLiteral("[ ") + path + QStringLiteral(" ] を読み取れません。\r\n") + causeOf(error, false);
}

// The folder's gate, had within its bound; a folder that is not there
// holds no copy and needs none (what is done in it fails and says so).
bool gateHad(const platform::OpenFolder& folder, platform::FileLock& gate) {
    return gate.lockWithin(platform::gateWaitMs()) || folder.missing();
}

// A folder's gate that could not be had: no copy named, why in other.
bool gateNotHad(const platform::OpenFolder& folder, const platform::FileLock& gate, RegisteredCopy* other) {
    if (other) {
        *other = RegisteredCopy();
        other->unreadable = platform::gateFailureLine(folder.path(), gate.error());
    }
    return false;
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

// Unjudged because a look at path failed (an error of the system), not
// because the entry is nothing a copy makes: it names no copy, whatever
// the name looked at says (it may be this copy's own). What its file said
// it uses, when it was read, stays.
Registration lookFailedAt(const QString& path, const QString& cause, Registration r = {}) {
    r.who.host.clear();
    r.who.session.clear();
    r.who.process.clear();
    r.who.lookFailed = true;
    r.who.unreadable = platform::cannotTellLine(QStringLiteral("[ ") + path + QStringLiteral(" ]"), cause);
    return r;
}

// False, with what failed in r, when the file could not be read: what it
// stands for cannot be told then.
bool readWhatItSays(const platform::OpenFolder& run, const QString& name, Registration& r) {
    const platform::Found<QByteArray> read = run.readFile(name, 4096);
    if (read.failed()) {
        r = lookFailedAt(run.pathOf(name), read.cause());
        return false;
    }
    const QString said =
        QString::fromUtf8(read.valueOrDefaults(QByteArray())).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (said.startsWith(kUserKey)) {
        r.who.databaseOnly = true;
        r.database = said.mid(kUserKey.size());
    } else if (said.startsWith(kDatabaseKey)) {
        r.database = said.mid(kDatabaseKey.size());
    }
    return true;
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
        if (failure) *failure = registrationFailure(path, causeOf(folderError(home), false));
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

std::optional<QString> UsedFolderLock::recordedStamp() {
    const QString name = QStringLiteral("USED_TIME.ixi");
    errno = 0;
    const platform::Entry e = dir_.entry(name);
    if (e.kind == platform::EntryKind::Unreadable) {
        recordedStampFailure_ = cannotReadWords(folder_ + name, errno ? errno : EIO);
        return std::nullopt;
    }
    // None recorded: missing, or nothing the program wrote there.
    if (!e.plainFile() || e.size > platform::kMaxSettingsFileBytes) return QString();
    const platform::Found<QByteArray> bytes = dir_.readFile(name, platform::kMaxSettingsFileBytes);
    if (bytes.absent()) return QString();
    if (!bytes.found()) {
        recordedStampFailure_ = cannotReadWords(folder_ + name, bytes.error() ? bytes.error() : EIO);
        return std::nullopt;
    }
    return platform::settingsValueIn(bytes.value(), QStringLiteral("[DT]=")).trimmed();
}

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
    // Whether st is this file, by what it is rather than by its name. A
    // look at this file's own status that failed cannot tell: what st is
    // may be this copy's own registration (why in error).
    enum class Mine { Yes, No, CannotTell };
    Mine isThis(const struct stat& st, int* error) {
        std::lock_guard guard(mutex);
        if (!lock) return Mine::No;
        struct stat mine {};
        const platform::FaultNameScope looking(name);
        if (!platform::fileOpGoesOn(platform::FileOp::Look) || ::fstat(fd(), &mine) != 0) {
            *error = errno ? errno : EIO;
            return Mine::CannotTell;
        }
        return sameFile(mine, st) ? Mine::Yes : Mine::No;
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
    if (!home.isOpen()) {
        // A folder that is not there holds no copy; one that cannot be
        // opened may.
        const int error = folderError(home);
        if (error != ENOENT) scan.unjudged << lookFailedAt(home.path(), causeOf(error, false));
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
        if (at.kind == platform::EntryKind::Unreadable || at.kind == platform::EntryKind::Folder) {
            const int error = at.kind == platform::EntryKind::Unreadable ? (at.error ? at.error : EACCES)
                              : run.isOpen()                             ? names.error()
                                                                         : openError;
            scan.unjudged << lookFailedAt(runPath, causeOf(error, false));
            return scan;
        }
        // A link or a file at its name holds no registration a copy made,
        // and stands where one would be.
        Registration r;
        r.who.host = runPath;
        r.who.process = QStringLiteral("不明");
        r.who.unreadable = cannotReadWords(runPath, ENOTDIR);
        scan.unjudged << r;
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
    int folderNowError = 0;
    if (!folderNow.isValid()) {
        struct stat st {};
        errno = 0;
        if (!home.touch(kRunName))
            folderNowError = errno ? errno : EIO;
        else if (clock_.changed)
            folderNow = clock_.changed(run.path());
        else if (::fstat(run.descriptor(), &st) == 0)
            folderNow = changeTimeOf(st);
        else
            folderNowError = errno;
    }
    // Without it another machine's copy cannot be judged: never by this
    // computer's clock.
    const QString noFolderNow =
        QStringLiteral("[ ") + runPath + QStringLiteral(" ] の時刻を読み取れません。") +
        (folderNowError ? QStringLiteral("\r\n") + causeOf(folderNowError, false) : QString());

    for (const QString& name : names.value()) {
        if (!isCopyFileName(name)) continue;
        Registration r{identityOf(name), QString()};
        const QByteArray native = QFile::encodeName(name);
        struct stat st {};
        const platform::FaultNameScope looking(name);
        if (!platform::fileOpGoesOn(platform::FileOp::Look) ||
            ::fstatat(run.descriptor(), native.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue; // gone meanwhile
            // It may be this copy's own file: the look names no copy.
            scan.unjudged << lookFailedAt(run.pathOf(name), causeOf(errno, false));
            continue;
        }
        // This copy's own file is no other copy; where the look at its own
        // status failed, the look is what is said, never a copy it names.
        int ownError = 0;
        Presence::Mine mine = Presence::Mine::No;
        for (Presence* p : own)
            if (const Presence::Mine m = p->isThis(st, &ownError); m != Presence::Mine::No) {
                mine = m;
                if (m == Presence::Mine::Yes) break;
            }
        if (mine == Presence::Mine::Yes) continue;
        if (mine == Presence::Mine::CannotTell) {
            scan.unjudged << lookFailedAt(run.pathOf(name), causeOf(ownError, false));
            continue;
        }
        if (platform::ownershipOf(platform::entryOf(st)) != platform::Ownership::Own) {
            // A link, a folder, a file with a second name: no copy made it
            // so, and what it stands for cannot be told.
            r.who.unreadable = QStringLiteral("[ ") + run.pathOf(name) +
                               QStringLiteral(" ] は起動中の登録として確かめられません。");
            scan.unjudged << r;
            continue;
        }
        if (!readWhatItSays(run, name, r)) {
            scan.unjudged << r;
            continue;
        }
        bool judged = true;
        bool live = false;
        if (r.who.host == identity_.host) {
            platform::FileLock probe(run, name, false);
            const int probeError = errno;
            if (!probe.isOpen()) {
                judged = false;
                r = lookFailedAt(run.pathOf(name), causeOf(probeError, false), r);
            } else {
                live = !probe.tryLock();
            }
        } else if (!folderNow.isValid()) {
            judged = false;
            r.who.lookFailed = true;
            r.who.unreadable = noFolderNow;
        } else {
            const QDateTime changed = clock_.changed ? clock_.changed(run.pathOf(name)) : changeTimeOf(st);
            if (!changed.isValid()) {
                judged = false;
                r = lookFailedAt(run.pathOf(name), QStringLiteral("更新時刻を読み取れません。"), r);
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
    // The gate every start takes before it counts and joins the copies:
    // without it nothing runs, and why is said in other.
    platform::FileLock gate(dir_);
    if (!gateHad(dir_, gate)) return gateNotHad(dir_, gate, other);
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
    if (!gateHad(home, gate)) return gateNotHad(home, gate, other);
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
        if (failure) *failure = registrationFailure(folder + kRunName, causeOf(folderError(p->home), false));
        return false;
    }
    platform::FileLock gate(p->home);
    if (!gateHad(p->home, gate)) {
        if (failure)
            *failure =
                registrationFailure(folder + kRunName, platform::gateFailureLine(folder, gate.error()));
        return false;
    }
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
    // The lock's stamp written, or why not among what failed.
    const auto stampWritten = [&](double dayNumber) {
        const platform::LinesWrite written = USED_TIME_KAKIDASI(folder_, dayNumber);
        if (written) return true;
        // The cause line a notice of the file gives, where nothing at its
        // name already says why.
        const QString line = platform::unwrittenFileLine(written);
        const qsizetype cause = line.indexOf(QStringLiteral("\r\n"));
        failed << QStringLiteral("[ ") + folder_ + QStringLiteral("USED_TIME.ixi") +
                      QStringLiteral(" ] に書き込めませんでした。") +
                      (cause < 0 ? QString() : line.mid(cause));
        return false;
    };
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
    // Two copies started at the same moment decide one after the other;
    // without the gate this copy neither looks nor registers.
    platform::FileLock gate(dir_);
    const bool gated = gateHad(dir_, gate);
    if (!gated) failed << platform::gateFailureLine(folder_, gate.error());
    try {
        if (!gated) throw CannotTell{};
        // Only a real folder is the lock: a link or a file of its name is
        // set aside, its target never looked at.
        const platform::EntryKind kind = dir_.entry(kUsedName).kind;
        if (kind == platform::EntryKind::Link || kind == platform::EntryKind::File ||
            kind == platform::EntryKind::Other)
            setAside(dir_, kUsedName, QStringLiteral("aside"));
        const bool made = makeUsed();
        const int makeError = dir_.isOpen() ? errno : folderError(dir_);
        if (made) {
            owner_ = true;
            if (join() && stampWritten(TIME_CHK(usedPath, clock_))) return UsedLockResult::Taken;
        } else if (dir_.entry(kUsedName).kind == platform::EntryKind::Folder) {
            const double t = TIME_CHK(usedPath, clock_);
            // What could not be looked at is said, never taken for another
            // user's copy nor let past by a yes.
            QStringList unreadable;
            if (t == 0)
                unreadable << QStringLiteral("[ ") + usedPath + QStringLiteral(" ] の時刻を読み取れません。");
            const std::optional<QString> recorded = recordedStamp();
            if (!recorded) unreadable << recordedStampFailure_;
            const bool ours = recorded && *recorded == usedTimeText(t);
            const CopyScan found = scan(dir_, true);
            // What is there but no copy made (a link, a second name) is
            // not a look that failed: the question stays for it.
            for (const Registration& r : found.unjudged)
                if (r.who.lookFailed) unreadable << r.who.unreadable;
            if (!unreadable.isEmpty()) {
                failed << unreadable;
                throw CannotTell{};
            }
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
                    if (ours || stampWritten(t)) return UsedLockResult::Adopted;
                }
            } else {
                // The question waits for a person: other starts must not wait on it.
                gate.unlock();
                if (!platform::askYesNo(sharedFolderQuestion(folder_))) return UsedLockResult::Declined;
                // A copy that works alone meanwhile is let finish first.
                if (!gateHad(dir_, gate)) {
                    failed << platform::gateFailureLine(folder_, gate.error());
                    throw CannotTell{};
                }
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
        const bool gated = gateHad(databasePresence_->home, gate);
        const platform::OpenFolder home = std::move(databasePresence_->home);
        databasePresence_.reset();
        // Left only when no copy is registered there any more, and never
        // without the gate: a copy may be registering meanwhile.
        if (gated) home.removeEmptyFolder(kRunName);
    }
    if (!presence_ && !owner_) return;
    platform::FileLock gate(dir_);
    const bool gated = gateHad(dir_, gate);
    presence_.reset();
    // Without the gate a copy may be starting meanwhile: "__USED__" stays
    // for the next start, which takes it as left by copies that ended.
    if (!gated && owner_) platform::beep();
    if (owner_ && gated) {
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
