// Closing the main window with every box answered from a script: which
// questions come, which files are written, and where the backup goes.
#include "controls/string_grid.h"
#include "mainwindow/tmirusoka.h"
#include "platform/file_faults.h"
#include "platform/picture_format.h"
#include "platform/shell_open.h"
#include "platform/text_codec.h"
#include "store/backup.h"
#include "store/backup_archive.h"
#include "store/sqlite_db.h"
#include "test_support.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <cerrno>
#include <functional>

using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::writeBytes;
using window_fixture::StartedWindow;

namespace {

// What a database holds, table by table, row by row: a backup copies it
// through the engine, so its bytes may differ where its rows do not.
QString databaseRows(const QString& path) {
    store::SqliteDatabase db(path, store::OpenMode::ExistingOnly);
    QStringList out;
    for (store::SqliteTable tables = db.getTable("SELECT name, sql FROM sqlite_master ORDER BY name");
         !tables.eof(); tables.next()) {
        out << tables.fieldAsString(0) + ": " + tables.fieldAsString(1);
        if (tables.fieldAsString(1).startsWith("CREATE TABLE"))
            for (store::SqliteTable t = db.getTable("SELECT * FROM \"" + tables.fieldAsString(0) + "\"");
                 !t.eof(); t.next())
                for (int c = 0; c < t.columnCount(); ++c)
                    out << t.fieldAsString(c);
    }
    return out.join('|');
}

const QString kClose = QStringLiteral("終了します。");
const QString kToBackup =
    QStringLiteral("バックアップを開始します。\r\n\r\n『 {folder} 』 → 『 BACKUP 』 フォルダに保存します。");
const QString kToDocuments = QStringLiteral("バックアップを開始します。\r\n\r\n『 ドキュメント 』 → 『 "
                                            "MIRUSOKA請求書2020バックアップ 』 フォルダに保存します。");
const QString kSaved = QStringLiteral("ファイル名[ {archive} ]\r\nで保存しました。\r\n\r\n"
                                      "このファイルはCDやUSBメモリなどで保存してください。\r\n"
                                      "また、不要になったバックアップファイルは適宜削除してください。\r\n\r\n"
                                      "次に、保存場所を開きます。");
const QString kSettingsFailed = QStringLiteral("設定ファイルは保存できませんでした。");
const QString kBackupFailed = QStringLiteral("バックアップを作成できませんでした。");

const QByteArray kTitles = platform::toCp932(QStringLiteral("様\r\n御中\r\n"));

const QStringList kClosingFiles = {"KEISYOU.LST", "Tanto.LST", "SET2.ixi", "SEIKYUU.ixi", "CNT.ixi"};

QStringList archivesIn(const QString& folder) {
    return QDir(folder).entryList({"*.Tamvbak"}, QDir::Files);
}

struct Flow {
    const char* name;
    std::function<void(const QString& folder)> prepare;
    std::function<void(mainwindow::TMIRUSOKA& w, const QString& home)> before;
    QList<int> answers;
    QStringList messages; // {folder}: the settings folder, {archive}: the archive written
    bool closes;
    QStringList written;    // settings and list files the closing wrote
    const char* backupIn;   // folder of the archive below home ("" none)
    const char* nameSuffix; // end of the archive's name
};

void PrintTo(const Flow& f, std::ostream* os) {
    *os << f.name;
}

const Flow kFlows[] = {
    {"no to closing", nullptr, nullptr, {7}, {kClose}, false, {}, "", ""},
    {"no backup", nullptr, nullptr, {6, 7}, {kClose, kToBackup}, true, kClosingFiles, "", ""},
    {"backup",
     nullptr,
     nullptr,
     {6, 6, 6},
     {kClose, kToBackup, kSaved},
     true,
     kClosingFiles,
     "s/BACKUP/",
     "分.Tamvbak"},
    {"backup with a suffix",
     [](const QString& folder) {
         writeBytes(folder + "PRINT.ixi", platform::toCp932(QStringLiteral("[BAK付加]= yy/nn\\支店 \r\n")));
     },
     nullptr,
     {6, 6, 6},
     {kClose, kToBackup, kSaved},
     true,
     kClosingFiles,
     "s/BACKUP/",
     "分_yynn支店.Tamvbak"},
    {"settings in the program files",
     nullptr,
     [](mainwindow::TMIRUSOKA& w, const QString& home) {
         qputenv("programfiles", home.chopped(1).toUtf8());
         w.OS_MAJOR = 6;
     },
     {6, 6, 6},
     {kClose, kToDocuments, kSaved},
     true,
     kClosingFiles,
     "docs/MIRUSOKA請求書2020バックアップ/",
     "分.Tamvbak"},
    {"program files on an older system",
     nullptr,
     [](mainwindow::TMIRUSOKA& w, const QString& home) {
         qputenv("programfiles", home.toUtf8());
         w.OS_MAJOR = 5;
     },
     {6, 6, 6},
     {kClose, kToBackup, kSaved},
     true,
     kClosingFiles,
     "s/BACKUP/",
     "分.Tamvbak"},
    {"a settings file cannot be written",
     [](const QString& folder) { QDir().mkpath(folder + "SET2.ixi"); },
     nullptr,
     {6, 6, 7},
     {kClose, "[ {folder}SET2.ixi ]（フォルダなど、通常のファイルではないもの）\r\n\r\n" + kSettingsFailed,
      kToBackup},
     true,
     {"KEISYOU.LST", "Tanto.LST"},
     "",
     ""},
    // Text a list or settings file cannot hold is named; the file keeps what
    // it had, never a '?'.
    {"a person's name the list file cannot hold",
     nullptr,
     [](mainwindow::TMIRUSOKA& w, const QString&) { w.Tanto->addItem(QStringLiteral("𠮷田")); },
     {6, 6, 7},
     {kClose, QStringLiteral("「𠮷」は保存できない文字です。\r\n\r\n[ 𠮷田 ]\r\n\r\n") + kSettingsFailed,
      kToBackup},
     true,
     {"KEISYOU.LST"},
     "",
     ""},
    {"a hint the settings file cannot hold",
     nullptr,
     [](mainwindow::TMIRUSOKA& w, const QString&) { w.stHints[2] = QStringLiteral("髙𠮷"); },
     {6, 6, 7},
     {kClose, QStringLiteral("「𠮷」は保存できない文字です。\r\n\r\n[ 髙𠮷 ]\r\n\r\n") + kSettingsFailed,
      kToBackup},
     true,
     {"KEISYOU.LST", "Tanto.LST"},
     "",
     ""},
    // Why first, then what was not done.
    {"the backup cannot be written",
     [](const QString& folder) { writeBytes(folder + "BACKUP", "a file where the folder belongs"); },
     nullptr,
     {6, 6, 6, 6},
     {kClose, kToBackup,
      "バックアップできませんでした。\r\n\r\n[ {folder}BACKUP/ ] に書き込めませんでした。\r\n\r\n"
      "フォルダではありません。",
      kBackupFailed},
     true,
     kClosingFiles,
     "",
     ""},
};

class ShutdownTest : public ::testing::TestWithParam<Flow> {
protected:
    void TearDown() override {
        qunsetenv("programfiles");
        platform::setShellOpenHandler(nullptr);
    }
};

TEST_P(ShutdownTest, Closes) {
    const Flow& flow = GetParam();
    StartedWindow w([&](const QString& folder) {
        // Read when there is no KEISYOU.LST yet, which the closing writes.
        writeBytes(folder + "Joken.LST", kTitles);
        if (flow.prepare) flow.prepare(folder);
    });
    const QString home = w.home.path();
    w->DocumentsFolder = home + "docs/";
    QDir().mkpath(w->DocumentsFolder);
    if (flow.before) flow.before(*w.w, home);
    QStringList opened;
    platform::setShellOpenHandler([&](const QString& path) {
        opened << path;
        return true;
    });
    w->KEISYOU->setCurrentIndex(1);
    const QByteArray database = readBytes(w.folder + "Tamv.tvd");

    ScriptedDialogs dialogs(flow.answers);
    const QDateTime start = QDateTime::currentDateTime();
    const bool closed = w->close();
    const QDateTime end = QDateTime::currentDateTime();

    EXPECT_EQ(closed, flow.closes);
    const QString backupFolder = home + QString::fromUtf8(flow.backupIn);
    QStringList archives;
    if (*flow.backupIn) {
        archives = archivesIn(backupFolder);
        ASSERT_EQ(archives.size(), 1) << backupFolder.toStdString();
        // The minute may turn while closing.
        QStringList names;
        for (const QDateTime& at : {start, end})
            names << "MIRUSOKA請求_" + platform::formatDateTime("yyyy年MM月dd日hh時nn分", at);
        EXPECT_TRUE(names.contains(archives[0].section(QString::fromUtf8(flow.nameSuffix), 0, 0) + "分"))
            << archives[0].toStdString();
        EXPECT_TRUE(archives[0].endsWith(QString::fromUtf8(flow.nameSuffix))) << archives[0].toStdString();
        EXPECT_EQ(opened, QStringList{backupFolder});
        EXPECT_EQ(w->DB_CALL(), nullptr); // nothing may use the database after the backup
    } else {
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_TRUE(archivesIn(w.folder + "BACKUP/").isEmpty());
    }
    QStringList expected;
    for (QString m : flow.messages)
        expected << m.replace("{folder}", w.folder)
                        .replace("{archive}", archives.isEmpty() ? QString() : backupFolder + archives[0]);
    EXPECT_EQ(dialogs.messages(), expected);

    for (const QString& file : kClosingFiles)
        EXPECT_EQ(QFileInfo(w.folder + file).isFile(), flow.written.contains(file)) << file.toStdString();
    if (flow.written.contains("KEISYOU.LST")) {
        EXPECT_EQ(readBytes(w.folder + "KEISYOU.LST"), kTitles);
    }

    if (!archives.isEmpty()) {
        // The archive holds the files as the closing left them.
        const QString unpacked = home + "unpacked/";
        QDir().mkpath(unpacked);
        store::DecompressFiles(backupFolder + archives[0], unpacked);
        for (const QString& file : QStringList{"SET2.ixi", "SEIKYUU.ixi", "KEISYOU.LST", "Tanto.LST"})
            EXPECT_EQ(readBytes(unpacked + file), readBytes(w.folder + file)) << file.toStdString();
        EXPECT_EQ(databaseRows(unpacked + "Tamv.tvd"), databaseRows(w.folder + "Tamv.tvd"));
    }
    if (!flow.closes) {
        EXPECT_NE(w->DB_CALL(), nullptr);
    }
    EXPECT_EQ(readBytes(w.folder + "Tamv.tvd"), database);

    // Destruction gives the settings folder back.
    w.w.reset();
    EXPECT_FALSE(QDir(w.folder + "__USED__").exists());
}

INSTANTIATE_TEST_SUITE_P(Flows, ShutdownTest, ::testing::ValuesIn(kFlows),
                         [](const ::testing::TestParamInfo<Flow>& info) {
                             return testing_support::testNameOf(info.param.name);
                         });

// Two closings within one minute (or an archive of that name already
// there): the new backup takes a name of its own, the earlier ones stay.
TEST(Shutdown, TheClosingBackupNeverReplacesAnArchiveOfTheSameName) {
    StartedWindow w;
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
    w->backupClock = [at] { return at; };
    const QString backups = w.folder + "BACKUP/";
    const QString minute = backups + "MIRUSOKA請求_2026年03月04日05時06分.Tamvbak";
    const QString second = backups + "MIRUSOKA請求_2026年03月04日05時06分07秒.Tamvbak";
    writeBytes(minute, "the backup of a minute ago");
    writeBytes(second, "the backup of a second ago");
    platform::setShellOpenHandler([](const QString&) { return true; });
    const auto handler = qScopeGuard([] { platform::setShellOpenHandler(nullptr); });

    ScriptedDialogs dialogs({6, 6, 6});
    EXPECT_TRUE(w->close());
    const QString written = backups + "MIRUSOKA請求_2026年03月04日05時06分07秒_2.Tamvbak";
    EXPECT_EQ(dialogs.messages().last(), QString(kSaved).replace("{archive}", written));
    EXPECT_EQ(readBytes(minute), "the backup of a minute ago");
    EXPECT_EQ(readBytes(second), "the backup of a second ago");
    EXPECT_EQ(archivesIn(backups).size(), 3);
    // Only its owner may read it.
    EXPECT_EQ(testing_support::fileMode(written), 0600);
    TempFolder unpacked;
    store::DecompressFiles(written, unpacked.path());
    EXPECT_EQ(databaseRows(unpacked.file("Tamv.tvd")), databaseRows(w.folder + "Tamv.tvd"));
}

// Where nothing can show the folder (no file manager), the notice after the
// backup says where it lies.
TEST(Shutdown, ABackupFolderThatCannotBeOpenedIsNamed) {
    StartedWindow w;
    QStringList tried;
    platform::setShellOpenHandler([&](const QString& path) {
        tried << path;
        return false;
    });
    const auto handler = qScopeGuard([] { platform::setShellOpenHandler(nullptr); });

    ScriptedDialogs dialogs({6, 6, 6, 6});
    EXPECT_TRUE(w->close());
    const QString folder = w.folder + "BACKUP/";
    EXPECT_EQ(tried, QStringList{folder});
    ASSERT_EQ(archivesIn(folder).size(), 1);
    const QStringList shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[2], QString(kSaved).replace("{archive}", folder + archivesIn(folder).first()));
    EXPECT_EQ(shown[3], "保存場所を開けませんでした。\r\n\r\n保存場所は次のフォルダです。\r\n" + folder);
}

// A start that failed ends without a closing question and writes nothing.
TEST(Shutdown, FailedStartEndsWithoutTheClosingHandler) {
    TempFolder home;
    const QString folder = window_fixture::settingsFolderWithDatabase(home);
    writeBytes(folder + "NETWORK.ixi", "[NETWORK]=" + home.file("gone/Tamv.tvd").toUtf8() + "\r\n");
    ScriptedDialogs dialogs({6});
    auto w = std::make_unique<mainwindow::TMIRUSOKA>();
    w->show();
    w->FormActivate();
    QTest::qWait(50);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(dialogs.messages(), QStringList{"ネットワーク接続ができませんでした。\r\n\r\n終了しますか？"});
    for (const QString& file : kClosingFiles)
        EXPECT_FALSE(QFile::exists(folder + file)) << file.toStdString();
    w.reset();
    EXPECT_FALSE(QDir(folder + "__USED__").exists());
}

// An edited slip is offered for saving after the closing question and is
// stored before the settings files and the backup.
TEST(Shutdown, EditedSlipIsSavedBeforeClosing) {
    StartedWindow w;
    w->NAME1->setText("閉じる前の顧客");
    w->SG1->setCells(2, 1, "品物");
    w->SG1->setCells(5, 1, "2");
    w->SG1->setCells(7, 1, "1500");
    w->Keisan();
    w->EDIT_FLG = true;

    ScriptedDialogs dialogs({6, 6, 6, 7});
    EXPECT_TRUE(w->close());
    EXPECT_EQ(dialogs.messages(),
              QStringList({kClose, "変更を登録しますか？", "『 売上げ伝票 』 を登録しました。",
                           QString(kToBackup).replace("{folder}", w.folder)}));
    w.w.reset();
    EXPECT_EQ(window_fixture::value(w.folder + "Tamv.tvd", "SELECT name1 || '/' || zeinuki FROM kvo1"),
              "閉じる前の顧客/3000");
}

// A lock the window still holds at its end is removed.
TEST(Shutdown, DestructionRemovesTheBusyLock) {
    StartedWindow w;
    QDir().mkpath(w.folder + "__BUSY__");
    w->BUSY_LOCK = true;
    w.w.reset();
    EXPECT_FALSE(QDir(w.folder + "__BUSY__").exists());
}

// A settings or list file whose read failed at the start keeps what it
// holds, whatever a later read of it answers: the close writes none of the
// defaults that stood in for it over it, and says which file it left and
// why. Each is read again here.
TEST(ShutdownAfterAFailedRead, LeavesTheFileThatCouldNotBeRead) {
    struct Case {
        const char* name;
        QByteArray bytes;
        // Which read call on the file fails (each read of a file takes two,
        // the second meeting its end).
        int failing = 1;
    };
    const Case cases[] = {
        {"SEIKYUU.ixi", platform::toCp932(QStringLiteral("[納品書]=1\r\n[請求書]=1\r\n"))},
        {"SET2.ixi", platform::toCp932(QStringLiteral("[色]=255\r\n[掛率]=0.85\r\n[Top]=7\r\n[Height]=500\r\n"
                                                      "[SG1_2_WIDTH]=300\r\n[SG_FONT_SIZE]=12\r\n"))},
        {"SET2.ixi",
         platform::toCp932(QStringLiteral("[色]=255\r\n[SG1_2_WIDTH]=300\r\n[SG_FONT_SIZE]=12\r\n")), 2},
        {"KEISYOU.LST", platform::toCp932(QStringLiteral("御中\r\n殿\r\n"))},
        {"Tanto.LST", platform::toCp932(QStringLiteral("山田\r\n佐藤\r\n"))},
    };
    for (const Case& c : cases) {
        for (const int error : {EIO, ESTALE, EMFILE, EACCES}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.failing) + " " + std::to_string(error));
            int reads = 0;
            int failed = 0;
            platform::setFileFaultHook([&reads, &failed, &c, error](platform::FileOp op) {
                if (op != platform::FileOp::Read || platform::faultName() != c.name || ++reads != c.failing)
                    return 0;
                ++failed;
                return error;
            });
            const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
            StartedWindow w([&](const QString& folder) {
                writeBytes(folder + "Joken.LST", kTitles);
                writeBytes(folder + c.name, c.bytes);
            });
            EXPECT_EQ(failed, 1);
            ASSERT_TRUE(platform::readFileBytes(w.folder + c.name).found());
            ScriptedDialogs dialogs({6, 6, 7});
            EXPECT_TRUE(w->close());
            EXPECT_EQ(readBytes(w.folder + c.name), c.bytes);
            EXPECT_EQ(
                dialogs.messages(),
                (QStringList{kClose,
                             "[ " + w.folder + c.name + " ]（読み込めなかったため、上書きしません）\r\n" +
                                 platform::errnoWords(error) + "\r\n\r\n" + kSettingsFailed,
                             QString(kToBackup).replace("{folder}", w.folder)}));
        }
    }
}

} // namespace
