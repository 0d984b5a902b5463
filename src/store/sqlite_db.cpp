#include "store/sqlite_db.h"

#include "platform/open_folder.h"
#include "platform/ui_services.h"
#include "store/engine_files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace store {
namespace {

// A path the engine opens as a file of a folder, not a name of its own
// (":memory:", a temporary database).
bool isFilePath(const QString& path) {
    return !path.isEmpty() && path != QLatin1String(":memory:") && !path.startsWith(QLatin1String("file:"));
}

// The path the engine is given: the folder's real path, so that the engine
// may refuse every link on its way (a link of the database's own name
// above all) and still reach a folder a person put behind one.
QString pathWithoutLinks(const QString& path) {
    if (!isFilePath(path)) return path;
    const QString folder = QFileInfo(platform::folderOf(path)).canonicalFilePath();
    if (folder.isEmpty()) return path;
    return platform::withTrailingSlash(folder) + platform::fileNameOf(path);
}

} // namespace

// The engine's failure, or the file its file layer refused for it. A call
// on the database's files that failed (a disk's error, a full disk, a share
// gone or refusing) is a cause too: a notice that only said "SQL Error"
// would leave a person guessing at a failure the system named. It is said
// in the engine's words for its code and, where the engine kept the
// system's error, in the words for that error.
SqliteError engineFailure(int rc, sqlite3* db) {
    QString cause = refusedFileCause(rc);
    if (!cause.isEmpty()) return SqliteError(rc, cause, cause);
    const QString message =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open database");
    const int primary = rc & 0xFF;
    // A page the disk would not give is no damaged file: said as the read
    // or write that failed.
    if ((primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) && failedCallError() != 0)
        return SqliteError(rc, message,
                           describeSqliteError(SQLITE_IOERR) + QStringLiteral("\r\n") +
                               platform::errnoWords(failedCallError()));
    // A journal the system would not let the engine open for writing
    // leaves it reading only: READONLY is such a call's failure too.
    if (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN ||
        primary == SQLITE_READONLY) {
        const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
        const QString path = file ? QFile::decodeName(file) : QString();
        const QString problem = databaseFileProblem(path);
        if (!problem.isEmpty()) return SqliteError(rc, message, problem);
        cause = describeSqliteError(rc);
        // The failed call the file layer noted is this failure's; the
        // engine's own record of errno may be of a later call, or of none.
        const int error = failedCallError() != 0 ? failedCallError() : db ? sqlite3_system_errno(db) : 0;
        // A file not there is what the engine's own words say already.
        if (error != 0 && primary != SQLITE_FULL && !(primary == SQLITE_CANTOPEN && error == ENOENT))
            cause += QStringLiteral("\r\n") + platform::errnoWords(error);
        return SqliteError(rc, message, cause);
    }
    return SqliteError(rc, message);
}

namespace {

// Statements kept per connection; the program runs a few dozen distinct
// ones, texts with values pasted in would otherwise pile up.
constexpr int kKeptStatements = 64;

class Statement {
public:
    Statement(SqliteDatabase& owner, const QString& sql)
        : owner_(owner), sql_(sql), db_(owner.handle()), stmt_(owner.takeStatement(sql)) {}
    ~Statement() { owner_.releaseStatement(sql_, stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(const SqlParams& params) {
        // A kept statement still holds the values of its last run.
        if (params.size() < sqlite3_bind_parameter_count(stmt_)) sqlite3_clear_bindings(stmt_);
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& v = params.at(i);
            int rc;
            if (v.isNull()) {
                rc = sqlite3_bind_null(stmt_, i + 1);
            } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
                       v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::Bool) {
                rc = sqlite3_bind_int64(stmt_, i + 1, v.toLongLong());
            } else if (v.typeId() == QMetaType::Double) {
                rc = sqlite3_bind_double(stmt_, i + 1, v.toDouble());
            } else {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(stmt_, i + 1, t.constData(), static_cast<int>(t.size()),
                                       SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK) throw SqliteError(rc, QString::fromUtf8(sqlite3_errmsg(db_)));
        }
    }
    // SQLITE_ROW or SQLITE_DONE; throws on anything else.
    int step() {
        const int rc = sqlite3_step(stmt_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            const SqliteError failed = engineFailure(rc, db_);
            owner_.noteFailure(sql_, failed);
            throw failed;
        }
        return rc;
    }
    sqlite3_stmt* get() const { return stmt_; }

private:
    SqliteDatabase& owner_;
    const QString& sql_;
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

} // namespace

SqliteTable::SqliteTable(QStringList columns, QVector<QStringList> rows)
    : columns_(std::move(columns)), rows_(std::move(rows)) {}

int SqliteTable::fieldIndex(const QString& column) const {
    // Callers nearly always spell the name as the table does; the exact
    // comparison is far cheaper than the one that ignores case.
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_.at(i) == column) return i;
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_.at(i).compare(column, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString SqliteTable::fieldAsString(int index) const {
    if (pos_ < 0 || pos_ >= rows_.size()) throw SqliteError(SQLITE_RANGE, QStringLiteral("no current row"));
    if (index < 0 || index >= columns_.size())
        throw SqliteError(SQLITE_RANGE, QStringLiteral("no such field"));
    return rows_.at(pos_).at(index);
}

QString SqliteTable::fieldAsString(const QString& column) const {
    const int i = fieldIndex(column);
    if (i < 0) throw SqliteError(SQLITE_RANGE, QStringLiteral("no such field: ") + column);
    return fieldAsString(i);
}

bool SqliteTable::fieldIsNull(const QString& column) const {
    const int i = fieldIndex(column);
    if (i < 0 || pos_ < 0 || pos_ >= rows_.size())
        throw SqliteError(SQLITE_RANGE, QStringLiteral("no such field"));
    return pos_ < nulls_.size() && nulls_.at(pos_).at(i);
}

SqliteDatabase::SqliteDatabase(const QString& path, OpenMode mode) : path_(path) {
    // What stands at the database's name and beside it is judged by the
    // program's file layer at every open the engine makes.
    forgetRefusedFile();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW |
                      (mode == OpenMode::CreateIfMissing ? SQLITE_OPEN_CREATE : 0);
    const int rc =
        sqlite3_open_v2(pathWithoutLinks(path).toUtf8().constData(), &db_, flags, engineFileLayer());
    if (rc != SQLITE_OK) {
        const SqliteError failed = engineFailure(rc, db_);
        sqlite3_close(db_);
        db_ = nullptr;
        throw failed;
    }
    if (isReadOnly()) readOnlyError_ = failedCallError();
    // A shared database lives in a network folder, where WAL's shared
    // memory does not work: keep the rollback journal. Failing here (a
    // locked or foreign file) is reported by the first query instead.
    sqlite3_exec(db_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    setBusyWait(kBusyWaitMs);
}

SqliteDatabase::~SqliteDatabase() {
    for (sqlite3_stmt* stmt : std::as_const(statements_))
        sqlite3_finalize(stmt);
    sqlite3_close_v2(db_);
}

sqlite3_stmt* SqliteDatabase::takeStatement(const QString& sql) {
    // Taken out while it runs: a statement run inside another run of the
    // same text gets one of its own.
    if (sqlite3_stmt* kept = statements_.take(sql)) {
        statementOrder_.removeOne(sql);
        forgetRefusedFile();
        return kept;
    }
    forgetRefusedFile();
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db_, utf8.constData(), static_cast<int>(utf8.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        const SqliteError failed = engineFailure(rc, db_);
        noteFailure(sql, failed);
        throw failed;
    }
    if (stmt == nullptr) throw SqliteError(SQLITE_MISUSE, QStringLiteral("empty statement"));
    return stmt;
}

void SqliteDatabase::releaseStatement(const QString& sql, sqlite3_stmt* stmt) {
    // A reset statement holds no lock and no read of its own; its values
    // are replaced by the next run's.
    sqlite3_reset(stmt);
    if (statements_.contains(sql)) {
        sqlite3_finalize(stmt);
        return;
    }
    if (statementOrder_.size() >= kKeptStatements)
        sqlite3_finalize(statements_.take(statementOrder_.takeFirst()));
    statements_.insert(sql, stmt);
    statementOrder_.append(sql);
}

void SqliteDatabase::setBusyTimeout(int ms) {
    busyWaitMs_ = ms;
    sqlite3_busy_timeout(db_, ms);
}

void SqliteDatabase::setBusyWait(int ms) {
    busyWaitMs_ = ms;
    sqlite3_busy_handler(db_, ms > 0 ? &SqliteDatabase::busyWaitHandler : nullptr, this);
}

int SqliteDatabase::busyWaitHandler(void* self, int count) {
    auto* db = static_cast<SqliteDatabase*>(self);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (count == 0) {
        db->busySince_ = now;
        // The cursor belongs to the window thread; a connection of another
        // thread only waits.
        const QCoreApplication* app = QCoreApplication::instance();
        if (app != nullptr && QThread::currentThread() == app->thread()) {
            platform::setWaitCursor();
            db->waitCursorShown_ = true;
        }
    }
    if (now - db->busySince_ >= db->busyWaitMs_) return 0;
    platform::sleepMs(count < 10 ? 5 : 50);
    return 1;
}

void SqliteDatabase::restoreCursorAfterWait() {
    if (!waitCursorShown_) return;
    waitCursorShown_ = false;
    platform::restoreCursor();
}

bool SqliteDatabase::isReadOnly() const {
    return sqlite3_db_readonly(db_, "main") == 1;
}

template <typename Body> auto SqliteDatabase::retryWhileBusy(Body body) -> decltype(body()) {
    QElapsedTimer waited;
    waited.start();
    for (int attempt = 0;; ++attempt) {
        try {
            return body();
        } catch (const SqliteError& e) {
            // Inside a transaction the caller decides: what ran before the
            // refusal belongs to it.
            if ((e.code() & 0xFF) != SQLITE_BUSY || sqlite3_get_autocommit(db_) == 0 ||
                waited.elapsed() >= busyWaitMs_)
                throw;
            platform::sleepMs(attempt < 10 ? 5 : 50);
        }
    }
}

void SqliteDatabase::execSQL(const QString& sql, const SqlParams& params) {
    const auto restore = qScopeGuard([this] { restoreCursorAfterWait(); });
    retryWhileBusy([&] {
        Statement st(*this, sql);
        st.bind(params);
        while (st.step() == SQLITE_ROW) {
        }
    });
}

int SqliteDatabase::visitRows(const QString& sql, const SqlParams& params,
                              const std::function<void(const SqliteRow&)>& visit) {
    const auto restore = qScopeGuard([this] { restoreCursorAfterWait(); });
    bool visited = false;
    const auto run = [&] {
        Statement st(*this, sql);
        st.bind(params);
        int rows = 0;
        const SqliteRow row(st.get());
        for (int rc = st.step(); rc == SQLITE_ROW; rc = st.step()) {
            visited = true;
            visit(row);
            ++rows;
        }
        return rows;
    };
    return retryWhileBusy([&] {
        // Rows handed over once are not handed over again.
        if (visited) throw SqliteError(SQLITE_ABORT, QStringLiteral("query broken off"));
        return run();
    });
}

int SqliteRow::columnCount() const {
    return sqlite3_column_count(stmt_);
}

QString SqliteRow::columnName(int index) const {
    return QString::fromUtf8(sqlite3_column_name(stmt_, index));
}

QString SqliteRow::text(int index) const {
    const QByteArrayView bytes = utf8(index);
    return bytes.isEmpty() ? QString() : QString::fromUtf8(bytes);
}

QByteArrayView SqliteRow::utf8(int index) const {
    if (index < 0 || index >= sqlite3_column_count(stmt_))
        throw SqliteError(SQLITE_RANGE, QStringLiteral("no such field"));
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    return text ? QByteArrayView(text, sqlite3_column_bytes(stmt_, index)) : QByteArrayView();
}

qint64 SqliteRow::integer(int index) const {
    if (index < 0 || index >= sqlite3_column_count(stmt_))
        throw SqliteError(SQLITE_RANGE, QStringLiteral("no such field"));
    return sqlite3_column_int64(stmt_, index);
}

bool SqliteRow::isNull(int index) const {
    return sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}

bool SqliteRow::isInteger(int index) const {
    return sqlite3_column_type(stmt_, index) == SQLITE_INTEGER;
}

int SqliteRow::wholeNumber(int index, qint64& whole) const {
    if (index < 0 || index >= sqlite3_column_count(stmt_))
        throw SqliteError(SQLITE_RANGE, QStringLiteral("no such field"));
    // The field's value is read on the thread that steps the statement, the
    // only one that uses a connection: the engine's lock is taken once, by
    // the look-up of the value.
    sqlite3_value* value = sqlite3_column_value(stmt_, index);
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_INTEGER) whole = sqlite3_value_int64(value);
    return type;
}

SqliteTable SqliteDatabase::getTable(const QString& sql, const SqlParams& params) {
    const auto restore = qScopeGuard([this] { restoreCursorAfterWait(); });
    return retryWhileBusy([&] { return readTable(sql, params); });
}

SqliteTable SqliteDatabase::readTable(const QString& sql, const SqlParams& params) {
    Statement st(*this, sql);
    st.bind(params);
    SqliteTable table;
    // The columns are read after the first step: a table another
    // connection has changed meanwhile is prepared anew by that step, and
    // "*" then stands for its new columns.
    int rc = st.step();
    const int n = sqlite3_column_count(st.get());
    for (int i = 0; i < n; ++i)
        table.columns_.append(QString::fromUtf8(sqlite3_column_name(st.get(), i)));
    for (; rc == SQLITE_ROW; rc = st.step()) {
        QStringList row;
        QVector<bool> nulls;
        row.reserve(n);
        for (int i = 0; i < n; ++i) {
            const bool isNull = sqlite3_column_type(st.get(), i) == SQLITE_NULL;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), i));
            const int len = sqlite3_column_bytes(st.get(), i);
            row.append(text ? QString::fromUtf8(text, len) : QString());
            nulls.append(isNull);
        }
        table.rows_.append(row);
        table.nulls_.append(nulls);
    }
    return table;
}

bool SqliteDatabase::tableExists(const QString& name) {
    const SqliteTable t =
        getTable(QStringLiteral("select [sql] from sqlite_master where [type] = 'table' and lower(name) = ?"),
                 {name.toLower()});
    return t.count() > 0;
}

QString sqlErrorNotice(const QString& notice, const QString& cause) {
    return cause.isEmpty() ? notice : notice + QStringLiteral("\r\n\r\n") + cause;
}

QString describeSqliteError(int code) {
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("他のパソコンがデータベースを使用中です（ロックされています）。");
    case SQLITE_NOTADB:
        return QStringLiteral("データベースのファイルではないか、壊れています。");
    case SQLITE_CORRUPT:
        return QStringLiteral("データベースのファイルが壊れています。");
    case SQLITE_READONLY:
        return QStringLiteral("読み取り専用のため書き込めません。");
    case SQLITE_CANTOPEN:
        return QStringLiteral("ファイルを開けません（ファイルまたはフォルダがありません）。");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("ファイルへのアクセスが許可されていません。");
    case SQLITE_IOERR:
        return QStringLiteral("ファイルの読み書きに失敗しました。");
    case SQLITE_FULL:
        return QStringLiteral("ディスクに空きがありません。");
    default:
        return QStringLiteral("SQLite エラー %1: %2").arg(code).arg(QString::fromUtf8(sqlite3_errstr(code)));
    }
}

QString databaseFileProblem(const QString& path) {
    if (!isFilePath(path)) return QString();
    const platform::OpenFolder folder = platform::openFolderOf(path);
    const QString name = platform::fileNameOf(path);
    const QString own = databaseEntryProblem(folder.entry(name));
    if (!own.isEmpty()) return QStringLiteral("ファイルを開けません（") + own + QStringLiteral("）。");
    if (!folder.isOpen()) return QString();
    // What the engine's file layer would refuse beside it, or could not
    // play back; the shared memory matters only beside a log.
    QStringList sides{name + QStringLiteral("-journal"), name + QStringLiteral("-wal")};
    if (!folder.entry(sides.last()).exists())
        sides.removeLast();
    else
        sides << name + QStringLiteral("-shm");
    for (const QString& side : std::as_const(sides)) {
        QString unplayable;
        bool hot = false;
        const QString problem = sideFileProblem(folder.descriptor(), name, side, &unplayable, &hot);
        if (!problem.isEmpty()) return problem;
        if (!unplayable.isEmpty() && side.endsWith(QStringLiteral("-journal")) && hot) return unplayable;
    }
    return QString();
}

void removeIdleJournal(SqliteDatabase& db) {
    const QString& path = db.path();
    if (!isFilePath(path)) return;
    sqlite3* h = db.handle();
    const char* enginePath = sqlite3_db_filename(h, "main");
    if (enginePath == nullptr || *enginePath == '\0') return;
    // Only a hint that spares the lock where nothing is there: what is
    // removed is judged by its descriptor under the lock.
    if (!platform::entryAtPath(QFile::decodeName(enginePath) + QStringLiteral("-journal")).exists()) return;
    // Under the database's write lock no other connection writes a journal,
    // and a hot one has been played back by the time it is had: what is
    // still there is idle. A connection at work keeps it, and this start
    // does not wait for it.
    const int waited = db.busyWait();
    sqlite3_busy_timeout(h, 0);
    if (sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        removeIdleJournalOf(enginePath);
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    db.setBusyWait(waited);
}

QString describeSqliteError(int code, const QString& path) {
    const QString found = databaseFileProblem(path);
    return found.isEmpty() ? describeSqliteError(code) : found;
}

} // namespace store
