#pragma once
// Files the tests put beside a database as a crash or another user would:
// what a save cut off leaves, a journal of another database.
#include "platform/open_folder.h"
#include "store/engine_files.h"
#include "store/sqlite_db.h"
#include "test_support.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <pwd.h>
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

// A write-ahead log of another database, made in folder (which keeps
// nothing of it): played into a database it makes that one the other's.
inline QByteArray logOfAnotherDatabase(const QString& folder) {
    const QString other = folder + "another.db";
    QByteArray log;
    {
        store::SqliteDatabase db(other);
        db.execSQL("PRAGMA journal_mode=WAL");
        db.execSQL("PRAGMA wal_autocheckpoint=0");
        db.execSQL("CREATE TABLE other(a text)");
        for (int i = 0; i < 20; ++i)
            db.execSQL("INSERT INTO other VALUES (?)", {QString(900, QChar(u'y'))});
        log = readBytes(other + "-wal");
    }
    QFile::remove(other);
    QFile::remove(other + "-wal");
    QFile::remove(other + "-shm");
    return log;
}

// A database with a slip and that many lines of it, as the program keeps
// them.
inline void makeSlips(const QString& path, int lines) {
    store::SqliteDatabase db(path);
    db.execSQL("CREATE TABLE kvo1(num integer PRIMARY KEY, name1 text)");
    db.execSQL("CREATE TABLE kvo2(num integer, gyou integer, hinmei text)");
    db.execSQL("BEGIN");
    db.execSQL("INSERT INTO kvo1(num, name1) VALUES(1, '伝票')");
    for (int i = 1; i <= lines; ++i)
        db.execSQL("INSERT INTO kvo2(num, gyou, hinmei) VALUES(1, ?, ?)", {i, QString(300, QChar(u'品'))});
    db.execSQL("COMMIT");
}

// Gives the entry at path (a link itself) that owner and group, and the
// access bits (a link's target's).
inline void own(const QString& path, uid_t user, gid_t group, mode_t mode) {
    const QByteArray native = QFile::encodeName(path);
    ASSERT_EQ(::lchown(native.constData(), user, group), 0) << path.toStdString();
    ASSERT_EQ(::chmod(native.constData(), mode), 0) << path.toStdString();
}

// A folder "share/" in root (which anyone may pass through) of the
// super-user and that group, with those access bits, as a team's shared
// folder is; its path.
inline QString sharedFolder(const TempFolder& root, gid_t group, mode_t mode) {
    EXPECT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    const QString share = root.file("share/");
    EXPECT_TRUE(QDir().mkpath(share));
    own(share, 0, group, mode);
    return share;
}

// The group a user's files get unless told otherwise.
inline gid_t primaryGroupOf(uid_t user) {
    const struct passwd* p = ::getpwuid(user);
    return p ? p->pw_gid : gid_t(0);
}

// What another user of a shared folder may put at the journal's name
// beside a database, which the engine's file layer refuses at the next read.
enum class RefusedJournal {
    Folder,          // a folder
    StrangersJournal // a hot journal of another database, of a user who cannot write the database
};
inline void PrintTo(RefusedJournal kind, std::ostream* os) {
    *os << (kind == RefusedJournal::Folder ? "a folder at the journal's name" : "a stranger's hot journal");
}
// The kinds this run can plant: a file of another user needs the super-user.
inline QList<RefusedJournal> refusedJournalKinds() {
    if (::geteuid() != 0) return {RefusedJournal::Folder};
    return {RefusedJournal::Folder, RefusedJournal::StrangersJournal};
}

// Plants that at "<database>-journal" and gives the cause a read it stops
// is told with: the refused file, in the layer's words.
inline QString plantRefusedJournal(const QString& database, RefusedJournal kind) {
    const QString journal = database + "-journal";
    if (kind == RefusedJournal::Folder) {
        EXPECT_TRUE(QDir().mkpath(journal)) << journal.toStdString();
    } else {
        TempFolder scratch;
        writeBytes(journal, journalOfAnotherDatabase(scratch.path()));
        EXPECT_EQ(::lchown(QFile::encodeName(journal).constData(), 65534, 65534), 0);
    }
    const platform::OpenFolder folder(QFileInfo(database).absolutePath());
    const QString cause = store::sideFileProblem(folder.descriptor(), QFileInfo(database).fileName(),
                                                 QFileInfo(journal).fileName());
    // The layer's words name the file.
    EXPECT_TRUE(cause.contains(QFileInfo(journal).fileName())) << cause.toStdString();
    return cause;
}

// The box of a read stopped by that cause: "SQL Error(001)" and the cause.
inline QString refusedReadBox(const QString& cause) {
    return store::sqlErrorNotice(QStringLiteral("SQL Error(001)"), cause);
}

// Takes the planted entry away again.
inline void removeRefusedJournal(const QString& database) {
    const QString journal = database + "-journal";
    if (QFileInfo(journal).isDir())
        EXPECT_TRUE(QDir().rmdir(journal));
    else
        EXPECT_TRUE(QFile::remove(journal));
}

} // namespace testing_support
