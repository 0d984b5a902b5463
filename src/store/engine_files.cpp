#include "store/engine_files.h"

#include "platform/file_faults.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace store {
namespace {

// The user is in the group: as the user's own group, or as one of the
// further groups the system's user database gives that user. A user that
// database does not know is in no further group.
bool userInGroup(uid_t user, gid_t group) {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return false;
    if (entry.pw_gid == group) return true;
    std::vector<gid_t> groups(64);
    for (;;) {
        int count = int(groups.size());
        if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) >= 0) {
            groups.resize(std::size_t(count));
            break;
        }
        // Too few places: count now says how many it needs.
        if (count <= int(groups.size())) return false;
        groups.resize(std::size_t(count));
    }
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// A user who could write the database file: the super-user, its owner, a
// member of its group where the group may write it, anyone where everyone
// may.
bool couldWrite(uid_t user, const struct stat& database) {
    if (user == 0 || user == database.st_uid || (database.st_mode & S_IWOTH) != 0) return true;
    return (database.st_mode & S_IWGRP) != 0 && userInGroup(user, database.st_gid);
}

// The file's access bits give write to no one who could not write the
// database: its group may write only where that group may write the
// database (or everyone may), everyone only where everyone may.
bool writableByNoOneElse(const struct stat& side, const struct stat& database) {
    const bool everyone = (database.st_mode & S_IWOTH) != 0;
    if ((side.st_mode & S_IWOTH) != 0 && !everyone) return false;
    if ((side.st_mode & S_IWGRP) == 0 || everyone) return true;
    return side.st_gid == database.st_gid && (database.st_mode & S_IWGRP) != 0;
}

QString userName(uid_t user) {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(user);
}

QString journalProblem(const QString& journal, const QString& problem) {
    return QStringLiteral("ファイルを開けません（ジャーナル [ ") + journal + QStringLiteral(" ] が") +
           problem + QStringLiteral("）。");
}

const QString kForeignJournal = QStringLiteral("データベースに書き込めないユーザーのファイルです");
const QString kWritableByOthers =
    QStringLiteral("データベースに書き込めないユーザーも書き込めるファイルです");

QString entryWords(const platform::Entry& e) {
    switch (platform::ownershipOf(e)) {
    case platform::Ownership::Own:
    case platform::Ownership::Missing:
    case platform::Ownership::Unreadable:
    case platform::Ownership::NameNotText:
        return QString();
    case platform::Ownership::Link:
        return QStringLiteral("別の場所へのリンクです");
    case platform::Ownership::SecondName:
        return QStringLiteral("別の名前（ハードリンク）を持つファイルです");
    case platform::Ownership::NotAFile:
        break;
    }
    return e.kind == platform::EntryKind::Folder ? QStringLiteral("ファイルではなくフォルダです")
                                                 : QStringLiteral("通常のファイルではありません");
}

// ------------------------------------------------------------ the layer

sqlite3_vfs* below = nullptr; // the engine's usual layer
sqlite3_vfs layer;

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

// A file path the engine gives, split at its last "/".
struct Place {
    QByteArray folder, name;
};

Place placeOf(const char* path) {
    const QByteArray p(path);
    const qsizetype slash = p.lastIndexOf('/');
    if (slash < 0) return {QByteArrayLiteral("."), p};
    return {slash == 0 ? QByteArrayLiteral("/") : p.left(slash), p.mid(slash + 1)};
}

// The folder of a file path, opened to judge names in it (no link at the
// name followed); closed with it.
class FolderOf {
public:
    explicit FolderOf(const char* path) : place_(placeOf(path)) {
        fd_ = ::open(place_.folder.constData(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
    }
    ~FolderOf() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderOf(const FolderOf&) = delete;
    FolderOf& operator=(const FolderOf&) = delete;
    int fd() const { return fd_; }
    QString name() const { return QFile::decodeName(place_.name); }
    // The name without the suffix of a file beside a database.
    QString databaseName(int suffixLength) const { return name().chopped(suffixLength); }

private:
    Place place_;
    int fd_ = -1;
};

// What stands at the path's name in its folder, the entry itself.
platform::Entry entryAt(const char* path) {
    const FolderOf folder(path);
    struct stat st {};
    if (folder.fd() >= 0 &&
        ::fstatat(folder.fd(), QFile::encodeName(folder.name()).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return platform::entryOf(st);
    return platform::Entry();
}

bool missingAt(int folder, const QString& name) {
    struct stat st {};
    return ::fstatat(folder, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
           errno == ENOENT;
}

// A file beside the database that the engine has just made takes the
// database's group, so that every writer of the database may play it back;
// where this user cannot give it that group, its group loses write, which
// the rule would refuse. Only the regular file of one name this user owns
// is touched, opened without following a link.
void giveDatabaseGroup(int folder, const QString& database, const QString& side) {
    struct stat db {};
    if (::fstatat(folder, QFile::encodeName(database).constData(), &db, AT_SYMLINK_NOFOLLOW) != 0) return;
    const int fd =
        ::openat(folder, QFile::encodeName(side).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid() &&
        st.st_gid != db.st_gid) {
        if (::fchown(fd, uid_t(-1), db.st_gid) != 0 && (st.st_mode & S_IWGRP) != 0 &&
            !writableByNoOneElse(st, db))
            ::fchmod(fd, st.st_mode & 07777 & ~S_IWGRP);
    }
    ::close(fd);
}

// Judges the file at path beside a database (suffix its kind); records
// why when it may not be opened.
bool sideFileAllowed(const char* path, int suffixLength, bool played, bool* missing) {
    const FolderOf folder(path);
    const QString name = folder.name();
    if (folder.fd() < 0) {
        refuse(journalProblem(name, platform::ownershipReason(platform::Ownership::Unreadable) +
                                        QStringLiteral("です")));
        return false;
    }
    *missing = missingAt(folder.fd(), name);
    QString unplayable;
    const QString problem =
        sideFileProblem(folder.fd(), folder.databaseName(suffixLength), name, played ? &unplayable : nullptr);
    if (!problem.isEmpty()) {
        refuse(problem);
        return false;
    }
    if (!unplayable.isEmpty()) notPlayable = unplayable;
    return true;
}

int suffixLengthOf(int type) {
    switch (type) {
    case SQLITE_OPEN_MAIN_JOURNAL:
        return int(std::strlen("-journal"));
    case SQLITE_OPEN_WAL:
        return int(std::strlen("-wal"));
    default:
        return 0;
    }
}

// The database file: the engine's own, and our look at its shared memory
// before the engine opens that.
struct DatabaseFile {
    sqlite3_file base;
    sqlite3_file* real; // right behind this
    const char* path;   // the engine keeps it until the file is closed
    bool shmJudged;
};

DatabaseFile* asDatabase(sqlite3_file* f) {
    return reinterpret_cast<DatabaseFile*>(f);
}
sqlite3_file* realOf(sqlite3_file* f) {
    return asDatabase(f)->real;
}

int dbClose(sqlite3_file* f) {
    sqlite3_file* real = realOf(f);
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
    DatabaseFile* db = asDatabase(f);
    if (!db->shmJudged) {
        // The engine opens the shared memory itself, inside this call.
        const QByteArray shm = QByteArray(db->path) + "-shm";
        bool missing = false;
        if (!sideFileAllowed(shm.constData(), int(std::strlen("-shm")), false, &missing))
            return SQLITE_CANTOPEN;
        const int rc = db->real->pMethods->xShmMap(db->real, page, size, extend, out);
        if (rc != SQLITE_OK) return rc;
        db->shmJudged = true;
        if (missing) {
            const FolderOf folder(shm.constData());
            if (folder.fd() >= 0) giveDatabaseGroup(folder.fd(), folder.databaseName(4), folder.name());
        }
        return rc;
    }
    return db->real->pMethods->xShmMap(db->real, page, size, extend, out);
}
int dbShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void dbShmBarrier(sqlite3_file* f) {
    realOf(f)->pMethods->xShmBarrier(realOf(f));
}
int dbShmUnmap(sqlite3_file* f, int deleteFlag) {
    asDatabase(f)->shmJudged = false;
    return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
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

int layerOpen(sqlite3_vfs*, const char* path, sqlite3_file* file, int flags, int* outFlags) {
    const int type = flags & 0x0FFF00;
    if (path == nullptr ||
        (type != SQLITE_OPEN_MAIN_DB && type != SQLITE_OPEN_MAIN_JOURNAL && type != SQLITE_OPEN_WAL)) {
        // Temporary files, which have no name in any folder: the engine's own.
        return below->xOpen(below, path, file, flags, outFlags);
    }
    file->pMethods = nullptr;
    if (type == SQLITE_OPEN_MAIN_DB) {
        const QString problem = databaseEntryProblem(entryAt(path));
        if (!problem.isEmpty()) {
            refuse(QStringLiteral("ファイルを開けません（") + problem + QStringLiteral("）。"));
            return SQLITE_CANTOPEN;
        }
        DatabaseFile* db = asDatabase(file);
        db->real = reinterpret_cast<sqlite3_file*>(db + 1);
        db->real->pMethods = nullptr;
        db->path = path;
        db->shmJudged = false;
        const int rc = below->xOpen(below, path, db->real, flags, outFlags);
        if (rc != SQLITE_OK) {
            if (db->real->pMethods) db->real->pMethods->xClose(db->real);
            db->real->pMethods = nullptr;
            return rc;
        }
        file->pMethods = databaseMethodsFor(db->real->pMethods);
        return rc;
    }
    const int suffix = suffixLengthOf(type);
    bool missing = false;
    if (!sideFileAllowed(path, suffix, true, &missing)) return SQLITE_CANTOPEN;
    if (missing && (flags & SQLITE_OPEN_CREATE) && !engineOpGoesOn(platform::FileOp::Create))
        return SQLITE_CANTOPEN;
    // The file below fills this one: nothing of ours is needed after.
    const int rc = below->xOpen(below, path, file, flags, outFlags);
    if (rc == SQLITE_OK && missing) {
        const FolderOf folder(path);
        if (folder.fd() >= 0) giveDatabaseGroup(folder.fd(), folder.databaseName(suffix), folder.name());
    }
    return rc;
}

int layerDelete(sqlite3_vfs*, const char* path, int syncDir) {
    if (!engineOpGoesOn(platform::FileOp::Remove)) return SQLITE_IOERR_DELETE;
    return below->xDelete(below, path, syncDir);
}
int layerAccess(sqlite3_vfs*, const char* path, int flags, int* out) {
    return below->xAccess(below, path, flags, out);
}
int layerFullPathname(sqlite3_vfs*, const char* path, int size, char* out) {
    const int rc = below->xFullPathname(below, path, size, out);
    // The engine refuses a path through a link before it opens anything: a
    // link at the database's own name is said as the rule says it.
    if (rc == SQLITE_OK_SYMLINK) {
        const QString problem = databaseEntryProblem(entryAt(path));
        if (!problem.isEmpty())
            refuse(QStringLiteral("ファイルを開けません（") + problem + QStringLiteral("）。"));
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

void registerLayer() {
    below = sqlite3_vfs_find(nullptr);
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

QString sideFileProblem(int folder, const QString& database, const QString& side, QString* notPlayable) {
    struct stat db {};
    const bool databaseThere =
        ::fstatat(folder, QFile::encodeName(database).constData(), &db, AT_SYMLINK_NOFOLLOW) == 0;
    // Nothing is written beside a database that reaches another file: its
    // journal would be played into that file too.
    if (databaseThere) {
        const QString own = entryWords(platform::entryOf(db));
        if (!own.isEmpty()) return QStringLiteral("ファイルを開けません（") + own + QStringLiteral("）。");
    }
    struct stat st {};
    if (::fstatat(folder, QFile::encodeName(side).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return QString();
        return journalProblem(side, platform::ownershipReason(platform::Ownership::Unreadable) +
                                        QStringLiteral("です"));
    }
    const QString kind = entryWords(platform::entryOf(st));
    if (!kind.isEmpty()) return journalProblem(side, kind);
    // Without a database to judge it by, no writer of one left it.
    if (!databaseThere || !couldWrite(st.st_uid, db)) return journalProblem(side, kForeignJournal);
    if (!writableByNoOneElse(st, db)) return journalProblem(side, kWritableByOthers);
    if (notPlayable != nullptr &&
        ::faccessat(folder, QFile::encodeName(side).constData(), W_OK, AT_EACCESS) != 0) {
        const QString owner = userName(st.st_uid);
        *notPlayable =
            QStringLiteral("ファイルを開けません（ジャーナル [ ") + side +
            QStringLiteral(" ] はユーザー [ ") + owner +
            QStringLiteral(" ] の書き込みが途中で終わったファイルで、このユーザーでは元に戻せません。"
                           "ユーザー [ ") +
            owner + QStringLiteral(" ] でこのプログラムを起動してください）。");
    }
    return QString();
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
