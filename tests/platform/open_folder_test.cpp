#include "platform/open_folder.h"

#include "platform/file_lock.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
