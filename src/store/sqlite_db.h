#pragma once
// A thin wrapper over the SQLite C API: open a file, run a statement, run a
// query into a table of texts. Errors are thrown as SqliteError; the query
// helpers above it turn them into the program's status codes.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace store {

class SqliteError : public std::runtime_error {
public:
    // cause: the file the program's file layer refused to the engine, and
    // why, in the words of the notices (see engine_files.h); or why a call
    // on the database's files failed (the engine's words for its code and
    // the system's error); empty for any other failure.
    SqliteError(int code, const QString& message, QString cause = QString())
        : std::runtime_error(message.toStdString()), code_(code), cause_(std::move(cause)) {}
    int code() const { return code_; }
    const QString& cause() const { return cause_; }

private:
    int code_;
    QString cause_;
};

// The engine's failure rc on db as an error with its cause: the file the
// program's file layer refused, or the engine's words for a call on the
// database's files that failed, with the system's error it kept.
SqliteError engineFailure(int rc, sqlite3* db);

// A notice of a failed statement ("SQL Error(001)"), and below it the
// refused file that made it fail, when one did.
QString sqlErrorNotice(const QString& notice, const QString& cause);

// Values bound to the '?' placeholders of a statement. A null QVariant binds
// NULL, integers bind as integers, everything else as text.
using SqlParams = QVector<QVariant>;

// The rows of a query, every field as text (NULL reads as "").
class SqliteTable {
public:
    SqliteTable() = default;
    SqliteTable(QStringList columns, QVector<QStringList> rows);

    int count() const { return static_cast<int>(rows_.size()); }
    int columnCount() const { return static_cast<int>(columns_.size()); }
    const QStringList& columns() const { return columns_; }

    // Cursor over the rows, starting at the first.
    bool eof() const { return pos_ >= rows_.size(); }
    bool bof() const { return pos_ <= 0; }
    void next() { ++pos_; }
    void previous() { --pos_; }
    void moveFirst() { pos_ = 0; }
    int row() const { return static_cast<int>(pos_); }

    // Column names are matched without regard to case. Throws SqliteError
    // for an unknown column or a cursor outside the rows.
    QString fieldAsString(const QString& column) const;
    QString fieldAsString(int index) const;
    bool fieldIsNull(const QString& column) const;
    int fieldIndex(const QString& column) const; // -1 when unknown

private:
    QStringList columns_;
    QVector<QStringList> rows_;
    QVector<QVector<bool>> nulls_;
    qsizetype pos_ = 0;
    friend class SqliteDatabase;
};

// The row a query is at while its rows are visited: its fields as the
// engine holds them, good only during the visit.
class SqliteRow {
public:
    explicit SqliteRow(sqlite3_stmt* stmt) : stmt_(stmt) {}
    int columnCount() const;
    QString columnName(int index) const;
    // The field as text (NULL reads as ""); as UTF-8 bytes without a copy.
    QString text(int index) const;
    QByteArrayView utf8(int index) const;
    // The field as a whole number, as the engine converts it.
    qint64 integer(int index) const;
    bool isNull(int index) const;
    // The engine holds the field as a whole number: integer() reads it
    // exactly, without a text made and parsed.
    bool isInteger(int index) const;
    // The field's type as the engine holds it (SQLITE_INTEGER, SQLITE_FLOAT,
    // SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL) and, for a whole number, its
    // value in whole: one look at the row where isInteger and integer take
    // two (a long read asks this of every field).
    int wholeNumber(int index, qint64& whole) const;

private:
    sqlite3_stmt* stmt_;
};

// How long a statement waits for another installation that holds the
// file (a save, a registration, a check at its start) before it fails.
constexpr int kBusyWaitMs = 10000;

// The files the engine keeps beside a database ("Tamv.tvd-journal", ...):
// part of its state, never to meet another database of the name.
inline const QStringList kDatabaseSideSuffixes{QStringLiteral("-journal"), QStringLiteral("-wal"),
                                               QStringLiteral("-shm")};
// The name is one of those side files.
inline bool isDatabaseSideFile(const QString& name) {
    for (const QString& suffix : kDatabaseSideSuffixes)
        if (name.endsWith(suffix, Qt::CaseInsensitive)) return true;
    return false;
}

// CreateIfMissing makes an empty database of a missing file; ExistingOnly
// fails on it instead (SQLITE_CANTOPEN) and leaves nothing behind.
enum class OpenMode { CreateIfMissing, ExistingOnly };

class SqliteDatabase {
public:
    // Opens the file in rollback-journal mode, every statement waiting up
    // to kBusyWaitMs for another connection's lock (setBusyWait). Throws
    // SqliteError when it cannot be opened.
    explicit SqliteDatabase(const QString& path, OpenMode mode = OpenMode::CreateIfMissing);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    const QString& path() const { return path_; }
    void setBusyTimeout(int ms);
    // Like setBusyTimeout, with the wait cursor shown while it waits.
    void setBusyWait(int ms);
    int busyWait() const { return busyWaitMs_; }
    // Nothing can be written: a write-protected file, or a file SQLite will
    // only read. Known once the file was read.
    bool isReadOnly() const;
    // Why the file opened read-only: the errno that refused its open for
    // writing, 0 when that is not known.
    int readOnlyError() const { return readOnlyError_; }

    // Runs one statement. Throws SqliteError. Outside a transaction a
    // statement refused as busy is run again until the wait is over: SQLite
    // refuses at once, without waiting, where two connections would wait
    // for each other.
    void execSQL(const QString& sql, const SqlParams& params = {});
    // Runs one query and returns all its rows. Throws SqliteError; busy as
    // execSQL.
    SqliteTable getTable(const QString& sql, const SqlParams& params = {});
    // Runs one query and hands its rows to visit one at a time, keeping
    // none; the number of rows. Throws SqliteError, and passes on what visit
    // throws; busy as execSQL until the first row was visited.
    int visitRows(const QString& sql, const SqlParams& params,
                  const std::function<void(const SqliteRow&)>& visit);
    // True when sqlite_master lists the table (name compared in lower case).
    bool tableExists(const QString& name);

    sqlite3* handle() const { return db_; }

    // The statement that failed last on this connection, and SQLite's words
    // for why, until forgetFailure.
    struct Failure {
        QString sql, message;
        QString cause; // see SqliteError::cause
    };
    const Failure& lastFailure() const { return lastFailure_; }
    void forgetFailure() { lastFailure_ = {}; }
    void noteFailure(const QString& sql, const SqliteError& e) {
        lastFailure_ = {sql, QString::fromStdString(e.what()), e.cause()};
    }

    // A statement prepared from sql: one kept from an earlier run (reset,
    // still holding that run's values) or a new one. Throws SqliteError.
    // Give it back with releaseStatement once it is done with.
    sqlite3_stmt* takeStatement(const QString& sql);
    // Keeps the statement for the next run of sql, the oldest kept one
    // going when there are too many.
    void releaseStatement(const QString& sql, sqlite3_stmt* stmt);

private:
    static int busyWaitHandler(void* self, int count);
    void restoreCursorAfterWait();
    // Runs body, again while it fails as busy outside a transaction and the
    // wait is not over.
    template <typename Body> auto retryWhileBusy(Body body) -> decltype(body());
    SqliteTable readTable(const QString& sql, const SqlParams& params);

    QString path_;
    int readOnlyError_ = 0;
    sqlite3* db_ = nullptr;
    int busyWaitMs_ = 0;
    qint64 busySince_ = 0;
    bool waitCursorShown_ = false;
    // Preparing a statement costs more than running a small one: a save
    // runs the same line INSERT for every line, a slip read the same
    // SELECTs for every slip.
    QHash<QString, sqlite3_stmt*> statements_;
    QStringList statementOrder_; // oldest first
    Failure lastFailure_;
};

// The cause of an SQLite result code in words, for the notices that end a
// start.
QString describeSqliteError(int code);
// The same for the database at path, where the folder shows what the code
// cannot: the engine says "cannot open" alike for a missing file, a link
// and a journal it refuses, and a person must know which to mend.
QString describeSqliteError(int code, const QString& path);

// What stands at the database's name or beside it that makes it unusable,
// as the program's file layer judges it at every open (engine_files.h): a
// link, a second (hard) name, a folder or anything else than a plain file,
// a journal or log no writer of the database could have left or that this
// user cannot play back, in the words of describeSqliteError. Empty when
// nothing does (a missing database is for the caller to judge).
QString databaseFileProblem(const QString& path);

// Removes the journal beside the database of db that no one will play
// back: one left by a save cut off before its journal was made durable,
// which the engine passes over and which would otherwise stay. Only the
// program's own by the rule of its file layer, only under the database's
// write lock (never one a connection is writing), and only when the lock is
// had at once. db then waits as it did (setBusyWait).
void removeIdleJournal(SqliteDatabase& db);

} // namespace store
