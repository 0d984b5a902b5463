// The layer's calls (engine_files.h): the usual layer's system calls it
// stands in for, the calls the engine makes of it as a layer, and its
// registration over the engine's usual layer.
#include "store/engine_files.h"
#include "store/engine_layer.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace store::engine_layer {
namespace {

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

} // namespace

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

} // namespace store::engine_layer
