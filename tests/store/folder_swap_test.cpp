// The replace of a folder's files and the recovery every start runs: a
// crash at any step leaves the old files or the new, whole; and whatever a
// start finds under the replace's names (links, foreign names, journals
// that do not agree with the disk) it leaves as it is, inside and outside
// the folder, and names what a person has to remove.
#include "store/folder_swap.h"

#include "first_failure.h"
#include "platform/file_faults.h"
#include "test_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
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
    // Keys are paths cut by the length of root as given. A root ending in a slash, such as the
    // sandbox's folder, gives "Tamv.tvd"; one without gives "/Tamv.tvd". Two snapshots compare
    // only when taken of the same spelling of root.
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(fs::path(root.toStdString()))) {
        std::string& entry = entries[e.path().string().substr(root.toStdString().size())];
        // The link test has to come first: is_directory() follows links, so a link to a folder
        // would otherwise be recorded as "folder", and a link swapped for a real folder would go
        // unseen. The iterator does not go down into linked folders by default.
        if (e.is_symlink())
            entry = "link " + fs::read_symlink(e.path()).string();
        else if (e.is_directory())
            entry = "folder";
        else {
            // Read by the bytes of its name: a name that is no text reads too.
            std::ifstream in(e.path(), std::ios::binary);
            // The whole content is the entry's value, so a snapshot catches a file rewritten in
            // place as well as one added, removed or renamed. It does not record inode numbers or
            // link counts.
            entry.assign(std::istreambuf_iterator<char>(in), {});
        }
    }
    return entries;
}

// A file whose name is given as bytes, as another system may have made it.
void writeRawName(const QString& folder, const QByteArray& name, const QByteArray& content) {
    // The name is joined as bytes, since a QString could not carry one that is no valid text. No
    // separator is put between the two, so folder has to end in a slash.
    const QByteArray path = QFile::encodeName(folder) + name;
    std::ofstream out(path.constData(), std::ios::binary);
    out << content.toStdString();
    // ASSERT_ macros return from the function they stand in, so a failure here ends this helper
    // and not the test that called it. They also need a void function, which is why the helpers
    // using them return nothing.
    ASSERT_TRUE(out.good()) << path.constData();
}

// Gives the file a second name: both share one inode number and one content, and the link count
// becomes 2. A write through either name shows under the other, which the snapshots of the outside
// folder rely on.
void hardLink(const QString& target, const QString& path) {
    ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
}

quint64 inode(const QString& path) {
    // lstat describes a symbolic link itself, so for a link this is the link's own number and not
    // its target's. A journal made with it agrees with the disk even where a link stands in the
    // file's place. On failure the test is marked failed and the zeroed struct gives 0.
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_ino;
}

void link(const QString& target, const QString& path) {
    // The target is stored as the text given and resolved from the link's own folder: "." names
    // the folder the link lies in. Hard links are made with ::link, whose leading colons keep it
    // apart from this helper of the same name.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
}

QJsonArray names(const QStringList& list) {
    return QJsonArray::fromStringList(list);
}

// A move as the journal records it.
QJsonObject moved(const QString& name, quint64 ino) {
    // The inode number is written as decimal text. A JSON number held as a double is exact only up
    // to 2^53, while the number has 64 bits, and one digit of difference makes it another file's.
    return {{"name", name}, {"ino", QString::number(ino)}};
}

// A settings folder with its database, settings and backups, beside a
// folder of someone else's.
struct Sandbox {
    // Declared first because folder and outside are initialised from it, in the order of
    // declaration. Both keep their trailing slash, as the tests build paths by plain
    // concatenation.
    TempFolder root;
    const QString folder = root.file("settings/");
    const QString outside = root.file("outside/");

    Sandbox() {
        writeBytes(folder + "Tamv.tvd", "live database");
        writeBytes(folder + "SET2.ixi", "settings");
        writeBytes(folder + "BACKUP/Tamv_20200401.Tamvbak", "archive");
        writeBytes(outside + "victim.ixi", "someone else's file");
        writeBytes(outside + "Tamv.tvd", "someone else's database");
        // With "old" holding a Tamv.tvd, and "new" made below, the outside folder has the shape of
        // a staging folder. A recovery that followed a link to it would find there what a journal
        // leads it to expect.
        writeBytes(outside + "old/Tamv.tvd", "someone else's moved file");
        QDir().mkpath(outside + "new");
    }
    void journal(const QJsonObject& o) const {
        writeBytes(store::swapJournalPath(folder), QJsonDocument(o).toJson());
    }
    // A journal of a replace of the database alone, its moves recorded.
    void databaseJournal(const QString& state, const QJsonArray& movedOut, const QJsonArray& movedIn) const {
        // The staging name is fixed to the one staging() makes by default; a case using another
        // name has to write its journal through journal(). Inode numbers passed in must be read
        // after the files have been put in place.
        journal({{"staging", ".restore-abc123"},
                 {"state", state},
                 {"out", names({"Tamv.tvd"})},
                 {"in", names({"Tamv.tvd"})},
                 {"movedOut", movedOut},
                 {"movedIn", movedIn}});
    }
    // A staging folder as a replace makes it, "old" and "new" in it.
    QString staging(const QString& name = ".restore-abc123") const {
        // Makes the real folders "old" and "new" and returns the path with its slash. Cases that
        // need one of them missing, or a link at its name, make the staging folder by hand or
        // remove "old" afterwards.
        QDir().mkpath(folder + name + "/old");
        QDir().mkpath(folder + name + "/new");
        return folder + name + "/";
    }
};

TEST(SwapRecovery, WhatARestoreDoesNotLeaveStopsTheStartAndChangesNothing) {
    // Each case builds one state of the disk in a fresh sandbox and gives the name, relative to
    // the settings folder, that recovery has to report. Whether that is the journal or the staging
    // folder is part of what is tested.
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
        // What a folder that ignores letter case opens as the journal, but
        // no journal a replace writes.
        {"the journal's name in another letter case",
         [](Sandbox& s) { writeBytes(s.folder + ".Restore-Journal", "{}"); }, ".Restore-Journal"},
        {"a folder of the journal's name in capitals",
         [](Sandbox& s) { QDir().mkpath(s.folder + ".RESTORE-JOURNAL"); }, ".RESTORE-JOURNAL"},
        {"a journal linked to a file elsewhere",
         [](Sandbox& s) {
             // The target is well-formed JSON at a path that can be read, so it is not a broken
             // link that stops the start.
             writeBytes(s.outside + "journal", "{}");
             link(s.outside + "journal", store::swapJournalPath(s.folder));
         },
         ".restore-journal"},
        {"a journal that cannot be read",
         [](Sandbox& s) { writeBytes(store::swapJournalPath(s.folder), "{ not a journal"); },
         ".restore-journal"},
        {"a recorded journal with names that climb out",
         [](Sandbox& s) {
             const QString stage = s.staging();
             // Both inode numbers are the true ones of the files named, so the journal agrees with
             // the disk in every number. The name "../outside/Tamv.tvd" is what has to be refused,
             // before any move is undone with it.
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
             // From the settings folder the name resolves through .restore-abc123, back to
             // settings, up to the root and into outside. The staging folder made just before lets
             // that path resolve, so it is not a missing folder that stops it.
             s.journal({{"staging", ".restore-abc123/../../outside"},
                        {"state", "moving"},
                        {"out", names({"Tamv.tvd"})},
                        {"in", names({"Tamv.tvd"})},
                        {"movedOut", QJsonArray{}},
                        {"movedIn", QJsonArray{}}});
         },
         ".restore-journal"},
        {"a journal whose share would have another file than a parts list written again",
         [](Sandbox& s) {
             const QString stage = s.staging();
             // Both files the share entry names are there in "new", and partsFolder is the real
             // outside folder, so nothing is refused for being absent. The lists of the folder's
             // own files are empty, which leaves the share entry as the part that matters.
             writeBytes(stage + "new/net_Tamv.tvd", "copy");
             writeBytes(stage + "new/net_victim.ixi", "written over someone else's file");
             s.journal({{"staging", ".restore-abc123"},
                        {"state", "moving"},
                        {"out", names({})},
                        {"in", names({})},
                        {"movedOut", QJsonArray{}},
                        {"movedIn", QJsonArray{}},
                        {"share", QJsonObject{{"database", s.outside + "Tamv.tvd"},
                                              {"copy", "net_Tamv.tvd"},
                                              {"partsFolder", s.outside},
                                              {"parts", names({"net_victim.ixi"})},
                                              {"counter", "0"},
                                              {"state", "copying"}}}});
         },
         ".restore-journal"},
        {"a moving journal whose staging folder is a link elsewhere",
         [](Sandbox& s) {
             link(s.outside, s.folder + ".restore-lnk");
             // Seen through the link all of it fits: outside has an "old/Tamv.tvd", and its true
             // number is recorded. The link itself has to be noticed, and it is the name reported
             // here, not the journal.
             s.journal({{"staging", ".restore-lnk"},
                        {"state", "moving"},
                        {"out", names({"Tamv.tvd"})},
                        {"in", names({"Tamv.tvd"})},
                        {"movedOut", QJsonArray{moved("Tamv.tvd", inode(s.outside + "old/Tamv.tvd"))}},
                        {"movedIn", QJsonArray{}}});
         },
         ".restore-lnk"},
        {"a recorded journal naming the live database's own number, staging folder empty",
         [](Sandbox& s) {
             QDir().mkpath(s.folder + ".restore-abc123");
             // The number is right but the claim is not: this is the old database, which never
             // left. Undoing the recorded move in would take it away, with no "old" folder holding
             // anything to put back.
             s.databaseJournal("moving", QJsonArray{},
                               QJsonArray{moved("Tamv.tvd", inode(s.folder + "Tamv.tvd"))});
         },
         ".restore-journal"},
        {"a recorded journal claiming the live database moved in, another file found",
         [](Sandbox& s) {
             s.staging();
             // One more than the live file's number is certain not to be that file's. The database
             // found is then not the one the journal says was moved in, so it may be neither
             // removed nor kept as the new one.
             s.databaseJournal("moving", QJsonArray{},
                               QJsonArray{moved("Tamv.tvd", inode(s.folder + "Tamv.tvd") + 1)});
         },
         ".restore-journal"},
        {"a placed journal without the new database",
         [](Sandbox& s) {
             const QString stage = s.staging();
             // The rename stays within one file system, so the file keeps its inode number and the
             // journal's record of the move aside is true. Finishing a placed replace would drop
             // the old files, and here the one in "old" is the last database there is.
             QFile::rename(s.folder + "Tamv.tvd", stage + "old/Tamv.tvd");
             s.databaseJournal("placed", QJsonArray{moved("Tamv.tvd", inode(stage + "old/Tamv.tvd"))},
                               QJsonArray{moved("Tamv.tvd", 1)});
         },
         ".restore-journal"},
        {"a placed journal whose old files are not all recorded",
         [](Sandbox& s) {
             const QString stage = s.staging();
             // SET2.ixi is among the names to go out, but movedOut does not record it as moved.
             // Being listed is not enough: clearing "old" would delete a file that the replace
             // cannot show it put there.
             writeBytes(stage + "old/SET2.ixi", "a file no move put there");
             s.journal({{"staging", ".restore-abc123"},
                        {"state", "placed"},
                        {"out", names({"Tamv.tvd", "SET2.ixi"})},
                        {"in", names({"Tamv.tvd"})},
                        {"movedOut", QJsonArray{}},
                        {"movedIn", QJsonArray{moved("Tamv.tvd", inode(s.folder + "Tamv.tvd"))}}});
         },
         ".restore-journal"},
        {"a moving journal beside a file in old whose name is no text (CP932 bytes)",
         [](Sandbox& s) {
             const QString stage = s.staging();
             writeBytes(stage + "new/Tamv.tvd", "new database");
             writeRawName(stage + "old/", "\x8a\xbf\x8e\x9a.ixi", "a file no move put there");
             // Nothing is recorded as moved, so "old" ought to be empty. The stray file has to be
             // noticed from its bytes: a listing that skipped names it cannot turn into text would
             // see an empty folder and go on.
             s.databaseJournal("moving", QJsonArray{}, QJsonArray{});
         },
         ".restore-journal"},
        {"a placed journal beside a file in old whose name is no text (CP932 bytes)",
         [](Sandbox& s) {
             const QString stage = s.staging();
             writeRawName(stage + "old/", "\x8a\xbf\x8e\x9a.ixi", "a file no move put there");
             s.databaseJournal("placed", QJsonArray{},
                               QJsonArray{moved("Tamv.tvd", inode(s.folder + "Tamv.tvd"))});
         },
         ".restore-journal"},
        {"a moving journal recording as the moved database a link to a file elsewhere",
         [](Sandbox& s) {
             const QString stage = s.staging();
             QFile::remove(s.folder + "Tamv.tvd");
             link(s.outside + "Tamv.tvd", stage + "old/Tamv.tvd");
             // inode() gives the link's own number, so the number recorded is the number found.
             // The entry's being a link has to be checked apart from it, or the roll back would
             // put a link to someone else's file at the live database's name.
             s.databaseJournal("moving", QJsonArray{moved("Tamv.tvd", inode(stage + "old/Tamv.tvd"))},
                               QJsonArray{});
         },
         ".restore-journal"},
        {"a moving journal recording as the moved database a second link to a file elsewhere",
         [](Sandbox& s) {
             const QString stage = s.staging();
             QFile::remove(s.folder + "Tamv.tvd");
             // A hard link is a regular file with a matching number, so neither the kind of the
             // entry nor its inode tells it apart. Its link count does: 2, with the other name
             // outside the replace.
             hardLink(s.outside + "Tamv.tvd", stage + "old/Tamv.tvd");
             s.databaseJournal("moving", QJsonArray{moved("Tamv.tvd", inode(stage + "old/Tamv.tvd"))},
                               QJsonArray{});
         },
         ".restore-journal"},
        {"a placed journal whose new database is a second link to a file elsewhere",
         [](Sandbox& s) {
             const QString stage = s.staging();
             QFile::rename(s.folder + "Tamv.tvd", stage + "old/Tamv.tvd");
             // The same second link, now at the live name and after the state has gone to
             // "placed". The old database is intact in "old" and its record is true, so the checks
             // on the new file have to stop this one.
             hardLink(s.outside + "Tamv.tvd", s.folder + "Tamv.tvd");
             s.databaseJournal("placed", QJsonArray{moved("Tamv.tvd", inode(stage + "old/Tamv.tvd"))},
                               QJsonArray{moved("Tamv.tvd", inode(s.folder + "Tamv.tvd"))});
         },
         ".restore-journal"},
        {"a moving journal that records no moves, nothing moved",
         [](Sandbox& s) {
             writeBytes(s.staging() + "new/Tamv.tvd", "new database");
             // The movedOut and movedIn keys are missing altogether, which is not the same as
             // empty. With both there as empty arrays, a moving journal with nothing moved is
             // rolled back, as the test of the 100,000 names shows.
             s.journal({{"staging", ".restore-abc123"},
                        {"state", "moving"},
                        {"out", names({"Tamv.tvd"})},
                        {"in", names({"Tamv.tvd"})}});
         },
         ".restore-journal"},
        {"a placed journal that records no moves, the old file aside",
         [](Sandbox& s) {
             writeBytes(s.staging() + "old/SET2.ixi", "old settings");
             s.journal({{"staging", ".restore-abc123"},
                        {"state", "placed"},
                        {"out", names({"Tamv.tvd", "SET2.ixi"})},
                        {"in", names({"Tamv.tvd", "SET2.ixi"})}});
         },
         ".restore-journal"},
        {"a journal that records only the moves aside",
         [](Sandbox& s) {
             s.staging();
             // One of the two records without the other is refused as well: movedIn is missing
             // here, so a file that had already gone in could not be told from the folder's own.
             s.journal({{"staging", ".restore-abc123"},
                        {"state", "moving"},
                        {"out", names({"Tamv.tvd"})},
                        {"in", names({"Tamv.tvd"})},
                        {"movedOut", QJsonArray{}}});
         },
         ".restore-journal"},
        {"a moving journal whose staging folder holds a folder in new",
         [](Sandbox& s) {
             const QString stage = s.staging();
             writeBytes(stage + "new/Tamv.tvd", "new database");
             writeBytes(stage + "new/photos/a.jpg", "someone's picture");
             // The journal itself is in order, so the staging folder is the name reported.
             // Clearing "new" on the way back would have to go down into a folder no replace
             // makes, and take the picture with it.
             s.databaseJournal("moving", QJsonArray{}, QJsonArray{});
         },
         ".restore-abc123"},
        {"a leftover staging folder holding a folder in new",
         [](Sandbox& s) {
             const QString stage = s.staging(".restore-left1");
             writeBytes(stage + "new/Tamv.tvd", "staged database");
             writeBytes(stage + "new/photos/a.jpg", "someone's picture");
         },
         ".restore-left1"},
        {"a leftover staging folder holding a name a replace does not make",
         [](Sandbox& s) {
             const QString stage = s.staging(".restore-left1");
             writeBytes(stage + "new/Tamv.tvd", "staged database");
             // It is the place that counts and not that it is a link: this one lies beside "new"
             // and "old" under a name of its own. Links inside "new" are removed as entries in the
             // test of the leftover staging folder below.
             link(s.outside, stage + "elsewhere");
         },
         ".restore-left1"},
        {"a leftover staging folder holding a file beside new and old",
         [](Sandbox& s) { writeBytes(s.staging(".restore-left1") + "notes.txt", "someone's notes"); },
         ".restore-left1"},
        {"a leftover staging folder holding a file whose name is no text",
         [](Sandbox& s) { writeRawName(s.staging(".restore-left1") + "old/", "\x8a\xbf", "a file"); },
         ".restore-left1"},
        {"a leftover staging folder still holding moved-aside files",
         [](Sandbox& s) { writeBytes(s.staging(".restore-left1") + "old/Tamv.tvd", "an old database"); },
         ".restore-left1"},
        {"a leftover staging folder whose old folder is a link",
         [](Sandbox& s) {
             // Made by hand, as staging() would put a real "old" where the link has to stand.
             // Through the link there is a Tamv.tvd to be found, and it belongs to the outside
             // folder.
             QDir().mkpath(s.folder + ".restore-left1");
             link(s.outside + "old", s.folder + ".restore-left1/old");
         },
         ".restore-left1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox s;
        c.craft(s);
        // Taken of the whole root, so it covers the settings folder and the outside one together.
        // The comparison after the recovery then catches a change made through a link as well as
        // one made in place.
        const auto before = snapshot(s.root.path());
        // What stops the settling is what keeps the database shut: the
        // two ask one rule, so neither passes over what the other sees.
        const platform::Found<bool> pending = store::swapPending(s.folder);
        // value() is read only once the answer is known to be there. The question is put before
        // recoverSwap, on the state as crafted, so that both answer about the same disk.
        ASSERT_TRUE(pending.found());
        EXPECT_TRUE(pending.value());
        QString blocking;
        EXPECT_EQ(store::recoverSwap(s.folder, &blocking), store::SwapRecovery::Stuck);
        EXPECT_EQ(blocking, s.folder + c.blocking);
        EXPECT_EQ(snapshot(s.root.path()), before);
    }
}

// A person's file whose name only begins as a replace's in another letter
// case is neither settled nor taken for a replace left standing: the two
// answer alike, and the start goes on.
TEST(SwapRecovery, APersonsFileNamedLikeARestoresInAnotherCaseIsNoReplace) {
    // The prefix matches only when letter case is ignored, and the rest is not the journal's name.
    // That is the difference from ".Restore-Journal" in the cases above, which does stop the
    // start.
    Sandbox s;
    writeBytes(s.folder + ".Restore-Notes.ixi", "メモ");
    const auto before = snapshot(s.root.path());
    const platform::Found<bool> pending = store::swapPending(s.folder);
    ASSERT_TRUE(pending.found());
    EXPECT_FALSE(pending.value());
    EXPECT_EQ(store::recoverSwap(s.folder), store::SwapRecovery::Nothing);
    EXPECT_EQ(snapshot(s.root.path()), before);
}

// A staging folder a crash left before its journal was written goes entry
// by entry, and a link in it goes as a link: what it points to stays.
// (One holding anything a replace does not put there stops the start; see
// above.)
TEST(SwapRecovery, ALeftoverStagingFolderGoesWithoutFollowingItsLinks) {
    Sandbox s;
    const QString stage = s.staging(".restore-Ab12Cd");
    writeBytes(stage + "new/Tamv.tvd", "staged database");
    // A file named "journal" inside the staging folder is one of the names a replace makes there,
    // so it does not stop the clean-up. The journal that counts lies in the settings folder
    // itself, and here there is none.
    writeBytes(stage + "journal", "a draft");
    link(s.outside, stage + "new/outside");
    link(s.outside + "victim.ixi", stage + "new/SET2.ixi");
    const auto outsideBefore = snapshot(s.outside);
    // The answer is Nothing although a folder is removed: without a journal no file of the
    // settings folder had been moved, so there is no replace to finish or undo.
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
// Since each set has a name the other lacks, a mixture equals neither. A new Tamv.tvd beside
// old.idx, for instance, differs from the old set in its content and from the new one in its
// names.
const Generation kNewFiles{{{"Tamv.tvd", "new database"}, {"KEISYOU.LST", "new list"}}};

// The folder's own files, BACKUP and the replace's names left out.
QMap<QString, QByteArray> dataFiles(const QString& folder) {
    QMap<QString, QByteArray> files;
    // Hidden files are listed too, so a stray one counts as a difference. That brings in the
    // journal, whose name begins with a dot, and the prefix test takes it out again. Folders are
    // not listed at all.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (!name.startsWith(store::kSwapPrefix)) files[name] = readBytes(folder + name);
    return files;
}

QStringList swapLeftovers(const QString& folder) {
    // The System filter is needed for links that point to nothing, which QDir otherwise leaves out
    // of a listing. Without it a dangling link under the prefix would pass for a clean folder.
    return QDir(folder).entryList({store::kSwapPrefix + "*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

// The replace of kOldFiles by kNewFiles in a child process that ends at
// step stopAt as a crash would; false when the replace ended before.
bool crashAtStep(const QString& folder, int stopAt, const Generation& incoming = kNewFiles,
                 const QStringList& alsoOut = {}) {
    // The parent puts the incoming files into "new" before the fork, so the steps counted are the
    // replace's own. No "old" is made here: the replace starts without one.
    const QString stage = folder + ".restore-k1ll3d";
    for (auto it = incoming.files.cbegin(); it != incoming.files.cend(); ++it)
        writeBytes(stage + "/new/" + it.key(), it.value());
    const pid_t child = testing_support::forkBeforePrinting();
    if (child < 0) return false;
    if (child == 0) {
        int step = 0;
        // The callback is run at each step and counts them in the child. The outgoing list names
        // Tamv.tvd-journal, which neither set of files has, so a name with no file behind it is
        // part of every run.
        store::swapFiles({folder, stage, incoming.files.keys(),
                          QStringList{"Tamv.tvd", "Tamv.tvd-journal", "old.idx"} + alsoOut},
                         nullptr, [&] {
                             // _exit ends the process without destructors or exit handlers, so
                             // nothing is tidied up, as in a crash. Code 0 means the step was
                             // reached and 1 that the replace returned first: with 12 steps,
                             // stopAt 12 gives 0 and 13 gives 1.
                             if (++step == stopAt) ::_exit(0);
                         });
        ::_exit(1);
    }
    const int exitCode = testing_support::childExitCode(child, 60000);
    EXPECT_GE(exitCode, 0) << "the step's process was ended by a signal";
    return exitCode == 0;
}

TEST(SwapRecovery, ACrashAtAnyStepLeavesTheOldOrTheNewFilesWhole) {
    bool sawOld = false, sawNew = false, ended = false;
    // The steps try the order of the moves, not the disk: a folder in memory,
    // where there is one, keeps the many syncs of every run cheap.
    const QString base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    // Each round starts from a new folder and stops one step later, until a replace runs to its
    // end. That last round goes through the same checks. The bound of 40 keeps the loop finite,
    // and ended then shows that no step was left untried.
    for (int stopAt = 1; stopAt < 40 && !ended; ++stopAt) {
        SCOPED_TRACE(stopAt);
        const QTemporaryDir dir(base + "/folder_swap-XXXXXX");
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.path() + "/";
        for (auto it = kOldFiles.files.cbegin(); it != kOldFiles.files.cend(); ++it)
            writeBytes(folder + it.key(), it.value());
        ended = !crashAtStep(folder, stopAt);
        QString blocking;
        // Finished, undone or nothing to do are all right answers, depending on the step. What has
        // to hold is checked on the files below, and blocking is printed to say what stood in the
        // way.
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

// A file that holds no database, written anew after the crash (by hand, or
// by a copy that writes its preview hand-over file before it recovers):
// what was written stays, and the rest is finished or undone all the same.
TEST(SwapRecovery, AFileWrittenAnewSinceTheCrashStaysAndTheRestIsRecovered) {
    // The same two sets with one more file in both, so it is moved aside and moved in like the
    // database. It has to be passed in alsoOut too, as crashAtStep's own outgoing list does not
    // have it.
    Generation before = kOldFiles, after = kNewFiles;
    before.files.insert("PREV_SENDER.ixi", "old hand-over");
    after.files.insert("PREV_SENDER.ixi", "new hand-over");
    bool ended = false, sawOld = false, sawNew = false;
    const QString base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    for (int stopAt = 1; stopAt < 40 && !ended; ++stopAt) {
        SCOPED_TRACE(stopAt);
        const QTemporaryDir dir(base + "/folder_swap-XXXXXX");
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.path() + "/";
        for (auto it = before.files.cbegin(); it != before.files.cend(); ++it)
            writeBytes(folder + it.key(), it.value());
        ended = !crashAtStep(folder, stopAt, after, {"PREV_SENDER.ixi"});
        // Written new and renamed over the name, as the program writes.
        writeBytes(folder + "draft", "written since");
        // The rename gives the name a file with another inode number than any the journal
        // recorded. Writing into the existing file would keep its number, and the recovery would
        // take it for the one it had moved. It also uses up "draft", which would otherwise show
        // among the folder's files.
        ASSERT_TRUE(::rename(QFile::encodeName(folder + "draft").constData(),
                             QFile::encodeName(folder + "PREV_SENDER.ixi").constData()) == 0);
        QString blocking;
        EXPECT_NE(store::recoverSwap(folder, &blocking), store::SwapRecovery::Stuck)
            << blocking.toStdString();
        auto files = dataFiles(folder);
        // take() also removes the entry, so what is left can be compared with the plain old and
        // new sets, which do not have this file.
        EXPECT_EQ(files.take("PREV_SENDER.ixi"), "written since");
        EXPECT_TRUE(files == kOldFiles.files || files == kNewFiles.files)
            << QStringList(files.keys()).join(' ').toStdString();
        (files == kOldFiles.files ? sawOld : sawNew) = true;
        EXPECT_EQ(swapLeftovers(folder), QStringList());
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);
}

// A journal the start can still vouch for: a rename by link cut between
// its halves.
TEST(SwapRecovery, JournalsThatAgreeWithTheDiskAreFinishedOrUndone) {
    {
        SCOPED_TRACE("moving, the database's move aside cut after its link");
        Sandbox s;
        const QString stage = s.staging();
        // After this the database has two names and a link count of 2, as between the link and the
        // unlink of a move. Unlike the second links refused above, both names are the replace's
        // own, so the start can drop the one in "old".
        ASSERT_EQ(::link(QFile::encodeName(s.folder + "Tamv.tvd").constData(),
                         QFile::encodeName(stage + "old/Tamv.tvd").constData()),
                  0);
        s.databaseJournal("moving", QJsonArray{moved("Tamv.tvd", inode(s.folder + "Tamv.tvd"))},
                          QJsonArray{});
        EXPECT_EQ(store::recoverSwap(s.folder), store::SwapRecovery::RolledBack);
        EXPECT_EQ(readBytes(s.folder + "Tamv.tvd"), "live database");
        EXPECT_EQ(swapLeftovers(s.folder), QStringList());
    }
}

// A replace refuses before anything moves what it would have to trust.
TEST(FolderSwap, RefusesWhatItWouldHaveToTrust) {
    // The lists are what the replace is asked to bring in and take out. They are given apart from
    // craft, so that a case can ask for names that its files on disk do not justify.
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
             // The incoming file is there and in order, so the outgoing name is what is wrong. It
             // resolves from the settings folder to a real file outside, which would be moved
             // aside if the name were followed.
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
        {"an outgoing file with a second link elsewhere",
         [](Sandbox& s) {
             const QString stage = s.staging();
             // The replaces in these tests that succeed start without an "old" folder, so the one
             // staging() made is taken away. That leaves the second link as the odd thing in the
             // case, and not a staging folder already in use.
             QDir(stage + "old").removeRecursively();
             writeBytes(stage + "new/SET2.ixi", "new settings");
             QFile::remove(s.folder + "SET2.ixi");
             // The name in the settings folder is now one of two for victim.ixi. This is done
             // before the snapshots are taken, so the comparison below expects the link to stay
             // where it is, with its content.
             hardLink(s.outside + "victim.ixi", s.folder + "SET2.ixi");
             return stage;
         },
         {"SET2.ixi"},
         {"SET2.ixi"}},
        {"an outgoing link",
         [](Sandbox& s) {
             const QString stage = s.staging();
             QDir(stage + "old").removeRecursively();
             writeBytes(stage + "new/SET2.ixi", "new settings");
             QFile::remove(s.folder + "SET2.ixi");
             link(s.outside + "victim.ixi", s.folder + "SET2.ixi");
             return stage;
         },
         {"SET2.ixi"},
         {"SET2.ixi"}},
        {"an incoming file with a second link elsewhere",
         [](Sandbox& s) {
             const QString stage = s.staging();
             QDir(stage + "old").removeRecursively();
             // Moved in, this file would make the settings and victim.ixi one and the same: a
             // later write in place to either would change both.
             hardLink(s.outside + "victim.ixi", stage + "new/SET2.ixi");
             return stage;
         },
         {"SET2.ixi"},
         {"SET2.ixi"}},
        {"another replace's journal",
         [](Sandbox& s) {
             const QString stage = s.folder + ".restore-abc123/";
             writeBytes(stage + "new/Tamv.tvd", "new");
             // The content is no journal a replace could have written, and that makes no
             // difference here: that the name is taken is enough to refuse, since going on would
             // overwrite the one record of another replace's moves.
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
        const auto folderBefore = snapshot(s.folder);
        // A refusal is reported as RolledBack too: to the caller it means that the old files
        // stand. In the cases that use .restore-abc123, the staging folder has to be gone
        // afterwards as well.
        EXPECT_EQ(store::swapFiles({s.folder, stage, c.incoming, c.outgoing}), store::SwapResult::RolledBack);
        EXPECT_EQ(snapshot(s.outside), outsideBefore);
        EXPECT_EQ(readBytes(s.folder + "Tamv.tvd"), "live database");
        EXPECT_FALSE(QFileInfo::exists(s.folder + ".restore-abc123"));
        // Nothing of the folder's own moved.
        auto folderAfter = snapshot(s.folder);
        for (auto it = folderBefore.begin(); it != folderBefore.end(); ++it) {
            // rfind with position 0 asks whether the key begins with the prefix. It works because
            // s.folder ends in a slash, so keys have none in front. The replace's own names are
            // passed over, as the staging folder is expected to go.
            if (it->first.rfind(".restore-", 0) != 0) {
                // operator[] puts in an empty text for a name that is gone, so a missing file
                // shows as a difference in content. It is also why folderAfter cannot be const.
                EXPECT_EQ(folderAfter[it->first], it->second) << it->first;
            }
        }
    }
}

// The journal is written as a new file renamed into place: a name found in
// the staging folder is never opened for writing, so a second link there to
// someone else's file leaves that file as it was, in a replace and in the
// roll back a start makes.
TEST(SwapRecovery, AJournalNameLinkedElsewhereIsNeverWrittenThrough) {
    {
        SCOPED_TRACE("a replace");
        Sandbox s;
        const QString stage = s.staging();
        QDir(stage + "old").removeRecursively();
        writeBytes(stage + "new/Tamv.tvd", "new database");
        // The staging folder's "journal" is now the same file as victim.ixi. Opening that name and
        // writing the draft into it would change the content under both, which the snapshot of the
        // outside folder would show.
        hardLink(s.outside + "victim.ixi", stage + "journal");
        const auto outsideBefore = snapshot(s.outside);
        EXPECT_EQ(store::swapFiles({s.folder, stage, {"Tamv.tvd"}, {"Tamv.tvd"}}), store::SwapResult::Done);
        EXPECT_EQ(readBytes(s.folder + "Tamv.tvd"), "new database");
        EXPECT_EQ(snapshot(s.outside), outsideBefore);
    }
    {
        SCOPED_TRACE("the roll back of a start");
        Sandbox s;
        const QString stage = s.staging();
        // Cut after the new database went in: the roll back writes the
        // journal before it puts the old one back.
        QFile::rename(s.folder + "Tamv.tvd", stage + "old/Tamv.tvd");
        // The old file was renamed away first, so this makes a new file with a number of its own.
        // Written before the rename, it would have gone into the old database. "new" is left
        // empty, as it is once its file has moved in.
        writeBytes(s.folder + "Tamv.tvd", "new database");
        hardLink(s.outside + "victim.ixi", stage + "journal");
        s.databaseJournal("moving", QJsonArray{moved("Tamv.tvd", inode(stage + "old/Tamv.tvd"))},
                          QJsonArray{moved("Tamv.tvd", inode(s.folder + "Tamv.tvd"))});
        const auto outsideBefore = snapshot(s.outside);
        EXPECT_EQ(store::recoverSwap(s.folder), store::SwapRecovery::RolledBack);
        EXPECT_EQ(readBytes(s.folder + "Tamv.tvd"), "live database");
        EXPECT_EQ(snapshot(s.outside), outsideBefore);
        EXPECT_EQ(swapLeftovers(s.folder), QStringList());
    }
}

// A start's work grows with the journal, never with its square: a journal
// of 100,000 names is read, and 5,000 recorded moves are undone, at once.
TEST(SwapRecovery, ALargeJournalIsHandledInLinearTime) {
    const QString base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    {
        SCOPED_TRACE("100,000 names");
        const QTemporaryDir dir(base + "/folder_swap-XXXXXX");
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.path() + "/";
        writeBytes(folder + "Tamv.tvd", "live database");
        writeBytes(folder + ".restore-big/new/Tamv.tvd", "new database");
        QDir().mkpath(folder + ".restore-big/old");
        QStringList many;
        for (int i = 0; i < 100000; ++i)
            many << QString::number(i, 36);
        const QJsonObject journal{{"staging", ".restore-big"}, {"state", "moving"},
                                  {"out", names(many)},        {"in", names({"Tamv.tvd"})},
                                  {"movedOut", QJsonArray{}},  {"movedIn", QJsonArray{}}};
        writeBytes(store::swapJournalPath(folder), QJsonDocument(journal).toJson(QJsonDocument::Compact));
        testing_support::WorkTimer timer;
        timer.start();
        EXPECT_EQ(store::recoverSwap(folder), store::SwapRecovery::RolledBack);
        // The timer starts once the folder is set up, so the time is the recovery's alone.
        // Comparing 100,000 names pair by pair would take about five billion comparisons, far
        // beyond this limit, while a pass over them stays well under it.
        EXPECT_LT(timer.elapsed(), 2000);
        EXPECT_EQ(readBytes(folder + "Tamv.tvd"), "live database");
        EXPECT_EQ(swapLeftovers(folder), QStringList());
    }
    {
        SCOPED_TRACE("5,000 moves");
        const QTemporaryDir dir(base + "/folder_swap-XXXXXX");
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.path() + "/";
        const QString stage = folder + ".restore-big/";
        QDir().mkpath(stage + "new");
        QStringList many;
        QJsonArray movedOut;
        for (int i = 0; i < 5000; ++i) {
            const QString name = QString::number(i) + ".idx";
            many << name;
            writeBytes(stage + "old/" + name, name.toUtf8());
            // The number is read from the file just written in "old", so each of the 5,000 records
            // is true and each move has to be undone. A lookup that searched the list afresh for
            // each would show in the time.
            movedOut.append(moved(name, inode(stage + "old/" + name)));
        }
        const QJsonObject journal{{"staging", ".restore-big"}, {"state", "moving"},
                                  {"out", names(many)},        {"in", names({})},
                                  {"movedOut", movedOut},      {"movedIn", QJsonArray{}}};
        writeBytes(store::swapJournalPath(folder), QJsonDocument(journal).toJson(QJsonDocument::Compact));
        testing_support::WorkTimer timer;
        timer.start();
        EXPECT_EQ(store::recoverSwap(folder), store::SwapRecovery::RolledBack);
        EXPECT_LT(timer.elapsed(), 2000);
        EXPECT_EQ(readBytes(folder + "4999.idx"), "4999.idx");
        // Hidden files are not counted here, so the 5,000 are the files put back and a journal
        // left behind would not be among them. The check of the leftovers after it looks for that.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 5000);
        EXPECT_EQ(swapLeftovers(folder), QStringList());
    }
}

} // namespace

// A folder that could not be opened or listed is no folder free of a
// restore, nor one a restore was cut off in: the start learns why it
// cannot tell, and nothing is changed.
TEST(SwapRecovery, AFolderThatCannotBeReadIsUnreadAndChangesNothing) {
    for (const platform::FileOp failing : {platform::FileOp::OpenFolder, platform::FileOp::List}) {
        for (const int error : {EIO, EACCES, ESTALE}) {
            SCOPED_TRACE(error);
            Sandbox s;
            // There is a journal to be found, so an answer of Nothing would be wrong. With the
            // folder unreadable the recovery cannot know of it, and has to say so instead of
            // taking what it could not list for empty.
            s.databaseJournal("moving", {}, {});
            const auto before = snapshot(s.root.path());
            // Set up after the sandbox and its snapshot, so the first operation to fail is the
            // recovery's and not one of the preparation. It ends with the round, before the
            // sandbox is taken down.
            const testing_support::FirstOperationFails fault(failing, error);
            QString blocking;
            EXPECT_EQ(store::recoverSwap(s.folder, &blocking), store::SwapRecovery::Unread);
            // Shows that the recovery did come to an operation of this kind. If it no longer used
            // one, the error would never be met and the round would prove nothing.
            EXPECT_TRUE(fault.failed());
            // For Unread, blocking carries the words of the system's error and not the path of
            // something to remove, as it does for Stuck.
            EXPECT_TRUE(blocking.contains(platform::errnoWords(error))) << blocking.toStdString();
            EXPECT_EQ(snapshot(s.root.path()), before);
        }
    }
}

// The staging folder, its "old" and its "new" looked at or opened in vain
// say nothing of what they hold: the replace moves nothing, and says why
// with the error that look or opening met.
TEST(FolderSwap, AStagingFolderThatCannotBeOpenedOrLookedAtMovesNothingAndSaysWhy) {
    struct Case {
        const char* what;
        platform::FileOp op;
        int nth; // of that kind in the replace, from 1
    };
    // The counts follow the order in which swapFiles opens and looks: the settings folder, the
    // staging folder and "new" are openings 1, 2 and 3, "old" and "new" looks 1 and 2. One more
    // opening or look put between them moves the counts, and the table has to follow.
    const Case cases[] = {
        {"the settings folder's opening", platform::FileOp::OpenFolder, 1},
        {"the staging folder's opening", platform::FileOp::OpenFolder, 2},
        {"the look at \"old\"", platform::FileOp::Look, 1},
        {"the look at \"new\"", platform::FileOp::Look, 2},
        {"the opening of \"new\"", platform::FileOp::OpenFolder, 3},
    };
    for (const Case& c : cases) {
        for (const int error : {EIO, EMFILE, ESTALE, EACCES}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(error));
            Sandbox s;
            const QString stage = s.folder + ".restore-abc123/";
            writeBytes(stage + "new/Tamv.tvd", "new database");
            int seen = 0;
            bool failed = false;
            platform::setFileFaultHook([&](platform::FileOp op) {
                // Operations of another kind return before seen is raised, so only the chosen kind
                // is counted. For the second opening, the first raises seen to 1 and goes through,
                // the second makes it 2 and fails, and a third goes through again. Returning 0
                // lets the call go on.
                if (op != c.op || ++seen != c.nth) return 0;
                failed = true;
                return error;
            });
            // The hook holds references to seen and failed. The guard is declared after them, so
            // it runs before they go and no later operation can call into a round that is over.
            const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
            int failedError = 0;
            EXPECT_EQ(store::swapFiles({s.folder, stage, {"Tamv.tvd"}, {"Tamv.tvd"}}, nullptr, {}, nullptr,
                                       &failedError),
                      store::SwapResult::RolledBack);
            EXPECT_TRUE(failed);
            // The error has to arrive as it was met. Clearing away the staging folder makes
            // further system calls, and their errno must not replace the one that stopped the
            // replace.
            EXPECT_EQ(failedError, error);
            EXPECT_EQ(readBytes(s.folder + "Tamv.tvd"), "live database");
            // Without a journal the next start finds no replace to settle. One written before the
            // folders had been opened and looked at would be left for it to judge.
            EXPECT_FALSE(QFileInfo::exists(store::swapJournalPath(s.folder)));
        }
    }
}
