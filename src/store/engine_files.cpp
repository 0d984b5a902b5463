#include "store/engine_files.h"

#include "platform/file_faults.h"
#include "store/engine_file_rule.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <sqlite3.h>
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

// The database file: the engine's own, and what it is, for the files
// beside it.
struct DatabaseFile {
    sqlite3_file base;
    sqlite3_file* real; // right behind this
    const char* path;   // the engine keeps it until the file is closed
    Identity identity;  // the file that was judged and opened
};

// The database files the engine has open, for the files beside them.
std::mutex openDatabasesMutex;
std::vector<const DatabaseFile*> openDatabases;

// The file is one the engine has open as the database at path.
bool openAs(std::string_view path, const Identity& file) {
    const std::lock_guard<std::mutex> lock(openDatabasesMutex);
    return std::any_of(openDatabases.begin(), openDatabases.end(),
                       [&](const DatabaseFile* db) { return db->identity == file && path == db->path; });
}

// A file of a database this layer is opening or removing on this thread,
// inside a call to the engine's usual layer: the database itself, or a
// file beside it. Only a call for exactly its path is judged.
struct Opening {
    std::string_view databasePath;          // as the engine names the database
    std::optional<Side> side;               // the database itself when none
    const DatabaseFile* database = nullptr; // the one it serves, where known
    bool removing = false;                  // a removal, not an open
    // The outcome: the database opened (its file), or the side file
    // accepted (its descriptor, its group and the database's status, so
    // that the engine's own change of its access bits keeps to the rule).
    std::optional<Identity> opened;
    int accepted = -1;
    gid_t acceptedGroup = 0;
    struct stat databaseStatus {};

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
int refusedCall(const QString& why) {
    refuse(why);
    errno = EISDIR;
    return -1;
}

// Opens the file of the opening as the engine asks (flags, mode), judged by
// its descriptor before the engine reads or writes a byte. The name is
// opened relative to its folder, never following a link and never
// blocking (a pipe or a device); a missing one asked for is made new, and
// made the database's. A refusal closes what was opened.
int judgedOpen(Opening& o, const char* path, int flags, int mode) {
    const Place place = placeOf(path);
    const Folder folder(place.folder.constData());
    if (folder.fd() < 0) return -1;
    const QString name = QFile::decodeName(place.name);
    const auto problemOf = [&](const QString& words) {
        return o.side ? sideProblem(*o.side, name, words) : fileProblem(words);
    };
    struct stat database {};
    if (o.side) {
        const QByteArray databaseName = place.name.chopped(qsizetype(std::strlen(suffixOf(*o.side))));
        const QString problem =
            judgeDatabaseBeside(folder.fd(), databaseName, *o.side, name, o.databaseRule(), database);
        if (!problem.isEmpty()) return refusedCall(problem);
    }
    const int asked = (flags & ~(O_CREAT | O_EXCL)) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = -1;
    bool created = false;
    if ((flags & O_CREAT) == 0) {
        fd = ::openat(folder.fd(), place.name.constData(), asked);
    } else {
        // Made new where it is missing, never opened over what stands
        // there; what stands there is opened as it is. A journal is missing
        // at nearly every save and a database there at nearly every open:
        // each is tried first as it most likely is. A name made or removed
        // between two tries is tried the other way, a few times.
        bool make = o.side.has_value();
        for (int attempt = 0; attempt < 16; ++attempt, make = !make) {
            fd = ::openat(folder.fd(), place.name.constData(), make ? asked | O_CREAT | O_EXCL : asked, mode);
            if (fd >= 0) {
                created = make;
                break;
            }
            if (errno != (make ? EEXIST : ENOENT)) break;
        }
    }
    if (fd < 0) {
        const int error = errno;
        const QString words =
            error == EEXIST ? unreadableWords() : failedOpenWords(folder.fd(), place.name.constData(), error);
        if (words.isEmpty()) {
            errno = error;
            return -1;
        }
        return refusedCall(problemOf(words));
    }
    Descriptor opened(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return refusedCall(problemOf(unreadableWords()));
    if (!o.side) {
        const QString kind = entryWords(platform::entryOf(st));
        if (!kind.isEmpty()) return refusedCall(fileProblem(kind));
        o.opened = Identity{st.st_dev, st.st_ino};
    } else {
        const QString problem = judgeSide(fd, st, database, *o.side, name, Narrowing::Apply, created);
        if (!problem.isEmpty()) return refusedCall(problem);
        if (*o.side == Side::Journal && !thisUserMayWrite(st)) notPlayable = notPlayableBy(st, name);
        o.accepted = fd;
        o.acceptedGroup = st.st_gid;
        o.databaseStatus = database;
    }
    // Taken: reads and writes wait as the engine expects.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        return refusedCall(problemOf(unreadableWords()));
    return opened.release();
}

// What became of a removal of a file beside a database. NotOurs: what
// stands at the name is refused by the rule, so it is no file the engine
// made or took there.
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
    const Descriptor fd(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return Removal::Missing;
        const QString words = failedOpenWords(folder, name.constData(), errno);
        refuse(sideProblem(side, shown, words.isEmpty() ? unreadableWords() : words));
        return Removal::NotOurs;
    }
    struct stat st {};
    problem = ::fstat(fd.get(), &st) != 0
                  ? sideProblem(side, shown, unreadableWords())
                  : judgeSide(fd.get(), st, database, side, shown, Narrowing::Apply, false);
    if (!problem.isEmpty()) {
        refuse(problem);
        return Removal::NotOurs;
    }
    if (onlyIdle && mayBeHot(fd.get(), st)) return Removal::Kept;
    if (::unlinkat(folder, name.constData(), 0) != 0)
        return errno == ENOENT ? Removal::Missing : Removal::Failed;
    return Removal::Removed;
}

// ------------------------------------------------------------ system calls

int layerSystemOpen(const char* path, int flags, int mode) {
    Opening* o = opening;
    if (o == nullptr || o->removing || !o->isFor(path)) return systemOpen(path, flags, mode);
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
    if (o == nullptr || !o->removing || !o->isFor(path)) return systemUnlink(path);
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

// ------------------------------------------------------------ the database file

DatabaseFile* asDatabase(sqlite3_file* f) {
    return reinterpret_cast<DatabaseFile*>(f);
}
sqlite3_file* realOf(sqlite3_file* f) {
    return asDatabase(f)->real;
}

int dbClose(sqlite3_file* f) {
    DatabaseFile* db = asDatabase(f);
    {
        const std::lock_guard<std::mutex> lock(openDatabasesMutex);
        openDatabases.erase(std::remove(openDatabases.begin(), openDatabases.end(), db), openDatabases.end());
    }
    sqlite3_file* real = db->real;
    const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    real->pMethods = nullptr;
    return rc;
}
int dbRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return realOf(f)->pMethods->xRead(realOf(f), buffer, amount, offset);
}
int dbWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    if (!engineOpGoesOn(platform::FileOp::Write)) return SQLITE_IOERR_WRITE;
    return realOf(f)->pMethods->xWrite(realOf(f), buffer, amount, offset);
}
int dbTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (!engineOpGoesOn(platform::FileOp::Truncate)) return SQLITE_IOERR_TRUNCATE;
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int dbSync(sqlite3_file* f, int flags) {
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int dbFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int dbLock(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xLock(realOf(f), level);
}
int dbUnlock(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int dbCheckReservedLock(sqlite3_file* f, int* out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int dbFileControl(sqlite3_file* f, int op, void* arg) {
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int dbSectorSize(sqlite3_file* f) {
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int dbDeviceCharacteristics(sqlite3_file* f) {
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
int dbShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    // The engine opens the shared memory itself, inside this call.
    const DatabaseFile* db = asDatabase(f);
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
    // ... and removes it by its name, inside this one.
    const DatabaseFile* db = asDatabase(f);
    Opening o;
    o.databasePath = db->path;
    o.side = Side::SharedMemory;
    o.database = db;
    o.removing = true;
    const OpeningScope scope(o);
    return db->real->pMethods->xShmUnmap(db->real, deleteFlag);
}
int dbFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return realOf(f)->pMethods->xFetch(realOf(f), offset, amount, out);
}
int dbUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return realOf(f)->pMethods->xUnfetch(realOf(f), offset, page);
}

// One table per version of the engine's own, so that the engine asks only
// what the file below can answer.
sqlite3_io_methods databaseMethods[4];

const sqlite3_io_methods* databaseMethodsFor(const sqlite3_io_methods* real) {
    const int version = std::clamp(real->iVersion, 1, 3);
    return &databaseMethods[version];
}

// ------------------------------------------------------------ the layer's calls

int openDatabase(const char* path, sqlite3_file* file, int flags, int* outFlags) {
    DatabaseFile* db = asDatabase(file);
    db->real = reinterpret_cast<sqlite3_file*>(db + 1);
    db->real->pMethods = nullptr;
    db->path = path;
    Opening o;
    o.databasePath = path;
    int rc;
    {
        const OpeningScope scope(o);
        rc = below->xOpen(below, path, db->real, flags, outFlags);
    }
    const auto fail = [&](int code) {
        if (db->real->pMethods) db->real->pMethods->xClose(db->real);
        db->real->pMethods = nullptr;
        return code;
    };
    if (rc != SQLITE_OK) return fail(rc);
    if (!o.opened) {
        // The engine took again a descriptor it kept of this very file from
        // a connection closed before (judged at its own open): the file at
        // the name, which it has just found there.
        const platform::Entry e = entryAt(path);
        const QString problem = e.exists() ? entryWords(e) : unreadableWords();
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
    const OpeningScope scope(o);
#ifdef MIRUSOKA_TEST_HOOKS
    // A journal or log made now is a step a test may cut.
    if ((flags & SQLITE_OPEN_CREATE) != 0 && countedScopes > 0 && !entryAt(path).exists() &&
        !engineOpGoesOn(platform::FileOp::Create))
        return SQLITE_CANTOPEN;
#endif
    // The file below fills this one: nothing of ours is needed after.
    return below->xOpen(below, path, file, flags, outFlags);
}

int layerDelete(sqlite3_vfs*, const char* path, int syncDir) {
    if (!engineOpGoesOn(platform::FileOp::Remove)) return SQLITE_IOERR_DELETE;
    const std::optional<Side> side = path ? sideOfName(path) : std::nullopt;
    if (!side || *side == Side::SharedMemory) return below->xDelete(below, path, syncDir);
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
        if ((syncDir & 1) != 0 && ::fsync(folder.fd()) != 0) return SQLITE_IOERR_DIR_FSYNC;
        return SQLITE_OK;
    case Removal::Missing:
        return SQLITE_IOERR_DELETE_NOENT;
    case Removal::NotOurs:
        // Someone put another file over the journal's name: the journal the
        // engine made there is gone from it, which is all a commit's removal
        // of it does, so the save is stored and said so. That file stays,
        // and every later open of the name refuses it, naming it. (A log
        // beside an empty database is removed before the engine reads: it
        // stays refused, so that nothing is written beside it.)
        if (*side == Side::Journal) return SQLITE_OK;
        break;
    case Removal::Kept:
    case Removal::Refused:
    case Removal::Failed:
        break;
    }
    return SQLITE_IOERR_DELETE;
}
// Whether a file beside a database is there, as the engine asks before it
// opens one (a journal to play back, a log): what the name gives when
// opened is looked at and judged, so that a file swapped in for the look
// and out before the open is still named as the cause of what fails.
int layerAccess(sqlite3_vfs*, const char* path, int flags, int* out) {
    const int rc = below->xAccess(below, path, flags, out);
    const std::optional<Side> side =
        path != nullptr && flags == SQLITE_ACCESS_EXISTS ? sideOfName(path) : std::nullopt;
    if (rc != SQLITE_OK || *out == 0 || !side) return rc;
    const Place place = placeOf(path);
    const Folder folder(place.folder.constData());
    if (folder.fd() < 0) return rc;
    const QString shown = QFile::decodeName(place.name);
    const Descriptor fd(
        ::openat(folder.fd(), place.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0) {
        // Gone meanwhile: not there. Anything else the open will say.
        if (errno == ENOENT) *out = 0;
        const QString words = failedOpenWords(folder.fd(), place.name.constData(), errno);
        if (!words.isEmpty()) refuse(sideProblem(*side, shown, words));
        return rc;
    }
    if (::fstat(fd.get(), &st) != 0) return rc;
    // As the usual layer counts it: an empty file is none.
    *out = !S_ISREG(st.st_mode) || st.st_size > 0 ? 1 : 0;
    if (*out == 0) return rc;
    Opening o;
    const std::string_view named(path);
    o.databasePath = named.substr(0, named.size() - std::strlen(suffixOf(*side)));
    o.side = side;
    struct stat database {};
    const QByteArray databaseName = place.name.chopped(qsizetype(std::strlen(suffixOf(*side))));
    QString problem =
        judgeDatabaseBeside(folder.fd(), databaseName, *side, shown, o.databaseRule(), database);
    if (problem.isEmpty())
        problem = judgeSide(fd.get(), st, database, *side, shown, Narrowing::Assume, false);
    if (!problem.isEmpty()) refuse(problem);
    return rc;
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

void registerLayer() {
    below = sqlite3_vfs_find(nullptr);
    // The calls every open and removal of the database's files goes
    // through; the open last, so that nothing is opened by it before the
    // others are in place.
    systemFchmod = replaceSystemCall<ChmodCall>("fchmod", layerSystemFchmod);
    systemUnlink = replaceSystemCall<UnlinkCall>("unlink", layerSystemUnlink);
    if (systemFchmod != nullptr && systemUnlink != nullptr)
        systemOpen = replaceSystemCall<OpenCall>("open", layerSystemOpen);
    for (int version = 1; version <= 3; ++version) {
        sqlite3_io_methods& m = databaseMethods[version];
        m = sqlite3_io_methods{};
        m.iVersion = version;
        m.xClose = dbClose;
        m.xRead = dbRead;
        m.xWrite = dbWrite;
        m.xTruncate = dbTruncate;
        m.xSync = dbSync;
        m.xFileSize = dbFileSize;
        m.xLock = dbLock;
        m.xUnlock = dbUnlock;
        m.xCheckReservedLock = dbCheckReservedLock;
        m.xFileControl = dbFileControl;
        m.xSectorSize = dbSectorSize;
        m.xDeviceCharacteristics = dbDeviceCharacteristics;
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
    layer = sqlite3_vfs{};
    layer.iVersion = std::min(below->iVersion, 3);
    layer.szOsFile = int(sizeof(DatabaseFile)) + below->szOsFile;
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
            return sideProblem(kind, side, unreadableWords());
        if (hot != nullptr) *hot = true;
    } else if (::fstat(fd.get(), &st) != 0) {
        return sideProblem(kind, side, unreadableWords());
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

void forgetRefusedFile() {
    if (!refused.isEmpty()) refused.clear();
    if (!notPlayable.isEmpty()) notPlayable.clear();
}

} // namespace store
