#pragma once
// What each member of a backup archive is, and which members an archive
// may hold: one rule for the backup that writes an archive and the restore
// that reads it, so that the program writes no archive its restore refuses.
// The check of what comes in, the move into the settings folder and the
// copy into the shared folder all ask it.
#include "store/lock_directory.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace store {

enum class MemberRole {
    Dropped,         // the engine's files beside a database, the running copies' locks,
                     // the folder door's temporaries
    Reserved,        // a name a restore keeps for itself: refused
    Database,        // "Tamv.tvd", the installation's own database
    SharedDatabase,  // "net_" (any case) + the shared database's name: its copy
    SharedPartsList, // "net_" + a parts list of the shared parts folder
    SharedOther,     // any other "net_" member (a database among them: isDatabase)
    File,            // any other file, which replaces the file of its name
};

struct ArchiveMember {
    MemberRole role = MemberRole::File;
    QString name;            // as the archive holds it
    QString target;          // its name where it goes: in the shared folder for the shared roles
    bool isDatabase = false; // a ".tvd" file, not one of the engine's files beside one
    bool shared() const {
        return role == MemberRole::SharedDatabase || role == MemberRole::SharedPartsList ||
               role == MemberRole::SharedOther;
    }
};

// The role of the member name. sharedDatabaseName: the file name of the
// shared database in use ("" when the database is this folder's own).
ArchiveMember classifyMember(const QString& name, const QString& sharedDatabaseName);

// The members of names that go into a share (ArchiveMember::shared), in
// the order of names.
QList<ArchiveMember> sharedMembers(const QStringList& names, const QString& sharedDatabaseName);

// The shared database's name as classifyMember takes it: the file name of
// the database in use when it lies in another folder than settingsFolder,
// else "".
QString sharedDatabaseName(const QString& settingsFolder, const QString& databasePath);

// The program's own spelling of a file name it uses (its database, its
// settings and list files, the parts lists) that name matches in any
// letter case; "" for a name the program does not use.
QString programSpelling(const QString& name);

// The lock every writer of the parts list or class-name list of that name
// in partsFolder takes ("BUHIN<d>_<c>.LST": partsLock, "BUMON<n>.LST":
// classListLock); nothing for a name the program locks no list by.
std::optional<LockSettings> partsListLock(const QString& partsFolder, const QString& name);

// A settings or list file holds a few kilobytes, the largest a parts list
// of 301 rows of twelve cells; a member beyond this is none of them.
constexpr qint64 kMaxSettingsMemberBytes = qint64(16) << 20;
// A picture (the logo, a receipt pattern) of a page at a printer's
// resolution stays far below this.
constexpr qint64 kMaxPictureMemberBytes = qint64(256) << 20;

// A member a restore leaves out (MemberRole::Dropped) as the notice names
// it: its name and why, 「Tamv.tvd-journal（データベースの作業中のファイル）」;
// "" for a name that is not left out so.
QString droppedMemberLine(const QString& name);

// Why a member of that name cannot hold size bytes, in words for the user;
// "" when it can. A database and the engine's files beside it are bounded
// by the archive's format alone.
QString memberSizeProblem(const QString& name, qint64 size);

// Why one member name cannot be a file here, in words for the user; "" when
// it can: a plain file name (isSafeMemberName) that CP932 holds as it is,
// no longer than a file name may be, and not one a restore keeps for
// itself.
QString memberNameProblem(const QString& name);

struct MemberEntry {
    QString name;
    qint64 size = 0;
};

struct RefusedMember {
    QString name;
    QString problem; // in words for the user, naming the member
};

// The members of entries that an archive may not hold, each with the
// reason, in the order found; every other one may. Beyond
// memberNameProblem and memberSizeProblem: a name that differs only in
// letter case, or looks the same once written in full-width or compatibility
// forms, in any case and with trailing dots or spaces left off (Unicode
// NFKC, case folding), from a name the program uses (its files, and for a
// "net_" member the shared database's name), would be a second file the
// program never reads or a second copy of one it does; of two members that
// look the same, the later one in entries is refused. The engine's files
// and the locks' (MemberRole::Dropped), which a restore drops unopened,
// are compared with nothing.
QList<RefusedMember> refusedMembers(const QList<MemberEntry>& entries, const QString& sharedDatabaseName);

// The first reason refusedMembers gives for names, sizes left aside; ""
// when the names may all come in.
QString memberNamesProblem(const QStringList& names, const QString& sharedDatabaseName);

} // namespace store
