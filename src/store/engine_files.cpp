#include "store/engine_files.h"

#include "platform/file_faults.h"
#include "store/engine_file_rule.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace store {
namespace {

using namespace file_rule;

// ------------------------------------------------------------ the layer

sqlite3_vfs* below = nullptr; // the engine's usual layer
sqlite3_vfs layer;

// The system calls of the engine's usual layer, as it had them; ours stand
// in their place and pass through every call that is not for a file this
// layer is opening or removing right now.
using OpenCall = int (*)(const char*, int, int);
using ChmodCall = int (*)(int, mode_t);
using UnlinkCall = int (*)(const char*);
OpenCall systemOpen = nullptr;
ChmodCall systemFchmod = nullptr;
UnlinkCall systemUnlink = nullptr;

// What was refused on this thread, and a journal this user cannot play
// back (said only once the engine has failed over it).
thread_local QString refused;
thread_local QString notPlayable;
// The errno of the last read, write, sync or cut of the engine's files that
// failed on this thread since forgetRefusedFile: the engine may report
// such a failure as another code (a page it could not read as damaged).
thread_local int failedCall = 0;

// rc as the engine's file gave it, the call's errno noted where it failed.
int noted(int rc) {
    if ((rc & 0xFF) == SQLITE_IOERR && rc != SQLITE_IOERR_SHORT_READ && errno != 0) failedCall = errno;
    return rc;
}

#ifdef MIRUSOKA_TEST_HOOKS
thread_local int countedScopes = 0;
// A write of the engine's that the test hook may cut or fail.
bool engineOpGoesOn(platform::FileOp op) {
    return countedScopes == 0 || platform::fileOpGoesOn(op);
}
#else
constexpr bool engineOpGoesOn(platform::FileOp) {
    return true;
}
#endif

void refuse(const QString& why) {
    refused = why;
}

// A file the layer opened by its name for the engine: the database, or a
// journal or log beside it. The engine's own file is right behind this.
struct LayerFile {
    sqlite3_file base;
    sqlite3_file* real;
    const char* path;  // the engine keeps it until the file is closed
    Identity identity; // the database file that was judged and opened
    bool database;     // else a journal or log
    // The engine believes it has held SHARED on the database throughout,
    // where a step down that failed let go of it for a moment (stepDown):
    // not had again, or had again after the database changed.
    bool sharedBroken;
};

// The database files the engine has open, for the files beside them.
std::mutex openDatabasesMutex;
std::vector<const LayerFile*> openDatabases;

// The file is one the engine has open as the database at path.
bool openAs(std::string_view path, const Identity& file) {
    const std::lock_guard<std::mutex> lock(openDatabasesMutex);
    return std::any_of(openDatabases.begin(), openDatabases.end(),
                       [&](const LayerFile* db) { return db->identity == file && path == db->path; });
}

// ------------------------------------------------------------ held journals

// Every journal the engine opens for writing is held by a descriptor of
// the layer's own from its open until the engine removes it: a commit is
// that removal, and the held descriptor reaches the very file that served
// it wherever its name went meanwhile (another member may rename files at
// the name of a shared folder). A journal file bears no lock of the
// engine's, so closing this descriptor drops none; a database file is
// never held so.
struct HeldJournal {
    std::string path;
    int fd;
};
std::mutex heldMutex;
std::vector<HeldJournal> heldJournals;

void hold(const char* path, int fd) {
    const std::lock_guard<std::mutex> lock(heldMutex);
    for (HeldJournal& h : heldJournals) {
        if (h.path != path) continue;
        ::close(std::exchange(h.fd, fd));
        return;
    }
    heldJournals.push_back(HeldJournal{path, fd});
}

std::optional<HeldJournal> takeHeld(std::string_view path) {
    const std::lock_guard<std::mutex> lock(heldMutex);
    const auto at = std::find_if(heldJournals.begin(), heldJournals.end(),
                                 [&](const HeldJournal& h) { return h.path == path; });
    if (at == heldJournals.end()) return std::nullopt;
    HeldJournal taken = *at;
    heldJournals.erase(at);
    return taken;
}

// Makes the journal at fd one that no one plays back: its header zeroed
// (a journal whose first byte is zero is passed over), as the engine's own
// journal modes that keep the file do; made durable where the engine asks
// its removal to be (durable). Where that cannot be done the header is put
// back, so that the journal stays one to play back: false.
bool makeIdle(int fd, bool durable) {
    char header[28];
    const ssize_t got = call::readAt(fd, header, sizeof header, 0);
    if (got < 0) return false;
    if (std::all_of(header, header + got, [](char c) { return c == 0; })) return true;
    static const char zeros[sizeof header] = {};
    if (call::writeAt(fd, zeros, std::size_t(got), 0) == got && (!durable || call::syncData(fd) == 0))
        return true;
    call::writeAt(fd, header, std::size_t(got), 0);
    return false;
}

// Removes the journal's name where it still is the file held at fd; a
// name that could not be looked at, or that another file stands at now,
// stays as it is (the journal is idle by then).
void removeNameOf(int fd, const char* path, int syncDir) {
    struct stat mine {};
    struct stat there {};
    if (call::status(fd, &mine) != 0 || call::statusAt(AT_FDCWD, path, &there) != 0) return;
    if (mine.st_dev != there.st_dev || mine.st_ino != there.st_ino) return;
    if (call::removeAt(AT_FDCWD, path) != 0 || (syncDir & 1) == 0) return;
    const Folder folder(placeOf(path).folder.constData());
    if (folder.fd() >= 0) call::sync(folder.fd());
}

// ------------------------------------------------------------ looks

// What the engine's look for a file beside a database (does it stand
// there?) found, judged: kept for the open that follows it at once, which
// then takes that very file or that refusal, never what the name gives a
// moment later. Any other step of the engine's forgets it.
class Looked {
public:
    Looked(std::string path, QString refusal) : path_(std::move(path)), refusal_(std::move(refusal)) {}
    Looked(std::string path, int fd, bool writable, gid_t group, const struct stat& database)
        : path_(std::move(path)), fd_(fd), writable_(writable), group_(group), database_(database) {}
    ~Looked() {
        if (fd_ >= 0) ::close(fd_);
    }
    Looked(Looked&& other) noexcept
        : path_(std::move(other.path_)), refusal_(std::move(other.refusal_)),
          fd_(std::exchange(other.fd_, -1)), writable_(other.writable_), group_(other.group_),
          database_(other.database_) {}
    Looked& operator=(Looked&&) = delete;
    Looked(const Looked&) = delete;
    Looked& operator=(const Looked&) = delete;

    const std::string& path() const { return path_; }
    const QString& refusal() const { return refusal_; }
    bool writable() const { return writable_; }
    gid_t group() const { return group_; }
    const struct stat& database() const { return database_; }
    int take() { return std::exchange(fd_, -1); }

private:
    std::string path_;
    QString refusal_;
    int fd_ = -1;
    bool writable_ = false;
    gid_t group_ = 0;
    struct stat database_ {};
};
thread_local std::optional<Looked> looked;

void forgetLook() {
    if (looked) looked.reset();
}

// ------------------------------------------------------------ opens

// A file of a database this layer is opening or removing on this thread,
// inside a call to the engine's usual layer: the database itself, or a
// file beside it. Only a call for exactly its path is judged.
struct Opening {
    std::string_view databasePath;       // as the engine names the database
    std::optional<Side> side;            // the database itself when none
    const LayerFile* database = nullptr; // the one it serves, where known
    bool removing = false;               // a removal, not an open
    bool forWriting = false;             // a journal the engine will write: held
    std::optional<Looked> looked;        // what the look just before found
    bool afterLook = false;              // the open follows a look: nothing is made
    // The outcome: the database opened (its file), or the side file
    // accepted (its descriptor, its group and the database's status, so
    // that the engine's own change of its access bits keeps to the rule).
    std::optional<Identity> opened;
    int accepted = -1;
    gid_t acceptedGroup = 0;
    struct stat databaseStatus {};
    struct stat acceptedStatus {};
    QString refusal;   // why the last open was refused
    int heldCopy = -1; // the layer's own descriptor of a journal accepted for writing

    Opening() = default;
    Opening(const Opening&) = delete;
    Opening& operator=(const Opening&) = delete;
    ~Opening() {
        if (heldCopy >= 0) ::close(heldCopy);
    }

    bool isFor(const char* path) const {
        if (path == nullptr || std::strncmp(path, databasePath.data(), databasePath.size()) != 0)
            return false;
        return std::strcmp(path + databasePath.size(), side ? suffixOf(*side) : "") == 0;
    }
    // The database a side file serves must be the one the engine has open
    // there (or, where known, the very one it serves).
    std::function<bool(const Identity&)> databaseRule() const {
        if (database != nullptr) {
            const Identity mine = database->identity;
            return [mine](const Identity& file) { return file == mine; };
        }
        const std::string path(databasePath);
        return [path](const Identity& file) { return openAs(path, file); };
    }
};
thread_local Opening* opening = nullptr;

class OpeningScope {
public:
    explicit OpeningScope(Opening& o) : previous_(std::exchange(opening, &o)) {}
    ~OpeningScope() { opening = previous_; }
    OpeningScope(const OpeningScope&) = delete;
    OpeningScope& operator=(const OpeningScope&) = delete;

private:
    Opening* previous_;
};

// Fails an open or removal of the engine's: the cause kept, and EISDIR,
// on which the engine does not try again read-only.
int refusedCall(Opening& o, const QString& why) {
    o.refusal = why;
    refuse(why);
    errno = EISDIR;
    return -1;
}

// The side file accepted at fd, as the engine asked (writing: for
// writing); a journal for writing is held from now on. The descriptor, or
// -1 where no descriptor of the layer's own could be had.
int accept(Opening& o, int fd, bool writing) {
    o.accepted = fd;
    if (o.side != Side::Journal || !writing || !o.forWriting) return fd;
    const int copy = call::duplicate(fd);
    if (copy < 0) {
        const int error = errno;
        ::close(fd);
        o.accepted = -1;
        errno = error;
        return -1;
    }
    if (o.heldCopy >= 0) ::close(o.heldCopy);
    o.heldCopy = copy;
    return fd;
}

// Opens the file of the opening as the engine asks (flags, mode), judged by
// its descriptor before the engine reads or writes a byte. The name is
// opened relative to its folder, never following a link and never
// blocking (a pipe or a device); a missing one asked for is made new, and
// made the database's. A refusal closes what was opened. After a look the
// file it judged is taken, or its refusal given, and nothing is made.
int judgedOpen(Opening& o, const char* path, int flags, int mode) {
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    if (o.looked) {
        if (!o.looked->refusal().isEmpty()) return refusedCall(o, o.looked->refusal());
        if (writing && !o.looked->writable()) {
            // The engine tries again read-only.
            errno = failedCall = EACCES;
            return -1;
        }
        o.acceptedGroup = o.looked->group();
        o.databaseStatus = o.looked->database();
        const int fd = o.looked->take();
        o.looked.reset();
        return accept(o, fd, writing);
    }
    if (o.afterLook) flags &= ~O_CREAT;
    const Place place = placeOf(path);
    const Folder folder(place.folder.constData());
    const QString name = QFile::decodeName(place.name);
    const auto problemOf = [&](const QString& words) {
        return o.side ? sideProblem(*o.side, name, words) : fileProblem(words);
    };
    if (folder.fd() < 0) {
        // A folder that could not be opened says nothing of the file's
        // write access: the engine is told why, never left to open the file
        // read-only at a second try.
        const int error = errno;
        if (error == ENOENT) return -1;
        QString words = platform::errnoWords(error);
        if (words.endsWith(QStringLiteral("。"))) words.chop(1);
        return refusedCall(o, problemOf(words));
    }
    struct stat database {};
    if (o.side) {
        const QByteArray databaseName = place.name.chopped(qsizetype(std::strlen(suffixOf(*o.side))));
        const QString problem =
            judgeDatabaseBeside(folder.fd(), databaseName, *o.side, name, o.databaseRule(), database);
        if (!problem.isEmpty()) return refusedCall(o, problem);
    }
    const int asked = (flags & ~(O_CREAT | O_EXCL)) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = -1;
    bool created = false;
    struct stat st {};
    // Made new where it is missing, never opened over what stands there;
    // what stands there is opened as it is. A journal is missing at nearly
    // every save and a database there at nearly every open: each is tried
    // first as it most likely is. A name made or removed between two
    // tries, or taken from the file just opened, is tried again, a few
    // times.
    bool make = (flags & O_CREAT) != 0 && o.side.has_value();
    for (int attempt = 0; attempt < 16; ++attempt) {
        fd = call::openAt(folder.fd(), place.name.constData(), make ? asked | O_CREAT | O_EXCL : asked, mode);
        if (fd < 0) {
            if ((flags & O_CREAT) == 0 || errno != (make ? EEXIST : ENOENT)) break;
            make = !make;
            continue;
        }
        if (call::status(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            return refusedCall(o, problemOf(unreadableWords(error)));
        }
        if (!nameless(st)) {
            created = make;
            break;
        }
        ::close(fd);
        fd = -1;
        errno = ENOENT;
    }
    if (fd < 0) {
        const int error = errno;
        QString words =
            error == EEXIST ? unreadableWords() : failedOpenWords(folder.fd(), place.name.constData(), error);
        // The engine opens read-only what it could not open to write; only
        // a refusal of writing says that the file is one to read only. A
        // read error, a full disk or descriptors used up are said as they
        // are, never taken for a read-only file.
        if (words.isEmpty() && writing && error != EACCES && error != EPERM && error != EROFS &&
            error != ENOENT) {
            words = platform::errnoWords(error);
            if (words.endsWith(QStringLiteral("。"))) words.chop(1);
        }
        if (words.isEmpty()) {
            // A refusal of writing is why the file opens read-only.
            if (writing && error != ENOENT) failedCall = error;
            errno = error;
            return -1;
        }
        return refusedCall(o, problemOf(words));
    }
    Descriptor opened(fd);
    if (!o.side) {
        const QString kind = entryWords(platform::entryOf(st));
        if (!kind.isEmpty()) return refusedCall(o, fileProblem(kind));
        o.opened = Identity{st.st_dev, st.st_ino};
    } else {
        const QString problem = judgeSide(fd, st, database, *o.side, name, Narrowing::Apply, created);
        if (!problem.isEmpty()) return refusedCall(o, problem);
        if (*o.side == Side::Journal && !thisUserMayWrite(st)) notPlayable = notPlayableBy(st, name);
        o.acceptedGroup = st.st_gid;
        o.databaseStatus = database;
        o.acceptedStatus = st;
    }
    // Taken: reads and writes wait as the engine expects.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        return refusedCall(o, problemOf(unreadableWords(errno)));
    if (!o.side) return opened.release();
    // A journal whose descriptor could not be kept is refused with why:
    // opened again to read only, as the engine would try, it would take
    // writes it cannot hold and say those failures in its place.
    const int accepted = accept(o, opened.release(), writing);
    if (accepted < 0) return refusedCall(o, problemOf(unreadableWords(errno)));
    return accepted;
}

// What became of a removal of a file beside a database. NotOurs: what
// stands at the name is refused by the rule, so it is no file the engine
// made or took there. Failed: it could not be looked at, or not removed.
enum class Removal { Removed, Missing, Kept, Refused, NotOurs, Failed };

// Removes the side file name in the folder once what stands there, opened
// never following a link and never blocking, is judged by its descriptor
// by the same rule as an open (a file of this user's own narrowed); a
// refused one stays and its cause is kept. onlyIdle: a journal that may be
// played back stays too.
Removal judgedRemove(int folder, const QByteArray& name, Side side,
                     const std::function<bool(const Identity&)>& databaseRule, bool onlyIdle) {
    const QString shown = QFile::decodeName(name);
    struct stat database {};
    const QByteArray databaseName = name.chopped(qsizetype(std::strlen(suffixOf(side))));
    QString problem = judgeDatabaseBeside(folder, databaseName, side, shown, databaseRule, database);
    if (!problem.isEmpty()) {
        refuse(problem);
        return Removal::Refused;
    }
    const Descriptor fd(
        call::openAt(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return Removal::Missing;
        // A look that failed tells nothing of what stands there.
        const int error = errno;
        const QString words = failedOpenWords(folder, name.constData(), error);
        refuse(sideProblem(side, shown, words.isEmpty() ? unreadableWords(error) : words));
        return words.isEmpty() ? Removal::Failed : Removal::NotOurs;
    }
    struct stat st {};
    if (call::status(fd.get(), &st) != 0) {
        refuse(sideProblem(side, shown, unreadableWords(errno)));
        return Removal::Failed;
    }
    if (nameless(st)) return Removal::Missing;
    problem = judgeSide(fd.get(), st, database, side, shown, Narrowing::Apply, false);
    if (!problem.isEmpty()) {
        refuse(problem);
        return Removal::NotOurs;
    }
    if (onlyIdle && mayBeHot(fd.get(), st)) return Removal::Kept;
    if (call::removeAt(folder, name.constData()) != 0)
        return errno == ENOENT ? Removal::Missing : Removal::Failed;
    return Removal::Removed;
}

// ------------------------------------------------------------ system calls

int layerSystemOpen(const char* path, int flags, int mode) {
    Opening* o = opening;
    if (o == nullptr || o->removing || !o->isFor(path)) {
        if (!call::goesOn(platform::SystemCall::Open)) return -1;
        return systemOpen(path, flags, mode);
    }
    return judgedOpen(*o, path, flags, mode);
}

// The engine gives a new empty file the database's access bits: never
// more write than the rule allows beside that database.
int layerSystemFchmod(int fd, mode_t mode) {
    const Opening* o = opening;
    if (o != nullptr && o->accepted >= 0 && o->accepted == fd)
        mode &= ~excessWriteBits(o->acceptedGroup, mode, o->databaseStatus);
    return systemFchmod(fd, mode);
}

// The engine removes the shared memory by its name.
int layerSystemUnlink(const char* path) {
    Opening* o = opening;
    if (o == nullptr || !o->removing || !o->isFor(path)) {
        if (!call::goesOn(platform::SystemCall::Remove)) return -1;
        return systemUnlink(path);
    }
    const Place place = placeOf(path);
    const Folder folder(place.folder.constData());
    if (folder.fd() < 0) return -1;
    switch (judgedRemove(folder.fd(), place.name, *o->side, o->databaseRule(), false)) {
    case Removal::Removed:
        return 0;
    case Removal::Missing:
        errno = ENOENT;
        return -1;
    case Removal::Kept:
    case Removal::Refused:
    case Removal::NotOurs:
    case Removal::Failed:
        break;
    }
    errno = EPERM;
    return -1;
}

#ifdef MIRUSOKA_TEST_HOOKS
// The usual layer's other system calls on files, each passed on through
// the test hook, so that a test can fail any of them as the disk would.
template <int Slot, platform::SystemCall Kind, typename Call> struct Injected;
template <int Slot, platform::SystemCall Kind, typename R, typename... A>
struct Injected<Slot, Kind, R (*)(A...)> {
    static inline R (*usual)(A...) = nullptr;
    static R pass(A... a) {
        if (Kind == platform::SystemCall::Close) {
            // A close that fails has closed the descriptor all the same.
            const R r = usual(a...);
            return call::goesOn(Kind) ? r : R(-1);
        }
        return call::goesOn(Kind) ? usual(a...) : R(-1);
    }
};

// The usual layer's locks on a range of a file (fcntl), each passed on
// through the test hook as a take (or a test) or a letting go; any other
// use of fcntl passes unasked. The third argument is taken on as the C
// library takes it, whatever its type.
using FcntlCall = int (*)(int, int, ...);
FcntlCall usualFcntl = nullptr;
int passFcntl(int fd, int command, ...) {
    va_list rest;
    va_start(rest, command);
    void* argument = va_arg(rest, void*);
    va_end(rest);
    if (command == F_SETLK || command == F_SETLKW || command == F_GETLK) {
        const bool letGo =
            command != F_GETLK && static_cast<const struct flock*>(argument)->l_type == F_UNLCK;
        if (!call::goesOn(letGo ? platform::SystemCall::Unlock : platform::SystemCall::Lock)) return -1;
    }
    return usualFcntl(fd, command, argument);
}
#endif

// ------------------------------------------------------------ the files

LayerFile* asLayerFile(sqlite3_file* f) {
    return reinterpret_cast<LayerFile*>(f);
}
sqlite3_file* realOf(sqlite3_file* f) {
    return asLayerFile(f)->real;
}

// The last of the engine's connections to the database at path has
// closed it: a journal still held beside it is let go.
void letGoOfJournalOf(const char* path) {
    {
        const std::lock_guard<std::mutex> lock(openDatabasesMutex);
        if (std::any_of(openDatabases.begin(), openDatabases.end(),
                        [&](const LayerFile* db) { return std::strcmp(db->path, path) == 0; }))
            return;
    }
    if (std::optional<HeldJournal> h = takeHeld(std::string(path) + suffixOf(Side::Journal))) ::close(h->fd);
}

int fileClose(sqlite3_file* f) {
    forgetLook();
    LayerFile* file = asLayerFile(f);
    if (file->database) {
        const std::lock_guard<std::mutex> lock(openDatabasesMutex);
        openDatabases.erase(std::remove(openDatabases.begin(), openDatabases.end(), file),
                            openDatabases.end());
    }
    sqlite3_file* real = file->real;
    const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    real->pMethods = nullptr;
    if (file->database) letGoOfJournalOf(file->path);
    return rc;
}
int fileRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    forgetLook();
    // Another installation may have written meanwhile what the engine
    // takes for the state it holds its lock on: nothing of it is mixed in.
    if (asLayerFile(f)->sharedBroken) return SQLITE_IOERR_READ;
    errno = 0;
    return noted(realOf(f)->pMethods->xRead(realOf(f), buffer, amount, offset));
}
int fileWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    forgetLook();
    if (asLayerFile(f)->database && !engineOpGoesOn(platform::FileOp::Write)) return noted(SQLITE_IOERR_WRITE);
    errno = 0;
    return noted(realOf(f)->pMethods->xWrite(realOf(f), buffer, amount, offset));
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) {
    forgetLook();
    if (asLayerFile(f)->database && !engineOpGoesOn(platform::FileOp::Truncate))
        return noted(SQLITE_IOERR_TRUNCATE);
    errno = 0;
    return noted(realOf(f)->pMethods->xTruncate(realOf(f), size));
}
int fileSync(sqlite3_file* f, int flags) {
    forgetLook();
    // The usual layer syncs by itself, not through its system calls.
    if (!call::goesOn(platform::SystemCall::Sync)) return noted(SQLITE_IOERR_FSYNC);
    errno = 0;
    return noted(realOf(f)->pMethods->xSync(realOf(f), flags));
}
// Asked between a look and the open that follows it: the look is kept.
int fileSize(sqlite3_file* f, sqlite3_int64* size) {
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int fileLock(sqlite3_file* f, int level) {
    forgetLook();
    LayerFile* file = asLayerFile(f);
    // Nothing is written on what the engine read under a lock that broke
    // meanwhile: it lets go of that lock first, and reads anew.
    if (file->sharedBroken && level > SQLITE_LOCK_SHARED) return SQLITE_IOERR_LOCK;
    return file->real->pMethods->xLock(file->real, level);
}

// How often a lock the usual layer failed to step down is dropped and
// taken anew before the layer leaves it to the engine's next step.
constexpr int kLockTries = 3;

// Steps the database's lock down to level (SHARED or none) where the usual
// layer failed to (a network file system's lock service may fail any
// call), so that the file holds no stronger lock than the engine believes
// and the usual layer counts what the system holds.
//
// The step to SHARED ends a commit or a rollback whose journal is settled
// already: a save it ends is stored, and is said stored; its failure is no
// failure of the save. The lock is dropped whole instead (every byte let
// go; the usual layer counts it dropped even where the system failed that)
// and SHARED taken anew, a few times over. A step to none that failed is
// taken again, after SHARED is taken anew where the usual layer counts the
// lock dropped, so that the system is asked to let go once more.
//
// Where the system keeps failing, a write lock the usual layer still
// counts held stays held as it knows it (so that the engine's next step
// down, at the end of its read, asks again; the close lets go of all).
// Between the drop and the new SHARED another installation may have
// written: a SHARED lock not had again, or had again over a database whose
// version bytes (its change counter among them) differ from the commit's,
// or cannot be read, is remembered as broken (sharedBroken). Nothing is
// read from the file or written on it until the engine lets go of it; its
// next read takes a new lock and finds the database changed.
int stepDown(LayerFile* file, int level) {
    sqlite3_file* real = file->real;
    const auto unlock = [real](int to) { return real->pMethods->xUnlock(real, to); };
    const auto lock = [real](int to) { return real->pMethods->xLock(real, to); };
    int rc = unlock(level);
    if (rc == SQLITE_OK || !file->database) return rc;
    if (level == SQLITE_LOCK_NONE) {
        for (int attempt = 0; attempt < kLockTries && rc != SQLITE_OK; ++attempt) {
            lock(SQLITE_LOCK_SHARED);
            rc = unlock(SQLITE_LOCK_NONE);
        }
        return rc;
    }
    const auto version = [real](std::array<char, 16>& bytes) {
        const int read = real->pMethods->xRead(real, bytes.data(), int(bytes.size()), 24);
        return read == SQLITE_OK || read == SQLITE_IOERR_SHORT_READ;
    };
    std::array<char, 16> before{};
    std::array<char, 16> after{};
    const bool known = version(before);
    bool taken = false;
    for (int attempt = 0; attempt < kLockTries; ++attempt) {
        const bool dropped = unlock(SQLITE_LOCK_NONE) == SQLITE_OK;
        taken = lock(SQLITE_LOCK_SHARED) == SQLITE_OK;
        if (dropped && taken) break;
    }
    file->sharedBroken = !taken || !known || !version(after) || after != before;
    return SQLITE_OK;
}

int fileUnlock(sqlite3_file* f, int level) {
    forgetLook();
    LayerFile* file = asLayerFile(f);
    if (level == SQLITE_LOCK_NONE) file->sharedBroken = false;
    return stepDown(file, level);
}
int fileCheckReservedLock(sqlite3_file* f, int* out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int fileControl(sqlite3_file* f, int op, void* arg) {
    forgetLook();
    const LayerFile* file = asLayerFile(f);
    const int rc = file->real->pMethods->xFileControl(file->real, op, arg);
    if (op == SQLITE_FCNTL_HAS_MOVED && rc == SQLITE_OK && file->database) {
        // The engine writes no more once the database's name reaches
        // another file (another member renamed a database over it): said
        // as the rule says it. Judged by the file at the name, not only by
        // its number; a look that fails tells nothing here (the journal's
        // open judges the database again).
        int& moved = *static_cast<int*>(arg);
        struct stat st {};
        if (call::statusAt(AT_FDCWD, file->path, &st) == 0)
            moved = Identity{st.st_dev, st.st_ino} == file->identity ? 0 : 1;
        else
            moved = errno == ENOENT ? 1 : 0;
        if (moved != 0) refuse(notTheOpenedDatabase(placeOf(file->path).name));
    }
    return rc;
}
int fileSectorSize(sqlite3_file* f) {
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int fileDeviceCharacteristics(sqlite3_file* f) {
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
int dbShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    forgetLook();
    // The engine opens the shared memory itself, inside this call.
    const LayerFile* db = asLayerFile(f);
    Opening o;
    o.databasePath = db->path;
    o.side = Side::SharedMemory;
    o.database = db;
    const OpeningScope scope(o);
    return db->real->pMethods->xShmMap(db->real, page, size, extend, out);
}
int dbShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void dbShmBarrier(sqlite3_file* f) {
    realOf(f)->pMethods->xShmBarrier(realOf(f));
}
int dbShmUnmap(sqlite3_file* f, int deleteFlag) {
    forgetLook();
    // ... and removes it by its name, inside this one.
    const LayerFile* db = asLayerFile(f);
    Opening o;
    o.databasePath = db->path;
    o.side = Side::SharedMemory;
    o.database = db;
    o.removing = true;
    const OpeningScope scope(o);
    return db->real->pMethods->xShmUnmap(db->real, deleteFlag);
}
int dbFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    if (asLayerFile(f)->sharedBroken) {
        // Read as a read would be: refused.
        *out = nullptr;
        return SQLITE_OK;
    }
    return realOf(f)->pMethods->xFetch(realOf(f), offset, amount, out);
}
int dbUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return realOf(f)->pMethods->xUnfetch(realOf(f), offset, page);
}

// One table per version of the engine's own, so that the engine asks only
// what the file below can answer; a journal or log answers the first.
sqlite3_io_methods databaseMethods[4];

const sqlite3_io_methods* databaseMethodsFor(const sqlite3_io_methods* real) {
    const int version = std::clamp(real->iVersion, 1, 3);
    return &databaseMethods[version];
}

// ------------------------------------------------------------ the layer's calls

// Opens the file below at path into file, ours in front of it.
int openWrapped(const char* path, sqlite3_file* file, int flags, int* outFlags, Opening& o, bool database) {
    LayerFile* mine = asLayerFile(file);
    mine->real = reinterpret_cast<sqlite3_file*>(mine + 1);
    mine->real->pMethods = nullptr;
    mine->path = path;
    mine->identity = Identity{};
    mine->database = database;
    mine->sharedBroken = false;
    int rc;
    {
        const OpeningScope scope(o);
        rc = below->xOpen(below, path, mine->real, flags, outFlags);
    }
    if (rc != SQLITE_OK) {
        if (mine->real->pMethods) mine->real->pMethods->xClose(mine->real);
        mine->real->pMethods = nullptr;
    }
    return rc;
}

int openDatabase(const char* path, sqlite3_file* file, int flags, int* outFlags) {
    Opening o;
    o.databasePath = path;
    LayerFile* db = asLayerFile(file);
    const int rc = openWrapped(path, file, flags, outFlags, o, true);
    const auto fail = [&](int code) {
        if (db->real->pMethods) db->real->pMethods->xClose(db->real);
        db->real->pMethods = nullptr;
        return code;
    };
    if (rc != SQLITE_OK) return rc;
    if (!o.opened) {
        // The engine took again a descriptor it kept of this very file from
        // a connection closed before (judged at its own open): the file at
        // the name, which it has just found there.
        const platform::Entry e = entryAt(path);
        // An entry that could not be looked at is no file found there.
        const QString problem = e.kind == platform::EntryKind::Unreadable ? unreadableWords(e.error)
                                : e.exists()                              ? entryWords(e)
                                                                          : unreadableWords();
        if (!problem.isEmpty()) {
            refuse(fileProblem(problem));
            return fail(SQLITE_CANTOPEN);
        }
        o.opened = Identity{e.device, ino_t(e.inode)};
    }
    db->identity = *o.opened;
    {
        const std::lock_guard<std::mutex> lock(openDatabasesMutex);
        openDatabases.push_back(db);
    }
    file->pMethods = databaseMethodsFor(db->real->pMethods);
    return rc;
}

int layerOpen(sqlite3_vfs*, const char* path, sqlite3_file* file, int flags, int* outFlags) {
    std::optional<Looked> look = std::move(looked);
    looked.reset();
    const int type = flags & 0x0FFF00;
    if (path == nullptr ||
        (type != SQLITE_OPEN_MAIN_DB && type != SQLITE_OPEN_MAIN_JOURNAL && type != SQLITE_OPEN_WAL)) {
        // Temporary files, which have no name in any folder: the engine's own.
        return below->xOpen(below, path, file, flags, outFlags);
    }
    file->pMethods = nullptr;
    if (systemOpen == nullptr) {
        // Without the open of our own nothing could be judged.
        refuse(fileProblem(unreadableWords()));
        return SQLITE_CANTOPEN;
    }
    if (type == SQLITE_OPEN_MAIN_DB) return openDatabase(path, file, flags, outFlags);
    const Side side = type == SQLITE_OPEN_MAIN_JOURNAL ? Side::Journal : Side::Log;
    const std::string_view named(path);
    const std::string_view suffix = suffixOf(side);
    if (named.size() <= suffix.size() || named.substr(named.size() - suffix.size()) != suffix) {
        refuse(sideProblem(side, QFile::decodeName(path), unreadableWords()));
        return SQLITE_CANTOPEN;
    }
    Opening o;
    o.databasePath = named.substr(0, named.size() - suffix.size());
    o.side = side;
    o.forWriting = (flags & SQLITE_OPEN_READWRITE) != 0;
    if (look && look->path() == named) {
        o.looked.emplace(std::move(*look));
        o.afterLook = true;
    }
#ifdef MIRUSOKA_TEST_HOOKS
    // A journal or log made now is a step a test may cut.
    if ((flags & SQLITE_OPEN_CREATE) != 0 && countedScopes > 0 && !entryAt(path).exists() &&
        !engineOpGoesOn(platform::FileOp::Create))
        return SQLITE_CANTOPEN;
#endif
    const int rc = openWrapped(path, file, flags, outFlags, o, false);
    if (rc != SQLITE_OK) return rc;
    if (o.heldCopy >= 0) hold(path, std::exchange(o.heldCopy, -1));
    file->pMethods = &databaseMethods[0];
    return rc;
}

// The removal of a journal the engine is done with, the commit of a save
// or the end of a rollback: made idle through the descriptor held since
// its open, wherever its name went, and only then its name removed, where
// it still is that file. Said done only once no one can play it back;
// otherwise it stays as it was, for the next read to play back.
int retireJournal(const HeldJournal& held, const char* path, int syncDir) {
    const Descriptor fd(held.fd);
    if (!makeIdle(fd.get(), (syncDir & 1) != 0)) return SQLITE_IOERR_DELETE;
    removeNameOf(fd.get(), path, syncDir);
    return SQLITE_OK;
}

int layerDelete(sqlite3_vfs*, const char* path, int syncDir) {
    forgetLook();
    if (!engineOpGoesOn(platform::FileOp::Remove)) return SQLITE_IOERR_DELETE;
    const std::optional<Side> side = path ? sideOfName(path) : std::nullopt;
    if (!side || *side == Side::SharedMemory) return below->xDelete(below, path, syncDir);
    if (*side == Side::Journal) {
        if (const std::optional<HeldJournal> held = takeHeld(path))
            return retireJournal(*held, path, syncDir);
    }
    // One the engine removes without having opened it (beside an empty
    // database, say): judged first, and said removed only where it was.
    Opening o;
    const std::string_view named(path);
    o.databasePath = named.substr(0, named.size() - std::strlen(suffixOf(*side)));
    o.side = side;
    o.removing = true;
    const Place place = placeOf(path);
    const Folder folder(place.folder.constData());
    if (folder.fd() < 0) return SQLITE_IOERR_DELETE;
    switch (judgedRemove(folder.fd(), place.name, *side, o.databaseRule(), false)) {
    case Removal::Removed:
        if ((syncDir & 1) != 0 && call::sync(folder.fd()) != 0) return SQLITE_IOERR_DIR_FSYNC;
        return SQLITE_OK;
    case Removal::Missing:
        return SQLITE_IOERR_DELETE_NOENT;
    case Removal::NotOurs:
    case Removal::Kept:
    case Removal::Refused:
    case Removal::Failed:
        break;
    }
    return SQLITE_IOERR_DELETE;
}

// Whether a journal or log stands beside a database, as the engine asks
// before it opens one (a journal to play back, a log): answered by the
// very file the open that follows will take, opened and judged now, or by
// its refusal. So a file swapped in for the look and out before the open
// is never followed by one made new in its place, and a log refused at
// its look is not "there" to make one for. A look that fails tells
// nothing, and says so.
int layerAccess(sqlite3_vfs*, const char* path, int flags, int* out) {
    forgetLook();
    const std::optional<Side> side =
        path != nullptr && flags == SQLITE_ACCESS_EXISTS ? sideOfName(path) : std::nullopt;
    if (!side || *side == Side::SharedMemory) return below->xAccess(below, path, flags, out);
    *out = 0;
    {
        // Nearly always missing: said so without judging anything (the
        // engine's path to the folder has no link in it).
        struct stat st {};
        if (call::statusAt(AT_FDCWD, path, &st) != 0)
            return errno == ENOENT ? SQLITE_OK : SQLITE_IOERR_ACCESS;
    }
    const Place place = placeOf(path);
    Opening o;
    const std::string_view named(path);
    o.databasePath = named.substr(0, named.size() - std::strlen(suffixOf(*side)));
    o.side = side;
    bool writable = true;
    int fd = judgedOpen(o, path, O_RDWR, 0);
    if (fd < 0 && (errno == EACCES || errno == EROFS) && o.refusal.isEmpty()) {
        writable = false;
        fd = judgedOpen(o, path, O_RDONLY, 0);
    }
    if (fd < 0) {
        if (o.refusal.isEmpty()) {
            if (errno == ENOENT) return SQLITE_OK;
            if (errno != EACCES) return SQLITE_IOERR_ACCESS;
            // There, and not for this user to read: no file to take.
            o.refusal = sideProblem(*side, QFile::decodeName(place.name), unreadableWords());
            refuse(o.refusal);
        }
        *out = 1;
        looked.emplace(std::string(named), o.refusal);
        return SQLITE_OK;
    }
    // As the usual layer counts it: an empty file is none.
    if (S_ISREG(o.acceptedStatus.st_mode) && o.acceptedStatus.st_size == 0) {
        ::close(fd);
        return SQLITE_OK;
    }
    *out = 1;
    looked.emplace(std::string(named), fd, writable, o.acceptedGroup, o.databaseStatus);
    return SQLITE_OK;
}
int layerFullPathname(sqlite3_vfs*, const char* path, int size, char* out) {
    const int rc = below->xFullPathname(below, path, size, out);
    // The engine refuses a path through a link before it opens anything: a
    // link at the database's own name is said as the rule says it.
    if (rc == SQLITE_OK_SYMLINK) {
        const QString problem = databaseEntryProblem(entryAt(path));
        if (!problem.isEmpty()) refuse(fileProblem(problem));
    }
    return rc;
}
void* layerDlOpen(sqlite3_vfs*, const char* path) {
    return below->xDlOpen(below, path);
}
void layerDlError(sqlite3_vfs*, int size, char* out) {
    below->xDlError(below, size, out);
}
void (*layerDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return below->xDlSym(below, handle, symbol);
}
void layerDlClose(sqlite3_vfs*, void* handle) {
    below->xDlClose(below, handle);
}
int layerRandomness(sqlite3_vfs*, int size, char* out) {
    return below->xRandomness(below, size, out);
}
int layerSleep(sqlite3_vfs*, int microseconds) {
    return below->xSleep(below, microseconds);
}
int layerCurrentTime(sqlite3_vfs*, double* out) {
    return below->xCurrentTime(below, out);
}
int layerGetLastError(sqlite3_vfs*, int size, char* out) {
    return below->xGetLastError(below, size, out);
}
int layerCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return below->xCurrentTimeInt64(below, out);
}
int layerSetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
    return below->xSetSystemCall(below, name, call);
}
sqlite3_syscall_ptr layerGetSystemCall(sqlite3_vfs*, const char* name) {
    return below->xGetSystemCall(below, name);
}
const char* layerNextSystemCall(sqlite3_vfs*, const char* name) {
    return below->xNextSystemCall(below, name);
}

// Puts our call in place of the usual layer's system call of that name;
// the usual one, or nothing when it cannot.
template <typename Call> Call replaceSystemCall(const char* name, Call ours) {
    if (below->iVersion < 3 || below->xGetSystemCall == nullptr || below->xSetSystemCall == nullptr)
        return nullptr;
    const auto usual = reinterpret_cast<Call>(below->xGetSystemCall(below, name));
    if (usual == nullptr ||
        below->xSetSystemCall(below, name, reinterpret_cast<sqlite3_syscall_ptr>(ours)) != SQLITE_OK)
        return nullptr;
    return usual;
}

#ifdef MIRUSOKA_TEST_HOOKS
template <int Slot, platform::SystemCall Kind, typename Call> void inject(const char* name) {
    using Passed = Injected<Slot, Kind, Call>;
    Passed::usual = replaceSystemCall<Call>(name, &Passed::pass);
}

// Every system call on files the usual layer makes through its table,
// beside the open and removal the layer judges.
void injectSystemCalls() {
    using platform::SystemCall;
    using StatCall = int (*)(const char*, struct stat*);
    using ReadCall = ssize_t (*)(int, void*, size_t);
    using WriteCall = ssize_t (*)(int, const void*, size_t);
    using ReadAtCall = ssize_t (*)(int, void*, size_t, off_t);
    using WriteAtCall = ssize_t (*)(int, const void*, size_t, off_t);
    inject<0, SystemCall::Close, int (*)(int)>("close");
    inject<1, SystemCall::Look, int (*)(const char*, int)>("access");
    inject<2, SystemCall::Look, StatCall>("stat");
    inject<3, SystemCall::Look, StatCall>("lstat");
    inject<4, SystemCall::Look, int (*)(int, struct stat*)>("fstat");
    inject<5, SystemCall::Truncate, int (*)(int, off_t)>("ftruncate");
    inject<6, SystemCall::Read, ReadCall>("read");
    inject<7, SystemCall::Read, ReadAtCall>("pread");
    inject<8, SystemCall::Read, ReadAtCall>("pread64");
    inject<9, SystemCall::Write, WriteCall>("write");
    inject<10, SystemCall::Write, WriteAtCall>("pwrite");
    inject<11, SystemCall::Write, WriteAtCall>("pwrite64");
    inject<12, SystemCall::MakeFolder, int (*)(const char*, mode_t)>("mkdir");
    usualFcntl = replaceSystemCall<FcntlCall>("fcntl", passFcntl);
}
#endif

void fillMethods(sqlite3_io_methods& m, int version) {
    m = sqlite3_io_methods{};
    m.iVersion = version;
    m.xClose = fileClose;
    m.xRead = fileRead;
    m.xWrite = fileWrite;
    m.xTruncate = fileTruncate;
    m.xSync = fileSync;
    m.xFileSize = fileSize;
    m.xLock = fileLock;
    m.xUnlock = fileUnlock;
    m.xCheckReservedLock = fileCheckReservedLock;
    m.xFileControl = fileControl;
    m.xSectorSize = fileSectorSize;
    m.xDeviceCharacteristics = fileDeviceCharacteristics;
    if (version >= 2) {
        m.xShmMap = dbShmMap;
        m.xShmLock = dbShmLock;
        m.xShmBarrier = dbShmBarrier;
        m.xShmUnmap = dbShmUnmap;
    }
    if (version >= 3) {
        m.xFetch = dbFetch;
        m.xUnfetch = dbUnfetch;
    }
}

void registerLayer() {
    below = sqlite3_vfs_find(nullptr);
    // The calls every open and removal of the database's files goes
    // through; the open last, so that nothing is opened by it before the
    // others are in place.
    systemFchmod = replaceSystemCall<ChmodCall>("fchmod", layerSystemFchmod);
    systemUnlink = replaceSystemCall<UnlinkCall>("unlink", layerSystemUnlink);
#ifdef MIRUSOKA_TEST_HOOKS
    injectSystemCalls();
#endif
    if (systemFchmod != nullptr && systemUnlink != nullptr)
        systemOpen = replaceSystemCall<OpenCall>("open", layerSystemOpen);
    // [0]: a journal's or log's, which needs the first version only.
    fillMethods(databaseMethods[0], 1);
    for (int version = 1; version <= 3; ++version)
        fillMethods(databaseMethods[version], version);
    layer = sqlite3_vfs{};
    layer.iVersion = std::min(below->iVersion, 3);
    layer.szOsFile = int(sizeof(LayerFile)) + below->szOsFile;
    layer.mxPathname = below->mxPathname;
    layer.zName = "mirusoka";
    layer.xOpen = layerOpen;
    layer.xDelete = layerDelete;
    layer.xAccess = layerAccess;
    layer.xFullPathname = layerFullPathname;
    layer.xDlOpen = layerDlOpen;
    layer.xDlError = layerDlError;
    layer.xDlSym = layerDlSym;
    layer.xDlClose = layerDlClose;
    layer.xRandomness = layerRandomness;
    layer.xSleep = layerSleep;
    layer.xCurrentTime = layerCurrentTime;
    layer.xGetLastError = layerGetLastError;
    if (layer.iVersion >= 2) layer.xCurrentTimeInt64 = layerCurrentTimeInt64;
    if (layer.iVersion >= 3) {
        layer.xSetSystemCall = layerSetSystemCall;
        layer.xGetSystemCall = layerGetSystemCall;
        layer.xNextSystemCall = layerNextSystemCall;
    }
    sqlite3_vfs_register(&layer, 0);
}

} // namespace

#ifdef MIRUSOKA_TEST_HOOKS
EngineFileOpsCounted::EngineFileOpsCounted() {
    ++countedScopes;
}
EngineFileOpsCounted::~EngineFileOpsCounted() {
    --countedScopes;
}
#endif

const char* engineFileLayer() {
    static std::once_flag once;
    std::call_once(once, registerLayer);
    return layer.zName;
}

QString databaseEntryProblem(const platform::Entry& e) {
    return entryWords(e);
}

QString sideFileProblem(int folder, const QString& database, const QString& side, QString* unplayable,
                        bool* hot) {
    if (hot != nullptr) *hot = false;
    const QByteArray sideName = QFile::encodeName(side);
    const Side kind = sideOfName(std::string_view(sideName.constData(), std::size_t(sideName.size())))
                          .value_or(Side::Journal);
    struct stat db {};
    const bool databaseThere =
        ::fstatat(folder, QFile::encodeName(database).constData(), &db, AT_SYMLINK_NOFOLLOW) == 0;
    // Nothing is written beside a database that reaches another file: its
    // journal would be played into that file too.
    if (databaseThere) {
        const QString own = entryWords(platform::entryOf(db));
        if (!own.isEmpty()) return fileProblem(own);
    }
    const Descriptor fd(
        ::openat(folder, sideName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0) {
        const int error = errno;
        if (error == ENOENT) return QString();
        const QString words = failedOpenWords(folder, sideName.constData(), error);
        if (!words.isEmpty()) return sideProblem(kind, side, words);
        // One this user may not read is named by what its entry says; the
        // engine cannot open it either.
        if (error != EACCES || ::fstatat(folder, sideName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return sideProblem(kind, side, unreadableWords(error != EACCES ? error : errno));
        if (hot != nullptr) *hot = true;
    } else if (::fstat(fd.get(), &st) != 0) {
        return sideProblem(kind, side, unreadableWords(errno));
    } else if (nameless(st)) {
        // Gone from the name since it was opened: as a missing one.
        return QString();
    } else if (hot != nullptr) {
        *hot = mayBeHot(fd.get(), st);
    }
    if (!databaseThere) {
        const QString words = entryWords(platform::entryOf(st));
        // Without a database to judge it by, no writer of one left it.
        return sideProblem(kind, side, words.isEmpty() ? kForeignJournal : words);
    }
    const QString problem = judgeSide(fd.get(), st, db, kind, side, Narrowing::Assume, false);
    if (!problem.isEmpty()) return problem;
    if (unplayable != nullptr && kind == Side::Journal && !thisUserMayWrite(st))
        *unplayable = notPlayableBy(st, side);
    return QString();
}

bool removeIdleJournalOf(const char* databasePath) {
    const QByteArray journal = QByteArray(databasePath) + suffixOf(Side::Journal);
    const Place place = placeOf(journal.constData());
    const Folder folder(place.folder.constData());
    if (folder.fd() < 0) return false;
    Opening o;
    o.databasePath = databasePath;
    o.side = Side::Journal;
    return judgedRemove(folder.fd(), place.name, Side::Journal, o.databaseRule(), true) == Removal::Removed;
}

QString refusedFileCause(int code) {
    if (!refused.isEmpty()) return refused;
    return (code & 0xFF) == SQLITE_CANTOPEN ? notPlayable : QString();
}

int failedCallError() {
    return failedCall;
}

void forgetRefusedFile() {
    if (!refused.isEmpty()) refused.clear();
    if (!notPlayable.isEmpty()) notPlayable.clear();
    failedCall = 0;
}

} // namespace store
