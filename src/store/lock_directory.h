#pragma once
// Locks between installations that share a database or parts folder: a
// directory of a fixed name, there while the lock is held. Its holder marks
// it as made on this computer: a file in it named "<process>@<computer>"
// that the holder keeps locked by the operating system, which drops that
// lock however the holder ends. The lock appears whole or not at all: it is
// made and marked under a name of its holder's own beside the lock
// ("<lock>.new-<process>-<time>-<n>@<computer>"), then renamed into place
// only while the lock's name is free; it is released by a rename aside
// ("<lock>.gone-…") first, then emptied and removed there, so the name is
// free at once and never holds an empty folder of this program. What a cut
// leaves under those names is removed by the next start of its maker (the
// same user on the same computer, its process gone).
//
// A lock belongs to a live holder only. Its holder keeps it fresh (its
// stamp and its mark's) while it holds it, and a holder on this computer
// that runs (its mark locked, or its process running) never loses it,
// however old its stamp looks. A lock whose holders on this computer have
// all ended (their marks unlocked, their processes gone) is taken over at
// once, as is an empty lock past its limit (an older installation cut
// before it marked it). What cannot be told so (another computer's lock,
// one of an older installation, one not yet marked) is judged by its age:
// a lock older than its limit was left by a program that ended abnormally.
// A lock taken over is so whatever it has become meanwhile: it is moved
// aside and only what the program itself makes is removed (an empty
// folder, a mark nobody holds, or the entry itself when it is a file or a
// link), never anything behind a link. Its age is the entry's own, never a
// link target's.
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
#include <functional>
#include <memory>
#include <optional>

namespace store {

// Time source, pause, directory time stamp and directory creation,
// replaceable in tests. A function left empty takes its default.
struct LockClock {
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    std::function<void(int)> sleepMs; // default: real sleep
    // Time stamp of a directory (or of a file or link of that name),
    // invalid when there is none. Default: the entry's own last-write time
    // (local), cut to whole even seconds as the old packed stamp was.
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
};

struct LockSettings {
    QString path;    // full path of the lock directory
    int retries = 0; // attempts after the first
    int pauseMs = 34;
    int staleSeconds = 10; // a lock at least this old is taken over
    // How often a lock kept fresh is renewed at most: its stamp, cut to
    // even seconds, moves each time, well inside the stale limit (at a
    // fifth of it where that is sooner).
    int renewMs = 3000;
};

// "__BUSY__" in the database folder: 344 retries, 10 s.
LockSettings busyLock(const QString& databaseFolder);
// "__BHN_BUSY__<department>_<category>" in the parts folder: 61 retries, 3 s.
LockSettings partsLock(const QString& partsFolder, int department, int category);
// "__BMON_BUSY__<list>" in the parts folder: 61 retries, 3 s.
LockSettings classListLock(const QString& partsFolder, int listNumber);

enum class LockResult { Taken, Adopted, TimedOut };

class LockDirectory {
public:
    explicit LockDirectory(LockSettings settings, LockClock clock = {});
    ~LockDirectory();
    LockDirectory(const LockDirectory&) = delete;
    LockDirectory& operator=(const LockDirectory&) = delete;

    // Takes the lock (creating the directory, retrying, or replacing a stale
    // one by a directory of its own). A lock is stale at once when its
    // holder on this computer has ended, or when it is an empty folder at
    // least the limit old; else when its stamp is at least the
    // limit old, or when this taker has watched the same stamp for at least
    // the limit (a stamp in the future, another computer's clock).
    // A lock whose holder on this computer runs is never taken, whatever
    // its age. On a time-out shows
    // "タイムアウトしました。\r\n\r\n再度、登録してください。" followed by
    // who holds the lock (computer, user and process, as its mark says), or
    // what stands at its name that the program did not make there, with its
    // owner and what to do. Once held, the lock is kept fresh (keepFresh).
    LockResult take(const QString& ownerTag = QString());
    // While held, renews the lock's stamp and its mark's well inside the
    // limit, so that a long work under it is never taken for a program
    // that ended abnormally. Started by take; calling it again is harmless.
    void keepFresh();
    // Moves this holder's own lock aside, then removes its mark and the
    // folder; beeps when it cannot (what someone put into it stays aside,
    // whole). Safe to call when not held.
    void release();
    bool held() const { return held_; }

    // The stale test: the directory (or a file of its name) exists and is at
    // least the limit old.
    bool DEAD_LOCK_CHK() const;
    // The lock is a real folder that holds only what the program puts
    // there (marks, releases), and every holder and taker it names is of
    // this computer and has ended (its mark unlocked, its process gone), or
    // it was released where it stands: it is free now.
    bool holderEnded() const;
    // The lock is a real folder that holds nothing and is at least the limit
    // old: an older installation was cut between making and marking it.
    bool leftEmpty() const;
    // Removes the lock when its holder has ended (holderEnded) or it was
    // left empty (leftEmpty), without a wait or a notice; true when it did.
    // One this user may not move stays.
    bool removeIfEnded();

    const LockSettings& settings() const { return settings_; }

private:
    // Replaces a stale directory by one of our own; false when another
    // taker was first, or its holder on this computer runs. watched: the
    // stamp this taker has seen for the limit (invalid when none). inPlace:
    // one this user may not move is taken over where it stands.
    bool takeOverStale(const QDateTime& watched, bool inPlace = true);
    // Puts this taker's mark into the lock folder where it stands, in place
    // of the marks of holders that ended; false when it cannot or another
    // taker placed its mark meanwhile.
    bool takeInPlace();
    // The lines of the time-out notice after its text.
    QString whoHoldsIt() const;
    bool makeLock();
    // The lock made and marked under its own name beside the lock, ready to
    // be renamed into place (kept between attempts); false when it cannot
    // be made.
    bool stage();
    // Renames the staged lock into place while the name is free.
    bool placeStaged();
    // Removes what stage made and was not placed.
    void dropStaged();
    QDateTime stamp() const;

    LockSettings settings_;
    LockClock clock_;
    platform::OpenFolder folder_;
    QString name_;
    bool held_ = false;
    // The mark, locked while the lock is held.
    std::unique_ptr<platform::FileLock> mark_;
    QString markName_;
    struct Staged;
    std::unique_ptr<Staged> staged_;
    struct Renewal;
    std::unique_ptr<Renewal> renewal_;
};

// Removes the locks in folder ("__BUSY__", "__BHN_BUSY__…",
// "__BMON_BUSY__…") whose holder on this computer has ended, that were
// left empty, or that another user freed where they stand
// (LockDirectory::removeIfEnded) and this user may move: a cut left them,
// and where others may not move them only their owner removes them. So go the folders this user's copies on
// this computer made beside a lock on their way ("<lock>.new-…", ".gone-…",
// ".stale-…@<computer>") when the process named in them is gone: only
// such a folder itself (never through a link), the marks in it that no
// one holds, nothing else it holds. Every other lock stays.
void removeEndedLocks(const QString& folder);

// New entries can be made in folder: a probe directory is made and removed
// (a database there needs its journal beside it, a save its "__BUSY__").
// The probe's name is this start's own; probes that a killed copy left
// (empty folders older than a minute) are removed on the way.
bool folderTakesEntries(const QString& folder);

// Time stamp of a directory as a day number, 0 when there is none.
double TIME_CHK(const QString& path, const LockClock& clock = {});

// FormatFloat "###.######" of a day number (the USED_TIME.ixi form).
QString usedTimeText(double dayNumber);

// Rewrites folder + "USED_TIME.ixi" with "[DT]=" + the time stamp.
bool USED_TIME_KAKIDASI(const QString& folder, double dayNumber);

// A name the locks of running copies take in a folder, in any case:
// "USED_TIME.ixi", "__USED__", "__USED__.run" and the lock directories
// ("__BUSY__", "__BHN_BUSY__…", "__BMON_BUSY__…"). What they hold belongs
// to the copies running now, never to a saved state of the folder.
bool isRunTimeLockName(const QString& name);

// Error: after the notice "ロックチェックエラー" with what failed and where,
// this copy registered (start-up goes on). Unregistered: after that notice,
// this copy could not register, holds nothing and must not work there.
enum class UsedLockResult { Taken, Adopted, Shared, Declined, Error, Unregistered };

// Who a running copy is: its machine and its desktop session.
struct CopyIdentity {
    QString host;
    QString session;
};

// A copy registered in a folder's "__USED__.run", as its file's name says.
struct RegisteredCopy {
    QString host;
    QString session;
    QString process;
    // Registered as a user of a database in that folder, not as a copy of
    // the settings folder itself.
    bool databaseOnly = false;
    // Not empty when the registration could not be judged (a registration
    // folder that cannot be read, a file that cannot be opened, an entry
    // that is not a copy's plain file): what could not be read and where.
    // Such an entry counts as a running copy; host, session and process
    // are what its name says (for a folder: its path as host).
    QString unreadable;
};
// This process.
CopyIdentity thisCopy();

// How long a copy on another machine is taken as running after its file was
// last refreshed; a running copy refreshes it every refreshSeconds.
struct CopyLiveness {
    int refreshSeconds = 60;
    int staleSeconds = 600;
};

// The settings-folder lock held for the whole run: "__USED__" in folder,
// with its recorded stamp in "USED_TIME.ixi" as older installations know
// it. Beside it, "__USED__.run/" holds one file per running copy, named
// after its process, session and machine. On this machine the file is
// locked by the operating system for the copy's life: a copy that ended,
// however it ended, no longer holds its file, so a live holder is told from
// a dead one, whichever session it runs in. A copy on another machine
// cannot be asked: its file counts as live while it is refreshed. Starts
// and releases of copies in the same folder run one at a time, and not
// while a copy works alone (whileAlone) or under the folder lock
// (whileLocked). A copy whose database lies in another folder registers
// there too, in that folder's "__USED__.run", so that no copy replaces or
// empties a database another one works on. Nothing found there is
// trusted: a registration folder that is not a real folder is set aside,
// never entered, and only files named as copies name them and judged dead
// are removed. A copy's file is always one it has just created there under
// a name nothing had (a name taken by anything is passed over for the next
// number), written, locked and refreshed through its own descriptor only.
// The registration folder takes the write access and the group of the
// folder it is in, so that every user who may work there may register
// there, whatever that user's own group.
class UsedFolderLock {
public:
    explicit UsedFolderLock(QString folder, LockClock clock = {}, CopyIdentity identity = thisCopy(),
                            CopyLiveness liveness = {});
    ~UsedFolderLock();
    UsedFolderLock(const UsedFolderLock&) = delete;
    UsedFolderLock& operator=(const UsedFolderLock&) = delete;

    // Taken: made now. Adopted: left by copies that all ended (their files
    // are dead, or none was kept and the stamp is ours or the user said
    // yes): ours from now on. Shared: other copies of this session run and
    // the stamp was ours, or the user said yes. Declined: the user said no;
    // nothing is held. Error: this copy registered, but "__USED__" or its
    // recorded stamp could not be made; Unregistered: this copy could not
    // register (it must end). Both after the notice "ロックチェックエラー"
    // followed by what failed and where. A copy of another session or
    // machine that runs always brings the question, as a stamp that is not
    // ours does. This copy registers only once it goes on: a copy at its
    // question does not hold back another copy's restore.
    UsedLockResult take();
    // Gives up this copy's file; removes "__USED__" only when this copy made
    // or adopted it and no other copy still runs (beeps when that fails).
    void release();

    // This copy made or adopted "__USED__".
    bool owner() const { return owner_; }
    // Records the database this copy uses, and when it lies in another
    // folder registers this copy there as well (removed by release). False,
    // and what failed and where in failure, when this copy is not
    // registered where the database lies.
    bool joinDatabase(const QString& databasePath, QString* failure = nullptr);
    // This copy still holds its registrations, each made anew at once when
    // it is gone; false, and what failed and where in failure, when one
    // cannot be kept.
    bool stillRegistered(QString* failure = nullptr);
    // The copies of this folder other than this one that hold their file.
    int otherLiveCopies() const;
    // Runs work when no other copy runs, while none can start (or end):
    // a copy that starts meanwhile waits until work is done. False, and
    // work not run, when another copy runs: one of this folder, or one
    // registered on a database here (then named in other). What cannot be
    // read or judged there counts as a running copy.
    bool whileAlone(const std::function<void()>& work, RegisteredCopy* other = nullptr) const;
    // Runs work when no copy other than this one is registered live on the
    // database at databasePath, while none can register on it. False, work
    // not run and the first such copy in other, when one is. What cannot be
    // read or judged there counts as such a copy.
    bool whileSoleUser(const QString& databasePath, const std::function<void()>& work,
                       RegisteredCopy* other = nullptr) const;
    // Runs work while no copy starts, ends or works alone, whether other
    // copies run or not: the recovery of a replace a crash interrupted,
    // which a replace under way (always in whileAlone) cannot meet. Waits
    // for that at most waitMs; false, and work not run, when it did not come.
    bool whileLocked(const std::function<void()>& work, int waitMs) const;

private:
    struct CopyScan;
    // The copies registered in the registration folder of home, judged:
    // on this machine by their files' locks, on another by the file
    // system's clock. removeDead: the files judged dead are removed.
    CopyScan scan(const platform::OpenFolder& home, bool removeDead) const;

    QString folder_;
    platform::OpenFolder dir_;
    LockClock clock_;
    CopyIdentity identity_;
    CopyLiveness liveness_;
    struct Presence;
    std::unique_ptr<Presence> presence_;
    // The registration in the folder of the database in use.
    std::unique_ptr<Presence> databasePresence_;
    QString databaseFolder_;
    bool owner_ = false;
};

} // namespace store
