#include "store/backup.h"

#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/picture_format.h"
#include "platform/ui_services.h"
#include "store/backup_archive.h"
#include "store/sqlite_db.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {
namespace {

// Files of a folder in name order, case folded: an archive lists its members
// in the same order whatever order the file system keeps.
QStringList filesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
}

// The order of that listing, for names gathered from several folders.
bool listedBefore(const QString& a, const QString& b) {
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

bool isDatabaseName(const QString& name) {
    // A journal is part of the database's state, which the copy already
    // holds; stored beside the copy it would be played back onto it.
    return name.contains(QStringLiteral(".tvd"), Qt::CaseInsensitive) && !isDatabaseSideFile(name);
}

// A name the copies of a shared installation take ("net_" + name): in the
// settings folder such a file was left by a backup of an earlier release,
// which wrote its copies there, and is no member.
bool isCopyName(const QString& name, bool databases, bool partsLists) {
    const QString lower = name.toLower();
    const QString upper = name.toUpper();
    const bool database =
        databases && lower.startsWith(QStringLiteral("net_")) && lower.contains(QStringLiteral(".tvd"));
    const bool parts =
        partsLists && lower.contains(QStringLiteral(".lst")) &&
        (upper.startsWith(QStringLiteral("NET_BUMON")) || upper.startsWith(QStringLiteral("NET_BUHIN")));
    return database || parts;
}

bool isSqliteFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

// A member that is a database: copied through the engine, never as bytes.
bool isDatabaseMember(const QString& path) {
    return isDatabaseName(QFileInfo(path).fileName()) && isSqliteFile(path);
}

// Copies every page of source into target in one step, under one read lock
// of source: a consistent copy. A connection that holds either file is
// waited for while it keeps doing so for less than waitMs.
void backupPages(SqliteDatabase& source, SqliteDatabase& target, int waitMs) {
    sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!backup)
        throw SqliteError(sqlite3_errcode(target.handle()),
                          QString::fromUtf8(sqlite3_errmsg(target.handle())));
    int rc = SQLITE_OK;
    // A writer that saves one slip after another leaves only short gaps
    // between its transactions: try often, as long as a statement waits.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        rc = sqlite3_backup_step(backup, -1);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waited.elapsed() >= waitMs) break;
        sqlite3_sleep(10);
    }
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) throw SqliteError(rc, QString::fromUtf8(sqlite3_errstr(rc)));
    if (finished != SQLITE_OK) throw SqliteError(finished, QString::fromUtf8(sqlite3_errstr(finished)));
}

// copyDatabase into a new file. A scratch copy, which only a backup's
// archive reads, keeps no journal and does not wait for the disk: a crash
// leaves nothing anyone uses.
void copyToNewFile(const QString& from, const QString& to, bool scratch) {
    SqliteDatabase source(from, OpenMode::ExistingOnly);
    // A writer holds the file for the length of one save.
    source.setBusyTimeout(kBusyWaitMs);
    QFile::remove(to);
    SqliteDatabase target(to);
    if (scratch)
        sqlite3_exec(target.handle(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr,
                     nullptr);
    backupPages(source, target, kBusyWaitMs);
}

// Every backup copies into a folder of its own beside its archive, so that
// two backups at once (two installations closing together) never write,
// archive or remove each other's copies. The folder is the backup's while
// it holds a lock on it.
const QString kCopyFolderPrefix = QStringLiteral(".backup-");
// A copy folder that no backup holds and in which nothing changed for this
// long was left by one that ended abruptly.
constexpr qint64 kStaleCopyFolderSeconds = 60 * 60;

// The names in the open folder fd, without "." and "..".
QList<QByteArray> entriesOf(int fd) {
    QList<QByteArray> names;
    DIR* dir = ::fdopendir(::dup(fd));
    if (!dir) return names;
    // The copy shares its position with fd, which an earlier listing moved.
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names << QByteArray(e->d_name);
    ::closedir(dir);
    return names;
}

// The newest change in the open folder fd and the files it holds, or -1
// when it holds anything but plain files.
qint64 newestPlainFileChange(int fd, const QList<QByteArray>& files) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    qint64 newest = st.st_mtime;
    for (const QByteArray& file : files) {
        if (::fstatat(fd, file.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return -1;
        newest = std::max<qint64>(newest, st.st_mtime);
    }
    return newest;
}

// Removes the copy folders of backups that ended abruptly: only a real
// folder of this kind directly in folder (never through a link), of this
// user, holding plain files only, that no backup holds and nothing changed
// in for a long time. Everything else is left as it is.
void removeStaleCopyFolders(const QString& folder) {
    const int parent = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return;
    const auto closedParent = qScopeGuard([parent] { ::close(parent); });
    const QByteArray prefix = QFile::encodeName(kCopyFolderPrefix);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QByteArray& name : entriesOf(parent)) {
        if (!name.startsWith(prefix)) continue;
        const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        const auto closed = qScopeGuard([fd] { ::close(fd); });
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        const QList<QByteArray> files = entriesOf(fd);
        const qint64 newest = newestPlainFileChange(fd, files);
        if (newest < 0 || now - newest < kStaleCopyFolderSeconds) continue;
        for (const QByteArray& file : files)
            ::unlinkat(fd, file.constData(), 0);
        ::unlinkat(parent, name.constData(), AT_REMOVEDIR);
    }
}

// The copy folder of one backup, made beside the archive when the first
// copy needs it and removed with everything in it when the backup ends.
class CopyFolder {
public:
    explicit CopyFolder(QString besideArchive) : beside_(std::move(besideArchive)) {}
    ~CopyFolder() {
        if (fd_ >= 0) ::close(fd_);
    }
    CopyFolder(const CopyFolder&) = delete;
    CopyFolder& operator=(const CopyFolder&) = delete;

    // With a trailing "/". Throws ArchiveError when it cannot be made:
    // the archive beside it could not be written either.
    QString path() {
        if (!dir_ && !beside_.isEmpty()) {
            removeStaleCopyFolders(beside_);
            // Readable by its owner only, as the archive: it holds the
            // whole business.
            dir_ = std::make_unique<QTemporaryDir>(beside_ + kCopyFolderPrefix + QStringLiteral("XXXXXX"));
            if (dir_->isValid()) {
                fd_ = ::open(QFile::encodeName(dir_->path()).constData(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (fd_ >= 0) ::flock(fd_, LOCK_SH);
            }
        }
        if (!dir_ || !dir_->isValid() || fd_ < 0)
            throw ArchiveError(QStringLiteral("[ ") + beside_ +
                               QStringLiteral(" ] に書き込めませんでした。"));
        return platform::withTrailingSlash(dir_->path());
    }

private:
    QString beside_;
    std::unique_ptr<QTemporaryDir> dir_;
    int fd_ = -1;
};

// A copy of from in the backup's copy folder under name: a database
// through the engine (one committed state), anything else as it is. ""
// after the notice naming shownName when it fails.
QString copyMember(const QString& from, const QString& shownName, CopyFolder& copies, const QString& name) {
    const QString folder = copies.path();
    bool ok = true;
    if (isDatabaseMember(from)) {
        try {
            copyToNewFile(from, folder + name, true);
        } catch (const SqliteError&) {
            ok = false;
        }
    } else {
        ok = QFile::copy(from, folder + name);
    }
    if (ok) return folder + name;
    QFile::remove(folder + name);
    platform::showNotice(QStringLiteral("[ ") + shownName +
                         QStringLiteral(" ] のバックアップができませんでした。"));
    return QString();
}

// Copies the files of source that pass into the copy folder as "net_" +
// name and adds them to members; false after the notice of the first that
// failed.
bool copyShared(const QString& source, bool (*passes)(const QString&), bool skipCopyNames, CopyFolder& copies,
                QStringList& members) {
    for (const QString& name : filesOf(source)) {
        if (!passes(name) || (skipCopyNames && isCopyName(name, true, true)) ||
            platform::fileSize(source + name) == 0)
            continue;
        const QString copy = copyMember(source + name, name, copies, QStringLiteral("net_") + name);
        if (copy.isEmpty()) return false;
        members << copy;
    }
    return true;
}

} // namespace

void copyDatabase(const QString& from, const QString& to) {
    copyToNewFile(from, to, false);
}

void copyDatabaseInto(const QString& from, const QString& to, int waitMs) {
    SqliteDatabase source(from, OpenMode::ExistingOnly);
    SqliteDatabase target(to, OpenMode::ExistingOnly);
    source.setBusyTimeout(waitMs);
    target.setBusyTimeout(waitMs);
    backupPages(source, target, waitMs);
}

bool isPartsListFile(const QString& name) {
    const QString upper = name.toUpper();
    return name.toLower().contains(QStringLiteral(".lst")) &&
           (upper.startsWith(QStringLiteral("BUMON")) || upper.startsWith(QStringLiteral("BUHIN")));
}

QStringList backupMembers(const QString& folder, bool shared) {
    static const char* const kKinds[] = {".bmp", ".ixi", ".lst", ".ls2", ".set", ".tvd"};
    QStringList members;
    for (const QString& name : filesOf(folder)) {
        const QString lower = name.toLower();
        bool member = name == QStringLiteral("KIDOU_CHK");
        for (const char* kind : kKinds)
            member = member || lower.contains(QLatin1String(kind));
        if (!member || isDatabaseSideFile(name) || (!shared && lower.startsWith(QStringLiteral("net_"))))
            continue;
        if (platform::fileSize(folder + name) == 0) continue;
        members << folder + name;
    }
    return members;
}

BackupResult ADD_COMP_FILES(const BackupSources& sources, const ArchiveNames& names, QString* written) {
    const QString folder = platform::withTrailingSlash(sources.folder);
    const bool shared = sources.databasePath.toLower() != (folder + QStringLiteral("Tamv.tvd")).toLower();
    // The parts lists live where "[BUHIN_PATH]=" says, as the parts window
    // reads them, whether or not the database is shared.
    const QString partsFolder =
        sources.partsPath.isEmpty() ? QString() : platform::withTrailingSlash(sources.partsPath);
    const bool partsLists = !partsFolder.isEmpty() && partsFolder.toLower() != folder.toLower();
    platform::setWaitCursor();
    const auto cursor = qScopeGuard([] { platform::restoreCursor(); });
    // Other installations may be saving into any database member while it
    // is read: each goes into the archive as a copy of one committed state.
    try {
        CopyFolder copies(platform::folderOf(names(0)));
        QStringList members;
        for (const QString& path : backupMembers(folder, shared)) {
            const QString name = QFileInfo(path).fileName();
            if (shared && isCopyName(name, true, partsLists)) continue;
            if (!isDatabaseMember(path)) {
                members << path;
                continue;
            }
            const QString copy = copyMember(path, name, copies, name);
            if (copy.isEmpty()) return BackupResult::Failed;
            members << copy;
        }
        if (shared) {
            const QString databaseFolder = platform::folderOf(sources.databasePath);
            if (!copyShared(databaseFolder, isDatabaseName, databaseFolder.toLower() == folder.toLower(),
                            copies, members))
                return BackupResult::Failed;
        }
        if (partsLists && !copyShared(partsFolder, isPartsListFile, false, copies, members))
            return BackupResult::Failed;
        if (members.isEmpty()) return BackupResult::NothingToWrite;
        std::stable_sort(members.begin(), members.end(), [](const QString& a, const QString& b) {
            return listedBefore(QFileInfo(a).fileName(), QFileInfo(b).fileName());
        });
        const QString path = CompressFiles(members, names);
        if (written) *written = path;
    } catch (const ArchiveError&) {
        return BackupResult::Failed;
    }
    return BackupResult::Written;
}

QString closingBackupFolder(const QString& settingsFolder, const QString& documentsFolder, bool toDocuments) {
    return toDocuments ? documentsFolder + QStringLiteral("MIRUSOKA請求書2020バックアップ/")
                       : settingsFolder + QStringLiteral("BACKUP/");
}

QString backupName(const QString& kind, const QDateTime& now, const QString& tail, int attempt) {
    const QString pattern = attempt == 0 ? QStringLiteral("yyyy年MM月dd日hh時nn分")
                                         : QStringLiteral("yyyy年MM月dd日hh時nn分ss秒");
    const QString counter = attempt >= 2 ? QStringLiteral("_%1").arg(attempt) : QString();
    return QStringLiteral("MIRUSOKA請求_") + kind + platform::formatDateTime(pattern, now) + tail + counter +
           QStringLiteral(".Tamvbak");
}

ArchiveNames backupNames(const QString& folder, const QString& kind, const QDateTime& now,
                         const QString& tail) {
    const QString dir = platform::withTrailingSlash(folder);
    // More than a folder ever holds of one second.
    return [=](int attempt) {
        return attempt < 100000 ? dir + backupName(kind, now, tail, attempt) : QString();
    };
}

QString closingBackupTail(const QString& suffix) {
    QString extra = suffix.trimmed();
    extra.remove(u'/');
    extra.remove(u'\\');
    extra = extra.trimmed();
    return extra.isEmpty() ? QString() : QStringLiteral("_") + extra;
}

QString closingBackupName(const QDateTime& now, const QString& suffix, int attempt) {
    return backupName(QString(), now, closingBackupTail(suffix), attempt);
}

} // namespace store
