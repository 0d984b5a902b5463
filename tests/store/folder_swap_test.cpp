// The replace of a folder's files and the recovery every start runs: a
// crash at any step leaves the old files or the new, whole; and whatever a
// start finds under the replace's names (links, foreign names, journals
// that do not agree with the disk) it leaves as it is, inside and outside
// the folder, and names what a person has to remove.
#include "store/folder_swap.h"

#include "test_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing_support::readBytes;
using testing_support::TempFolder;
using testing_support::writeBytes;

// Every entry under root, links as links: their targets, never followed.
std::map<std::string, std::string> snapshot(const QString& root) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(fs::path(root.toStdString()))) {
        std::string& entry = entries[e.path().string().substr(root.toStdString().size())];
        if (e.is_symlink())
            entry = "link " + fs::read_symlink(e.path()).string();
        else if (e.is_directory())
            entry = "folder";
        else
            entry = readBytes(QString::fromStdString(e.path().string())).toStdString();
    }
    return entries;
}

quint64 inode(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_ino;
}

void link(const QString& target, const QString& path) {
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
}

QJsonArray names(const QStringList& list) {
    return QJsonArray::fromStringList(list);
}

// A move as the journal records it.
QJsonObject moved(const QString& name, quint64 ino) {
    return {{"name", name}, {"ino", QString::number(ino)}};
}

// A settings folder with its database, settings and backups, beside a
// folder of someone else's.
struct Sandbox {
    TempFolder root;
    const QString folder = root.file("settings/");
    const QString outside = root.file("outside/");

    Sandbox() {
        writeBytes(folder + "Tamv.tvd", "live database");
        writeBytes(folder + "SET2.ixi", "settings");
        writeBytes(folder + "BACKUP/Tamv_20200401.Tamvbak", "archive");
        writeBytes(outside + "victim.ixi", "someone else's file");
        writeBytes(outside + "Tamv.tvd", "someone else's database");
        writeBytes(outside + "old/Tamv.tvd", "someone else's moved file");
        QDir().mkpath(outside + "new");
    }
    void journal(const QJsonObject& o) const {
        writeBytes(store::swapJournalPath(folder), QJsonDocument(o).toJson());
    }
    // A staging folder as a replace makes it, "old" and "new" in it.
    QString staging(const QString& name = ".restore-abc123") const {
        QDir().mkpath(folder + name + "/old");
        QDir().mkpath(folder + name + "/new");
        return folder + name + "/";
    }
};

TEST(SwapRecovery, WhatARestoreDoesNotLeaveStopsTheStartAndChangesNothing) {
    struct Case {
        const char* what;
        std::function<void(Sandbox&)> craft;
        QString blocking; // what the start names, in the folder
    };
    const Case cases[] = {
        {"a staging name linked to the folder itself", [](Sandbox& s) { link(".", s.folder + ".restore-x"); },
         ".restore-x"},
        {"a staging name linked to another folder",
         [](Sandbox& s) { link(s.outside, s.folder + ".restore-x"); }, ".restore-x"},
        {"a staging name on a file", [](Sandbox& s) { writeBytes(s.folder + ".restore-abc", "x"); },
         ".restore-abc"},
        {"a foreign name under the prefix", [](Sandbox& s) { QDir().mkpath(s.folder + ".restore-x.old"); },
         ".restore-x.old"},
        {"a journal linked to a file elsewhere",
         [](Sandbox& s) {
             writeBytes(s.outside + "journal", "{}");
             link(s.outside + "journal", store::swapJournalPath(s.folder));
         },
         ".restore-journal"},
        {"a journal that cannot be read",
         [](Sandbox& s) { writeBytes(store::swapJournalPath(s.folder), "{ not a journal"); },
         ".restore-journal"},
        {"a moving journal of the earlier form with names that climb out",
         [](Sandbox& s) {
             writeBytes(s.staging() + "new/x", "new");
             s.journal({{"staging", ".restore-abc123"},
                        {"state", "moving"},
                        {"out", names({"../outside/victim.ixi"})},
                        {"in", names({"../outside/victim.ixi"})}});
         },
         ".restore-journal"},
        {"a recorded journal with names that climb out",
         [](Sandbox& s) {
             const QString stage = s.staging();
             s.journal({{"staging", ".restore-abc123"},
                        {"state", "moving"},
                        {"out", names({"../outside/Tamv.tvd"})},
                        {"in", names({"Tamv.tvd"})},
                        {"movedOut", QJsonArray{moved("../outside/Tamv.tvd", inode(s.outside + "Tamv.tvd"))}},
                        {"movedIn", QJsonArray{moved("Tamv.tvd", inode(s.folder + "Tamv.tvd"))}}});
         },
         ".restore-journal"},
        {"a staging folder named with a slash",
         [](Sandbox& s) {
             s.staging();
             s.journal({{"staging", ".restore-abc123/../../outside"},
                        {"state", "moving"},
                        {"out", names({"Tamv.tvd"})},
                        {"in", names({"Tamv.tvd"})}});
         },
         ".restore-journal"},
        {"a moving journal whose staging folder is a link elsewhere",
         [](Sandbox& s) {
             link(s.outside, s.folder + ".restore-lnk");
             s.journal({{"staging", ".restore-lnk"},
                        {"state", "moving"},
                        {"out", names({"Tamv.tvd"})},
                        {"in", names({"Tamv.tvd"})},
                        {"movedOut", QJsonArray{moved("Tamv.tvd", inode(s.outside + "old/Tamv.tvd"))}},
                        {"movedIn", QJsonArray{}}});
         },
         ".restore-lnk"},
        {"a moving journal of the earlier form naming the database, staging folder empty",
         [](Sandbox& s) {
             QDir().mkpath(s.folder + ".restore-abc123");
             s.journal({{"staging", ".restore-abc123"},
                        {"state", "moving"},
                        {"out", names({"Tamv.tvd"})},
                        {"in", names({"Tamv.tvd"})}});
         },
         ".restore-journal"},
        {"a moving journal of the earlier form naming the database, both folders empty",
         [](Sandbox& s) {
             s.staging();
             s.journal({{"staging", ".restore-abc123"},
                        {"state", "moving"},
                        {"out", names({"Tamv.tvd"})},
                        {"in", names({"Tamv.tvd"})}});
         },
         ".restore-journal"},
        {"a recorded journal naming the live database's own number, staging folder empty",
         [](Sandbox& s) {
             QDir().mkpath(s.folder + ".restore-abc123");
             s.journal({{"staging", ".restore-abc123"},
                        {"state", "moving"},
                        {"out", names({"Tamv.tvd"})},
                        {"in", names({"Tamv.tvd"})},
                        {"movedOut", QJsonArray{}},
                        {"movedIn", QJsonArray{moved("Tamv.tvd", inode(s.folder + "Tamv.tvd"))}}});
         },
         ".restore-journal"},
        {"a recorded journal claiming the live database moved in, another file found",
         [](Sandbox& s) {
             s.staging();
             s.journal({{"staging", ".restore-abc123"},
                        {"state", "moving"},
                        {"out", names({"Tamv.tvd"})},
                        {"in", names({"Tamv.tvd"})},
                        {"movedOut", QJsonArray{}},
                        {"movedIn", QJsonArray{moved("Tamv.tvd", inode(s.folder + "Tamv.tvd") + 1)}}});
         },
         ".restore-journal"},
        {"a placed journal without the new database",
         [](Sandbox& s) {
             const QString stage = s.staging();
             QFile::rename(s.folder + "Tamv.tvd", stage + "old/Tamv.tvd");
             s.journal({{"staging", ".restore-abc123"},
                        {"state", "placed"},
                        {"out", names({"Tamv.tvd"})},
                        {"in", names({"Tamv.tvd"})},
                        {"movedOut", QJsonArray{moved("Tamv.tvd", inode(stage + "old/Tamv.tvd"))}},
                        {"movedIn", QJsonArray{moved("Tamv.tvd", 1)}}});
         },
         ".restore-journal"},
        {"a placed journal of the earlier form without the new database",
         [](Sandbox& s) {
             const QString stage = s.staging();
             QFile::rename(s.folder + "Tamv.tvd", stage + "old/Tamv.tvd");
             s.journal({{"staging", ".restore-abc123"},
                        {"state", "placed"},
                        {"out", names({"Tamv.tvd"})},
                        {"in", names({"Tamv.tvd"})}});
         },
         ".restore-journal"},
        {"a placed journal whose old files are not all recorded",
         [](Sandbox& s) {
             const QString stage = s.staging();
             writeBytes(stage + "old/SET2.ixi", "a file no move put there");
             s.journal({{"staging", ".restore-abc123"},
                        {"state", "placed"},
                        {"out", names({"Tamv.tvd", "SET2.ixi"})},
                        {"in", names({"Tamv.tvd"})},
                        {"movedOut", QJsonArray{}},
                        {"movedIn", QJsonArray{moved("Tamv.tvd", inode(s.folder + "Tamv.tvd"))}}});
         },
         ".restore-journal"},
        {"a leftover staging folder still holding moved-aside files",
         [](Sandbox& s) { writeBytes(s.staging(".restore-left1") + "old/Tamv.tvd", "an old database"); },
         ".restore-left1"},
        {"a leftover staging folder whose old folder is a link",
         [](Sandbox& s) {
             QDir().mkpath(s.folder + ".restore-left1");
             link(s.outside + "old", s.folder + ".restore-left1/old");
         },
         ".restore-left1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox s;
        c.craft(s);
        const auto before = snapshot(s.root.path());
        QString blocking;
        EXPECT_EQ(store::recoverSwap(s.folder, &blocking), store::SwapRecovery::Stuck);
        EXPECT_EQ(blocking, s.folder + c.blocking);
        EXPECT_EQ(snapshot(s.root.path()), before);
    }
}

// A staging folder a crash left before its journal was written goes whole,
// but a link in it goes as a link: what it points to stays.
TEST(SwapRecovery, ALeftoverStagingFolderGoesWithoutFollowingItsLinks) {
    Sandbox s;
    const QString stage = s.staging(".restore-Ab12Cd");
    writeBytes(stage + "new/Tamv.tvd", "staged database");
    link(s.outside, stage + "new/outside");
    link(s.outside + "victim.ixi", stage + "new/SET2.ixi");
    link(s.outside, stage + "elsewhere");
    const auto outsideBefore = snapshot(s.outside);
    EXPECT_EQ(store::recoverSwap(s.folder), store::SwapRecovery::Nothing);
    EXPECT_FALSE(QFileInfo::exists(stage));
    EXPECT_EQ(snapshot(s.outside), outsideBefore);
    EXPECT_EQ(readBytes(s.folder + "Tamv.tvd"), "live database");
}

// What a crash leaves at each step of a replace: the files of one
// generation.
struct Generation {
    QMap<QString, QByteArray> files;
};
// A name both have, and one of each's own.
const Generation kOldFiles{{{"Tamv.tvd", "old database"}, {"old.idx", "old index"}}};
const Generation kNewFiles{{{"Tamv.tvd", "new database"}, {"KEISYOU.LST", "new list"}}};

// The folder's own files, BACKUP and the replace's names left out.
QMap<QString, QByteArray> dataFiles(const QString& folder) {
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (!name.startsWith(store::kSwapPrefix)) files[name] = readBytes(folder + name);
    return files;
}

QStringList swapLeftovers(const QString& folder) {
    return QDir(folder).entryList({store::kSwapPrefix + "*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

// The replace of kOldFiles by kNewFiles in a child process that ends at
// step stopAt as a crash would; false when the replace ended before.
bool crashAtStep(const QString& folder, int stopAt) {
    const QString stage = folder + ".restore-k1ll3d";
    for (auto it = kNewFiles.files.cbegin(); it != kNewFiles.files.cend(); ++it)
        writeBytes(stage + "/new/" + it.key(), it.value());
    const pid_t child = ::fork();
    if (child == 0) {
        int step = 0;
        store::swapFiles({folder, stage, kNewFiles.files.keys(), {"Tamv.tvd", "Tamv.tvd-journal", "old.idx"}},
                         nullptr, [&] {
                             if (++step == stopAt) ::_exit(0);
                         });
        ::_exit(1);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    return WEXITSTATUS(status) == 0;
}

TEST(SwapRecovery, ACrashAtAnyStepLeavesTheOldOrTheNewFilesWhole) {
    bool sawOld = false, sawNew = false, ended = false;
    // The steps try the order of the moves, not the disk: a folder in memory,
    // where there is one, keeps the many syncs of every run cheap.
    const QString base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    for (int stopAt = 1; stopAt < 40 && !ended; ++stopAt) {
        SCOPED_TRACE(stopAt);
        const QTemporaryDir dir(base + "/folder_swap-XXXXXX");
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.path() + "/";
        for (auto it = kOldFiles.files.cbegin(); it != kOldFiles.files.cend(); ++it)
            writeBytes(folder + it.key(), it.value());
        ended = !crashAtStep(folder, stopAt);
        QString blocking;
        EXPECT_NE(store::recoverSwap(folder, &blocking), store::SwapRecovery::Stuck)
            << blocking.toStdString();
        const auto files = dataFiles(folder);
        EXPECT_TRUE(files == kOldFiles.files || files == kNewFiles.files)
            << QStringList(files.keys()).join(' ').toStdString();
        (files == kOldFiles.files ? sawOld : sawNew) = true;
        EXPECT_EQ(swapLeftovers(folder), QStringList());
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);
}

// Journals the start can still vouch for: one of the earlier form (no
// moves recorded) that is placed, or moving with nothing moved yet; and a
// rename by link cut between its halves.
TEST(SwapRecovery, JournalsThatAgreeWithTheDiskAreFinishedOrUndone) {
    {
        SCOPED_TRACE("placed, earlier form");
        Sandbox s;
        const QString stage = s.staging();
        writeBytes(stage + "old/SET2.ixi", "old settings");
        s.journal({{"staging", ".restore-abc123"},
                   {"state", "placed"},
                   {"out", names({"Tamv.tvd", "SET2.ixi"})},
                   {"in", names({"Tamv.tvd", "SET2.ixi"})}});
        EXPECT_EQ(store::recoverSwap(s.folder), store::SwapRecovery::Finished);
        EXPECT_EQ(readBytes(s.folder + "SET2.ixi"), "settings");
        EXPECT_EQ(swapLeftovers(s.folder), QStringList());
    }
    {
        SCOPED_TRACE("moving, earlier form, nothing moved");
        Sandbox s;
        writeBytes(s.staging() + "new/Tamv.tvd", "new database");
        s.journal({{"staging", ".restore-abc123"},
                   {"state", "moving"},
                   {"out", names({"Tamv.tvd"})},
                   {"in", names({"Tamv.tvd"})}});
        EXPECT_EQ(store::recoverSwap(s.folder), store::SwapRecovery::RolledBack);
        EXPECT_EQ(readBytes(s.folder + "Tamv.tvd"), "live database");
        EXPECT_EQ(swapLeftovers(s.folder), QStringList());
    }
    {
        SCOPED_TRACE("moving, the database's move aside cut after its link");
        Sandbox s;
        const QString stage = s.staging();
        ASSERT_EQ(::link(QFile::encodeName(s.folder + "Tamv.tvd").constData(),
                         QFile::encodeName(stage + "old/Tamv.tvd").constData()),
                  0);
        s.journal({{"staging", ".restore-abc123"},
                   {"state", "moving"},
                   {"out", names({"Tamv.tvd"})},
                   {"in", names({"Tamv.tvd"})},
                   {"movedOut", QJsonArray{moved("Tamv.tvd", inode(s.folder + "Tamv.tvd"))}},
                   {"movedIn", QJsonArray{}}});
        EXPECT_EQ(store::recoverSwap(s.folder), store::SwapRecovery::RolledBack);
        EXPECT_EQ(readBytes(s.folder + "Tamv.tvd"), "live database");
        EXPECT_EQ(swapLeftovers(s.folder), QStringList());
    }
}

// A replace refuses before anything moves what it would have to trust.
TEST(FolderSwap, RefusesWhatItWouldHaveToTrust) {
    struct Case {
        const char* what;
        std::function<QString(Sandbox&)> craft; // returns the staging folder
        QStringList incoming, outgoing;
    };
    const Case cases[] = {
        {"a staging folder that is a link elsewhere",
         [](Sandbox& s) {
             link(s.outside, s.folder + ".restore-lnk");
             return s.folder + ".restore-lnk";
         },
         {"Tamv.tvd"},
         {"Tamv.tvd"}},
        {"a staging folder outside the folder",
         [](Sandbox& s) { return s.outside; },
         {"victim.ixi"},
         {"Tamv.tvd"}},
        {"names that climb out",
         [](Sandbox& s) {
             const QString stage = s.staging();
             writeBytes(stage + "new/Tamv.tvd", "new");
             return stage;
         },
         {"Tamv.tvd"},
         {"../outside/victim.ixi"}},
        {"an incoming link",
         [](Sandbox& s) {
             const QString stage = s.folder + ".restore-abc123/";
             QDir().mkpath(stage + "new");
             link(s.outside + "victim.ixi", stage + "new/Tamv.tvd");
             return stage;
         },
         {"Tamv.tvd"},
         {"Tamv.tvd"}},
        {"another replace's journal",
         [](Sandbox& s) {
             const QString stage = s.folder + ".restore-abc123/";
             writeBytes(stage + "new/Tamv.tvd", "new");
             writeBytes(store::swapJournalPath(s.folder), "another replace");
             return stage;
         },
         {"Tamv.tvd"},
         {"Tamv.tvd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox s;
        const QString stage = c.craft(s);
        const auto outsideBefore = snapshot(s.outside);
        EXPECT_EQ(store::swapFiles({s.folder, stage, c.incoming, c.outgoing}), store::SwapResult::RolledBack);
        EXPECT_EQ(snapshot(s.outside), outsideBefore);
        EXPECT_EQ(readBytes(s.folder + "Tamv.tvd"), "live database");
        EXPECT_FALSE(QFileInfo::exists(s.folder + ".restore-abc123"));
    }
}

} // namespace
