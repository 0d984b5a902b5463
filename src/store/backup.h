#pragma once
// Backups of the settings folder: which files go into the archive, the
// copies of a database shared with other installations, and the name and
// folder of the backup made when the program closes.
#include "platform/open_folder.h"
#include "store/backup_archive.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace store {

// A consistent copy of a database that other connections may be writing
// at the same moment (SQLite's online backup, never a copy of the file's
// bytes), into the new file `to`: filled under a temporary name of the
// door's own beside it (platform::OpenFolder::createWriteTemporary), made
// durable, then given the name only while no file has it, so that `to`
// holds the whole copy or nothing. What copies cut off before left there
// goes first. Throws SqliteError; nothing of it is left then, and a file
// that took the name meanwhile stays as it is.
void copyDatabase(const QString& from, const QString& to);
// The same into the existing database file `to`, through its own journal:
// the file is never removed or cut short under connections that hold it,
// and a copy that fails leaves it as it was. Fails as busy (SqliteError)
// while another connection holds either file longer than waitMs.
void copyDatabaseInto(const QString& from, const QString& to, int waitMs);

// A parts list or class-name list of the parts folder: lower-cased its
// name holds ".lst", upper-cased it begins with "BUMON" or "BUHIN".
bool isPartsListFile(const QString& name);

// The members of a backup of folder, as full paths: the program's own
// files only (see platform::Ownership), no empty ones, whose lower-cased
// name holds ".bmp", ".ixi", ".lst", ".ls2", ".set" or ".tvd", or that are
// "KIDOU_CHK"; names beginning with "net_" only when shared; never the
// engine's files beside a database (isDatabaseSideFile). In name order.
// A failure, with the path and why, when the folder could not be listed or
// one of its files looked at.
platform::Found<QStringList> backupMembers(const QString& folder, bool shared);

struct BackupSources {
    QString folder;       // the settings folder, where the members are
    QString databasePath; // the database file of this run
    QString partsPath;    // the folder "[BUHIN_PATH]=" of NETWORK.ixi names ("" when unset)
};

// The entries of the kinds a backup of sources takes (ADD_COMP_FILES) that
// it leaves out as not the program's own, with their paths and reasons:
// the settings folder's, then the shared database's folder's, then the
// parts folder's, each in name order.
// A failure, with the cause in words, when a look it needed could not tell.
platform::Found<QList<platform::ForeignEntry>> foreignMembers(const BackupSources& sources);

enum class BackupResult { Written, NothingToWrite, Failed };

// Writes the archive of sources.folder under the first of names that no
// file has (CompressFiles), never over another archive; written, when
// given, gets the path taken. Every database member, local or shared, goes
// in as a copy of one committed state (copyDatabase), also while other
// installations save. The files of a shared database's folder, and the
// parts lists of a parts folder other than sources.folder, go in as
// "net_" + name; such names in sources.folder itself are no members. The
// copies are made in a folder of this backup's own beside the archive,
// removed when it ends, so that backups at once never meet: nothing is
// written into or removed from sources.folder. A copy that fails (a
// database busy beyond the wait) is reported by name and fails the
// backup. The members follow the restore's rule (refusedMembers): what it
// would refuse is left out, all of it named in one notice, and when that
// is the database in use the backup fails with a notice naming it. The
// same notice names, each with its reason, the entries of the members'
// kinds left out as not the program's own (foreignMembers); they stay as
// they are. Copy
// folders and archive temporaries of backups that ended abruptly beside
// the archive go first, those whose lock no backup holds. The caller has
// closed its connection. A look it needs that cannot tell (a folder that
// cannot be listed or told apart from another, a member that cannot be
// looked at or opened) fails it with a notice naming the path and why,
// before anything is written. Nothing is left under any of the names when it
// fails.
BackupResult ADD_COMP_FILES(const BackupSources& sources, const ArchiveNames& names,
                            QString* written = nullptr);

// Removes from folder what backups that ended abruptly left: their copy
// folders and archive temporaries, those whose lock no backup holds.
void removeBackupLeftovers(const QString& folder);

// Where the closing backup goes: the documents folder's backup folder when
// toDocuments, else the settings folder's "BACKUP/".
QString closingBackupFolder(const QString& settingsFolder, const QString& documentsFolder, bool toDocuments);

// "MIRUSOKA請求_" + kind + "yyyy年MM月dd日hh時nn分" + tail + ".Tamvbak" at
// attempt 0. So that a backup never takes another's name, attempt 1 adds
// the seconds after the minutes ("ss秒"), and attempt n from 2 also "_n"
// before ".Tamvbak".
QString backupName(const QString& kind, const QDateTime& now, const QString& tail, int attempt = 0);

// The paths of backupName in folder, attempt by attempt.
ArchiveNames backupNames(const QString& folder, const QString& kind, const QDateTime& now,
                         const QString& tail = QString());

// The tail of the closing backup's name: "_" + the suffix ("[BAK付加]="),
// trimmed and stripped of path separators, or "" for none. It is added
// after the date is formatted.
QString closingBackupTail(const QString& suffix);

// "MIRUSOKA請求_yyyy年MM月dd日hh時nn分" + closingBackupTail + ".Tamvbak" (backupName).
QString closingBackupName(const QDateTime& now, const QString& suffix, int attempt = 0);

} // namespace store
