#pragma once
// The registration of running copies: "__USED__" in the settings folder,
// its recorded stamp in "USED_TIME.ixi", and one file per running copy in
// "__USED__.run/" there and in the folder of the database a copy uses.
#include "platform/open_folder.h"
#include "platform/text_file.h"
#include "store/lock_directory.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace store {

// Time stamp of a directory as a day number, 0 when there is none.
double TIME_CHK(const QString& path, const LockClock& clock = {});

// FormatFloat "###.######" of a day number (the USED_TIME.ixi form).
QString usedTimeText(double dayNumber);

// Rewrites folder + "USED_TIME.ixi" with "[DT]=" + the time stamp.
platform::LinesWrite USED_TIME_KAKIDASI(const QString& folder, double dayNumber);

// Error: after the notice "ロックチェックエラー" with what failed and where,
// this copy registered (start-up goes on). Unregistered: after that notice,
// this copy could not register, or could not tell whether other copies use
// the folder (a registration, the recorded stamp or the lock's stamp that
// cannot be read); it holds nothing and must not work there.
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
    // No copy was seen: a look there failed. unreadable says where and why
    // in the line every look that could not tell is said in; host, session
    // and process are empty, for the look names no copy, this one neither.
    bool lookFailed = false;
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
    // The stamp "USED_TIME.ixi" records ("" when none is), or nothing when
    // it could not be read (why in recordedStampFailure_).
    std::optional<QString> recordedStamp();
    QString recordedStampFailure_;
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
