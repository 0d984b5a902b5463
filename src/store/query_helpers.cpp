/*
 * Runs SQL for the windows and turns its outcome into status codes, notices and a remembered
 * error, and converts texts between their typed, stored and SQL forms. A QueryHelper asks for its
 * connection at each call, so a closed one shows up as null and is handled like a failed
 * statement. SqliteError is caught inside the helper's methods, which record it through noteError
 * where lastErrorCode and lastErrorCause are to tell of it. Texts go into the database through
 * SqlStoredText or SqlQuote and come back through UnescapeBackslash; a search pattern must pass
 * through the same stored form to match.
 */
#include "store/query_helpers.h"

#include "platform/dialog_hook.h"
#include "store/schema.h"

#include <QRegularExpression>
#include <algorithm>
#include <sqlite3.h>

namespace store {
bool isPlainIdentifier(const QString& name) {
    // Anchored, so the whole name has to match: "kvo1" passes, "kvo1 x" and an empty name do not.
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*")));
    return re.match(name).hasMatch();
}

QString quotedIdentifier(const QString& name) {
    // replace() changes its string in place, hence the copy. The name a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

bool tellRefusedRead(const SqliteError& e, const QString& ownerTag) {
    if (e.cause().isEmpty()) return false;
    platform::showNotice(sqlErrorNotice(QStringLiteral("SQL Error(001)"), e.cause()), QStringLiteral("確認"),
                         ownerTag);
    return true;
}

QString failureCause(const SqliteError& e, const QString& path) {
    return e.cause().isEmpty() ? describeSqliteError(e.code(), path) : e.cause();
}

QString diskFailureCause(const SqliteError& e, const QString& path) {
    if (!e.cause().isEmpty()) return e.cause();
    // Extended result codes keep the primary code in their low byte: SQLITE_IOERR_READ is 266, and
    // 266 & 0xFF is 10, SQLITE_IOERR. The full code still goes to the description.
    switch (e.code() & 0xFF) {
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return describeSqliteError(e.code(), path);
    default:
        return QString();
    }
}

void QueryHelper::noteError(const SqliteError& e, const SqliteDatabase* db) {
    lastError_ = e.code();
    // Without a connection there is no path to describe, so the cause stays empty while the code
    // is still kept.
    lastCause_ = db == nullptr ? QString() : failureCause(e, db->path());
}

QueryHelper::QueryHelper(std::function<SqliteDatabase*()> connection, QString ownerTag, bool silentTableCheck)
    : connection_(std::move(connection)), ownerTag_(std::move(ownerTag)),
      silentTableCheck_(silentTableCheck) {}

int QueryHelper::SQL_EXE(const QString& sql, const SqlParams& params) {
    // A text without a blank, such as "COMMIT", gets an empty first word and so runs as a
    // statement.
    const qsizetype blank = sql.indexOf(QLatin1Char(' '));
    const QString firstWord = blank < 0 ? QString() : sql.left(blank);
    // Every statement of the program writes its keywords in upper case, so
    // only that spelling is taken for a query.
    const bool isQuery =
        firstWord.startsWith(QLatin1String("SELECT")) || firstWord.startsWith(QLatin1String("PRAGMA"));
    SqliteDatabase* db = connection_();
    lastError_ = 0;
    lastCause_.clear();

    if (isQuery) {
        try {
            if (db == nullptr) throw SqliteError(-1, QStringLiteral("no connection"));
            // The new rows are read completely before SQL_TABLE is replaced, so the old rows stay
            // valid while the query runs.
            auto table = std::make_unique<SqliteTable>(db->getTable(sql, params));
            if (table->count() == 0) {
                SQL_TABLE.reset();
                return 0;
            }
            SQL_TABLE = std::move(table);
            return 1;
        } catch (const SqliteError& e) {
            noteError(e, db);
            // Rows of an earlier query must not be taken for the result of this one.
            SQL_TABLE.reset();
            platform::showNotice(sqlErrorNotice(QStringLiteral("SQL Error(001)"),
                                                db ? diskFailureCause(e, db->path()) : QString()),
                                 QStringLiteral("確認"), ownerTag_);
            return -1;
        }
    }

    // A statement leaves the rows of the last query alone: callers walk
    // those rows while they run statements.
    try {
        if (db == nullptr) throw SqliteError(-1, QStringLiteral("no connection"));
        db->execSQL(sql, params);
        return 1;
    } catch (const SqliteError& e) {
        noteError(e, db);
        // Success keeps the rows, failure drops them: a caller walking SQL_TABLE has to stop at
        // -1, as the pointer is null from here on.
        SQL_TABLE.reset();
        platform::showNotice(sqlErrorNotice(QStringLiteral("SQL Error(002)"),
                                            db ? diskFailureCause(e, db->path()) : QString()),
                             QStringLiteral("確認"), ownerTag_);
        return -1;
    }
}

int QueryHelper::SQL_VISIT(const QString& sql, const SqlParams& params,
                           const std::function<void(const SqliteRow&)>& visit) {
    lastError_ = 0;
    lastCause_.clear();
    SqliteDatabase* db = connection_();
    try {
        if (db == nullptr) throw SqliteError(-1, QStringLiteral("no connection"));
        // The rows go straight to visit, so SQL_TABLE can be walked by the caller meanwhile. Rows
        // already visited before a failure are not taken back; on -1 the caller has to discard
        // what it gathered.
        return db->visitRows(sql, params, visit) > 0 ? 1 : 0;
    } catch (const SqliteError& e) {
        noteError(e, db);
        platform::showNotice(sqlErrorNotice(QStringLiteral("SQL Error(001)"),
                                            db ? diskFailureCause(e, db->path()) : QString()),
                             QStringLiteral("確認"), ownerTag_);
        return -1;
    }
}

Look QueryHelper::TABLE_CHK(const QString& name) {
    lastError_ = 0;
    lastCause_.clear();
    SqliteDatabase* db = connection_();
    try {
        if (db == nullptr) throw SqliteError(-1, QStringLiteral("no connection"));
        return {db->tableExists(name), QString()};
    } catch (const SqliteError& e) {
        // A test that could not read the database says nothing of the
        // table: its cause is told, and no caller takes it for missing.
        noteError(e, db);
        if (!silentTableCheck_)
            platform::showNotice(QStringLiteral("テーブルチェックエラー(0)\r\n\r\n") + lastCause_,
                                 QStringLiteral("確認"), ownerTag_);
        return {std::nullopt, lastCause_};
    }
}

int QueryHelper::GET_ID_SQL(const QString& table, bool reserve) {
    // The name goes into the SQL text, so only a listed table is accepted.
    if (!isPlainIdentifier(table)) return -2;
    lastError_ = 0;
    lastCause_.clear();
    try {
        SqliteDatabase* db = connection_();
        if (db == nullptr || !db->tableExists(table)) return -2;
        // MAX without GROUP BY gives one row even for an empty table; its NULL is no integer, so
        // the conversion below fails and the result is -2.
        const SqliteTable t = db->getTable(QStringLiteral("SELECT MAX(id) FROM ") + table);
        if (t.count() != 1) return -2;
        bool ok = false;
        const int id = t.fieldAsString(QStringLiteral("max(id)")).toInt(&ok);
        if (!ok) return -2;
        if (!reserve) return id;
        // The null id lets SQLite assign the next one. With a highest id of 1001 the new row gets
        // 1002, yet 1001 is returned in both modes: the caller adds 1 to reach the reserved
        // number.
        db->execSQL(insertInto(table) + QStringLiteral("(null, 'dummy')"));
        return id;
    } catch (const SqliteError& e) {
        // Kept for the caller's notice: a number not drawn says why.
        noteError(e, connection_());
        return -2;
    }
}

int QueryHelper::SQL_COUNT_2(const QString& sql, const SqlParams& params) {
    try {
        SqliteDatabase* db = connection_();
        if (db == nullptr) return -2;
        // Counts result rows, so a "SELECT COUNT(*)" would give 1 here whatever its figure.
        // Neither SQL_TABLE nor the remembered error is touched.
        return db->getTable(sql, params).count();
    } catch (const SqliteError&) {
        return -2;
    }
}

QString StripControlChars(const QString& s) {
    // The characters are dropped, not replaced by a blank: "a", TAB, "b" becomes "ab".
    QString r = s;
    r.replace(QLatin1String("\r\n"), QString());
    r.replace(QLatin1Char('\t'), QString());
    r.replace(QLatin1Char('\r'), QString());
    r.replace(QLatin1Char('\n'), QString());
    r.replace(QLatin1Char('\v'), QString());
    return r;
}

QString SqlQuote(const QString& s) {
    // Quotes are doubled for the literal alone and vanish when SQLite reads it; the doubled
    // backslashes stay in the stored text. That is why a bound value takes SqlStoredText without
    // this step.
    return SqlStoredText(s).replace(QLatin1String("'"), QLatin1String("''"));
}

QString UnescapeBackslash(const QString& s) {
    // Most texts hold no backslash: they come back as they are, uncopied.
    if (!s.contains(QLatin1Char('\\'))) return s;
    QString r = s;
    // Pairs are taken from left to right without overlap: four backslashes become two, and a
    // single one stays. This undoes the doubling in SqlStoredText.
    r.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return r;
}

QString SqlStoredText(const QString& s) {
    // Most texts hold none of the characters that change: a save stores
    // every cell of every line.
    const bool plain = std::none_of(s.cbegin(), s.cend(), [](QChar c) {
        // This list has to name every character StripControlChars removes, plus the backslash. One
        // missing here would be stored unchanged whenever the text holds none of the others.
        return c == u'\r' || c == u'\n' || c == u'\t' || c == u'\v' || c == u'\\';
    });
    if (plain) return s;
    QString r = StripControlChars(s);
    r.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return r;
}

QString likeContainsPattern(const QString& typed) {
    // Stored texts have their backslashes doubled, so the typed text needs the same form to be
    // found. An empty text ends up as "%%", which matches every text that is not NULL.
    const QString stored = SqlStoredText(typed);
    QString out = QStringLiteral("%");
    out.reserve(stored.size() + 2);
    for (QChar c : stored) {
        // "50%" becomes "%50!%%". The "!" is escaped too, as it would otherwise act on the
        // character after it.
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('!')) out += QLatin1Char('!');
        out += c;
    }
    return out + QLatin1Char('%');
}

int intField(const SqliteTable& t, const char* column) {
    bool ok = false;
    const int v = t.fieldAsString(QLatin1String(column)).toInt(&ok);
    // An empty text or "12.5" throws instead of reading as 0, so a damaged record is not taken for
    // a real figure.
    if (!ok) throw BadField();
    return v;
}

QString textField(const SqliteTable& t, const char* column) {
    return UnescapeBackslash(t.fieldAsString(QLatin1String(column)));
}

} // namespace store
