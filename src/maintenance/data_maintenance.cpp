#include "maintenance/data_maintenance.h"

#include "platform/day_number.h"
#include "platform/folders.h"
#include "store/backup_archive.h"
#include "store/locked_transaction.h"
#include "store/query_helpers.h"
#include "store/sqlite_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <sqlite3.h>

namespace maintenance {

int firstOfMonth(int day) {
    const QDate d = platform::dateFromDayNumber(day);
    return platform::dayNumber(QDate(d.year(), d.month(), 1));
}

FiscalYearStore replaceFiscalYearStart(store::SqliteDatabase* db, int day, QStringList& notices) {
    const QString dropFailed = QStringLiteral("登録できませんでした。(01)");
    const QString storeFailed = QStringLiteral("登録できませんでした。(02)");
    if (!db) {
        notices << QStringLiteral("SQL Error(002)") << dropFailed;
        return FiscalYearStore::DropFailed;
    }
    bool dropped = false;
    const store::TransactionResult r = store::runTransaction(
        *db,
        [&](store::Transaction& tx) {
            tx.exec(QStringLiteral("DROP TABLE IF EXISTS kaisi_date"), {}, dropFailed);
            dropped = true;
            tx.exec(QStringLiteral("CREATE TABLE kaisi_date (date integer PRIMARY KEY)"), {}, storeFailed);
            tx.exec(QStringLiteral("INSERT INTO kaisi_date VALUES(?)"), {day}, storeFailed);
        },
        notices, dropFailed);
    if (r == store::TransactionResult::Committed) return FiscalYearStore::Stored;
    return dropped ? FiscalYearStore::StoreFailed : FiscalYearStore::DropFailed;
}

EmptyResult emptyDatabase(const QString& path, int busyWaitMs, const store::LockClock& clock) {
    store::LockDirectory lock(store::busyLock(platform::folderOf(path)), clock);
    if (lock.take() == store::LockResult::TimedOut) return EmptyResult::Busy;
    struct Release {
        store::LockDirectory& lock;
        ~Release() { lock.release(); }
    } release{lock};
    try {
        store::SqliteDatabase db(path, store::OpenMode::ExistingOnly);
        db.setBusyTimeout(busyWaitMs);
        // Nobody reads or writes the file until the tables are gone.
        db.execSQL(QStringLiteral("BEGIN EXCLUSIVE TRANSACTION"));
        try {
            for (const char* kind : {"view", "table"}) {
                store::SqliteTable t = db.getTable(
                    QStringLiteral(
                        "SELECT name FROM sqlite_master WHERE type=? AND name NOT LIKE 'sqlite!_%' "
                        "ESCAPE '!'"),
                    {QString::fromLatin1(kind)});
                for (; !t.eof(); t.next())
                    db.execSQL(QStringLiteral("DROP ") + QString::fromLatin1(kind).toUpper() +
                               QLatin1Char(' ') + store::quotedIdentifier(t.fieldAsString(0)));
            }
            db.execSQL(QStringLiteral("COMMIT"));
        } catch (const store::SqliteError&) {
            try {
                db.execSQL(QStringLiteral("ROLLBACK"));
            } catch (const store::SqliteError&) {
            }
            throw;
        }
        // Only room is given back here; the tables are gone already.
        try {
            db.execSQL(QStringLiteral("VACUUM"));
        } catch (const store::SqliteError&) {
        }
        return EmptyResult::Emptied;
    } catch (const store::SqliteError& e) {
        return (e.code() & 0xff) == SQLITE_BUSY || (e.code() & 0xff) == SQLITE_LOCKED ? EmptyResult::Busy
                                                                                      : EmptyResult::Failed;
    }
}

RestoreStaging::RestoreStaging(const QString& targetFolder)
    : target_(platform::withTrailingSlash(targetFolder)) {}

RestoreStaging::~RestoreStaging() = default;

void RestoreStaging::unpack(const QString& archivePath) {
    dir_ = std::make_unique<QTemporaryDir>(target_ + QStringLiteral(".restore-XXXXXX"));
    if (!dir_->isValid())
        throw store::ArchiveError(QStringLiteral("[ ") + target_ +
                                  QStringLiteral(" ] に書き込めませんでした。"));
    store::DecompressFiles(archivePath, dir_->path());
}

QStringList RestoreStaging::members() const {
    if (!dir_) return {};
    return QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

bool RestoreStaging::moveIn() {
    for (const QString& name : members()) {
        const QString from = dir_->path() + QLatin1Char('/') + name;
        // rename() replaces a file of the name in one step.
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(target_ + name).constData()) !=
            0)
            return false;
    }
    return true;
}

bool removeLocalDatabase(const QString& folder) {
    const QString db = platform::withTrailingSlash(folder) + QStringLiteral("Tamv.tvd");
    for (const char* extra : {"-journal", "-wal", "-shm"})
        QFile::remove(db + QLatin1String(extra));
    QFile::remove(db);
    return !QFileInfo::exists(db);
}

void removeIndexFiles(const QString& folder) {
    const QString dir = platform::withTrailingSlash(folder);
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        const QString ext = QFileInfo(name).suffix().toLower();
        if (ext != QStringLiteral("db") && ext != QStringLiteral("idx")) continue;
        if (name.startsWith(QStringLiteral("救済")) || name.startsWith(QStringLiteral("削除"))) continue;
        QFile::remove(dir + name);
    }
}

bool isNetworkMember(const QString& name) {
    return name.toLower().startsWith(QStringLiteral("net_"));
}

QString networkTargetName(const QString& name) {
    return isNetworkMember(name) ? name.mid(4) : name;
}

} // namespace maintenance
