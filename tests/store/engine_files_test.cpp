// The program's file layer under the engine judges every file the engine
// opens, at every open: the program keeps one connection for its whole run,
// and what another user puts beside the database meanwhile is found at the
// next read or save, refused, named, and the data stays as it was.
#include "platform/file_faults.h"
#include "store/acting_as.h"
#include "store/backup.h"
#include "store/engine_files.h"
#include "store/planted_files.h"
#include "store/sqlite_db.h"
#include "store/system_accounts.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::ActingAs;
using testing_support::KnownUsers;
using testing_support::makeSlips;
using testing_support::own;
using testing_support::primaryGroupOf;
using testing_support::readBytes;
using testing_support::sharedFolder;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

// What a refusal of the file side says: a journal, a log and its shared
// memory each named as what it is.
QString refused(const QString& side, const QString& why) {
    const QString what = side.endsWith("-wal")   ? QStringLiteral("先行書き込みログ")
                         : side.endsWith("-shm") ? QStringLiteral("共有メモリのファイル")
                                                 : QStringLiteral("ジャーナル");
    return QStringLiteral("ファイルを開けません（") + what + QStringLiteral(" [ ") + side +
           QStringLiteral(" ] が") + why + QStringLiteral("）。");
}
const QString kForeign = QStringLiteral("データベースに書き込めないユーザーのファイルです");
const QString kWritableByOthers =
    QStringLiteral("データベースに書き込めないユーザーも書き込めるファイルです");

// A read of the slip as 次 makes it (its header, then its lines), and a
// save of a line.
int readSlip(store::SqliteDatabase& db) {
    db.getTable("SELECT * FROM kvo1 WHERE num=1");
    return db.getTable("SELECT * FROM kvo2 WHERE num=1 ORDER BY gyou").count();
}
void saveLine(store::SqliteDatabase& db) {
    db.execSQL("INSERT INTO kvo2(num, gyou, hinmei) VALUES(1, 999, '追加')");
}

// What the connection said of what failed (its cause, else the engine's
// words), or "" when it did not fail.
QString failureOf(const std::function<void()>& work) {
    try {
        work();
        return QString();
    } catch (const store::SqliteError& e) {
        return e.cause().isEmpty() ? QStringLiteral("(no cause) ") + QString::fromStdString(e.what())
                                   : e.cause();
    }
}

// The cause the connection gives for what failed, or "" when it did not;
// what it shows is that cause.
QString causeOf(const std::function<void()>& work) {
    return failureOf([&] {
        try {
            work();
        } catch (const store::SqliteError& e) {
            EXPECT_EQ(QString::fromStdString(e.what()), e.cause());
            throw;
        }
    });
}

// What a crash of a save of every line leaves of the database, made on a
// copy of it.
testing_support::CutSave crashOf(const QString& database) {
    const QString scratch = database + ".scratch";
    QFile::copy(database, scratch);
    const testing_support::CutSave cut =
        testing_support::cutSave(scratch, [](store::SqliteDatabase& db) { db.execSQL("DELETE FROM kvo2"); });
    QFile::remove(scratch);
    QFile::remove(scratch + "-journal");
    return cut;
}

enum class Who { Program, Partner, Stranger };
enum class Plant {
    ForeignJournal,
    ForeignLog,
    CrashJournal,
    HardLinkedLog,
    Folder,
    LinkToAFile,
    SharedMemory
};

struct PlantCase {
    const char* name;
    mode_t folderMode;   // the share's (its group the share's)
    mode_t databaseMode; // the database's (the program's user's, the share's group)
    const char* side;    // "-journal" or "-wal"
    Plant plant;
    Who owner;        // whose the planted file is
    bool ownersGroup; // its group that user's own, else the share's
    mode_t plantMode; // its access
    QString why;      // the cause named; "%1" the owner's name
};
void PrintTo(const PlantCase& c, std::ostream* os) {
    *os << c.name;
}

class APlantBesideTheDatabase : public ::testing::TestWithParam<PlantCase> {};

// The program's connection is open before anything is planted, as the main
// window keeps it; its next read and its next save are refused, named, and
// change nothing; once the plant is gone (or its owner plays it back), the
// slip is whole.
TEST_P(APlantBesideTheDatabase, IsRefusedAtTheNextReadAndSave) {
    const PlantCase& c = GetParam();
    const std::optional<KnownUsers> users = testing_support::knownUsers();
    if (!users) GTEST_SKIP() << "users of the system's user database cannot be made here";
    const auto uid = [&](Who who) {
        return who == Who::Program ? users->member : who == Who::Partner ? users->partner : users->stranger;
    };
    TempFolder root;
    const QString share = sharedFolder(root, users->group, c.folderMode);
    const QString database = share + "Tamv.tvd";
    makeSlips(database, 40);
    own(database, users->member, users->group, c.databaseMode);
    const QString side = database + c.side;

    std::optional<store::SqliteDatabase> db;
    {
        const ActingAs program(users->member);
        db.emplace(database, store::OpenMode::ExistingOnly);
        ASSERT_EQ(readSlip(*db), 40);
    }

    const testing_support::CutSave crash = crashOf(database);
    switch (c.plant) {
    case Plant::ForeignJournal:
        writeBytes(side, testing_support::journalOfAnotherDatabase(root.path()));
        break;
    case Plant::ForeignLog:
        writeBytes(side, testing_support::logOfAnotherDatabase(root.path()));
        break;
    case Plant::CrashJournal:
        ASSERT_FALSE(crash.journal.isEmpty());
        writeBytes(database, crash.database);
        writeBytes(side, crash.journal);
        break;
    case Plant::HardLinkedLog:
        writeBytes(share + "kept.wal", testing_support::logOfAnotherDatabase(root.path()));
        own(share + "kept.wal", uid(c.owner), users->group, c.plantMode);
        ASSERT_EQ(
            ::link(QFile::encodeName(share + "kept.wal").constData(), QFile::encodeName(side).constData()),
            0);
        break;
    case Plant::Folder:
        ASSERT_TRUE(QDir().mkpath(side));
        break;
    case Plant::LinkToAFile:
        writeBytes(root.file("elsewhere"), testing_support::journalOfAnotherDatabase(root.path()));
        ASSERT_TRUE(QFile::link(root.file("elsewhere"), side));
        break;
    case Plant::SharedMemory:
        // Beside a log of the program user's own (which the engine then
        // takes, and maps its shared memory for), another's shared memory.
        writeBytes(database + "-wal", QByteArray(4096, '\0'));
        own(database + "-wal", users->member, users->group, 0644);
        writeBytes(side, QByteArray(32768, '\0'));
        break;
    }
    own(side, uid(c.owner), c.ownersGroup ? primaryGroupOf(uid(c.owner)) : users->group, c.plantMode);
    const QByteArray databaseBefore = readBytes(database);
    const QByteArray sideBefore = QFileInfo(side).isFile() ? readBytes(side) : QByteArray();

    const QString why = c.why.contains("%1") ? QString(c.why).arg(::getpwuid(uid(c.owner))->pw_name) : c.why;
    const QString expected =
        why.startsWith("ファイルを開けません") ? why : refused(QStringLiteral("Tamv.tvd") + c.side, why);
    {
        const ActingAs program(users->member);
        EXPECT_EQ(causeOf([&] { readSlip(*db); }), expected);
        EXPECT_EQ(causeOf([&] { saveLine(*db); }), expected);
        // What the start says of it, in the same words.
        EXPECT_EQ(store::databaseFileProblem(database), expected);
    }
    EXPECT_EQ(readBytes(database), databaseBefore);
    if (!sideBefore.isEmpty()) {
        EXPECT_EQ(readBytes(side), sideBefore);
    }
    db.reset();

    if (c.plant == Plant::CrashJournal && c.owner == Who::Partner) {
        // Its owner's start plays it back: every line is there again.
        const ActingAs partner(users->partner);
        store::SqliteDatabase again(database, store::OpenMode::ExistingOnly);
        EXPECT_EQ(readSlip(again), 40);
    } else if (c.plant != Plant::CrashJournal) {
        // Nothing of it was played: once it is gone the slip is whole.
        if (QFileInfo(side).isDir() && !QFileInfo(side).isSymLink())
            QDir(side).removeRecursively();
        else
            QFile::remove(side);
        store::SqliteDatabase again(database, store::OpenMode::ExistingOnly);
        EXPECT_EQ(readSlip(again), 40);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Plants, APlantBesideTheDatabase,
    ::testing::Values(
        // Another user's journal of another database, in a folder where
        // anyone may make files and only its maker remove them.
        PlantCase{"foreign_journal_in_a_sticky_folder", 01777, 0644, "-journal", Plant::ForeignJournal,
                  Who::Stranger, true, 0644, kForeign},
        // A log of a member whose group may not write the database: the
        // engine opens a log at every read, whatever its journal mode.
        PlantCase{"log_of_a_member_who_may_not_write", 02775, 0644, "-wal", Plant::ForeignLog, Who::Partner,
                  false, 0664, kForeign},
        // A partner's crash journal, which the partner's own group may
        // write and the database's may not: anyone of that group could have
        // rewritten it. Its owner's start narrows it and plays it back.
        PlantCase{"partners_crash_journal_its_group_may_write", 0775, 0664, "-journal", Plant::CrashJournal,
                  Who::Partner, true, 0664, kWritableByOthers},
        // The same where only everyone else may write it, not its group.
        PlantCase{"partners_crash_journal_others_may_write", 0775, 0664, "-journal", Plant::CrashJournal,
                  Who::Partner, false, 0646, kWritableByOthers},
        // A partner's crash journal this user cannot write: the partner's
        // start plays it back, and the notice names the partner.
        PlantCase{"partners_crash_journal", 0775, 0664, "-journal", Plant::CrashJournal, Who::Partner, true,
                  0644,
                  QStringLiteral("ファイルを開けません（ジャーナル [ Tamv.tvd-journal ] はユーザー [ %1 ] の"
                                 "書き込みが途中で終わったファイルで、このユーザーでは元に戻せません。"
                                 "ユーザー [ %1 ] でこのプログラムを起動してください）。")},
        // The log is held to the rule of one name and no link, as the
        // journal is.
        PlantCase{"second_name_at_the_log", 0775, 0664, "-wal", Plant::HardLinkedLog, Who::Program, false,
                  0644, QStringLiteral("別の名前（ハードリンク）を持つファイルです")},
        PlantCase{"folder_at_the_journal", 0775, 0664, "-journal", Plant::Folder, Who::Program, false, 0755,
                  QStringLiteral("ファイルではなくフォルダです")},
        PlantCase{"link_at_the_journal", 0775, 0664, "-journal", Plant::LinkToAFile, Who::Program, false,
                  0644, QStringLiteral("別の場所へのリンクです")},
        // The shared memory of a log is held to the same rule as the log.
        PlantCase{"foreign_shared_memory_in_a_sticky_folder", 01777, 0644, "-shm", Plant::SharedMemory,
                  Who::Stranger, true, 0644, kForeign}),
    [](const ::testing::TestParamInfo<PlantCase>& info) { return std::string(info.param.name); });

// A journal the program makes takes the database's group, not the user's
// own: every writer of the database can then play it back, and none but
// them write it.
TEST(AJournalTheProgramMakes, TakesTheDatabasesGroup) {
    const std::optional<KnownUsers> users = testing_support::knownUsers();
    if (!users) GTEST_SKIP() << "users of the system's user database cannot be made here";
    TempFolder root;
    const QString share = sharedFolder(root, users->group, 0775);
    const QString database = share + "Tamv.tvd";
    makeSlips(database, 40);
    own(database, users->partner, users->group, 0664);

    const ActingAs program(users->member);
    store::SqliteDatabase db(database, store::OpenMode::ExistingOnly);
    db.execSQL("PRAGMA cache_size=1");
    db.execSQL("BEGIN");
    db.execSQL("DELETE FROM kvo2");
    struct stat journal {};
    ASSERT_EQ(::lstat(QFile::encodeName(database + "-journal").constData(), &journal), 0);
    EXPECT_EQ(journal.st_uid, users->member);
    EXPECT_EQ(journal.st_gid, users->group);
    EXPECT_NE(journal.st_gid, primaryGroupOf(users->member));
    db.execSQL("ROLLBACK");
    EXPECT_EQ(readSlip(db), 40);
}

// ------------------------------------------------------------ second names

enum class Beside { HardLink, SymbolicLink };

// What is done through the name: a copy into the file, or a save or a
// read on a connection opened there.
enum class Through { CopyInto, Save, Read };

struct NameCase {
    const char* name;
    Beside kind;
    Through act;
};
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class ADatabaseWithASecondName : public ::testing::TestWithParam<NameCase> {};

// No database is written through a name that reaches another file: a
// connection and a copy into the file refuse it, and the other file keeps
// its bytes.
TEST_P(ADatabaseWithASecondName, IsNeverWritten) {
    const NameCase& c = GetParam();
    TempFolder dir;
    ASSERT_TRUE(QDir().mkpath(dir.file("other")));
    const QString elsewhere = dir.file("other/Tamv.tvd");
    makeSlips(elsewhere, 3);
    const QString source = dir.file("source.tvd");
    makeSlips(source, 7);
    const QString target = dir.file("Tamv.tvd");
    if (c.kind == Beside::HardLink)
        ASSERT_EQ(::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(target).constData()), 0);
    else
        ASSERT_TRUE(QFile::link(elsewhere, target));
    const QByteArray before = readBytes(elsewhere);

    const QString expected =
        c.kind == Beside::HardLink
            ? QStringLiteral("ファイルを開けません（別の名前（ハードリンク）を持つファイルです）。")
            : QStringLiteral("ファイルを開けません（別の場所へのリンクです）。");
    switch (c.act) {
    case Through::CopyInto:
        EXPECT_EQ(causeOf([&] { store::copyDatabaseInto(source, target, 100); }), expected);
        break;
    case Through::Save:
    case Through::Read:
        EXPECT_EQ(causeOf([&] {
                      store::SqliteDatabase db(target, store::OpenMode::ExistingOnly);
                      if (c.act == Through::Save)
                          saveLine(db);
                      else
                          readSlip(db);
                  }),
                  expected);
        break;
    }
    EXPECT_EQ(readBytes(elsewhere), before);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ADatabaseWithASecondName,
    ::testing::Values(NameCase{"hard_link_copied_into", Beside::HardLink, Through::CopyInto},
                      NameCase{"symbolic_link_copied_into", Beside::SymbolicLink, Through::CopyInto},
                      NameCase{"hard_link_saved", Beside::HardLink, Through::Save},
                      NameCase{"hard_link_read", Beside::HardLink, Through::Read},
                      NameCase{"symbolic_link_saved", Beside::SymbolicLink, Through::Save},
                      NameCase{"symbolic_link_read", Beside::SymbolicLink, Through::Read}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// A database that gains a second name while a connection holds it is
// refused at the connection's next open of its files.
TEST(ADatabaseWithASecondName, MadeWhileOpenStopsTheNextSave) {
    TempFolder dir;
    const QString database = dir.file("Tamv.tvd");
    makeSlips(database, 3);
    store::SqliteDatabase db(database, store::OpenMode::ExistingOnly);
    ASSERT_EQ(readSlip(db), 3);
    ASSERT_EQ(
        ::link(QFile::encodeName(database).constData(), QFile::encodeName(dir.file("x.tvd")).constData()), 0);
    EXPECT_EQ(causeOf([&] { saveLine(db); }),
              QStringLiteral("ファイルを開けません（別の名前（ハードリンク）を持つファイルです）。"));
    ASSERT_TRUE(QFile::remove(dir.file("x.tvd")));
    EXPECT_EQ(readSlip(db), 3);
}

// A crash journal found at a read beside a database that has gained a
// second name while the connection held it would be played into the
// file the other name reaches too: refused, naming the second name, and
// nothing of it played.
TEST(ADatabaseWithASecondName, MadeWhileOpenIsNotPlayedIntoAtARead) {
    TempFolder dir;
    const QString database = dir.file("Tamv.tvd");
    makeSlips(database, 40);
    store::SqliteDatabase db(database, store::OpenMode::ExistingOnly);
    ASSERT_EQ(readSlip(db), 40);
    const testing_support::CutSave crash = crashOf(database);
    ASSERT_FALSE(crash.journal.isEmpty());
    writeBytes(database, crash.database);
    writeBytes(database + "-journal", crash.journal);
    ASSERT_EQ(
        ::link(QFile::encodeName(database).constData(), QFile::encodeName(dir.file("x.tvd")).constData()), 0);
    EXPECT_EQ(causeOf([&] { readSlip(db); }),
              QStringLiteral("ファイルを開けません（別の名前（ハードリンク）を持つファイルです）。"));
    EXPECT_EQ(readBytes(dir.file("x.tvd")), crash.database);
    EXPECT_EQ(readBytes(database + "-journal"), crash.journal);
    ASSERT_TRUE(QFile::remove(dir.file("x.tvd")));
    EXPECT_EQ(readSlip(db), 40);
}

// A database whose name was given to another file while a connection
// holds it (a copy renamed over it, cut in the middle of a save): the
// journal beside it is that file's. The connection's next read would play
// it into the file the connection holds and remove it, leaving the file at
// the name half written for good. Refused; once the connection is gone,
// the journal is played into its own file.
TEST(ADatabaseReplacedWhileOpen, NeverTakesTheJournalOfTheFileNowAtItsName) {
    TempFolder dir;
    const QString database = dir.file("Tamv.tvd");
    makeSlips(database, 40);
    std::optional<store::SqliteDatabase> db;
    db.emplace(database, store::OpenMode::ExistingOnly);
    ASSERT_EQ(readSlip(*db), 40);
    const testing_support::CutSave crash = crashOf(database);
    ASSERT_FALSE(crash.journal.isEmpty());
    writeBytes(dir.file("copy.tvd"), crash.database);
    ASSERT_EQ(::rename(QFile::encodeName(dir.file("copy.tvd")).constData(),
                       QFile::encodeName(database).constData()),
              0);
    writeBytes(database + "-journal", crash.journal);

    EXPECT_EQ(
        causeOf([&] { readSlip(*db); }),
        QStringLiteral(
            "ファイルを開けません（データベース [ Tamv.tvd ] が開いたときのファイルではありません）。"));
    EXPECT_EQ(readBytes(database), crash.database);
    EXPECT_EQ(readBytes(database + "-journal"), crash.journal);
    db.reset();
    store::SqliteDatabase again(database, store::OpenMode::ExistingOnly);
    EXPECT_EQ(readSlip(again), 40);
}

} // namespace

// ------------------------------------------------------------ idle journals

namespace {

// What a save cut off before its journal was made durable leaves beside
// the database: the journal's header still zero. The engine passes over it.
void idleJournalBeside(const QString& database) {
    writeBytes(database + "-journal", QByteArray(512, '\0'));
}

} // namespace

// The start removes such a journal of its own, under the database's lock.
TEST(AnIdleJournal, IsRemovedAtTheStart) {
    TempFolder dir;
    const QString database = dir.file("Tamv.tvd");
    makeSlips(database, 5);
    idleJournalBeside(database);
    store::SqliteDatabase db(database, store::OpenMode::ExistingOnly);
    ASSERT_EQ(readSlip(db), 5);
    EXPECT_TRUE(QFileInfo::exists(database + "-journal"));
    store::removeIdleJournal(db);
    EXPECT_FALSE(QFileInfo::exists(database + "-journal"));
    EXPECT_EQ(readSlip(db), 5);
    saveLine(db);
    EXPECT_EQ(readSlip(db), 6);
}

// One another connection is writing stays, as does one that is not the
// program's own by the rule, and a journal that would be played back.
TEST(AnIdleJournal, StaysWhereItIsNotIdleOrNotOwn) {
    TempFolder dir;
    const QString database = dir.file("Tamv.tvd");
    makeSlips(database, 5);
    store::SqliteDatabase db(database, store::OpenMode::ExistingOnly);
    {
        // Its journal not yet made durable: its header is zero, as an idle
        // one's.
        store::SqliteDatabase writer(database, store::OpenMode::ExistingOnly);
        writer.execSQL("BEGIN");
        saveLine(writer);
        const QByteArray journal = readBytes(database + "-journal");
        ASSERT_FALSE(journal.isEmpty());
        ASSERT_EQ(journal.at(0), '\0');
        store::removeIdleJournal(db);
        EXPECT_EQ(readBytes(database + "-journal"), journal);
        writer.execSQL("ROLLBACK");
    }
    EXPECT_EQ(db.busyWait(), store::kBusyWaitMs);
    ASSERT_EQ(readSlip(db), 5);

    // A second name: another file's.
    writeBytes(dir.file("kept"), QByteArray(512, '\0'));
    ASSERT_EQ(::link(QFile::encodeName(dir.file("kept")).constData(),
                     QFile::encodeName(database + "-journal").constData()),
              0);
    store::removeIdleJournal(db);
    EXPECT_TRUE(QFileInfo::exists(database + "-journal"));
}

// Under the write lock, a journal that would be played back is never taken
// for an idle one, whenever it came: the save it undoes was cut half-way
// into the database, and the journal alone makes that whole again.
TEST(AnIdleJournal, IsNeverOneThatWouldBePlayedBack) {
    TempFolder dir;
    const QString database = dir.file("Tamv.tvd");
    makeSlips(database, 5);
    const testing_support::CutSave cut = crashOf(database);
    ASSERT_FALSE(cut.journal.isEmpty());
    ASSERT_NE(cut.journal.at(0), '\0');
    ASSERT_NE(cut.database, readBytes(database));
    {
        store::SqliteDatabase db(database, store::OpenMode::ExistingOnly);
        ASSERT_EQ(readSlip(db), 5);
        db.execSQL("BEGIN IMMEDIATE");
        writeBytes(database + "-journal", cut.journal);
        EXPECT_FALSE(store::removeIdleJournalOf(sqlite3_db_filename(db.handle(), "main")));
        EXPECT_EQ(readBytes(database + "-journal"), cut.journal);
        db.execSQL("ROLLBACK");
    }
    // What the cut left in the database itself, beside the journal.
    writeBytes(database, cut.database);
    store::SqliteDatabase again(database, store::OpenMode::ExistingOnly);
    EXPECT_EQ(readSlip(again), 5);
    EXPECT_EQ(again.getTable("PRAGMA integrity_check").fieldAsString(0), "ok");
    EXPECT_FALSE(QFileInfo::exists(database + "-journal"));
}

// ------------------------------------------------------------ narrowed files

namespace {

// Where this user cannot give a journal the database's group (the user is
// not in it), the journal's own group loses write instead, and keeps it
// lost once the engine has given the new file the database's access bits.
TEST(AJournalTheProgramMakes, LosesGroupWriteWhereItCannotTakeTheDatabasesGroup) {
    const std::optional<KnownUsers> users = testing_support::knownUsers();
    if (!users) GTEST_SKIP() << "users of the system's user database cannot be made here";
    TempFolder root;
    const QString share = sharedFolder(root, 0, 01777);
    const QString database = share + "Tamv.tvd";
    makeSlips(database, 40);
    const gid_t notTheUsers = primaryGroupOf(users->stranger);
    own(database, users->member, notTheUsers, 0664);

    const ActingAs program(users->member);
    store::SqliteDatabase db(database, store::OpenMode::ExistingOnly);
    db.execSQL("PRAGMA cache_size=1");
    db.execSQL("BEGIN");
    db.execSQL("DELETE FROM kvo2");
    struct stat journal {};
    ASSERT_EQ(::lstat(QFile::encodeName(database + "-journal").constData(), &journal), 0);
    EXPECT_EQ(journal.st_uid, users->member);
    EXPECT_EQ(journal.st_gid, primaryGroupOf(users->member));
    EXPECT_NE(journal.st_mode & S_IWUSR, 0u);
    EXPECT_EQ(journal.st_mode & (S_IWGRP | S_IWOTH), 0u);
    db.execSQL("ROLLBACK");
    EXPECT_EQ(readSlip(db), 40);
    saveLine(db);
    EXPECT_EQ(readSlip(db), 41);
}

struct WideCase {
    const char* name;
    bool hot;        // a crash journal, else an idle one
    bool usersGroup; // its group the user's own, else the share's
    mode_t mode;
};
void PrintTo(const WideCase& c, std::ostream* os) {
    *os << c.name;
}

class AJournalOfTheUsersOwnTooWide : public ::testing::TestWithParam<WideCase> {};

// A journal of this user's own whose group or access bits are wider than
// the rule allows (made with the user's own group before the database's
// was given, left by a cut) stops no one: the start's look passes it, the
// engine narrows it on the file and takes it (a crash journal is played
// back), and the start removes an idle one.
TEST_P(AJournalOfTheUsersOwnTooWide, IsNarrowedAndTaken) {
    const WideCase& c = GetParam();
    const std::optional<KnownUsers> users = testing_support::knownUsers();
    if (!users) GTEST_SKIP() << "users of the system's user database cannot be made here";
    TempFolder root;
    const QString share = sharedFolder(root, users->group, 0775);
    const QString database = share + "Tamv.tvd";
    makeSlips(database, 40);
    own(database, users->partner, users->group, 0664);
    const QString journal = database + "-journal";
    if (c.hot) {
        const testing_support::CutSave crash = crashOf(database);
        ASSERT_FALSE(crash.journal.isEmpty());
        writeBytes(database, crash.database);
        writeBytes(journal, crash.journal);
    } else {
        writeBytes(journal, QByteArray(512, '\0'));
    }
    own(journal, users->member, c.usersGroup ? primaryGroupOf(users->member) : users->group, c.mode);

    const ActingAs program(users->member);
    EXPECT_EQ(store::databaseFileProblem(database), QString());
    store::SqliteDatabase db(database, store::OpenMode::ExistingOnly);
    EXPECT_EQ(causeOf([&] { EXPECT_EQ(readSlip(db), 40); }), QString());
    if (c.hot) {
        EXPECT_FALSE(QFileInfo::exists(journal));
    } else {
        struct stat narrowed {};
        ASSERT_EQ(::lstat(QFile::encodeName(journal).constData(), &narrowed), 0);
        EXPECT_EQ(narrowed.st_mode & S_IWOTH, 0u);
        EXPECT_TRUE((narrowed.st_mode & S_IWGRP) == 0 || narrowed.st_gid == users->group);
        store::removeIdleJournal(db);
        EXPECT_FALSE(QFileInfo::exists(journal));
    }
    saveLine(db);
    EXPECT_EQ(readSlip(db), 41);
}

INSTANTIATE_TEST_SUITE_P(
    Wide, AJournalOfTheUsersOwnTooWide,
    ::testing::Values(WideCase{"crash_journal_its_group_the_users_own", true, true, 0664},
                      WideCase{"crash_journal_everyone_may_write", true, false, 0666},
                      WideCase{"idle_journal_its_group_the_users_own", false, true, 0664},
                      WideCase{"idle_journal_everyone_may_write", false, false, 0666}),
    [](const ::testing::TestParamInfo<WideCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ removals

struct EmptyCase {
    const char* name;
    const char* side;
    bool readRefused; // the read stops too, else only the save
};
void PrintTo(const EmptyCase& c, std::ostream* os) {
    *os << c.name;
}

class AFileBesideAnEmptyDatabase : public ::testing::TestWithParam<EmptyCase> {};

// The engine removes a journal or log it finds beside an empty database
// without opening it: one no writer of the database left is judged first
// and stays, its bytes as they were, and the save that would need the name
// is refused naming it.
TEST_P(AFileBesideAnEmptyDatabase, IsNotRemovedWhenNoWriterLeftIt) {
    const EmptyCase& c = GetParam();
    const std::optional<KnownUsers> users = testing_support::knownUsers();
    if (!users) GTEST_SKIP() << "users of the system's user database cannot be made here";
    TempFolder root;
    // A folder its group may write, without the sticky bit: any member may
    // remove any file in it.
    const QString share = sharedFolder(root, users->group, 02775);
    const QString database = share + "Tamv.tvd";
    writeBytes(database, QByteArray());
    own(database, users->member, users->group, 0644);
    const QString side = database + c.side;
    writeBytes(side, QString(c.side) == "-wal" ? testing_support::logOfAnotherDatabase(root.path())
                                               : testing_support::journalOfAnotherDatabase(root.path()));
    own(side, users->partner, users->group, 0644);
    const QByteArray before = readBytes(side);

    const QString expected = refused(QStringLiteral("Tamv.tvd") + c.side, kForeign);
    {
        const ActingAs program(users->member);
        store::SqliteDatabase db(database, store::OpenMode::ExistingOnly);
        EXPECT_EQ(causeOf([&] { db.getTable("SELECT COUNT(*) FROM sqlite_master"); }),
                  c.readRefused ? expected : QString());
        EXPECT_EQ(causeOf([&] { db.execSQL("CREATE TABLE kvo1(num integer)"); }), expected);
    }
    EXPECT_EQ(readBytes(side), before);
    EXPECT_EQ(readBytes(database), QByteArray());
}

INSTANTIATE_TEST_SUITE_P(Removals, AFileBesideAnEmptyDatabase,
                         ::testing::Values(EmptyCase{"journal", "-journal", false},
                                           EmptyCase{"log", "-wal", true}),
                         [](const ::testing::TestParamInfo<EmptyCase>& info) {
                             return std::string(info.param.name);
                         });

// ------------------------------------------------------------ a journal put over during a save

// In a folder its group may write, without the sticky bit, a member who may
// not write the database can still rename a file of theirs over the
// journal while a save runs. A commit is the removal of its journal, and
// that journal is gone from the name all the same: the save is stored and
// said stored. The file put there is neither removed nor written, and the
// next read refuses it, naming it.
TEST(AJournalPutOverDuringASave, LeavesTheSaveStoredAndSaidStored) {
    const std::optional<KnownUsers> users = testing_support::knownUsers();
    if (!users) GTEST_SKIP() << "users of the system's user database cannot be made here";
    TempFolder root;
    const QString share = sharedFolder(root, users->group, 0775);
    const QString database = share + "Tamv.tvd";
    makeSlips(database, 40);
    own(database, users->member, users->group, 0644);
    const QString journal = database + "-journal";
    const QString plant = share + "plant";
    const QByteArray planted("not a journal of this database");
    writeBytes(plant, planted);
    own(plant, users->partner, users->group, 0644);
    {
        const ActingAs program(users->member);
        store::SqliteDatabase db(database, store::OpenMode::ExistingOnly);
        EXPECT_EQ(causeOf([&] {
                      db.execSQL("BEGIN IMMEDIATE");
                      saveLine(db);
                  }),
                  QString());
        ASSERT_TRUE(QFile::exists(journal)) << "the save made no journal to put a file over";
        ASSERT_EQ(::rename(QFile::encodeName(plant).constData(), QFile::encodeName(journal).constData()), 0);
        EXPECT_EQ(causeOf([&] { db.execSQL("COMMIT"); }), QString());
        EXPECT_EQ(causeOf([&] { readSlip(db); }), refused(QStringLiteral("Tamv.tvd-journal"), kForeign));
    }
    EXPECT_EQ(readBytes(journal), planted);
    ASSERT_TRUE(QFile::remove(journal));
    const ActingAs program(users->member);
    store::SqliteDatabase db(database, store::OpenMode::ExistingOnly);
    EXPECT_EQ(readSlip(db), 41);
}

} // namespace

// ------------------------------------------------------------ what became of a save

namespace {

// The saves a database holds: the slips numbered from 100 on.
QList<int> savedSlips(store::SqliteDatabase& db) {
    QList<int> nums;
    store::SqliteTable rows = db.getTable("SELECT num FROM kvo1 WHERE num >= 100 ORDER BY num");
    for (rows.moveFirst(); !rows.eof(); rows.next())
        nums << rows.fieldAsString(0).toInt();
    return nums;
}

// A new slip numbered num, in its own transaction as 登録 makes it.
void saveSlip(store::SqliteDatabase& db, int num) {
    db.execSQL("INSERT INTO kvo1(num, name1) VALUES(?, ?)", {num, QString(500, QChar(u'客'))});
}

// The database at path, opened again with nothing failed: whole, and
// holding exactly the saves said stored (what it holds is taken as said
// from then on, so that one fault is reported once).
void expectAsSaid(const QString& path, QList<int>& said, const std::string& when) {
    store::SqliteDatabase again(path, store::OpenMode::ExistingOnly);
    EXPECT_EQ(again.getTable("PRAGMA integrity_check").fieldAsString(0), "ok") << when;
    EXPECT_EQ(again.getTable("SELECT COUNT(*) FROM kvo2").fieldAsString(0), "3") << when;
    const QList<int> stored = savedSlips(again);
    EXPECT_EQ(stored, said) << when;
    said = stored;
}

// Runs work with the hook seeing every system call on the engine's files;
// the hook gets the number of the call (from 1) and answers 0, or the
// errno that call fails with. True when some call had that number.
bool withEachCall(long reaching, const std::function<int(long)>& hook, const std::function<void()>& work) {
    long calls = 0;
    platform::setSystemCallHook([&](platform::SystemCall) { return hook(++calls); });
    const auto unhook = qScopeGuard([] { platform::setSystemCallHook({}); });
    work();
    return calls >= reaching;
}

} // namespace

// As the engine's authors test theirs: one system call on the database's
// files fails, the first of a save and a read on a connection of the
// program's, then the second, and so on until both go through with none
// failed: every open, read, write, sync, look, lock and removal of the
// database, its journal, its log and their folder, whatever the layer
// makes itself or passes on. Whatever failed, every save said stored is
// stored and every one said failed is not, and the database is whole.
TEST(AFailedSystemCall, LeavesEverySaveAsItWasSaid) {
    // A disk's error, descriptors used up, a network share refusing, and
    // its lock service out of locks.
    for (const int error : {EIO, EMFILE, EACCES, ENOLCK}) {
        TempFolder dir;
        const QString database = dir.file("Tamv.tvd");
        makeSlips(database, 3);
        QList<int> said;
        for (long n = 1;; ++n) {
            const int num = 100 + int(n);
            bool reached = false;
            {
                store::SqliteDatabase db(database, store::OpenMode::ExistingOnly);
                reached = withEachCall(
                    n, [&](long call) { return call == n ? error : 0; },
                    [&] {
                        if (failureOf([&] { saveSlip(db, num); }).isEmpty()) said << num;
                        failureOf([&] { db.getTable("SELECT * FROM kvo1"); });
                    });
            }
            expectAsSaid(database, said, std::string(std::strerror(error)) + " at call " + std::to_string(n));
            if (!reached) {
                // Some failed, the last went through.
                EXPECT_LT(said.size(), n - 1);
                EXPECT_TRUE(said.contains(num));
                break;
            }
            ASSERT_LT(n, 2000) << "a save and a read that never end";
        }
    }
}

enum class Taken { Removed, CarriedAway, CarriedAwayOverAPlantAndBack };

struct TakenCase {
    const char* name;
    Taken taken;
};
void PrintTo(const TakenCase& c, std::ostream* os) {
    *os << c.name;
}

class AJournalsNameTakenDuringASave : public ::testing::TestWithParam<TakenCase> {};

// Another member of a folder its group may write renames files at the
// journal's name while saves run, at any moment of a save (here: at its
// n-th system call, for every n). The save is said stored only where its
// journal can no longer be played back, wherever it went; a save said
// failed is played back; and no file is said to have a second name that
// has none.
TEST_P(AJournalsNameTakenDuringASave, LeavesTheSaveAsItWasSaid) {
    const TakenCase& c = GetParam();
    TempFolder dir;
    const QString database = dir.file("Tamv.tvd");
    makeSlips(database, 3);
    const QByteArray journal = QFile::encodeName(database + "-journal");
    const QByteArray away = QFile::encodeName(dir.file("away"));
    // A file another put there: refused (it has a second name).
    const QByteArray plant = QFile::encodeName(dir.file("plant"));
    QList<int> said;
    int takings = 0;
    for (long n = 1;; ++n) {
        const int num = 100 + int(n);
        writeBytes(dir.file("plant"), QByteArray(600, 'p'));
        ASSERT_EQ(::link(plant.constData(), QFile::encodeName(dir.file("plant2")).constData()), 0);
        bool reached = false;
        bool moved = false;
        QString cause;
        {
            store::SqliteDatabase db(database, store::OpenMode::ExistingOnly);
            reached = withEachCall(
                n,
                [&](long call) {
                    if (call != n || ::access(journal.constData(), F_OK) != 0) return 0;
                    moved = true;
                    if (c.taken == Taken::Removed) {
                        ::unlink(journal.constData());
                    } else {
                        ::rename(journal.constData(), away.constData());
                        if (c.taken == Taken::CarriedAwayOverAPlantAndBack)
                            ::rename(plant.constData(), journal.constData());
                    }
                    return 0;
                },
                [&] { cause = failureOf([&] { saveSlip(db, num); }); });
            if (cause.isEmpty()) said << num;
        }
        // The journal comes back over the plant once the save is over.
        takings += moved ? 1 : 0;
        if (moved && c.taken == Taken::CarriedAwayOverAPlantAndBack)
            ::rename(away.constData(), journal.constData());
        const std::string when = "at call " + std::to_string(n) + ": " + cause.toStdString();
        if (c.taken != Taken::CarriedAwayOverAPlantAndBack) {
            EXPECT_FALSE(cause.contains(QStringLiteral("別の名前"))) << when;
        }
        expectAsSaid(database, said, when);
        for (const char* name : {"away", "plant", "plant2"})
            QFile::remove(dir.file(name));
        if (!reached) break;
        ASSERT_LT(n, 2000) << "a save that never ends";
    }
    EXPECT_GT(takings, 0);
    EXPECT_FALSE(said.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, AJournalsNameTakenDuringASave,
    ::testing::Values(TakenCase{"removed", Taken::Removed}, TakenCase{"carried_away", Taken::CarriedAway},
                      // Then the loop puts it back: played, it would undo
                      // the save said stored.
                      TakenCase{"carried_away_over_a_plant_and_back", Taken::CarriedAwayOverAPlantAndBack}),
    [](const ::testing::TestParamInfo<TakenCase>& info) { return std::string(info.param.name); });

// A log refused at the engine's look for one (here a pipe) that is taken
// away before the open that follows the look, at any moment of a read
// (its n-th system call, for every n): the engine does not take the
// database into the log's mode on its word, and no log or shared memory
// is made in its place beside a database the program keeps with a
// rollback journal.
TEST(ALogRefusedAtItsLook, IsNeverMadeNewInItsPlace) {
    TempFolder dir;
    const QString database = dir.file("Tamv.tvd");
    makeSlips(database, 3);
    const QByteArray log = QFile::encodeName(database + "-wal");
    store::SqliteDatabase db(database, store::OpenMode::ExistingOnly);
    for (long n = 1;; ++n) {
        ASSERT_EQ(::mkfifo(log.constData(), 0644), 0);
        QString cause;
        const bool reached = withEachCall(
            n,
            [&](long call) {
                if (call == n) ::unlink(log.constData());
                return 0;
            },
            [&] { cause = failureOf([&] { EXPECT_EQ(readSlip(db), 3); }); });
        ::unlink(log.constData());
        EXPECT_TRUE(cause.isEmpty() ||
                    cause == refused("Tamv.tvd-wal", QStringLiteral("通常のファイルではありません")))
            << cause.toStdString();
        EXPECT_FALSE(QFileInfo::exists(database + "-wal")) << "at call " << n;
        EXPECT_FALSE(QFileInfo::exists(database + "-shm")) << "at call " << n;
        if (!reached) break;
        ASSERT_LT(n, 2000) << "a read that never ends";
    }
    EXPECT_EQ(db.getTable("PRAGMA journal_mode").fieldAsString(0), "delete");
    saveLine(db);
    EXPECT_EQ(readSlip(db), 4);
}

// Another member renames a second database over the database while the
// program holds it: every save after is refused, and says why.
TEST(ADatabaseReplacedWhileOpen, IsNamedAtEverySave) {
    TempFolder dir;
    const QString database = dir.file("Tamv.tvd");
    makeSlips(database, 3);
    makeSlips(dir.file("second.tvd"), 5);
    store::SqliteDatabase db(database, store::OpenMode::ExistingOnly);
    ASSERT_EQ(readSlip(db), 3);
    const QByteArray second = readBytes(dir.file("second.tvd"));
    ASSERT_EQ(::rename(QFile::encodeName(dir.file("second.tvd")).constData(),
                       QFile::encodeName(database).constData()),
              0);
    const QString expected = QStringLiteral(
        "ファイルを開けません（データベース [ Tamv.tvd ] が開いたときのファイルではありません）。");
    EXPECT_EQ(causeOf([&] { saveLine(db); }), expected);
    EXPECT_EQ(causeOf([&] { saveLine(db); }), expected);
    EXPECT_EQ(readBytes(database), second);
}

// A database's folder that could not be opened says nothing of whether the
// file may be written: the open fails naming why, never handing the engine
// a second try that would take the file for one to read only.
TEST(AFolderThatCannotBeOpened, FailsTheOpenNamingWhyNeverReadOnly) {
    for (const int error : {EIO, EMFILE, ESTALE}) {
        SCOPED_TRACE(error);
        TempFolder dir;
        const QString database = dir.file("Tamv.tvd");
        makeSlips(database, 1);
        bool failed = false;
        platform::setSystemCallHook([&](platform::SystemCall call) {
            if (call != platform::SystemCall::Open || failed) return 0;
            failed = true;
            return error;
        });
        const auto unhook = qScopeGuard([] { platform::setSystemCallHook({}); });
        QString words = platform::errnoWords(error);
        words.chop(1);
        const QString cause = causeOf([&] {
            store::SqliteDatabase db(database, store::OpenMode::ExistingOnly);
            EXPECT_FALSE(db.isReadOnly());
        });
        EXPECT_TRUE(cause.contains(words)) << cause.toStdString();
        EXPECT_TRUE(failed);
    }
}
