// A lock is its holder's only while the holder's work goes on and while it
// can renew it; the work learns that it was given up before it commits, and
// a lock that cannot be made for a cause other than its holder says so at
// once.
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
#include <thread>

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
    bool working; // the holder's thread computes, or stands still in a wait
};
void PrintTo(const StandingCase& c, std::ostream* os) {
    *os << c.name;
}

class AHoldersWork : public ::testing::TestWithParam<StandingCase> {};

// The renewal runs beside the work, but renews only while the work goes
// on: a holder whose thread stands still (a blocked read, a frozen
// desktop) lets its lock go, and learns so when it comes back; one that
// works keeps it.
TEST_P(AHoldersWork, KeepsItsLockFreshOnlyWhileItGoesOn) {
    const StandingCase& c = GetParam();
    TempFolder dir;
    const store::LockSettings settings = store::classListLock(dir.path(), 0);
    std::atomic<bool> taken{false};
    bool stillHeld = false;
    QString why;
    std::thread holderThread([&] {
        store::LockDirectory holder(settings);
        taken = holder.take() == store::LockResult::Taken;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        if (c.working) {
            volatile unsigned sum = 0;
            while (std::chrono::steady_clock::now() < until)
                sum = sum + 1;
        } else {
            std::this_thread::sleep_until(until);
        }
        stillHeld = holder.stillHeld(&why);
        holder.release();
    });
    holderThread.join();
    ASSERT_TRUE(taken);
    EXPECT_EQ(stillHeld, c.working);
    EXPECT_EQ(why, c.working
                       ? QString()
                       : QString::fromUtf8("[ ") + settings.path +
                             QString::fromUtf8(" ] を使う処理が止まっていたため、ロックを手放しました。"));
    EXPECT_FALSE(QFileInfo::exists(settings.path));
}

INSTANTIATE_TEST_SUITE_P(Holders, AHoldersWork,
                         ::testing::Values(StandingCase{"working", true},
                                           StandingCase{"standing_still", false}),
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
