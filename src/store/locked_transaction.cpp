#include "store/locked_transaction.h"

#include "platform/dialog_hook.h"
#include "store/query_helpers.h"

#include <QScopeGuard>
#include <sqlite3.h>

namespace store {
namespace {

// Thrown to end the work; its notices are already queued.
struct WorkAborted {};

// Only a transaction still open is rolled back: SQLite may have ended it
// with the statement that failed.
void rollbackIfOpen(SqliteDatabase& db) {
    if (sqlite3_get_autocommit(db.handle()) != 0) return;
    try {
        db.execSQL(QStringLiteral("ROLLBACK"));
    } catch (const SqliteError&) {
    }
}

// Why a statement failed, as the notice names it: what the disk or file
// met, or another installation that holds the database (a busy database
// is never a failure without a cause).
QString stepFailureCause(const SqliteError& e, const QString& path) {
    const int primary = e.code() & 0xFF;
    if (e.cause().isEmpty() && (primary == SQLITE_BUSY || primary == SQLITE_LOCKED))
        return describeSqliteError(e.code());
    return diskFailureCause(e, path);
}

} // namespace

void Transaction::failed(bool isQuery, const QString& stepText, const QString& cause) {
    pending_ << sqlErrorNotice(isQuery ? QStringLiteral("SQL Error(001)") : QStringLiteral("SQL Error(002)"),
                               cause);
    if (!stepText.isEmpty()) pending_ << stepText;
    throw WorkAborted{};
}

void Transaction::exec(const QString& sql, const SqlParams& params, const QString& stepText) {
    try {
        db_.execSQL(sql, params);
    } catch (const SqliteError& e) {
        failed(false, stepText, stepFailureCause(e, db_.path()));
    }
}

SqliteTable Transaction::query(const QString& sql, const SqlParams& params, const QString& stepText) {
    try {
        return db_.getTable(sql, params);
    } catch (const SqliteError& e) {
        failed(true, stepText, stepFailureCause(e, db_.path()));
    }
}

std::optional<SqliteTable> Transaction::tryQuery(const QString& sql, const SqlParams& params) {
    try {
        return db_.getTable(sql, params);
    } catch (const SqliteError&) {
        return std::nullopt;
    }
}

void Transaction::abort(const QString& stepText) {
    if (!stepText.isEmpty()) pending_ << stepText;
    throw WorkAborted{};
}

TransactionResult runTransaction(SqliteDatabase& db, const TransactionWork& work, QStringList& pending,
                                 const QString& endText) {
    Transaction tx(db, pending);
    try {
        tx.exec(QStringLiteral("BEGIN IMMEDIATE TRANSACTION"), {}, endText);
    } catch (const WorkAborted&) {
        return TransactionResult::Failed;
    }
    try {
        work(tx);
        tx.exec(QStringLiteral("COMMIT"), {}, endText);
        return TransactionResult::Committed;
    } catch (const WorkAborted&) {
        rollbackIfOpen(db);
        return TransactionResult::Failed;
    } catch (...) {
        // Whatever ended the work, nothing of it may stay.
        rollbackIfOpen(db);
        throw;
    }
}

bool rehearseTransaction(SqliteDatabase& db, const TransactionWork& work, QStringList& pending) {
    Transaction tx(db, pending);
    try {
        tx.exec(QStringLiteral("BEGIN IMMEDIATE TRANSACTION"));
    } catch (const WorkAborted&) {
        return false;
    }
    const auto rollBack = qScopeGuard([&db] { rollbackIfOpen(db); });
    try {
        work(tx);
        return true;
    } catch (const WorkAborted&) {
        return false;
    }
}

TransactionResult runLockedTransaction(SqliteDatabase* db, const QString& databaseFolder,
                                       const TransactionWork& work, QStringList& pending,
                                       const QString& ownerTag, const LockClock& clock,
                                       const QString& endText) {
    LockDirectory lock(busyLock(databaseFolder), clock);
    if (!lockTaken(lock.take(ownerTag))) return TransactionResult::TimedOut;
    struct Release {
        LockDirectory& lock;
        ~Release() { lock.release(); }
    } release{lock};
    if (db == nullptr) {
        pending << QStringLiteral("SQL Error(002)");
        return TransactionResult::Failed;
    }
    // Committed only while the lock is surely still this one's: a lock
    // given up or taken over meanwhile may be another's by now.
    const TransactionWork checked = [&](Transaction& tx) {
        work(tx);
        QString why;
        if (!lock.stillHeld(&why)) tx.abort(why + QStringLiteral("\r\n\r\n保存しませんでした。"));
    };
    return runTransaction(*db, checked, pending, endText);
}

void showNotices(const QStringList& texts, const QString& ownerTag) {
    for (const QString& t : texts)
        platform::showNotice(t, QStringLiteral("確認"), ownerTag);
}

} // namespace store
