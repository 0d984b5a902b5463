// A lock is its holder's for as long as it holds it and can renew it,
// whatever its thread is doing; the work learns that it was given up
// before it commits, and a lock that cannot be made for a cause other than
// its holder says so at once.
#include "store/lock_directory.h"

#include "lock_notice.h"
#include "platform/file_faults.h"
#include "store/locked_transaction.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

// A taker reads a lock's stamp cut to even seconds, up to two seconds
// older than the renewal that set it, and takes the lock once that is the
// limit old: its holder must stop trusting it before.
TEST(LockKeeping, AHolderTrustsItsLockOnlyWellInsideTheLimit) {
    for (const store::LockSettings& s :
         {store::busyLock("/db/"), store::partsLock("/parts/", 1, 2), store::classListLock("/parts/", 0)}) {
        const store::LockDirectory lock(s);
        EXPECT_GT(lock.trustMs(), 0) << s.path.toStdString();
        EXPECT_LT(lock.trustMs() + 2000, s.staleSeconds * 1000) << s.path.toStdString();
    }
}

// The share refuses the time stamps: the holder cannot keep its lock
// fresh. A short work under it still commits; a long one finds the lock
// given up before any taker could take it, and is told why.
TEST(LockKeeping, AHolderThatCannotRenewGivesItUpBeforeAnotherMayTakeIt) {
    ScriptedDialogs dialogs;
    TempFolder dir;
    store::LockClock refusing;
    std::atomic<int> refused{0};
    refusing.renewStamps = [&](int, int) {
        ++refused;
        return EACCES;
    };
    const store::LockSettings settings = store::classListLock(dir.path(), 0);
    store::LockDirectory holder(settings, refusing);
    ASSERT_EQ(holder.take(), store::LockResult::Taken);
    EXPECT_TRUE(holder.stillHeld());

    // The holder works on (its thread busy); a taker looks all the while.
    const store::LockDirectory taker(settings);
    QElapsedTimer working;
    working.start();
    bool twoHolders = false;
    while (working.elapsed() < 4000) {
        const bool takeable = taker.DEAD_LOCK_CHK() || taker.holderEnded();
        // Counted only where the holder held it still once the taker had
        // judged it: what it judged while the holder gave it up is no
        // second holder.
        if (!holder.held()) break;
        twoHolders = twoHolders || takeable;
    }
    EXPECT_FALSE(holder.held());
    EXPECT_FALSE(twoHolders);
    EXPECT_GT(refused.load(), 0);
    QString why;
    EXPECT_FALSE(holder.stillHeld(&why));
    EXPECT_EQ(why, QString::fromUtf8("[ ") + settings.path +
                       QString::fromUtf8(" ] の時刻を更新できませんでした。\r\n書き込みが許可されていません。"
                                         "\r\nロックを保てないため、手放しました。"));
    // Given up, not left to age: the next taker has it at once.
    EXPECT_FALSE(QFileInfo::exists(settings.path));
    store::LockDirectory next(settings);
    EXPECT_EQ(next.take(), store::LockResult::Taken);
    next.release();
    holder.release(); // harmless
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

struct StandingCase {
    const char* name;
    // What the holder's thread does for that long under its lock.
    std::function<void(std::chrono::milliseconds)> stand;
};
void PrintTo(const StandingCase& c, std::ostream* os) {
    *os << c.name;
}

void compute(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    volatile unsigned sum = 0;
    while (std::chrono::steady_clock::now() < until)
        sum = sum + 1;
}

void sleepFor(std::chrono::milliseconds span) {
    std::this_thread::sleep_for(span);
}

// Blocked in a read that nothing answers until the span is over, as a
// write or a sync stalled on a share is.
void blockInARead(std::chrono::milliseconds span) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread answer([&] {
        std::this_thread::sleep_for(span);
        EXPECT_EQ(::write(ends[1], "x", 1), 1);
    });
    char c = 0;
    EXPECT_EQ(::read(ends[0], &c, 1), 1);
    answer.join();
    ::close(ends[0]);
    ::close(ends[1]);
}

class AHoldersThread : public ::testing::TestWithParam<StandingCase> {};

// Whatever the holder's thread does for longer than the limit (computes,
// sleeps, is blocked in a call), the lock is renewed beside it: another
// installation that waits meanwhile times out, one that watches its stamp
// never sees it stand still for the limit, and the holder still holds it
// when it comes back.
TEST_P(AHoldersThread, KeepsTheLockWhateverItDoes) {
    const StandingCase& c = GetParam();
    ScriptedDialogs dialogs({6});
    TempFolder dir;
    store::LockSettings settings = store::classListLock(dir.path(), 0);
    settings.retries = 10; // a short wait
    const auto span = std::chrono::milliseconds(settings.staleSeconds * 1000 + 1500);
    std::atomic<bool> taken{false};
    std::atomic<bool> done{false};
    bool stillHeld = false;
    QString why;
    std::thread holderThread([&] {
        store::LockDirectory holder(settings);
        taken = holder.take() == store::LockResult::Taken;
        c.stand(span);
        stillHeld = holder.stillHeld(&why);
        holder.release();
        done = true;
    });
    while (!taken && !done)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Past the lock's limit, while the holder's thread shows no work.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    store::LockDirectory taker(settings);
    EXPECT_EQ(taker.take(), store::LockResult::TimedOut);
    EXPECT_FALSE(taker.held());
    // Judged as another computer judges it: by its stamp, watched.
    bool stale = false;
    while (!done && !stale) {
        stale = taker.DEAD_LOCK_CHK();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    holderThread.join();
    ASSERT_TRUE(taken);
    EXPECT_FALSE(stale);
    EXPECT_TRUE(stillHeld) << why.toStdString();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().startsWith(testing_support::kLockTimeout));
    EXPECT_FALSE(QFileInfo::exists(settings.path));
}

INSTANTIATE_TEST_SUITE_P(Holders, AHoldersThread,
                         ::testing::Values(StandingCase{"computing", compute},
                                           StandingCase{"sleeping", sleepFor},
                                           StandingCase{"blocked_in_a_read", blockInARead}),
                         [](const ::testing::TestParamInfo<StandingCase>& info) {
                             return std::string(info.param.name);
                         });

int rowsOf(store::SqliteDatabase& db) {
    return db.getTable("SELECT COUNT(*) FROM t").fieldAsString(0).toInt();
}

// Taken over meanwhile (moved aside and made anew by another computer's
// installation that found it stale): the save does not commit, says why,
// and leaves the other's lock as it is.
TEST(LockKeeping, ASaveWhoseLockWasTakenOverMeanwhileDoesNotCommit) {
    ScriptedDialogs dialogs;
    TempFolder dir;
    store::SqliteDatabase db(dir.file("Tamv.tvd"));
    db.execSQL("CREATE TABLE t(x)");
    const QString lock = dir.file("__BUSY__");
    const QString othersMark = lock + "/4242@another-computer.invalid";
    QStringList pending;
    const store::TransactionResult r = store::runLockedTransaction(
        &db, dir.path(),
        [&](store::Transaction& tx) {
            tx.exec("INSERT INTO t VALUES(1)");
            EXPECT_TRUE(QDir(dir.path()).rename("__BUSY__", "__BUSY__.taken"));
            EXPECT_TRUE(QDir().mkdir(lock));
            writeBytes(othersMark, "4242@another-computer.invalid");
        },
        pending);
    EXPECT_EQ(r, store::TransactionResult::Failed);
    EXPECT_EQ(pending, QStringList{QString::fromUtf8("[ ") + lock +
                                   QString::fromUtf8(" ] は他のプログラムに引き継がれていました。\r\n\r\n"
                                                     "保存しませんでした。")});
    EXPECT_EQ(rowsOf(db), 0);
    EXPECT_TRUE(QFileInfo::exists(othersMark));
}

// The share refuses the lock's time stamps while a save's work runs past
// the time its lock is trusted: the lock is given up before another may
// take it, and the save does not commit and says why.
TEST(LockKeeping, ASaveWhoseLockCannotBeRenewedDoesNotCommit) {
    ScriptedDialogs dialogs;
    TempFolder dir;
    store::SqliteDatabase db(dir.file("Tamv.tvd"));
    db.execSQL("CREATE TABLE t(x)");
    store::LockClock refusing;
    refusing.renewStamps = [](int, int) { return EACCES; };
    QStringList pending;
    const store::TransactionResult r = store::runLockedTransaction(
        &db, dir.path(),
        [&](store::Transaction& tx) {
            tx.exec("INSERT INTO t VALUES(1)");
            // Longer than the save's lock is trusted without a renewal.
            std::this_thread::sleep_for(std::chrono::milliseconds(4500));
        },
        pending, QString(), refusing);
    EXPECT_EQ(r, store::TransactionResult::Failed);
    EXPECT_EQ(pending, QStringList{QString::fromUtf8("[ ") + dir.file("__BUSY__") +
                                   QString::fromUtf8(" ] の時刻を更新できませんでした。\r\n"
                                                     "書き込みが許可されていません。\r\n"
                                                     "ロックを保てないため、手放しました。\r\n\r\n"
                                                     "保存しませんでした。")});
    EXPECT_EQ(rowsOf(db), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.file("__BUSY__")));
}

// The renewal before the commit stalls on the share (its calls return
// late): it counts from when it began, so one that took longer than the
// holder trusts its lock renews nothing, and the lock counts as lost (a
// taker may have watched the stamp stand still meanwhile): the save does
// not commit, says why, and touches nothing of the lock. A shorter stall
// is a renewal, and the save commits.
TEST(LockKeeping, ARenewalCountsFromWhenItBegan) {
    const int trustMs = store::LockDirectory(store::busyLock("/db/")).trustMs();
    for (const int stallMs : {trustMs - 500, trustMs + 100}) {
        SCOPED_TRACE(stallMs);
        const bool kept = stallMs < trustMs;
        ScriptedDialogs dialogs;
        TempFolder dir;
        store::SqliteDatabase db(dir.file("Tamv.tvd"));
        db.execSQL("CREATE TABLE t(x)");
        // The steady clock moves on by the stall inside the renewal's call.
        std::atomic<qint64> stalledMs{0};
        std::atomic<bool> stall{false};
        store::LockClock stalling;
        stalling.steady = [&] {
            return std::chrono::steady_clock::now() + std::chrono::milliseconds(stalledMs.load());
        };
        stalling.renewStamps = [&](int lockFd, int markFd) {
            if (stall.exchange(false)) stalledMs += stallMs;
            if (::futimens(lockFd, nullptr) != 0) return errno;
            if (markFd >= 0 && ::futimens(markFd, nullptr) != 0) return errno;
            return 0;
        };
        QStringList pending;
        const store::TransactionResult r = store::runLockedTransaction(
            &db, dir.path(),
            [&](store::Transaction& tx) {
                tx.exec("INSERT INTO t VALUES(1)");
                stall = true;
            },
            pending, QString(), stalling);
        EXPECT_FALSE(stall) << "the check before the commit renewed";
        if (kept) {
            EXPECT_EQ(r, store::TransactionResult::Committed);
            EXPECT_TRUE(pending.isEmpty());
            EXPECT_EQ(rowsOf(db), 1);
            EXPECT_FALSE(QFileInfo::exists(dir.file("__BUSY__")));
            continue;
        }
        EXPECT_EQ(r, store::TransactionResult::Failed);
        ASSERT_EQ(pending.size(), 1);
        EXPECT_TRUE(pending.first().startsWith("[ " + dir.file("__BUSY__") + " ] の時刻の更新に [ "))
            << pending.first().toStdString();
        EXPECT_TRUE(pending.first().endsWith(
            " ] ミリ秒かかりました。\r\n他のプログラムに引き継がれたおそれがあるため、"
            "ロックを失ったものとします。\r\n\r\n保存しませんでした。"))
            << pending.first().toStdString();
        EXPECT_EQ(rowsOf(db), 0);
        // Lost, not released: what stands there may be another's now.
        EXPECT_TRUE(QFileInfo(dir.file("__BUSY__")).isDir());
    }
}

struct MakeFailureCase {
    const char* name;
    bool list;    // the class list's lock, else the save's
    bool missing; // its folder is missing, else every create fails (a full share)
};
void PrintTo(const MakeFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class ALockThatCannotBeMade : public ::testing::TestWithParam<MakeFailureCase> {};

// No holder keeps it out: the attempt ends at once (no wait), named the
// cause the system gave, and names no holder.
TEST_P(ALockThatCannotBeMade, SaysWhyAtOnce) {
    const MakeFailureCase& c = GetParam();
    ScriptedDialogs dialogs({6});
    TempFolder dir;
    const QString folder = c.missing ? dir.file("gone/") : dir.path();
    const store::LockSettings settings = c.list ? store::classListLock(folder, 0) : store::busyLock(folder);
    int pauses = 0;
    store::LockClock counting;
    counting.sleepMs = [&](int) { ++pauses; };
    if (!c.missing)
        platform::setFileOpHook([](platform::FileOp op) { return op != platform::FileOp::Create; });
    const auto unhook = qScopeGuard([] { platform::setFileOpHook({}); });
    store::LockDirectory lock(settings, counting);
    EXPECT_EQ(lock.take(), store::LockResult::Failed);
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(pauses, 0);
    const QString expected =
        c.missing ? QString::fromUtf8("[ ") + folder +
                        QString::fromUtf8(" ] を開けませんでした。\r\nフォルダがありません。")
                  : QString::fromUtf8("[ ") + settings.path +
                        QString::fromUtf8(" ] を作成できませんでした。\r\n") + platform::errnoWords(EIO);
    EXPECT_EQ(dialogs.messages(), QStringList{expected});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
}

INSTANTIATE_TEST_SUITE_P(Causes, ALockThatCannotBeMade,
                         ::testing::Values(MakeFailureCase{"save_folder_missing", false, true},
                                           MakeFailureCase{"save_share_full", false, false},
                                           MakeFailureCase{"list_folder_missing", true, true},
                                           MakeFailureCase{"list_share_full", true, false}),
                         [](const ::testing::TestParamInfo<MakeFailureCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
