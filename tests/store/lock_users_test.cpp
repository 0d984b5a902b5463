// The registrations of running copies and the save lock between users of
// one machine: the registration folder lets every user who may work in its
// folder register, and what a copy cannot read or judge there counts as a
// running copy, named as well as it can be, and is never removed. A lock
// whose holder ended holds back no other user, also where that user may
// not remove it; what another user put at a lock's or a registration's
// name is named, with its owner.
#include "aged_entry.h"
#include "fake_lock_clock.h"
#include "lock_notice.h"
#include "platform/file_faults.h"
#include "store/acting_as.h"
#include "store/copy_registration.h"
#include "store/other_user.h"
#include "store/system_accounts.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSysInfo>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::fileMode;
using testing_support::OtherUser;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::userNameOf;
using testing_support::writeBytes;

namespace {

void setMode(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

void setOwner(const QString& path, uid_t owner) {
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), owner, owner), 0) << path.toStdString();
}

QStringList registrations(const QString& folder) {
    return QDir(folder + "__USED__.run").entryList(QDir::Files | QDir::System, QDir::Name);
}

// ---------------------------------------------------------------- access

struct AccessCase {
    const char* name;
    mode_t folder;   // the access of the folder the registration folder is in
    int madeBefore;  // -1: none; else the owner of a registration folder there, mode 0755
    mode_t expected; // the registration folder's access after a registration
};
void PrintTo(const AccessCase& c, std::ostream* os) {
    *os << c.name;
}

class RegistrationFolderAccess : public ::testing::TestWithParam<AccessCase> {};

// Made where the folder lets others write, every one of them may register:
// the members of its group whatever their own group, and where everyone
// may, each file is removed only by its owner; made earlier by this user
// with less, it is given that access; another user's is left as it is.
TEST_P(RegistrationFolderAccess, FollowsTheFolderItIsIn) {
    const AccessCase& c = GetParam();
    if (c.madeBefore > 0 && !testing_support::otherUserPossible()) GTEST_SKIP() << "needs a second user";
    ScriptedDialogs dialogs;
    TempFolder home;
    TempFolder share;
    setMode(share.path(), c.folder);
    if (c.madeBefore >= 0) {
        ASSERT_TRUE(QDir().mkdir(share.file("__USED__.run")));
        setMode(share.file("__USED__.run"), 0755);
        if (c.madeBefore > 0) setOwner(share.file("__USED__.run"), uid_t(c.madeBefore));
    }
    store::UsedFolderLock lock(home.path());
    ASSERT_EQ(lock.take(), store::UsedLockResult::Taken);
    EXPECT_TRUE(lock.joinDatabase(share.file("Tamv.tvd")));
    EXPECT_EQ(fileMode(share.file("__USED__.run")), int(c.expected));
    EXPECT_EQ(fileMode(home.file("__USED__.run")), 0755);
    // The registration is readable by every copy that judges it.
    ASSERT_EQ(registrations(share.path()).size(), 1);
    EXPECT_EQ(fileMode(share.file("__USED__.run/") + registrations(share.path()).first()), 0644);
}

INSTANTIATE_TEST_SUITE_P(Folders, RegistrationFolderAccess,
                         ::testing::Values(AccessCase{"private", 0700, -1, 0755},
                                           AccessCase{"own", 0755, -1, 0755},
                                           AccessCase{"group_writes", 0775, -1, 02775},
                                           AccessCase{"everyone_writes", 0777, -1, 03777},
                                           AccessCase{"made_before_with_less", 0777, 0, 03777},
                                           AccessCase{"made_before_by_another_user", 0777,
                                                      int(testing_support::kOtherUser), 0755}),
                         [](const ::testing::TestParamInfo<AccessCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- a group

// Two people whose own groups differ and who share a further one, the
// group of the share their database lies in.
constexpr gid_t kShareGroup = 65530;
const testing_support::UserIds kFirst{65534, 65534, {kShareGroup}};
const testing_support::UserIds kSecond{65533, 65533, {kShareGroup}};

void setGroup(const QString& path, gid_t group) {
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), uid_t(-1), group), 0) << path.toStdString();
}

struct stat statOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

// A share of the group: the super-user's, writable by the group only.
QString groupShare(const TempFolder& share) {
    setOwner(share.path(), 0);
    setGroup(share.path(), kShareGroup);
    setMode(share.path(), 0775);
    return share.file("Tamv.tvd");
}

// A copy of that person registered on the database until it ends: what
// its registration said.
struct RegisteredAs {
    OtherUser user;
    QString said;
    RegisteredAs(const testing_support::UserIds& ids, const QString& database) : user(ids) {
        user.start(COPY_GUARD, {"join", database});
        user.process().waitForReadyRead(20000);
        said = QString::fromUtf8(user.process().readLine()).trimmed();
    }
};

// Both register while the other runs: the registration folder the first
// made has the share's group, not that person's own, and gives it to every
// file made there.
TEST(AGroupShare, EveryMemberRegistersWhileAnotherRuns) {
    if (!testing_support::otherUserPossible()) GTEST_SKIP() << "needs users of other groups";
    TempFolder share;
    const QString database = groupShare(share);
    RegisteredAs first(kFirst, database);
    ASSERT_EQ(first.said, "registered");
    RegisteredAs second(kSecond, database);
    EXPECT_EQ(second.said, "registered");

    const QString run = share.file("__USED__.run");
    EXPECT_EQ(statOf(run).st_uid, kFirst.user);
    EXPECT_EQ(statOf(run).st_gid, kShareGroup);
    EXPECT_EQ(fileMode(run), 02775);
    const QStringList files = registrations(share.path());
    ASSERT_EQ(files.size(), 2);
    for (const QString& file : files) {
        EXPECT_EQ(statOf(run + "/" + file).st_gid, kShareGroup) << file.toStdString();
        EXPECT_EQ(fileMode(run + "/" + file), 0644) << file.toStdString();
    }
    // Each counts the other as a running copy of the database.
    OtherUser judge(kSecond);
    const QString verdict = QString::fromUtf8(judge.run(COPY_GUARD, {"sole", database}));
    EXPECT_TRUE(verdict.startsWith("refused\t")) << verdict.toStdString();
}

// A copy that ended without a word leaves its file; a start of another
// member there takes it for dead and clears it away.
TEST(AGroupShare, AMemberClearsAwayAnotherMembersDeadFile) {
    if (!testing_support::otherUserPossible()) GTEST_SKIP() << "needs users of other groups";
    TempFolder share;
    const QString database = groupShare(share);
    {
        RegisteredAs first(kFirst, database);
        ASSERT_EQ(first.said, "registered");
        first.user.process().kill();
        ASSERT_TRUE(testing_support::finish(first.user.process(), 10000));
    }
    ASSERT_EQ(registrations(share.path()).size(), 1);
    OtherUser second(kSecond);
    EXPECT_EQ(QString::fromUtf8(second.run(COPY_GUARD, {"start", share.path()})).trimmed(),
              QString::number(int(store::UsedLockResult::Taken)));
    EXPECT_EQ(registrations(share.path()), QStringList());
}

struct OlderFolderCase {
    const char* name;
    bool madeByTheFirst; // else by the super-user, the copy that checks it here
};
void PrintTo(const OlderFolderCase& c, std::ostream* os) {
    *os << c.name;
}

class ARegistrationFolderOfTheWrongGroup : public ::testing::TestWithParam<OlderFolderCase> {};

// Made with its maker's own group: its maker's next registration gives it
// the share's group and access; another member cannot register in it and
// is told why, as for any folder that takes no entry of that person.
TEST_P(ARegistrationFolderOfTheWrongGroup, IsMendedByItsOwnerAlone) {
    if (!testing_support::otherUserPossible()) GTEST_SKIP() << "needs users of other groups";
    const OlderFolderCase& c = GetParam();
    TempFolder share;
    const QString database = groupShare(share);
    const QString run = share.file("__USED__.run");
    ASSERT_TRUE(QDir().mkdir(run));
    setMode(run, 0775);
    ASSERT_EQ(::lchown(QFile::encodeName(run).constData(), c.madeByTheFirst ? kFirst.user : 0,
                       c.madeByTheFirst ? kFirst.group : 0),
              0);
    if (!c.madeByTheFirst) {
        ScriptedDialogs dialogs;
        TempFolder home;
        store::UsedFolderLock lock(home.path());
        ASSERT_EQ(lock.take(), store::UsedLockResult::Taken);
        ASSERT_TRUE(lock.joinDatabase(database));
        EXPECT_EQ(statOf(run).st_gid, kShareGroup);
        EXPECT_EQ(fileMode(run), 02775);
        return;
    }
    RegisteredAs second(kSecond, database);
    // The folder's owner is named: that person alone can mend it.
    EXPECT_EQ(second.said, "unregistered\t[ " + run +
                               " ] に使用中の登録ができませんでした。 書き込みが許可されていません。 "
                               "[ フォルダの所有者 : " +
                               userNameOf(kFirst.user) + " ] ユーザー [ " + userNameOf(kFirst.user) +
                               " ] でこのプログラムを起動すると直ります。");
    EXPECT_EQ(statOf(run).st_gid, kFirst.group);
    RegisteredAs first(kFirst, database);
    EXPECT_EQ(first.said, "registered");
    EXPECT_EQ(statOf(run).st_gid, kShareGroup);
    EXPECT_EQ(fileMode(run), 02775);
    RegisteredAs again(kSecond, database);
    EXPECT_EQ(again.said, "registered");
}

INSTANTIATE_TEST_SUITE_P(Makers, ARegistrationFolderOfTheWrongGroup,
                         ::testing::Values(OlderFolderCase{"another_member", true},
                                           OlderFolderCase{"this_copy", false}),
                         [](const ::testing::TestParamInfo<OlderFolderCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- judging

// The guard's verdict on a database in folder as the other user sees it.
QStringList soleAsOtherUser(const QString& database) {
    OtherUser other;
    QString out = QString::fromUtf8(other.run(COPY_GUARD, {"sole", database}));
    if (out.endsWith('\n')) out.chop(1);
    return out.split('\t');
}

struct UnreadableCase {
    const char* name;
    // Prepares the registration folder of folder (0755, the super-user's).
    std::function<void(const QString& run)> prepare;
    bool refused;
    QString unreadable; // what the reason says, empty: no reason
};
void PrintTo(const UnreadableCase& c, std::ostream* os) {
    *os << c.name;
}

class WhatAnotherUserCannotRead : public ::testing::TestWithParam<UnreadableCase> {};

// Judged by the other user: a registration folder it cannot list, a file it
// cannot open for the probe, count as running copies, and are said as the
// looks that failed, naming no copy; a file it can judge dead does not
// count. Nothing it could not judge is removed, also
// not by a start of that user that clears away the files of ended copies.
TEST_P(WhatAnotherUserCannotRead, CountsAsARunningCopy) {
    if (!testing_support::otherUserPossible()) GTEST_SKIP() << "needs a second user";
    const UnreadableCase& c = GetParam();
    TempFolder share;
    setMode(share.path(), 0777);
    const QString run = share.file("__USED__.run/");
    ASSERT_TRUE(QDir().mkdir(run));
    setMode(run, 01777);
    c.prepare(run);
    const QStringList before = testing_support::entriesUnder(run);

    const QStringList verdict = soleAsOtherUser(share.file("Tamv.tvd"));
    if (!c.refused) {
        EXPECT_EQ(verdict, QStringList{"alone"});
        return;
    }
    ASSERT_EQ(verdict.size(), 5) << verdict.join('|').toStdString();
    EXPECT_EQ(verdict[0], "refused");
    EXPECT_EQ(verdict[1], QString());
    EXPECT_EQ(verdict[3], QString());
    EXPECT_TRUE(verdict[4].contains(c.unreadable)) << verdict[4].toStdString();

    // A start of that user in this folder, which clears away the files of
    // ended copies, leaves it where it is.
    ASSERT_TRUE(QDir().mkdir(share.file("__USED__")));
    {
        OtherUser other;
        other.run(COPY_GUARD, {"start", share.path()});
    }
    setMode(run, 01777);
    for (const QString& entry : before)
        EXPECT_TRUE(QFileInfo::exists(run + entry) || QFileInfo(run + entry).isSymLink())
            << entry.toStdString();
}

const QString kHost = QSysInfo::machineHostName();

INSTANTIATE_TEST_SUITE_P(
    Entries, WhatAnotherUserCannotRead,
    ::testing::Values(UnreadableCase{"folder_not_listable",
                                     [](const QString& run) {
                                         writeBytes(run + "4242_0_s@" + kHost, "");
                                         setMode(run, 0700);
                                     },
                                     true,
                                     "__USED__.run ] を確認できません。 読み取りが許可されていません。"},
                      UnreadableCase{"file_not_openable",
                                     [](const QString& run) {
                                         writeBytes(run + "4242_0_s@" + kHost, "");
                                         setMode(run + "4242_0_s@" + kHost, 0600);
                                     },
                                     true,
                                     "s@" + kHost + " ] を確認できません。 読み取りが許可されていません。"},
                      UnreadableCase{"file_of_an_ended_copy",
                                     [](const QString& run) {
                                         writeBytes(run + "4242_0_s@" + kHost, "[SHARED_DB]=Tamv.tvd\r\n");
                                         setMode(run + "4242_0_s@" + kHost, 0644);
                                     },
                                     false, ""}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.name); });

// A copy of the super-user that runs is seen by the other user: its file
// is readable and its lock is probed.
TEST(WhatAnotherUserReads, ARunningCopyOfAnotherUser) {
    if (!testing_support::otherUserPossible()) GTEST_SKIP() << "needs a second user";
    ScriptedDialogs dialogs;
    TempFolder home;
    TempFolder share;
    setMode(share.path(), 0777);
    store::UsedFolderLock running(home.path(), {}, {kHost, "session-a"});
    ASSERT_EQ(running.take(), store::UsedLockResult::Taken);
    ASSERT_TRUE(running.joinDatabase(share.file("Tamv.tvd")));
    const QStringList verdict = soleAsOtherUser(share.file("Tamv.tvd"));
    ASSERT_EQ(verdict.size(), 5) << verdict.join('|').toStdString();
    EXPECT_EQ(verdict[0], "refused");
    EXPECT_EQ(verdict[1], kHost);
    EXPECT_EQ(verdict[2], "session-a");
    EXPECT_EQ(verdict[3], QString::number(QCoreApplication::applicationPid()));
    EXPECT_TRUE(verdict[4].isEmpty());
}

struct StartLookCase {
    const char* name;
    std::function<void(const QString& folder)> prepare;
};
void PrintTo(const StartLookCase& c, std::ostream* os) {
    *os << c.name;
}

class AStartThatCannotLook : public ::testing::TestWithParam<StartLookCase> {};

// What tells a start whether other copies use the folder (the stamp the
// lock recorded, a copy's registration) cannot be read by this user: the
// start ends with the cause, neither asking whether another user uses the
// folder nor going on at a yes, and registers nothing.
TEST_P(AStartThatCannotLook, EndsWithoutTheQuestion) {
    if (!testing_support::otherUserPossible()) GTEST_SKIP() << "needs a second user";
    TempFolder share;
    setMode(share.path(), 0777);
    ASSERT_TRUE(QDir().mkdir(share.file("__USED__")));
    GetParam().prepare(share.path());
    const QStringList before = testing_support::entriesUnder(share.path());
    OtherUser other;
    EXPECT_EQ(QString::fromUtf8(other.run(COPY_GUARD, {"start", share.path()})).trimmed(),
              QString::number(int(store::UsedLockResult::Unregistered)));
    EXPECT_EQ(testing_support::entriesUnder(share.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Looks, AStartThatCannotLook,
                         ::testing::Values(StartLookCase{"recorded_stamp_unreadable",
                                                         [](const QString& folder) {
                                                             writeBytes(folder + "USED_TIME.ixi",
                                                                        "[DT]=43936.512338\r\n");
                                                             setMode(folder + "USED_TIME.ixi", 0600);
                                                         }},
                                           StartLookCase{"registration_unreadable",
                                                         [](const QString& folder) {
                                                             const QString run = folder + "__USED__.run/";
                                                             ASSERT_TRUE(QDir().mkdir(run));
                                                             setMode(run, 01777);
                                                             writeBytes(run + "4242_0_s@" + kHost, "");
                                                             setMode(run + "4242_0_s@" + kHost, 0600);
                                                         }}),
                         [](const ::testing::TestParamInfo<StartLookCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- the save lock in a sticky share

// A share everyone may write, with the sticky bit, owned by a third user
// (the stranger): there each user may move or remove only what is theirs.
class InAStickyShare : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing_support::otherUserPossible()) GTEST_SKIP() << "needs users of this machine";
        users = testing_support::knownUsers();
        if (!users) GTEST_SKIP() << "cannot make the users";
        setOwner(share.path(), users->stranger);
        setMode(share.path(), 01777);
    }
    std::optional<testing_support::KnownUsers> users;
    TempFolder share;
};

testing_support::UserIds idsOf(uid_t user) {
    const struct passwd* entry = ::getpwuid(user);
    return {user, entry ? entry->pw_gid : gid_t(user), {}};
}

store::LockClock countingPauses(int* pauses) {
    store::LockClock c;
    c.sleepMs = [pauses](int) { ++*pauses; };
    return c;
}

QStringList inside(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

const QString kTimeout = testing_support::kLockTimeout;

// A holder of "__BUSY__" in folder, of that user, killed while it holds it:
// its process number.
qint64 killedHolderIn(const QString& folder, uid_t user) {
    OtherUser holder(idsOf(user));
    holder.start(BUSY_HOLDER, {folder});
    EXPECT_TRUE(holder.process().waitForReadyRead(10000));
    EXPECT_EQ(holder.process().readLine().trimmed(), QByteArray("held"));
    const qint64 process = holder.process().processId();
    holder.process().kill();
    EXPECT_TRUE(testing_support::finish(holder.process(), 10000));
    EXPECT_EQ(statOf(folder + "__BUSY__").st_uid, user);
    return process;
}

struct KilledHolderCase {
    const char* name;
    bool olderInstallation; // the lock folder lets no one else write (made before this was so)
};
void PrintTo(const KilledHolderCase& c, std::ostream* os) {
    *os << c.name;
}

class AKilledHolderInAStickyShare : public InAStickyShare,
                                    public ::testing::WithParamInterface<KilledHolderCase> {};

// A holder killed while it holds "__BUSY__": another user, who may neither
// move nor remove its folder there, takes it over where it stands at once,
// and frees it where it stands at its release, for the next taker of any
// user; its owner's save removes it. A lock an older installation made,
// which no one else may write, is named in the notice with its holder and
// whose start removes it; that start does.
TEST_P(AKilledHolderInAStickyShare, HoldsNoOtherUserBack) {
    const KilledHolderCase& c = GetParam();
    const QString lock = share.file("__BUSY__");
    qint64 holderProcess = 0;
    ASSERT_NO_FATAL_FAILURE(holderProcess = killedHolderIn(share.path(), users->member));
    // Every user who may write the share may put a mark in it.
    EXPECT_EQ(fileMode(lock), 0777);
    if (c.olderInstallation) setMode(lock, 0755);

    ScriptedDialogs dialogs(c.olderInstallation ? QList<int>{6} : QList<int>{});
    int pauses = 0;
    {
        const testing_support::ActingAs partner(users->partner);
        store::LockDirectory taker(store::busyLock(share.path()), countingPauses(&pauses));
        if (c.olderInstallation) {
            EXPECT_EQ(taker.take(), store::LockResult::TimedOut);
            const QString member = userNameOf(users->member);
            EXPECT_EQ(dialogs.messages(),
                      QStringList{kTimeout + QString::fromUtf8("\r\n\r\n[ ") + lock +
                                  QString::fromUtf8(" ] は、終了したプログラム（コンピュータ [ ") +
                                  QSysInfo::machineHostName() + QString::fromUtf8(" ]、ユーザー [ ") +
                                  member + QString::fromUtf8(" ]、プロセス [ ") +
                                  QString::number(holderProcess) + QString::fromUtf8(" ]") +
                                  testing_support::takenSinceOf(lock + "/" + QString::number(holderProcess) +
                                                                "@" + QSysInfo::machineHostName()) +
                                  QString::fromUtf8("）が残したものです。\r\n[ フォルダの所有者 : ") +
                                  member + QString::fromUtf8(" ]\r\nユーザー [ ") + member +
                                  QString::fromUtf8(" ] でこのプログラムを起動すると取り除かれます。")});
        } else {
            EXPECT_EQ(taker.take(), store::LockResult::Adopted);
            EXPECT_EQ(pauses, 0);
            const QString mark =
                QString::number(QCoreApplication::applicationPid()) + "@" + QSysInfo::machineHostName();
            EXPECT_EQ(inside(lock), QStringList{mark});
            taker.release();
            // Freed where it stands: nothing but the word that it is.
            const QStringList freed = inside(lock);
            ASSERT_EQ(freed.size(), 1);
            EXPECT_TRUE(freed.first().startsWith(".released-")) << freed.first().toStdString();
            store::LockDirectory next(store::busyLock(share.path()), countingPauses(&pauses));
            EXPECT_EQ(next.take(), store::LockResult::Adopted);
            EXPECT_EQ(pauses, 0);
            EXPECT_EQ(inside(lock), QStringList{mark});
            next.release();
        }
    }
    {
        const testing_support::ActingAs member(users->member);
        if (c.olderInstallation) {
            store::removeEndedLocks(share.path());
        } else {
            store::LockDirectory owner(store::busyLock(share.path()), countingPauses(&pauses));
            EXPECT_EQ(owner.take(), store::LockResult::Adopted);
            EXPECT_EQ(pauses, 0);
            owner.release();
        }
    }
    EXPECT_EQ(inside(share.path()), QStringList());
    EXPECT_EQ(dialogs.messages().size(), c.olderInstallation ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Locks, AKilledHolderInAStickyShare,
                         ::testing::Values(KilledHolderCase{"made_now", false},
                                           KilledHolderCase{"made_by_an_older_installation", true}),
                         [](const ::testing::TestParamInfo<KilledHolderCase>& info) {
                             return std::string(info.param.name);
                         });

// Two takers put their marks into the same lock where it stands at once
// (the other on another computer, whose mark appears just as this one
// names its own): this one withdraws its mark and waits again, leaving
// the other's, and names it when it gives up.
TEST_F(InAStickyShare, AKilledHoldersLockTakenByTwoAtOnceIsLeftToTheOther) {
    const QString lock = share.file("__BUSY__");
    ASSERT_NO_FATAL_FAILURE(killedHolderIn(share.path(), users->member));
    const QString other = "4242@another-computer.invalid";
    ScriptedDialogs dialogs({6});
    {
        const testing_support::ActingAs partner(users->partner);
        platform::setFileOpHook([&](platform::FileOp op) {
            if (op == platform::FileOp::Rename &&
                !inside(lock).filter(QRegularExpression("^\\.mark-")).isEmpty() &&
                !QFileInfo::exists(lock + "/" + other))
                writeBytes(lock + "/" + other, other.toUtf8());
            return true;
        });
        const auto unhook = qScopeGuard([] { platform::setFileOpHook({}); });
        store::LockSettings settings = store::busyLock(share.path());
        settings.retries = 3;
        int pauses = 0;
        store::LockDirectory taker(settings, countingPauses(&pauses));
        EXPECT_EQ(taker.take(), store::LockResult::TimedOut);
        EXPECT_GE(pauses, 3);
    }
    EXPECT_EQ(inside(lock), QStringList{other});
    EXPECT_EQ(dialogs.messages(), QStringList{testing_support::timeOutHeldBy(lock, other, users->partner)});
}

struct PlantedCase {
    const char* name;
    bool registration; // at "__USED__.run", else at "__BUSY__"
    // Puts it at path, as the super-user: its owner is set after.
    std::function<void(const QString& path)> plant;
    // What the notice says of it: %1 its path, %2 its owner.
    const char* named;
};
void PrintTo(const PlantedCase& c, std::ostream* os) {
    *os << c.name;
}

class PlantedByAnotherUserInAStickyShare : public InAStickyShare,
                                           public ::testing::WithParamInterface<PlantedCase> {};

// What another user put at the save lock's name, or at the registration
// folder's, where this user may not move it: the save times out, the
// registration fails, and each names what stands there, its owner, and
// what to do. Nothing of it changes.
TEST_P(PlantedByAnotherUserInAStickyShare, IsNamedWithItsOwner) {
    const PlantedCase& c = GetParam();
    TempFolder home;
    setOwner(home.path(), users->partner);
    const QString at = share.file(c.registration ? "__USED__.run" : "__BUSY__");
    c.plant(at);
    setOwner(at, users->member);
    if (QFileInfo(at).isDir() && !QFileInfo(at).isSymLink())
        for (const QString& entry : testing_support::entriesUnder(at + "/"))
            setOwner(at + "/" + entry, users->member);
    ASSERT_TRUE(testing_support::ageEntry(at, 60));
    const QStringList before = testing_support::entriesUnder(share.path());

    const QString named =
        QString::fromUtf8(c.named).replace("%1", at).replace("%2", userNameOf(users->member));
    ScriptedDialogs dialogs(c.registration ? QList<int>{} : QList<int>{6});
    {
        const testing_support::ActingAs partner(users->partner);
        if (c.registration) {
            store::UsedFolderLock self(home.path());
            ASSERT_EQ(self.take(), store::UsedLockResult::Taken);
            QString failure;
            EXPECT_FALSE(self.joinDatabase(share.file("Tamv.tvd"), &failure));
            EXPECT_EQ(failure,
                      "[ " + at + QString::fromUtf8(" ] に使用中の登録ができませんでした。\r\n") + named);
        } else {
            // Watched standing still for the limit: past it, what stands
            // there is no lock in use.
            store::LockDirectory taker(store::busyLock(share.path()), testing_support::watchingClock());
            EXPECT_EQ(taker.take(), store::LockResult::TimedOut);
            EXPECT_EQ(dialogs.messages(), QStringList{kTimeout + QString::fromUtf8("\r\n\r\n") + named});
        }
    }
    EXPECT_EQ(testing_support::entriesUnder(share.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, PlantedByAnotherUserInAStickyShare,
    ::testing::Values(
        PlantedCase{"busy_file", false, [](const QString& at) { writeBytes(at, "x"); },
                    "[ %1 ] はファイルで、このプログラムが作ったものではありません。\r\n[ 所有者 : %2 ]\r\n"
                    "所有者がこれを取り除いてから、再度、登録してください。"},
        PlantedCase{
            "busy_link", false, [](const QString& at) { ASSERT_TRUE(QFile::link(QDir::tempPath(), at)); },
            "[ %1 ] は別の場所へのリンクで、このプログラムが作ったものではありません。\r\n[ 所有者 : %2 ]\r\n"
            "所有者がこれを取り除いてから、再度、登録してください。"},
        PlantedCase{"busy_folder_holding_a_file", false,
                    [](const QString& at) {
                        ASSERT_TRUE(QDir().mkdir(at));
                        writeBytes(at + "/note.txt", "x");
                    },
                    "[ %1 ] には、このプログラムのものではないもの [ note.txt ] が入っています。\r\n"
                    "[ 所有者 : %2 ]\r\n所有者がこれを取り除いてから、再度、登録してください。"},
        PlantedCase{"busy_empty_folder", false, [](const QString& at) { ASSERT_TRUE(QDir().mkdir(at)); },
                    "[ %1 ] は使用中の印のないフォルダで、このプログラムが作ったものではありません。\r\n"
                    "[ 所有者 : %2 ]\r\n所有者がこれを取り除いてから、再度、登録してください。"},
        PlantedCase{"registration_file", true, [](const QString& at) { writeBytes(at, "x"); },
                    "[ %1 ] はファイルで、このプログラムが作ったものではありません。\r\n[ 所有者 : %2 ]\r\n"
                    "所有者がこれを取り除いてから、再度、起動してください。"},
        PlantedCase{
            "registration_link", true,
            [](const QString& at) { ASSERT_TRUE(QFile::link(QDir::tempPath(), at)); },
            "[ %1 ] は別の場所へのリンクで、このプログラムが作ったものではありません。\r\n[ 所有者 : %2 ]\r\n"
            "所有者がこれを取り除いてから、再度、起動してください。"},
        PlantedCase{"registration_folder", true,
                    [](const QString& at) {
                        ASSERT_TRUE(QDir().mkdir(at));
                        setMode(at, 0755);
                    },
                    "書き込みが許可されていません。\r\n[ フォルダの所有者 : %2 ]\r\n"
                    "ユーザー [ %2 ] でこのプログラムを起動すると直ります。"}),
    [](const ::testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.name); });

} // namespace
