// Copies of the program that work on one database: each registers in the
// database's folder, a restore or an initialisation never replaces or
// empties a database another copy is registered on, and an initialisation
// lets no save slip in between its backup and its emptying.
#include "app/settings_link.h"
#include "maintenance/data_commands_fixture.h"
#include "maintenance/data_maintenance.h"
#include "mainwindow/window_fixture.h"
#include "platform/text_codec.h"
#include "store/backup.h"
#include "store/backup_archive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSysInfo>
#include <QThread>

using maintenance::TSetHanyou;
using testing_support::cp932Lines;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::writeBytes;
using window_fixture::StartedWindow;
using window_fixture::value;

namespace {

const QString kRestored = "完了しました。\r\n\r\nMIRUSOKA請求書2014を再起動してください。";

// The notice that names the copy registered on the database.
QString inUse(const QString& session, const QString& process, const QString& action) {
    return "他の『 MIRUSOKA請求書 』がデータベースを使用しています。\r\n\r\n[ コンピュータ名 : " +
           QSysInfo::machineHostName() + " ]\r\n[ セッション : " + session +
           " ]\r\n[ プロセス番号 : " + process + " ]\r\n\r\nその『 MIRUSOKA請求書 』を終了してから" + action +
           "してください。\r\n\r\nデータベースを共有している場合は他の接続は閉じてください。";
}

const QString kPid = QString::number(QCoreApplication::applicationPid());

// Installation B: its own settings folder, working on another database.
struct OtherInstallation {
    TempFolder home;
    store::UsedFolderLock lock{home.path(), {}, {QSysInfo::machineHostName(), "session-b"}};
    explicit OtherInstallation(const QString& databasePath) {
        EXPECT_EQ(lock.take(), store::UsedLockResult::Taken);
        EXPECT_TRUE(lock.joinDatabase(databasePath));
    }
};

std::unique_ptr<TSetHanyou> openSettings(StartedWindow& w, const QString& archive = QString()) {
    auto s = std::make_unique<TSetHanyou>(*w.w, app::settingsLinksOf(*w.w));
    s->show();
    s->FormActivate();
    s->OpenDialog1 = [archive](const QString&, QString& path) {
        path = archive;
        return !archive.isEmpty();
    };
    return s;
}

QStringList registrations(const QString& folder) {
    return QDir(folder + "__USED__.run").entryList(QDir::Files, QDir::Name);
}

int tableCount(const QString& dbPath) {
    return value(dbPath, "SELECT COUNT(*) FROM sqlite_master").toInt();
}

// ---------------------------------------------------------------- refusals

// A's restore and 初期化 stop before their first question or step, naming
// B, and change nothing: unchanged checks what must stay as it was.
void expectBothRefusedNamingB(StartedWindow& w, const QString& archive,
                              const std::function<void()>& unchanged) {
    for (const bool restore : {true, false}) {
        SCOPED_TRACE(restore);
        ScriptedDialogs dialogs({6});
        auto s = openSettings(w, archive);
        if (restore)
            s->SpeedButton23Click();
        else
            s->SpeedButton22Click();
        EXPECT_EQ(dialogs.messages(), QStringList{inUse("session-b", kPid, restore ? "リストア" : "初期化")});
        EXPECT_FALSE(s->END_FLG);
        EXPECT_NE(w->DB_CALL(), nullptr);
        EXPECT_FALSE(w->endsWithoutClosing());
        EXPECT_EQ(QDir(w.folder + "BACKUP").entryList(QDir::Files),
                  QStringList{QFileInfo(archive).fileName()});
        EXPECT_FALSE(QFileInfo::exists(w.folder + "__BUSY__"));
        unchanged();
    }
}

// B works on A's own database: A's restore and initialisation stop before
// their first question or step, naming B; once B has closed, they go on.
TEST(DatabaseUsers, RestoreAndInitialiseAreRefusedWhileAnotherInstallationWorksOnTheDatabase) {
    StartedWindow w;
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(3, '残る伝票')");
    const QString db = w.folder + "Tamv.tvd";
    const QString archive = w.folder + "BACKUP/good.Tamvbak";
    ASSERT_EQ(w->ADD_COMP_FILES(store::onlyName(archive)), store::BackupResult::Written);
    auto other = std::make_unique<OtherInstallation>(db);
    // B is seen in A's folder only as a user of the database: A's own start
    // and its copies are not asked about it.
    EXPECT_EQ(registrations(w.folder).size(), 2);
    EXPECT_FALSE(w->otherCopiesRunning());
    const QByteArray before = readBytes(db);
    expectBothRefusedNamingB(w, archive, [&] { EXPECT_EQ(readBytes(db), before); });

    // B closes: its registration goes, and the restore runs.
    other.reset();
    EXPECT_EQ(registrations(w.folder).size(), 1);
    ScriptedDialogs dialogs({6, 6, 6, 6});
    openSettings(w, archive)->SpeedButton23Click();
    EXPECT_EQ(dialogs.messages().last(), kRestored);
}

// A on a shared database S, B running on S: A's restore and 初期化 are
// refused before anything is asked or written, naming B; A's folder and
// the share are as they were.
TEST(DatabaseUsers, RestoreAndInitialiseOnASharedDatabaseAreRefusedWhileAnotherWorksOnIt) {
    TempFolder share;
    const QString db = share.file("Tamv.tvd");
    StartedWindow w([&](const QString& folder) {
        window_fixture::createCurrentSchema(db);
        writeBytes(folder + "NETWORK.ixi", cp932Lines({"[NETWORK]=" + db}));
        writeBytes(folder + "SET2.ixi", cp932Lines({"[SG_FONT_SIZE]=9"}));
    });
    ASSERT_EQ(w->CALL_DB_PATH(), db);
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(3, '共有の伝票')");
    const QString archive = w.folder + "BACKUP/good.Tamvbak";
    ASSERT_EQ(w->ADD_COMP_FILES(store::onlyName(archive)), store::BackupResult::Written);
    OtherInstallation other(db);
    // The settings window tidies the class-name lists as it opens.
    openSettings(w);
    const QStringList home = data_commands_fixture::folderState(w.folder);
    const QStringList shared = data_commands_fixture::folderState(share.path());
    expectBothRefusedNamingB(w, archive, [&] {
        EXPECT_EQ(data_commands_fixture::folderState(w.folder), home);
        EXPECT_EQ(data_commands_fixture::folderState(share.path()), shared);
    });
}

// The share an archive's "NETWORK.ixi" names is a database the restore
// reaches too: while B works on it, the restore changes nothing.
TEST(DatabaseUsers, ARestoreIsRefusedWhileAnotherWorksOnTheShareTheArchiveNames) {
    TempFolder share, made;
    const QString db = share.file("Tamv.tvd");
    window_fixture::createCurrentSchema(db);
    StartedWindow w;
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(3, '残る伝票')");
    window_fixture::createCurrentSchema(made.file("Tamv.tvd"));
    writeBytes(made.file("NETWORK.ixi"), cp932Lines({"[NETWORK]=" + db}));
    const QString archive = w.folder + "BACKUP/other.Tamvbak";
    store::CompressFiles({made.file("NETWORK.ixi"), made.file("Tamv.tvd")}, archive);
    OtherInstallation other(db);
    openSettings(w);
    const QStringList home = data_commands_fixture::folderState(w.folder);
    const QStringList shared = data_commands_fixture::folderState(share.path());
    ScriptedDialogs dialogs({6, 6, 6, 6, 6});
    openSettings(w, archive)->SpeedButton23Click();
    EXPECT_EQ(dialogs.messages(),
              (QStringList{
                  "最初にバックアップを作成します。",
                  "バックアップデータをリストア(復旧)します。\r\n\r\n既存のデーは全て削除されます。"
                  "\r\n\r\n実行しますか？",
                  "本当によろしいですか？\r\n\r\n次で、リストアするバックアップファイルを選択してください。",
                  "リストアできませんでした。\r\n\r\nMIRUSOKA請求書2014を終了します。\r\n\r\n" +
                      inUse("session-b", kPid, "リストア") + "\r\n\r\nデータは変更していません。",
                  "リストアできませんでした。\r\n\r\n終了します。"}));
    EXPECT_EQ(data_commands_fixture::folderState(w.folder), home);
    EXPECT_EQ(data_commands_fixture::folderState(share.path()), shared);
    EXPECT_EQ(value(w.folder + "Tamv.tvd", "SELECT name1 FROM kvo1"), "残る伝票");
    EXPECT_TRUE(w->endsOfferingSave());
}

// A B that was killed left its file unheld: on this machine it is dead
// and blocks nothing, whatever it says.
TEST(DatabaseUsers, AKilledInstallationsRegistrationBlocksNothing) {
    StartedWindow w;
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(3, '消える伝票')");
    writeBytes(w.folder + "__USED__.run/4242_0_session-b@" + QSysInfo::machineHostName(),
               "[SHARED_DB]=Tamv.tvd\r\n");
    ScriptedDialogs dialogs({6, 6, 6});
    openSettings(w)->SpeedButton22Click();
    EXPECT_EQ(dialogs.messages().last(), "請求書を終了します。");
    EXPECT_EQ(tableCount(w.folder + "Tamv.tvd"), 0);
}

// A copy on a shared database registers in the share, says there which
// database it uses, and is gone from there when it closes; an
// installation registered on that database stops its initialisation, one
// registered on another database in the same folder does not.
TEST(DatabaseUsers, ACopyOnASharedDatabaseRegistersInTheShareUntilItCloses) {
    TempFolder share;
    const QString db = share.file("Tamv.tvd");
    StartedWindow w([&](const QString& folder) {
        window_fixture::createCurrentSchema(db);
        writeBytes(folder + "NETWORK.ixi", cp932Lines({"[NETWORK]=" + db}));
    });
    ASSERT_EQ(w->CALL_DB_PATH(), db);
    const QStringList mine = registrations(share.path());
    ASSERT_EQ(mine.size(), 1);
    EXPECT_TRUE(mine.first().startsWith(kPid + "_")) << mine.first().toStdString();
    EXPECT_EQ(readBytes(share.file("__USED__.run/" + mine.first())), "[SHARED_DB]=Tamv.tvd\r\n");

    {
        OtherInstallation elsewhere(share.file("other.tvd"));
        OtherInstallation here(db);
        ScriptedDialogs dialogs({6});
        openSettings(w)->SpeedButton22Click();
        EXPECT_EQ(dialogs.messages(), QStringList{inUse("session-b", kPid, "初期化")});
        EXPECT_GT(tableCount(db), 0);
    }
    EXPECT_EQ(registrations(share.path()), mine);
    w.w.reset();
    EXPECT_TRUE(registrations(share.path()).isEmpty());
}

// ---------------------------------------------------------------- saves beside

// An installation saving slips in a loop, each save under "__BUSY__" as the
// program's are, beside an initialisation whose backup takes a while:
// every slip reported saved is in the emptied database or in the backup.
TEST(DatabaseUsers, InitialiseBesideSavesLosesNoSlipReportedSaved) {
    ScriptedDialogs dialogs;
    TempFolder home;
    const QString db = home.file("Tamv.tvd");
    window_fixture::createCurrentSchema(db);
    QProcess saver;
    saver.start(SLIP_SAVER, {db, "400", "1", "saver", "2", home.path()});
    ASSERT_TRUE(saver.waitForStarted(10000));
    QList<QByteArray> reported;
    while (reported.size() < 5 && saver.waitForReadyRead(10000))
        while (saver.canReadLine())
            reported << saver.readLine().trimmed();
    ASSERT_GE(reported.size(), 5) << saver.readAllStandardError().toStdString();

    const QString archive = home.file("BACKUP/init.Tamvbak");
    QDir().mkpath(home.file("BACKUP"));
    const auto backup = [&] {
        const bool written = store::ADD_COMP_FILES({home.path(), db, QString()}, store::onlyName(archive)) ==
                             store::BackupResult::Written;
        // The time a backup of a larger database takes: saves wait for it.
        QThread::msleep(400);
        return written;
    };
    const maintenance::Initialised r = maintenance::initialiseDatabase(db, {}, backup, 5000);
    EXPECT_EQ(r.result, maintenance::InitialiseResult::Emptied);
    // The saver's next save finds no table and ends it.
    ASSERT_TRUE(saver.waitForFinished(20000));
    for (const QByteArray& line : saver.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty()) reported << line.trimmed();

    TempFolder unpacked;
    store::DecompressFiles(archive, unpacked.path());
    QSet<QString> kept;
    for (const QString& list :
         {value(unpacked.file("Tamv.tvd"), "SELECT group_concat(num) FROM kvo1"),
          tableCount(db) > 0 ? value(db, "SELECT group_concat(num) FROM kvo1") : QString()})
        for (const QString& n : list.split(',', Qt::SkipEmptyParts))
            kept << n;
    for (const QByteArray& number : reported)
        EXPECT_TRUE(kept.contains(QString::fromLatin1(number))) << "slip " << number.toStdString() << " lost";
    EXPECT_FALSE(QFileInfo::exists(home.file("__BUSY__")));
}

// Registered on the database, another copy stops the initialisation before
// its backup: nothing is written, emptied or left locked.
TEST(DatabaseUsers, InitialiseRefusedBeforeItsBackup) {
    ScriptedDialogs dialogs;
    TempFolder home;
    const QString db = home.file("Tamv.tvd");
    window_fixture::createCurrentSchema(db);
    store::UsedFolderLock self(home.path());
    ASSERT_EQ(self.take(), store::UsedLockResult::Taken);
    ASSERT_TRUE(self.joinDatabase(db));
    OtherInstallation other(db);
    bool backedUp = false;
    const maintenance::Initialised r = maintenance::initialiseDatabase(
        db,
        [&](const QString& path, const std::function<void()>& work, store::RegisteredCopy* user) {
            return self.whileSoleUser(path, work, user);
        },
        [&] { return backedUp = true; });
    EXPECT_EQ(r.result, maintenance::InitialiseResult::InUse);
    EXPECT_EQ(r.user.session, "session-b");
    EXPECT_TRUE(r.user.databaseOnly);
    EXPECT_FALSE(backedUp);
    EXPECT_GT(tableCount(db), 0);
    EXPECT_FALSE(QFileInfo::exists(home.file("__BUSY__")));
}

} // namespace
