#pragma once
// The database as a whole: the fiscal-year start, emptying the database for
// a new start, and the pieces of a restore from a backup archive. No
// widgets: the settings window asks the questions and shows the notices.
#include "store/lock_directory.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace store {
class SqliteDatabase;
}

namespace maintenance {

// ---- the fiscal-year start

// The first day of the month of day (a day number).
int firstOfMonth(int day);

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
// too long; nothing changed.
EmptyResult emptyDatabase(const QString& path, int busyWaitMs = 1500, const store::LockClock& clock = {});

// ---- restoring

// The members of an archive, unpacked and checked in a folder of their own
// inside the folder they are restored into (so that they move in by
// rename), removed with this object.
class RestoreStaging {
public:
    explicit RestoreStaging(const QString& targetFolder);
    ~RestoreStaging();
    RestoreStaging(const RestoreStaging&) = delete;
    RestoreStaging& operator=(const RestoreStaging&) = delete;

    // Unpacks the whole archive through the checked reader. Throws
    // store::ArchiveError (also when no staging folder could be made);
    // nothing of the archive is then anywhere.
    void unpack(const QString& archivePath);
    // The member names, in name order.
    QStringList members() const;
    // Moves every member into the target folder, replacing files of its
    // name; false at the first that could not be moved.
    bool moveIn();

private:
    QString target_;
    std::unique_ptr<QTemporaryDir> dir_;
};

// Removes "Tamv.tvd" of folder with its "-journal", "-wal" and "-shm";
// true when no "Tamv.tvd" is there afterwards.
bool removeLocalDatabase(const QString& folder);

// Removes the files of folder whose lower-cased extension is ".db" or
// ".idx", but those whose names begin with "救済" or "削除".
void removeIndexFiles(const QString& folder);

// A member copied from a shared folder by a backup: its name begins with
// "net_" in any case.
bool isNetworkMember(const QString& name);
// Its name in the shared folder: the first "net_" taken away.
QString networkTargetName(const QString& name);
} // namespace maintenance
