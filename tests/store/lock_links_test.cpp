// The locks and registrations in a folder that others share: whatever
// stands at their names (a link to a folder or a file outside, a link to
// nothing, a plain file), taking, taking over, starting and releasing leave
// everything outside as it was, and each works or stops with its notice.
#include "aged_entry.h"
#include "fake_lock_clock.h"
#include "lock_notice.h"
#include "platform/dialog_hook.h"
#include "store/copy_registration.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::ageEntry;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

const QString kTimeout = testing_support::kLockTimeout;

// Every entry under root, links not followed: its kind, bytes, link target
// and last change.
QStringList snapshot(const QString& root) {
    QStringList out;
    const QFileInfo self(root);
    out << QStringLiteral(". %1 %2")
               .arg(self.isSymLink() ? self.symLinkTarget() : QString())
               .arg(self.lastModified().toMSecsSinceEpoch());
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo fi(path);
        QString line = path.mid(root.size()) + ' ' + QString::number(fi.lastModified().toMSecsSinceEpoch());
        if (fi.isSymLink())
            line += " link " + fi.symLinkTarget();
        else if (fi.isDir())
            line += " dir";
        else
            line += " file " + QString::fromLatin1(readBytes(path).toHex());
        out << line;
    }
    out.sort();
    return out;
}

enum class Target { OutsideFolder, OutsideFile, Nothing, PlainFile };

// The outside: a folder with files, a sub-folder, and a file named as a
// copy's registration of this machine that no copy holds (a scan that
// entered it would remove it as dead).
struct Outside {
    TempFolder root;
    Outside() {
        writeBytes(root.file("folder/data.txt"), "outside data");
        writeBytes(root.file("folder/sub/deeper.txt"), "deeper");
        writeBytes(root.file("folder/4242_0_s@") + QSysInfo::machineHostName(), "");
        QDir(root.path()).mkpath("folder/empty");
        writeBytes(root.file("file.txt"), "outside file");
        // Old, so that a stamp read through a link would call the lock left.
        for (const char* p : {"folder", "file.txt"})
            EXPECT_TRUE(ageEntry(root.file(p), 3600));
    }
    // Puts target at path; false when it cannot.
    bool place(Target target, const QString& path) const {
        switch (target) {
        case Target::OutsideFolder:
            return QFile::link(root.file("folder"), path);
        case Target::OutsideFile:
            return QFile::link(root.file("file.txt"), path);
        case Target::Nothing:
            return QFile::link(root.file("missing"), path);
        case Target::PlainFile:
            writeBytes(path, "a file of that name");
            return QFileInfo(path).isFile();
        }
        return false;
    }
};

const char* targetName(Target t) {
    switch (t) {
    case Target::OutsideFolder:
        return "link_to_a_folder";
    case Target::OutsideFile:
        return "link_to_a_file";
    case Target::Nothing:
        return "link_to_nothing";
    case Target::PlainFile:
        return "plain_file";
    }
    return "";
}
void PrintTo(Target t, std::ostream* os) {
    *os << targetName(t);
}

// ---------------------------------------------------------------- lock folders

store::LockClock noWait() {
    store::LockClock c;
    c.sleepMs = [](int) {};
    return c;
}

struct LockName {
    const char* name;
    std::function<store::LockSettings(const QString& folder)> settings;
};

const LockName kLocks[] = {
    {"busy", [](const QString& f) { return store::busyLock(f); }},
    {"parts", [](const QString& f) { return store::partsLock(f, 1, 2); }},
    {"class_list", [](const QString& f) { return store::classListLock(f, 3); }},
};

class LockAtALink : public ::testing::TestWithParam<std::tuple<int, Target>> {
protected:
    store::LockSettings settingsIn(const QString& folder) const {
        store::LockSettings s = kLocks[std::get<0>(GetParam())].settings(folder);
        s.retries = 2;
        return s;
    }
};

// A left entry (its own stamp standing still while watched) is taken
// over: the entry goes as itself, the lock is a folder of ours, and
// nothing outside changes.
TEST_P(LockAtALink, LeftEntryIsTakenOverWithoutReachingOutside) {
    ScriptedDialogs dialogs;
    Outside outside;
    TempFolder dir;
    const store::LockSettings settings = settingsIn(dir.path());
    ASSERT_TRUE(outside.place(std::get<1>(GetParam()), settings.path));
    ASSERT_TRUE(ageEntry(settings.path, 60));
    const QStringList before = snapshot(outside.root.path());

    store::LockDirectory lock(settings, testing_support::watchingClock());
    EXPECT_EQ(lock.take(), store::LockResult::Adopted);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    const QFileInfo taken(settings.path);
    EXPECT_TRUE(taken.isDir() && !taken.isSymLink());
    lock.release();
    EXPECT_FALSE(QFileInfo::exists(settings.path));
    EXPECT_FALSE(QFileInfo(settings.path).isSymLink());
    // Nothing is left beside it either: what stood there went as itself.
    EXPECT_TRUE(QDir(dir.path())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                    .isEmpty());
    EXPECT_EQ(snapshot(outside.root.path()), before);
}

// A fresh entry is someone's lock, however old what it points at is.
TEST_P(LockAtALink, FreshEntryIsWaitedForWhateverItPointsAt) {
    ScriptedDialogs dialogs({6});
    Outside outside;
    TempFolder dir;
    const store::LockSettings settings = settingsIn(dir.path());
    ASSERT_TRUE(outside.place(std::get<1>(GetParam()), settings.path));
    const QStringList before = snapshot(outside.root.path());

    store::LockDirectory lock(settings, noWait());
    EXPECT_EQ(lock.take(), store::LockResult::TimedOut);
    // Named as what it is, no lock of the program's, with its owner.
    EXPECT_EQ(
        dialogs.messages(),
        QStringList{kTimeout + QString::fromUtf8("\r\n\r\n[ ") + settings.path + QString::fromUtf8(" ] は") +
                    QString::fromUtf8(std::get<1>(GetParam()) == Target::PlainFile ? "ファイル"
                                                                                   : "別の場所へのリンク") +
                    QString::fromUtf8("で、このプログラムが作ったものではありません。\r\n[ 所有者 : ") +
                    testing_support::userNameOf(::geteuid()) +
                    QString::fromUtf8(" ]\r\n所有者がこれを取り除いてから、再度、登録してください。")});
    lock.release();
    EXPECT_TRUE(QFileInfo(settings.path).isSymLink() || QFileInfo(settings.path).isFile());
    EXPECT_EQ(snapshot(outside.root.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Entries, LockAtALink,
                         ::testing::Combine(::testing::Values(0, 1, 2),
                                            ::testing::Values(Target::OutsideFolder, Target::OutsideFile,
                                                              Target::Nothing, Target::PlainFile)),
                         [](const ::testing::TestParamInfo<std::tuple<int, Target>>& info) {
                             return std::string(kLocks[std::get<0>(info.param)].name) + "_" +
                                    targetName(std::get<1>(info.param));
                         });

// A lock left by a program that ended abnormally (its stamp standing still
// while watched) is taken over whatever became of it: something put into the folder, or a plain file of the
// name. Only what the program makes itself is removed: a folder holding what someone put there stays aside
// whole, never emptied.
struct LeftOverCase {
    const char* name;
    std::function<void(const QString& path)> make;
    QStringList leftAside; // what stays in the folder set aside; empty: nothing is set aside
};
void PrintTo(const LeftOverCase& c, std::ostream* os) {
    *os << c.name;
}

class LeftOverLock : public ::testing::TestWithParam<LeftOverCase> {};

TEST_P(LeftOverLock, IsTakenOverWhenItCannotBeRemoved) {
    ScriptedDialogs dialogs;
    TempFolder dir;
    store::LockSettings settings = store::busyLock(dir.path());
    settings.retries = 2;
    GetParam().make(settings.path);
    ASSERT_TRUE(ageEntry(settings.path, 60));

    store::LockDirectory lock(settings, testing_support::watchingClock());
    EXPECT_EQ(lock.take(), store::LockResult::Adopted);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_TRUE(QFileInfo(settings.path).isDir());
    // A folder of its own, holding only the mark of its holder.
    EXPECT_EQ(
        QDir(settings.path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QString::number(QCoreApplication::applicationPid()) + "@" + QSysInfo::machineHostName()});
    const QStringList beside =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    if (GetParam().leftAside.isEmpty()) {
        EXPECT_EQ(beside, QStringList{"__BUSY__"});
    } else {
        ASSERT_EQ(beside.size(), 2);
        EXPECT_TRUE(beside.last().startsWith("__BUSY__.stale-")) << beside.last().toStdString();
        QStringList kept;
        QDirIterator it(dir.file(beside.last()), QDir::AllEntries | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            kept << it.next().mid(dir.file(beside.last()).size() + 1);
        kept.sort();
        EXPECT_EQ(kept, GetParam().leftAside);
    }
    lock.release();
    EXPECT_FALSE(QFileInfo::exists(settings.path));

    // And the next save takes it at once.
    store::LockDirectory next(settings, noWait());
    EXPECT_EQ(next.take(), store::LockResult::Taken);
    next.release();
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, LeftOverLock,
    ::testing::Values(LeftOverCase{"folder_with_a_file_in_it",
                                   [](const QString& path) {
                                       ASSERT_TRUE(QDir().mkdir(path));
                                       writeBytes(path + "/dropped.txt", "x");
                                       ASSERT_TRUE(QDir().mkdir(path + "/sub"));
                                       writeBytes(path + "/sub/deeper.txt", "y");
                                   },
                                   {"dropped.txt", "sub", "sub/deeper.txt"}},
                      LeftOverCase{"plain_file_of_the_name",
                                   [](const QString& path) { writeBytes(path, "not a folder"); },
                                   {}}),
    [](const ::testing::TestParamInfo<LeftOverCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- registrations

enum class Registration { Used, RunFolder, UsedTime, DatabaseRunFolder };

const char* registrationName(Registration r) {
    switch (r) {
    case Registration::Used:
        return "used";
    case Registration::RunFolder:
        return "run_folder";
    case Registration::UsedTime:
        return "used_time";
    case Registration::DatabaseRunFolder:
        return "database_run_folder";
    }
    return "";
}
void PrintTo(Registration r, std::ostream* os) {
    *os << registrationName(r);
}

class RegistrationAtALink : public ::testing::TestWithParam<std::tuple<Registration, Target>> {};

// A start and its close: the registration is made in real folders of the
// program's own, the entry that stood at the name is set aside or replaced
// as itself, and nothing outside is read as a registration or changed.
TEST_P(RegistrationAtALink, StartAndCloseLeaveTheOutsideAlone) {
    const auto [which, target] = GetParam();
    ScriptedDialogs dialogs;
    Outside outside;
    TempFolder home;
    TempFolder share;
    const QString name = which == Registration::Used       ? "__USED__"
                         : which == Registration::UsedTime ? "USED_TIME.ixi"
                                                           : "__USED__.run";
    const QString at = (which == Registration::DatabaseRunFolder ? share : home).file(name);
    if (which == Registration::RunFolder) {
        // Beside a "__USED__" whose stamp is the recorded one: the last run
        // ended, and its copies' files are looked at and cleared away.
        ASSERT_TRUE(QDir().mkdir(home.file("__USED__")));
        ASSERT_TRUE(store::USED_TIME_KAKIDASI(home.path(), store::TIME_CHK(home.file("__USED__"))));
    }
    ASSERT_TRUE(outside.place(target, at));
    ASSERT_TRUE(ageEntry(at, 3600));
    const QStringList before = snapshot(outside.root.path());

    {
        store::UsedFolderLock lock(home.path());
        const store::UsedLockResult r = lock.take();
        EXPECT_TRUE(r == store::UsedLockResult::Taken || r == store::UsedLockResult::Adopted) << int(r);
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
        EXPECT_TRUE(lock.joinDatabase(share.file("Tamv.tvd")));
        for (const QString& folder : {home.path(), share.path()}) {
            const QFileInfo run(folder + "__USED__.run");
            EXPECT_TRUE(run.isDir() && !run.isSymLink()) << folder.toStdString();
            EXPECT_EQ(QDir(run.filePath()).entryList(QDir::Files).size(), 1) << folder.toStdString();
        }
        const QFileInfo used(home.file("__USED__"));
        EXPECT_TRUE(used.isDir() && !used.isSymLink());
        const QFileInfo usedTime(home.file("USED_TIME.ixi"));
        EXPECT_TRUE(usedTime.isFile() && !usedTime.isSymLink());
        EXPECT_TRUE(readBytes(home.file("USED_TIME.ixi")).startsWith("[DT]="));
        lock.release();
    }
    EXPECT_FALSE(QFileInfo::exists(home.file("__USED__")) || QFileInfo(home.file("__USED__")).isSymLink());
    for (const QString& folder : {home.path(), share.path()})
        EXPECT_TRUE(QDir(folder + "__USED__.run").entryList(QDir::Files).isEmpty()) << folder.toStdString();
    EXPECT_EQ(snapshot(outside.root.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Entries, RegistrationAtALink,
                         ::testing::Combine(::testing::Values(Registration::Used, Registration::RunFolder,
                                                              Registration::UsedTime,
                                                              Registration::DatabaseRunFolder),
                                            ::testing::Values(Target::OutsideFolder, Target::OutsideFile,
                                                              Target::Nothing, Target::PlainFile)),
                         [](const ::testing::TestParamInfo<std::tuple<Registration, Target>>& info) {
                             return std::string(registrationName(std::get<0>(info.param))) + "_" +
                                    targetName(std::get<1>(info.param));
                         });

// ---------------------------------------------------------------- registration names

// A second name of the file at target.
bool hardLink(const QString& target, const QString& at) {
    return ::link(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
}

// The names this process's next registrations take, learned from one made
// now: its number and the next sequence numbers.
QStringList nextNames(const store::CopyIdentity& who, int count) {
    TempFolder probe;
    int next = 0;
    {
        store::UsedFolderLock lock(probe.path(), {}, who);
        EXPECT_EQ(lock.take(), store::UsedLockResult::Taken);
        const QStringList made = QDir(probe.file("__USED__.run")).entryList(QDir::Files);
        EXPECT_EQ(made.size(), 1);
        next = made.value(0).section('_', 1, 1).toInt() + 1;
    }
    QStringList names;
    for (int n = next; n < next + count; ++n)
        names << QStringLiteral("%1_%2_%3@%4")
                     .arg(QCoreApplication::applicationPid())
                     .arg(n)
                     .arg(who.session, who.host);
    return names;
}

// The registrations in folder that were not planted there.
QStringList madeBesides(const QString& folder, const QStringList& planted) {
    QStringList made;
    for (const QString& n :
         QDir(folder + "__USED__.run").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (!planted.contains(n)) made << n;
    return made;
}

enum class Planted { HardLink, SymbolicLink };
void PrintTo(Planted p, std::ostream* os) {
    *os << (p == Planted::HardLink ? "hard_links" : "symbolic_links");
}

class PlantedAtTheNextNames : public ::testing::TestWithParam<Planted> {};

// Second names of a file outside, planted at the names this copy's next
// registrations would take, in the settings folder and in a shared
// database's folder: the copy registers under names nothing had, writes
// and refreshes only its own files, and leaves what was planted where it
// is; the file outside is unchanged, and the copy counts as running.
TEST_P(PlantedAtTheNextNames, LeaveTheOutsideUnchanged) {
    ScriptedDialogs dialogs({7});
    Outside outside;
    TempFolder home;
    TempFolder share;
    const store::CopyIdentity who{QSysInfo::machineHostName(), "s"};
    const QStringList planted = nextNames(who, 8);
    for (const TempFolder* f : {&home, &share}) {
        ASSERT_TRUE(QDir().mkdir(f->file("__USED__.run")));
        for (const QString& name : planted) {
            const QString at = f->file("__USED__.run/") + name;
            if (GetParam() == Planted::HardLink)
                ASSERT_TRUE(hardLink(outside.root.file("file.txt"), at));
            else
                ASSERT_TRUE(QFile::link(outside.root.file("file.txt"), at));
        }
    }
    const QStringList before = snapshot(outside.root.path());

    {
        store::CopyLiveness quick;
        quick.refreshSeconds = 1;
        store::UsedFolderLock lock(home.path(), {}, who, quick);
        EXPECT_EQ(lock.take(), store::UsedLockResult::Taken);
        EXPECT_TRUE(lock.joinDatabase(share.file("Tamv.tvd")));
        QThread::msleep(1500); // refreshed at least once
        EXPECT_TRUE(lock.stillRegistered());
        const QStringList mine = madeBesides(home.path(), planted);
        const QStringList there = madeBesides(share.path(), planted);
        ASSERT_EQ(mine.size(), 1);
        ASSERT_EQ(there.size(), 1);
        EXPECT_EQ(readBytes(home.file("__USED__.run/") + mine.first()),
                  "[DB]=" + share.file("Tamv.tvd").toUtf8() + "\r\n");
        EXPECT_EQ(readBytes(share.file("__USED__.run/") + there.first()), "[SHARED_DB]=Tamv.tvd\r\n");
        // Registered: another session's start asks about it.
        store::UsedFolderLock second(home.path(), {}, {who.host, "session-b"});
        EXPECT_EQ(second.take(), store::UsedLockResult::Declined);
        EXPECT_EQ(dialogs.messages().size(), 1);
        lock.release();
        EXPECT_TRUE(madeBesides(share.path(), planted).isEmpty());
    }
    EXPECT_EQ(snapshot(outside.root.path()), before);
    for (const TempFolder* f : {&home, &share})
        for (const QString& name : planted) {
            const QFileInfo kept(f->file("__USED__.run/") + name);
            EXPECT_TRUE(kept.exists() || kept.isSymLink()) << name.toStdString();
        }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlantedAtTheNextNames,
                         ::testing::Values(Planted::HardLink, Planted::SymbolicLink),
                         [](const ::testing::TestParamInfo<Planted>& info) {
                             return ::testing::PrintToString(info.param);
                         });

// An entry at a copy's name that no copy makes so: it cannot be judged, so
// it counts as a running copy for whatever replaces or empties a database,
// named by its name, and no start clears it away as an ended copy.
struct UnjudgedCase {
    const char* name;
    std::function<bool(const Outside& outside, const QString& at)> make;
};
void PrintTo(const UnjudgedCase& c, std::ostream* os) {
    *os << c.name;
}

class EntryThatCannotBeJudged : public ::testing::TestWithParam<UnjudgedCase> {};

TEST_P(EntryThatCannotBeJudged, CountsAsACopyAndStays) {
    ScriptedDialogs dialogs({6});
    Outside outside;
    TempFolder home;
    TempFolder share;
    const QString at = share.file("__USED__.run/4242_0_s@") + QSysInfo::machineHostName();
    ASSERT_TRUE(QDir().mkdir(share.file("__USED__.run")));
    ASSERT_TRUE(GetParam().make(outside, at));
    const QStringList before = snapshot(outside.root.path());

    store::UsedFolderLock self(home.path());
    ASSERT_EQ(self.take(), store::UsedLockResult::Taken);
    ASSERT_TRUE(self.joinDatabase(share.file("Tamv.tvd")));
    store::RegisteredCopy other;
    bool ran = false;
    EXPECT_FALSE(self.whileSoleUser(
        share.file("Tamv.tvd"), [&] { ran = true; }, &other));
    EXPECT_FALSE(ran);
    EXPECT_EQ(other.host, QSysInfo::machineHostName());
    EXPECT_EQ(other.session, "s");
    EXPECT_EQ(other.process, "4242");
    EXPECT_TRUE(other.unreadable.contains(at)) << other.unreadable.toStdString();

    // A start in that folder, which clears away the files of ended copies.
    ASSERT_TRUE(QDir().mkdir(share.file("__USED__")));
    {
        store::UsedFolderLock start(share.path());
        start.take();
        EXPECT_EQ(start.otherLiveCopies(), 0);
    }
    EXPECT_TRUE(QFileInfo::exists(at) || QFileInfo(at).isSymLink());
    EXPECT_EQ(snapshot(outside.root.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EntryThatCannotBeJudged,
    ::testing::Values(
        UnjudgedCase{
            "symbolic_link",
            [](const Outside& o, const QString& at) { return QFile::link(o.root.file("file.txt"), at); }},
        UnjudgedCase{"hard_link", [](const Outside& o,
                                     const QString& at) { return hardLink(o.root.file("file.txt"), at); }},
        UnjudgedCase{"folder", [](const Outside&, const QString& at) { return QDir().mkdir(at); }},
        UnjudgedCase{"pipe",
                     [](const Outside&, const QString& at) {
                         return ::mkfifo(QFile::encodeName(at).constData(), 0644) == 0;
                     }}),
    [](const ::testing::TestParamInfo<UnjudgedCase>& info) { return std::string(info.param.name); });

} // namespace
