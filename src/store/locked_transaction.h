#pragma once
// A write between installations: "__BUSY__" in the database folder around
// one immediate transaction. Notices of failed statements wait until the
// transaction is rolled back and the lock released, so that no box stands
// in front of an open transaction or a held lock.
#include "store/lock_directory.h"
#include "store/query_helpers.h"

#include <QStringList>
#include <functional>

namespace store {

// The statements of the work. A failed statement queues the query
// helper's notice and the step's text (when given) and ends the work.
class LockedTransaction {
public:
    LockedTransaction(SqliteDatabase& db, QStringList& pending) : db_(db), pending_(pending) {}
    void exec(const QString& sql, const SqlParams& params = {}, const QString& stepText = QString());
    SqliteTable query(const QString& sql, const SqlParams& params = {}, const QString& stepText = QString());
    // Ends the work with this text queued.
    [[noreturn]] void abort(const QString& stepText);

private:
    [[noreturn]] void failed(bool isQuery, const QString& stepText);
    SqliteDatabase& db_;
    QStringList& pending_;
};

enum class TransactionResult { Committed, Failed, TimedOut };

// Takes the lock (TimedOut after its own notice), runs "BEGIN IMMEDIATE
// TRANSACTION", the work and "COMMIT". On any failure, the COMMIT's too:
// "ROLLBACK", then the lock is released. The notices of a failure are left
// in pending for the caller to show with its own.
TransactionResult runLockedTransaction(QueryHelper& q, const QString& databaseFolder,
                                       const std::function<void(LockedTransaction&)>& work,
                                       QStringList& pending, const QString& ownerTag = QString(),
                                       const LockClock& clock = {});

// Shows each text as a notice, in order.
void showNotices(const QStringList& texts, const QString& ownerTag = QString());

} // namespace store
