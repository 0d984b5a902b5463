#pragma once
// The one way the program creates, writes, renames and removes anything in
// its settings folder and in the folder of a shared database.
//
// A folder is opened once; every act on a name inside it works relative to
// that folder and follows no link at the name. The folder's own path may
// pass through links a user made (a settings folder on another disk, the
// share "NETWORK.ixi" names); nothing found inside is trusted, because the
// folder may be shared and a link there can reach other users' files:
//  - a file is written as a new file beside the name and renamed over it,
//    so a link of that name is replaced and its target never opened;
//  - a folder is entered only when it is a real folder, never a link;
//  - removals take one entry, never a tree, and a link only as itself;
//  - an entry's kind, links and age are read from the entry itself.
#include "platform/folders.h"
#include "platform/look.h"

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <utility>

struct stat;

namespace platform {

// A folder by what it is: its device and its number there. One folder has
// one, however its path is spelled (a doubled slash, ".", "..", a link to
// it), and two folders whose names differ only in case have two.
using FolderIdentity = std::pair<dev_t, ino_t>;

// Who may read a file a write leaves: as the folder gives it, or only its
// owner (a file that holds a password or business data).
enum class FileAccess { Usual, OwnerOnly };

enum class EntryKind { Missing, File, Folder, Link, Other, Unreadable };

// What stands at a name, as the entry itself says.
struct Entry {
    EntryKind kind = EntryKind::Missing;
    nlink_t links = 0;      // hard links of a file
    dev_t device = 0;       // the file system it is on
    quint64 inode = 0;      // its number there: a rename keeps it
    qint64 size = 0;        // bytes of a file
    QDateTime modified;     // the entry's own last change (a link's, not its target's)
    mode_t permissions = 0; // its access bits (07777)
    uid_t owner = 0;        // the user who owns the entry itself
    int error = 0;          // Unreadable: the errno of the look
    bool exists() const { return kind != EntryKind::Missing; }
    // Unreadable: why the look could not tell, in words.
    QString cause() const { return kind == EntryKind::Unreadable ? errnoWords(error) : QString(); }
    // A file the program may read, replace or move: its own (ownershipOf).
    bool plainFile() const;
    // The same file as other: both regular, one device and number.
    bool sameFileAs(const Entry& other) const {
        return kind == EntryKind::File && other.kind == EntryKind::File && device == other.device &&
               inode == other.inode;
    }
};

// Whose the entry is (see Ownership).
Ownership ownershipOf(const Entry& e);
// What a status the system gave says of the entry it was taken of.
Entry entryOf(const struct stat& st);
// Why a name is not the program's own, in words for the user, as the
// notices name it ("PRINT.ixi（別の場所へのリンク）"); "" for Own and Missing.
QString ownershipReason(Ownership o);
// The door's refusal of what stands at a name, named by what it is.
template <typename T> Found<T> refusalOf(Ownership o) {
    return Found<T>::refusal(o, ownershipReason(o) + QStringLiteral("です。"));
}
// A name as the file system holds it, in text: bytes that are no valid text
// (and control characters, and a backslash) each as "\xFF".
QString shownName(const QByteArray& nameBytes);
// A name whose bytes read back the same once decoded into text.
bool isTextName(const QByteArray& nameBytes);

class OpenFolder {
public:
    OpenFolder() = default;
    // Opens the folder at path; links in the path itself are followed.
    explicit OpenFolder(const QString& path);
    ~OpenFolder();
    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Not open because nothing is there (ENOENT), or because no folder of
    // that name could be opened for another reason: the errno, and the
    // cause in words ("" when open or missing). A link at the name of a
    // folder opened inside is ELOOP, anything else than a folder ENOTDIR.
    bool missing() const { return fd_ < 0 && openError_ == ENOENT; }
    bool failed() const { return fd_ < 0 && openError_ != ENOENT; }
    int openError() const { return fd_ >= 0 ? 0 : openError_; }
    QString openCause() const;
    int descriptor() const { return fd_; }
    // As opened, with a trailing "/".
    const QString& path() const { return path_; }
    QString pathOf(const QString& name) const { return path_ + name; }

    // A plain name: no "/", not "." or "..", not empty.
    static bool isPlainName(const QString& name);

    Entry entry(const QString& name) const;
    // What a link at the name leads to (the entry itself where it is none;
    // Missing where it leads nowhere): only for a folder a person chose to
    // bring files in from, whose files are read where their links lead,
    // never for the program's own folders.
    Entry entryLedTo(const QString& name) const;
    // Whether the entry of that name is the program's own (ownershipOf);
    // of the bytes a listing gave (nameBytes), NameNotText when they are
    // no text.
    Ownership ownership(const QString& name) const;
    Ownership ownership(const QByteArray& nameBytes) const;

    // The real folder of that name inside, opened; not open when the name
    // is missing, a link, or anything else than a folder.
    OpenFolder folder(const QString& name) const;
    // The same along a relative path of plain names ("MetaFile", "a/b").
    OpenFolder folderAlong(const QString& relative) const;
    // Makes the folder (only this one, mode 0700 or 0755); false when the
    // name is taken or the folder cannot be made.
    bool makeFolder(const QString& name, bool ownerOnly = false) const;
    // Makes it when missing; then opens it (only a real folder).
    OpenFolder ensureFolder(const QString& name, bool ownerOnly = false) const;

    // The bytes of a plain file of that name (see Entry::plainFile), at
    // most maxBytes; not there when nothing stands at the name; a failure
    // when it cannot be read, is larger, or is no file of the program's
    // own (the cause then names what stands there).
    Found<QByteArray> readFile(const QString& name, qint64 maxBytes = qint64(1) << 40) const;

    // A plain file of that name opened for reading (see Entry::plainFile),
    // never through a link; -1 when it cannot. The caller closes it. Where
    // the door refused what stands there, refused (when given) says what it
    // is, else it stays Own and errno names what the system met.
    int openPlainFile(const QString& name, Ownership* refused = nullptr) const;
    // A new file of that name opened for writing; -1 when the name is taken
    // (a link too) or it cannot be made. The caller closes it.
    int createFile(const QString& name, FileAccess access) const;

    // A new file under a temporary name of the form isWriteTemporaryName
    // knows, into name, opened for reading and writing and locked while the
    // descriptor stays open, so that the start's sweep (removeUnheldFile)
    // leaves it while it is filled and takes it once its writer is gone.
    // The file has the access bits mode leaves after the umask, or mode
    // itself whateverTheUmask. -1 when none can be made. The caller closes
    // the descriptor once the file has its final name, or removes it.
    int createWriteTemporary(QString* name, mode_t mode = 0644, bool whateverTheUmask = false) const;

    // Writes bytes as a new file beside the name (a temporary of the form
    // isWriteTemporaryName knows, locked while it is written), made durable,
    // then renamed over it: a failed write leaves the old one whole, and a
    // link of that name is replaced, its target untouched. The new file
    // has the access bits of the program's own file it replaces (a person
    // may have narrowed them), else the folder's usual ones; OwnerOnly
    // gives 0600 whatever was there. A file whose last read failed
    // (readFailedAt) is not written over. Where the folder
    // allows no new name (some shares), and unless onlyByRename, a plain
    // file of that name is written in place instead, never a link. On
    // failure errno names the step that failed.
    bool writeFile(const QString& name, const QByteArray& bytes, FileAccess access,
                   bool onlyByRename = false) const;

    // Renames inside this folder, or into another open folder; the entry
    // itself moves, whatever it is. Replaces the target name (a link there
    // is replaced, not followed).
    bool rename(const QString& from, const QString& to) const;
    bool renameInto(const QString& from, const OpenFolder& target, const QString& to) const;
    // Renames only while the new name is free.
    NoReplace renameNoReplace(const QString& from, const QString& to) const;
    NoReplace renameNoReplaceInto(const QString& from, const OpenFolder& target, const QString& to) const;

    // Removes an entry that is not a folder (a link is removed itself).
    // True when the name is gone.
    bool removeFile(const QString& name) const;
    // Removes an empty real folder. True when the name is gone.
    bool removeEmptyFolder(const QString& name) const;
    // Removes a folder the program itself made: the entries in it that are
    // not folders and that ownEntry accepts (every one when it is empty),
    // then the folder. Never recursive, never through a link: a folder of
    // that name that is a link, or holds anything else, stays (false).
    bool removeOwnFolder(const QString& name, const std::function<bool(const QString&)>& ownEntry = {}) const;

    // The names inside, "." and ".." left out; a failure (never "no
    // names") when the folder could not be read whole.
    Found<QStringList> names() const;
    // The same as the file system holds them: bytes that are no valid text
    // still name the entry they came from.
    Found<QList<QByteArray>> nameBytes() const;

    // Opens a file of that name for a lock of the operating system (see
    // FileLock), never through a link: an existing one only when it is a
    // plain file (see Entry::plainFile), opened for reading and writing
    // when create, else for reading; create makes a missing one as a new
    // file (O_EXCL). -1 when it cannot; the caller closes the descriptor.
    int openForLock(const QString& name, bool create) const;

    // Gives a plain file of that name (see Entry::plainFile) these access
    // bits, never through a link; false when it cannot.
    bool setPermissions(const QString& name, mode_t permissions) const;

    // Sets the time stamps of a plain file or a real folder of that name to
    // now, never through a link; false when it cannot.
    bool touch(const QString& name) const;

    // Makes the contents of a plain file of that name durable.
    bool syncPlainFile(const QString& name) const;

    // Removes a file its writer held locked while it was written and left
    // when it was cut off: only a plain file of one name whose lock no
    // writer holds, and that is still the same file once the lock is had
    // (not renamed into place meanwhile). True when it went.
    bool removeUnheldFile(const QString& name) const;

    // Makes the folder's entries durable.
    bool sync() const;

private:
    Found<QByteArray> readFileOnce(const QString& name, qint64 maxBytes) const;
    Entry entryBy(const QString& name, int flags) const;
    int fd_ = -1;
    int openError_ = EBADF;
    QString path_;
};

// A read of the file at path failed (any error the system gave, not the
// door's refusal of what stands there), or it was read whole or found
// missing: the door writes
// over a file whose last read failed nothing (writeFile fails, EIO), so
// that no file is replaced by what the program did not read from it.
// OpenFolder::readFile notes every read of its own; a reader that looks
// another way notes its own failures.
// error: the errno the failed read met, for the notices that name it.
void noteRead(const QString& path, bool failed, int error = 0);
bool readFailedAt(const QString& path);
// The errno the last failed read at path met; 0 when none failed or it is
// not known.
int readFailureAt(const QString& path);

// The settings folder's own path is trusted as it was given; every name
// inside it is not. Where a path lies inside the settings folder, the
// folder that holds it is opened from there along real folders only
// ("BACKUP/" alone may be a link the user made); any other path's folder is
// opened as it is named.
OpenFolder openFolderOf(const QString& filePath);

// The folder at path (links in the path itself followed), by what it is;
// not there when nothing is (or it is no folder), a failure when it could
// not be looked at.
Found<FolderIdentity> folderIdentity(const QString& path);
// Whether two paths reach one folder, by what each is (folderIdentity),
// never by how they are spelled: Different also when one of them is not
// there, Unknown (with the path and why) when either could not be looked
// at.
Sameness sameFolder(const QString& a, const QString& b);

// Copies a plain file (see OpenFolder::openPlainFile) into a new file of
// another open folder, never over a name there; what it wrote is removed
// when it fails.
bool copyPlainFile(const OpenFolder& from, const QString& name, const OpenFolder& to, const QString& toName,
                   FileAccess access);

// Writes all of bytes to fd, going on after a signal; false on any error.
// The one write loop for every file the program writes by descriptor.
bool writeAll(int fd, const QByteArray& bytes);

// A device for what comes in pieces (a download) into a file the door
// made: each piece goes through writeAll. writeError() is the errno of
// the write that failed (0 while none did); nothing is written after it.
class DescriptorWriter : public QIODevice {
public:
    explicit DescriptorWriter(int fd);
    int writeError() const { return error_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    int fd_;
    int error_ = 0;
};

// Six letters or digits, another at each call: the tail of a temporary
// name.
QString uniqueSuffix();

// The name of a temporary OpenFolder::writeFile writes before it renames
// it: ".~mirusoka-write-" and six letters or digits. Hidden, and with a
// marker of the program's own, so that no name a person gives a file has
// this form.
bool isWriteTemporaryName(const QString& name);
// An entry that is not the program's own (see Ownership).
struct ForeignEntry {
    QString path; // the folder's path and the entry's name (shownName)
    Ownership why = Ownership::Unreadable;
    // A folder: no write of a file can replace it.
    bool folder = false;
    // "path（reason）", as the notices name it.
    QString line() const { return path + QStringLiteral("（") + ownershipReason(why) + QStringLiteral("）"); }
};
// The entries of the folder whose names kind accepts that are not the
// program's own, in name order; the names of those that are, into own when
// given. A name that is no text is given to kind as QFile::decodeName reads
// it, so that "x\xFF.ixi" is of the kind ".ixi" is. A failure when the
// folder could not be listed or one of those entries looked at.
Found<QList<ForeignEntry>> foreignEntries(const OpenFolder& folder,
                                          const std::function<bool(const QString&)>& kind,
                                          QStringList* own = nullptr);

// Removes from the folder at that path what writes cut off by a crash
// left: temporaries of that form that no writer holds (see
// OpenFolder::removeUnheldFile); never anything else, never through a
// link. Returns how many went.
int removeWriteLeftovers(const QString& folder);
int removeWriteLeftovers(const OpenFolder& folder);

// The last part of a file path (what follows its last "/").
QString fileNameOf(const QString& filePath);
// The bytes of the plain file at that path, through openFolderOf (see
// OpenFolder::readFile): what a copy reads, never through a link. Not
// there also when its folder is not.
Found<QByteArray> readPlainFileOf(const QString& filePath);
// Removes the file at that path through openFolderOf (a link is removed
// itself, a folder never), unless its last read failed (readFailedAt).
// True when the name is gone.
bool removeFileOf(const QString& filePath);

// What stands at the name of that path, through openFolderOf (see
// OpenFolder::entry): the one "is it there" and "how big" of the
// program's folders, told by the entry itself, never through a link.
// Missing also when its folder is not there; Unreadable (with its errno)
// when the folder or the entry could not be looked at.
Entry entryAtPath(const QString& filePath);
// Whether a file of the program's own stands at the path (ownershipOf: a
// regular file of one name, never a link): what readPlainFileOf reads.
// False for nothing there and for anything else there; a failure when the
// look could not tell.
Found<bool> isOwnFile(const QString& filePath);
// The size of the program's own file at the path; 0 when there is none,
// a failure when the look could not tell.
Found<qint64> ownFileSize(const QString& filePath);

// The whole of a regular file opened at fd, at most maxBytes; a refusal
// when it is no regular file (a pipe, a device, a folder), a failure (with
// its cause) when it is larger or cannot be read. The descriptor stays
// open.
Found<QByteArray> readRegularFile(int fd, qint64 maxBytes);

} // namespace platform
