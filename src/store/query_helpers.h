#pragma once
// The small helpers every window queries the database through. They keep
// the program's status codes (1 rows / done, 0 no rows, -1 error after a
// message, -2 silent error) so callers test a number and give up.
#include "store/sqlite_db.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace store {

// A value read from the database, or none. told: the read failed and its
// failure was already shown (a read the program's file layer refused, in
// its box "SQL Error(001)" with the refused file below it), so that the
// caller shows no notice of its own after it.
template <typename T> struct ReadValue {
    std::optional<T> value;
    bool told = false;
};

// Shows the box of a read that the program's file layer refused ("SQL
// Error(001)" with the refused file and why below it) and gives true;
// false and nothing shown for any other failure, which its caller words as
// its own.
bool tellRefusedRead(const SqliteError& e, const QString& ownerTag);

// Why a statement on the database at path failed, in the words of the
// notices: the file the program's file layer refused to the engine when
// one did, else what the code (and what stands at the path) says.
QString failureCause(const SqliteError& e, const QString& path);
// The same where the disk or the file made the statement fail (a read or
// write error, a full disk, a file that cannot be opened, written or read
// as a database); "" where the statement itself failed (a constraint, a
// busy database), which its notice names enough.
QString diskFailureCause(const SqliteError& e, const QString& path);

// What a look at the database found: yes or no when the engine answered;
// nothing when the look itself failed, and cause then says why (empty
// where there was no connection to ask). Only an answer is acted on.
struct Look {
    std::optional<bool> answer;
    QString cause;
    bool yes() const { return answer == true; }
    bool no() const { return answer == false; }
    bool failed() const { return !answer.has_value(); }
};

class QueryHelper {
public:
    // connection: returns the window's current connection (null once it was
    // closed). ownerTag: the tag of the window whose boxes these are.
    // silentTableCheck: TABLE_CHK shows no notice on failure (a caller that
    // reports its cause in a box of its own).
    explicit QueryHelper(std::function<SqliteDatabase*()> connection, QString ownerTag = QString(),
                         bool silentTableCheck = false);

    // A text whose first word (text before the first blank) begins with
    // "SELECT" or "PRAGMA" is a query: 1 with its rows left in SQL_TABLE, 0
    // without rows. Anything else is executed: 1. Errors: "SQL Error(001)"
    // for a query, "SQL Error(002)" for a statement, and -1. SQL_TABLE is
    // null after a result of 0 or -1; a successful statement leaves it as
    // it was. A closed connection counts as an error.
    int SQL_EXE(const QString& sql, const SqlParams& params = {});

    // A query whose rows are handed to visit one at a time and not kept (a
    // long result read once): 1 with rows, 0 without, -1 after "SQL
    // Error(001)". SQL_TABLE stays as it was. What visit throws passes on,
    // but an SqliteError, which is reported as the query's.
    int SQL_VISIT(const QString& sql, const SqlParams& params,
                  const std::function<void(const SqliteRow& row)>& visit);

    // Rows of the last query that had rows; replaced by every query.
    std::unique_ptr<SqliteTable> SQL_TABLE;

    // Whether the table exists. A test that fails is no answer: it shows
    // "テーブルチェックエラー(0)\r\n\r\n" with its cause below (unless
    // silent) and gives no answer, never "missing".
    Look TABLE_CHK(const QString& name);

    // Highest id of a numbering table, optionally reserving the next one;
    // -2 on any error or for an empty table. Only tables that the database
    // lists are accepted.
    int GET_ID_SQL(const QString& table, bool reserve);

    // Number of rows of a query; -2 on error, no message.
    int SQL_COUNT_2(const QString& sql, const SqlParams& params = {});

    // SQLite result code of the last SQL_EXE, SQL_VISIT, TABLE_CHK or
    // GET_ID_SQL that failed on the database; 0 after one that succeeded.
    int lastErrorCode() const { return lastError_; }
    // Why the last SQL_EXE, SQL_VISIT, TABLE_CHK or GET_ID_SQL that failed did
    // (failureCause); empty after one that succeeded.
    const QString& lastErrorCause() const { return lastCause_; }

    SqliteDatabase* connection() const { return connection_(); }
    const QString& ownerTag() const { return ownerTag_; }

private:
    std::function<SqliteDatabase*()> connection_;
    QString ownerTag_;
    bool silentTableCheck_;
    int lastError_ = 0;
    QString lastCause_;
    // Notes the failure e of a statement on db.
    void noteError(const SqliteError& e, const SqliteDatabase* db);
};

// CR LF, TAB, CR, LF and VT removed, "'" and "\" doubled: a text made into
// the inside of a single-quoted SQL literal.
QString SqlQuote(const QString& s);
// Only the removal of line breaks, tabs and vertical tabs.
QString StripControlChars(const QString& s);
// Every doubled backslash halved (texts read back from the database).
QString UnescapeBackslash(const QString& s);

// Column readers for the stored records. A number column whose text is no
// whole number throws BadField; a text column comes back as it was written
// (backslash pairs halved).
struct BadField : std::exception {};
int intField(const SqliteTable& t, const char* column);
QString textField(const SqliteTable& t, const char* column);
// The form in which a text is stored: what SqlQuote's literal holds once
// SQLite has read it (control characters removed, backslashes doubled).
// Used for values bound as parameters, so stored rows read the same.
QString SqlStoredText(const QString& s);
// The pattern for "LIKE ? ESCAPE '!'" that finds a typed text anywhere in a
// stored text column: the text in its stored form, its own "%", "_" and
// "!" taken literally.
QString likeContainsPattern(const QString& typed);

// A name that may be put into SQL text as it is: letters, digits and "_",
// not starting with a digit.
bool isPlainIdentifier(const QString& name);
// Any name as an SQL identifier: in double quotes, its own quotes doubled
// (an earlier year's customer table begins with a digit).
QString quotedIdentifier(const QString& name);

} // namespace store
