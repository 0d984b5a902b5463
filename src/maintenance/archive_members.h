#pragma once
// What each member of a backup archive is to a restore, decided by one rule
// from its name: the check of what comes in, the move into the settings
// folder and the copy into the shared folder all ask it.
#include <QString>
#include <QStringList>

namespace maintenance {

enum class MemberRole {
    Dropped,         // the engine's files beside a database, the running copies' locks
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

// Why the member names cannot all come in, in words for the user; "" when
// they can: a name that differs only in letter case from another member's
// or from a name the program uses (its settings, lists and database, and
// for a "net_" member the shared database's name) would be a second file
// the program never reads, or a second copy of one it does.
QString memberNamesProblem(const QStringList& names, const QString& sharedDatabaseName);

} // namespace maintenance
