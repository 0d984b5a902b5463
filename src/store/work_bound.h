#pragma once
// A bound on the engine's work for one connection to a database that came
// from outside: a trigger with an endless recursion, or a query that never
// ends, must not hold the program (and the file's lock) for ever.
#include <QtGlobal>

namespace store {

class SqliteDatabase;

class WorkBound {
public:
    // From now on, once steps virtual-machine steps are spent, the
    // statement at work fails as interrupted (SqliteError,
    // SQLITE_INTERRUPT), and so does every later one that works more than a
    // few steps. The connection must outlive the bound.
    WorkBound(SqliteDatabase& db, qint64 steps);
    ~WorkBound();
    WorkBound(const WorkBound&) = delete;
    WorkBound& operator=(const WorkBound&) = delete;

    // The steps were spent: what was interrupted says nothing about the file.
    bool exceeded() const { return exceeded_; }
    // The steps spent so far (in strides of the engine's callback).
    qint64 spent() const;

    // What reading, checking and repairing a database of bytes may take:
    // several times what an honest one of that size needs, however small
    // its rows, and a floor for the smallest.
    static qint64 forDatabaseOf(qint64 bytes);

private:
    static int onProgress(void* self);

    SqliteDatabase& db_;
    qint64 limit_;
    qint64 strides_ = 0;
    bool exceeded_ = false;
};

} // namespace store
