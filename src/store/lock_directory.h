#pragma once
// Locks between installations that share a database or parts folder: a
// directory of a fixed name, there while the lock is held. Its holder marks
// it as made on this computer: a file in it named "<process>@<computer>"
// (holding its name and the time it took the lock, for the notices) that
// the holder locks by the operating system before it writes it and keeps
// locked, the system dropping that lock however the holder ends: a
// written mark that no one holds is an ended holder's, whatever process
// has its number now. The lock appears whole or not at all: it is
// made and marked under a name of its holder's own beside the lock
// ("<lock>.new-<process>-<time>-<n>@<computer>"), then renamed into place
// only while the lock's name is free; it is released by a rename aside
// ("<lock>.gone-…") first, then emptied and removed there, so the name is
// free at once and never holds an empty folder of this program. What a cut
// leaves under those names is removed by the next start of its maker (the
// same user on the same computer, its process gone, or nothing in it held
// for far longer than a step takes).
//
// A lock belongs to a live holder only. Its holder keeps it fresh (its
// stamp and its mark's) from a thread of its own for as long as it holds
// it and its process runs, whatever the thread that took it is doing: a
// write or a sync that stalls on a share shows no work, and a lock let go
// under it would let that write land over the next holder's. It lets go
// at its release, or where its stamps can no longer be renewed, and then
// before another may take it; its work learns so (stillHeld) before it
// commits or renames. A renewal counts from when it began, and one that
// took longer than the holder trusts its lock counts as the lock lost. A
// holder that hangs keeps the others out: they are told who holds it and
// what to do.
//
// What it cannot promise: no token that the disk checks goes with a
// write, so a holder stopped as a whole (a computer put to sleep, a paused
// virtual machine, a debugger) between its last check and its write is
// stopped with its renewals too. Another computer that has watched the
// stamp stand still for the limit takes the lock and writes, and when the
// stopped holder goes on, its write lands over the other's. The check is
// made as late as a write allows (platform::LandOnlyWhile) to keep that
// window short; it cannot be closed. On this computer a live holder is
// never taken, stopped or not: its mark stays locked.
// A lock whose holders on this computer have all ended (their written
// marks unlocked) is taken over at once. What cannot be told so (another
// computer's lock, one of an older installation, one not marked) is old
// only once this taker has watched its stamp stand still for the limit by
// its own steady clock: a stamp another clock wrote is never compared
// with this computer's.
// A lock taken over is so whatever it has become meanwhile: it is moved
// aside and only what the program itself makes is removed (an empty
// folder, a mark nobody holds, or the entry itself when it is a file or a
// link), never anything behind a link. Its stamp is the entry's own, never
// a link target's.
//
// Where its folder lets others write but not move another's entries (the
// sticky bit), a lock whose holder ended is taken over where it stands: a
// lock folder lets write in it whoever may write in its folder, and a
// taker puts its mark there (made aside in it, renamed to its name, the
// holder's that ended removed; of two takers that placed theirs at once
// neither goes on). A holder that may not move the folder it releases
// frees it where it stands: its mark becomes ".released-…@<computer>", and
// the next taker takes it at once.
#include "platform/file_lock.h"
#include "platform/open_folder.h"

#include <QDateTime>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace store {

// Time source, pause, directory time stamp and directory creation,
// replaceable in tests. A function left empty takes its default.
struct LockClock {
    // This computer's wall clock: the time a holder writes into its mark
    // when it takes a lock, for the time-out notice to name. Default: the
    // system's.
    std::function<QDateTime()> now;
    // This computer's steady clock, by which a taker watches a stamp stand
    // still. Default: the system's; where now alone was given (a test's
    // clock), now read as a steady clock.
    std::function<std::chrono::steady_clock::time_point()> steady;
    std::function<void(int)> sleepMs; // default: real sleep
    // Time stamp of a directory (or of a file or link of that name),
    // invalid when there is none. Default: the entry's own last-write time
    // (local), cut to whole even seconds, the resolution of the stamps
    // "USED_TIME.ixi" records.
    std::function<QDateTime(const QString&)> stamp;
    // Creates the directory; false when it exists or cannot be made.
    // Default: a real folder made and marked beside the lock under a name
    // of its own, then renamed into place while the lock's name is free.
    std::function<bool(const QString&)> makeDir;
    // The change time of an entry (a copy's registration file, or a
    // registration folder) as the file system that holds it keeps it: set
    // by that system's own clock at every change, a refresh included,
    // whatever clock the computer that made the change runs. Invalid when
    // there is none. Default: the entry's own status change time.
    std::function<QDateTime(const QString&)> changed;
    // Sets the stamps of a held lock (its folder, opened) and of its mark
    // (-1 when it has none) to now: 0, or the errno of the call that
    // failed. Default: the system's own.
    std::function<int(int lockFd, int markFd)> renewStamps;
};

struct LockSettings {
    QString path;    // full path of the lock directory
    int retries = 0; // attempts after the first
    int pauseMs = 34;
    // A lock whose stamp a taker has watched stand still this long is taken
    // over.
    int staleSeconds = 10;
    // How often a lock kept fresh is renewed at most: its stamp, cut to
    // even seconds, moves each time, well inside the stale limit (at a
    // fifth of it where that is sooner).
    int renewMs = 3000;
    // False: a time-out shows nothing; the taker says what the lock kept
    // from it in its own words.
    bool timeOutNotice = true;
};

// "__BUSY__" in the database folder: 344 retries, 10 s.
LockSettings busyLock(const QString& databaseFolder);
// "__BHN_BUSY__<department>_<category>" in the parts folder: 61 retries, 3 s.
LockSettings partsLock(const QString& partsFolder, int department, int category);
// "__BMON_BUSY__<list>" in the parts folder: 61 retries, 3 s.
LockSettings classListLock(const QString& partsFolder, int listNumber);

// Failed: the lock could not be made for a cause other than its holder
// (the folder cannot be opened, the disk is full, writing is refused, the
// folder's gate cannot be had); the notice named the cause, at once,
// without the wait. Nothing the lock guards may go on but on lockTaken.
enum class LockResult { Taken, Adopted, TimedOut, Failed };
// Taken or adopted: held now.
inline bool lockTaken(LockResult r) {
    return r == LockResult::Taken || r == LockResult::Adopted;
}

class LockDirectory {
public:
    explicit LockDirectory(LockSettings settings, LockClock clock = {});
    ~LockDirectory();
    LockDirectory(const LockDirectory&) = delete;
    LockDirectory& operator=(const LockDirectory&) = delete;

    // Takes the lock (creating the directory, retrying, or replacing a stale
    // one by a directory of its own). A lock is stale at once when its
    // holders on this computer have all ended; else once this taker has
    // watched its stamp stand still for the limit (DEAD_LOCK_CHK), and the
    // wait goes on that long when the stamp has not moved since it began.
    // A lock whose holder on this computer runs is never taken, whatever
    // its age. On a time-out (where timeOutNotice) shows
    // "タイムアウトしました。\r\n\r\n再度、登録してください。" followed by
    // who holds the lock (computer, user, process and since when, as its
    // mark says) and what to do, or what stands at its name that the
    // program did not make there, with its owner and what to do. A lock
    // that cannot be made for another cause ends the attempt at once with
    // "[ <lock> ] を作成できませんでした。" and the cause (Failed), as does a
    // gate of its folder that cannot be had. Once held, the lock is kept
    // fresh (keepFresh).
    LockResult take(const QString& ownerTag = QString());
    // While held, renews the lock's stamp and its mark's well inside the
    // limit from a thread of its own, whatever the taking thread does, so
    // that no taker ever takes it for a program that ended. A renewal that
    // fails (a share that refuses the time stamps) is tried again; the
    // lock is given up (released) once it has gone trustMs without one,
    // before another may take it. Started by take; calling it again is
    // harmless.
    void keepFresh();
    // The lock is still this holder's and sure to stay so a while: renewed
    // now (a renewal begun less than trustMs before it returned), or last
    // renewed within trustMs, and its mark stands in it. Asked by the work
    // under the lock after its slow step, before it commits or renames.
    // False when it was given up or lost, and then in why what became of
    // it (sentences that name the lock and the cause). True says nothing
    // of a holder stopped as a whole after it returned (see above).
    bool stillHeld(QString* why = nullptr);
    // How long this holder trusts its lock after its last renewal: a taker
    // may read its stamp (cut to even seconds) up to two seconds older than
    // the renewal and takes it once it has stood still for the limit; this
    // holder gives it up well before.
    int trustMs() const;
    // Moves this holder's own lock aside, then removes its mark and the
    // folder; beeps when it cannot (what someone put into it stays aside,
    // whole). Safe to call when not held.
    void release();
    bool held() const { return held_.load(); }

    // The stale test: the directory (or a file of its name) exists, and this
    // taker has watched its stamp stand still for at least the limit by its
    // own steady clock (each call looks again; a stamp that moved starts
    // the watch anew). Never the stamp against this computer's clock.
    bool DEAD_LOCK_CHK() const;
    // The lock is a real folder that holds only what the program puts
    // there (marks, releases), and every holder and taker it names is of
    // this computer and has ended (its written mark unlocked), or
    // it was released where it stands: it is free now.
    bool holderEnded() const;
    // Removes the lock when its holder has ended (holderEnded), without a
    // wait or a notice; true when it did. One this user may not move stays.
    bool removeIfEnded();

    const LockSettings& settings() const { return settings_; }

private:
    // Replaces a stale directory by one of our own; false when another
    // taker was first, its holder on this computer runs, its stamp moved,
    // or the folder's gate could not be had (gateError_). inPlace: one this
    // user may not move is taken over where it stands.
    bool takeOverStale(bool inPlace = true);
    // Puts this taker's mark into the lock folder where it stands, in place
    // of the marks of holders that ended; false when it cannot or another
    // taker placed its mark meanwhile. byWatch: taken as one whose stamp
    // stood still (its stamp must still be the one watched).
    bool takeInPlace(bool byWatch);
    // The lines of the time-out notice after its text.
    QString whoHoldsIt() const;
    bool makeLock();
    // The renewal's steps, under state_: the lock's stamps renewed.
    // TooLate: it went through but took longer than this holder trusts its
    // lock, so it renewed nothing.
    enum class Renewed { Yes, Failed, NotOurs, TooLate };
    Renewed renewLocked();
    // Gives the lock up for that cause (a sentence naming the lock); ours:
    // it still stands as this holder's and is released.
    void giveUpLocked(const QString& cause, bool ours);
    // Moves this holder's lock aside and removes it; false where it
    // cannot.
    bool releaseLocked();
    // Renews the lock, or gives it up where it was taken over or has gone
    // trustMs without a renewal; true while it is still held.
    bool renewOrGiveUpLocked();
    void renewalTick();
    // The lock made and marked under its own name beside the lock, ready to
    // be renamed into place (kept between attempts); false when it cannot
    // be made.
    bool stage();
    // Renames the staged lock into place while the name is free.
    bool placeStaged();
    // Removes what stage made and was not placed.
    void dropStaged();
    QDateTime stamp() const;
    // What the mark says: its name and the time it was taken.
    QByteArray markText() const;

    // The stamp this taker watches, since when (steady), and how often it
    // moved while watched.
    struct Watch {
        QDateTime stamp;
        std::chrono::steady_clock::time_point since;
        int moves = 0;
    };
    mutable Watch watch_;

    LockSettings settings_;
    LockClock clock_;
    platform::OpenFolder folder_;
    QString name_;
    std::atomic<bool> held_{false};
    // Between the holder's thread and the renewal's: held_ changing, mark_,
    // lost_, renewed_ and the cause of the last failed renewal.
    mutable std::mutex state_;
    QString lost_; // the notice of why it was given up
    // When the last renewal that counts began, by clock_.steady.
    std::chrono::steady_clock::time_point renewed_;
    // When this taker last set the stamp of the lock it was making.
    std::chrono::steady_clock::time_point stampedAt_;
    int msSince(std::chrono::steady_clock::time_point t) const;
    QString renewFailure_;
    // Why the last attempt to make the lock failed other than by its name
    // being taken (an errno); 0 when it did not.
    int makeError_ = 0;
    int openError_ = 0; // why the lock's folder did not open
    int gateError_ = 0; // why the folder's gate could not be had
    // The mark, locked while the lock is held.
    std::unique_ptr<platform::FileLock> mark_;
    QString markName_;
    struct Staged;
    std::unique_ptr<Staged> staged_;
    // The thread that renews the lock while it is held.
    struct Renewal;
    std::unique_ptr<Renewal> renewal_;
};

// Removes the locks in folder ("__BUSY__", "__BHN_BUSY__…",
// "__BMON_BUSY__…") whose holder on this computer has ended, that were
// left empty, or that another user freed where they stand
// (LockDirectory::removeIfEnded) and this user may move: a cut left them,
// and where others may not move them only their owner removes them. So go
// the folders this user's copies on this computer made beside a lock on
// their way ("<lock>.new-…", ".gone-…", ".stale-…@<computer>") when the
// process named in them is gone, or this process has watched them stand
// unheld and unchanged far longer than a step takes by clock's steady
// clock (never their time stamps against a clock): only such a folder
// itself (never through a link), the marks in it that no one holds,
// nothing else it holds. Every other lock stays.
void removeEndedLocks(const QString& folder, const LockClock& clock = {});

// New entries can be made in folder: a probe directory is made and removed
// (a database there needs its journal beside it, a save its "__BUSY__").
// The probe's name is this start's own; probes that a killed copy left
// (empty folders this process has watched stand unchanged for a minute on
// clock's steady clock) are removed on the way. error, when given, gets
// the errno of what failed.
bool folderTakesEntries(const QString& folder, int* error = nullptr, const LockClock& clock = {});

// A name the locks of running copies take in a folder, in any case:
// "USED_TIME.ixi", "__USED__", "__USED__.run" and the lock directories
// ("__BUSY__", "__BHN_BUSY__…", "__BMON_BUSY__…"). What they hold belongs
// to the copies running now, never to a saved state of the folder.
bool isRunTimeLockName(const QString& name);
} // namespace store
