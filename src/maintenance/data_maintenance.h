#pragma once
// The database as a whole: the fiscal-year start, emptying the database for
// a new start, and the pieces of a restore from a backup archive. No
// widgets: the settings window asks the questions and shows the notices.
#include "platform/look.h"
#include "store/archive_members.h"
#include "store/copy_registration.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace store {
class SqliteDatabase;
}

namespace maintenance {

// ---- the fiscal-year start

enum class FiscalYearStore { Stored, DropFailed, StoreFailed };

// Replaces the table kaisi_date by one holding day, in one immediate
// transaction: a failure keeps the start there was. The notices of a
// failure ("SQL Error(002)", then "登録できませんでした。(01)" or "(02)") are
// added to notices for the caller to show.
FiscalYearStore replaceFiscalYearStart(store::SqliteDatabase* db, int day, QStringList& notices);

// ---- initialising

enum class EmptyResult { Emptied, Busy, Failed };

// Empties the database file at path for a new start, without removing the
// file that other installations may hold open: under "__BUSY__" of its
// folder, one exclusive transaction drops every table and view, then the
// file is compacted. Busy: another connection held the file (or the lock)
// too long; nothing changed. lockHeld: the caller holds "__BUSY__" already.
// cause, when given, gets the file the engine's file layer refused that made
// it fail, in the words of the notices (empty for any other failure).
EmptyResult emptyDatabase(const QString& path, int busyWaitMs = 1500, const store::LockClock& clock = {},
                          bool lockHeld = false, QString* cause = nullptr);

// Runs work while no copy other than this one is registered on the
// database at a path (see store::UsedFolderLock::whileSoleUser); false,
// work not run, and that copy in other, when one is.
using WhileSoleUser = std::function<bool(const QString& databasePath, const std::function<void()>& work,
                                         store::RegisteredCopy* other)>;

// Runs work when no other copy uses the settings folder or a database in
// it (see store::UsedFolderLock::whileAlone), while none can start there;
// false, work not run, and that copy in other, when one does.
using WhileAlone = std::function<bool(const std::function<void()>& work, store::RegisteredCopy* other)>;

// Runs work while no other copy uses the settings folder or a database in
// it (whileAlone) and none is registered on any of databases that lie in
// other folders (whileSoleUser), while none can start there or register on
// any of them; false, work not run, and that copy in other, when one is.
// Each folder's guard is taken once, the folders in one order whatever
// the list's, so that two copies doing this never wait on each other. A
// database whose folder is missing has nothing there to replace. An empty
// guard lets work run. ofThisFolder: the copy named runs on the settings
// folder itself.
bool whileNoOtherUser(const WhileAlone& whileAlone, const WhileSoleUser& whileSoleUser,
                      const QString& settingsFolder, const QStringList& databases,
                      const std::function<void()>& work, store::RegisteredCopy* other,
                      bool* ofThisFolder = nullptr);

enum class InitialiseResult { Emptied, LockTimedOut, InUse, BackupFailed, Busy, Failed };

struct Initialised {
    InitialiseResult result = InitialiseResult::Failed;
    store::RegisteredCopy user; // InUse: the copy registered on the database
    QString cause;              // Failed: the refused file that stopped it (see emptyDatabase)
};

// Initialises the database at path as a whole: takes "__BUSY__" of its
// folder first and holds it through backup and emptying, so that no save
// comes in between that neither the backup nor the emptied file would
// hold; refuses, having changed nothing, while another copy is registered
// on the database (whileSoleUser, none when empty), and no copy registers
// until it is done. LockTimedOut: after the lock's own notice, nothing
// changed. backup: false when no backup was written (nothing is emptied).
Initialised initialiseDatabase(const QString& path, const WhileSoleUser& whileSoleUser,
                               const std::function<bool()>& backup, int busyWaitMs = 1500,
                               const store::LockClock& clock = {});

// The notice of a restore or 初期化 (action) refused while another copy
// uses the database: it names that copy's computer, session and process.
QString databaseInUseNotice(const store::RegisteredCopy& other, const QString& action);

// ---- restoring

class RestoreStaging;

// What a restore writes into the share in use: the archive's "net_"
// members as staged, the database first, in place.
struct ShareWrite {
    QList<store::ArchiveMember> members; // the archive's "net_" members
    QString database;                    // the shared database in use
    QString partsFolder;                 // where shared parts lists go; "" when they stay
    int waitMs = 1500;                   // how long the copy waits for other connections
};

// What the copy into the share did: the targets copied, the first that
// failed ("" when none), whether that was the database (whose failed copy
// leaves the share as it was), and, where the system said so, why in
// words for the person (a full disk); "" else.
struct ShareWritten {
    QStringList done;
    QString failed;
    bool databaseFailed = false;
    QString cause;
};

// Whether two paths name one database: the same file where it is there
// (device and number), else the same name in the same real folder, however
// each path is spelled ("share//Tamv.tvd", "share/./Tamv.tvd", a link to
// the folder). Unknown, with the path and why, where a look could not
// tell.
platform::Sameness sameDatabase(const QString& a, const QString& b);

// Copies the members into the share: the database as one transaction of
// its own there, whole or not at all, then the parts lists; it stops at the
// first that fails.
ShareWritten writeIntoShare(const ShareWrite& share, const RestoreStaging& staging);

// The members of an archive, unpacked and checked in a folder of their own
// inside the folder they are restored into (so that they move in by
// rename), removed with this object unless a crash left the replace to the
// next start.
class RestoreStaging {
public:
    // ownerTag: the window over which the checks' questions are asked.
    explicit RestoreStaging(const QString& targetFolder, QString ownerTag = QString());
    ~RestoreStaging();
    RestoreStaging(const RestoreStaging&) = delete;
    RestoreStaging& operator=(const RestoreStaging&) = delete;

    // Unpacks the whole archive through the checked reader and checks it
    // against the target folder as it is, each member taken as
    // store::classifyMember says: what every backup leaves out is refused
    // (store::refusedMembers: look-alike names, oversized members); the
    // dropped ones ("-journal", "-wal" and "-shm", the files of the running
    // copies' locks, "USED_TIME.ixi" among them) are removed unopened;
    // every other name must be free for a file there and none the replace
    // keeps for itself. Its databases must serve as a replacement
    // (store::replacementDatabaseProblem, whose repairs stay in the staged
    // files): "Tamv.tvd", and the shared database's copy when
    // sharedDatabaseName is given and the archive holds it; an archive
    // without either (of an installation that never had a database of its
    // own) must hold "net_" copies of databases, and each of them must
    // serve. Throws store::ArchiveError with the reason; the target folder
    // is as it was.
    void unpack(const QString& archivePath, const QString& sharedDatabaseName = QString());
    // The member names, in name order; a failure, with what could not be
    // looked at and why, where the staging folder could not be listed.
    platform::Found<QStringList> members() const;
    // Where a member waits, unpacked, until it moves in.
    QString stagedPath(const QString& member) const;
    // The members the last unpack left out (the engine's files beside a
    // database, the running copies' locks, the folder door's temporaries),
    // in name order, each with why (store::droppedMemberLine).
    const QStringList& leftOut() const { return leftOut_; }

    enum class MoveIn {
        Done,          // the members are in, the old files gone
        DatabaseStays, // the old "Tamv.tvd" could not be moved; nothing changed
        RolledBack,    // another file could not be moved; nothing changed
        Stuck,         // not everything could be put back; the next start tries again
    };
    // Replaces, through store::swapFiles, "Tamv.tvd" with its "-journal",
    // "-wal" and "-shm" when a member replaces it (else it stays), the index
    // files (isIndexFile) and every file named as a member by the members,
    // but those of staysStaged, which go with the staging folder. A
    // replaced file's mode stays; a new "PROXY.ixi" is its owner's only.
    // afterStep: as swapFiles. share: written first, under the swap's
    // journal (see store::SwapShare), what it did into written; a failed
    // copy of its database moves nothing (RolledBack), and the copies of a
    // share not written whole move in for another try.
    MoveIn moveIn(const std::function<void()>& afterStep = {}, const QStringList& staysStaged = {},
                  const ShareWrite* share = nullptr, ShareWritten* written = nullptr);
    // Why the last moveIn that did not finish stopped, as the system said
    // (0 when it did not say).
    int moveError() const { return moveError_; }
    // The same in words: what could not be looked at and why, where a
    // look before the move could not tell (it moved nothing); else why the
    // move failed, as the system said; "" when it did not say.
    QString moveCause() const {
        return !moveCause_.isEmpty() ? moveCause_
               : moveError_ != 0     ? platform::errnoWords(moveError_)
                                     : QString();
    }

private:
    QString newFolder() const;
    // What a replace with these members moves out of the target folder; a
    // failure, with what could not be looked at and why, where a look
    // could not tell.
    platform::Found<QStringList> outgoingFor(const QStringList& incoming) const;

    QString target_;
    QString ownerTag_;
    QString staging_; // its name in the target folder, "" until made
    QStringList leftOut_;
    // The swap took the staging folder: it removes it, or the next start.
    bool handedOver_ = false;
    int moveError_ = 0;
    QString moveCause_;
};

// Why the restore would refuse the archive, checked as RestoreStaging
// checks it, in a staging folder inside settingsFolder removed again; ""
// when the restore takes it.
QString restoreRefusal(const QString& archivePath, const QString& settingsFolder,
                       const QString& sharedDatabaseName, const QString& ownerTag);

// A file a restore removes from the folder: its lower-cased extension is
// ".db" or ".idx", but its name does not begin with "救済" or "削除".
bool isIndexFile(const QString& name);
} // namespace maintenance
