#include "platform/open_folder.h"

#include "platform/file_lock.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace platform;
using testing_support::readBytes;
using testing_support::TempFolder;
using testing_support::writeBytes;

bool makeLink(const QString& target, const QString& link) {
    return QFile::link(target, link);
}

// Everything under a folder, with each file's bytes: what "unchanged" means.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> all;
    QDir dir(folder);
    for (const QFileInfo& fi :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (fi.isSymLink())
            all[fi.fileName()] = "link:" + fi.symLinkTarget().toUtf8();
        else if (fi.isDir()) {
            all[fi.fileName() + "/"] = {};
            const auto inner = snapshot(fi.filePath());
            for (auto it = inner.begin(); it != inner.end(); ++it)
                all[fi.fileName() + "/" + it.key()] = it.value();
        } else
            all[fi.fileName()] = readBytes(fi.filePath());
    }
    return all;
}

struct Outside {
    TempFolder dir;
    Outside() {
        writeBytes(dir.file("secret.txt"), "theirs");
        QDir(dir.path()).mkdir("sub");
        writeBytes(dir.file("sub/inner.txt"), "inner");
    }
};

TEST(OpenFolder, AWriteReplacesALinkAndNeverTouchesItsTarget) {
    struct Case {
        const char* what;
        bool targetExists;
        bool targetIsFolder;
    };
    const Case cases[] = {
        {"a link to a file", true, false},
        {"a link to a folder", true, true},
        {"a link to a name not there yet", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder home;
        Outside outside;
        const QString target = c.targetIsFolder ? outside.dir.file("sub")
                                                : outside.dir.file(c.targetExists ? "secret.txt" : "new.txt");
        ASSERT_TRUE(makeLink(target, home.file("SET2.ixi")));
        const auto before = snapshot(outside.dir.path());

        const OpenFolder folder(home.path());
        ASSERT_TRUE(folder.writeFile("SET2.ixi", "[A]=1\r\n", FileAccess::Usual));

        EXPECT_EQ(snapshot(outside.dir.path()), before);
        EXPECT_EQ(folder.entry("SET2.ixi").kind, EntryKind::File);
        EXPECT_EQ(readBytes(home.file("SET2.ixi")), "[A]=1\r\n");
        // No temporary name stays behind.
        EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"SET2.ixi"});
    }
}

TEST(OpenFolder, ThePathWritersGoThroughTheDoor) {
    TempFolder home;
    Outside outside;
    qputenv("MIRUSOKA_HOME", home.path().toUtf8());
    ASSERT_TRUE(makeLink(outside.dir.file("secret.txt"), home.file("CNT.ixi")));
    ASSERT_TRUE(makeLink(outside.dir.path(), home.file("MetaFile")));
    const auto before = snapshot(outside.dir.path());

    EXPECT_TRUE(writeLinesCp932(home.file("CNT.ixi"), {"[N]=1"}));
    // A folder inside the settings folder is entered only when it is real.
    EXPECT_FALSE(writeFileBytes(home.file("MetaFile/secret.txt"), "x"));

    EXPECT_EQ(snapshot(outside.dir.path()), before);
    EXPECT_EQ(readBytes(home.file("CNT.ixi")), "[N]=1\r\n");
    qunsetenv("MIRUSOKA_HOME");
}

TEST(OpenFolder, ABackupFolderLinkedOnPurposeTakesNewFiles) {
    TempFolder home;
    TempFolder otherDisk;
    qputenv("MIRUSOKA_HOME", home.path().toUtf8());
    ASSERT_TRUE(makeLink(otherDisk.path(), home.file("BACKUP")));
    EXPECT_TRUE(writeFileBytes(home.file("BACKUP/a.zip"), "zip"));
    EXPECT_EQ(readBytes(otherDisk.file("a.zip")), "zip");
    qunsetenv("MIRUSOKA_HOME");
}

TEST(OpenFolder, NothingIsEnteredReadOrRemovedThroughALink) {
    TempFolder home;
    Outside outside;
    ASSERT_TRUE(makeLink(outside.dir.path(), home.file("__BUSY__")));
    ASSERT_TRUE(makeLink(outside.dir.file("secret.txt"), home.file("SET.ixi")));
    writeBytes(home.file("plain.txt"), "mine");
    ASSERT_TRUE(QFile::link(home.file("plain.txt"), home.file("plain-link")));
    ASSERT_EQ(::link(QFile::encodeName(outside.dir.file("secret.txt")).constData(),
                     QFile::encodeName(home.file("hard.ixi")).constData()),
              0);
    const auto before = snapshot(outside.dir.path());

    const OpenFolder folder(home.path());
    EXPECT_EQ(folder.entry("__BUSY__").kind, EntryKind::Link);
    EXPECT_FALSE(folder.folder("__BUSY__").isOpen());
    EXPECT_FALSE(folder.removeOwnFolder("__BUSY__", [](const QString&) { return true; }));
    EXPECT_FALSE(folder.removeEmptyFolder("__BUSY__"));
    EXPECT_FALSE(folder.readFile("SET.ixi"));
    // A second name of a file reaches wherever the other name lies.
    EXPECT_FALSE(folder.entry("hard.ixi").plainFile());
    EXPECT_FALSE(folder.readFile("hard.ixi"));
    EXPECT_EQ(folder.openForLock("SET.ixi", true), -1);
    EXPECT_EQ(*folder.readFile("plain.txt"), "mine");
    // A link is removed as itself.
    EXPECT_TRUE(folder.removeFile("__BUSY__"));
    EXPECT_FALSE(folder.entry("__BUSY__").exists());

    EXPECT_EQ(snapshot(outside.dir.path()), before);
}

TEST(OpenFolder, AnOwnFolderIsRemovedOnlyWithWhatTheProgramPutsInIt) {
    TempFolder home;
    const OpenFolder folder(home.path());
    auto own = [](const QString& n) { return n.startsWith("copy-"); };

    ASSERT_TRUE(folder.makeFolder("run"));
    writeBytes(home.file("run/copy-1"), "");
    EXPECT_TRUE(folder.removeOwnFolder("run", own));
    EXPECT_FALSE(folder.entry("run").exists());

    ASSERT_TRUE(folder.makeFolder("run"));
    writeBytes(home.file("run/copy-1"), "");
    writeBytes(home.file("run/someone-elses"), "keep");
    ASSERT_TRUE(folder.folder("run").makeFolder("copy-2"));
    EXPECT_FALSE(folder.removeOwnFolder("run", own));
    EXPECT_EQ(readBytes(home.file("run/someone-elses")), "keep");
    EXPECT_TRUE(QFileInfo(home.file("run/copy-2")).isDir());
}

TEST(OpenFolder, NamesThatLeaveTheFolderAreRefused) {
    TempFolder home;
    const OpenFolder folder(home.path());
    for (const QString& name : {QString(), QString("."), QString(".."), QString("../x"), QString("a/b")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(folder.writeFile(name, "x", FileAccess::Usual));
        EXPECT_FALSE(folder.makeFolder(name));
        EXPECT_FALSE(folder.removeFile(name));
    }
}

TEST(OpenFolder, AnOwnerOnlyFileIsClosedToOthers) {
    TempFolder home;
    const OpenFolder folder(home.path());
    ASSERT_TRUE(folder.writeFile("PROXY.ixi", "[PASS]=x\r\n", FileAccess::OwnerOnly));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(home.file("PROXY.ixi")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(OpenFolder, LocksOfOneFolderConflictInsideOneProcess) {
    TempFolder home;
    const OpenFolder folder(home.path());
    FileLock a(folder);
    FileLock b(folder);
    ASSERT_TRUE(a.tryLock());
    EXPECT_FALSE(b.tryLock());
    a.unlock();
    EXPECT_TRUE(b.tryLock());
}

} // namespace

namespace {

// New files, reads for a copy and copies: none goes through a link, none
// replaces a name that is taken.
TEST(OpenFolder, NewFilesAndCopiesFollowNoLink) {
    TempFolder home, other;
    Outside outside;
    ASSERT_TRUE(makeLink(outside.dir.file("secret.txt"), home.file("linked.ixi")));
    ASSERT_TRUE(makeLink(outside.dir.file("missing.txt"), home.file("dangling.ixi")));
    ASSERT_EQ(::link(QFile::encodeName(outside.dir.file("secret.txt")).constData(),
                     QFile::encodeName(home.file("hard.ixi")).constData()),
              0);
    writeBytes(home.file("plain.ixi"), "mine");
    writeBytes(other.file("taken.ixi"), "taken");
    const auto before = snapshot(outside.dir.path());
    const OpenFolder folder(home.path());
    const OpenFolder to(other.path());

    for (const char* name : {"linked.ixi", "dangling.ixi", "plain.ixi"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(folder.createFile(name, FileAccess::OwnerOnly), -1);
    }
    for (const char* name : {"linked.ixi", "dangling.ixi", "hard.ixi"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(folder.openPlainFile(name), -1);
        EXPECT_FALSE(copyPlainFile(folder, name, to, "copy.ixi", FileAccess::Usual));
        EXPECT_FALSE(QFileInfo::exists(other.file("copy.ixi")));
    }
    EXPECT_FALSE(copyPlainFile(folder, "plain.ixi", to, "taken.ixi", FileAccess::Usual));
    EXPECT_EQ(readBytes(other.file("taken.ixi")), "taken");
    ASSERT_TRUE(copyPlainFile(folder, "plain.ixi", to, "copy.ixi", FileAccess::OwnerOnly));
    EXPECT_EQ(readBytes(other.file("copy.ixi")), "mine");
    EXPECT_EQ(testing_support::fileMode(other.file("copy.ixi")), 0600);

    const int fd = folder.createFile("new.ixi", FileAccess::Usual);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(folder.entry("new.ixi").kind, EntryKind::File);
    EXPECT_EQ(snapshot(outside.dir.path()), before);
}

// A path that climbs out of the settings folder names another folder,
// opened as it is named; one inside is walked along real folders only.
TEST(OpenFolder, APathClimbingOutOfTheSettingsFolderLiesElsewhere) {
    TempFolder root;
    QDir().mkpath(root.file("s/MetaFile"));
    QDir().mkpath(root.file("shared"));
    qputenv("MIRUSOKA_HOME", root.file("s/").toUtf8());
    EXPECT_TRUE(openFolderOf(root.file("s/../shared/Tamv.tvd")).isOpen());
    EXPECT_TRUE(openFolderOf(root.file("s/MetaFile/a.wmf")).isOpen());
    EXPECT_EQ(openFolderOf(root.file("s/MetaFile/../a.ixi")).path(), root.file("s/MetaFile/../"));
    qunsetenv("MIRUSOKA_HOME");
}

// What a cut-off write left beside a program file goes at the next start;
// nothing else of a like name does.
TEST(WriteLeftovers, OnlyTheProgramsOwnTemporariesGo) {
    struct Case {
        const char* name;
        bool leftover;
    };
    const Case cases[] = {
        {"SET2.ixi.aB3dE9", true},        {".SET2.ixi.aB3dE9", true}, {"Tanto.LST.000000", false},
        {".BUHIN1_1.LST.Zz9Zz9", true},   {"KVO.SET.abcDef", true},   {"KIDOU_CHK.q1w2e3", true},
        {".KOKYAKU_NOTFY.q1w2e3", true},  {"SET2.ixi", false},        {"SET2.ixi.aB3dE", false},
        {"SET2.ixi.aB3dE9x", false},      {"SET2.ixi.aB3-E9", false}, {"notes.txt.aB3dE9", false},
        {"Tamv.tvd.aB3dE9", false},       {".ixi.aB3dE9", false},     {"..aB3dE9", false},
        {"PREV_SENDER.ixi.tmp001", true}, {"SET.ixi.backup", false},  {"KVO.SET.BACKUP", false},
        {".SET.ixi.backup", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isWriteLeftoverName(c.name), c.leftover) << c.name;

    TempFolder home;
    Outside outside;
    const auto age = [](const QString& path) {
        const timespec then{time(nullptr) - 3600, 0};
        const timespec times[2] = {then, then};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
    };
    for (const char* name : {"SET2.ixi.aB3dE9", ".CNT.ixi.Qw3rt6", "notes.txt.aB3dE9", "SET2.ixi"}) {
        writeBytes(home.file(name), "x");
        age(home.file(name));
    }
    // A write under way in another copy: just made.
    writeBytes(home.file(".SEIKYUU.ixi.r4nd0m"), "being written");
    // Of the shape, but no file of the program's making.
    ASSERT_TRUE(makeLink(outside.dir.file("secret.txt"), home.file("Tanto.LST.Lnk001")));
    age(home.file("Tanto.LST.Lnk001"));
    ASSERT_TRUE(QDir(home.path()).mkdir("KEISYOU.LST.Fold01"));
    age(home.file("KEISYOU.LST.Fold01"));
    const auto before = snapshot(outside.dir.path());

    EXPECT_EQ(removeWriteLeftovers(home.path()), 2);
    EXPECT_EQ(
        QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        (QStringList{".SEIKYUU.ixi.r4nd0m", "KEISYOU.LST.Fold01", "notes.txt.aB3dE9", "SET2.ixi",
                     "Tanto.LST.Lnk001"}));
    EXPECT_EQ(snapshot(outside.dir.path()), before);
}

} // namespace
