#include "store/copy_registration.h"

#include "aged_entry.h"
#include "fake_lock_clock.h"
#include "gate_held_elsewhere.h"
#include "lock_notice.h"
#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "platform/file_faults.h"
#include "platform/file_lock.h"
#include "platform/look.h"
#include "platform/single_instance.h"
#include "platform/text_codec.h"
#include "store/locked_transaction.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTest>
#include <QThread>
#include <atomic>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <utime.h>
#include <vector>

using testing_support::FakeClock;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

const QString kTimeout = testing_support::kLockTimeout;
using testing_support::userNameOf;

QString heldBy(const QString& path, const QString& mark) {
    return testing_support::timeOutHeldBy(path, mark);
}

QString ourMark() {
    return QString::number(QCoreApplication::applicationPid()) + "@" + QSysInfo::machineHostName();
}

// Entries of folder that a lock's holders made: the lock and what was set aside.
QStringList lockEntries(const QString& folder) {
    return QDir(folder).entryList({"__BUSY__*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

TEST(LockKinds, NamesAttemptsAndLimits) {
    const store::LockSettings busy = store::busyLock("/db/");
    EXPECT_EQ(busy.path, "/db/__BUSY__");
    EXPECT_EQ(busy.retries, 344);
    EXPECT_EQ(busy.pauseMs, 34);
    EXPECT_EQ(busy.staleSeconds, 10);

    const store::LockSettings parts = store::partsLock("/parts", 2, 15);
    EXPECT_EQ(parts.path, "/parts/__BHN_BUSY__2_15");
    EXPECT_EQ(parts.retries, 61);
    EXPECT_EQ(parts.pauseMs, 34);
    EXPECT_EQ(parts.staleSeconds, 3);

    const store::LockSettings list = store::classListLock("/parts/", 4);
    EXPECT_EQ(list.path, "/parts/__BMON_BUSY__4");
    EXPECT_EQ(list.retries, 61);
    EXPECT_EQ(list.staleSeconds, 3);
}

TEST(LockDirectory, FreeLockIsTakenAtOnceAndReleased) {
    ScriptedDialogs dialogs;
    TempFolder dir;
    FakeClock fake;
    store::LockDirectory lock(store::busyLock(dir.path()), fake.clock());
    EXPECT_EQ(lock.take(), store::LockResult::Taken);
    EXPECT_TRUE(lock.held());
    EXPECT_TRUE(QFileInfo(dir.file("__BUSY__")).isDir());
    EXPECT_EQ(fake.attempts, 1);
    EXPECT_TRUE(fake.pauses.isEmpty());

    lock.release();
    EXPECT_FALSE(lock.held());
    EXPECT_FALSE(QFileInfo::exists(dir.file("__BUSY__")));
}

struct StaleCase {
    const char* name;
    bool parts; // the parts lock, else the database lock
    // The lock's stamp against this computer's clock at the start of the
    // wait: positive, that many seconds old; negative, in the future (the
    // other computer's clock, or this one's, off).
    int ageSeconds;
    store::LockResult expected;
    int pauses; // of the wait
    // Time passes during the pauses of the wait (else the clock stands).
    bool clockRuns = true;
    // The holder renews its lock this often while we wait; 0: never.
    int renewEveryPauses = 0;
};
void PrintTo(const StaleCase& c, std::ostream* os) {
    *os << c.name;
}

class LockStaleness : public ::testing::TestWithParam<StaleCase> {};

// Another computer's lock is judged by no clock but this taker's own
// steady one: taken over once its stamp has stood still for the limit
// while this taker watched, whatever that stamp says against this
// computer's clock.
TEST_P(LockStaleness, AnotherComputersLockIsTakenOverOnlyOnceWatchedStandingStill) {
    const StaleCase& c = GetParam();
    const bool timesOut = c.expected == store::LockResult::TimedOut;
    ScriptedDialogs dialogs(timesOut ? QList<int>{6} : QList<int>{});
    TempFolder dir;
    const store::LockSettings settings =
        c.parts ? store::partsLock(dir.path(), 1, 2) : store::busyLock(dir.path());
    // Another computer's, whose holder cannot be asked.
    ASSERT_TRUE(QDir().mkdir(settings.path));
    writeBytes(settings.path + "/4242@another-computer.invalid", "4242@another-computer.invalid");
    FakeClock fake;
    fake.stamp = fake.now.addSecs(-c.ageSeconds);
    fake.onPause = [&](int n) {
        if (c.clockRuns) fake.now = fake.now.addMSecs(settings.pauseMs);
        if (c.renewEveryPauses > 0 && n % c.renewEveryPauses == 0) fake.stamp = fake.stamp.addSecs(2);
    };

    store::LockDirectory lock(settings, fake.clock());
    EXPECT_EQ(lock.take("KOKYAKU"), c.expected);
    // A stale directory is made anew: one more mkdir after the wait.
    EXPECT_EQ(fake.attempts, 1 + c.pauses + (timesOut ? 0 : 1));
    EXPECT_EQ(fake.pauses, QList<int>(c.pauses, 34));
    EXPECT_TRUE(fake.cursorSetDuringPause);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "cursor restored after the wait";
    EXPECT_EQ(lock.held(), !timesOut);
    // Our new directory, or the other installation's that stays.
    EXPECT_TRUE(QFileInfo(settings.path).isDir());

    if (timesOut) {
        ASSERT_EQ(platform::DialogScript::records().size(), 1);
        const platform::DialogRequest& box = platform::DialogScript::records().first().request;
        EXPECT_EQ(box.message, heldBy(settings.path, "4242@another-computer.invalid"));
        EXPECT_EQ(box.caption, QString::fromUtf8("確認"));
        EXPECT_EQ(box.yesCaption, QString::fromUtf8("確認"));
        EXPECT_TRUE(box.noCaption.isEmpty());
        EXPECT_EQ(box.ownerTag, "KOKYAKU");
        // Not ours: releasing must leave the other installation's directory.
        lock.release();
        EXPECT_TRUE(QFileInfo(settings.path).isDir());
    } else {
        EXPECT_TRUE(dialogs.messages().isEmpty());
        lock.release();
        EXPECT_FALSE(QFileInfo::exists(settings.path));
    }
}

// 344 pauses of 34 ms: 11.7 s watched; 61 pauses: 2.1 s, and the wait goes
// on to 89 (3 s) while the stamp stands still; 295 more past the save's.
INSTANTIATE_TEST_SUITE_P(
    Ages, LockStaleness,
    ::testing::Values(
        StaleCase{"busy_standing_still_watched", false, 30, store::LockResult::Adopted, 344},
        // This computer's clock runs 12 s ahead of the holder's: its stamp
        // looks past the limit at once, but it is renewed.
        StaleCase{"busy_this_clock_ahead_holder_renews", false, 12, store::LockResult::TimedOut, 344, true,
                  50},
        StaleCase{"busy_this_clock_behind_holder_ended", false, -12, store::LockResult::Adopted, 344},
        // Old by this clock, but not watched for the limit.
        StaleCase{"busy_an_hour_old_clock_stands", false, 3600, store::LockResult::TimedOut, 344 + 295,
                  false},
        StaleCase{"busy_future_renewed_meanwhile", false, -3600, store::LockResult::TimedOut, 344, true, 50},
        StaleCase{"parts_standing_still_watched", true, 3, store::LockResult::Adopted, 89},
        StaleCase{"parts_future_standing_still", true, -3600, store::LockResult::Adopted, 89},
        StaleCase{"parts_this_clock_ahead_holder_renews", true, 12, store::LockResult::TimedOut, 61, true,
                  20},
        StaleCase{"parts_an_hour_old_clock_stands", true, 3600, store::LockResult::TimedOut, 61 + 89, false}),
    [](const ::testing::TestParamInfo<StaleCase>& info) { return std::string(info.param.name); });

TEST(LockDirectory, LockFreedDuringTheWaitIsTakenOnTheNextAttempt) {
    ScriptedDialogs dialogs;
    TempFolder dir;
    const store::LockSettings settings = store::busyLock(dir.path());
    ASSERT_TRUE(QDir().mkdir(settings.path));
    FakeClock fake;
    fake.stamp = fake.now; // fresh: never stale
    // The owner removes it during the 59th pause (about 2 seconds).
    fake.onPause = [&](int n) {
        if (n == 59) QDir().rmdir(settings.path);
    };
    store::LockDirectory lock(settings, fake.clock());
    EXPECT_EQ(lock.take(), store::LockResult::Taken);
    EXPECT_EQ(fake.attempts, 60);
    EXPECT_EQ(fake.pauses.size(), 59);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    lock.release();
    EXPECT_FALSE(QFileInfo::exists(settings.path));
}

TEST(LockDirectory, FreedAfterTheLastAttemptButBeforeTheStaleTestTimesOut) {
    ScriptedDialogs dialogs({6});
    TempFolder dir;
    store::LockSettings settings = store::partsLock(dir.path(), 1, 1);
    // Another computer's: waited for, however old.
    ASSERT_TRUE(QDir().mkdir(settings.path));
    writeBytes(settings.path + "/4242@another-computer.invalid", "4242@another-computer.invalid");
    FakeClock fake;
    fake.stamp = fake.now.addSecs(-60);
    store::LockClock c = fake.clock();
    // The directory vanishes between the last attempt and the stale test:
    // nothing is there to adopt.
    const auto innerMake = c.makeDir;
    c.makeDir = [&](const QString& p) {
        const bool made = innerMake(p);
        if (fake.attempts == 1 + settings.retries) QDir(p).removeRecursively();
        return made;
    };
    store::LockDirectory lock(settings, c);
    EXPECT_EQ(lock.take(), store::LockResult::TimedOut);
    EXPECT_EQ(dialogs.messages(), QStringList{kTimeout});
}

// Two installations find the same dead lock; the second looks at it just
// before the first replaces it. Only one of them may go on.
TEST(LockDirectory, DeadLockFoundByTwoIsTakenOverByOne) {
    ScriptedDialogs dialogs({6});
    TempFolder dir;
    const store::LockSettings settings = store::busyLock(dir.path());
    ASSERT_TRUE(QDir().mkdir(settings.path));
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime dead = now.addSecs(-60);
    // A directory made during the test is renewed as its holder's is; the
    // one left over stands still.
    int renewals = 0;
    auto realStamp = [&](const QString& path) {
        return QFileInfo(path).isDir()
                   ? (QFileInfo(path).lastModified() < dead.addSecs(1) ? dead : now.addSecs(2 * ++renewals))
                   : QDateTime();
    };
    const utimbuf times{dead.toSecsSinceEpoch(), dead.toSecsSinceEpoch()};
    ASSERT_EQ(utime(QFile::encodeName(settings.path).constData(), &times), 0);

    // One clock for both, running during their pauses.
    QDateTime clockNow = now;
    store::LockClock firstClock;
    firstClock.now = [&] { return clockNow; };
    firstClock.sleepMs = [&](int ms) { clockNow = clockNow.addMSecs(ms); };
    firstClock.stamp = realStamp;
    store::LockDirectory first(settings, firstClock);
    store::LockResult firstResult = store::LockResult::TimedOut;

    store::LockClock secondClock = firstClock;
    bool firstRan = false;
    secondClock.stamp = [&](const QString& path) {
        // The second sees the dead lock; the first takes it over right then.
        const QDateTime seen = realStamp(path);
        if (!firstRan) {
            firstRan = true;
            firstResult = first.take();
        }
        return seen;
    };
    store::LockDirectory second(settings, secondClock);
    const store::LockResult secondResult = second.take();

    EXPECT_EQ(firstResult, store::LockResult::Adopted);
    EXPECT_EQ(secondResult, store::LockResult::TimedOut);
    EXPECT_TRUE(first.held());
    EXPECT_FALSE(second.held());
    EXPECT_EQ(dialogs.messages(), QStringList{heldBy(settings.path, ourMark())});
    first.release();
    EXPECT_FALSE(QFileInfo::exists(settings.path));
}

TEST(LockDirectory, ReleaseWithoutHoldingIsHarmless) {
    ScriptedDialogs dialogs;
    TempFolder dir;
    const store::LockSettings settings = store::busyLock(dir.path());
    store::LockDirectory lock(settings);
    lock.release();
    EXPECT_FALSE(lock.held());
    // Someone else's lock is not touched by a release we do not own.
    ASSERT_TRUE(QDir().mkdir(settings.path));
    lock.release();
    EXPECT_TRUE(QFileInfo(settings.path).isDir());
}

// Something put into a held lock is never removed with it: the lock is
// released all the same (its name free at once), and the folder stays
// aside, whole but for the holder's mark.
TEST(LockDirectory, DirectoryThatCannotBeRemovedStaysAsideWhole) {
    ScriptedDialogs dialogs;
    TempFolder dir;
    const store::LockSettings settings = store::busyLock(dir.path());
    store::LockDirectory lock(settings);
    ASSERT_EQ(lock.take(), store::LockResult::Taken);
    writeBytes(settings.path + "/x", "x");
    lock.release(); // beeps
    EXPECT_FALSE(lock.held());
    EXPECT_FALSE(QFileInfo::exists(settings.path));
    const QStringList beside = lockEntries(dir.path());
    ASSERT_EQ(beside.size(), 1);
    EXPECT_TRUE(beside.first().startsWith("__BUSY__.gone-")) << beside.first().toStdString();
    EXPECT_EQ(
        QDir(dir.file(beside.first())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{"x"});
    EXPECT_EQ(readBytes(dir.file(beside.first() + "/x")), "x");
    store::LockDirectory next(settings);
    EXPECT_EQ(next.take(), store::LockResult::Taken);
    next.release();
    EXPECT_EQ(lockEntries(dir.path()), beside);
}

// A lock held through a long work is renewed from its taking on, its
// mark as well: others, also on another computer, never take it for one
// that a program left, however long the work takes.
TEST(LockDirectory, LockKeptFreshIsNeverStale) {
    ScriptedDialogs dialogs;
    TempFolder dir;
    store::LockSettings settings = store::busyLock(dir.path());
    settings.renewMs = 200;
    store::LockDirectory lock(settings);
    ASSERT_EQ(lock.take(), store::LockResult::Taken);
    const QString mark = settings.path + "/" + ourMark();
    ASSERT_TRUE(testing_support::ageEntry(settings.path, 60));
    ASSERT_TRUE(testing_support::ageEntry(mark, 60));
    // Fresh again at its next renewal.
    const auto fresh = [](const QString& path) {
        return QFileInfo(path).lastModified() > QDateTime::currentDateTime().addSecs(-5);
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return fresh(settings.path) && fresh(mark); }, 10000));
    lock.keepFresh(); // again: harmless
    lock.release();
    EXPECT_FALSE(QFileInfo::exists(settings.path));
}

// A holder that runs holds its lock for as long as it works, far past the
// limit: a taker that waits longer than the limit times out, named who
// holds it, and the lock stays the holder's.
TEST(LockDirectory, ALiveHolderNeverLosesItsLockByAge) {
    ScriptedDialogs dialogs({6});
    TempFolder dir;
    store::LockSettings settings = store::busyLock(dir.path());
    settings.staleSeconds = 1;
    settings.retries = 45; // 1.5 s of waiting
    store::LockDirectory holder(settings);
    ASSERT_EQ(holder.take(), store::LockResult::Taken);
    store::LockDirectory taker(settings);
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(taker.take(), store::LockResult::TimedOut);
    EXPECT_GE(waited.elapsed(), 1400);
    EXPECT_TRUE(holder.held());
    EXPECT_FALSE(taker.held());
    EXPECT_EQ(QDir(settings.path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{ourMark()});
    EXPECT_EQ(dialogs.messages(), QStringList{heldBy(settings.path, ourMark())});
    holder.release();
    EXPECT_EQ(lockEntries(dir.path()), QStringList());
}

// The stale test watches: a stamp is stale once it has stood still for the
// limit by this taker's clock, whatever it says against that clock; one
// that moves starts the watch anew.
TEST(LockDirectory, DeadLockCheckWatchesTheStampStandStill) {
    TempFolder dir;
    FakeClock fake;
    fake.stamp = fake.now.addSecs(-100);
    store::LockDirectory lock(store::busyLock(dir.path()), fake.clock());
    EXPECT_FALSE(lock.DEAD_LOCK_CHK());
    ASSERT_TRUE(QDir().mkdir(dir.file("__BUSY__")));
    // An hour old by this clock: not stale at the first look.
    EXPECT_FALSE(lock.DEAD_LOCK_CHK());
    fake.now = fake.now.addSecs(9);
    EXPECT_FALSE(lock.DEAD_LOCK_CHK());
    fake.now = fake.now.addSecs(1);
    EXPECT_TRUE(lock.DEAD_LOCK_CHK());
    // Renewed (by a clock far ahead): watched anew.
    fake.stamp = fake.now.addSecs(3600);
    EXPECT_FALSE(lock.DEAD_LOCK_CHK());
    fake.now = fake.now.addSecs(9);
    EXPECT_FALSE(lock.DEAD_LOCK_CHK());
    fake.now = fake.now.addSecs(1);
    EXPECT_TRUE(lock.DEAD_LOCK_CHK());
    ASSERT_TRUE(QDir().rmdir(dir.file("__BUSY__")));
    EXPECT_FALSE(lock.DEAD_LOCK_CHK());
}

// ------------------------------------------------- the holder of "__BUSY__"

// An installation in a process of its own that holds "__BUSY__" of folder.
std::unique_ptr<QProcess> holdBusy(const QString& folder) {
    auto p = std::make_unique<QProcess>();
    p->start(BUSY_HOLDER, {folder});
    EXPECT_TRUE(testing_support::started(*p, 10000));
    EXPECT_TRUE(p->waitForReadyRead(10000));
    EXPECT_EQ(p->readLine().trimmed(), QByteArray("held"));
    return p;
}

// A holder killed outright, as a power cut or a kill of 初期化 ends it.
std::unique_ptr<QProcess> killedHolder(const QString& folder) {
    auto p = holdBusy(folder);
    p->kill();
    EXPECT_TRUE(testing_support::finish(*p, 10000));
    EXPECT_EQ(p->exitStatus(), QProcess::CrashExit);
    return nullptr;
}

// The number of a process that has ended: none runs with it here.
qint64 endedProcess() {
    QProcess p;
    p.start(BUSY_HOLDER, {});
    EXPECT_TRUE(testing_support::started(p, 10000));
    const qint64 pid = p.processId();
    EXPECT_TRUE(testing_support::finish(p, 10000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_NE(::kill(pid_t(pid), 0), 0);
    return pid;
}

// A lock marked as a holder marks it, written: "<process>@<computer>".
void markedLock(const QString& lock, qint64 process, const QString& computer) {
    const QString mark = QString::number(process) + "@" + computer;
    EXPECT_TRUE(QDir().mkdir(lock));
    writeBytes(lock + "/" + mark, mark.toUtf8());
}

// A lock another computer made: the written mark of its holder, which
// this computer cannot ask, naming a process that does not run here.
std::unique_ptr<QProcess> anotherComputersLock(const QString& folder, int ageSeconds) {
    const QString lock = folder + "__BUSY__";
    markedLock(lock, endedProcess(), "another-computer.invalid");
    EXPECT_TRUE(testing_support::ageEntry(lock, ageSeconds));
    return nullptr;
}

// A lock of this computer whose holder has ended: written, and no one
// holds its mark.
std::unique_ptr<QProcess> endedHolderHere(const QString& folder) {
    markedLock(folder + "__BUSY__", endedProcess(), QSysInfo::machineHostName());
    return nullptr;
}

bool createTable(store::SqliteDatabase& db) {
    QStringList pending;
    return store::runLockedTransaction(
               &db, QFileInfo(db.path()).path(), [](store::Transaction& tx) { tx.exec("CREATE TABLE t(x)"); },
               pending) == store::TransactionResult::Committed;
}

// The save after a holder on this computer was killed takes its lock at
// once, without the wait that a lock of unknown holder takes.
TEST(BusyHolder, KilledHolderOnThisComputerIsNoWaitForTheNextSave) {
    ScriptedDialogs dialogs;
    TempFolder dir;
    killedHolder(dir.path());
    ASSERT_TRUE(QFileInfo(dir.file("__BUSY__")).isDir());
    store::SqliteDatabase db(dir.file("Tamv.tvd"));
    QElapsedTimer took;
    took.start();
    EXPECT_TRUE(createTable(db));
    // Well short of the lock's limit of 10 s, which a holder of unknown
    // fate is waited for; a busy disk's syncs fit in the rest.
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(lockEntries(dir.path()), QStringList());
}

struct HolderCase {
    const char* name;
    // Makes the lock as found; a process that still holds it, or null.
    std::function<std::unique_ptr<QProcess>(const QString& folder)> make;
    bool taken;
    int pauses; // of the wait before it is taken or given up
    // What the time-out notice names after its text.
    enum Named { Holder, Nothing, WhatIsNotOurs } named = Holder;
};
void PrintTo(const HolderCase& c, std::ostream* os) {
    *os << c.name;
}

class BusyHolderJudged : public ::testing::TestWithParam<HolderCase> {};

TEST_P(BusyHolderJudged, TakenAtOnceOnlyWhenItsHolderHereHasEnded) {
    const HolderCase& c = GetParam();
    ScriptedDialogs dialogs(c.taken ? QList<int>{} : QList<int>{6});
    TempFolder dir;
    const std::unique_ptr<QProcess> holder = c.make(dir.path());
    const QStringList found = QDir(dir.file("__BUSY__")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    store::SqliteDatabase db(dir.file("Tamv.tvd"));
    int pauses = 0;
    store::LockClock noWait;
    noWait.sleepMs = [&pauses](int) { ++pauses; };
    QStringList pending;
    bool ran = false;
    EXPECT_EQ(store::runLockedTransaction(
                  &db, dir.path(), [&](store::Transaction&) { ran = true; }, pending, QString(), noWait),
              c.taken ? store::TransactionResult::Committed : store::TransactionResult::TimedOut);
    EXPECT_EQ(ran, c.taken);
    EXPECT_EQ(pauses, c.pauses);
    const QString lock = dir.file("__BUSY__");
    const QString named =
        c.named == HolderCase::Holder ? heldBy(lock, found.value(0))
        : c.named == HolderCase::Nothing
            ? kTimeout
            : kTimeout + QString::fromUtf8("\r\n\r\n[ ") + lock +
                  QString::fromUtf8(
                      " ] には、このプログラムのものではないもの [ note.txt ] が入っています。\r\n"
                      "[ 所有者 : ") +
                  userNameOf(::geteuid()) +
                  QString::fromUtf8(" ]\r\n所有者がこれを取り除いてから、再度、登録してください。");
    EXPECT_EQ(dialogs.messages(), c.taken ? QStringList() : QStringList{named});
    if (c.taken) {
        EXPECT_EQ(lockEntries(dir.path()), QStringList());
    } else {
        // The other's lock stays as it was.
        EXPECT_EQ(lockEntries(dir.path()), QStringList{"__BUSY__"});
        EXPECT_EQ(QDir(dir.file("__BUSY__")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), found);
    }
    if (holder) {
        holder->closeWriteChannel();
        ASSERT_TRUE(testing_support::finishWithCode(*holder, 10000));
        EXPECT_EQ(lockEntries(dir.path()), QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Holders, BusyHolderJudged,
    ::testing::Values(
        HolderCase{"killed_here", killedHolder, true, 0}, HolderCase{"alive_here", holdBusy, false, 344},
        // However old its stamp looks, while its holder runs.
        HolderCase{"alive_here_past_the_limit",
                   [](const QString& folder) {
                       std::unique_ptr<QProcess> holder = holdBusy(folder);
                       EXPECT_TRUE(testing_support::ageEntry(folder + "__BUSY__", 60));
                       return holder;
                   },
                   false, 344},
        HolderCase{"ended_here", endedHolderHere, true, 0},
        // Its number now another program's (after a restart): a written
        // mark no one holds is an ended holder's, however old.
        HolderCase{"ended_here_its_number_now_another_programs",
                   [](const QString& folder) {
                       markedLock(folder + "__BUSY__", 1, QSysInfo::machineHostName());
                       EXPECT_TRUE(testing_support::ageEntry(folder + "__BUSY__", 7200));
                       return std::unique_ptr<QProcess>();
                   },
                   true, 0},
        // A holder of this very process that went without releasing it.
        HolderCase{"left_by_this_process",
                   [](const QString& folder) {
                       store::LockDirectory gone(store::busyLock(folder));
                       EXPECT_EQ(gone.take(), store::LockResult::Taken);
                       return std::unique_ptr<QProcess>();
                   },
                   true, 0},
        // Another computer's is judged by no clock of this one: only once
        // watched standing still for the limit, which a wait without
        // pauses never is, however old its stamp (its wait goes on past
        // its attempts while the stamp stands).
        HolderCase{"another_computers_fresh",
                   [](const QString& folder) { return anotherComputersLock(folder, 0); }, false, 344 + 295},
        HolderCase{"another_computers_a_minute_old_by_this_clock",
                   [](const QString& folder) { return anotherComputersLock(folder, 60); }, false, 344 + 295},
        // One without a mark (an older installation's) as well: it cannot
        // be told to be this computer's.
        HolderCase{"unmarked_fresh",
                   [](const QString& folder) {
                       EXPECT_TRUE(QDir().mkdir(folder + "__BUSY__"));
                       return std::unique_ptr<QProcess>();
                   },
                   false, 344 + 295, HolderCase::Nothing},
        HolderCase{"unmarked_past_the_limit_by_this_clock",
                   [](const QString& folder) {
                       EXPECT_TRUE(QDir().mkdir(folder + "__BUSY__"));
                       EXPECT_TRUE(testing_support::ageEntry(folder + "__BUSY__", 11));
                       return std::unique_ptr<QProcess>();
                   },
                   false, 344 + 295, HolderCase::Nothing},
        // A mark not written yet may be one its holder is about to lock.
        HolderCase{"unwritten_mark_here",
                   [](const QString& folder) {
                       EXPECT_TRUE(QDir().mkdir(folder + "__BUSY__"));
                       writeBytes(folder + "__BUSY__/" + QString::number(QCoreApplication::applicationPid()) +
                                      "@" + QSysInfo::machineHostName(),
                                  "");
                       return std::unique_ptr<QProcess>();
                   },
                   false, 344},
        // Stamped long past the moment its maker locks and writes it, but
        // not watched standing so by this taker: the stamp, whatever clock
        // wrote it, says nothing (AnUnwrittenMarkIsJudgedByWatchingItNotByItsStamp).
        HolderCase{"unwritten_mark_here_stamped_long_ago",
                   [](const QString& folder) {
                       EXPECT_TRUE(QDir().mkdir(folder + "__BUSY__"));
                       const QString mark = folder + "__BUSY__/1@" + QSysInfo::machineHostName();
                       writeBytes(mark, "");
                       EXPECT_TRUE(testing_support::ageEntry(mark, 120));
                       return std::unique_ptr<QProcess>();
                   },
                   false, 344},
        // A mark of this computer beside what someone put there tells nothing.
        HolderCase{"killed_here_with_a_file_put_beside_its_mark",
                   [](const QString& folder) {
                       killedHolder(folder);
                       writeBytes(folder + "__BUSY__/note.txt", "x");
                       return std::unique_ptr<QProcess>();
                   },
                   false, 344 + 295, HolderCase::WhatIsNotOurs}),
    [](const ::testing::TestParamInfo<HolderCase>& info) { return std::string(info.param.name); });

// Takers look again one at a time under the gate of the lock's folder: a
// gate that cannot be had takes nothing over, and says why at once.
TEST(BusyHolder, ATakeOverWithoutTheFoldersGateIsAStop) {
    ScriptedDialogs dialogs({6});
    TempFolder dir;
    endedHolderHere(dir.path());
    const QString lock = dir.file("__BUSY__");
    const QStringList found = QDir(lock).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    int pauses = 0;
    store::LockClock counting;
    counting.sleepMs = [&pauses](int) { ++pauses; };
    platform::setFileFaultHook([](platform::FileOp op) { return op == platform::FileOp::Lock ? ENOLCK : 0; });
    store::LockDirectory taker(store::busyLock(dir.path()), counting);
    const store::LockResult taken = taker.take();
    platform::setFileFaultHook({});
    EXPECT_EQ(taken, store::LockResult::Failed);
    EXPECT_FALSE(taker.held());
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(lockEntries(dir.path()), QStringList{"__BUSY__"});
    EXPECT_EQ(QDir(lock).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), found);
    EXPECT_EQ(dialogs.messages(),
              QStringList{"[ " + lock + " ] を作成できませんでした。\r\n[ " + dir.path() +
                          " ] をロックできませんでした。\r\n" + platform::errnoWords(ENOLCK)});
}

// A holder on this computer that is stopped still holds its mark, and keeps
// the lock: the notice names it and says what can be done, since trying
// again cannot succeed while it stands.
TEST(BusyHolder, AStoppedHolderIsNamedWithWhatToDo) {
    ScriptedDialogs dialogs({6});
    TempFolder dir;
    const std::unique_ptr<QProcess> holder = holdBusy(dir.path());
    const QString lock = dir.file("__BUSY__");
    const QStringList marks = QDir(lock).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ASSERT_EQ(marks.size(), 1);
    const pid_t pid = pid_t(holder->processId());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    {
        const auto resume = qScopeGuard([pid] { ::kill(pid, SIGCONT); });
        store::LockClock noWait;
        noWait.sleepMs = [](int) {};
        store::LockDirectory taker(store::busyLock(dir.path()), noWait);
        EXPECT_EQ(taker.take(), store::LockResult::TimedOut);
    }
    EXPECT_EQ(dialogs.messages(), QStringList{heldBy(lock, marks.first())});
    EXPECT_TRUE(dialogs.messages().value(0).contains(
        QString::fromUtf8("\r\n応答のない場合は、コンピュータ [ ") + QSysInfo::machineHostName() +
        QString::fromUtf8(" ] でそのプログラムを終了してください。")));
    holder->closeWriteChannel();
    ASSERT_TRUE(testing_support::finishWithCode(*holder, 10000));
    EXPECT_EQ(lockEntries(dir.path()), QStringList());
}

// The start clears what a cut left: the locks whose holder on this
// computer ended, a list's lock as much as the save's. A live holder's lock,
// another computer's and one that holds what the program did not put there
// stay as they are.
TEST(BusyHolder, TheStartRemovesOnlyTheLocksWhoseHolderHereEnded) {
    TempFolder dir;
    killedHolder(dir.path());
    ASSERT_TRUE(QDir(dir.path()).rename("__BUSY__", "__BMON_BUSY__0"));
    killedHolder(dir.path());
    ASSERT_TRUE(QDir(dir.path()).rename("__BUSY__", "__BHN_BUSY__1_2"));
    endedHolderHere(dir.path());
    ASSERT_TRUE(QDir(dir.path()).rename("__BUSY__", "__BMON_BUSY__2"));
    // Its holder's number now another program's, two hours on.
    markedLock(dir.file("__BUSY__"), 1, QSysInfo::machineHostName());
    ASSERT_TRUE(testing_support::ageEntry(dir.file("__BUSY__"), 7200));
    store::removeEndedLocks(dir.path());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());

    TempFolder live;
    const std::unique_ptr<QProcess> holder = holdBusy(live.path());
    // Another computer's, however old, written and naming a process that
    // does not run here, is left to its age: only this computer's holders
    // can be asked.
    TempFolder other;
    anotherComputersLock(other.path(), 600);
    TempFolder added;
    killedHolder(added.path());
    writeBytes(added.file("__BUSY__/note.txt"), "x");
    // Empty (an older installation's), however old by this clock: it
    // cannot be told to be this computer's, and goes only once a taker has
    // watched it stand still.
    TempFolder empty;
    ASSERT_TRUE(QDir().mkdir(empty.file("__BUSY__")));
    ASSERT_TRUE(testing_support::ageEntry(empty.file("__BUSY__"), 11));
    for (const TempFolder* folder : {&live, &other, &added, &empty}) {
        const QStringList before =
            QDir(folder->file("__BUSY__")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        store::removeEndedLocks(folder->path());
        EXPECT_EQ(lockEntries(folder->path()), QStringList{"__BUSY__"}) << folder->path().toStdString();
        EXPECT_EQ(QDir(folder->file("__BUSY__")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }
    holder->closeWriteChannel();
    ASSERT_TRUE(testing_support::finishWithCode(*holder, 10000));
    EXPECT_EQ(lockEntries(live.path()), QStringList());
}

// The sweep follows no link: a lock name that is a link to a folder holding
// an ended holder's lock, or a mark that is a link, reaches nothing outside.
TEST(BusyHolder, TheStartsSweepReachesNothingThroughALink) {
    TempFolder outside;
    killedHolder(outside.path());
    const QStringList outsideBefore =
        QDir(outside.file("__BUSY__")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ASSERT_EQ(outsideBefore.size(), 1);
    TempFolder dir;
    ASSERT_TRUE(QFile::link(outside.file("__BUSY__"), dir.file("__BUSY__")));
    ASSERT_TRUE(QDir().mkdir(dir.file("__BMON_BUSY__0")));
    ASSERT_TRUE(QFile::link(outside.file("__BUSY__/" + outsideBefore.first()),
                            dir.file("__BMON_BUSY__0/" + outsideBefore.first())));
    store::removeEndedLocks(dir.path());
    EXPECT_TRUE(QFileInfo(dir.file("__BUSY__")).isSymLink());
    EXPECT_EQ(
        QDir(dir.file("__BMON_BUSY__0")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
        outsideBefore);
    EXPECT_EQ(QDir(outside.file("__BUSY__")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              outsideBefore);
}

// ------------------------------------------------- a lock made whole

// At every file operation of a take and of a release, the lock's name holds
// nothing or the lock with its holder's written mark, never an empty lock
// or a mark not yet written; and nothing stays beside it.
TEST(LockDirectory, StandsOnlyWithItsMarkAtEveryFileOperation) {
    const QString mark =
        QString::number(QCoreApplication::applicationPid()) + "@" + QSysInfo::machineHostName();
    for (const bool list : {false, true}) {
        SCOPED_TRACE(list ? "the class list's lock" : "the save's lock");
        ScriptedDialogs dialogs;
        TempFolder dir;
        const store::LockSettings settings =
            list ? store::classListLock(dir.path(), 0) : store::busyLock(dir.path());
        const auto look = [&] {
            const QFileInfo at(settings.path);
            if (!at.exists() && !at.isSymLink()) return QString("nothing");
            const QStringList in =
                QDir(settings.path)
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            if (at.isDir() && !at.isSymLink() && in == QStringList{mark} &&
                readBytes(settings.path + "/" + mark).startsWith(mark.toUtf8() + "\n"))
                return QString("marked");
            return "unmarked: " + in.join(',');
        };
        QStringList seen;
        platform::setFileOpHook([&](platform::FileOp) {
            seen << look();
            return true;
        });
        store::LockDirectory lock(settings);
        const store::LockResult taken = lock.take();
        const QString held = look();
        lock.release();
        platform::setFileOpHook({});
        EXPECT_EQ(taken, store::LockResult::Taken);
        EXPECT_EQ(held, "marked");
        EXPECT_EQ(look(), "nothing");
        // The release's first step still finds the lock whole.
        EXPECT_TRUE(seen.contains("marked")) << seen.join(' ').toStdString();
        EXPECT_EQ(seen.filter("unmarked"), QStringList());
        // Made, marked, written, placed; moved aside, its mark and it removed.
        EXPECT_GE(seen.size(), 7) << seen.join(' ').toStdString();
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            QStringList());
    }
}

// A taker that waits for another's lock leaves nothing beside it when it
// gives up, and never disturbs the lock it waited for.
TEST(LockDirectory, AWaitThatEndsLeavesNothingBesideTheLock) {
    ScriptedDialogs dialogs({6});
    TempFolder dir;
    store::LockSettings settings = store::busyLock(dir.path());
    settings.retries = 5;
    store::LockDirectory first(settings);
    ASSERT_EQ(first.take(), store::LockResult::Taken);
    const QStringList marked = QDir(settings.path).entryList(QDir::Files);
    store::LockDirectory second(settings, [] {
        store::LockClock c;
        c.sleepMs = [](int) {};
        return c;
    }());
    EXPECT_EQ(second.take(), store::LockResult::TimedOut);
    EXPECT_EQ(dialogs.messages(), QStringList{heldBy(settings.path, ourMark())});
    EXPECT_EQ(lockEntries(dir.path()), QStringList{"__BUSY__"});
    EXPECT_EQ(QDir(settings.path).entryList(QDir::Files), marked);
    first.release();
    EXPECT_EQ(lockEntries(dir.path()), QStringList());
}

// The time-out names since when the holder has held the lock, as its
// mark says it (the time its holder took it, by its holder's clock).
TEST(LockDirectory, ATimeOutSaysSinceWhenTheHolderHoldsIt) {
    ScriptedDialogs dialogs({6});
    TempFolder dir;
    store::LockSettings settings = store::busyLock(dir.path());
    settings.retries = 3;
    store::LockClock takenAt;
    takenAt.now = [] { return QDateTime(QDate(2024, 3, 1), QTime(12, 0, 4)); };
    store::LockDirectory holder(settings, takenAt);
    ASSERT_EQ(holder.take(), store::LockResult::Taken);
    store::LockClock noWait;
    noWait.sleepMs = [](int) {};
    store::LockDirectory taker(settings, noWait);
    EXPECT_EQ(taker.take(), store::LockResult::TimedOut);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().contains(
        QString::fromUtf8("]、プロセス [ ") + QString::number(QCoreApplication::applicationPid()) +
        QString::fromUtf8(" ]、使用開始 [ 2024/03/01 12:00:04 ]）。")))
        << dialogs.messages().first().toStdString();
    holder.release();
}

// On a file system without a rename that refuses a taken name, a lock is
// taken, waited for and released all the same, and never replaces what
// stands at its name: neither a held lock nor an empty one an older
// installation is about to mark.
TEST(LockDirectory, WorksWhereTheFileSystemHasNoRenameThatRefusesATakenName) {
    platform::setNoReplaceRenameMissing(true);
    const auto restore = qScopeGuard([] { platform::setNoReplaceRenameMissing(false); });
    ScriptedDialogs dialogs({6, 6});
    TempFolder dir;
    store::LockSettings settings = store::busyLock(dir.path());
    settings.retries = 3;
    store::LockClock noWait;
    noWait.sleepMs = [](int) {};
    store::LockDirectory first(settings, noWait);
    ASSERT_EQ(first.take(), store::LockResult::Taken);
    const QStringList mark = QDir(settings.path).entryList(QDir::Files);
    ASSERT_EQ(mark.size(), 1);
    store::LockDirectory second(settings, noWait);
    EXPECT_EQ(second.take(), store::LockResult::TimedOut);
    EXPECT_EQ(QDir(settings.path).entryList(QDir::Files), mark);
    const QString heldByFirst = heldBy(settings.path, ourMark());
    first.release();
    EXPECT_EQ(lockEntries(dir.path()), QStringList());

    ASSERT_TRUE(QDir().mkdir(settings.path));
    EXPECT_EQ(second.take(), store::LockResult::TimedOut);
    EXPECT_TRUE(QDir(settings.path).isEmpty());
    EXPECT_EQ(lockEntries(dir.path()), QStringList{"__BUSY__"});
    EXPECT_EQ(dialogs.messages(), (QStringList{heldByFirst, kTimeout}));
    ASSERT_TRUE(QDir().rmdir(settings.path));
    EXPECT_EQ(second.take(), store::LockResult::Taken);
    second.release();
    EXPECT_EQ(lockEntries(dir.path()), QStringList());
}

struct CutCase {
    const char* name;
    bool release; // cut while releasing, else while taking
    bool list;    // the class list's lock (3 s), else the save's (10 s)
};
void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class LockCutAtEveryFileOperation : public ::testing::TestWithParam<CutCase> {};

// A taker or a holder killed at any file operation of taking or releasing
// holds no one back: a fresh taker gets the lock at once, and the next
// start of the same user here leaves no lock and nothing beside it.
TEST_P(LockCutAtEveryFileOperation, TheNextTakerGetsItAtOnceAndTheStartLeavesNothing) {
    const CutCase& c = GetParam();
    ScriptedDialogs dialogs;
    int cuts = 0;
    bool done = false;
    for (int k = 1; k < 50 && !done; ++k) {
        SCOPED_TRACE(QString("%1 at file operation %2").arg(c.name).arg(k).toStdString());
        TempFolder dir;
        const store::LockSettings settings =
            c.list ? store::classListLock(dir.path(), 0) : store::busyLock(dir.path());
        QProcess cut;
        cut.start(BUSY_HOLDER, {"cut", c.release ? "release" : "take", c.list ? "list" : "busy", dir.path(),
                                QString::number(k)});
        ASSERT_TRUE(testing_support::started(cut, 10000));
        ASSERT_TRUE(testing_support::finish(cut, 60000));
        ASSERT_EQ(cut.exitStatus(), QProcess::NormalExit);
        ASSERT_TRUE(cut.exitCode() == 0 || cut.exitCode() == 3) << cut.exitCode();
        done = cut.exitCode() == 3;
        cuts += done ? 0 : 1;

        // Whatever stands at the name is a lock with its written mark.
        const QFileInfo at(settings.path);
        if (at.exists()) {
            const QStringList in = QDir(settings.path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
            ASSERT_EQ(in.size(), 1);
            EXPECT_TRUE(readBytes(settings.path + "/" + in.first()).startsWith(in.first().toUtf8() + "\n"));
        }
        // At once: without a single pause between attempts. Counted, not
        // timed: a busy disk can stretch a take's syncs past any bound.
        int pauses = 0;
        store::LockClock counted;
        counted.sleepMs = [&pauses](int) { ++pauses; };
        store::LockDirectory next(settings, counted);
        const store::LockResult r = next.take();
        EXPECT_TRUE(r == store::LockResult::Taken || r == store::LockResult::Adopted);
        EXPECT_EQ(pauses, 0);
        next.release();
        store::removeEndedLocks(dir.path());
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            QStringList());
    }
    EXPECT_TRUE(done);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // Taking: made, marked, written, placed; releasing: moved aside, its
    // mark removed, the folder removed.
    EXPECT_GE(cuts, c.release ? 3 : 4);
}

INSTANTIATE_TEST_SUITE_P(
    Locks, LockCutAtEveryFileOperation,
    ::testing::Values(CutCase{"busy_taking", false, false}, CutCase{"busy_releasing", true, false},
                      CutCase{"class_list_taking", false, true}, CutCase{"class_list_releasing", true, true}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// What a cut leaves beside a lock under a name of its maker's own goes at
// the start of that user on that computer once the process named there has
// ended, or once that start has watched it stand unheld and unchanged for
// a minute on its own steady clock (whatever its time stamp says): the
// folder itself and the marks in it no one holds, a link as itself.
// Everything else stays as it is.
enum class Goes { Never, AtOnce, OnceWatched };
struct AsideCase {
    const char* name;
    // Puts it into folder; its name there.
    std::function<QString(const QString& folder)> make;
    Goes goes;
};
void PrintTo(const AsideCase& c, std::ostream* os) {
    *os << c.name;
}

// "<lock>.<why>-<process>-<time>-<n>@<computer>", with a written mark of
// that process in it when marked.
QString asideFolder(const QString& folder, const QString& lock, const QString& why, qint64 process,
                    const QString& computer, bool marked) {
    const QString name = QString("%1.%2-%3-1765000000000-0@%4").arg(lock, why).arg(process).arg(computer);
    EXPECT_TRUE(QDir().mkdir(folder + name));
    if (marked) {
        const QString mark = QString::number(process) + "@" + computer;
        writeBytes(folder + name + "/" + mark, mark.toUtf8());
    }
    return name;
}

QString here() {
    return QSysInfo::machineHostName();
}

class LeftBesideALock : public ::testing::TestWithParam<AsideCase> {};

TEST_P(LeftBesideALock, GoesAtItsMakersStartOnceItsProcessHasEnded) {
    const AsideCase& c = GetParam();
    TempFolder dir;
    const QString name = c.make(dir.path());
    const auto everything = [&] {
        QStringList all;
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            all << path.mid(dir.path().size()) + " " +
                       QString::fromLatin1(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink()
                                               ? readBytes(path).toHex()
                                               : QByteArray());
        }
        all.sort();
        return all;
    };
    const QStringList before = everything();
    ASSERT_FALSE(before.filter(name).isEmpty());
    QStringList rest;
    for (const QString& line : before)
        if (!line.startsWith(name)) rest << line;
    auto steady = std::chrono::steady_clock::now();
    store::LockClock watching;
    watching.steady = [&steady] { return steady; };
    store::removeEndedLocks(dir.path(), watching);
    EXPECT_EQ(everything(), c.goes == Goes::AtOnce ? rest : before) << "at the first look";
    steady += std::chrono::seconds(59);
    store::removeEndedLocks(dir.path(), watching);
    EXPECT_EQ(everything(), c.goes == Goes::AtOnce ? rest : before) << "watched for 59 s";
    steady += std::chrono::seconds(2);
    store::removeEndedLocks(dir.path(), watching);
    EXPECT_EQ(everything(), c.goes == Goes::Never ? before : rest) << "watched for 61 s";
}

INSTANTIATE_TEST_SUITE_P(
    Leftovers, LeftBesideALock,
    ::testing::Values(
        AsideCase{
            "taker_cut_before_its_mark",
            [](const QString& f) { return asideFolder(f, "__BUSY__", "new", endedProcess(), here(), false); },
            Goes::AtOnce},
        AsideCase{"taker_cut_before_placing",
                  [](const QString& f) {
                      return asideFolder(f, "__BMON_BUSY__0", "new", endedProcess(), here(), true);
                  },
                  Goes::AtOnce},
        AsideCase{"holder_cut_releasing",
                  [](const QString& f) {
                      return asideFolder(f, "__BHN_BUSY__1_2", "gone", endedProcess(), here(), true);
                  },
                  Goes::AtOnce},
        AsideCase{"taker_cut_taking_over_a_lock",
                  [](const QString& f) {
                      return asideFolder(f, "__BUSY__", "stale", endedProcess(), here(), true);
                  },
                  Goes::AtOnce},
        // Went as the link itself: what it leads to (a mark no one holds,
        // which the folder's sweep would take) stays.
        AsideCase{"taker_cut_taking_over_a_link",
                  [](const QString& f) {
                      const qint64 process = endedProcess();
                      const QString mark = QString::number(process) + "@" + here();
                      writeBytes(f + "outside/" + mark, mark.toUtf8());
                      const QString name =
                          QString("__BUSY__.stale-%1-1765000000000-0@%2").arg(process).arg(here());
                      EXPECT_TRUE(QFile::link(f + "outside", f + name));
                      return name;
                  },
                  Goes::AtOnce},
        // Its maker may be in a step: it stays until watched standing
        // unheld for longer than a step takes.
        AsideCase{"of_a_process_that_runs",
                  [](const QString& f) { return asideFolder(f, "__BUSY__", "new", 1, here(), true); },
                  Goes::OnceWatched},
        // Its number another program's now (after a restart): nothing in it
        // is held, and it has stood for hours.
        AsideCase{"of_a_number_now_another_programs",
                  [](const QString& f) {
                      const QString name = asideFolder(f, "__BUSY__", "gone", 1, here(), true);
                      EXPECT_TRUE(testing_support::ageEntry(f + name, 7200));
                      return name;
                  },
                  Goes::OnceWatched},
        // The same with a stamp a clock ahead wrote: how old it looks
        // decides nothing.
        AsideCase{"of_a_number_now_another_programs_stamped_ahead",
                  [](const QString& f) {
                      const QString name = asideFolder(f, "__BUSY__", "gone", 1, here(), true);
                      EXPECT_TRUE(testing_support::ageEntry(f + name, -7200));
                      return name;
                  },
                  Goes::OnceWatched},
        AsideCase{"of_this_process",
                  [](const QString& f) {
                      return asideFolder(f, "__BUSY__", "gone", QCoreApplication::applicationPid(), here(),
                                         true);
                  },
                  Goes::Never},
        AsideCase{"of_another_computer",
                  [](const QString& f) {
                      return asideFolder(f, "__BUSY__", "new", endedProcess(), "another-computer.invalid",
                                         true);
                  },
                  Goes::Never},
        AsideCase{"of_another_user",
                  [](const QString& f) {
                      const QString name = asideFolder(f, "__BUSY__", "gone", endedProcess(), here(), false);
                      EXPECT_EQ(::lchown(QFile::encodeName(f + name).constData(), 65534, 65534), 0);
                      return name;
                  },
                  Goes::Never},
        AsideCase{"holding_what_someone_put_there",
                  [](const QString& f) {
                      const QString name = asideFolder(f, "__BUSY__", "gone", endedProcess(), here(), false);
                      writeBytes(f + name + "/note.txt", "kept");
                      return name;
                  },
                  Goes::Never},
        AsideCase{
            "beside_no_lock_of_ours",
            [](const QString& f) { return asideFolder(f, "notes", "new", endedProcess(), here(), false); },
            Goes::Never},
        AsideCase{"without_its_computer",
                  [](const QString& f) {
                      const QString name = QString("__BUSY__.gone-%1-1765000000000-0").arg(endedProcess());
                      EXPECT_TRUE(QDir().mkdir(f + name));
                      return name;
                  },
                  Goes::Never}),
    [](const ::testing::TestParamInfo<AsideCase>& info) { return std::string(info.param.name); });

TEST(LockFolder, TakesEntriesUnlessItIsMissing) {
    TempFolder dir;
    EXPECT_TRUE(store::folderTakesEntries(dir.path()));
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "the probe is removed";
    // What a killed start left: an empty probe goes once this start has
    // watched it stand unchanged for a minute on its own steady clock,
    // whatever its stamp says (an hour old or an hour ahead); one with
    // something in it, a link, or one whose stamp moved meanwhile (a start
    // busy with it) stay. A leftover named after this very process is no
    // obstacle either.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString oldProbe = dir.file(".write-probe-" + pid + "-0");
    const QString aheadProbe = dir.file(".write-probe-1-2-3");
    const QString fullProbe = dir.file(".write-probe-4-5-6");
    const QString busyProbe = dir.file(".write-probe-10-11-12");
    TempFolder outside;
    for (const QString& p : {oldProbe, aheadProbe, fullProbe, busyProbe})
        ASSERT_TRUE(QDir().mkdir(p));
    writeBytes(fullProbe + "/kept", "x");
    ASSERT_TRUE(QFile::link(outside.path(), dir.file(".write-probe-7-8-9")));
    for (const QString& p : {oldProbe, fullProbe, dir.file(".write-probe-7-8-9")})
        ASSERT_TRUE(testing_support::ageEntry(p, 3600));
    ASSERT_TRUE(testing_support::ageEntry(aheadProbe, -3600));
    ASSERT_TRUE(testing_support::ageEntry(busyProbe, 3600));
    const auto names = [&] {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    };
    const QStringList all = names();
    auto steady = std::chrono::steady_clock::now();
    store::LockClock watching;
    watching.steady = [&steady] { return steady; };
    EXPECT_TRUE(store::folderTakesEntries(dir.path(), nullptr, watching));
    EXPECT_EQ(names(), all) << "at the first look";
    steady += std::chrono::seconds(59);
    EXPECT_TRUE(store::folderTakesEntries(dir.path(), nullptr, watching));
    EXPECT_EQ(names(), all) << "watched for 59 s";
    ASSERT_TRUE(testing_support::ageEntry(busyProbe, 10));
    steady += std::chrono::seconds(2);
    EXPECT_TRUE(store::folderTakesEntries(dir.path(), nullptr, watching));
    EXPECT_EQ(names(), (QStringList{".write-probe-10-11-12", ".write-probe-4-5-6", ".write-probe-7-8-9"}));
    EXPECT_TRUE(QFileInfo::exists(fullProbe + "/kept"));
    EXPECT_FALSE(store::folderTakesEntries(dir.file("missing/")));
    writeBytes(dir.file("plain"), "x");
    EXPECT_FALSE(store::folderTakesEntries(dir.file("plain")));
}

// The gates of a folder (a copy's registration, its work alone, the
// take-over of a lock whose holder ended) are held by another process,
// stopped inside its step: each is waited for a bounded time, then said
// (what was waited for, who holds it, what to do), and what it guards does
// not go on. A short hold is waited out and it goes on.
struct GateCase {
    const char* name;
    // Does the guarded thing in folder: whether it went on and left its
    // work there (seen before anything is let go), and what it said of the
    // gate beside a notice.
    std::function<bool(const QString& folder, QString* said)> act;
    // Where it is said: in a notice, else in said.
    bool notice;
    // What comes before and after the gate's line there.
    std::function<QString(const QString& folder)> before;
    const char* after;
};
void PrintTo(const GateCase& c, std::ostream* os) {
    *os << c.name;
}
class AGateHeldElsewhere : public ::testing::TestWithParam<GateCase> {};

TEST_P(AGateHeldElsewhere, IsWaitedForABoundedTimeAndSaid) {
    const GateCase& c = GetParam();
    platform::setGateWaitMs(400);
    const auto unbound = qScopeGuard([] { platform::setGateWaitMs(0); });
    for (const bool longHold : {true, false}) {
        SCOPED_TRACE(longHold);
        TempFolder dir;
        ScriptedDialogs dialogs(longHold && c.notice ? QList<int>{6} : QList<int>{});
        testing_support::GateHeldElsewhere holder(dir.path(), longHold ? 5000 : 150);
        ASSERT_TRUE(holder.held());
        QElapsedTimer waited;
        waited.start();
        QString said;
        const bool wentOn = c.act(dir.path(), &said);
        const qint64 ms = waited.elapsed();
        EXPECT_EQ(wentOn, !longHold);
        if (!longHold) {
            EXPECT_GE(ms, 100);
            EXPECT_TRUE(dialogs.messages().isEmpty());
            EXPECT_TRUE(said.isEmpty()) << said.toStdString();
            continue;
        }
        EXPECT_GE(ms, 400);
        EXPECT_LT(ms, 4000);
        const QString line = c.before(dir.path()) +
                             testing_support::gateTimedOutLine(dir.path(), holder.process(), here()) +
                             QString::fromUtf8(c.after);
        if (c.notice)
            EXPECT_EQ(dialogs.messages(), QStringList{line});
        else
            EXPECT_EQ(said, line);
    }
}

QString nothingBefore(const QString&) {
    return QString();
}

INSTANTIATE_TEST_SUITE_P(
    Gates, AGateHeldElsewhere,
    ::testing::Values(
        GateCase{"a_start_registering",
                 [](const QString& folder, QString*) {
                     store::UsedFolderLock lock(folder);
                     return lock.take() == store::UsedLockResult::Taken &&
                            !QDir(folder + "__USED__.run").isEmpty() && QFileInfo::exists(folder + "__USED__");
                 },
                 true, [](const QString&) { return QString::fromUtf8("ロックチェックエラー\r\n\r\n"); },
                 "\r\n\r\n終了します。"},
        GateCase{"a_copy_registering_beside_its_database",
                 [](const QString& folder, QString* said) {
                     TempFolder settings;
                     store::UsedFolderLock lock(settings.path());
                     EXPECT_EQ(lock.take(), store::UsedLockResult::Taken);
                     if (lock.joinDatabase(folder + "Tamv.tvd", said))
                         return !QDir(folder + "__USED__.run").isEmpty();
                     *said = said->section("\r\n", 1);
                     EXPECT_FALSE(QFileInfo::exists(folder + "__USED__.run"));
                     return false;
                 },
                 false, nothingBefore, ""},
        GateCase{"work_alone",
                 [](const QString& folder, QString* said) {
                     store::UsedFolderLock lock(folder);
                     store::RegisteredCopy other;
                     bool ran = false;
                     const bool alone = lock.whileAlone([&] { ran = true; }, &other);
                     *said = other.unreadable;
                     EXPECT_TRUE(other.process.isEmpty());
                     return alone && ran;
                 },
                 false, nothingBefore, ""},
        GateCase{"a_lock_whose_holder_ended_taken_over",
                 [](const QString& folder, QString*) {
                     const QString mark = QString::number(endedProcess()) + "@" + here();
                     markedLock(folder + "__BUSY__", mark.section('@', 0, 0).toLongLong(), here());
                     store::LockDirectory lock(store::busyLock(folder));
                     const bool taken = store::lockTaken(lock.take());
                     const bool itsMarkGone = !QFileInfo::exists(folder + "__BUSY__/" + mark);
                     EXPECT_EQ(itsMarkGone, taken);
                     lock.release();
                     return taken;
                 },
                 true,
                 [](const QString& folder) {
                     return "[ " + folder + "__BUSY__ ] を作成できませんでした。\r\n";
                 },
                 ""}),
    [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

// A mark not yet written in a lock of this computer, that no one holds and
// whose process number runs (another program's after a restart): its
// holder ended only once this taker has watched it stand so for a minute
// on its own steady clock. Its time stamp, whatever clock set it, decides
// nothing.
TEST(LockDirectory, AnUnwrittenMarkIsJudgedByWatchingItNotByItsStamp) {
    for (const int age : {7200, 0, -7200}) {
        SCOPED_TRACE(age);
        TempFolder dir;
        store::LockSettings settings = store::busyLock(dir.path());
        settings.retries = 3;
        settings.timeOutNotice = false;
        const QString lock = settings.path;
        const QString mark = lock + "/" + QString::number(::getppid()) + "@" + here();
        ASSERT_TRUE(QDir().mkdir(lock));
        writeBytes(mark, "");
        ASSERT_TRUE(testing_support::ageEntry(mark, age));
        auto steady = std::chrono::steady_clock::now();
        store::LockClock watching;
        watching.steady = [&steady] { return steady; };
        watching.sleepMs = [&steady](int ms) { steady += std::chrono::milliseconds(ms); };
        store::LockDirectory taker(settings, watching);
        EXPECT_EQ(taker.take(), store::LockResult::TimedOut);
        EXPECT_TRUE(QFileInfo::exists(mark));
        steady += std::chrono::seconds(30);
        EXPECT_EQ(taker.take(), store::LockResult::TimedOut);
        steady += std::chrono::seconds(31);
        EXPECT_EQ(taker.take(), store::LockResult::Adopted);
        EXPECT_FALSE(QFileInfo::exists(mark));
        taker.release();
    }
}

TEST(LockDirectory, RealStampHasTwoSecondResolution) {
    TempFolder dir;
    const QString path = dir.file("__BUSY__");
    EXPECT_EQ(store::TIME_CHK(path), 0.0);
    const QDateTime before = QDateTime::currentDateTime();
    ASSERT_TRUE(QDir().mkdir(path));
    const double t = store::TIME_CHK(path);
    ASSERT_GT(t, 0.0);
    const QDateTime stamp = platform::fromDayNumber(t);
    EXPECT_EQ(stamp.time().second() % 2, 0);
    EXPECT_EQ(stamp.time().msec(), 0);
    EXPECT_LE(std::abs(stamp.secsTo(before)), 3);

    // With the real stamp, the lock is stale only once it has been watched
    // standing still for the limit.
    QDateTime now = stamp;
    store::LockClock later;
    later.now = [&] { return now; };
    const store::LockDirectory watcher(store::busyLock(dir.path()), later);
    EXPECT_FALSE(watcher.DEAD_LOCK_CHK());
    now = now.addSecs(9);
    EXPECT_FALSE(watcher.DEAD_LOCK_CHK());
    now = now.addSecs(1);
    EXPECT_TRUE(watcher.DEAD_LOCK_CHK());
}

} // namespace
