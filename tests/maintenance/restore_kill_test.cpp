// A restore stopped for good at each step of its move (SIGKILL), then the
// next start: it finds the old files or the new ones, whole, never a mix
// and never a folder without its database.
#include "maintenance/data_maintenance.h"
#include "mainwindow/window_fixture.h"
#include "platform/day_number.h"
#include "platform/file_lock.h"
#include "store/backup_archive.h"
#include "store/folder_swap.h"
#include "store/lock_directory.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <chrono>
#include <csignal>
#include <future>
#include <thread>

using testing_support::cp932Lines;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::writeBytes;
using window_fixture::value;

namespace {

// One generation of the settings folder's data.
struct Generation {
    int slips;
    QByteArray set2;
    QByteArray proxy;
};

const Generation kOld{300, cp932Lines({"[SG_FONT_SIZE]=9"}),
                      cp932Lines({"[URL]=old.example", "[PORT]=8080"})};
const Generation kNew{500, cp932Lines({"[SG_FONT_SIZE]=12"}),
                      cp932Lines({"[URL]=new.example", "[PORT]=3128"})};

void fillDatabase(const QString& path, int slips) {
    store::SqliteDatabase db(path);
    db.execSQL("BEGIN");
    for (int i = 1; i <= slips; ++i)
        db.execSQL("INSERT INTO kvo1(num, name1) VALUES(?, ?)", {i, QString("伝票%1").arg(i)});
    // Numbering ahead of the slips and a fiscal-year start: a start that
    // finds this database has nothing to say.
    db.execSQL("INSERT INTO kvo_bangou VALUES(?, 'dummy')", {slips + 1});
    db.execSQL("DELETE FROM kaisi_date");
    db.execSQL("INSERT INTO kaisi_date VALUES(?)", {platform::dayNumber(QDate(2020, 4, 1))});
    db.execSQL("COMMIT");
}

// The archive of the new generation, with a list the old one lacks.
void writeNewArchive(const QString& archive) {
    TempFolder src;
    window_fixture::createCurrentSchema(src.file("Tamv.tvd"));
    fillDatabase(src.file("Tamv.tvd"), kNew.slips);
    writeBytes(src.file("SET2.ixi"), kNew.set2);
    writeBytes(src.file("PROXY.ixi"), kNew.proxy);
    writeBytes(src.file("KEISYOU.LST"), cp932Lines({"様", "御中"}));
    store::CompressFiles(
        {src.file("Tamv.tvd"), src.file("SET2.ixi"), src.file("PROXY.ixi"), src.file("KEISYOU.LST")},
        archive);
}

// The old generation in the settings folder the next start uses.
QString oldFolder(const TempFolder& home) {
    const QString folder = window_fixture::settingsFolderWithDatabase(home);
    fillDatabase(folder + "Tamv.tvd", kOld.slips);
    writeBytes(folder + "SET2.ixi", kOld.set2);
    writeBytes(folder + "PROXY.ixi", kOld.proxy);
    QFile::setPermissions(folder + "PROXY.ixi", QFile::ReadOwner | QFile::WriteOwner);
    writeBytes(folder + "old.idx", "index of the old data");
    // The slips were read through once already.
    writeBytes(folder + "KIDOU_CHK", "1");
    return folder;
}

// Runs the restore's move in its own process, killed after step stopAt;
// false when the restore ended before that step.
bool killAtStep(const QString& folder, const QString& archive, int stopAt) {
    QProcess p;
    p.start(QStringLiteral(RESTORE_STEPS), {folder, archive, QString::number(stopAt)});
    EXPECT_TRUE(p.waitForStarted(10000));
    EXPECT_TRUE(p.waitForReadyRead(60000)) << p.readAllStandardError().toStdString();
    const QByteArray line = p.readLine().trimmed();
    if (line == "stopped") {
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        p.waitForFinished(10000);
        return true;
    }
    EXPECT_EQ(line, "done") << p.readAllStandardError().toStdString();
    p.waitForFinished(10000);
    return false;
}

TEST(RestoreKilled, TheNextStartFindsTheOldOrTheNewDataWhole) {
    TempFolder archives;
    const QString archive = archives.file("new.Tamvbak");
    writeNewArchive(archive);
    bool sawOld = false, sawNew = false, ended = false;
    for (int stopAt = 1; stopAt < 40 && !ended; ++stopAt) {
        SCOPED_TRACE(stopAt);
        TempFolder home;
        const QString folder = oldFolder(home);
        ended = !killAtStep(folder, archive, stopAt);
        {
            // The start says nothing: it found its database and opened it.
            ScriptedDialogs dialogs;
            mainwindow::TMIRUSOKA w;
            w.FormActivate();
            EXPECT_EQ(dialogs.messages(), QStringList());
            ASSERT_NE(w.DB_CALL(), nullptr);
            EXPECT_FALSE(w.endsWithoutClosing());
        }
        const QString db = folder + "Tamv.tvd";
        EXPECT_EQ(value(db, "PRAGMA integrity_check"), "ok");
        const int slips = value(db, "SELECT COUNT(*) FROM kvo1").toInt();
        ASSERT_TRUE(slips == kOld.slips || slips == kNew.slips) << slips;
        const Generation& g = slips == kOld.slips ? kOld : kNew;
        (slips == kOld.slips ? sawOld : sawNew) = true;
        // Every file of the same generation as the database.
        EXPECT_EQ(readBytes(folder + "SET2.ixi"), g.set2);
        EXPECT_EQ(readBytes(folder + "PROXY.ixi"), g.proxy);
        EXPECT_EQ(testing_support::fileMode(folder + "PROXY.ixi"), 0600);
        EXPECT_EQ(QFileInfo::exists(folder + "KEISYOU.LST"), &g == &kNew);
        EXPECT_EQ(QFileInfo::exists(folder + "old.idx"), &g == &kOld);
        // Nothing of the restore is left.
        EXPECT_EQ(QDir(folder).entryList({store::kSwapPrefix + "*"}, QDir::AllEntries | QDir::Hidden),
                  QStringList());
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);
}

QString stuckNotice(const QString& folder, const QString& blocking) {
    return "前回のリストアが途中で終わっています。\r\n\r\n[ " + folder +
           " ] のファイルを元に戻せませんでした。\r\n\r\n[ " + folder + blocking +
           " ] を確認のうえ削除してから、再度起動してください。\r\n\r\n終了します。";
}

// A start that finds a journal it cannot act on opens nothing: the data
// stays for a person to look at, never a new empty database.
TEST(RestoreKilled, AJournalThatCannotBeReadEndsTheStart) {
    TempFolder home;
    const QString folder = oldFolder(home);
    QFile::remove(folder + "Tamv.tvd");
    writeBytes(store::swapJournalPath(folder), "{ not a journal");
    ScriptedDialogs dialogs({6});
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    EXPECT_EQ(dialogs.messages(), QStringList{stuckNotice(folder, ".restore-journal")});
    EXPECT_TRUE(w.endsWithoutClosing());
    EXPECT_FALSE(QFileInfo::exists(folder + "Tamv.tvd"));
}

// A staging name linked to the settings folder itself: the start names the
// link and leaves the database, the backups and the settings as they are.
TEST(RestoreKilled, AStagingNameLinkedToTheFolderEndsTheStartAndKeepsEverything) {
    TempFolder home;
    const QString folder = oldFolder(home);
    writeBytes(folder + "BACKUP/Tamv_20200401.Tamvbak", "archive");
    ASSERT_TRUE(QFile::link(".", folder + ".restore-x"));
    const QByteArray database = readBytes(folder + "Tamv.tvd");
    ScriptedDialogs dialogs({6});
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    EXPECT_EQ(dialogs.messages(), QStringList{stuckNotice(folder, ".restore-x")});
    EXPECT_TRUE(w.endsWithoutClosing());
    EXPECT_EQ(readBytes(folder + "Tamv.tvd"), database);
    EXPECT_EQ(readBytes(folder + "BACKUP/Tamv_20200401.Tamvbak"), "archive");
    EXPECT_EQ(readBytes(folder + "SET2.ixi"), kOld.set2);
    EXPECT_TRUE(QFileInfo(folder + ".restore-x").isSymLink());
}

// The restore killed once the database has moved aside: "Tamv.tvd" is in
// the staging folder's "old/", the journal says "moving".
void killWithTheDatabaseAside(const QString& folder) {
    TempFolder archives;
    const QString archive = archives.file("new.Tamvbak");
    writeNewArchive(archive);
    ASSERT_TRUE(killAtStep(folder, archive, 3));
    ASSERT_FALSE(QFileInfo::exists(folder + "Tamv.tvd"));
    ASSERT_TRUE(QFileInfo::exists(store::swapJournalPath(folder)));
}

// The old data whole in "Tamv.tvd", and nothing of the restore left.
void expectTheOldDataWhole(const QString& folder) {
    const QString db = folder + "Tamv.tvd";
    EXPECT_EQ(value(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(value(db, "SELECT COUNT(*) FROM kvo1").toInt(), kOld.slips);
    EXPECT_EQ(readBytes(folder + "SET2.ixi"), kOld.set2);
    EXPECT_EQ(QDir(folder).entryList({store::kSwapPrefix + "*"}, QDir::AllEntries | QDir::Hidden),
              QStringList());
}

// A copy on another computer that died less than ten minutes ago still
// counts as running: the start asks whether to share the folder, and then
// recovers all the same, under the folder lock, rather than open a
// database that is not there.
TEST(RestoreKilled, AStartBesideAFreshRegistrationOfAnotherComputerRecovers) {
    TempFolder home;
    const QString folder = oldFolder(home);
    killWithTheDatabaseAside(folder);
    const QString used = folder + "__USED__";
    ASSERT_TRUE(QDir().mkpath(used));
    ASSERT_TRUE(store::USED_TIME_KAKIDASI(folder, store::TIME_CHK(used)));
    const QString otherCopy = folder + "__USED__.run/4242_0_0123456789ab@elsewhere.invalid";
    writeBytes(otherCopy, "");
    QFile f(otherCopy);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime));
    f.close();
    {
        ScriptedDialogs dialogs({6});
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join("|").toStdString();
        EXPECT_TRUE(dialogs.messages().first().startsWith("設定フォルダ [ " + folder + " ] は"));
        ASSERT_NE(w.DB_CALL(), nullptr);
        EXPECT_FALSE(w.endsWithoutClosing());
    }
    expectTheOldDataWhole(folder);
}

const QString kUnfinishedNotice =
    "前回のリストアが途中で終わっています。\r\n\r\n"
    "他の『 MIRUSOKA請求書 』がリストアを終えるのを待ちましたが、終わりませんでした。"
    "\r\n\r\nしばらくしてから、再度起動してください。\r\n\r\n終了します。";

// While another holds the folder lock, the start waits a bounded time and
// then ends with a notice: the database is neither opened nor made, and
// everything stays for the next start, which recovers it.
TEST(RestoreKilled, AStartThatCannotHaveTheFolderLockEndsAndChangesNothing) {
    TempFolder home;
    const QString folder = oldFolder(home);
    killWithTheDatabaseAside(folder);
    const int savedWait = mainwindow::TMIRUSOKA::unfinishedRestoreWaitMs;
    mainwindow::TMIRUSOKA::unfinishedRestoreWaitMs = 200;
    {
        // Another holds the lock, for longer than the start waits but not
        // for ever: a start that waited without bound would go on after it.
        std::promise<void> held, done;
        std::thread holder([&] {
            platform::FileLock lock(folder, false);
            EXPECT_TRUE(lock.lock());
            held.set_value();
            done.get_future().wait_for(std::chrono::seconds(3));
        });
        held.get_future().wait();
        {
            ScriptedDialogs dialogs({6});
            mainwindow::TMIRUSOKA w;
            w.FormActivate();
            EXPECT_EQ(dialogs.messages(), QStringList{kUnfinishedNotice});
            EXPECT_EQ(w.DB_CALL(), nullptr);
            EXPECT_TRUE(w.endsWithoutClosing());
        }
        done.set_value();
        holder.join();
        EXPECT_FALSE(QFileInfo::exists(folder + "Tamv.tvd"));
        EXPECT_TRUE(QFileInfo::exists(store::swapJournalPath(folder)));
    }
    mainwindow::TMIRUSOKA::unfinishedRestoreWaitMs = savedWait;
    {
        ScriptedDialogs dialogs;
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        EXPECT_EQ(dialogs.messages(), QStringList());
        ASSERT_NE(w.DB_CALL(), nullptr);
    }
    expectTheOldDataWhole(folder);
}

// A shared database whose folder holds a restore's journal (another
// installation's, under way or cut off) is not opened: the start treats
// the share as unreachable and asks, as for a missing file.
TEST(RestoreKilled, ASharedDatabaseBesideARestoreJournalIsNotOpened) {
    TempFolder home;
    const QString folder = oldFolder(home);
    TempFolder share;
    const QString shared = share.file("Tamv.tvd");
    window_fixture::createCurrentSchema(shared);
    fillDatabase(shared, 7);
    writeBytes(store::swapJournalPath(share.path()), "{}");
    writeBytes(folder + "NETWORK.ixi", cp932Lines({"[NETWORK]=" + shared}));
    const QByteArray before = readBytes(shared);
    ScriptedDialogs dialogs({6});
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    EXPECT_EQ(dialogs.messages(), QStringList{"ネットワーク接続ができませんでした。\r\n\r\n終了しますか？"});
    EXPECT_EQ(w.DB_CALL(), nullptr);
    EXPECT_EQ(readBytes(shared), before);
}

// A rename that fails half-way (a folder took a member's name after the
// check) puts every file back.
TEST(FolderSwap, AFailedRenamePutsEverythingBack) {
    TempFolder folder;
    writeBytes(folder.file("a.ixi"), "old a");
    writeBytes(folder.file("Tamv.tvd"), "old db");
    const QString staging = folder.file(store::kSwapPrefix + "test");
    writeBytes(staging + "/new/a.ixi", "new a");
    writeBytes(staging + "/new/Tamv.tvd", "new db");
    writeBytes(staging + "/new/z.ixi", "new z");
    writeBytes(folder.file("z.ixi/inside"), "a folder where z.ixi goes");
    QString failed;
    EXPECT_EQ(store::swapFiles(
                  {folder.path(), staging, {"Tamv.tvd", "a.ixi", "z.ixi"}, {"Tamv.tvd", "a.ixi"}}, &failed),
              store::SwapResult::RolledBack);
    EXPECT_EQ(failed, "z.ixi");
    EXPECT_EQ(readBytes(folder.file("a.ixi")), "old a");
    EXPECT_EQ(readBytes(folder.file("Tamv.tvd")), "old db");
    EXPECT_EQ(readBytes(folder.file("z.ixi/inside")), "a folder where z.ixi goes");
    EXPECT_EQ(
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList{"Tamv.tvd", "a.ixi", "z.ixi"}));
}

} // namespace
