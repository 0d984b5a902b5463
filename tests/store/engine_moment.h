#pragma once
// A moment inside the program's own work on a database, for a test to act
// at as another user of a shared folder would, on connections the test
// cannot reach (a window's, made inside its start): just before the engine
// begins a chosen statement on the database, or while a connection to it
// is being opened. Every connection opened while one lives is watched.
#include "store/planted_files.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <cstring>
#include <functional>
#include <sqlite3.h>
#include <utility>

namespace testing_support {

class EngineMoment {
public:
    // act runs once, when the engine begins the occurrence-th statement
    // (counted from 1) whose text holds piece on a connection to database;
    // the statement then meets what act left. then, when given, runs as the
    // next statement on such a connection begins, or the next connection to
    // database opens (what was put there for one read taken away again).
    EngineMoment(const QString& database, QByteArray piece, std::function<void()> act, int occurrence = 1,
                 std::function<void()> then = {})
        : database_(database), piece_(std::move(piece)), act_(std::move(act)), then_(std::move(then)),
          occurrence_(occurrence) {
        install();
    }
    // opening runs once, on the first connection to database, as its open
    // ends; what it gives is the open's result (SQLITE_OK lets it succeed).
    EngineMoment(const QString& database, std::function<int(sqlite3*)> opening)
        : database_(database), opening_(std::move(opening)) {
        install();
    }
    ~EngineMoment() {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&EngineMoment::opened));
        active() = nullptr;
    }
    EngineMoment(const EngineMoment&) = delete;
    EngineMoment& operator=(const EngineMoment&) = delete;

    // Watches a connection opened before this moment, as the ones opened
    // while it lives are.
    void watch(sqlite3* db) {
        watched_.append(db);
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &EngineMoment::statementBegins, nullptr);
    }
    // The moment came and the act ran.
    bool acted() const { return acted_; }
    const QString& database() const { return database_; }

private:
    static EngineMoment*& active() {
        static EngineMoment* moment = nullptr;
        return moment;
    }
    void install() {
        active() = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&EngineMoment::opened));
    }
    bool isTheDatabase(sqlite3* db) const {
        const char* name = sqlite3_db_filename(db, "main");
        if (name == nullptr || *name == '\0') return false;
        const QFileInfo engine(QString::fromUtf8(name)), ours(database_);
        return engine.fileName() == ours.fileName() && QFileInfo(engine.absolutePath()).canonicalFilePath() ==
                                                           QFileInfo(ours.absolutePath()).canonicalFilePath();
    }
    static int opened(sqlite3* db, char**, const sqlite3_api_routines*) {
        EngineMoment* self = active();
        if (self == nullptr || !self->isTheDatabase(db)) return SQLITE_OK;
        if (self->opening_) {
            if (self->acted_) return SQLITE_OK;
            self->acted_ = true;
            return self->opening_(db);
        }
        // A connection opened after the act is a later moment too: it reads
        // the schema before its first statement begins.
        if (self->acted_ && self->then_) std::exchange(self->then_, {})();
        self->watch(db);
        return SQLITE_OK;
    }
    // Finds the moment through active(): a connection that outlives this
    // moment is left alone.
    static int statementBegins(unsigned, void*, void* statement, void* text) {
        EngineMoment* self = active();
        const char* sql = static_cast<const char*>(text);
        if (self == nullptr || sql == nullptr ||
            !self->watched_.contains(sqlite3_db_handle(static_cast<sqlite3_stmt*>(statement))))
            return 0;
        if (self->acted_) {
            if (self->then_) std::exchange(self->then_, {})();
            return 0;
        }
        if (std::strstr(sql, self->piece_.constData()) == nullptr || ++self->seen_ < self->occurrence_)
            return 0;
        self->acted_ = true;
        self->act_();
        return 0;
    }

    QString database_;
    QByteArray piece_;
    std::function<void()> act_, then_;
    std::function<int(sqlite3*)> opening_;
    QList<sqlite3*> watched_;
    int occurrence_ = 1;
    int seen_ = 0;
    bool acted_ = false;
};

// Another user's file at the journal's name of database (a folder there),
// put just before the engine begins the occurrence-th statement holding
// piece and taken away as the next statement begins (or the next
// connection opens): that one read fails.
// cause: the words the read is refused in, once it was.
struct JournalRefusedForOneRead {
    JournalRefusedForOneRead(const QString& database, QByteArray piece, int occurrence = 1)
        : moment(
              database, std::move(piece),
              [this, database] { cause = plantRefusedJournal(database, RefusedJournal::Folder); }, occurrence,
              [database] { removeRefusedJournal(database); }) {}
    // Takes the file away where no statement came after the failed read.
    ~JournalRefusedForOneRead() {
        if (QFileInfo(moment.database() + "-journal").isDir()) removeRefusedJournal(moment.database());
    }
    QString cause;
    EngineMoment moment;
};

} // namespace testing_support
