#include "store/backup.h"

#include "platform/delphi_format.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/ui_services.h"
#include "store/backup_archive.h"
#include "store/sqlite_db.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <sqlite3.h>

namespace store {
namespace {

// Files of a folder in name order, as the listing of the original platform
// returned them.
QStringList filesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
}

bool isSharedDatabaseFile(const QString& name) {
    // A journal is part of the database's state, which the copy already
    // holds; stored beside the copy it would be played back onto it.
    return name.contains(QStringLiteral(".tvd"), Qt::CaseInsensitive) && !isDatabaseSideFile(name);
}

// The copies a backup of a shared installation leaves in folder.
void removeCopies(const QString& folder, bool databases, bool partsLists) {
    for (const QString& name : filesOf(folder)) {
        const QString lower = name.toLower();
        const QString upper = name.toUpper();
        const bool database =
            databases && lower.startsWith(QStringLiteral("net_")) && lower.contains(QStringLiteral(".tvd"));
        const bool parts =
            partsLists && lower.contains(QStringLiteral(".lst")) &&
            (upper.startsWith(QStringLiteral("NET_BUMON")) || upper.startsWith(QStringLiteral("NET_BUHIN")));
        if (database || parts) QFile::remove(folder + name);
    }
}

bool isSqliteFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

bool copyFile(const QString& from, const QString& to) {
    QFile::remove(to);
    return QFile::copy(from, to);
}

// Copies the files of source that pass into folder as "net_" + name; false
// after the notice of the first that failed.
bool makeCopies(const QString& source, const QString& folder, bool (*passes)(const QString&)) {
    for (const QString& name : filesOf(source)) {
        if (!passes(name)) continue;
        const QString from = source + name;
        const QString to = folder + QStringLiteral("net_") + name;
        bool ok = true;
        if (isSharedDatabaseFile(name) && isSqliteFile(from)) {
            try {
                copyDatabase(from, to);
            } catch (const SqliteError&) {
                QFile::remove(to);
                ok = false;
            }
        } else {
            ok = copyFile(from, to);
        }
        if (!ok) {
            platform::showNotice(QStringLiteral("[ ") + name +
                                 QStringLiteral(" ] のバックアップができませんでした。"));
            return false;
        }
    }
    return true;
}

} // namespace

namespace {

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

} // namespace

void copyDatabase(const QString& from, const QString& to) {
    SqliteDatabase source(from, OpenMode::ExistingOnly);
    // A writer holds the file for the length of one save.
    source.setBusyTimeout(10000);
    QFile::remove(to);
    SqliteDatabase target(to);
    backupPages(source, target, kBusyWaitMs);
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
        if (!member || (!shared && lower.startsWith(QStringLiteral("net_")))) continue;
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
    removeCopies(folder, shared, partsLists);
    const auto copies = qScopeGuard([&] { removeCopies(folder, shared, partsLists); });
    if (shared && !makeCopies(platform::folderOf(sources.databasePath), folder, isSharedDatabaseFile))
        return BackupResult::Failed;
    if (partsLists && !makeCopies(partsFolder, folder, isPartsListFile)) return BackupResult::Failed;
    const QStringList members = backupMembers(folder, shared || partsLists);
    if (members.isEmpty()) return BackupResult::NothingToWrite;
    try {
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
