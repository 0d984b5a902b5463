#include "store/lock_directory.h"

#include "store/lock_marks.h"
#include "store/lock_support.h"

#include "platform/dialog_hook.h"
#include "platform/file_lock.h"
#include "platform/folders.h"
#include "platform/text_file.h"
#include "platform/ui_services.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

using namespace locks;
using namespace lock_marks;

namespace {

LockSettings makeSettings(const QString& folder, const QString& name, int retries, int staleSeconds) {
    LockSettings s;
    s.path = platform::withTrailingSlash(folder) + name;
    s.retries = retries;
    s.pauseMs = 34;
    s.staleSeconds = staleSeconds;
    return s;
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

// Renews the stamps of a held lock from a thread of its own.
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

LockDirectory::LockDirectory(LockSettings settings, LockClock clock)
    : settings_(std::move(settings)), clock_(completed(std::move(clock))),
      folder_(platform::openFolderOf(settings_.path)), name_(fileNameOf(settings_.path)),
      markName_(QString::number(QCoreApplication::applicationPid()) + QLatin1Char('@') + thisComputer()) {
    if (folder_.isOpen()) return;
    // Opened again to learn why it did not open.
    errno = 0;
    folder_ = platform::openFolderOf(settings_.path);
    if (!folder_.isOpen()) openError_ = errno ? errno : folderError(platform::folderOf(settings_.path));
}

LockDirectory::~LockDirectory() {
    renewal_.reset();
    dropStaged();
}

bool LockDirectory::makeLock() {
    if (clock_.makeDir) {
        stampedAt_ = clock_.steady();
        return clock_.makeDir(settings_.path);
    }
    return placeStaged();
}

bool LockDirectory::stage() {
    if (staged_) return true;
    auto staged = std::make_unique<Staged>();
    staged->name = madeAsideName(name_, kNewTag);
    if (!folder_.isOpen()) {
        makeError_ = openError_ ? openError_ : ENOENT;
        return false;
    }
    errno = 0;
    if (!folder_.makeFolder(staged->name)) {
        makeError_ = errno ? errno : EIO;
        return false;
    }
    staged_ = std::move(staged);
    Staged& s = *staged_;
    s.folder = folder_.folder(s.name);
    if (!s.folder.isOpen()) {
        makeError_ = s.folder.openError() ? s.folder.openError() : EIO;
        dropStaged();
        return false;
    }
    giveAccessOfHome(folder_, s.folder, lockFolderMode(modeOf(folder_)));
    // Made durable with its name before the lock appears: a lock stands
    // only with its mark.
    errno = 0;
    s.mark = makeMark(s.folder, markName_, markText());
    if (s.mark && s.folder.sync()) return true;
    makeError_ = errno ? errno : EIO;
    dropStaged();
    return false;
}

bool LockDirectory::placeStaged() {
    if (!stage()) return false;
    // Its age counts from when it appears, however long this taker waited;
    // this holder's trust from before its stamp was set.
    stampedAt_ = clock_.steady();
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
        makeError_ = errno ? errno : EIO;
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
    return contentsOf(folder_, name_, clock_.steady()).ended();
}

bool LockDirectory::removeIfEnded() {
    // Only where it can go: one this user may not move stays for the next
    // taker, which takes it over where it stands.
    if (held_ || !holderEnded() || !takeOverStale(false)) return false;
    held_ = true;
    release();
    return true;
}

void removeEndedLocks(const QString& folder, const LockClock& given) {
    const LockClock clock = completed(given);
    const platform::OpenFolder open(folder);
    const platform::Found<QStringList> names = open.names();
    if (!names.found()) return;
    for (const QString& name : names.value()) {
        if (const std::optional<MadeAside> aside = madeAsideOf(name)) {
            // Only this user's, made on this computer by a taker or a holder
            // cut on its way: its process is gone, or nothing in it is held
            // and this start has watched it stand unchanged far longer than
            // a step takes (after a restart its number may be another
            // program's), by this computer's steady clock.
            const platform::Entry e = open.entry(name);
            if (aside->computer != thisComputer() || aside->process == QCoreApplication::applicationPid() ||
                e.owner != ::geteuid())
                continue;
            const auto now = clock.steady();
            const bool makerEnded =
                processGone(aside->process) ||
                (!contentsOf(open, name, now).live &&
                 watchedStill(watchKey(e, name), e.modified, kUnheldSeconds, now));
            if (!makerEnded) continue;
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
        LockDirectory(settings, given).removeIfEnded();
    }
}

QDateTime LockDirectory::stamp() const {
    return clock_.stamp ? clock_.stamp(settings_.path) : entryStamp(folder_, name_);
}

QByteArray LockDirectory::markText() const {
    return (markName_ + QLatin1Char('\n') + clock_.now().toUTC().toString(Qt::ISODate)).toUtf8();
}

LockResult LockDirectory::take(const QString& ownerTag) {
    makeError_ = 0;
    gateError_ = 0;
    watch_ = Watch{};
    bool taken = makeLock();
    bool adopted = false;
    // Past its attempts the wait goes on while the stamp has stood still
    // since it began, until it has been watched for the limit: a lock that
    // no one renews is taken over in one wait, however short its attempts.
    const int pauseMs = std::max(1, settings_.pauseMs);
    const int morePauses = (settings_.staleSeconds * 1000 + pauseMs - 1) / pauseMs;
    for (int i = 0; !taken && !makeError_; ++i) {
        // A lock whose holders on this computer have ended is known at
        // once: the program's own leftover, taken over without a wait.
        const LockContents found = contentsOf(folder_, name_, clock_.steady());
        if (found.ended() && takeOverStale()) {
            adopted = true;
            break;
        }
        if (gateError_) break;
        const bool stale = DEAD_LOCK_CHK();
        // One whose holder here runs is never taken: no use waiting longer.
        const bool stoodStill = !found.live && watch_.stamp.isValid() && watch_.moves == 0;
        if (i >= settings_.retries && (stale || !stoodStill || i >= settings_.retries + morePauses)) break;
        // The wait blocks on purpose: no window events run between attempts.
        platform::setWaitCursor();
        clock_.sleepMs(settings_.pauseMs);
        taken = makeLock();
    }
    platform::restoreCursor();
    if (!taken && !adopted && !makeError_ && !gateError_) {
        // The last chance below makes its lock anew.
        dropStaged();
        // A lock no one renewed for the limit was left by a program that
        // ended abnormally, unless its holder on this computer still runs.
        // It is moved aside and made anew, so that of two installations
        // that found it only the one whose lock is renamed into place first
        // goes on.
        adopted = (DEAD_LOCK_CHK() || holderEnded()) && takeOverStale();
        dropStaged();
    }
    if (!taken && !adopted && (makeError_ || gateError_)) {
        // No holder keeps it out: waiting would not help.
        dropStaged();
        const QString folder = platform::folderOf(settings_.path);
        platform::showNotice(gateError_ ? QStringLiteral("[ ") + settings_.path +
                                              QStringLiteral(" ] を作成できませんでした。\r\n") +
                                              platform::gateFailureLine(folder, gateError_)
                             : folder_.isOpen() ? QStringLiteral("[ ") + settings_.path +
                                                      QStringLiteral(" ] を作成できませんでした。\r\n") +
                                                      causeOf(makeError_, true)
                                                : QStringLiteral("[ ") + folder +
                                                      QStringLiteral(" ] を開けませんでした。\r\n") +
                                                      causeOf(makeError_, false),
                             QStringLiteral("確認"), ownerTag);
        return LockResult::Failed;
    }
    if (!taken && !adopted) {
        if (settings_.timeOutNotice)
            platform::showNotice(QStringLiteral("タイムアウトしました。\r\n\r\n再度、登録してください。") +
                                     whoHoldsIt(),
                                 QStringLiteral("確認"), ownerTag);
        return LockResult::TimedOut;
    }
    // A lock taken over where it stands leaves this taker's own unplaced.
    dropStaged();
    held_ = true;
    lost_.clear();
    renewed_ = stampedAt_;
    keepFresh();
    return taken ? LockResult::Taken : LockResult::Adopted;
}

bool LockDirectory::takeOverStale(bool inPlace) {
    // Takers of one folder look again one at a time: a directory that
    // another taker has just made anew is fresh and must not be removed.
    // Without the gate nothing is taken over; it is waited for a bounded
    // time, as a taker stopped inside its take-over holds it.
    platform::FileLock gate(folder_);
    if (!gate.lockWithin(platform::gateWaitMs())) {
        gateError_ = gate.error();
        return false;
    }
    // A holder on this computer that runs keeps its lock, however old its
    // stamp looks.
    const LockContents found = contentsOf(folder_, name_, clock_.steady());
    if (found.live) return false;
    const bool byWatch = !found.ended();
    // Looked at again under the gate: a stamp that moved meanwhile is a
    // lock someone renews.
    if (byWatch && !DEAD_LOCK_CHK()) return false;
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
        return inPlace && (error == EPERM || error == EACCES) && takeInPlace(byWatch);
    }
    const bool gone = folder_.entry(aside).kind == platform::EntryKind::Folder
                          ? removeLockFolder(folder_, aside)
                          : folder_.removeFile(aside);
    if (!gone) platform::beep();
    return makeLock();
}

bool LockDirectory::takeInPlace(bool byWatch) {
    // Only a lock folder that holds nothing but what the program puts
    // there, and that lets this user write in it; one taken as stood still
    // only while its stamp is still the one watched.
    const LockContents found = contentsOf(folder_, name_, clock_.steady());
    if (found.live || !found.listed || !found.foreign.isEmpty() || clock_.makeDir) return false;
    if (byWatch ? stamp() != watch_.stamp : !found.ended()) return false;
    const platform::OpenFolder lock = folder_.folder(name_);
    const QString placing = inLockName(kPlacingTag);
    std::unique_ptr<platform::FileLock> mark = makeMark(lock, placing, markText());
    if (!mark) return false;
    // What the holders and takers that ended left, and the releases; of
    // another computer what stood still with the lock while this taker
    // watched it (a holder renews its mark and its lock together).
    for (const QString& n : found.own) {
        if (inLock(n).kind == InLock::Released)
            lock.removeFile(n);
        else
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
    stampedAt_ = clock_.steady();
    ::futimens(lock.descriptor(), nullptr);
    mark_ = std::move(mark);
    return true;
}

QString LockDirectory::whoHoldsIt() const {
    const LockContents found = contentsOf(folder_, name_, clock_.steady());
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
                            QStringLiteral(" ]") + takenSince(lock, n) + QStringLiteral("）");
        if (holderOf(lock, n, what, clock_.steady()) != Holder::Ended) {
            // Trying again cannot succeed while such a holder is stopped:
            // it keeps its mark, and so the lock, until it goes on or ends.
            holders += paragraph + QStringLiteral("[ ") + path + QStringLiteral(" ] は使用中です") + who +
                       QStringLiteral("。\r\nそのプログラムの処理が終わってから、再度、登録してください。") +
                       QStringLiteral("\r\n応答のない場合は、コンピュータ [ ") + what.computer +
                       QStringLiteral(" ] でそのプログラムを終了してください。");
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
    // At least twice within the time this holder trusts its lock.
    const int period = std::max(50, std::min(settings_.renewMs, trustMs() / 2));
    renewal_->ticker.start(std::chrono::milliseconds(period), [this] { renewalTick(); });
}

void LockDirectory::release() {
    renewal_.reset();
    std::lock_guard guard(state_);
    if (!held_) return;
    if (!releaseLocked()) platform::beep();
}

bool LockDirectory::releaseLocked() {
    held_ = false;
    // Kept locked until the folder is gone, so that the lock is never
    // taken for a leftover while this holder releases it.
    const std::unique_ptr<platform::FileLock> mark = std::move(mark_);
    // Moved aside first, under a name of this holder's own: the lock's name
    // is free at once and never holds an empty lock, and what a cut leaves
    // there is this holder's to remove. A link or a file in its place is no
    // lock of ours.
    const QString gone = madeAsideName(name_, kGoneTag);
    if (folder_.entry(name_).kind != platform::EntryKind::Folder) return false;
    if (folder_.renameNoReplace(name_, gone) != platform::NoReplace::Placed) {
        // Another's folder this user may not move: freed where it stands,
        // its mark turned into the word that it is free, in one rename.
        const platform::OpenFolder lock = folder_.folder(name_);
        return mark && standsAt(lock, markName_, mark->descriptor()) &&
               lock.renameNoReplace(markName_, inLockName(kReleasedTag)) == platform::NoReplace::Placed;
    }
    const platform::OpenFolder lock = folder_.folder(gone);
    const bool ours = mark ? standsAt(lock, markName_, mark->descriptor())
                           : lock.names().valueOrDefaults(QStringList{name_}).isEmpty();
    // Another's lock (this one was taken over meanwhile) goes back, as
    // it was.
    if (!ours) {
        folder_.renameNoReplace(gone, name_);
        return false;
    }
    if (mark) lock.removeFile(markName_);
    // A folder we cannot remove stays aside, whole, with whatever someone
    // put into it.
    return folder_.removeEmptyFolder(gone);
}

bool LockDirectory::DEAD_LOCK_CHK() const {
    const QDateTime seen = stamp();
    const std::chrono::steady_clock::time_point now = clock_.steady();
    if (!seen.isValid() || seen != watch_.stamp) {
        // A stamp that moved starts the watch anew, whatever clock wrote it.
        if (watch_.stamp.isValid()) ++watch_.moves;
        watch_.stamp = seen;
        watch_.since = now;
        return false;
    }
    return now - watch_.since >= std::chrono::seconds(settings_.staleSeconds);
}

bool folderTakesEntries(const QString& folder, int* error, const LockClock& given) {
    const platform::OpenFolder dir(folder);
    if (!dir.isOpen()) {
        if (error) *error = locks::folderError(dir);
        return false;
    }
    const QString prefix = QStringLiteral(".write-probe-");
    // Probes a killed start left behind: empty real folders of that name
    // this start has watched stand unchanged for a minute on its own steady
    // clock, far longer than a start is busy with one. Their time stamps
    // may be another computer's or the share's: compared only with
    // themselves.
    const auto now = completed(given).steady();
    if (const platform::Found<QStringList> names = dir.names(); names.found())
        for (const QString& n : names.value()) {
            if (!n.startsWith(prefix)) continue;
            const platform::Entry e = dir.entry(n);
            if (e.kind == platform::EntryKind::Folder && watchedStill(watchKey(e, n), e.modified, 60, now))
                dir.removeEmptyFolder(n);
        }
    const QString probe = prefix + uniqueTail();
    if (!dir.makeFolder(probe)) {
        if (error) *error = errno;
        return false;
    }
    dir.removeEmptyFolder(probe);
    return true;
}

bool isRunTimeLockName(const QString& name) {
    for (const char* exact : {"USED_TIME.ixi", "__USED__", "__USED__.run", "__BUSY__"})
        if (name.compare(QLatin1String(exact), Qt::CaseInsensitive) == 0) return true;
    return name.startsWith(QStringLiteral("__BHN_BUSY__"), Qt::CaseInsensitive) ||
           name.startsWith(QStringLiteral("__BMON_BUSY__"), Qt::CaseInsensitive);
}

} // namespace store
