#pragma once
// The one way the program writes: statements in one immediate transaction,
// optionally inside "__BUSY__" in the database folder, the lock between
// installations. Notices of failed statements wait until the transaction
// is rolled back and the lock released, so that no box stands in front of
// an open transaction or a held lock.
#include "store/lock_directory.h"
#include "store/sqlite_db.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace store {

// The statements of the work. A failed statement queues the query
// helper's notice and the step's text (when given) and ends the work.
class Transaction {
public:
    Transaction(SqliteDatabase& db, QStringList& pending) : db_(db), pending_(pending) {}
    void exec(const QString& sql, const SqlParams& params = {}, const QString& stepText = QString());
    SqliteTable query(const QString& sql, const SqlParams& params = {}, const QString& stepText = QString());
    // The rows, or nothing when the query fails; nothing is queued and the
    // work goes on.
    std::optional<SqliteTable> tryQuery(const QString& sql, const SqlParams& params = {});
    // Ends the work with this text queued (none when empty).
    [[noreturn]] void abort(const QString& stepText);

private:
    [[noreturn]] void failed(bool isQuery, const QString& stepText, const QString& cause);
    SqliteDatabase& db_;
    QStringList& pending_;
};

enum class TransactionResult { Committed, Failed, TimedOut };

using TransactionWork = std::function<void(Transaction&)>;

// Runs "BEGIN IMMEDIATE TRANSACTION", the work and "COMMIT". On any
// failure, the COMMIT's too: "ROLLBACK" while a transaction is open. A
// BEGIN or COMMIT that fails queues its notice and then endText (when
// given). An exception other than a failed step is rethrown after the
// rollback. The notices are left in pending for the caller to show.
TransactionResult runTransaction(SqliteDatabase& db, const TransactionWork& work, QStringList& pending,
                                 const QString& endText = QString());

// Runs "BEGIN IMMEDIATE TRANSACTION" and the work as runTransaction does,
// but always ends with "ROLLBACK": whether the statements would go
// through, nothing of them kept. False when the work or its BEGIN failed,
// its notices in pending. An exception other than a failed step is
// rethrown after the rollback.
bool rehearseTransaction(SqliteDatabase& db, const TransactionWork& work, QStringList& pending);

// The same inside "__BUSY__" of databaseFolder: TimedOut after the lock's
// own notice (it was held, or could not be made), nothing run. The COMMIT
// is made only while the lock is still surely held (LockDirectory::
// stillHeld); else the work is rolled back, Failed, and why is queued. The lock is released before this
// returns, also when an exception leaves. A null connection fails with "SQL Error(002)".
TransactionResult runLockedTransaction(SqliteDatabase* db, const QString& databaseFolder,
                                       const TransactionWork& work, QStringList& pending,
                                       const QString& ownerTag = QString(), const LockClock& clock = {},
                                       const QString& endText = QString());

// Shows each text as a notice, in order.
void showNotices(const QStringList& texts, const QString& ownerTag = QString());

} // namespace store
