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
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

    // Another installation replaces the share's database with one of its
    // own since the cut: a new file under the name, of two slips.
    bool replaceShare(const QString& tag) const {
        makeDatabase(dir.path() + "made.tvd", 2, tag);
        return QFile::remove(shared) && QFile::rename(dir.path() + "made.tvd", shared);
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
        {"another file put in its place", [](const ShareRestore& r) { ASSERT_TRUE(r.replaceShare("新規")); }},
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
        ASSERT_TRUE(r.replaceShare("前"));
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

// A record in the folder while a start settles: what the start tells is
// this settling's own word or nothing. A record of another settling
// (another journal's id) is forgotten unheard, and so is one beside a
// restore cut before its journal was in place, whose staging folder is
// another's; a record already told is never told again. With no restore
// to settle, or where the start clears the staging folder of the very
// replace the record speaks for (its start cut off before the folder
// went), the record an earlier start left untold is told.
TEST(ShareSettle, TheStartTellsOnlyTheRecordOfWhatItSettled) {
    enum class Before { Cut, CutBeforeTheCopy, OnlyStaged, Nothing };
    struct Case {
        const char* what;
        Before before;
        const char* staging; // the record's staging folder
        bool toldAlready;
        store::SwapRecovery result;
        bool told, undone;
    };
    for (const Case& c :
         {Case{"finished, nothing to tell", Before::Cut, "", false, store::SwapRecovery::Finished, false,
               false},
          Case{"undone", Before::CutBeforeTheCopy, "", false, store::SwapRecovery::RolledBack, true, true},
          Case{"an earlier start's record", Before::Nothing, "", false, store::SwapRecovery::Nothing, true,
               true},
          Case{"an earlier start's record, told already", Before::Nothing, "", true,
               store::SwapRecovery::Nothing, false, false},
          Case{"a restore cut before its journal, beside another's record", Before::OnlyStaged,
               ".restore-0ther", false, store::SwapRecovery::Nothing, false, false},
          Case{"a restore cut before its journal, beside a record without a staging folder",
               Before::OnlyStaged, "", false, store::SwapRecovery::Nothing, false, false},
          Case{"the staging folder of the record's own replace", Before::OnlyStaged, ".restore-t35t", false,
               store::SwapRecovery::Nothing, true, true}}) {
        SCOPED_TRACE(c.what);
        ShareRestore r;
        if (c.before == Before::Cut) {
            ASSERT_TRUE(r.cutAt(Cut::InsideTheCopy));
        } else if (c.before == Before::CutBeforeTheCopy) {
            ASSERT_TRUE(r.cutAt(Cut::BeforeTheCopy));
        } else if (c.before == Before::Nothing) {
            ASSERT_TRUE(QDir(r.stage).removeRecursively());
        }
        writeBytes(
            r.folder + store::kSettledRecordName,
            QByteArray(R"({"id":"0123456789abcdef0123456789abcdef","database":"/elsewhere/Tamv.tvd",)") +
                R"("undone":true,"kept":["/elsewhere/BUHIN1_1.LST"],"removed":[],"staging":")" + c.staging +
                R"(","told":)" + (c.toldAlready ? "true" : "false") + "}");
        store::SwapSettled settled;
        EXPECT_EQ(store::recoverSwap(r.folder, nullptr, nullptr, {}, &settled), c.result);
        const bool cut = c.before == Before::Cut || c.before == Before::CutBeforeTheCopy;
        EXPECT_EQ(settled.journalId.isEmpty(), !cut);
        EXPECT_EQ(settled.leftovers,
                  c.before == Before::OnlyStaged ? QStringList{".restore-t35t"} : QStringList());
        QString unforgotten;
        const std::optional<store::SettledRestore> told =
            store::takeSettledRestore(r.folder, settled, &unforgotten);
        EXPECT_EQ(told.has_value(), c.told);
        if (told) {
            EXPECT_EQ(told->undone, c.undone);
            EXPECT_EQ(told->database, cut ? r.shared : "/elsewhere/Tamv.tvd");
            EXPECT_EQ(told->keptLists, cut ? QStringList() : QStringList{"/elsewhere/BUHIN1_1.LST"});
        }
        EXPECT_EQ(unforgotten, QString());
        EXPECT_FALSE(r.recordLeft());
        EXPECT_FALSE(r.swapLeft());
        EXPECT_EQ(r.files(), c.before == Before::Cut ? kNewFiles : kOldFiles);
    }
}

// Fails every door operation of the kinds given with error while it lives.
struct FailingOps {
    FailingOps(std::initializer_list<platform::FileOp> ops, int error) {
        const QList<platform::FileOp> failing(ops);
        platform::setFileFaultHook(
            [failing, error](platform::FileOp op) { return failing.contains(op) ? error : 0; });
    }
    ~FailingOps() { platform::setFileFaultHook({}); }
    FailingOps(const FailingOps&) = delete;
    FailingOps& operator=(const FailingOps&) = delete;
};

// A record whose removal fails is told once: marked as told where it
// cannot go, and never told again, however later starts fare with it.
// Where it can be neither removed nor marked, nothing of it is told, the
// failure is said, and a later start that can remove it tells it once.
TEST(ShareSettle, ARecordIsToldOnceWhateverItsRemovalDoes) {
    struct Case {
        const char* what;
        std::initializer_list<platform::FileOp> failing;
        bool toldFirst;
    };
    for (const Case& c : {Case{"its removal fails", {platform::FileOp::Remove}, true},
                          Case{"it can be neither removed nor written",
                               {platform::FileOp::Remove, platform::FileOp::Create, platform::FileOp::Rename},
                               false}}) {
        SCOPED_TRACE(c.what);
        ShareRestore r;
        ASSERT_TRUE(r.cutAt(Cut::BeforeTheCopy));
        store::SwapSettled settled;
        ASSERT_EQ(store::recoverSwap(r.folder, nullptr, nullptr, {}, &settled),
                  store::SwapRecovery::RolledBack);
        int told = 0;
        QString unforgotten;
        {
            const FailingOps failing(c.failing, EIO);
            told += int(store::takeSettledRestore(r.folder, settled, &unforgotten).has_value());
        }
        EXPECT_EQ(told, c.toldFirst ? 1 : 0);
        EXPECT_EQ(unforgotten, c.toldFirst ? QString() : platform::errnoWords(EIO, true));
        EXPECT_TRUE(r.recordLeft());
        // Later starts, each with nothing of their own to settle.
        for (int start = 0; start < 3; ++start) {
            store::SwapSettled nothing;
            ASSERT_EQ(store::recoverSwap(r.folder, nullptr, nullptr, {}, &nothing),
                      store::SwapRecovery::Nothing);
            QString later;
            const std::optional<store::SettledRestore> again =
                store::takeSettledRestore(r.folder, nothing, &later);
            if (again) {
                EXPECT_TRUE(again->undone);
                EXPECT_EQ(again->database, r.shared);
            }
            told += int(again.has_value());
            EXPECT_EQ(later, QString());
        }
        EXPECT_EQ(told, 1);
        EXPECT_FALSE(r.recordLeft());
        EXPECT_EQ(r.files(), kOldFiles);
    }
}

// The settling's record cannot be written (a full disk, a folder at its
// name) or an earlier record of the same journal cannot be removed: the
// start stops naming the record and why, says nothing is wrong with the
// files, and changes nothing; the next start, the cause gone, settles and
// tells.
TEST(ShareSettle, ARecordThatCannotBeWrittenOrRemovedIsNamedAndChangesNothing) {
    struct Case {
        const char* what;
        std::function<void(const ShareRestore&)> before;
        std::initializer_list<platform::FileOp> failing;
        int error;
        bool removal;
    };
    const QString journalIdField = "\"id\":\"";
    for (const Case& c :
         {Case{"a full disk", {}, {platform::FileOp::Create}, ENOSPC, false},
          Case{
              "a folder at its name",
              [](const ShareRestore& r) { ASSERT_TRUE(QDir().mkpath(r.folder + store::kSettledRecordName)); },
              {},
              EISDIR,
              false},
          Case{"an earlier record of the journal that cannot be removed",
               [&](const ShareRestore& r) {
                   const QByteArray journal = readBytes(store::swapJournalPath(r.folder));
                   const qsizetype at = journal.indexOf(journalIdField.toUtf8()) + journalIdField.size();
                   const QByteArray id = journal.mid(at, journal.indexOf('"', at) - at);
                   writeBytes(r.folder + store::kSettledRecordName,
                              R"({"id":")" + id +
                                  R"(","database":"/x","undone":false,"kept":[],"removed":[]})");
               },
               {platform::FileOp::Remove},
               EIO,
               true}}) {
        SCOPED_TRACE(c.what);
        ShareRestore r;
        ASSERT_TRUE(r.cutAt(Cut::BeforeTheCopy));
        if (c.before) c.before(r);
        const QMap<QString, QByteArray> files = r.files();
        const QByteArray journal = readBytes(store::swapJournalPath(r.folder));
        store::SwapShareStop stop;
        QString blocking;
        {
            const FailingOps failing(c.failing, c.error);
            EXPECT_EQ(store::recoverSwap(r.folder, &blocking, &stop), store::SwapRecovery::Stuck);
        }
        EXPECT_EQ(stop.record, r.folder + store::kSettledRecordName);
        EXPECT_EQ(blocking, stop.record);
        EXPECT_EQ(stop.recordRemoval, c.removal);
        EXPECT_EQ(stop.recordCause, platform::errnoWords(c.error, true));
        EXPECT_EQ(r.files(), files);
        EXPECT_EQ(readBytes(store::swapJournalPath(r.folder)), journal);
        EXPECT_EQ(slipsIn(r.shared), kOldShared);
        QDir(r.folder + store::kSettledRecordName).removeRecursively();
        store::SwapSettled settled;
        EXPECT_EQ(store::recoverSwap(r.folder, nullptr, nullptr, {}, &settled),
                  store::SwapRecovery::RolledBack);
        const std::optional<store::SettledRestore> told = store::takeSettledRestore(r.folder, settled);
        ASSERT_TRUE(told.has_value());
        EXPECT_TRUE(told->undone);
        EXPECT_EQ(r.files(), kOldFiles);
    }
}

// The share's file replaced since the cut; the person answered no, and
// that start was cut just after its roll back rewrote the journal. The
// next start asks nothing (a yes could no longer be done): it finishes
// the roll back, keeps the share as it is, and tells that once.
TEST(ShareSettle, ARollBackBegunIsFinishedWithoutAQuestion) {
    ShareRestore r;
    ASSERT_TRUE(r.cutAt(Cut::BeforeTheCopy));
    ASSERT_TRUE(r.replaceShare("新規"));
    const QByteArray shareNow = readBytes(r.shared);
    const pid_t child = testing_support::forkBeforePrinting();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The first rename is the journal's, rewritten between the halves
        // of the roll back; the next operation is not made.
        bool renamed = false;
        platform::setFileOpHook([&](platform::FileOp op) {
            if (renamed) ::_exit(0);
            renamed = op == platform::FileOp::Rename;
            return true;
        });
        store::recoverSwap(r.folder, nullptr, nullptr, [](const store::SwapShareStop&) { return false; });
        ::_exit(1);
    }
    ASSERT_EQ(testing_support::childExitCode(child, 60000), 0);
    ASSERT_TRUE(readBytes(store::swapJournalPath(r.folder)).contains("\"back\":true"));
    int asked = 0;
    store::SwapShareStop stop;
    store::SwapSettled settled;
    QString blocking;
    EXPECT_EQ(store::recoverSwap(
                  r.folder, &blocking, &stop,
                  [&](const store::SwapShareStop&) {
                      ++asked;
                      return true;
                  },
                  &settled),
              store::SwapRecovery::RolledBack)
        << blocking.toStdString();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(r.files(), kOldFiles);
    EXPECT_EQ(readBytes(r.shared), shareNow);
    EXPECT_EQ(readBytes(r.list), kOldList);
    EXPECT_FALSE(r.swapLeft());
    const std::optional<store::SettledRestore> told = store::takeSettledRestore(r.folder, settled);
    ASSERT_TRUE(told.has_value());
    EXPECT_TRUE(told->folderBack);
    EXPECT_FALSE(told->undone);
    EXPECT_FALSE(told->shareCopied);
    EXPECT_EQ(told->database, r.shared);
}

// The restore's own roll back, begun after the share took the archive's
// copy (a move of the folder's files failed), cut just after it rewrote
// the journal: the next start finishes it, the share keeping the copy,
// and says so, never stopping every start on a forward it cannot make.
TEST(ShareSettle, TheRestoresOwnRollBackBegunAfterTheShareIsFinished) {
    ShareRestore r;
    ASSERT_TRUE(r.cutAt(Cut::AtStep, 2));
    ASSERT_EQ(slipsIn(r.shared), kNewShared);
    // As the roll back rewrites it between its halves: the new files out.
    QJsonObject journal = QJsonDocument::fromJson(readBytes(store::swapJournalPath(r.folder))).object();
    ASSERT_EQ(journal.value("share").toObject().value("state").toString(), "copied");
    journal.insert("movedIn", QJsonArray());
    journal.insert("back", true);
    writeBytes(store::swapJournalPath(r.folder), QJsonDocument(journal).toJson(QJsonDocument::Compact));
    store::SwapSettled settled;
    QString blocking;
    EXPECT_EQ(store::recoverSwap(
                  r.folder, &blocking, nullptr,
                  [](const store::SwapShareStop&) -> bool {
                      ADD_FAILURE() << "asked";
                      return false;
                  },
                  &settled),
              store::SwapRecovery::RolledBack)
        << blocking.toStdString();
    EXPECT_EQ(r.files(), kOldFiles);
    EXPECT_EQ(slipsIn(r.shared), kNewShared);
    EXPECT_FALSE(r.swapLeft());
    const std::optional<store::SettledRestore> told = store::takeSettledRestore(r.folder, settled);
    ASSERT_TRUE(told.has_value());
    EXPECT_TRUE(told->folderBack);
    EXPECT_TRUE(told->shareCopied);
    EXPECT_FALSE(told->shareUnknown);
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

// A share whose file was replaced since the cut, beside a staged file that
// has gained a second name and so cannot be moved in: no question whose
// yes cannot be done. The folder goes back, the share stays as it is, and
// the start tells that once, saying the share could not tell.
TEST(ShareSettle, NoQuestionIsAskedWhoseYesCannotBeDone) {
    ShareRestore r;
    ASSERT_TRUE(r.cutAt(Cut::BeforeTheCopy));
    ASSERT_TRUE(r.replaceShare("新規"));
    const QByteArray shareNow = readBytes(r.shared);
    ASSERT_EQ(::link(QFile::encodeName(r.stage + "new/SET2.ixi").constData(),
                     QFile::encodeName(r.dir.path() + "second").constData()),
              0);
    int asked = 0;
    store::SwapSettled settled;
    EXPECT_EQ(store::recoverSwap(
                  r.folder, nullptr, nullptr,
                  [&](const store::SwapShareStop&) {
                      ++asked;
                      return true;
                  },
                  &settled),
              store::SwapRecovery::RolledBack);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(r.files(), kOldFiles);
    EXPECT_EQ(readBytes(r.shared), shareNow);
    EXPECT_EQ(readBytes(r.list), kOldList);
    EXPECT_FALSE(r.swapLeft());
    EXPECT_EQ(readBytes(r.dir.path() + "second"), kNewFiles["SET2.ixi"]);
    const std::optional<store::SettledRestore> told = store::takeSettledRestore(r.folder, settled);
    ASSERT_TRUE(told.has_value());
    EXPECT_TRUE(told->folderBack);
    EXPECT_TRUE(told->shareUnknown);
    EXPECT_FALSE(told->shareCopied);
}

// The person chose the archive's side for a share whose file was replaced,
// and the archive's files could then not come in (the share's list could
// not be written): the share is not said to hold the archive's copy, which
// nobody knows.
TEST(ShareSettle, AChoiceOfTheArchiveThatCannotBeMadeIsNotSaidAsTheShareCopied) {
    ShareRestore r;
    ASSERT_TRUE(r.cutAt(Cut::BeforeTheCopy));
    ASSERT_TRUE(r.replaceShare("新規"));
    store::SwapShareStop stop;
    QString blocking;
    {
        const FailingOps failing({platform::FileOp::Rename}, EIO);
        EXPECT_EQ(
            store::recoverSwap(r.folder, &blocking, &stop, [](const store::SwapShareStop&) { return true; }),
            store::SwapRecovery::Stuck);
    }
    EXPECT_TRUE(stop.chosen);
    EXPECT_FALSE(stop.copied);
    EXPECT_EQ(stop.database, r.shared);
    EXPECT_EQ(blocking, store::swapJournalPath(r.folder));
    EXPECT_EQ(r.files(), kOldFiles);
}

} // namespace
