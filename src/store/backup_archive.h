#pragma once
// The ".Tamvbak" archive: a member count, then per member its name, its
// size and one zlib stream, all integers 32-bit little-endian. There is no
// directory: each next header starts right after the previous stream, so
// the reader must consume exactly the compressed bytes.
#include "store/archive_members.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace store {

// Why an archive could not be written or read, in words for the user.
class ArchiveError : public std::runtime_error {
public:
    explicit ArchiveError(const QString& message, int systemError = 0)
        : std::runtime_error(message.toStdString()), message_(message), systemError_(systemError) {}
    const QString& message() const { return message_; }
    // The errno of the open or read of the archive that failed; 0 where the
    // archive itself is at fault (damaged, too large, a name refused).
    int systemError() const { return systemError_; }

private:
    QString message_;
    int systemError_ = 0;
};

// More members than any settings folder holds: an archive that claims more
// is not one of ours.
constexpr int kMaxArchiveMembers = 10000;
// The size field is a signed 32-bit number.
constexpr qint64 kMaxArchiveMemberBytes = INT32_MAX;
// The longest file name the file systems take, in CP932 bytes.
constexpr int kMaxArchiveNameBytes = 255;

// The paths a new archive may take, tried in turn from attempt 0; an empty
// path ends them.
using ArchiveNames = std::function<QString(int attempt)>;
// archivePath alone.
ArchiveNames onlyName(const QString& archivePath);

// Writes every file (full paths, in list order) as a member named by its
// file name without folder, each compressed at zlib's default level. An
// empty list writes nothing and returns "". The archive is written whole
// beside the first path, readable by its owner only, and then takes the
// first path no file has, in one step that never replaces a file (one that
// appears meanwhile keeps its name). While written it is held locked, and
// the hidden files of that kind beside it that no backup holds, left by
// backups that ended abruptly, are removed first. Returns the path taken.
// Throws ArchiveError, also when every path is taken.
QString CompressFiles(const QStringList& files, const ArchiveNames& names);
// Removes from folder what writes of archives cut off by a crash left:
// the hidden files CompressFiles writes first, those no backup holds.
void removeArchiveLeftovers(const QString& folder);
// Under archivePath alone: a file there is never replaced, but an error.
void CompressFiles(const QStringList& files, const QString& archivePath);

// The members' names and sizes as their headers give them, the archive read
// once through and checked whole (names as DecompressFiles checks them for
// targetFolder, sizes, each stream against its size and end, nothing after
// the last member) while nothing is written. Throws ArchiveError.
QList<MemberEntry> archiveMembers(const QString& archivePath, const QString& targetFolder);

// Refuses the members an archive holds by throwing ArchiveError.
using MembersCheck = std::function<void(const QList<MemberEntry>& members)>;

// Writes every member into targetFolder under its stored name, replacing
// files of that name. Nothing is written until the whole archive has been
// read through and checked (archiveMembers, then check when given, then
// the sum of the sizes against the folder's free space), so that a refused
// archive never fills the disk. A member whose name is free is written
// under it at once, as a new file; one whose name a file has goes to a
// closed file of its own first, and those take their names once all are
// written, each replaced file kept aside until all have. A refused archive
// or a failed write leaves the folder as it was. Refused too: a name twice,
// a name no member may have (memberNameProblem), a member larger than its
// kind may be (memberSizeProblem, before it is inflated), a name that is a
// folder or anything but a file in targetFolder. Throws ArchiveError.
// roomOf: the folder a refusal for want of space names, the one the person
// knows (targetFolder when empty).
void DecompressFiles(const QString& archivePath, const QString& targetFolder, const MembersCheck& check = {},
                     const QString& roomOf = QString());

// A stored name the reader writes: a plain file name, no folder, no drive,
// nothing that climbs out of the target folder, no control character.
bool isSafeMemberName(const QString& name);

// Why a member of that name cannot go into folder (a folder, or anything
// but a file, has the name there), in words for the user; "" when it can.
// unreadable, when given, tells whether the look there could not tell
// what stands at the name (the words then say why).
QString memberTargetProblem(const QString& folder, const QString& name, bool* unreadable = nullptr);

} // namespace store

class QIODevice;

namespace store {

// Inflates the first member stored under name into out, reading the
// archive no further than that member's end: the members before it are
// inflated and dropped, never written, and those after it are not read.
// Whatever the archive claims, at most maxBytes are inflated in all, the
// member's and those passed over together. Returns whether the archive
// holds the member. Throws ArchiveError for an archive damaged before it,
// one with a name the reader never writes, or one that needs more than
// maxBytes.
bool extractMember(const QString& archivePath, const QString& name, QIODevice& out, qint64 maxBytes);

} // namespace store
