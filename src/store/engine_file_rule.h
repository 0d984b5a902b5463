#pragma once
// The rule the program's file layer under the database engine judges the
// engine's files by (engine_files.h): what a file beside a database must be
// to be taken, judged on a descriptor opened never following a link and
// never blocking, and the words the notices say a refusal in. For the
// layer and the start's look only.
#include "platform/file_faults.h"
#include "platform/open_folder.h"

#include <QByteArray>
#include <QString>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace store::file_rule {

// The files the engine keeps beside a database, each with the suffix of
// its name and what the notices call it.
enum class Side { Journal, Log, SharedMemory };

// Whether a file of this user's own whose access is wider than the rule
// allows is narrowed on its descriptor (an open or removal by the engine,
// the start's removal) or only taken to be narrowable (a look for a
// notice, which changes nothing).
enum class Narrowing { Apply, Assume };

// The system calls the layer makes itself on the engine's files and their
// folder, each a point where a test build can make it fail as the disk or
// the system would (platform/file_faults.h).
namespace call {
inline bool goesOn(platform::SystemCall c) {
    return platform::systemCallGoesOn(c);
}
inline int openPath(const char* path, int flags) {
    return goesOn(platform::SystemCall::Open) ? ::open(path, flags) : -1;
}
inline int openAt(int folder, const char* name, int flags, mode_t mode = 0) {
    return goesOn(platform::SystemCall::Open) ? ::openat(folder, name, flags, mode) : -1;
}
// A second descriptor of the same open file.
inline int duplicate(int fd) {
    return goesOn(platform::SystemCall::Open) ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
}
inline int status(int fd, struct stat* st) {
    return goesOn(platform::SystemCall::Look) ? ::fstat(fd, st) : -1;
}
// What stands at the name itself, a link not followed.
inline int statusAt(int folder, const char* name, struct stat* st) {
    return goesOn(platform::SystemCall::Look) ? ::fstatat(folder, name, st, AT_SYMLINK_NOFOLLOW) : -1;
}
inline ssize_t readAt(int fd, void* buffer, size_t size, off_t at) {
    return goesOn(platform::SystemCall::Read) ? ::pread(fd, buffer, size, at) : -1;
}
inline ssize_t writeAt(int fd, const void* buffer, size_t size, off_t at) {
    return goesOn(platform::SystemCall::Write) ? ::pwrite(fd, buffer, size, at) : -1;
}
inline int syncData(int fd) {
    return goesOn(platform::SystemCall::Sync) ? ::fdatasync(fd) : -1;
}
inline int sync(int fd) {
    return goesOn(platform::SystemCall::Sync) ? ::fsync(fd) : -1;
}
inline int removeAt(int folder, const char* name) {
    return goesOn(platform::SystemCall::Remove) ? ::unlinkat(folder, name, 0) : -1;
}
} // namespace call

// A regular file no name reaches any longer (removed, or another file
// renamed over its name since it was opened): no second name, and no
// file of the folder's either.
inline bool nameless(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_nlink == 0;
}

// A folder opened to act on names in it; closed with it.
class Folder {
public:
    explicit Folder(const char* path) : fd_(call::openPath(path, O_DIRECTORY | O_RDONLY | O_CLOEXEC)) {}
    ~Folder() {
        if (fd_ >= 0) ::close(fd_);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// A descriptor closed with this, unless handed over.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// A file path the engine gives, split at its last "/".
struct Place {
    QByteArray folder, name;
};

// A database file by the file itself: what a rename keeps.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity& other) const { return device == other.device && inode == other.inode; }
};

// The words of a refusal of a file no writer of the database could have
// left.
extern const QString kForeignJournal;

// The write bits of a file of that group and mode beside the database that
// give write to someone who could not write the database: its group may
// write only where that group may write the database (or everyone may),
// everyone only where everyone may.
mode_t excessWriteBits(gid_t group, mode_t mode, const struct stat& database);
// This process may write the file, by its access bits.
bool thisUserMayWrite(const struct stat& st);

const char* suffixOf(Side side);
// The side file a name is, by its suffix; nothing for any other name.
std::optional<Side> sideOfName(std::string_view name);

// "ファイルを開けません（ジャーナル [ name ] がproblem）。", the file named as
// what it is; the same for the database itself, without a name.
QString sideProblem(Side side, const QString& name, const QString& problem);
QString fileProblem(const QString& problem);
// The database at the name is not the file the engine opened there, in
// the words of the notices.
QString notTheOpenedDatabase(const QByteArray& databaseName);
// What stands there could not be read: of a file the system would not let
// this user read (error 0), or, with the errno of a call that failed, why
// it failed.
QString unreadableWords(int error = 0);
// Why what stands at a name is not the program's own, in the notices'
// words; empty when it is (or is missing).
QString entryWords(const platform::Entry& e);
// Why an open of a name failed without a descriptor to judge, where the
// failure itself says what stands there (a link, a folder, a pipe or a
// device that cannot be opened); empty for any other failure.
QString failedOpenWords(int folder, const char* name, int error);

// The verdict on the side file opened at fd (st its status) beside the
// database of status database: the refusal in the words of the notices,
// or empty when the engine may use it. created: the layer has just made
// it, and gives it the database's group.
QString judgeSide(int fd, struct stat& st, const struct stat& database, Side side, const QString& name,
                  Narrowing narrowing, bool created);
// The database at databaseName in the folder, judged by the one rule, into
// status; the refusal in the words of the notices, or empty. mustBe: the
// files it must be one of (those the engine has open at that name), when
// given.
QString judgeDatabaseBeside(int folder, const QByteArray& databaseName, Side side, const QString& sideName,
                            const std::function<bool(const Identity&)>& mustBe, struct stat& status);

// The notice for a crash journal that passes the rule but that this user
// cannot write, and so cannot play back: its owner must.
QString notPlayableBy(const struct stat& st, const QString& name);
// The journal may be played back: it holds a first byte that is not zero,
// or cannot be read.
bool mayBeHot(int fd, const struct stat& st);

Place placeOf(const char* path);
// What stands at the path's name in its folder, the entry itself.
platform::Entry entryAt(const char* path);

} // namespace store::file_rule
