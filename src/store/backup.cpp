#include "store/backup.h"

#include "platform/dialog_hook.h"
#include "platform/file_lock.h"
#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/picture_format.h"
#include "platform/ui_services.h"
#include "store/backup_archive.h"
#include "store/sqlite_db.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {
namespace {

// The order of a listing, for names gathered from several folders too.
bool listedBefore(const QString& a, const QString& b) {
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

platform::OpenFolder openFolder(const QString& folder) {
    return platform::openFolderOf(platform::withTrailingSlash(folder));
}

// The plain files of a folder that hold anything, in name order, case
// folded: an archive lists its members in the same order whatever order
// the file system keeps. A link, or a file with a second name elsewhere,
// is left out: what it reaches is not this folder's.
QStringList filesOf(const platform::OpenFolder& folder) {
    QStringList files;
    for (const QString& name : folder.names().value_or(QStringList())) {
        const platform::Entry e = folder.entry(name);
        if (e.plainFile() && e.size > 0) files << name;
    }
    std::sort(files.begin(), files.end(), listedBefore);
    return files;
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
    QFile f;
    const int fd = platform::openFolderOf(path).openPlainFile(platform::fileNameOf(path));
    return fd >= 0 && f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) &&
           f.read(16) == QByteArray("SQLite format 3\0", 16);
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
    platform::removeFileOf(to);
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

// Removes the copy folders of backups that ended abruptly: only a real
// folder of this kind directly in folder (never through a link), of this
// user, holding plain files only, that no backup holds and nothing changed
// in for a long time. Everything else is left as it is.
void removeStaleCopyFolders(const platform::OpenFolder& folder) {
    const QDateTime staleBefore = QDateTime::currentDateTime().addSecs(-kStaleCopyFolderSeconds);
    for (const QString& name : folder.names().value_or(QStringList())) {
        if (!name.startsWith(kCopyFolderPrefix) || folder.entry(name).kind != platform::EntryKind::Folder)
            continue;
        const platform::OpenFolder copies = folder.folder(name);
        struct stat st {};
        if (!copies.isOpen() || ::fstat(copies.descriptor(), &st) != 0 || st.st_uid != ::geteuid()) continue;
        platform::FileLock held(copies);
        if (!held.tryLock()) continue;
        bool stale = folder.entry(name).modified < staleBefore;
        for (const QString& file : copies.names().value_or(QStringList())) {
            const platform::Entry e = copies.entry(file);
            stale = stale && e.kind == platform::EntryKind::File && e.modified < staleBefore;
        }
        if (stale) folder.removeOwnFolder(name, [](const QString&) { return true; });
    }
}

// The copy folder of one backup, made beside the archive when the first
// copy needs it and removed with everything in it when the backup ends.
// The backup holds a lock on it while it runs.
class CopyFolder {
public:
    explicit CopyFolder(QString besideArchive) : beside_(std::move(besideArchive)) {}
    ~CopyFolder() {
        if (!name_.isEmpty()) archives_.removeOwnFolder(name_, [](const QString&) { return true; });
    }
    CopyFolder(const CopyFolder&) = delete;
    CopyFolder& operator=(const CopyFolder&) = delete;

    // With a trailing "/". Throws ArchiveError when it cannot be made:
    // the archive beside it could not be written either.
    const platform::OpenFolder& folder() {
        if (name_.isEmpty() && !beside_.isEmpty()) {
            archives_ = openFolder(beside_);
            removeStaleCopyFolders(archives_);
            for (int attempt = 0; attempt < 16 && name_.isEmpty(); ++attempt) {
                const QString name = kCopyFolderPrefix + platform::uniqueSuffix();
                // Readable by its owner only, as the archive: it holds the
                // whole business.
                if (archives_.makeFolder(name, true)) name_ = name;
            }
            copies_ = archives_.folder(name_);
            lock_ = std::make_unique<platform::FileLock>(copies_);
            lock_->lock();
        }
        if (!copies_.isOpen())
            throw ArchiveError(QStringLiteral("[ ") + beside_ +
                               QStringLiteral(" ] に書き込めませんでした。"));
        return copies_;
    }
    QString path() { return folder().path(); }

private:
    QString beside_;
    platform::OpenFolder archives_;
    QString name_;
    platform::OpenFolder copies_;
    std::unique_ptr<platform::FileLock> lock_;
};

// A copy of from in the backup's copy folder under name: a database
// through the engine (one committed state), anything else as it is. ""
// after the notice naming shownName when it fails.
QString copyMember(const QString& from, const QString& shownName, CopyFolder& copies, const QString& name) {
    const platform::OpenFolder& folder = copies.folder();
    bool ok = true;
    if (isDatabaseMember(from)) {
        try {
            copyToNewFile(from, folder.pathOf(name), true);
        } catch (const SqliteError&) {
            ok = false;
        }
    } else {
        ok = platform::copyPlainFile(platform::openFolderOf(from), platform::fileNameOf(from), folder, name,
                                     platform::FileAccess::OwnerOnly);
    }
    if (ok) return folder.pathOf(name);
    folder.removeFile(name);
    platform::showNotice(QStringLiteral("[ ") + shownName +
                         QStringLiteral(" ] のバックアップができませんでした。"));
    return QString();
}

// Copies the files of source that pass into the copy folder as "net_" +
// name and adds them to members; false after the notice of the first that
// failed.
bool copyShared(const QString& source, bool (*passes)(const QString&), bool skipCopyNames, CopyFolder& copies,
                QStringList& members) {
    for (const QString& name : filesOf(openFolder(source))) {
        if (!passes(name) || (skipCopyNames && isCopyName(name, true, true))) continue;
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
    const QString at = platform::withTrailingSlash(folder);
    for (const QString& name : filesOf(openFolder(folder))) {
        const QString lower = name.toLower();
        bool member = name == QStringLiteral("KIDOU_CHK");
        for (const char* kind : kKinds)
            member = member || lower.contains(QLatin1String(kind));
        if (!member || isDatabaseSideFile(name) || (!shared && lower.startsWith(QStringLiteral("net_"))))
            continue;
        members << at + name;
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
