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
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>
#include <unistd.h>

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

LockDirectory::LockDirectory(LockSettings settings, LockClock clock)
    : settings_(std::move(settings)), clock_(completed(std::move(clock))),
      folder_(platform::openFolderOf(settings_.path)), name_(fileNameOf(settings_.path)) {}

LockDirectory::~LockDirectory() {
    renewal_.reset();
}

bool LockDirectory::makeLock() {
    return clock_.makeDir ? clock_.makeDir(settings_.path) : folder_.makeFolder(name_);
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
    for (int i = 0; !taken && i < settings_.retries; ++i) {
        watch();
        // The wait blocks on purpose: no window events run between attempts.
        platform::setWaitCursor();
        clock_.sleepMs(settings_.pauseMs);
        taken = makeLock();
    }
    platform::restoreCursor();
    if (taken) {
        held_ = true;
        return LockResult::Taken;
    }
    watch();
    const bool watchedLongEnough =
        seenStamp.isValid() && seenSince.secsTo(clock_.now()) >= settings_.staleSeconds;
    // A lock this old was left by a program that ended abnormally. It is
    // moved aside and made anew, so that of two installations that found
    // it only the one whose mkdir succeeds goes on.
    if ((DEAD_LOCK_CHK() || watchedLongEnough) &&
        takeOverStale(watchedLongEnough ? seenStamp : QDateTime())) {
        held_ = true;
        return LockResult::Adopted;
    }
    platform::showNotice(QStringLiteral("タイムアウトしました。\r\n\r\n再度、登録してください。"),
                         QStringLiteral("確認"), ownerTag);
    return LockResult::TimedOut;
}

bool LockDirectory::takeOverStale(const QDateTime& watched) {
    // Takers of one folder look again one at a time: a directory that
    // another taker has just made anew is fresh and must not be removed.
    platform::FileLock gate(folder_);
    gate.lock();
    const bool stillWatched = watched.isValid() && stamp() == watched;
    if (!DEAD_LOCK_CHK() && !stillWatched) return false;
    const QString staleTag = QStringLiteral("stale");
    // What a taker killed on the way left aside: empty folders of ours.
    if (const std::optional<QStringList> names = folder_.names())
        for (const QString& n : *names)
            if (n.startsWith(name_ + QLatin1Char('.') + staleTag + QLatin1Char('-')) &&
                folder_.entry(n).kind == platform::EntryKind::Folder)
                folder_.removeEmptyFolder(n);
    // Renamed rather than removed: the name must be free for ours whatever
    // stays of the old one. Only what the program itself makes goes: an
    // empty folder, or the entry itself when it is a file or a link (never
    // what a link points at). A folder that holds something stays aside.
    const QString aside = setAside(folder_, name_, staleTag);
    if (aside.isEmpty()) return false;
    const bool gone = folder_.entry(aside).kind == platform::EntryKind::Folder
                          ? folder_.removeEmptyFolder(aside)
                          : folder_.removeFile(aside);
    if (!gone) platform::beep();
    return makeLock();
}

void LockDirectory::keepFresh() {
    if (!held_ || renewal_) return;
    renewal_ = std::make_unique<Renewal>();
    renewal_->ticker.start(std::chrono::milliseconds(settings_.renewMs), [this] { folder_.touch(name_); });
}

void LockDirectory::release() {
    renewal_.reset();
    if (!held_) return;
    held_ = false;
    // A directory we cannot remove stays; others take it over once it is
    // stale. A link or a file in its place is no directory of ours.
    if (folder_.entry(name_).kind != platform::EntryKind::Folder || !folder_.removeEmptyFolder(name_))
        platform::beep();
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
    if (const std::optional<QStringList> names = dir.names())
        for (const QString& n : *names) {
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

// A copy's file is named "<pid>_<n>_<session>@<host>".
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
    return {fileName.mid(at + 1), parts.size() >= 3 ? parts[2] : QString(), parts.value(0)};
}

struct Registration {
    RegisteredCopy who;
    QString database; // empty: not said
};

struct CopyScan {
    QList<Registration> live;
    bool deadSeen = false; // a file of a copy of the folder itself
    int liveCopies() const {
        int n = 0;
        for (const Registration& r : live)
            n += r.who.databaseOnly ? 0 : 1;
        return n;
    }
};

Registration registrationOf(const platform::OpenFolder& run, const QString& name) {
    Registration r{identityOf(name), QString()};
    const QString said = QString::fromUtf8(run.readFile(name, 4096).value_or(QByteArray()))
                             .section(QLatin1Char('\n'), 0, 0)
                             .trimmed();
    if (said.startsWith(kUserKey)) {
        r.who.databaseOnly = true;
        r.database = said.mid(kUserKey.size());
    } else if (said.startsWith(kDatabaseKey)) {
        r.database = said.mid(kDatabaseKey.size());
    }
    return r;
}

// The files of running copies in a registration folder. Only regular files
// named as copies name them count, and only such files of ended copies are
// removed (removeDead); anything else there is left as it is.
CopyScan scanCopies(const platform::OpenFolder& run, const QStringList& ownNames, const CopyIdentity& self,
                    const CopyLiveness& liveness, const QDateTime& now, bool removeDead) {
    CopyScan scan;
    const std::optional<QStringList> names = run.names();
    if (!names) return scan;
    for (const QString& name : *names) {
        if (ownNames.contains(name) || !isCopyFileName(name)) continue;
        const platform::Entry e = run.entry(name);
        if (!e.plainFile()) continue;
        const Registration r = registrationOf(run, name);
        bool live;
        if (r.who.host == self.host) {
            platform::FileLock probe(run, name, false);
            live = probe.isOpen() && !probe.tryLock();
        } else {
            // A file refreshed in the future is live too: the clocks differ.
            live = e.modified.isValid() && e.modified > now.addSecs(-liveness.staleSeconds);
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

// The registration folder, made when missing. Entered only when it is a
// real folder: a link or anything else of its name is set aside first.
platform::OpenFolder enterRunFolder(const platform::OpenFolder& home) {
    const platform::EntryKind kind = home.entry(kRunName).kind;
    if (kind == platform::EntryKind::Link || kind == platform::EntryKind::File ||
        kind == platform::EntryKind::Other)
        setAside(home, kRunName, QStringLiteral("aside"));
    return home.ensureFolder(kRunName);
}

// Writes through a second opening, so that the lock on the first stays.
void writeInPlace(const platform::OpenFolder& folder, const QString& name, const QByteArray& bytes) {
    const int fd = folder.openForLock(name, true);
    if (fd < 0) return;
    if (::ftruncate(fd, 0) == 0) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0) break;
            done += n;
        }
    }
    ::close(fd);
}

} // namespace

CopyIdentity thisCopy() {
    return {QSysInfo::machineHostName(), platform::desktopSessionTag()};
}

// This copy's file, held locked and refreshed for copies on other machines,
// and made again when one of them took it for dead while this machine slept.
struct UsedFolderLock::Presence {
    platform::OpenFolder home; // the folder the registration is in
    platform::OpenFolder run;
    QString name;
    QByteArray content;
    std::mutex mutex;
    std::unique_ptr<platform::FileLock> lock;
    Ticker ticker;

    bool holdLocked() {
        lock = std::make_unique<platform::FileLock>(run, name, true);
        if (!lock->tryLock()) return false;
        if (!content.isEmpty()) writeInPlace(run, name, content);
        return true;
    }
    bool hold() {
        std::lock_guard guard(mutex);
        return holdLocked();
    }
    void say(const QByteArray& bytes) {
        std::lock_guard guard(mutex);
        content = bytes;
        writeInPlace(run, name, content);
    }
    void refresh() {
        std::lock_guard guard(mutex);
        if (!run.touch(name) && run.entry(name).kind == platform::EntryKind::Missing) holdLocked();
    }
    void startRefreshing(int seconds) {
        ticker.start(std::chrono::seconds(seconds), [this] { refresh(); });
    }
    ~Presence() {
        ticker.stop();
        std::lock_guard guard(mutex);
        run.removeFile(name);
        lock.reset();
    }
};

UsedFolderLock::UsedFolderLock(QString folder, LockClock clock, CopyIdentity identity, CopyLiveness liveness)
    : folder_(platform::withTrailingSlash(folder)), dir_(folder_), clock_(completed(std::move(clock))),
      identity_(std::move(identity)), liveness_(liveness) {}

UsedFolderLock::~UsedFolderLock() {
    release();
}

QStringList UsedFolderLock::ownNames() const {
    QStringList names;
    if (presence_) names << presence_->name;
    if (databasePresence_) names << databasePresence_->name;
    return names;
}

int UsedFolderLock::otherLiveCopies() const {
    return scanCopies(dir_.folder(kRunName), ownNames(), identity_, liveness_, clock_.now(), false)
        .liveCopies();
}

bool UsedFolderLock::whileAlone(const std::function<void()>& work, RegisteredCopy* other) const {
    // The gate every start takes before it counts and joins the copies.
    platform::FileLock gate(dir_);
    gate.lock();
    const CopyScan scan =
        scanCopies(dir_.folder(kRunName), ownNames(), identity_, liveness_, clock_.now(), false);
    if (!scan.live.isEmpty()) {
        // A copy of this folder is named first: it is what the user knows.
        const auto first = std::find_if(scan.live.begin(), scan.live.end(),
                                        [](const Registration& r) { return !r.who.databaseOnly; });
        if (other) *other = (first != scan.live.end() ? *first : scan.live.first()).who;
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
    const CopyScan scan =
        scanCopies(home.folder(kRunName), ownNames(), identity_, liveness_, clock_.now(), false);
    for (const Registration& r : scan.live) {
        // A copy that did not say which database it uses may use this one.
        if (!r.database.isEmpty() && r.database != name) continue;
        if (other) *other = r.who;
        return false;
    }
    work();
    return true;
}

bool UsedFolderLock::joinDatabase(const QString& databasePath) {
    const QString folder = platform::withTrailingSlash(platform::folderOf(databasePath));
    const QString name = fileNameOf(databasePath);
    const bool here = folder == folder_;
    if (presence_)
        presence_->say((kDatabaseKey + (here ? name : databasePath) + QStringLiteral("\r\n")).toUtf8());
    if (here) return true;
    if (databasePresence_ && databaseFolder_ == folder) return true;
    databasePresence_.reset();
    databaseFolder_ = folder;
    auto p = std::make_unique<Presence>();
    p->home = platform::openFolderOf(databasePath);
    platform::FileLock gate(p->home);
    gate.lock();
    p->run = enterRunFolder(p->home);
    if (!p->run.isOpen()) return false;
    p->name = copyFileName(identity_);
    p->content = (kUserKey + name + QStringLiteral("\r\n")).toUtf8();
    if (!p->hold()) return false;
    p->startRefreshing(liveness_.refreshSeconds);
    databasePresence_ = std::move(p);
    return true;
}

UsedLockResult UsedFolderLock::take() {
    const QString usedPath = folder_ + kUsedName;
    auto join = [&] {
        if (presence_) return;
        auto p = std::make_unique<Presence>();
        p->run = enterRunFolder(dir_);
        if (!p->run.isOpen()) return;
        p->name = copyFileName(identity_);
        if (!p->hold()) return;
        p->startRefreshing(liveness_.refreshSeconds);
        presence_ = std::move(p);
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
        if (makeUsed()) {
            owner_ = true;
            join();
            if (USED_TIME_KAKIDASI(folder_, TIME_CHK(usedPath, clock_))) return UsedLockResult::Taken;
        } else if (dir_.entry(kUsedName).kind == platform::EntryKind::Folder) {
            const double t = TIME_CHK(usedPath, clock_);
            const QString recorded =
                INI_IN(folder_, QStringLiteral("USED_TIME.ixi"), QStringLiteral("[DT]=")).trimmed();
            const bool ours = recorded == usedTimeText(t);
            const CopyScan scan =
                scanCopies(dir_.folder(kRunName), QStringList(), identity_, liveness_, clock_.now(), true);
            const int live = scan.liveCopies();
            int liveElsewhere = 0;
            for (const Registration& r : scan.live)
                if (!r.who.databaseOnly &&
                    (r.who.host != identity_.host || r.who.session != identity_.session))
                    ++liveElsewhere;
            if (live > 0 && ours && liveElsewhere == 0) {
                // A second copy in this session, which its guard has asked about.
                join();
                return UsedLockResult::Shared;
            }
            if (live == 0 && (ours || scan.deadSeen)) {
                // Every copy that used the folder has ended.
                owner_ = true;
                join();
                if (!ours) USED_TIME_KAKIDASI(folder_, t);
                return UsedLockResult::Adopted;
            }
            // The question waits for a person: other starts must not wait on it.
            gate.unlock();
            if (!platform::askYesNo(sharedFolderQuestion(folder_))) return UsedLockResult::Declined;
            // A copy that works alone meanwhile is let finish first.
            gate.lock();
            owner_ = live == 0;
            join();
            return owner_ ? UsedLockResult::Adopted : UsedLockResult::Shared;
        }
        // Neither made nor there, or the stamp could not be recorded.
    } catch (...) {
    }
    gate.unlock();
    platform::showNotice(QStringLiteral("ロックチェックエラー\r\n\r\n"));
    return UsedLockResult::Error;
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
    if (owner_ && scanCopies(dir_.folder(kRunName), QStringList(), identity_, liveness_, clock_.now(), true)
                          .liveCopies() == 0) {
        if (dir_.entry(kUsedName).kind != platform::EntryKind::Folder || !dir_.removeEmptyFolder(kUsedName))
            platform::beep();
        dir_.removeEmptyFolder(kRunName);
    }
    owner_ = false;
}

} // namespace store
