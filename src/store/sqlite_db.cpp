#include "store/sqlite_db.h"

#include "platform/ui_services.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <sqlite3.h>

namespace store {
namespace {

class Statement {
public:
    Statement(sqlite3* db, const QString& sql) : db_(db) {
        const QByteArray utf8 = sql.toUtf8();
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &stmt_, &tail);
        if (rc != SQLITE_OK) throw SqliteError(rc, QString::fromUtf8(sqlite3_errmsg(db)));
        if (stmt_ == nullptr) throw SqliteError(SQLITE_MISUSE, QStringLiteral("empty statement"));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(const SqlParams& params) {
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
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw SqliteError(rc, QString::fromUtf8(sqlite3_errmsg(db_)));
        return rc;
    }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

} // namespace

SqliteTable::SqliteTable(QStringList columns, QVector<QStringList> rows)
    : columns_(std::move(columns)), rows_(std::move(rows)) {}

int SqliteTable::fieldIndex(const QString& column) const {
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
    const int flags = SQLITE_OPEN_READWRITE | (mode == OpenMode::CreateIfMissing ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg =
            db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("cannot open database");
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteError(rc, msg);
    }
    // A shared database lives in a network folder, where WAL's shared
    // memory does not work: keep the rollback journal. Failing here (a
    // locked or foreign file) is reported by the first query instead.
    sqlite3_exec(db_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    setBusyWait(kBusyWaitMs);
}

SqliteDatabase::~SqliteDatabase() {
    sqlite3_close_v2(db_);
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
        Statement st(db_, sql);
        st.bind(params);
        while (st.step() == SQLITE_ROW) {
        }
    });
}

SqliteTable SqliteDatabase::getTable(const QString& sql, const SqlParams& params) {
    const auto restore = qScopeGuard([this] { restoreCursorAfterWait(); });
    return retryWhileBusy([&] { return readTable(sql, params); });
}

SqliteTable SqliteDatabase::readTable(const QString& sql, const SqlParams& params) {
    Statement st(db_, sql);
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

qint64 SqliteDatabase::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_);
}

QString SqliteDatabase::libraryVersion() {
    return QString::fromUtf8(sqlite3_libversion());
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

} // namespace store
