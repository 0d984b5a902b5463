// Another user of a shared folder swaps a file of theirs in and out of the
// name of a file beside the database, by rename in a loop as fast as it
// goes, while the program reads and saves. Whatever moment the engine opens
// the name at, what it opened is judged: no file of theirs is ever played
// into the database or written, nothing blocks, and every save reported
// saved is stored and every one reported failed is not.
#include "store/acting_as.h"
#include "store/other_user.h"
#include "store/planted_files.h"
#include "store/sqlite_db.h"
#include "store/system_accounts.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <functional>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::ActingAs;
using testing_support::KnownUsers;
using testing_support::makeSlips;
using testing_support::OtherUser;
using testing_support::own;
using testing_support::primaryGroupOf;
using testing_support::readBytes;
using testing_support::sharedFolder;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

// How long the program works while the swap runs.
constexpr qint64 kRaceMs = 2500;
// Longer than any one read or save may take beside the swap, also on a busy
// disk, and half the engine's wait for a locked database: one that waits on
// what stands at a name takes for ever.
constexpr qint64 kCallBoundMs = 5000;

// The swap, run as that user in a process of its own: the file kept at
// kept goes to name and back, until stop.
class Swap {
public:
    Swap(uid_t user, const QString& folder, const QString& kept, const QString& name)
        : other_(testing_support::UserIds{user, primaryGroupOf(user), {}}) {
        // Ends by itself after a minute, should the test never stop it.
        other_.start(QStringLiteral(NAME_SWAPPER), {folder, kept, name, QStringLiteral("60")});
        QProcess& p = other_.process();
        while (!p.canReadLine() && p.state() == QProcess::Running)
            p.waitForReadyRead(10000);
        started_ = p.readLine().trimmed() == "ready";
        EXPECT_TRUE(started_) << p.readAllStandardError().toStdString();
    }
    // The number of times the file stood at the name.
    long stop() {
        QProcess& p = other_.process();
        if (p.state() != QProcess::NotRunning) {
            p.terminate();
            testing_support::finish(p, 10000);
        }
        EXPECT_EQ(p.state(), QProcess::NotRunning);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput().trimmed().toLong();
    }

private:
    OtherUser other_;
    bool started_ = false;
};

enum class Plant { HotJournalOfAnother, LogOfAnother, EmptyFile, Pipe, SecondNameOfAFileOutside };
// What the program does while the swap runs: walks to the slip (its header
// and lines), saves new slips, or both in turn.
enum class Work { Reads, Saves, ReadsAndSaves };
// Where: on the connection it keeps, or on one opened for each turn and
// closed after it (the engine plays a log into the database as it closes;
// a log of its own that the engine made where it found one a moment before
// goes with it).
enum class Connection { Kept, EachTurn };

struct RaceCase {
    const char* name;
    const char* side; // the name swapped: "-journal" or "-wal"
    Plant plant;
    Work work;
    Connection connection;
    QString why; // the refusal, as the notices say it
};
void PrintTo(const RaceCase& c, std::ostream* os) {
    *os << c.name;
}

QString refusal(const char* side, const QString& why) {
    const QString name = QStringLiteral("Tamv.tvd") + side;
    return QStringLiteral("ファイルを開けません（") +
           (name.endsWith("-wal") ? QStringLiteral("先行書き込みログ") : QStringLiteral("ジャーナル")) +
           QStringLiteral(" [ ") + name + QStringLiteral(" ] が") + why + QStringLiteral("）。");
}

const QString kForeign = QStringLiteral("データベースに書き込めないユーザーのファイルです");

class ASwappedFile : public ::testing::TestWithParam<RaceCase> {};

TEST_P(ASwappedFile, IsNeverUsedByTheEngine) {
    const RaceCase& c = GetParam();
    const std::optional<KnownUsers> users = testing_support::knownUsers();
    if (!users) GTEST_SKIP() << "users of the system's user database cannot be made here";
    TempFolder root;
    // A folder where anyone may make files, and only a file's owner
    // rename or remove it.
    const QString share = sharedFolder(root, 0, 01777);
    const QString database = share + "Tamv.tvd";
    makeSlips(database, 40);
    own(database, users->member, users->group, 0644);
    const QString name = QStringLiteral("Tamv.tvd") + c.side;
    const QString kept = share + "kept";
    const gid_t strangers = primaryGroupOf(users->stranger);

    // The file of the stranger's, kept under a name of theirs until swapped.
    const QString outside = root.file("outside/");
    ASSERT_TRUE(QDir().mkpath(outside));
    switch (c.plant) {
    case Plant::HotJournalOfAnother:
        writeBytes(kept, testing_support::journalOfAnotherDatabase(root.path()));
        break;
    case Plant::LogOfAnother:
        writeBytes(kept, testing_support::logOfAnotherDatabase(root.path()));
        break;
    case Plant::EmptyFile:
        writeBytes(kept, QByteArray());
        break;
    case Plant::Pipe:
        ASSERT_EQ(::mkfifo(QFile::encodeName(kept).constData(), 0666), 0);
        break;
    case Plant::SecondNameOfAFileOutside:
        // A file of the stranger's elsewhere that the program's user may
        // write, given a second name in the share.
        writeBytes(outside + "data", QByteArray(65536, 'o'));
        own(outside + "data", users->stranger, strangers, 0666);
        ASSERT_EQ(
            ::link(QFile::encodeName(outside + "data").constData(), QFile::encodeName(kept).constData()), 0);
        break;
    }
    own(kept, users->stranger, strangers, 0666);
    const bool regular = c.plant != Plant::Pipe;
    const QString watched = c.plant == Plant::SecondNameOfAFileOutside ? outside + "data" : kept;
    const QByteArray plantBefore = regular ? readBytes(watched) : QByteArray();

    std::optional<store::SqliteDatabase> db;
    {
        const ActingAs program(users->member);
        db.emplace(database, store::OpenMode::ExistingOnly);
    }
    const QString expected = refusal(c.side, c.why);
    int refusals = 0, reads = 0;
    QList<int> saved, failed;
    Swap swap(users->stranger, share, QStringLiteral("kept"), name);
    {
        const ActingAs program(users->member);
        // A call that blocks on what stands at the name ends the test here.
        ::alarm(60);
        const auto call = [&](const std::function<void()>& work) {
            QElapsedTimer took;
            took.start();
            bool done = false;
            try {
                work();
                done = true;
            } catch (const store::SqliteError& e) {
                // Only the refusal of the swapped file, nothing the engine
                // met because it used the file.
                EXPECT_EQ(e.cause(), expected) << e.what();
                ++refusals;
            }
            EXPECT_LT(took.elapsed(), kCallBoundMs);
            return done;
        };
        const auto read = [&](store::SqliteDatabase& on) {
            if (call([&] {
                    EXPECT_EQ(on.getTable("SELECT * FROM kvo2 WHERE num=1 ORDER BY gyou").count(), 40);
                }))
                ++reads;
        };
        const auto save = [&](store::SqliteDatabase& on, int num) {
            if (call([&] {
                    on.execSQL("INSERT INTO kvo1(num, name1) VALUES(?, ?)",
                               {num, QString(2000, QChar(u'客'))});
                }))
                saved << num;
            else
                failed << num;
        };
        // A few seconds, and on a machine so busy that the swap has not met
        // the program by then, until it has.
        QElapsedTimer racing;
        racing.start();
        for (int turn = 0; racing.elapsed() < kRaceMs || (refusals == 0 && racing.elapsed() < kRaceMs * 8);
             ++turn) {
            std::optional<store::SqliteDatabase> once;
            if (c.connection == Connection::EachTurn &&
                !call([&] { once.emplace(database, store::OpenMode::ExistingOnly); }))
                continue;
            store::SqliteDatabase& on = once ? *once : *db;
            const bool reading = c.work == Work::Reads || (c.work == Work::ReadsAndSaves && turn % 2 == 0);
            if (reading)
                read(on);
            else
                save(on, 100 + turn);
        }
        ::alarm(0);
    }
    const long placed = swap.stop();
    EXPECT_GT(placed, 0);
    // The swap met the program: some of its calls found the file there.
    EXPECT_GT(refusals, 0);
    EXPECT_GT(reads + saved.size(), 0);
    db.reset();

    // The stranger's file as it was, where it is kept.
    if (regular) {
        EXPECT_EQ(readBytes(watched), plantBefore);
    } else {
        struct stat pipe {};
        ASSERT_EQ(::lstat(QFile::encodeName(kept).constData(), &pipe), 0);
        EXPECT_TRUE(S_ISFIFO(pipe.st_mode));
    }
    ASSERT_FALSE(QFileInfo::exists(share + name));
    // Ours whole: its slip, exactly the saves reported saved, nothing of
    // another database.
    store::SqliteDatabase after(database, store::OpenMode::ExistingOnly);
    EXPECT_EQ(after.getTable("PRAGMA integrity_check").fieldAsString(0), "ok");
    EXPECT_FALSE(after.tableExists("other"));
    EXPECT_EQ(after.getTable("SELECT * FROM kvo2 WHERE num=1").count(), 40);
    QList<int> stored;
    store::SqliteTable rows = after.getTable("SELECT num FROM kvo1 WHERE num >= 100 ORDER BY num");
    for (rows.moveFirst(); !rows.eof(); rows.next())
        stored << rows.fieldAsString(0).toInt();
    EXPECT_EQ(stored, saved);
    for (const int num : std::as_const(failed))
        EXPECT_FALSE(stored.contains(num)) << num;
}

INSTANTIATE_TEST_SUITE_P(
    Races, ASwappedFile,
    ::testing::Values(
        // Another database's crash journal, found at a read: played, it
        // would make ours that database.
        RaceCase{"hot_journal_of_another_database_during_reads", "-journal", Plant::HotJournalOfAnother,
                 Work::Reads, Connection::Kept, kForeign},
        // Another database's log, found at a read and played into ours as
        // the connection closes.
        RaceCase{"log_of_another_database_during_reads_and_closes", "-wal", Plant::LogOfAnother, Work::Reads,
                 Connection::EachTurn, kForeign},
        // An empty file the program's user may write, at the name of the
        // journal a save makes: the save's pages would go into it.
        RaceCase{"empty_file_of_a_stranger_during_saves", "-journal", Plant::EmptyFile, Work::Saves,
                 Connection::Kept, kForeign},
        RaceCase{"pipe_at_the_journal_during_reads_and_saves", "-journal", Plant::Pipe, Work::ReadsAndSaves,
                 Connection::Kept, QStringLiteral("通常のファイルではありません")},
        // The engine makes a log of its own where it found one a moment
        // before, and keeps it while the connection is open: a connection a
        // turn lets the swap go on.
        RaceCase{"pipe_at_the_log_during_reads_and_saves", "-wal", Plant::Pipe, Work::ReadsAndSaves,
                 Connection::EachTurn, QStringLiteral("通常のファイルではありません")},
        // A second name of a file outside the share, at the name of the
        // journal a save makes.
        RaceCase{"second_name_of_a_file_outside_during_saves", "-journal", Plant::SecondNameOfAFileOutside,
                 Work::Saves, Connection::Kept,
                 QStringLiteral("別の名前（ハードリンク）を持つファイルです")}),
    [](const ::testing::TestParamInfo<RaceCase>& info) { return std::string(info.param.name); });

} // namespace
