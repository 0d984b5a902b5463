#include "platform/open_folder.h"

#include "platform/file_faults.h"
#include "platform/file_lock.h"
#include "platform/settings_read.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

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
    // Something not the program's own is neither read nor "not there": the
    // door refuses it, an answer no error of the system reads as, and no
    // read failed at it.
    for (const auto& [name, what] :
         {std::pair{"SET.ixi", Ownership::Link}, std::pair{"hard.ixi", Ownership::SecondName}}) {
        SCOPED_TRACE(name);
        const Found<QByteArray> read = folder.readFile(name);
        EXPECT_TRUE(read.refused());
        EXPECT_EQ(read.refusedAs(), what);
        EXPECT_EQ(read.error(), 0);
        EXPECT_EQ(read.cause(), ownershipReason(what) + QStringLiteral("です。"));
        EXPECT_FALSE(readFailedAt(home.file(name)));
    }
    // A second name of a file reaches wherever the other name lies.
    EXPECT_FALSE(folder.entry("hard.ixi").plainFile());
    EXPECT_EQ(folder.openForLock("SET.ixi", true), -1);
    EXPECT_EQ(folder.readFile("plain.txt").value(), "mine");
    EXPECT_TRUE(folder.readFile("none.txt").absent());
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

// A lock on a file or folder that could not be opened fails with the cause
// the open met, never with the error of a lock tried on no descriptor.
TEST(OpenFolder, ALockOnWhatDidNotOpenSaysWhyItDidNot) {
    TempFolder home;
    const OpenFolder folder(home.path());
    const OpenFolder gone(home.file("gone"));
    std::vector<std::pair<std::unique_ptr<FileLock>, int>> locks;
    locks.emplace_back(std::make_unique<FileLock>(home.file("none/x"), false), ENOENT);
    locks.emplace_back(std::make_unique<FileLock>(folder, "none", false), ENOENT);
    locks.emplace_back(std::make_unique<FileLock>(gone), ENOENT);
    for (auto& [lock, error] : locks) {
        ASSERT_FALSE(lock->isOpen());
        // Whatever a call before it left.
        errno = EBADF;
        EXPECT_FALSE(lock->tryLock());
        EXPECT_EQ(errno, error);
        errno = EBADF;
        EXPECT_FALSE(lock->lock());
        EXPECT_EQ(errno, error);
    }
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

// The temporary a write makes has a form of its own; no name a person
// gives a copy of a program file has it.
TEST(WriteTemporaries, OnlyTheProgramsOwnFormIsOne) {
    struct Case {
        const char* name;
        bool temporary;
    };
    const Case cases[] = {
        {".~mirusoka-write-aB3dE9", true},   {".~mirusoka-write-000000", true},
        {".~mirusoka-write-aB3dE", false},   {".~mirusoka-write-aB3dE9x", false},
        {".~mirusoka-write-aB3-E9", false},  {"~mirusoka-write-aB3dE9", false},
        {".~mirusoka-write-ａB3dE9", false}, {"SET.ixi.Backup", false},
        {"SET2.ixi.aB3dE9", false},          {".SET2.ixi.aB3dE9", false},
        {"Tanto.LST.copy02", false},         {"KEISYOU.LST.v2copy", false},
        {"SET.ixi.copy01", false},           {"prices.LST.Final1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isWriteTemporaryName(c.name), c.temporary) << c.name;
}

// A start removes what a write cut off by a crash left: its own temporary,
// a plain file no writer holds. A write under way holds its temporary
// locked, however long it takes; and a name of that form that is a link, a
// second name or a folder is nothing the program wrote.
TEST(WriteTemporaries, AnUnheldLeftoverGoesAndAWriteUnderWayStays) {
    TempFolder home;
    Outside outside;
    for (const char* name : {"SET.ixi.Backup", "Tanto.LST.copy02", ".SET2.ixi.aB3dE9", "SET2.ixi"})
        writeBytes(home.file(name), name);
    writeBytes(home.file(".~mirusoka-write-Left01"), "cut off");
    writeBytes(home.file(".~mirusoka-write-Held01"), "being written");
    const int writer = ::open(QFile::encodeName(home.file(".~mirusoka-write-Held01")).constData(), O_RDONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    ASSERT_TRUE(makeLink(outside.dir.file("secret.txt"), home.file(".~mirusoka-write-Lnk001")));
    ASSERT_EQ(::link(QFile::encodeName(outside.dir.file("secret.txt")).constData(),
                     QFile::encodeName(home.file(".~mirusoka-write-Hrd001")).constData()),
              0);
    ASSERT_TRUE(QDir(home.path()).mkdir(".~mirusoka-write-Fold01"));
    const auto before = snapshot(outside.dir.path());

    EXPECT_EQ(removeWriteLeftovers(home.path()), 1);
    EXPECT_EQ(
        QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        (QStringList{".SET2.ixi.aB3dE9", ".~mirusoka-write-Fold01", ".~mirusoka-write-Held01",
                     ".~mirusoka-write-Hrd001", ".~mirusoka-write-Lnk001", "SET.ixi.Backup", "SET2.ixi",
                     "Tanto.LST.copy02"}));
    for (const char* name : {"SET.ixi.Backup", "Tanto.LST.copy02", ".SET2.ixi.aB3dE9", "SET2.ixi"})
        EXPECT_EQ(readBytes(home.file(name)), name);
    EXPECT_EQ(snapshot(outside.dir.path()), before);

    // The write ended without renaming it: now it is a leftover.
    ::close(writer);
    EXPECT_EQ(removeWriteLeftovers(home.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(home.file(".~mirusoka-write-Held01")));
}

// Access bits, time stamps and locks act only on a file of one name (or a
// folder, which has no second name): a second name of a file outside, or a
// link, leaves that file as it was, its bytes, its bits and its time.
TEST(OpenFolder, NothingIsChangedThroughASecondName) {
    TempFolder home;
    Outside outside;
    const QString secret = outside.dir.file("secret.txt");
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0644), 0);
    const timespec then{time(nullptr) - 3600, 0};
    const timespec times[2] = {then, then};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(secret).constData(), times, 0), 0);
    ASSERT_EQ(
        ::link(QFile::encodeName(secret).constData(), QFile::encodeName(home.file("PROXY.ixi")).constData()),
        0);
    ASSERT_TRUE(makeLink(secret, home.file("USED_TIME.ixi")));
    writeBytes(home.file("plain.ixi"), "mine");
    ASSERT_TRUE(QDir(home.path()).mkdir("__BUSY__"));
    const auto before = snapshot(outside.dir.path());
    const OpenFolder folder(home.path());

    for (const char* name : {"PROXY.ixi", "USED_TIME.ixi"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(folder.setPermissions(name, 0600));
        EXPECT_FALSE(folder.syncPlainFile(name));
        for (bool create : {false, true})
            EXPECT_EQ(folder.openForLock(name, create), -1);
    }
    EXPECT_EQ(snapshot(outside.dir.path()), before);
    EXPECT_EQ(testing_support::fileMode(secret), 0644);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(secret).constData(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, then.tv_sec);

    // Its own files and folders it changes.
    EXPECT_TRUE(folder.setPermissions("plain.ixi", 0600));
    EXPECT_EQ(testing_support::fileMode(home.file("plain.ixi")), 0600);
    for (const char* name : {"plain.ixi", "made.ixi"}) {
        SCOPED_TRACE(name);
        const int fd = folder.openForLock(name, true);
        EXPECT_GE(fd, 0);
        if (fd >= 0) ::close(fd);
    }
    EXPECT_EQ(folder.entry("made.ixi").kind, EntryKind::File);
}

} // namespace

namespace {

QByteArray nativeIn(const TempFolder& dir, const QByteArray& name) {
    return QFile::encodeName(dir.path()) + "/" + name;
}

// One rule says what is the program's own, for every kind of entry, and
// every reader, opener and listing follows it.
TEST(Ownership, OneRuleForWhatIsTheProgramsOwn) {
    TempFolder home;
    Outside outside;
    writeBytes(home.file("SET.ixi"), "mine");
    ASSERT_TRUE(makeLink(outside.dir.file("secret.txt"), home.file("PRINT.ixi")));
    ASSERT_TRUE(makeLink(outside.dir.file("gone.txt"), home.file("CNT.ixi")));
    ASSERT_TRUE(makeLink(outside.dir.file("sub"), home.file("logo.bmp")));
    ASSERT_EQ(::link(QFile::encodeName(outside.dir.file("secret.txt")).constData(),
                     nativeIn(home, "SET2.ixi").constData()),
              0);
    ASSERT_TRUE(QDir(home.path()).mkdir("Tanto.LST"));
    ASSERT_EQ(::mkfifo(nativeIn(home, "KEISYOU.LST").constData(), 0644), 0);
    const testing_support::NotTextFile notText(home.path(), "x\xff.ixi", "bytes");

    struct Case {
        QByteArray name;
        Ownership ownership;
        const char* reason;
    };
    const Case cases[] = {
        {"SET.ixi", Ownership::Own, ""},
        {"PRINT.ixi", Ownership::Link, "別の場所へのリンク"},
        {"CNT.ixi", Ownership::Link, "別の場所へのリンク"},
        {"logo.bmp", Ownership::Link, "別の場所へのリンク"},
        {"SET2.ixi", Ownership::SecondName, "別の名前があるファイル"},
        {"Tanto.LST", Ownership::NotAFile, "フォルダなど、通常のファイルではないもの"},
        {"KEISYOU.LST", Ownership::NotAFile, "フォルダなど、通常のファイルではないもの"},
        {"x\xff.ixi", Ownership::NameNotText, "名前が文字として読めないファイル"},
        {"none.ixi", Ownership::Missing, ""},
    };
    const OpenFolder folder(home.path());
    QStringList expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const bool own = c.ownership == Ownership::Own;
        EXPECT_EQ(folder.ownership(c.name), c.ownership);
        EXPECT_EQ(ownershipReason(c.ownership), QString::fromUtf8(c.reason));
        if (c.ownership == Ownership::NameNotText) continue;
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(folder.ownership(name), c.ownership);
        EXPECT_EQ(folder.entry(name).plainFile(), own);
        EXPECT_EQ(folder.readFile(name).found(), own);
        EXPECT_EQ(platform::isOwnFile(home.file(name)).value(), own);
        EXPECT_EQ(platform::entryAtPath(home.file(name)).kind, folder.entry(name).kind);
        EXPECT_EQ(platform::ownFileSize(home.file(name)).value(), own ? 4 : 0);
        const int fd = folder.openPlainFile(name);
        EXPECT_EQ(fd >= 0, own);
        if (fd >= 0) ::close(fd);
    }
    EXPECT_EQ(OpenFolder().ownership(QStringLiteral("SET.ixi")), Ownership::Unreadable);
    EXPECT_EQ(ownershipReason(Ownership::Unreadable), "読み取れないもの");

    // An open file whose name was taken away since has no second name: it
    // is simply no longer there, and no reason is given for it.
    {
        writeBytes(home.file("gone.ixi"), "[A]=1\r\n");
        const int fd = folder.openPlainFile(QStringLiteral("gone.ixi"));
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::unlink(QFile::encodeName(home.file("gone.ixi")).constData()), 0);
        struct stat st {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        ::close(fd);
        EXPECT_EQ(ownershipOf(platform::entryOf(st)), Ownership::Missing);
        EXPECT_EQ(ownershipReason(ownershipOf(platform::entryOf(st))), QString());
    }

    // A listing names every one that is not, in name order, a name that is
    // no text with its bytes shown; the own ones go to own.
    QStringList own;
    QStringList lines;
    for (const ForeignEntry& e : foreignEntries(
                                     folder, [](const QString&) { return true; }, &own)
                                     .value())
        lines << e.line().mid(withTrailingSlash(home.path()).size());
    EXPECT_EQ(own, QStringList{"SET.ixi"});
    EXPECT_EQ(lines, (QStringList{"CNT.ixi（別の場所へのリンク）",
                                  "KEISYOU.LST（フォルダなど、通常のファイルではないもの）",
                                  "PRINT.ixi（別の場所へのリンク）", "SET2.ixi（別の名前があるファイル）",
                                  "Tanto.LST（フォルダなど、通常のファイルではないもの）",
                                  "logo.bmp（別の場所へのリンク）",
                                  "x\\xFF.ixi（名前が文字として読めないファイル）"}));
    // kind sees a name that is no text as it decodes: its ".ixi" shows.
    EXPECT_EQ(foreignEntries(folder, [](const QString& n) { return n.startsWith("x"); }).value().size(), 1);
}

TEST(Ownership, ANameIsShownWithTheBytesThatAreNoTextEscaped) {
    const struct {
        QByteArray bytes;
        const char* shown;
        bool text;
    } cases[] = {
        {"SET.ixi", "SET.ixi", true},
        {"請求.ixi", "請求.ixi", true},
        {"x\xff.ixi", "x\\xFF.ixi", false},
        {"\xe8\xab.ixi", "\\xE8\\xAB.ixi", false},
        {"\xc0\xaf.ixi", "\\xC0\\xAF.ixi", false},
        {"a\nb", "a\\x0Ab", true},
        {"a\\b", "a\\x5Cb", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        EXPECT_EQ(shownName(c.bytes), QString::fromUtf8(c.shown));
        EXPECT_EQ(isTextName(c.bytes), c.text);
    }
}

// A person who narrowed (or widened) a file the program rewrites keeps
// those bits; an owner-only write is owner-only whatever was there; what a
// link or a second name reaches is never looked at, and the new file has
// the usual bits.
TEST(OpenFolder, ARewriteKeepsTheAccessBitsOfTheFileItReplaces) {
    const mode_t mask = ::umask(022);
    const auto restore = qScopeGuard([mask] { ::umask(mask); });
    TempFolder home;
    const OpenFolder folder(home.path());
    for (const mode_t mode : {0600, 0640, 0644, 0664}) {
        for (const FileAccess access : {FileAccess::Usual, FileAccess::OwnerOnly}) {
            SCOPED_TRACE(QString::number(mode, 8).toStdString() +
                         (access == FileAccess::Usual ? " usual" : " owner only"));
            writeBytes(home.file("SET2.ixi"), "old");
            ASSERT_EQ(::chmod(QFile::encodeName(home.file("SET2.ixi")).constData(), mode), 0);
            ASSERT_TRUE(folder.writeFile("SET2.ixi", "new", access));
            EXPECT_EQ(readBytes(home.file("SET2.ixi")), "new");
            EXPECT_EQ(testing_support::fileMode(home.file("SET2.ixi")),
                      access == FileAccess::Usual ? int(mode) : 0600);
        }
    }
    Outside outside;
    const QString secret = outside.dir.file("secret.txt");
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0660), 0);
    ASSERT_TRUE(makeLink(secret, home.file("CNT.ixi")));
    ASSERT_EQ(::link(QFile::encodeName(secret).constData(), nativeIn(home, "Tanto.LST").constData()), 0);
    for (const char* name : {"CNT.ixi", "Tanto.LST", "KEISYOU.LST"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(folder.writeFile(name, "new", FileAccess::Usual));
        EXPECT_EQ(testing_support::fileMode(home.file(name)), 0644);
        EXPECT_EQ(testing_support::fileMode(secret), 0660);
        EXPECT_EQ(readBytes(secret), "theirs");
    }
}

// A signal while a write waits (here on a full pipe) cuts it off with
// EINTR before a byte is written; the one write loop goes on.
std::atomic<int> signalsCaught{0};
void catchSignal(int) {
    ++signalsCaught;
}

TEST(WriteAll, GoesOnAfterASignalInterruptsAWrite) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const auto closeEnds = qScopeGuard([&pipeEnds] {
        ::close(pipeEnds[0]);
        if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
    });
    // Full before the write begins: its first write waits with nothing
    // written.
    ASSERT_EQ(::fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK), 0);
    qsizetype filled = 0;
    while (::write(pipeEnds[1], "f", 1) == 1)
        ++filled;
    ASSERT_EQ(::fcntl(pipeEnds[1], F_SETFL, 0), 0);
    struct sigaction caught {
    }, before{};
    caught.sa_handler = catchSignal;
    caught.sa_flags = 0; // no SA_RESTART: the write returns EINTR
    sigemptyset(&caught.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &caught, &before), 0);
    const auto restore = qScopeGuard([&before] { ::sigaction(SIGUSR1, &before, nullptr); });
    signalsCaught = 0;

    QByteArray bytes(256 * 1024, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    const pthread_t writer = ::pthread_self();
    QByteArray read;
    std::thread reader([&] {
        // Signals while the writer waits, then room for every byte.
        for (int i = 0; i < 10; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ::pthread_kill(writer, SIGUSR1);
        }
        char buffer[65536];
        while (read.size() < filled + bytes.size()) {
            const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            read.append(buffer, n);
        }
    });
    const bool written = writeAll(pipeEnds[1], bytes);
    // A write given up on ends the reader too.
    ::close(pipeEnds[1]);
    pipeEnds[1] = -1;
    reader.join();
    EXPECT_TRUE(written);
    EXPECT_GE(signalsCaught.load(), 1);
    EXPECT_EQ(read, QByteArray(filled, 'f') + bytes);
}

// A writer in another process holds its temporary locked while it writes:
// another copy's start finds it and leaves it; once that writer is gone
// (killed mid-write), the temporary is a leftover and goes.
TEST(WriteTemporaries, AWriterInAnotherProcessKeepsItsTemporaryUntilItDies) {
    TempFolder home;
    writeBytes(home.file("SET2.ixi"), "before");
    QProcess writer;
    writer.start(WRITE_HOLDER, {home.path()});
    ASSERT_TRUE(testing_support::started(writer, 10000));
    const auto stop = qScopeGuard([&writer] { testing_support::stop(writer); });
    ASSERT_TRUE(writer.waitForReadyRead(10000));
    ASSERT_EQ(writer.readLine().trimmed(), "writing");
    const auto temporaries = [&home] {
        return QDir(home.path()).entryList({".~mirusoka-write-*"}, QDir::Files | QDir::Hidden);
    };
    ASSERT_EQ(temporaries().size(), 1);

    EXPECT_EQ(removeWriteLeftovers(home.path()), 0);
    EXPECT_EQ(temporaries().size(), 1);
    EXPECT_EQ(readBytes(home.file("SET2.ixi")), "before");

    writer.kill();
    ASSERT_TRUE(testing_support::finish(writer, 10000));
    EXPECT_EQ(removeWriteLeftovers(home.path()), 1);
    EXPECT_TRUE(temporaries().isEmpty());
    EXPECT_EQ(readBytes(home.file("SET2.ixi")), "before");
}

// A rename that must not replace a name leaves whatever stands there, a
// folder as much as a file, also on a file system that has no such rename
// (where the way around it works): an empty folder there is not replaced
// by a folder, as a plain rename would.
TEST(OpenFolder, ARenameThatMustNotReplaceLeavesWhatStandsAtTheName) {
    enum class There { Nothing, EmptyFolder, FullFolder, File, Link };
    struct Case {
        const char* name;
        There there;
    };
    const Case cases[] = {{"nothing", There::Nothing},
                          {"an_empty_folder", There::EmptyFolder},
                          {"a_folder_with_a_file", There::FullFolder},
                          {"a_file", There::File},
                          {"a_link_to_nothing", There::Link}};
    const auto restore = qScopeGuard([] { setNoReplaceRenameMissing(false); });
    for (const bool missing : {false, true}) {
        setNoReplaceRenameMissing(missing);
        for (const bool folder : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (folder ? " for a folder" : " for a file") +
                             (missing ? " without the system's rename" : ""));
                TempFolder home;
                if (folder) {
                    writeBytes(home.file("from/mark"), "m");
                } else {
                    writeBytes(home.file("from"), "moved");
                }
                switch (c.there) {
                case There::Nothing:
                    break;
                case There::EmptyFolder:
                    ASSERT_TRUE(QDir().mkdir(home.file("to")));
                    break;
                case There::FullFolder:
                    writeBytes(home.file("to/kept"), "k");
                    break;
                case There::File:
                    writeBytes(home.file("to"), "kept");
                    break;
                case There::Link:
                    ASSERT_TRUE(makeLink(home.file("missing"), home.file("to")));
                    break;
                }
                const QMap<QString, QByteArray> before = snapshot(home.path());
                const OpenFolder open(home.path());
                const NoReplace r = open.renameNoReplace("from", "to");
                if (c.there == There::Nothing) {
                    EXPECT_EQ(r, NoReplace::Placed);
                    EXPECT_FALSE(QFileInfo::exists(home.file("from")));
                    EXPECT_EQ(readBytes(home.file(folder ? "to/mark" : "to")), folder ? "m" : "moved");
                } else {
                    EXPECT_EQ(r, NoReplace::Taken);
                    EXPECT_EQ(snapshot(home.path()), before);
                    EXPECT_EQ(QFileInfo(home.file("to")).isDir(),
                              c.there == There::EmptyFolder || c.there == There::FullFolder);
                    if (c.there == There::EmptyFolder) {
                        EXPECT_TRUE(QDir(home.file("to")).isEmpty());
                    }
                }
            }
        }
    }
}

} // namespace

namespace {

using namespace platform;
using testing_support::TempFolder;
using testing_support::writeBytes;

// A temporary another writer fills (the engine filling a copy of a
// database): of the program's own form, held while its descriptor is open,
// so that a sweep leaves it then and takes it once its writer is gone.
TEST(WriteTemporaries, ATemporaryFilledByAnotherWriterIsHeldWhileItIsOpen) {
    TempFolder home;
    const OpenFolder at(home.path());
    QString name;
    const int fd = at.createWriteTemporary(&name);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(isWriteTemporaryName(name)) << name.toStdString();
    ASSERT_TRUE(writeAll(fd, "being filled"));
    EXPECT_EQ(removeWriteLeftovers(at), 0);
    EXPECT_EQ(testing_support::readBytes(home.file(name)), "being filled");
    ::close(fd);
    EXPECT_EQ(removeWriteLeftovers(at), 1);
    EXPECT_FALSE(QFileInfo::exists(home.file(name)));
}

TEST(WriteTemporaries, ATemporaryTakesItsBitsAsAskedOrAsTheUmaskLeavesThem) {
    TempFolder home;
    const OpenFolder at(home.path());
    const mode_t umask = ::umask(027);
    const auto restore = qScopeGuard([umask] { ::umask(umask); });
    struct Case {
        const char* what;
        mode_t mode;
        bool whateverTheUmask;
        mode_t expected;
    };
    for (const Case& c :
         {Case{"as the umask leaves them", 0644, false, 0640}, Case{"exactly those asked", 0644, true, 0644},
          Case{"the owner's alone", 0600, true, 0600}}) {
        SCOPED_TRACE(c.what);
        QString name;
        const int fd = at.createWriteTemporary(&name, c.mode, c.whateverTheUmask);
        ASSERT_GE(fd, 0);
        struct stat st {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected);
        ::close(fd);
    }
}

// One folder is one folder however its path is spelled, and two folders
// are two however alike their names look.
struct FolderPair {
    const char* what;
    const char* a; // under a temporary root that holds "data/", "Parts/" and "parts/"
    const char* b;
    bool same;
};
void PrintTo(const FolderPair& c, std::ostream* os) {
    *os << c.what;
}

class SameFolder : public ::testing::TestWithParam<FolderPair> {};

TEST_P(SameFolder, IsTheFolderItselfNotHowItsPathIsSpelled) {
    TempFolder root;
    for (const char* folder : {"data", "Parts", "parts"})
        ASSERT_TRUE(QDir(root.path()).mkdir(folder));
    ASSERT_TRUE(QFile::link(root.file("data"), root.file("linked")));
    writeBytes(root.file("plain"), "a file");
    const QString a = root.path() + GetParam().a;
    const QString b = root.path() + GetParam().b;
    EXPECT_EQ(sameFolder(a, b).same(), GetParam().same);
    EXPECT_EQ(sameFolder(b, a).same(), GetParam().same);
    EXPECT_FALSE(sameFolder(a, b).unknown());
    EXPECT_EQ(folderIdentity(a).found() && folderIdentity(b).found() &&
                  folderIdentity(a).value() == folderIdentity(b).value(),
              GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(Table, SameFolder,
                         ::testing::Values(FolderPair{"one spelling", "data", "data", true},
                                           FolderPair{"a trailing slash", "data/", "data", true},
                                           FolderPair{"a doubled slash", "data//", "/data", true},
                                           FolderPair{"a dot", "./data", "data/.", true},
                                           FolderPair{"a climb back", "Parts/../data", "data", true},
                                           FolderPair{"a link to it", "linked", "data", true},
                                           FolderPair{"names that differ only in case", "Parts", "parts",
                                                      false},
                                           FolderPair{"two folders", "data", "parts", false},
                                           FolderPair{"a missing folder", "gone", "gone", false},
                                           FolderPair{"a file", "plain", "plain", false},
                                           FolderPair{"the root itself", "", ".", true}),
                         [](const auto& info) { return testing_support::testNameOf(info.param.what); });

} // namespace

// A test's folder goes whole at its end, also a name that is no text of the
// locale, and a link in it is removed without what it leads to.
TEST(TestsFolder, GoesWholeAndLeavesWhatALinkLeadsTo) {
    TempFolder outside;
    writeBytes(outside.file("kept/file.ixi"), "outside");
    QString path;
    {
        TempFolder dir;
        path = dir.path();
        QDir().mkpath(dir.file("deep/er"));
        const QByteArray raw = QFile::encodeName(dir.file("deep/er/")) + "\x8a\xbf.ixi";
        const int fd = ::open(raw.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ASSERT_TRUE(QFile::link(outside.file("kept"), dir.file("deep/link")));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(readBytes(outside.file("kept/file.ixi")), "outside");
}

namespace {

using namespace platform;
using testing_support::readBytes;
using testing_support::TempFolder;
using testing_support::writeBytes;

// Fails every door operation of one kind with one errno while it lives.
struct FailingOp {
    FailingOp(FileOp failing, int error) {
        setFileFaultHook([failing, error](FileOp op) { return op == failing ? error : 0; });
    }
    ~FailingOp() { setFileFaultHook({}); }
    FailingOp(const FailingOp&) = delete;
    FailingOp& operator=(const FailingOp&) = delete;
};

// EPERM as a system gives it (a scanner, a mount): an error like any other,
// never the door's refusal of what stands at the name.
const int kErrors[] = {EIO, EMFILE, ESTALE, EACCES, EPERM};

// A look that fails answers "could not tell" with its cause, never "not
// there", "empty" or "another folder".
TEST(DoorLooks, AFailedLookIsNeitherNothingNorAnother) {
    for (const int error : kErrors) {
        SCOPED_TRACE(error);
        TempFolder dir;
        writeBytes(dir.file("SET.ixi"), "[N]=1\r\n");
        const OpenFolder folder(dir.path());
        {
            const FailingOp look(FileOp::Look, error);
            const Entry e = folder.entry("SET.ixi");
            EXPECT_EQ(e.kind, EntryKind::Unreadable);
            EXPECT_EQ(e.error, error);
            EXPECT_EQ(folder.entry("none.ixi").kind, EntryKind::Unreadable);
            EXPECT_TRUE(isOwnFile(dir.file("SET.ixi")).failed());
            EXPECT_TRUE(ownFileSize(dir.file("SET.ixi")).failed());
            EXPECT_TRUE(folderIdentity(dir.path()).failed());
            const Sameness same = sameFolder(dir.path(), dir.path());
            EXPECT_TRUE(same.unknown());
            EXPECT_TRUE(same.cause.contains(dir.path())) << same.cause.toStdString();
            EXPECT_TRUE(same.cause.contains(errnoWords(error)));
            EXPECT_TRUE(foreignEntries(folder, [](const QString&) { return true; }).failed());
        }
        {
            const FailingOp list(FileOp::List, error);
            const Found<QStringList> names = folder.names();
            EXPECT_TRUE(names.failed());
            EXPECT_EQ(names.error(), error);
            EXPECT_EQ(names.cause(), errnoWords(error));
        }
        {
            const FailingOp open(FileOp::OpenFolder, error);
            const OpenFolder again(dir.path());
            EXPECT_FALSE(again.isOpen());
            EXPECT_TRUE(again.failed());
            EXPECT_FALSE(again.missing());
            EXPECT_EQ(again.entry("SET.ixi").kind, EntryKind::Unreadable);
            EXPECT_TRUE(again.readFile("SET.ixi").failed());
            EXPECT_TRUE(again.names().failed());
        }
        // What is really not there is said so, and a folder that is not
        // there holds nothing.
        EXPECT_TRUE(folder.readFile("none.ixi").absent());
        EXPECT_TRUE(OpenFolder(dir.file("nowhere")).missing());
        EXPECT_TRUE(readPlainFileOf(dir.file("nowhere/SET.ixi")).absent());
        EXPECT_TRUE(folderIdentity(dir.file("nowhere")).absent());
        EXPECT_TRUE(sameFolder(dir.path(), dir.file("nowhere")).different());
    }
}

// A file whose read failed is written over by nothing, removed by nothing,
// until a read of it succeeds.
TEST(DoorLooks, AFileWhoseReadFailedIsNotWrittenOver) {
    for (const FileOp failing : {FileOp::Look, FileOp::Open, FileOp::Read})
        for (const int error : kErrors) {
            SCOPED_TRACE(std::to_string(int(failing)) + " " + std::to_string(error));
            TempFolder dir;
            const QString path = dir.file("SEIKYUU.ixi");
            writeBytes(path, "[納品書]=1\r\n");
            const OpenFolder folder(dir.path());
            {
                const FailingOp fail(failing, error);
                const Found<QByteArray> read = folder.readFile("SEIKYUU.ixi");
                ASSERT_TRUE(read.failed());
                EXPECT_FALSE(read.refused());
                EXPECT_EQ(read.error(), error);
            }
            EXPECT_TRUE(readFailedAt(path));
            EXPECT_FALSE(folder.writeFile("SEIKYUU.ixi", "[納品書]=0\r\n", FileAccess::Usual));
            const LinesWrite lines = writeLinesCp932Checked(path, {QStringLiteral("[納品書]=0")});
            EXPECT_EQ(lines.status, LinesWrite::Status::Unread);
            EXPECT_TRUE(writeFailureNotice(lines).contains(QStringLiteral("読み込めなかった")));
            EXPECT_FALSE(removeFileOf(path));
            EXPECT_EQ(readBytes(path), "[納品書]=1\r\n");
            // Read whole again: the program's own to write once more.
            EXPECT_EQ(folder.readFile("SEIKYUU.ixi").value(), "[納品書]=1\r\n");
            EXPECT_FALSE(readFailedAt(path));
            EXPECT_TRUE(folder.writeFile("SEIKYUU.ixi", "[納品書]=0\r\n", FileAccess::Usual));
            EXPECT_EQ(readBytes(path), "[納品書]=0\r\n");
        }
}

// A settings value read as a look: a failure is not a missing key.
TEST(DoorLooks, ASettingsValueThatCouldNotBeReadIsNoMissingKey) {
    TempFolder dir;
    const QString path = dir.file("NETWORK.ixi");
    writeBytes(path, "[NETWORK]=/srv/share/Tamv.tvd\r\n");
    {
        const FailingOp read(FileOp::Read, EIO);
        const SettingsRead value = SettingsRead::of(path);
        EXPECT_TRUE(value.unread());
        EXPECT_EQ(value.value(QStringLiteral("[NETWORK]=")), "");
        EXPECT_EQ(value.cause(), errnoWords(EIO));
    }
    EXPECT_EQ(SettingsRead::of(path).value(QStringLiteral("[NETWORK]=")), "/srv/share/Tamv.tvd");
    EXPECT_TRUE(SettingsRead::of(dir.file("none.ixi")).absent());
}

// A settings file the system answers EPERM for, at its look, its open or
// its read, could not be read: its cause is said and it is not written
// over. Only what stands there and is not the program's own (a link, a
// second name) is the door's refusal, read as missing and replaced by a
// write.
TEST(DoorLooks, ASystemsEpermIsAFailedReadNotARefusal) {
    for (const FileOp failing : {FileOp::Look, FileOp::Open, FileOp::Read}) {
        SCOPED_TRACE(int(failing));
        TempFolder dir;
        const QString path = dir.file("NETWORK.ixi");
        writeBytes(path, "[NETWORK]=/srv/share/Tamv.tvd\r\n");
        {
            const FailingOp fail(failing, EPERM);
            const SettingsRead value = SettingsRead::of(path);
            EXPECT_TRUE(value.unread());
            EXPECT_FALSE(value.refused());
            EXPECT_EQ(value.origin().error(), EPERM);
            EXPECT_EQ(value.cause(), errnoWords(EPERM));
        }
        EXPECT_TRUE(readFailedAt(path));
        EXPECT_FALSE(writeLinesCp932(path, {QStringLiteral("[NETWORK]=")}));
        EXPECT_EQ(readBytes(path), "[NETWORK]=/srv/share/Tamv.tvd\r\n");
        EXPECT_EQ(SettingsRead::of(path).value(QStringLiteral("[NETWORK]=")), "/srv/share/Tamv.tvd");
    }
    TempFolder dir;
    Outside outside;
    writeBytes(outside.dir.file("secret.txt"), "[NETWORK]=/elsewhere/Tamv.tvd\r\n");
    ASSERT_TRUE(makeLink(outside.dir.file("secret.txt"), dir.file("NETWORK.ixi")));
    ASSERT_EQ(::link(QFile::encodeName(outside.dir.file("secret.txt")).constData(),
                     QFile::encodeName(dir.file("SET.ixi")).constData()),
              0);
    for (const auto& [name, what] :
         {std::pair{"NETWORK.ixi", Ownership::Link}, std::pair{"SET.ixi", Ownership::SecondName}}) {
        SCOPED_TRACE(name);
        const SettingsRead value = SettingsRead::of(dir.file(name));
        EXPECT_TRUE(value.refused());
        EXPECT_FALSE(value.unread());
        EXPECT_EQ(value.refusedAs(), what);
        EXPECT_FALSE(readFailedAt(dir.file(name)));
        EXPECT_TRUE(writeLinesCp932(dir.file(name), {QStringLiteral("[NETWORK]=")}));
        EXPECT_EQ(readBytes(dir.file(name)), "[NETWORK]=\r\n");
    }
    EXPECT_EQ(readBytes(outside.dir.file("secret.txt")), "[NETWORK]=/elsewhere/Tamv.tvd\r\n");
}

} // namespace
