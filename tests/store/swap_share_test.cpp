// A restore's replace with a share (the shared database written in place,
// the shared parts list), cut off as a kill would cut it, and the settling
// a start makes of it: the share's mark says whether the copy went in only
// where the mark is the restore's own, anything else is asked; a list is
// written again only where it still holds what it held; a file saved anew
// since the cut never stops the start; and what a settling records speaks
// only for that settling.
#include "platform/file_faults.h"
#include "platform/open_folder.h"
#include "store/backup.h"
#include "store/folder_swap.h"
#include "store/share_content.h"
#include "store/sqlite_db.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::readBytes;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

void makeDatabase(const QString& path, int slips, const QString& tag) {
    store::SqliteDatabase db(path);
    db.execSQL("CREATE TABLE kvo1(num integer PRIMARY KEY, name1 text)");
    db.execSQL("BEGIN");
    for (int i = 1; i <= slips; ++i)
        db.execSQL("INSERT INTO kvo1 VALUES(?, ?)", {i, tag + QString::number(i)});
    db.execSQL("COMMIT");
}

int slipsIn(const QString& path) {
    store::SqliteDatabase db(path, store::OpenMode::ExistingOnly);
    return db.getTable("SELECT COUNT(*) FROM kvo1").fieldAsString(0).toInt();
}

constexpr int kOldShared = 7, kNewShared = 11;
const QByteArray kOldList = "1,,古い部品\r\n", kNewList = "1,,新しい部品\r\n";
const QMap<QString, QByteArray> kOldFiles{
    {"Tamv.tvd", "old database"}, {"NETWORK.ixi", "old network"}, {"SET2.ixi", "old settings"}};
const QMap<QString, QByteArray> kNewFiles{
    {"Tamv.tvd", "new database"}, {"NETWORK.ixi", "new network"}, {"SET2.ixi", "new settings"}};

// Where the restore is cut off: just after its journal named the share
// (nothing written there), inside the share's half once the database's
// copy is in (the journal still says "copying", the list not written),
// or at a step of the replace counted from 1 (2: the journal says
// "copied", nothing of the folder moved yet).
enum class Cut { BeforeTheCopy, InsideTheCopy, AtStep };

// A settings folder whose database lies in a share beside it, the share's
// parts list there too, and a restore's files staged.
struct ShareRestore {
    TempFolder dir;
    QString folder = dir.path() + "s/", share = dir.path() + "share/";
    QString shared = share + "Tamv.tvd", list = share + "BUHIN1_1.LST";
    QString stage = folder + ".restore-t35t/";

    ShareRestore() {
        QDir().mkpath(share);
        for (auto it = kOldFiles.cbegin(); it != kOldFiles.cend(); ++it)
            writeBytes(folder + it.key(), it.value());
        for (auto it = kNewFiles.cbegin(); it != kNewFiles.cend(); ++it)
            writeBytes(stage + "new/" + it.key(), it.value());
        makeDatabase(shared, kOldShared, "古");
        writeBytes(list, kOldList);
        makeDatabase(stage + "new/net_Tamv.tvd", kNewShared, "新");
        writeBytes(stage + "new/net_BUHIN1_1.LST", kNewList);
    }

    // Runs the restore in a child process that ends where cut says, as a
    // kill would; false when it ran to its end instead.
    bool cutAt(Cut cut, int step = 0) const {
        const pid_t child = testing_support::forkBeforePrinting();
        if (child < 0) return false;
        if (child == 0) {
            int steps = 0;
            const store::SwapShare half{
                shared, "net_Tamv.tvd", share, {"net_BUHIN1_1.LST"}, [&]() -> std::optional<QStringList> {
                    store::copyDatabaseInto(stage + "new/net_Tamv.tvd", shared, 1500);
                    if (cut == Cut::InsideTheCopy) ::_exit(0);
                    platform::OpenFolder(share).writeFile("BUHIN1_1.LST", kNewList,
                                                          platform::FileAccess::Usual);
                    return QStringList();
                }};
            const int stopAt = cut == Cut::BeforeTheCopy ? 1 : cut == Cut::AtStep ? step : 0;
            store::swapFiles(
                {folder, stage, kNewFiles.keys(), kOldFiles.keys()}, nullptr,
                [&] {
                    if (++steps == stopAt) ::_exit(0);
                },
                &half);
            ::_exit(1);
        }
        return testing_support::childExitCode(child, 60000) == 0;
    }

    // The folder's files by name, the replace's own left out.
    QMap<QString, QByteArray> files() const {
        QMap<QString, QByteArray> found;
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (!name.startsWith(store::kSwapPrefix) && name != store::kSettledRecordName)
                found.insert(name, readBytes(folder + name));
        return found;
    }
    bool swapLeft() const {
        return !QDir(folder).entryList({store::kSwapPrefix + "*"}, QDir::AllEntries | QDir::Hidden).isEmpty();
    }
    bool recordLeft() const { return QFileInfo::exists(folder + store::kSettledRecordName); }
};

// Another installation's save into the share: its mark stays.
void saveASlip(const QString& shared) {
    store::SqliteDatabase(shared, store::OpenMode::ExistingOnly)
        .execSQL("INSERT INTO kvo1 VALUES(500, 'その後に保存')");
}

// A file written anew under name, as an editor or another program saves:
// a new file renamed over the name.
void saveAnew(const QString& path, const QByteArray& bytes) {
    writeBytes(path + ".saving", bytes);
    ASSERT_EQ(::rename(QFile::encodeName(path + ".saving").constData(), QFile::encodeName(path).constData()),
              0);
}

// What another installation does to the share between the cut and the
// start.
struct ShareChange {
    const char* what;
    std::function<void(const ShareRestore&)> make;
};

quint64 inodeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_ino;
}

// A database written into the share's file in place, as a copy of
// another installation's data (変換's copy) or another restore writes it.
void copyInPlace(const ShareRestore& r, std::optional<qint32> mark) {
    const QString other = r.dir.path() + "other.tvd";
    makeDatabase(other, 3, "他");
    if (mark) store::setShareMark(other, *mark, 1000);
    const quint64 ino = inodeOf(r.shared);
    store::copyDatabaseInto(other, r.shared, 1500);
    ASSERT_EQ(inodeOf(r.shared), ino);
}

// Cut before the copy went in, then the share's file holds neither the
// data of before nor the archive's copy: the start cannot tell which side
// the folder is to follow and asks; answered no, the folder goes back and
// the share and its list stay as they are.
TEST(ShareSettle, AShareWhoseContentWasReplacedSinceTheCutIsAskedAbout) {
    const ShareChange changes[] = {
        {"another restore's copy, with its own mark", [](const ShareRestore& r) { copyInPlace(r, 0x2468); }},
        {"another installation's data copied in, never marked",
         [](const ShareRestore& r) { copyInPlace(r, std::nullopt); }},
        {"emptied to nothing in place",
         [](const ShareRestore& r) { ASSERT_TRUE(QFile::resize(r.shared, 0)); }},
        {"another file put in its place",
         [](const ShareRestore& r) {
             makeDatabase(r.dir.path() + "made.tvd", 2, "新規");
             ASSERT_TRUE(QFile::remove(r.shared));
             ASSERT_TRUE(QFile::rename(r.dir.path() + "made.tvd", r.shared));
         }},
    };
    for (const ShareChange& change : changes) {
        SCOPED_TRACE(change.what);
        ShareRestore r;
        ASSERT_TRUE(r.cutAt(Cut::BeforeTheCopy));
        change.make(r);
        const QByteArray shareNow = readBytes(r.shared);
        int asked = 0;
        store::SwapShareStop stop;
        QString blocking;
        EXPECT_EQ(store::recoverSwap(r.folder, &blocking, &stop,
                                     [&](const store::SwapShareStop& s) {
                                         ++asked;
                                         EXPECT_EQ(s.database, r.shared);
                                         return false;
                                     }),
                  store::SwapRecovery::RolledBack)
            << blocking.toStdString();
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(stop.old);
        EXPECT_EQ(r.files(), kOldFiles);
        EXPECT_EQ(readBytes(r.shared), shareNow);
        EXPECT_EQ(readBytes(r.list), kOldList);
        EXPECT_FALSE(r.swapLeft());
        EXPECT_FALSE(store::settledRestore(r.folder));
    }
}

// The mark the restore made tells, whatever was saved since and whatever
// file bears it: its mark of before (the copy never went in) undoes both
// folders and is told; the copy's mark finishes them. A copy of the
// share's file moved over it (a new file, the same bytes) is read as data,
// never asked about.
TEST(ShareSettle, TheRestoresOwnMarksTellWhetherTheCopyWentIn) {
    struct Case {
        const char* what;
        Cut cut;
        bool savedSince;
        bool copied;
        bool copiedOverItself = false;
    };
    for (const Case& c :
         {Case{"before the copy", Cut::BeforeTheCopy, false, false},
          Case{"before the copy, a slip saved since", Cut::BeforeTheCopy, true, false},
          Case{"before the copy, copied over itself", Cut::BeforeTheCopy, false, false, true},
          Case{"after the copy", Cut::InsideTheCopy, false, true},
          Case{"after the copy, a slip saved since", Cut::InsideTheCopy, true, true},
          Case{"after the copy, copied over itself", Cut::InsideTheCopy, false, true, true}}) {
        SCOPED_TRACE(c.what);
        ShareRestore r;
        ASSERT_TRUE(r.cutAt(c.cut));
        if (c.savedSince) saveASlip(r.shared);
        if (c.copiedOverItself) {
            const quint64 was = inodeOf(r.shared);
            saveAnew(r.shared, readBytes(r.shared));
            ASSERT_NE(inodeOf(r.shared), was);
        }
        store::SwapShareStop stop;
        EXPECT_EQ(store::recoverSwap(r.folder, nullptr, &stop,
                                     [](const store::SwapShareStop&) -> bool {
                                         ADD_FAILURE() << "asked";
                                         return false;
                                     }),
                  c.copied ? store::SwapRecovery::Finished : store::SwapRecovery::RolledBack);
        EXPECT_EQ(r.files(), c.copied ? kNewFiles : kOldFiles);
        EXPECT_EQ(slipsIn(r.shared), (c.copied ? kNewShared : kOldShared) + (c.savedSince ? 1 : 0));
        EXPECT_EQ(readBytes(r.list), c.copied ? kNewList : kOldList);
        EXPECT_EQ(stop.old, !c.copied);
        const std::optional<store::SettledRestore> told = store::settledRestore(r.folder);
        EXPECT_EQ(told.has_value(), !c.copied);
        if (told) {
            EXPECT_TRUE(told->undone);
            EXPECT_EQ(told->database, r.shared);
        }
        EXPECT_FALSE(r.swapLeft());
    }
}

// The share's list after the cut, before the start, and what the start
// does with it and tells: written again only where it holds its bytes of
// before; one saved since is named as saved, one removed as removed.
TEST(ShareSettle, AListIsWrittenAgainOnlyWhereItHoldsWhatItHeldAndIsNamedForWhatBecameOfIt) {
    struct Case {
        const char* what;
        std::optional<QByteArray> since; // nothing: removed
        std::optional<QByteArray> after;
        bool kept, removed;
    };
    const QByteArray saved = "1,,その後の部品\r\n";
    for (const Case& c :
         {Case{"untouched", kOldList, kNewList, false, false}, Case{"saved since", saved, saved, true, false},
          Case{"removed since", std::nullopt, std::nullopt, false, true}}) {
        SCOPED_TRACE(c.what);
        ShareRestore r;
        ASSERT_TRUE(r.cutAt(Cut::InsideTheCopy));
        if (c.since)
            writeBytes(r.list, *c.since);
        else
            ASSERT_TRUE(QFile::remove(r.list));
        EXPECT_EQ(store::recoverSwap(r.folder), store::SwapRecovery::Finished);
        EXPECT_EQ(QFileInfo::exists(r.list), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(readBytes(r.list), *c.after);
        }
        const std::optional<store::SettledRestore> told = store::settledRestore(r.folder);
        ASSERT_EQ(told.has_value(), c.kept || c.removed);
        if (told) {
            EXPECT_FALSE(told->undone);
            EXPECT_EQ(told->keptLists, c.kept ? QStringList{r.list} : QStringList());
            EXPECT_EQ(told->removedLists, c.removed ? QStringList{r.list} : QStringList());
        }
    }
}

// A settling of a restore whose share's list was saved since, ended for
// good at its k-th file operation once it has recorded what it has to tell
// and before its journal went: the next start settles again.
void cutTheSettlingAfterItsRecord(ShareRestore& r) {
    for (int k = 1; k < 200; ++k) {
        ShareRestore probe;
        ASSERT_TRUE(probe.cutAt(Cut::InsideTheCopy));
        writeBytes(probe.list, "1,,その後の部品\r\n");
        const auto settleCutAt = [k](const ShareRestore& at) {
            const pid_t child = testing_support::forkBeforePrinting();
            if (child == 0) {
                int count = 0;
                platform::setFileOpHook([&](platform::FileOp) {
                    if (++count == k) ::_exit(0);
                    return true;
                });
                store::recoverSwap(at.folder);
                ::_exit(1);
            }
            return testing_support::childExitCode(child, 60000) == 0;
        };
        ASSERT_TRUE(settleCutAt(probe)) << "no cut of the settling left its record beside its journal";
        if (!probe.recordLeft() || !QFileInfo::exists(store::swapJournalPath(probe.folder))) continue;
        ASSERT_TRUE(r.cutAt(Cut::InsideTheCopy));
        writeBytes(r.list, "1,,その後の部品\r\n");
        ASSERT_TRUE(settleCutAt(r));
        ASSERT_TRUE(r.recordLeft());
        ASSERT_TRUE(store::settledRestore(r.folder));
        EXPECT_EQ(store::settledRestore(r.folder)->keptLists, QStringList{r.list});
        return;
    }
    FAIL() << "no cut of the settling left its record beside its journal";
}

// What the settling cut off recorded is not what the next settling did:
// the share's file replaced meanwhile and the folder sent back by the
// person's answer, or the list written back to its bytes of before by
// another installation and then given the archive's. Neither is told as
// the list kept.
TEST(ShareSettle, ARecordOfASettlingCutOffNeverSpeaksForTheNext) {
    {
        SCOPED_TRACE("the share's file replaced, answered no");
        ShareRestore r;
        cutTheSettlingAfterItsRecord(r);
        if (::testing::Test::HasFatalFailure()) return;
        makeDatabase(r.dir.path() + "made.tvd", 2, "前");
        ASSERT_TRUE(QFile::remove(r.shared));
        ASSERT_TRUE(QFile::rename(r.dir.path() + "made.tvd", r.shared));
        EXPECT_EQ(
            store::recoverSwap(r.folder, nullptr, nullptr, [](const store::SwapShareStop&) { return false; }),
            store::SwapRecovery::RolledBack);
        EXPECT_EQ(r.files(), kOldFiles);
        EXPECT_FALSE(store::settledRestore(r.folder));
    }
    {
        SCOPED_TRACE("the list written back to its bytes of before");
        ShareRestore r;
        cutTheSettlingAfterItsRecord(r);
        if (::testing::Test::HasFatalFailure()) return;
        writeBytes(r.list, kOldList);
        EXPECT_EQ(store::recoverSwap(r.folder), store::SwapRecovery::Finished);
        EXPECT_EQ(r.files(), kNewFiles);
        EXPECT_EQ(readBytes(r.list), kNewList);
        EXPECT_FALSE(store::settledRestore(r.folder));
    }
}

// A record of another settling (another journal's id) in the folder while
// a start settles this restore: what the start tells is this settling's
// own word or nothing, never the other's, which is forgotten unheard. With
// no restore to settle, an earlier start's record is told.
TEST(ShareSettle, TheStartTellsOnlyTheRecordOfWhatItSettled) {
    struct Case {
        const char* what;
        std::optional<Cut> cut; // nothing: no restore to settle
        store::SwapRecovery result;
        bool told, undone;
    };
    const QByteArray other = R"({"id":"0123456789abcdef0123456789abcdef","database":"/elsewhere/Tamv.tvd",)"
                             R"("undone":true,"kept":["/elsewhere/BUHIN1_1.LST"],"removed":[]})";
    for (const Case& c :
         {Case{"finished, nothing to tell", Cut::InsideTheCopy, store::SwapRecovery::Finished, false, false},
          Case{"undone", Cut::BeforeTheCopy, store::SwapRecovery::RolledBack, true, true},
          Case{"an earlier start's record", std::nullopt, store::SwapRecovery::Nothing, true, true}}) {
        SCOPED_TRACE(c.what);
        ShareRestore r;
        if (c.cut) {
            ASSERT_TRUE(r.cutAt(*c.cut));
        } else {
            ASSERT_TRUE(QDir(r.stage).removeRecursively());
        }
        writeBytes(r.folder + store::kSettledRecordName, other);
        QString settled;
        EXPECT_EQ(store::recoverSwap(r.folder, nullptr, nullptr, {}, &settled), c.result);
        EXPECT_EQ(settled.isEmpty(), !c.cut);
        const std::optional<store::SettledRestore> told = store::takeSettledRestore(r.folder, settled);
        EXPECT_EQ(told.has_value(), c.told);
        if (told) {
            EXPECT_EQ(told->undone, c.undone);
            EXPECT_EQ(told->database, c.cut ? r.shared : "/elsewhere/Tamv.tvd");
            EXPECT_EQ(told->keptLists, c.cut ? QStringList() : QStringList{"/elsewhere/BUHIN1_1.LST"});
        }
        EXPECT_FALSE(r.recordLeft());
        EXPECT_EQ(r.files(), c.cut == Cut::InsideTheCopy ? kNewFiles : kOldFiles);
    }
}

// A settings file saved anew (a new file under its name) between the cut
// and the start, where the start goes on to the archive's files: the same
// bytes it held is no reason to stop, and the archive's file comes in;
// other bytes are the newest and stay. Either way the start finishes and
// nothing of the restore is left.
TEST(ShareSettle, ASettingsFileSavedAnewSinceTheCutNeverStopsTheStart) {
    struct Case {
        const char* what;
        int step;         // where the restore was cut (see Cut::AtStep)
        QByteArray saved; // the bytes saved anew
        QByteArray after; // what the folder holds under the name then
    };
    // Step 2: nothing moved yet; step 7: the journal, "copied", the three
    // old files aside, the database and "NETWORK.ixi" in.
    for (const Case& c :
         {Case{"not yet moved, saved with its bytes", 2, "old network", "new network"},
          Case{"not yet moved, saved with other bytes", 2, "edited network", "edited network"},
          Case{"moved in, saved with its bytes", 7, "new network", "new network"},
          Case{"moved in, saved with other bytes", 7, "edited network", "edited network"}}) {
        SCOPED_TRACE(c.what);
        ShareRestore r;
        ASSERT_TRUE(r.cutAt(Cut::AtStep, c.step));
        ASSERT_EQ(readBytes(r.folder + "NETWORK.ixi"), c.step == 2 ? "old network" : "new network");
        saveAnew(r.folder + "NETWORK.ixi", c.saved);
        QString blocking;
        EXPECT_EQ(store::recoverSwap(r.folder, &blocking), store::SwapRecovery::Finished)
            << blocking.toStdString();
        QMap<QString, QByteArray> expected = kNewFiles;
        expected["NETWORK.ixi"] = c.after;
        EXPECT_EQ(r.files(), expected);
        EXPECT_FALSE(r.swapLeft());
    }
}

// The person chose the archive's side for a share whose file was replaced,
// and the folder's files could then not be moved in: the share is not
// said to hold the archive's copy, which nobody knows.
TEST(ShareSettle, AChoiceOfTheArchiveThatCannotBeMadeIsNotSaidAsTheShareCopied) {
    ShareRestore r;
    ASSERT_TRUE(r.cutAt(Cut::BeforeTheCopy));
    makeDatabase(r.dir.path() + "made.tvd", 2, "新規");
    ASSERT_TRUE(QFile::remove(r.shared));
    ASSERT_TRUE(QFile::rename(r.dir.path() + "made.tvd", r.shared));
    // A staged file that has gained a second name cannot be moved in.
    ASSERT_EQ(::link(QFile::encodeName(r.stage + "new/SET2.ixi").constData(),
                     QFile::encodeName(r.dir.path() + "second").constData()),
              0);
    store::SwapShareStop stop;
    QString blocking;
    EXPECT_EQ(
        store::recoverSwap(r.folder, &blocking, &stop, [](const store::SwapShareStop&) { return true; }),
        store::SwapRecovery::Stuck);
    EXPECT_TRUE(stop.chosen);
    EXPECT_FALSE(stop.copied);
    EXPECT_EQ(stop.database, r.shared);
    EXPECT_EQ(blocking, store::swapJournalPath(r.folder));
    EXPECT_EQ(r.files(), kOldFiles);
}

} // namespace
