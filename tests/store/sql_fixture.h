#pragma once
// A database file in a private folder with the query helper over it, and a
// way to make chosen statements fail, for the tests of the query helpers
// and of the schema routines.
#include "store/query_helpers.h"
#include "test_support.h"

#include <memory>
#include <ostream>
#include <sqlite3.h>

namespace sql_fixture {

struct TestDb {
    testing_support::TempFolder folder;
    std::unique_ptr<store::SqliteDatabase> db;
    store::QueryHelper q;

    TestDb()
        : db(std::make_unique<store::SqliteDatabase>(folder.file("Tamv.tvd"))),
          q([this] { return db.get(); }) {}

    void exec(const QString& sql, const store::SqlParams& params = {}) { db->execSQL(sql, params); }

    // First column of every row.
    QStringList column(const QString& sql, const store::SqlParams& params = {}) {
        QStringList out;
        for (store::SqliteTable t = db->getTable(sql, params); !t.eof(); t.next())
            out << t.fieldAsString(0);
        return out;
    }

    // The single value of a one-row query ("" when there is no row).
    QString value(const QString& sql, const store::SqlParams& params = {}) {
        const QStringList c = column(sql, params);
        return c.isEmpty() ? QString() : c.first();
    }

    QStringList objects(const QString& type) {
        return column("SELECT name FROM sqlite_master WHERE type=? ORDER BY name", {type});
    }
    QStringList tables() { return objects("table"); }

    QStringList columnNames(const QString& table) {
        QStringList out;
        for (store::SqliteTable t = db->getTable("PRAGMA table_info(" + table + ")"); !t.eof(); t.next())
            out << t.fieldAsString("name");
        return out;
    }
};

// While alive, SQLite refuses to prepare statements of one kind on one
// object: action is an SQLITE_* authorizer code, target is matched against
// the first or second argument (table name, "COMMIT", ...).
class Deny {
public:
    Deny(store::SqliteDatabase& db, int action, QByteArray target)
        : handle_(db.handle()), action_(action), target_(std::move(target)) {
        sqlite3_set_authorizer(handle_, &Deny::check, this);
    }
    ~Deny() { sqlite3_set_authorizer(handle_, nullptr, nullptr); }
    Deny(const Deny&) = delete;
    Deny& operator=(const Deny&) = delete;

private:
    static int check(void* self, int action, const char* a1, const char* a2, const char*, const char*) {
        const auto* d = static_cast<Deny*>(self);
        if (action != d->action_) return SQLITE_OK;
        const bool hit = (a1 && d->target_ == a1) || (a2 && d->target_ == a2);
        return hit ? SQLITE_DENY : SQLITE_OK;
    }
    sqlite3* handle_;
    int action_;
    QByteArray target_;
};

// "caption|message|first button|second button" of the boxes shown since
// the last ScriptedDialogs started.
inline QStringList boxes() {
    QStringList out;
    for (const auto& r : platform::DialogScript::records())
        out << r.request.caption + '|' + r.request.message + '|' + r.request.yesCaption + '|' +
                   r.request.noCaption;
    return out;
}

inline QString noticeBox(const QString& message) {
    return "確認|" + message + "|確認|";
}
inline QString questionBox(const QString& message) {
    return "確認|" + message + "|はい(Y)|いいえ(N)";
}

} // namespace sql_fixture
