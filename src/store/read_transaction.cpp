/*
 * Holds a deferred transaction open for the life of an object, so that several reads see one state
 * of the database. Objects that began one stand in a shared list, and a hook run before dialogs
 * ends them all, newest first. After that hook an object may still exist but be inactive, and
 * later reads run on their own.
 */
#include "store/read_transaction.h"

#include "platform/dialog_hook.h"

#include <QList>
#include <sqlite3.h>

namespace store {
namespace {

QList<ReadTransaction*>& openTransactions() {
    static QList<ReadTransaction*> open;
    return open;
}

void endOpenTransactions() {
    // end() takes each out of the list.
    while (!openTransactions().isEmpty())
        openTransactions().last()->end();
}

} // namespace

ReadTransaction::ReadTransaction(SqliteDatabase* db) {
    // Autocommit is off inside a transaction, where a second BEGIN would fail. db_ stays null, so
    // end() leaves the outer transaction to its owner.
    if (!db || !db->handle() || sqlite3_get_autocommit(db->handle()) == 0) return;
    static const bool hooked = [] {
        platform::setBeforeDialog(endOpenTransactions);
        return true;
    }();
    (void)hooked;
    try {
        db->execSQL(QStringLiteral("BEGIN DEFERRED TRANSACTION"));
    } catch (const SqliteError&) {
        return;
    }
    db_ = db;
    openTransactions().append(this);
}

ReadTransaction::~ReadTransaction() {
    end();
}

void ReadTransaction::end() {
    if (!db_) return;
    // Leaving the list and clearing db_ come before any SQL: the loop in endOpenTransactions moves
    // on even if the COMMIT fails, and a second end() does nothing.
    openTransactions().removeOne(this);
    SqliteDatabase* db = db_;
    db_ = nullptr;
    // Nothing was written: a commit only lets the read lock go.
    if (sqlite3_get_autocommit(db->handle()) != 0) return;
    try {
        db->execSQL(QStringLiteral("COMMIT"));
    } catch (const SqliteError&) {
        try {
            db->execSQL(QStringLiteral("ROLLBACK"));
        } catch (const SqliteError&) {
        }
    }
}

} // namespace store
