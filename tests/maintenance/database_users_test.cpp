// Copies of the program that work on one database: each registers in the
// database's folder, a restore or an initialisation never replaces or
// empties a database another copy is registered on, and an initialisation
// lets no save slip in between its backup and its emptying.
#include "app/settings_link.h"
#include "controls/string_grid.h"
#include "maintenance/data_commands_fixture.h"
#include "maintenance/data_maintenance.h"
#include "mainwindow/window_fixture.h"
#include "platform/file_faults.h"
#include "platform/look.h"
#include "platform/text_codec.h"
#include "store/backup.h"
#include "store/backup_archive.h"
#include "store/other_user.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QSysInfo>
#include <QThread>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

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
    ScriptedDialogs dialogs({6, 6, 6, 6});
    openSettings(w, archive)->SpeedButton23Click();
    EXPECT_EQ(dialogs.messages(),
              (QStringList{
                  "最初にバックアップを作成します。",
                  "バックアップデータをリストア(復旧)します。\r\n\r\n既存のデーは全て削除されます。"
                  "\r\n\r\n実行しますか？",
                  "本当によろしいですか？\r\n\r\n次で、リストアするバックアップファイルを選択してください。",
                  "リストアできませんでした。\r\n\r\nMIRUSOKA請求書2014を終了します。\r\n\r\n" +
                      inUse("session-b", kPid, "リストア") + "\r\n\r\nデータは変更していません。"}));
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

// A look at this copy's own registration that fails stops the restore
// and 初期化 before anything is asked, said as that look with its cause,
// once: never as another copy at work, nor as this one by its number.
TEST(DatabaseUsers, ALookThatFailsAtItsOwnRegistrationIsSaidAsThatLook) {
    StartedWindow w;
    const QByteArray before = readBytes(w.folder + "Tamv.tvd");
    for (const int error : {EIO, ESTALE, EACCES})
        for (const bool restore : {true, false}) {
            SCOPED_TRACE(testing::Message() << error << (restore ? " restore" : " 初期化"));
            QString looked;
            platform::setFileFaultHook([&](platform::FileOp op) {
                if (op != platform::FileOp::Look || !platform::faultName().startsWith(kPid + "_")) return 0;
                looked = platform::faultName();
                return error;
            });
            const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
            ScriptedDialogs dialogs({6});
            auto s = openSettings(w);
            if (restore)
                s->SpeedButton23Click();
            else
                s->SpeedButton22Click();
            ASSERT_FALSE(looked.isEmpty());
            EXPECT_EQ(dialogs.messages(),
                      QStringList{QString(restore ? "リストア" : "初期化") + "できませんでした。\r\n\r\n[ " +
                                  w.folder + "__USED__.run/" + looked + " ] を確認できません。\r\n" +
                                  platform::errnoWords(error)});
            EXPECT_FALSE(s->END_FLG);
            EXPECT_NE(w->DB_CALL(), nullptr);
            EXPECT_EQ(readBytes(w.folder + "Tamv.tvd"), before);
        }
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
    ASSERT_TRUE(testing_support::started(saver, 10000));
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
    ASSERT_TRUE(testing_support::finish(saver, 20000));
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

// ---------------------------------------------------------------- a start that cannot register

// The notice of a start that could not register beside its database.
const QString kUnregisteredDatabase =
    "データベースのフォルダに、この『 MIRUSOKA請求書 』の使用中の登録ができませんでした。";

struct UnregisteredCase {
    const char* name;
    // Makes the trouble in the settings folder or the share; what it seals
    // stays sealed while the window lives.
    std::function<std::unique_ptr<testing_support::SealedFolder>(const QString& folder, const QString& share)>
        prepare;
    bool shared;      // NETWORK.ixi names the share's database
    bool goesOn;      // the start goes on after the notice
    QString notice;   // how the notice begins (the folder's path replaces %1, the share's %2)
    QString failedAt; // the path it names (%1, %2 as above)
};
void PrintTo(const UnregisteredCase& c, std::ostream* os) {
    *os << c.name;
}

class StartThatCannotRegister : public ::testing::TestWithParam<UnregisteredCase> {};

// Where the registration itself is made, the notice says what else failed
// and the start goes on; where it is not, the notice says what failed and
// where, and the start ends before anything could be saved.
TEST_P(StartThatCannotRegister, SaysWhatFailedAndWhere) {
    const UnregisteredCase& c = GetParam();
    ScriptedDialogs dialogs({6});
    TempFolder home;
    TempFolder share;
    const QString folder = window_fixture::settingsFolderWithDatabase(home);
    if (c.shared) {
        window_fixture::createCurrentSchema(share.file("Tamv.tvd"));
        writeBytes(folder + "NETWORK.ixi", cp932Lines({"[NETWORK]=" + share.file("Tamv.tvd")}));
    }
    const std::unique_ptr<testing_support::SealedFolder> seal = c.prepare(folder, share.path());
    auto w = std::make_unique<mainwindow::TMIRUSOKA>();
    w->FormActivate();

    const QStringList shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 1) << shown.join('|').toStdString();
    EXPECT_TRUE(shown.first().startsWith(QString(c.notice).replace("%1", folder).replace("%2", share.path())))
        << shown.first().toStdString();
    EXPECT_TRUE(shown.first().contains(QString(c.failedAt).replace("%1", folder).replace("%2", share.path())))
        << shown.first().toStdString();
    EXPECT_EQ(shown.first().endsWith("終了します。"), !c.goesOn) << shown.first().toStdString();
    EXPECT_EQ(w->KIDOU_ERR, !c.goesOn);
    EXPECT_EQ(w->endsWithoutClosing(), !c.goesOn);
    if (c.goesOn) {
        EXPECT_EQ(registrations(folder).size(), 1);
    }
    w.reset();
    if (c.shared) {
        EXPECT_TRUE(registrations(share.path()).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Troubles, StartThatCannotRegister,
    ::testing::Values(
        UnregisteredCase{"settings_folder_read_only",
                         [](const QString& folder, const QString&) {
                             return std::make_unique<testing_support::SealedFolder>(folder);
                         },
                         false, false, "ロックチェックエラー\r\n\r\n[ %1__USED__ ] を作成できませんでした。",
                         "[ %1__USED__.run ] に使用中の登録ができませんでした。"},
        UnregisteredCase{"used_time_unwritable",
                         [](const QString& folder, const QString&) {
                             testing_support::writeUnwritableFile(folder + "USED_TIME.ixi", "[DT]=1\r\n");
                             return std::unique_ptr<testing_support::SealedFolder>();
                         },
                         false, true,
                         "ロックチェックエラー\r\n\r\n[ %1USED_TIME.ixi ] に書き込めませんでした。",
                         "%1USED_TIME.ixi"},
        UnregisteredCase{"shared_registration_folder_read_only",
                         [](const QString&, const QString& share) {
                             EXPECT_TRUE(QDir().mkdir(share + "__USED__.run"));
                             return std::make_unique<testing_support::SealedFolder>(share + "__USED__.run");
                         },
                         true, false, kUnregisteredDatabase,
                         "[ %2__USED__.run ] に使用中の登録ができませんでした。"}),
    [](const ::testing::TestParamInfo<UnregisteredCase>& info) { return std::string(info.param.name); });

// A running copy whose registration was removed makes it again before a
// save; where that cannot be done, the slip is not saved, and the notice
// says why and where.
TEST(DatabaseUsers, ASaveWithoutARegistrationIsRefused) {
    StartedWindow w;
    const QString db = w.folder + "Tamv.tvd";
    w->NAME1->setText("新しい顧客");
    w->SG1->setCells(2, 1, "品物");
    w->SG1->setCells(5, 1, "2");
    w->SG1->setCells(7, 1, "1500");
    w->Keisan();
    for (const QString& name : registrations(w.folder))
        ASSERT_TRUE(QFile::remove(w.folder + "__USED__.run/" + name));
    {
        testing_support::SealedFolder seal(w.folder + "__USED__.run");
        ASSERT_TRUE(seal.sealed());
        ScriptedDialogs dialogs({6});
        w->SpeedButton5Click();
        EXPECT_EQ(
            dialogs.messages(),
            QStringList{"この『 MIRUSOKA請求書 』の使用中の登録が失われ、作り直せませんでした。\r\n\r\n[ " +
                        w.folder +
                        "__USED__.run ] に使用中の登録ができませんでした。\r\n書き込みが許可されていません。"
                        "\r\n\r\n伝票は登録していません。"});
        EXPECT_EQ(value(db, "SELECT COUNT(*) FROM kvo1"), "0");
    }
    ScriptedDialogs dialogs({6});
    w->SpeedButton5Click();
    EXPECT_EQ(dialogs.messages(), QStringList{"『 売上げ伝票 』 を登録しました。"});
    EXPECT_EQ(value(db, "SELECT COUNT(*) FROM kvo1"), "1");
    EXPECT_EQ(registrations(w.folder).size(), 1);
}

// ---------------------------------------------------------------- another user

void chownTree(const QString& root, uid_t owner) {
    ASSERT_EQ(::lchown(QFile::encodeName(root).constData(), owner, owner), 0);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ASSERT_EQ(::lchown(QFile::encodeName(it.next()).constData(), owner, owner), 0);
}

void setMode(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// Installation B of another user: the real program, with a settings folder
// of its own and "NETWORK.ixi" naming A's database, its boxes recorded. Its
// process is started at once, before anything else in the test, and
// becomes that user when it is given the program.
struct OtherUsersProgram {
    TempFolder home;
    std::unique_ptr<testing_support::OtherUser> user;
    OtherUsersProgram() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", home.path());
        env.insert("XDG_DOCUMENTS_DIR", home.file("Documents"));
        env.insert("MIRUSOKA_HOME", home.file("settings/"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("MIRUSOKA_ANSWERS", "");
        env.insert("MIRUSOKA_DIALOG_LOG", home.file("dialogs.log"));
        user = std::make_unique<testing_support::OtherUser>(env);
    }
    void start(const QString& database) {
        writeBytes(home.file("settings/NETWORK.ixi"), cp932Lines({"[NETWORK]=" + database}));
        // The read test of every slip has run once.
        writeBytes(home.file("settings/KIDOU_CHK"), "\r\n");
        chownTree(home.path(), testing_support::kOtherUser);
        setMode(home.path(), 0700);
        user->start(MIRUSOKA_EXE, {});
    }
    QStringList log() const {
        return QString::fromUtf8(readBytes(home.file("dialogs.log"))).split('\n', Qt::SkipEmptyParts);
    }
    ~OtherUsersProgram() { testing_support::stop(user->process()); }
};

// The registrations in folder made by the other user.
QStringList registrationsOfOtherUser(const QString& folder) {
    QStringList out;
    for (const QString& name : registrations(folder))
        if (QFileInfo(folder + "__USED__.run/" + name).ownerId() == testing_support::kOtherUser) out << name;
    return out;
}

enum class RunFolderBefore { None, MadeByAWithLess, MadeByAThirdUser };

struct OtherUserCase {
    const char* name;
    RunFolderBefore before;
    bool registers;
};
void PrintTo(const OtherUserCase& c, std::ostream* os) {
    *os << c.name;
}

class AnotherUserOnTheDatabase : public ::testing::TestWithParam<OtherUserCase> {};

// A's database folder is writable to B, another user. B registers beside
// A's database, and while it is registered, A's initialisation and restore
// refuse, naming B, and every slip reported saved there stays; or B cannot
// register (A's registration folder was made by a third user, without
// access for others) and ends its start with a notice naming the folder,
// having saved nothing.
TEST_P(AnotherUserOnTheDatabase, RegistersOrStopsWithANotice) {
    if (!testing_support::otherUserPossible()) GTEST_SKIP() << "needs a second user on this machine";
    const OtherUserCase& c = GetParam();
    // Every other process first, before the window touches printing.
    OtherUsersProgram b;
    testing_support::OtherUser saver;
    StartedWindow w([&](const QString& folder) {
        setMode(QDir(folder + "..").absolutePath(), 0755);
        setMode(folder, 0777);
        setMode(folder + "Tamv.tvd", 0666);
        if (c.before == RunFolderBefore::None) return;
        ASSERT_TRUE(QDir().mkdir(folder + "__USED__.run"));
        setMode(folder + "__USED__.run", 0755);
        if (c.before == RunFolderBefore::MadeByAThirdUser) {
            ASSERT_EQ(::lchown(QFile::encodeName(folder + "__USED__.run").constData(), 12345, 12345), 0);
        }
    });
    const QString db = w.folder + "Tamv.tvd";
    EXPECT_EQ(testing_support::fileMode(w.folder + "__USED__.run"),
              c.before == RunFolderBefore::MadeByAThirdUser ? 0755 : 03777);
    const QString archive = w.folder + "BACKUP/good.Tamvbak";
    ASSERT_EQ(w->ADD_COMP_FILES(store::onlyName(archive)), store::BackupResult::Written);

    b.start(db);
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && registrationsOfOtherUser(w.folder).isEmpty() &&
           !testing_support::finish(b.user->process(), 50)) {
    }

    if (!c.registers) {
        ASSERT_TRUE(testing_support::finish(b.user->process(), 30000));
        EXPECT_TRUE(registrationsOfOtherUser(w.folder).isEmpty());
        const QStringList log = b.log();
        ASSERT_EQ(log.size(), 1) << log.join('|').toStdString();
        EXPECT_TRUE(log.first().startsWith("確認\t" + kUnregisteredDatabase)) << log.first().toStdString();
        EXPECT_TRUE(log.first().contains("[ " + w.folder + "__USED__.run ]")) << log.first().toStdString();
        EXPECT_TRUE(log.first().contains("終了します。")) << log.first().toStdString();
        EXPECT_EQ(value(db, "SELECT COUNT(*) FROM kvo1"), "0");
        return;
    }
    const QStringList mine = registrationsOfOtherUser(w.folder);
    ASSERT_EQ(mine.size(), 1) << b.log().join('|').toStdString();
    EXPECT_FALSE(testing_support::finish(b.user->process(), 0));
    EXPECT_TRUE(b.log().isEmpty()) << b.log().join('|').toStdString();
    // What its name says: "<pid>_<n>_<session>@<host>".
    const QString namedHost = mine.first().section('@', -1);
    const QString namedSession = mine.first().section('@', 0, 0).section('_', 2);
    const QString namedProcess = mine.first().section('_', 0, 0);
    EXPECT_EQ(namedProcess, QString::number(b.user->process().processId()));

    // B saves slips meanwhile, each under "__BUSY__" as the program does.
    saver.start(SLIP_SAVER, {db, "40", "1", "b", "30", w.folder});
    QList<QByteArray> reported;
    while (reported.size() < 3 && saver.process().waitForReadyRead(10000))
        while (saver.process().canReadLine())
            reported << saver.process().readLine().trimmed();
    ASSERT_GE(reported.size(), 3) << saver.process().readAllStandardError().toStdString();

    const auto refusal = [&](const QString& action) {
        return "他の『 MIRUSOKA請求書 』がデータベースを使用しています。\r\n\r\n[ コンピュータ名 : " +
               namedHost + " ]\r\n[ セッション : " + namedSession + " ]\r\n[ プロセス番号 : " + namedProcess +
               " ]\r\n\r\nその『 MIRUSOKA請求書 』を終了してから" + action +
               "してください。\r\n\r\nデータベースを共有している場合は他の接続は閉じてください。";
    };
    for (const bool restore : {true, false}) {
        SCOPED_TRACE(restore);
        platform::DialogScript::start({6, 6, 6, 6});
        auto s = openSettings(w, archive);
        if (restore)
            s->SpeedButton23Click();
        else
            s->SpeedButton22Click();
        ASSERT_FALSE(platform::DialogScript::records().isEmpty());
        EXPECT_EQ(platform::DialogScript::records().last().request.message,
                  refusal(restore ? "リストア" : "初期化"));
        EXPECT_FALSE(s->END_FLG);
        EXPECT_FALSE(w->endsWithoutClosing());
        platform::DialogScript::start({});
    }

    ASSERT_TRUE(testing_support::finish(saver.process(), 60000));
    for (const QByteArray& line : saver.process().readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty()) reported << line.trimmed();
    EXPECT_EQ(reported.size(), 40) << saver.process().readAllStandardError().toStdString();
    const QStringList kept = value(db, "SELECT group_concat(num) FROM kvo1").split(',');
    for (const QByteArray& number : reported)
        EXPECT_TRUE(kept.contains(QString::fromLatin1(number))) << "slip " << number.toStdString() << " lost";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, AnotherUserOnTheDatabase,
    ::testing::Values(
        OtherUserCase{"registration_folder_made_now", RunFolderBefore::None, true},
        OtherUserCase{"registration_folder_made_before_with_less", RunFolderBefore::MadeByAWithLess, true},
        OtherUserCase{"registration_folder_of_a_third_user", RunFolderBefore::MadeByAThirdUser, false}),
    [](const ::testing::TestParamInfo<OtherUserCase>& info) { return std::string(info.param.name); });

} // namespace
