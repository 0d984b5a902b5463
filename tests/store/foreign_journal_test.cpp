// A journal beside the database is played into it when the database opens:
// one is taken only when a writer of the database could have left it. One
// of another database, put there by anyone who may make files in a shared
// folder, is refused, named, and the database stays as it was.
#include "store/other_user.h"
#include "store/planted_files.h"
#include "store/sqlite_db.h"
#include "store/system_accounts.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::KnownUsers;
using testing_support::OtherUser;
using testing_support::own;
using testing_support::readBytes;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

// The refusal of a journal or, named as such, a write-ahead log.
QString refusal(const QString& side) {
    return QStringLiteral("ファイルを開けません（") +
           (side.endsWith("-wal") ? QStringLiteral("先行書き込みログ") : QStringLiteral("ジャーナル")) +
           QStringLiteral(" [ ") + side +
           QStringLiteral(" ] がデータベースに書き込めないユーザーのファイルです）。");
}

// A database of ours with slips in it.
void makeSlips(const QString& path, int count) {
    store::SqliteDatabase db(path);
    db.execSQL("CREATE TABLE kvo1(num integer PRIMARY KEY, title text)");
    for (int i = 1; i <= count; ++i)
        db.execSQL("INSERT INTO kvo1 (num, title) VALUES (?, ?)", {i, QString(400, QChar(u'伝'))});
}

QString opened(const QString& path) {
    try {
        store::SqliteDatabase db(path, store::OpenMode::ExistingOnly);
        db.getTable("SELECT COUNT(*) FROM sqlite_master");
        return QString();
    } catch (const store::SqliteError& e) {
        return QString::fromStdString(e.what());
    }
}

enum class Who { Root, Member, Stranger, DatabaseOwner };

struct OwnerCase {
    const char* name;
    const char* side;    // "-journal" or "-wal"
    Who databaseOwner;   // the database's owner (its group: the share's)
    mode_t databaseMode; // its access
    Who journalOwner;    // who made the journal
    bool taken;
};
void PrintTo(const OwnerCase& c, std::ostream* os) {
    *os << c.name;
}

class AJournalsOwner : public ::testing::TestWithParam<OwnerCase> {};

// Taken when its owner could write the database: its owner, a member of a
// group that may write it, anyone where everyone may, the super-user.
// Refused otherwise, named, and before the engine saw it: the database and
// the journal stay as they were.
TEST_P(AJournalsOwner, DecidesWhetherItIsTaken) {
    const OwnerCase& c = GetParam();
    const std::optional<KnownUsers> users = testing_support::knownUsers();
    if (!users) GTEST_SKIP() << "users of the system's user database cannot be made here";
    const auto uid = [&](Who who) {
        switch (who) {
        case Who::Root:
            return uid_t(0);
        case Who::Member:
            return users->member;
        case Who::Stranger:
        case Who::DatabaseOwner:
            return users->stranger;
        }
        return uid_t(0);
    };
    TempFolder share;
    const QString database = share.file("Tamv.tvd");
    makeSlips(database, 3);
    own(database, uid(c.databaseOwner), users->group, c.databaseMode);
    const QString journal = database + c.side;
    // An empty one is never opened: the engine takes it for none.
    writeBytes(journal, QByteArray(1024, '\x5a'));
    own(journal, uid(c.journalOwner), uid(c.journalOwner) == 0 ? 0 : users->group, 0644);
    const QByteArray before = readBytes(database);

    const QString expected = c.taken ? QString() : refusal(QStringLiteral("Tamv.tvd") + c.side);
    EXPECT_EQ(store::databaseFileProblem(database), expected);
    EXPECT_EQ(opened(database), expected);
    if (!c.taken) {
        EXPECT_EQ(readBytes(database), before);
        EXPECT_TRUE(QFile::exists(journal));
        EXPECT_EQ(store::describeSqliteError(SQLITE_CANTOPEN, database), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Owners, AJournalsOwner,
    ::testing::Values(
        OwnerCase{"stranger", "-journal", Who::Root, 0644, Who::Stranger, false},
        OwnerCase{"stranger_wal", "-wal", Who::Root, 0644, Who::Stranger, false},
        OwnerCase{"stranger_to_a_group_that_writes", "-journal", Who::Root, 0664, Who::Stranger, false},
        OwnerCase{"member_of_a_group_that_reads", "-journal", Who::Root, 0644, Who::Member, false},
        OwnerCase{"member_of_a_group_that_reads_wal", "-wal", Who::Root, 0644, Who::Member, false},
        OwnerCase{"the_databases_owner", "-journal", Who::DatabaseOwner, 0600, Who::Stranger, true},
        OwnerCase{"member_of_a_group_that_writes", "-journal", Who::Root, 0664, Who::Member, true},
        OwnerCase{"anyone_where_everyone_writes", "-journal", Who::Root, 0666, Who::Stranger, true},
        OwnerCase{"the_super_user", "-journal", Who::DatabaseOwner, 0644, Who::Root, true}),
    [](const ::testing::TestParamInfo<OwnerCase>& info) { return std::string(info.param.name); });

// A real journal of another database, left while it was written and copied
// beside ours by another user of a shared folder: ours keeps every slip.
// The same journal left by a writer of ours would be played (what makes it
// a danger): the other database's table and size.
TEST(AForeignJournal, IsNeverPlayedIntoTheDatabase) {
    if (!testing_support::otherUserPossible()) GTEST_SKIP() << "needs a second user";
    OtherUser other;
    TempFolder share;
    ASSERT_EQ(::chmod(QFile::encodeName(share.path()).constData(), 01777), 0);
    const QString database = share.file("Tamv.tvd");
    makeSlips(database, 60);
    const QByteArray before = readBytes(database);

    TempFolder elsewhere;
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere.path()).constData(), 0755), 0);
    const QString foreign = elsewhere.file("other.db");
    const QString scratch = elsewhere.file("scratch/");
    {
        store::SqliteDatabase db(foreign);
        db.execSQL("CREATE TABLE other(a text)");
        db.execSQL("PRAGMA cache_size=1");
        db.execSQL("BEGIN");
        for (int i = 0; i < 50; ++i)
            db.execSQL("INSERT INTO other VALUES (?)", {QString(900, QChar(u'y'))});
        ASSERT_TRUE(QFile::exists(foreign + "-journal"));
        // A writer of ours leaving it: the super-user's own copy.
        ASSERT_TRUE(QDir().mkpath(scratch));
        ASSERT_TRUE(QFile::copy(database, scratch + "Tamv.tvd"));
        ASSERT_TRUE(QFile::copy(foreign + "-journal", scratch + "Tamv.tvd-journal"));
        other.run("/bin/cp", {foreign + "-journal", database + "-journal"});
        db.execSQL("ROLLBACK");
    }
    ASSERT_TRUE(QFile::exists(database + "-journal"));

    const QString refused = refusal("Tamv.tvd-journal");
    EXPECT_EQ(opened(database), refused);
    EXPECT_EQ(store::databaseFileProblem(database), refused);
    EXPECT_EQ(readBytes(database), before);

    // Once a person has removed it, every slip is there.
    ASSERT_TRUE(QFile::remove(database + "-journal"));
    store::SqliteDatabase db(database, store::OpenMode::ExistingOnly);
    EXPECT_EQ(db.getTable("SELECT COUNT(*) FROM kvo1").fieldAsString(0), "60");

    store::SqliteDatabase played(scratch + "Tamv.tvd", store::OpenMode::ExistingOnly);
    EXPECT_FALSE(played.tableExists("kvo1"));
    EXPECT_TRUE(played.tableExists("other"));
}

// The engine refuses every link on its way to the database, yet a folder a
// person put behind a link is reached: the engine is given its real path.
TEST(TheDatabasesPath, ReachesAFolderBehindALink) {
    TempFolder home;
    ASSERT_TRUE(QDir().mkpath(home.file("real")));
    ASSERT_TRUE(QFile::link(home.file("real"), home.file("linked")));
    makeSlips(home.file("linked/Tamv.tvd"), 2);
    EXPECT_TRUE(QFile::exists(home.file("real/Tamv.tvd")));
    EXPECT_EQ(opened(home.file("linked/Tamv.tvd")), QString());
}

} // namespace
