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
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utime.h>

namespace store {
namespace {

// The old directory search reported times in a packed form with two-second
// resolution; the recorded stamps in USED_TIME.ixi were made from it.
QDateTime directoryStamp(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.exists()) return QDateTime();
    QDateTime t = fi.lastModified();
    const QTime tm = t.time();
    t.setTime(QTime(tm.hour(), tm.minute(), tm.second() - tm.second() % 2));
    return t;
}

LockClock completed(LockClock c) {
    if (!c.now) c.now = [] { return QDateTime::currentDateTime(); };
    if (!c.sleepMs) c.sleepMs = [](int ms) { platform::sleepMs(ms); };
    if (!c.stamp) c.stamp = directoryStamp;
    if (!c.makeDir) c.makeDir = [](const QString& path) { return QDir().mkdir(path); };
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

LockDirectory::LockDirectory(LockSettings settings, LockClock clock)
    : settings_(std::move(settings)), clock_(completed(std::move(clock))) {}

LockResult LockDirectory::take(const QString& ownerTag) {
    // The stamp seen at the failed attempts and since when: a stamp that
    // does not change while we wait is a lock nobody renews, however its
    // clock runs.
    QDateTime seenStamp;
    QDateTime seenSince;
    auto watch = [&] {
        const QDateTime stamp = clock_.stamp(settings_.path);
        if (!stamp.isValid() || stamp != seenStamp) {
            seenStamp = stamp;
            seenSince = clock_.now();
        }
    };
    bool taken = clock_.makeDir(settings_.path);
    for (int i = 0; !taken && i < settings_.retries; ++i) {
        watch();
        // The wait blocks on purpose: no window events run between attempts.
        platform::setWaitCursor();
        clock_.sleepMs(settings_.pauseMs);
        taken = clock_.makeDir(settings_.path);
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
    platform::FileLock gate(platform::folderOf(settings_.path), false);
    gate.lock();
    const bool stillWatched = watched.isValid() && clock_.stamp(settings_.path) == watched;
    if (!DEAD_LOCK_CHK() && !stillWatched) return false;
    // Renamed rather than removed: a lock with a file dropped into it, or a
    // plain file of its name, cannot be removed as an empty directory, and
    // the name must be free for ours whatever stays of the old one.
    static std::atomic<int> sequence{0};
    const QString aside =
        settings_.path +
        QStringLiteral(".stale-%1-%2").arg(QCoreApplication::applicationPid()).arg(sequence++);
    if (!QDir().rename(settings_.path, aside)) return false;
    if (QFileInfo(aside).isDir())
        QDir(aside).removeRecursively();
    else
        QFile::remove(aside);
    return clock_.makeDir(settings_.path);
}

void LockDirectory::release() {
    if (!held_) return;
    held_ = false;
    // A directory we cannot remove stays; others take it over once it is stale.
    if (!QDir().rmdir(settings_.path)) platform::beep();
}

bool LockDirectory::DEAD_LOCK_CHK() const {
    const QDateTime stamp = clock_.stamp(settings_.path);
    if (!stamp.isValid()) return false;
    return stamp <= clock_.now().addSecs(-settings_.staleSeconds);
}

bool folderTakesEntries(const QString& folder) {
    static std::atomic<int> sequence{0};
    const QString probe =
        platform::withTrailingSlash(folder) +
        QStringLiteral(".write-probe-%1-%2").arg(QCoreApplication::applicationPid()).arg(sequence++);
    if (!QDir().mkdir(probe)) return false;
    QDir().rmdir(probe);
    return true;
}

double TIME_CHK(const QString& path, const LockClock& clock) {
    const QDateTime stamp = completed(clock).stamp(path);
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

QString usedRunFolder(const QString& folder) {
    return folder + QStringLiteral("__USED__.run/");
}

// A copy's file is named "<pid>_<n>_<session>@<host>".
QString copyFileName(const CopyIdentity& who, int sequence) {
    return QStringLiteral("%1_%2_%3@%4")
        .arg(QCoreApplication::applicationPid())
        .arg(sequence)
        .arg(who.session, who.host);
}

// An unreadable name is another machine's copy of another session.
CopyIdentity identityOf(const QString& fileName) {
    const qsizetype at = fileName.lastIndexOf(QLatin1Char('@'));
    if (at < 0) return {};
    const QStringList parts = fileName.left(at).split(QLatin1Char('_'));
    return {fileName.mid(at + 1), parts.size() >= 3 ? parts[2] : QString()};
}

struct CopyScan {
    int live = 0;
    int liveElsewhere = 0; // of another session or machine
    bool deadSeen = false;
};

CopyScan scanCopies(const QString& runFolder, const QString& ownName, const CopyIdentity& self,
                    const CopyLiveness& liveness, const QDateTime& now, bool removeDead) {
    CopyScan scan;
    const QStringList names = QDir(runFolder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (name == ownName) continue;
        const CopyIdentity who = identityOf(name);
        bool live;
        if (who.host == self.host) {
            platform::FileLock probe(runFolder + name, false);
            live = probe.isOpen() && !probe.tryLock();
        } else {
            // A file refreshed in the future is live too: the clocks differ.
            const QDateTime refreshed = QFileInfo(runFolder + name).lastModified();
            live = refreshed.isValid() && refreshed > now.addSecs(-liveness.staleSeconds);
        }
        if (live) {
            ++scan.live;
            if (who.host != self.host || who.session != self.session) ++scan.liveElsewhere;
            continue;
        }
        scan.deadSeen = true;
        if (removeDead) QFile::remove(runFolder + name);
    }
    return scan;
}

} // namespace

CopyIdentity thisCopy() {
    return {QSysInfo::machineHostName(), platform::desktopSessionTag()};
}

// This copy's file, held locked and refreshed for copies on other machines,
// and made again when one of them took it for dead while this machine slept.
struct UsedFolderLock::Presence {
    QString path;
    std::mutex mutex;
    std::unique_ptr<platform::FileLock> lock;
    std::jthread refresher;

    bool hold() {
        std::lock_guard guard(mutex);
        lock = std::make_unique<platform::FileLock>(path, true);
        return lock->tryLock();
    }
    void refresh() {
        if (::utime(QFile::encodeName(path).constData(), nullptr) != 0 && !QFileInfo::exists(path)) hold();
    }
    void startRefreshing(int seconds) {
        refresher = std::jthread([this, seconds](std::stop_token stop) {
            std::mutex m;
            std::condition_variable_any wake;
            std::unique_lock hold(m);
            while (!wake.wait_for(hold, stop, std::chrono::seconds(seconds), [] { return false; }) &&
                   !stop.stop_requested())
                refresh();
        });
    }
    ~Presence() {
        refresher = {};
        std::lock_guard guard(mutex);
        QFile::remove(path);
    }
};

UsedFolderLock::UsedFolderLock(QString folder, LockClock clock, CopyIdentity identity, CopyLiveness liveness)
    : folder_(platform::withTrailingSlash(folder)), clock_(completed(std::move(clock))),
      identity_(std::move(identity)), liveness_(liveness) {}

UsedFolderLock::~UsedFolderLock() {
    release();
}

int UsedFolderLock::otherLiveCopies() const {
    return scanCopies(usedRunFolder(folder_), presence_ ? QFileInfo(presence_->path).fileName() : QString(),
                      identity_, liveness_, clock_.now(), false)
        .live;
}

bool UsedFolderLock::whileAlone(const std::function<void()>& work) const {
    // The gate every start takes before it counts and joins the copies.
    platform::FileLock gate(folder_, false);
    gate.lock();
    if (otherLiveCopies() > 0) return false;
    work();
    return true;
}

bool UsedFolderLock::whileLocked(const std::function<void()>& work, int waitMs) const {
    constexpr int kPauseMs = 50;
    platform::FileLock gate(folder_, false);
    for (int waited = 0; !gate.tryLock(); waited += kPauseMs) {
        if (!gate.isOpen() || waited >= waitMs) return false;
        clock_.sleepMs(kPauseMs);
    }
    work();
    return true;
}

UsedLockResult UsedFolderLock::take() {
    static std::atomic<int> sequence{0};
    const QString dir = folder_ + QStringLiteral("__USED__");
    const QString runFolder = usedRunFolder(folder_);
    auto join = [&] {
        if (presence_) return;
        QDir().mkpath(runFolder);
        auto p = std::make_unique<Presence>();
        p->path = runFolder + copyFileName(identity_, sequence++);
        if (!p->hold()) return;
        p->startRefreshing(liveness_.refreshSeconds);
        presence_ = std::move(p);
    };
    // Two copies started at the same moment decide one after the other.
    platform::FileLock gate(folder_, false);
    gate.lock();
    try {
        if (clock_.makeDir(dir)) {
            owner_ = true;
            join();
            if (USED_TIME_KAKIDASI(folder_, TIME_CHK(dir, clock_))) return UsedLockResult::Taken;
        } else if (platform::directoryExists(dir)) {
            const double t = TIME_CHK(dir, clock_);
            const QString recorded =
                INI_IN(folder_, QStringLiteral("USED_TIME.ixi"), QStringLiteral("[DT]=")).trimmed();
            const bool ours = recorded == usedTimeText(t);
            const CopyScan copies =
                scanCopies(runFolder, QString(), identity_, liveness_, clock_.now(), true);
            if (copies.live > 0 && ours && copies.liveElsewhere == 0) {
                // A second copy in this session, which its guard has asked about.
                join();
                return UsedLockResult::Shared;
            }
            if (copies.live == 0 && (ours || copies.deadSeen)) {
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
            owner_ = copies.live == 0;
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
    if (!presence_ && !owner_) return;
    platform::FileLock gate(folder_, false);
    gate.lock();
    const QString runFolder = usedRunFolder(folder_);
    presence_.reset();
    if (owner_ && scanCopies(runFolder, QString(), identity_, liveness_, clock_.now(), true).live == 0) {
        if (!QDir().rmdir(folder_ + QStringLiteral("__USED__"))) platform::beep();
        QDir().rmdir(runFolder);
    }
    owner_ = false;
}

} // namespace store
