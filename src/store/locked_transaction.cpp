#include "store/locked_transaction.h"

#include "platform/dialog_hook.h"

namespace store {
namespace {

// Thrown to end the work; its notices are already queued.
struct WorkAborted {};

} // namespace

void LockedTransaction::failed(bool isQuery, const QString& stepText) {
    pending_ << (isQuery ? QStringLiteral("SQL Error(001)") : QStringLiteral("SQL Error(002)"));
    if (!stepText.isEmpty()) pending_ << stepText;
    throw WorkAborted{};
}

void LockedTransaction::exec(const QString& sql, const SqlParams& params, const QString& stepText) {
    try {
        db_.execSQL(sql, params);
    } catch (const SqliteError&) {
        failed(false, stepText);
    }
}

SqliteTable LockedTransaction::query(const QString& sql, const SqlParams& params, const QString& stepText) {
    try {
        return db_.getTable(sql, params);
    } catch (const SqliteError&) {
        failed(true, stepText);
    }
}

void LockedTransaction::abort(const QString& stepText) {
    if (!stepText.isEmpty()) pending_ << stepText;
    throw WorkAborted{};
}

TransactionResult runLockedTransaction(QueryHelper& q, const QString& databaseFolder,
                                       const std::function<void(LockedTransaction&)>& work,
                                       QStringList& pending, const QString& ownerTag,
                                       const LockClock& clock) {
    LockDirectory lock(busyLock(databaseFolder), clock);
    if (lock.take(ownerTag) == LockResult::TimedOut) return TransactionResult::TimedOut;
    SqliteDatabase* db = q.connection();
    bool committed = false;
    if (db == nullptr) {
        pending << QStringLiteral("SQL Error(002)");
    } else {
        LockedTransaction tx(*db, pending);
        try {
            tx.exec(QStringLiteral("BEGIN IMMEDIATE TRANSACTION"));
            try {
                work(tx);
                tx.exec(QStringLiteral("COMMIT"));
                committed = true;
            } catch (...) {
                // Whatever ended the work, nothing of it may stay.
                try {
                    db->execSQL(QStringLiteral("ROLLBACK"));
                } catch (const SqliteError&) {
                }
                throw;
            }
        } catch (const WorkAborted&) {
        } catch (...) {
            lock.release();
            throw;
        }
    }
    lock.release();
    return committed ? TransactionResult::Committed : TransactionResult::Failed;
}

void showNotices(const QStringList& texts, const QString& ownerTag) {
    for (const QString& t : texts)
        platform::showNotice(t, QStringLiteral("確認"), ownerTag);
}

} // namespace store
