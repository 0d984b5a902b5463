#pragma once
// Files the tests put beside a database as a crash or another user would:
// what a save cut off leaves, a journal of another database.
#include "store/sqlite_db.h"
#include "test_support.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

// What a save (work) cut off leaves of the database at path: its bytes half
// written, and its journal, hot, which plays them back.
struct CutSave {
    QByteArray database, journal;
};
inline CutSave cutSave(const QString& path, const std::function<void(store::SqliteDatabase&)>& work) {
    store::SqliteDatabase db(path, store::OpenMode::ExistingOnly);
    // The pages go to the file before the end: the journal is made durable.
    db.execSQL("PRAGMA cache_size=1");
    db.execSQL("BEGIN");
    work(db);
    CutSave cut{readBytes(path), readBytes(path + "-journal")};
    db.execSQL("ROLLBACK");
    return cut;
}

// A hot journal of another database, made in folder (which keeps nothing
// of it): played into a database it makes that one the other's.
inline QByteArray journalOfAnotherDatabase(const QString& folder) {
    const QString other = folder + "another.db";
    store::SqliteDatabase(other).execSQL("CREATE TABLE other(a text)");
    const QByteArray journal =
        cutSave(other, [](store::SqliteDatabase& db) {
            for (int i = 0; i < 50; ++i)
                db.execSQL("INSERT INTO other VALUES (?)", {QString(900, QChar(u'y'))});
        }).journal;
    QFile::remove(other);
    return journal;
}

// Gives the entry at path (a link itself) that owner and group, and the
// access bits (a link's target's).
inline void own(const QString& path, uid_t user, gid_t group, mode_t mode) {
    const QByteArray native = QFile::encodeName(path);
    ASSERT_EQ(::lchown(native.constData(), user, group), 0) << path.toStdString();
    ASSERT_EQ(::chmod(native.constData(), mode), 0) << path.toStdString();
}

} // namespace testing_support
