#pragma once
// The database's tables, their seeds, the numbering state, the data check
// run at every start and the migrations of older databases.
#include "store/query_helpers.h"

#include <QDateTime>

namespace store {

// Numbering state and fiscal-year start.
struct SetRec {
    int num = 0;        // MAX(id) of kvo_bangou
    int setkcode = 0;   // MAX(id) of kokyaku_bangou
    double kaidate = 0; // fiscal-year start as a day number
    int meinum = 0;     // MAX(id) of meisai_bangou
};

// Creates every missing table with its seed rows in one transaction; on
// any failure shows the table's notice, rolls back and returns false (a
// transaction that cannot begin shows the first missing table's). The
// caller opens the connection first (a closed one fails at the first step).
bool SYOKIKA(QueryHelper& q);

// Fills rec; false after "「set_sequence」テーブルのデータを取得できませんでした。",
// or after the box of its failed query alone.
bool SET_READ(QueryHelper& q, SetRec& rec);

// The start-up data check with its repairs. kaisiNasi is set when no fiscal-year
// start is stored. Throws (std::exception) on an unexpected error, which
// the caller reports as "データチェックエラー\r\n\r\n". A numbering repair also
// moves the matching counter in rec; lines without a slip header are
// deleted in one transaction, all or none. False also when a query failed
// (its box said why): no table is called missing and nothing is repaired
// on a read that failed (checkForStart tells the two apart).
bool DATA_CHK(QueryHelper& q, SetRec& rec, bool& kaisiNasi);

// What the checks every start runs on its database found (checkForStart).
enum class StartCheck {
    Passed,
    Unreadable,     // a read of the checks failed: nothing is known, nothing was changed
    MissingColumns, // a table lacks a column the program reads (missingColumns)
    Inconsistent,   // DATA_CHK said no
    Kvo1Broken,     // KVO1_UPDATE_1 failed
};
struct StartCheckResult {
    StartCheck outcome = StartCheck::Passed;
    QStringList missingColumns;
    QString cause; // Unreadable: why, in the words of the notices (failureCause)
};

// The checks and repairs every start runs once its database holds the
// tables: the columns the program reads, the indexes it looks up by, the
// data check (DATA_CHK: an unexpected error in it shows
// "データチェックエラー\r\n\r\n" and the check goes on, as the start does) and
// the tax-rate column migration. A query of theirs that fails is no
// finding: the checks stop there, Unreadable, with its cause, having
// repaired nothing after it. The notices go to notices when given
// (shown as boxes otherwise); questions are asked.
StartCheckResult checkForStart(QueryHelper& q, SetRec& rec, bool& kaisiNasi, QStringList* notices = nullptr);

// The tables the start-up check requires, in its order.
const QStringList& requiredTables();

// Why the database file at path cannot serve the program, in words for the
// user naming it shownName; "" when it can: SQLite opens and reads it, its
// integrity check passes, and it holds every required table with the
// columns the program reads (missingColumns).
QString databaseFileProblem(const QString& path, const QString& shownName);

// Why the database file at path, come from outside (an archive), cannot
// replace the one in use, in words for the user naming it shownName; ""
// when it can. Beyond databaseFileProblem: it holds no trigger or view (the
// program makes none, and another's code would run at every save) and no
// index but those ensureStatementIndexes makes (a unique one, or one on an
// expression that fails on the texts the program stores, fails every save;
// the engine's own index of a table of another's comes with it), and the
// checks of every start (checkForStart, then ZEI_8_CHK) pass on it, their
// repairs made in the file, their questions asked over the window of
// ownerTag, and it takes a slip with its lines and a new customer
// (saveProblem, rolled back). The engine's work on the file is bounded by
// its size (WorkBound::forDatabaseOf).
QString replacementDatabaseProblem(const QString& path, const QString& shownName, const QString& ownerTag);

// The query of the data check for slip numbers whose lines have no header
// (column "num", ascending).
QString orphanLinesSql();

// Adds the tax-rate column to an older kvo1 and fills the rate codes, in one
// transaction. True when the table is missing or already has the column;
// false for a name that is not a plain identifier, and when the table's
// test or its columns could not be read (never taken for missing).
bool KVO1_UPDATE_1(QueryHelper& q, const QString& table, const QString& column, const QString& columnType);

// Adds whichever of the six per-rate tax columns an older kvo1 lacks and
// fills those from each slip's rate code. False after the rollback and the
// box "Error(157) ..." (the caller then ends the program), which goes to
// notices instead when given.
bool ZEI_8_CHK(QueryHelper& q, QStringList* notices = nullptr);

// "INSERT INTO table(c1, c2, ...) VALUES" with the columns of the program's
// own definition of table, in its order; the caller adds the values. A
// write that names its columns stores each value in its column also where
// the table holds them in another order or has one more (a file another
// program or edition altered). Throws SqliteError (SQLITE_MISUSE) for a
// table the program does not define.
QString insertInto(const QString& table);

// The column names of a table, in order. Throws SqliteError.
QStringList tableColumns(SqliteDatabase& db, const QString& table);

// The columns that tables of the database lack, as "table.column", in the
// order of the tables' definitions; missing tables and the columns the
// migrations add are not counted. Throws SqliteError.
QStringList missingColumns(SqliteDatabase& db);

// "「kvo1」テーブルに「name1」列がありません。", one line per column.
QString missingColumnsText(const QStringList& missing);

// Moves the database file, with a journal left beside it, into
// backupFolder as "<name>_yyyyMMdd_HHmmss<suffix>" ("_2", "_3" ... added
// when that is taken). Returns the new path, or "" when the file could not
// be moved (it then stays where it was).
QString moveDatabaseToBackup(const QString& databasePath, const QString& backupFolder, const QDateTime& now);

// Indexes on kvo2(num), so that loading one slip does not scan every line,
// on kvo2(skcode, sdate, num, gyo), so that a statement reads only its
// customer's lines of the period, in order, and on kvo1(kcode, date), so
// that the period's sums read only its customer's slips. Silent, each one
// left out when it cannot be made (a busy share); an older installation
// reads a file with them the same.
void ensureStatementIndexes(QueryHelper& q);

} // namespace store
