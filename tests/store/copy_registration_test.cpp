#include "store/copy_registration.h"

#include "aged_entry.h"
#include "fake_lock_clock.h"
#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "platform/file_faults.h"
#include "platform/file_lock.h"
#include "platform/look.h"
#include "platform/single_instance.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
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

TEST(UsedTimeText, FormatsTheDayNumberWithUpToSixDecimals) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {43936.512338, "43936.512338"},
        {43936.5, "43936.5"},
        {43936.0, "43936"},
        {43936.1234564, "43936.123456"},
        {43936.1234567, "43936.123457"},
        {43936.9999999, "43937"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store::usedTimeText(c.value), c.text) << c.value;
}

// "__USED__" and its recorded stamp.
class UsedLock : public ::testing::Test {
protected:
    TempFolder dir;
    FakeClock fake;
    const QDateTime stamp{QDate(2020, 4, 15), QTime(12, 17, 46)};

    void SetUp() override { fake.stamp = stamp; }
    QString usedDir() const { return dir.file("__USED__"); }
    QString question() const {
        return QString::fromUtf8("設定フォルダ [ ") + dir.path() +
               QString::fromUtf8(" ] は\r\n\r\n他のユーザーが使用中です。共有は許可できません。\r\n\r\n"
                                 "このメッセージは前回異常終了した場合にも表示されます。\r\n\r\n"
                                 "他のユーザーがアクセス中でない場合は 『 はい 』 を選択してください。");
    }
};

TEST_F(UsedLock, FreshFolderTakesTheLockAndRecordsItsStamp) {
    ScriptedDialogs dialogs;
    store::UsedFolderLock first(dir.path(), fake.clock());
    EXPECT_EQ(first.take(), store::UsedLockResult::Taken);
    EXPECT_TRUE(QFileInfo(usedDir()).isDir());
    EXPECT_EQ(readBytes(dir.file("USED_TIME.ixi")), QByteArray("[DT]=43936.512338\r\n"));

    // A second copy of the same installation shares it without a question.
    store::UsedFolderLock second(dir.path(), fake.clock());
    EXPECT_EQ(second.take(), store::UsedLockResult::Shared);
    EXPECT_EQ(first.otherLiveCopies(), 1);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(UsedLock, RealStampRoundTrips) {
    ScriptedDialogs dialogs;
    store::UsedFolderLock first(dir.path());
    store::UsedFolderLock second(dir.path());
    EXPECT_EQ(first.take(), store::UsedLockResult::Taken);
    EXPECT_EQ(second.take(), store::UsedLockResult::Shared);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(UsedLock, RecordedStampOfEndedRunIsAdoptedSilently) {
    ScriptedDialogs dialogs;
    ASSERT_TRUE(QDir().mkdir(usedDir()));
    writeBytes(dir.file("USED_TIME.ixi"), "[DT]= 43936.512338  \r\n");
    store::UsedFolderLock lock(dir.path(), fake.clock());
    EXPECT_EQ(lock.take(), store::UsedLockResult::Adopted);
    EXPECT_TRUE(lock.owner());
    lock.release();
    EXPECT_FALSE(QFileInfo::exists(usedDir()));
}

// Only the copy that made (or adopted) the directory removes it, and only
// when no other copy still runs.
TEST_F(UsedLock, DirectoryStaysWhileAnyCopyRuns) {
    ScriptedDialogs dialogs;
    for (const bool creatorEndsFirst : {true, false}) {
        auto creator = std::make_unique<store::UsedFolderLock>(dir.path(), fake.clock());
        auto sharer = std::make_unique<store::UsedFolderLock>(dir.path(), fake.clock());
        ASSERT_EQ(creator->take(), store::UsedLockResult::Taken);
        ASSERT_EQ(sharer->take(), store::UsedLockResult::Shared);
        EXPECT_FALSE(sharer->owner());
        if (creatorEndsFirst) {
            creator.reset();
            EXPECT_TRUE(QFileInfo(usedDir()).isDir()) << "the sharer still runs";
            sharer.reset();
            // Left by a copy that did not make it; the next start takes it over.
            EXPECT_TRUE(QFileInfo(usedDir()).isDir());
            store::UsedFolderLock next(dir.path(), fake.clock());
            EXPECT_EQ(next.take(), store::UsedLockResult::Adopted);
        } else {
            sharer.reset();
            EXPECT_TRUE(QFileInfo(usedDir()).isDir()) << "removed by a copy that did not make it";
            creator.reset();
            EXPECT_FALSE(QFileInfo::exists(usedDir()));
        }
    }
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// A copy that ended without releasing leaves its file unlocked: it is dead
// whatever the recorded stamp says.
TEST_F(UsedLock, DeadHolderIsTakenOverWithoutTheQuestion) {
    ScriptedDialogs dialogs;
    ASSERT_TRUE(QDir().mkdir(usedDir()));
    writeBytes(dir.file("USED_TIME.ixi"), "[DT]=43936.512315\r\n");
    const QString dead = dir.file("__USED__.run/") + "4242_0@" + QSysInfo::machineHostName();
    writeBytes(dead, "");
    store::UsedFolderLock lock(dir.path(), fake.clock());
    EXPECT_EQ(lock.take(), store::UsedLockResult::Adopted);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_EQ(readBytes(dir.file("USED_TIME.ixi")), QByteArray("[DT]=43936.512338\r\n"));
}

// A file of another machine cannot be tested from here: it counts as live.
TEST_F(UsedLock, CopyOnAnotherMachineCountsAsLive) {
    ScriptedDialogs dialogs({7});
    ASSERT_TRUE(QDir().mkdir(usedDir()));
    writeBytes(dir.file("USED_TIME.ixi"), "[DT]=43936.512315\r\n");
    writeBytes(dir.file("__USED__.run/") + "4242_0@elsewhere.invalid", "");
    store::UsedFolderLock lock(dir.path(), fake.clock());
    EXPECT_EQ(lock.take(), store::UsedLockResult::Declined);
    EXPECT_EQ(dialogs.messages(), QStringList{question()});
}

// The folder's own stamp, but another copy runs elsewhere: in another
// desktop session of this machine (its file locked), or on another machine
// (its file refreshed lately, by the clock of the file system that holds
// it). Such a copy is asked about; one whose file was not refreshed for
// long has ended, whatever time stamp its own clock gave the file and
// whatever this computer's clock says.
struct ElsewhereCase {
    const char* name;
    enum Kind { ThisSession, OtherSession, OtherMachine } kind;
    int refreshedSecondsAgo; // other machine only
    int answer;              // 0: no question
    store::UsedLockResult expected;
};
void PrintTo(const ElsewhereCase& c, std::ostream* os) {
    *os << c.name;
}

class UsedLockElsewhere : public UsedLock, public ::testing::WithParamInterface<ElsewhereCase> {};

TEST_P(UsedLockElsewhere, LiveCopyOfAnotherSessionOrMachineIsAskedAbout) {
    const ElsewhereCase& c = GetParam();
    ScriptedDialogs dialogs(c.answer ? QList<int>{c.answer} : QList<int>{});
    const store::CopyIdentity self{QSysInfo::machineHostName(), "session-a"};
    std::unique_ptr<store::UsedFolderLock> other;
    QString otherFile;
    store::LockClock clock = fake.clock();
    if (c.kind == ElsewhereCase::OtherMachine) {
        ASSERT_TRUE(QDir().mkdir(usedDir()));
        ASSERT_TRUE(store::USED_TIME_KAKIDASI(dir.path(), store::TIME_CHK(usedDir(), fake.clock())));
        otherFile = dir.file("__USED__.run/") + "77_0_session-z@elsewhere.invalid";
        writeBytes(otherFile, "");
        // Its own stamp from a clock a day ahead tells nothing.
        const time_t ahead = fake.now.addDays(1).toSecsSinceEpoch();
        const utimbuf times{ahead, ahead};
        ASSERT_EQ(::utime(QFile::encodeName(otherFile).constData(), &times), 0);
        const QDateTime folderNow(QDate(2031, 7, 1), QTime(9, 0));
        clock.changed = [&, folderNow](const QString& path) {
            return path == otherFile ? folderNow.addSecs(-c.refreshedSecondsAgo) : folderNow;
        };
    } else {
        const store::CopyIdentity who{self.host,
                                      c.kind == ElsewhereCase::ThisSession ? self.session : "session-b"};
        other = std::make_unique<store::UsedFolderLock>(dir.path(), fake.clock(), who);
        ASSERT_EQ(other->take(), store::UsedLockResult::Taken);
    }

    store::UsedFolderLock lock(dir.path(), clock, self);
    EXPECT_EQ(lock.take(), c.expected);
    EXPECT_EQ(dialogs.messages(), c.answer ? QStringList{question()} : QStringList{});
    if (c.expected == store::UsedLockResult::Adopted) {
        EXPECT_TRUE(lock.owner());
        EXPECT_FALSE(QFileInfo::exists(otherFile)) << "the ended copy's file is cleared away";
    }
    if (c.expected == store::UsedLockResult::Shared) {
        EXPECT_EQ(lock.otherLiveCopies(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Copies, UsedLockElsewhere,
    ::testing::Values(
        ElsewhereCase{"same_session", ElsewhereCase::ThisSession, 0, 0, store::UsedLockResult::Shared},
        ElsewhereCase{"other_session_yes", ElsewhereCase::OtherSession, 0, 6, store::UsedLockResult::Shared},
        ElsewhereCase{"other_session_no", ElsewhereCase::OtherSession, 0, 7, store::UsedLockResult::Declined},
        ElsewhereCase{"other_machine_fresh_no", ElsewhereCase::OtherMachine, 30, 7,
                      store::UsedLockResult::Declined},
        ElsewhereCase{"other_machine_fresh_yes", ElsewhereCase::OtherMachine, 599, 6,
                      store::UsedLockResult::Shared},
        // Changed two minutes after the moment the folder's clock gave our
        // refresh: that clock moved back meanwhile.
        ElsewhereCase{"other_machine_changed_after_us", ElsewhereCase::OtherMachine, -120, 7,
                      store::UsedLockResult::Declined},
        ElsewhereCase{"other_machine_stale", ElsewhereCase::OtherMachine, 601, 0,
                      store::UsedLockResult::Adopted}),
    [](const ::testing::TestParamInfo<ElsewhereCase>& info) { return std::string(info.param.name); });

// Another machine's copy on a real folder: its file counts while it is
// refreshed, and stops counting the limit after its last refresh, whether
// that machine's clock put its stamps a day ahead or a day behind. What
// judges is the time the folder's file system gave each change.
TEST(CopyOnAnotherMachine, CountsUntilTheLimitAfterItsLastRefreshWhateverItsClock) {
    ScriptedDialogs dialogs;
    struct Case {
        const char* name;
        qint64 skewSeconds;
        bool keepsRefreshing;
    };
    const Case cases[] = {{"a_day_ahead_killed", 86400, false},
                          {"a_day_behind_killed", -86400, false},
                          {"a_day_ahead_running", 86400, true},
                          {"a_day_behind_running", -86400, true}};
    store::CopyLiveness quick;
    quick.refreshSeconds = 1;
    quick.staleSeconds = 2;
    // A refresh as that machine makes it: the stamps from its own clock.
    const auto refresh = [](const QString& path, qint64 skew) {
        const time_t t = QDateTime::currentDateTime().addSecs(skew).toSecsSinceEpoch();
        const struct timespec times[2] = {{t, 0}, {t, 0}};
        return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
    };
    std::vector<std::unique_ptr<TempFolder>> folders;
    for (const Case& c : cases) {
        folders.push_back(std::make_unique<TempFolder>());
        const QString file = folders.back()->file("__USED__.run/77_0_s@elsewhere.invalid");
        writeBytes(file, "[SHARED_DB]=Tamv.tvd\r\n");
        ASSERT_TRUE(refresh(file, c.skewSeconds)) << c.name;
    }
    const auto counted = [&](size_t i) {
        store::UsedFolderLock self(folders[i]->path(), {}, store::thisCopy(), quick);
        store::RegisteredCopy other;
        const bool alone = self.whileSoleUser(
            folders[i]->file("Tamv.tvd"), [] {}, &other);
        if (!alone) {
            EXPECT_EQ(other.host, "elsewhere.invalid");
        }
        return !alone;
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(counted(i)) << cases[i].name << ": just refreshed";

    std::atomic<bool> stop{false};
    std::thread refresher([&] {
        while (!stop) {
            for (size_t i = 0; i < std::size(cases); ++i)
                if (cases[i].keepsRefreshing)
                    refresh(folders[i]->file("__USED__.run/77_0_s@elsewhere.invalid"), cases[i].skewSeconds);
            QThread::msleep(300);
        }
    });
    // Until the killed ones' files have aged past the limit.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (size_t i = 0; i < std::size(cases); ++i)
                if (!cases[i].keepsRefreshing && counted(i)) return false;
            return true;
        },
        15000));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(counted(i), cases[i].keepsRefreshing) << cases[i].name;
    stop = true;
    refresher.join();
}

// A running copy keeps its file fresh for other machines, and makes it
// again when one of them took it for dead (this machine slept meanwhile).
TEST_F(UsedLock, RunningCopyRefreshesItsFile) {
    ScriptedDialogs dialogs;
    store::CopyLiveness quick;
    quick.refreshSeconds = 1;
    store::UsedFolderLock lock(dir.path(), {}, store::thisCopy(), quick);
    ASSERT_EQ(lock.take(), store::UsedLockResult::Taken);
    const QStringList files = QDir(dir.file("__USED__.run")).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString file = dir.file("__USED__.run/") + files.first();
    EXPECT_TRUE(
        files.first().endsWith("_" + platform::desktopSessionTag() + "@" + QSysInfo::machineHostName()))
        << files.first().toStdString();

    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    const utimbuf times{old.toSecsSinceEpoch(), old.toSecsSinceEpoch()};
    ASSERT_EQ(::utime(QFile::encodeName(file).constData(), &times), 0);
    // Refreshed at its next period.
    EXPECT_TRUE(QTest::qWaitFor(
        [&file] { return QFileInfo(file).lastModified() > QDateTime::currentDateTime().addSecs(-10); },
        10000));

    // Removed, it is made anew under a name of its own: the old name is
    // left to whatever comes to stand there.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return !QDir(dir.file("__USED__.run")).entryList(QDir::Files).isEmpty(); }, 10000));
    EXPECT_FALSE(QFileInfo::exists(file));
    const QStringList again = QDir(dir.file("__USED__.run")).entryList(QDir::Files);
    ASSERT_EQ(again.size(), 1);
    EXPECT_NE(again.first(), files.first());
    // Held again: a copy of this machine sees it as running.
    store::UsedFolderLock probe(dir.path(), {}, {QSysInfo::machineHostName(), "session-b"});
    EXPECT_EQ(probe.otherLiveCopies(), 1);
    lock.release();
    EXPECT_FALSE(QFileInfo::exists(dir.file("__USED__.run/") + again.first()));
    EXPECT_FALSE(QFileInfo::exists(usedDir()));
}

// Started at the same moment, two copies decide one after the other: one
// makes the directory, the other sees it and its live holder.
TEST_F(UsedLock, CopiesStartedTogetherSeeEachOther) {
    ScriptedDialogs dialogs;
    for (int round = 0; round < 20; ++round) {
        store::UsedFolderLock a(dir.path());
        store::UsedFolderLock b(dir.path());
        store::UsedLockResult ra{}, rb{};
        std::thread ta([&] { ra = a.take(); });
        std::thread tb([&] { rb = b.take(); });
        ta.join();
        tb.join();
        const QList<store::UsedLockResult> results{ra, rb};
        // The holder made the directory, or took over the one an earlier
        // round's sharer left.
        EXPECT_EQ(results.count(store::UsedLockResult::Taken) + results.count(store::UsedLockResult::Adopted),
                  1)
            << round;
        EXPECT_EQ(results.count(store::UsedLockResult::Shared), 1) << round;
        EXPECT_EQ(a.owner() + b.owner(), 1);
        EXPECT_EQ(a.otherLiveCopies(), 1);
    }
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

struct QuestionCase {
    const char* name;
    QByteArray usedTime; // empty: no USED_TIME.ixi
    bool otherCopyRuns;  // a live copy of another installation holds it
    int answer;
    store::UsedLockResult expected;
};
void PrintTo(const QuestionCase& c, std::ostream* os) {
    *os << c.name;
}

class UsedLockQuestion : public UsedLock, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(UsedLockQuestion, ForeignOrUnrecordedLockAsksTheUser) {
    const QuestionCase& c = GetParam();
    ScriptedDialogs dialogs({c.answer});
    std::unique_ptr<store::UsedFolderLock> other;
    if (c.otherCopyRuns) {
        other = std::make_unique<store::UsedFolderLock>(dir.path(), fake.clock());
        ASSERT_EQ(other->take(), store::UsedLockResult::Taken);
    } else {
        ASSERT_TRUE(QDir().mkdir(usedDir()));
    }
    QFile::remove(dir.file("USED_TIME.ixi"));
    if (!c.usedTime.isEmpty()) writeBytes(dir.file("USED_TIME.ixi"), c.usedTime);

    store::UsedFolderLock lock(dir.path(), fake.clock());
    EXPECT_EQ(lock.take(), c.expected);
    EXPECT_EQ(dialogs.messages(), QStringList{question()});
    const platform::DialogRequest& box = platform::DialogScript::records().first().request;
    EXPECT_EQ(box.caption, QString::fromUtf8("確認"));
    EXPECT_EQ(box.yesCaption, QString::fromUtf8("はい(Y)"));
    EXPECT_EQ(box.noCaption, QString::fromUtf8("いいえ(N)"));
    // The recorded time is never rewritten and the directory stays.
    EXPECT_EQ(readBytes(dir.file("USED_TIME.ixi")), c.usedTime);
    EXPECT_EQ(QFileInfo::exists(dir.file("USED_TIME.ixi")), !c.usedTime.isEmpty());
    EXPECT_TRUE(QFileInfo(usedDir()).isDir());
    // Yes with nobody else running makes this copy the holder.
    EXPECT_EQ(lock.owner(), c.expected == store::UsedLockResult::Adopted);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, UsedLockQuestion,
    ::testing::Values(
        QuestionCase{"missing_record_yes", "", false, 6, store::UsedLockResult::Adopted},
        QuestionCase{"missing_record_no", "", false, 7, store::UsedLockResult::Declined},
        QuestionCase{"missing_record_closed", "", false, 0, store::UsedLockResult::Declined},
        QuestionCase{"other_stamp_yes", "[DT]=43936.512315\r\n", false, 6, store::UsedLockResult::Adopted},
        QuestionCase{"other_stamp_no", "[DT]=43936.512315\r\n", false, 7, store::UsedLockResult::Declined},
        QuestionCase{"live_other_yes", "[DT]=43936.512315\r\n", true, 6, store::UsedLockResult::Shared},
        QuestionCase{"live_other_no", "[DT]=43936.512315\r\n", true, 7, store::UsedLockResult::Declined}),
    [](const ::testing::TestParamInfo<QuestionCase>& info) { return std::string(info.param.name); });

// A copy that works alone (a restore swapping the settings folder's files)
// runs only when no other copy runs, and no copy joins the folder until its
// work is done: neither one that starts meanwhile, nor one of another
// session whose question was open when the work began.
TEST_F(UsedLock, WorkAloneRunsOnlyWithoutOtherCopiesAndHoldsStartsBack) {
    const store::CopyIdentity self{QSysInfo::machineHostName(), "session-a"};
    for (const bool atItsQuestion : {false, true}) {
        SCOPED_TRACE(atItsQuestion);
        TempFolder folder;
        ScriptedDialogs dialogs(atItsQuestion ? QList<int>{6} : QList<int>{});
        store::UsedFolderLock lock(folder.path(), fake.clock(), self);
        ASSERT_EQ(lock.take(), store::UsedLockResult::Taken);
        bool ran = false;
        EXPECT_TRUE(lock.whileAlone([&] { ran = true; }));
        EXPECT_TRUE(ran);

        // The other copy's question stays open until the work has begun.
        std::atomic<bool> asking{false};
        std::atomic<bool> working{false};
        if (atItsQuestion)
            platform::setBeforeDialog([&] {
                asking = true;
                while (!working)
                    std::this_thread::yield();
            });
        std::atomic<bool> starting{false};
        std::atomic<qint64> joinedAt{0};
        qint64 workEndedAt = 0;
        QElapsedTimer clock;
        clock.start();
        const store::CopyIdentity who{self.host, atItsQuestion ? "session-b" : self.session};
        auto other = std::make_unique<store::UsedFolderLock>(folder.path(), fake.clock(), who);
        std::thread start;
        auto startOther = [&] {
            start = std::thread([&] {
                starting = true;
                other->take();
                joinedAt = clock.nsecsElapsed();
            });
            while (!starting)
                std::this_thread::yield();
        };
        if (atItsQuestion) {
            startOther();
            while (!asking)
                std::this_thread::yield();
        }
        EXPECT_TRUE(lock.whileAlone([&] {
            working = true;
            if (!atItsQuestion) startOther();
            QThread::msleep(150);
            workEndedAt = clock.nsecsElapsed();
        }));
        start.join();
        platform::setBeforeDialog({});
        EXPECT_GT(joinedAt.load(), workEndedAt);
        EXPECT_EQ(lock.otherLiveCopies(), 1);
        EXPECT_EQ(dialogs.messages().size(), atItsQuestion ? 1 : 0);

        // Now that it runs, the work is refused and does not run.
        ran = false;
        EXPECT_FALSE(lock.whileAlone([&] { ran = true; }));
        EXPECT_FALSE(ran);
        other.reset();
        EXPECT_TRUE(lock.whileAlone([&] { ran = true; }));
        EXPECT_TRUE(ran);
    }
}

// Another machine's copy is judged by the folder's own clock alone, read
// from the change a touch of the registration folder gives it: where that
// touch fails, the copy cannot be judged (never by this computer's clock,
// which here would call it a day past its last refresh), and the start
// says so and does not register.
TEST_F(UsedLock, AnotherMachinesCopyIsNotJudgedWithoutTheFoldersClock) {
    ScriptedDialogs dialogs({6});
    ASSERT_TRUE(QDir().mkdir(usedDir()));
    ASSERT_TRUE(store::USED_TIME_KAKIDASI(dir.path(), store::TIME_CHK(usedDir(), fake.clock())));
    const QString otherFile = dir.file("__USED__.run/") + "77_0_session-z@elsewhere.invalid";
    writeBytes(otherFile, "");
    fake.now = QDateTime::currentDateTime().addDays(1);
    platform::setFileFaultHook([](platform::FileOp op) { return op == platform::FileOp::Touch ? EIO : 0; });
    const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
    store::UsedFolderLock lock(dir.path(), fake.clock(), {QSysInfo::machineHostName(), "session-a"});
    EXPECT_EQ(lock.take(), store::UsedLockResult::Unregistered);
    EXPECT_EQ(dialogs.messages(), QStringList{"ロックチェックエラー\r\n\r\n[ " + dir.file("__USED__.run") +
                                              " ] の時刻を読み取れません。\r\n" + platform::errnoWords(EIO) +
                                              "\r\n\r\n終了します。"});
    EXPECT_TRUE(QFileInfo::exists(otherFile));
}

// Starts, work alone and registrations on a database go one at a time
// under the gate of their folder: a gate that cannot be had is a stop,
// said with its cause, and nothing it guards goes on.
TEST_F(UsedLock, AGateThatCannotBeHadIsAStop) {
    const store::CopyIdentity self{QSysInfo::machineHostName(), "session-a"};
    const auto gateLine = [](const QString& folder) {
        return "[ " + folder + " ] をロックできませんでした。\r\n" + platform::errnoWords(ENOLCK);
    };
    const auto failGates = [] {
        platform::setFileFaultHook(
            [](platform::FileOp op) { return op == platform::FileOp::Lock ? ENOLCK : 0; });
    };
    const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
    {
        ScriptedDialogs dialogs({6});
        failGates();
        store::UsedFolderLock lock(dir.path(), fake.clock(), self);
        EXPECT_EQ(lock.take(), store::UsedLockResult::Unregistered);
        platform::setFileFaultHook({});
        EXPECT_EQ(dialogs.messages(), QStringList{"ロックチェックエラー\r\n\r\n" + gateLine(dir.path()) +
                                                  "\r\n\r\n終了します。"});
        EXPECT_FALSE(QFileInfo::exists(usedDir()));
        EXPECT_FALSE(QFileInfo::exists(dir.file("__USED__.run")));
    }
    ScriptedDialogs dialogs;
    store::UsedFolderLock lock(dir.path(), fake.clock(), self);
    ASSERT_EQ(lock.take(), store::UsedLockResult::Taken);
    TempFolder share;
    failGates();
    bool ran = false;
    store::RegisteredCopy other;
    EXPECT_FALSE(lock.whileAlone([&] { ran = true; }, &other));
    EXPECT_EQ(other.unreadable, gateLine(dir.path()));
    EXPECT_TRUE(other.host.isEmpty() && other.process.isEmpty());
    other = store::RegisteredCopy();
    EXPECT_FALSE(lock.whileSoleUser(
        share.file("Tamv.tvd"), [&] { ran = true; }, &other));
    EXPECT_EQ(other.unreadable, gateLine(share.path()));
    QString failure;
    EXPECT_FALSE(lock.joinDatabase(share.file("Tamv.tvd"), &failure));
    EXPECT_EQ(failure, "[ " + share.file("__USED__.run") + " ] に使用中の登録ができませんでした。\r\n" +
                           gateLine(share.path()));
    platform::setFileFaultHook({});
    EXPECT_FALSE(ran);
    EXPECT_FALSE(QFileInfo::exists(share.file("__USED__.run")));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// The recovery of an interrupted restore runs under the lock the restore's
// work takes, whether other copies run or not (one that died on another
// computer counts as running for minutes); while another holds that lock it
// waits for it a bounded time, and then gives up without running.
TEST_F(UsedLock, WorkUnderTheLockRunsBesideOtherCopiesAndWaitsABoundedTime) {
    const store::CopyIdentity self{QSysInfo::machineHostName(), "session-a"};
    store::UsedFolderLock lock(dir.path(), fake.clock(), self);
    ASSERT_EQ(lock.take(), store::UsedLockResult::Taken);
    store::UsedFolderLock other(dir.path(), fake.clock(), self);
    ASSERT_EQ(other.take(), store::UsedLockResult::Shared);
    bool ran = false;
    EXPECT_FALSE(lock.whileAlone([&] { ran = true; }));
    EXPECT_TRUE(lock.whileLocked([&] { ran = true; }, 0));
    EXPECT_TRUE(ran);

    // Another copy's work holds the lock: the wait ends unfulfilled.
    ran = false;
    fake.pauses.clear();
    EXPECT_TRUE(other.whileLocked([&] { EXPECT_FALSE(lock.whileLocked([&] { ran = true; }, 500)); }, 0));
    EXPECT_FALSE(ran);
    int waited = 0;
    for (int ms : fake.pauses)
        waited += ms;
    EXPECT_GE(waited, 500);
    EXPECT_LE(waited, 600);

    // Let go during the wait, it runs then.
    platform::FileLock holder(dir.path(), false);
    ASSERT_TRUE(holder.lock());
    fake.pauses.clear();
    fake.onPause = [&](int pause) {
        if (pause == 3) holder.unlock();
    };
    EXPECT_TRUE(lock.whileLocked([&] { ran = true; }, 500));
    EXPECT_TRUE(ran);
    EXPECT_EQ(fake.pauses.size(), 3);
    fake.onPause = {};

    // Held while it runs: a copy that starts meanwhile joins only after it.
    std::atomic<bool> joined{false};
    std::thread start;
    EXPECT_TRUE(lock.whileLocked(
        [&] {
            start = std::thread([&] {
                store::UsedFolderLock third(dir.path(), fake.clock(), self);
                third.take();
                joined = true;
            });
            QThread::msleep(150);
            EXPECT_FALSE(joined);
        },
        0));
    start.join();
    EXPECT_TRUE(joined);
}

// A look at this copy's own registration fails (the system's error on a
// status call, at each look in turn): every check that counts the other
// copies (whether it works alone, whether it is the database's only user,
// the count at the close) says that look with its cause, or goes on when
// the look was not needed; none names this copy's own process as another.
TEST_F(UsedLock, AFailedLookAtItsOwnRegistrationIsSaidAsThatLook) {
    const store::CopyIdentity self{QSysInfo::machineHostName(), "session-a"};
    const QString pid = QString::number(QCoreApplication::applicationPid());
    TempFolder share;
    store::UsedFolderLock lock(dir.path(), fake.clock(), self);
    ASSERT_EQ(lock.take(), store::UsedLockResult::Taken);
    ASSERT_TRUE(lock.joinDatabase(share.file("Tamv.tvd")));
    // This copy's files, where each lies.
    QStringList own;
    for (const QString& folder : {dir.file("__USED__.run/"), share.file("__USED__.run/")})
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            if (name.startsWith(pid + "_")) own << folder + name;
    ASSERT_EQ(own.size(), 2);
    struct Check {
        const char* name;
        // Whether it went on, what it named in other.
        std::function<bool(store::RegisteredCopy*)> run;
    };
    const Check checks[] = {
        {"works_alone", [&](store::RegisteredCopy* other) { return lock.whileAlone([] {}, other); }},
        {"only_user_of_its_database_here",
         [&](store::RegisteredCopy* other) { return lock.whileSoleUser(dir.file("Tamv.tvd"), [] {}, other); }},
        {"only_user_of_its_shared_database",
         [&](store::RegisteredCopy* other) { return lock.whileSoleUser(share.file("Tamv.tvd"), [] {}, other); }},
        {"others_at_the_close", [&](store::RegisteredCopy*) { return lock.otherLiveCopies() == 0; }},
    };
    const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
    for (const Check& check : checks)
        for (int k = 1;; ++k) {
            SCOPED_TRACE(std::string(check.name) + " look " + std::to_string(k));
            // The k-th look at one of this copy's own files fails.
            std::atomic<int> looks{0};
            QString failedAt;
            platform::setFileFaultHook([&](platform::FileOp op) {
                if (op != platform::FileOp::Look) return 0;
                for (const QString& path : own)
                    if (path.endsWith("/" + platform::faultName()) && ++looks == k) {
                        failedAt = path;
                        return EIO;
                    }
                return 0;
            });
            store::RegisteredCopy other;
            const bool wentOn = check.run(&other);
            platform::setFileFaultHook({});
            if (failedAt.isEmpty()) {
                EXPECT_TRUE(wentOn);
                break;
            }
            EXPECT_NE(other.process, pid);
            EXPECT_TRUE(other.host.isEmpty() && other.process.isEmpty()) << other.process.toStdString();
            if (wentOn) continue;
            EXPECT_TRUE(other.lookFailed);
            EXPECT_EQ(other.unreadable,
                      "[ " + failedAt + " ] を確認できません。\r\n" + platform::errnoWords(EIO));
        }
}

// The stamp cannot be recorded, but this copy registered: the notice says
// what failed, and the start goes on.
TEST_F(UsedLock, StampThatCannotBeRecordedIsAnError) {
    ScriptedDialogs dialogs({6});
    ASSERT_TRUE(QDir().mkdir(dir.file("USED_TIME.ixi"))); // a folder in the file's place
    store::UsedFolderLock lock(dir.path(), fake.clock());
    EXPECT_EQ(lock.take(), store::UsedLockResult::Error);
    EXPECT_EQ(dialogs.messages(),
              QStringList{QString::fromUtf8("ロックチェックエラー\r\n\r\n[ ") + dir.path() +
                          QString::fromUtf8("USED_TIME.ixi ] に書き込めませんでした。")});
    EXPECT_EQ(QDir(dir.file("__USED__.run")).entryList(QDir::Files).size(), 1);
}

// Neither the lock nor a registration can be made: the notice says what and
// where, and the start ends.
TEST_F(UsedLock, DirectoryThatCanNeitherBeMadeNorFoundEndsTheStart) {
    ScriptedDialogs dialogs({6});
    const QString missing = dir.path() + "no/such/folder/";
    store::UsedFolderLock lock(missing, fake.clock());
    EXPECT_EQ(lock.take(), store::UsedLockResult::Unregistered);
    EXPECT_EQ(
        dialogs.messages(),
        QStringList{QString::fromUtf8("ロックチェックエラー\r\n\r\n[ ") + missing +
                    QString::fromUtf8("__USED__ ] を作成できませんでした。\r\nフォルダがありません。\r\n[ ") +
                    missing +
                    QString::fromUtf8("__USED__.run ] に使用中の登録ができませんでした。\r\n"
                                      "フォルダがありません。\r\n\r\n終了します。")});
    EXPECT_FALSE(lock.owner());
}

} // namespace
