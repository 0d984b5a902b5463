// The files the layer opened for the engine (engine_files.h), as the
// engine reads, writes, syncs and locks them: each call passed on to the
// engine's own file behind the layer's.
#include "store/engine_layer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace store::engine_layer {

// ------------------------------------------------------------ the files

LayerFile* asLayerFile(sqlite3_file* f) {
    return reinterpret_cast<LayerFile*>(f);
}

namespace {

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

} // namespace

// One table per version of the engine's own, so that the engine asks only
// what the file below can answer; a journal or log answers the first.
sqlite3_io_methods databaseMethods[4];

const sqlite3_io_methods* databaseMethodsFor(const sqlite3_io_methods* real) {
    const int version = std::clamp(real->iVersion, 1, 3);
    return &databaseMethods[version];
}

// The table of that version, each of its calls the layer's own.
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

} // namespace store::engine_layer
