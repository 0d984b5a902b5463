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
#include <QSet>
#include <QTest>
#include <cerrno>
#include <functional>
#include <unistd.h>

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
     {"KEISYOU.LST", "Tanto.LST", "SEIKYUU.ixi", "CNT.ixi"},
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
     {"KEISYOU.LST", "SET2.ixi", "SEIKYUU.ixi", "CNT.ixi"},
     "",
     ""},
    {"a hint the settings file cannot hold",
     nullptr,
     [](mainwindow::TMIRUSOKA& w, const QString&) { w.stHints[2] = QStringLiteral("髙𠮷"); },
     {6, 6, 7},
     {kClose, QStringLiteral("「𠮷」は保存できない文字です。\r\n\r\n[ 髙𠮷 ]\r\n\r\n") + kSettingsFailed,
      kToBackup},
     true,
     {"KEISYOU.LST", "Tanto.LST", "SEIKYUU.ixi", "CNT.ixi"},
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

// A parts folder beside the settings folder holding two lists, named by
// NETWORK.ixi, and a tail for the closing backup's name in PRINT.ixi;
// returns the parts folder.
QString withSharedPartsAndTail(const QString& folder) {
    const QString parts = QFileInfo(folder).dir().absolutePath() + "/parts/";
    QDir().mkpath(parts);
    writeBytes(parts + "BUHIN1.LST", platform::toCp932(QStringLiteral("ボルト\r\n")));
    writeBytes(parts + "BUMON0.LST", platform::toCp932(QStringLiteral("金物\r\n")));
    writeBytes(folder + "NETWORK.ixi", "[BUHIN_PATH]=" + parts.toUtf8() + "\r\n");
    writeBytes(folder + "PRINT.ixi", platform::toCp932(QStringLiteral("[BAK付加]=支店\r\n")));
    return parts;
}

// The backup's folder is "opened" without a file manager until the guard ends.
auto openingNothing() {
    platform::setShellOpenHandler([](const QString&) { return true; });
    return qScopeGuard([] { platform::setShellOpenHandler(nullptr); });
}

// The close writes every file it can: one that cannot be written, or that
// is kept because its read at the start failed, costs none of the others
// the session's changes, and each left is named with why in one notice.
TEST(ShutdownPastAFile, WritesEveryFileItCanAndNamesEachItCouldNot) {
    enum class Fails { ReadAtStart, WriteAtClose, UnreadableByItsUser };
    struct Fault {
        const char* file;
        Fails how;
        int error;
    };
    struct Case {
        const char* name;
        QList<Fault> faults;
    };
    const Case cases[] = {
        {"KEISYOU.LST read fails at the start", {{"KEISYOU.LST", Fails::ReadAtStart, EIO}}},
        {"KEISYOU.LST unreadable by its user", {{"KEISYOU.LST", Fails::UnreadableByItsUser, EACCES}}},
        {"SET2.ixi read fails at the start", {{"SET2.ixi", Fails::ReadAtStart, EIO}}},
        {"SET2.ixi cannot be written", {{"SET2.ixi", Fails::WriteAtClose, ENOSPC}}},
        {"SEIKYUU.ixi cannot be written", {{"SEIKYUU.ixi", Fails::WriteAtClose, EIO}}},
        {"CNT.ixi cannot be written", {{"CNT.ixi", Fails::WriteAtClose, EDQUOT}}},
        {"three at once",
         {{"KEISYOU.LST", Fails::ReadAtStart, EACCES},
          {"SEIKYUU.ixi", Fails::ReadAtStart, ESTALE},
          {"CNT.ixi", Fails::WriteAtClose, ENOSPC}}},
    };
    // What stands in each file before the start, unlike what the close
    // writes of it, so that a file written is told from one kept.
    const QList<std::pair<QString, QByteArray>> before = {
        {"KEISYOU.LST", platform::toCp932(QStringLiteral("様\r\n御中\r\n"))},
        {"Tanto.LST", platform::toCp932(QStringLiteral("山田\r\n"))},
        {"SET2.ixi", platform::toCp932(QStringLiteral("[掛率]=0.85\r\n"))},
        {"SEIKYUU.ixi", platform::toCp932(QStringLiteral("[納品書]=1\r\n"))},
        {"CNT.ixi", "[CNT]=5\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto faultOf = [&c](const QString& file, Fails how) -> const Fault* {
            for (const Fault& f : c.faults)
                if (file == f.file && f.how == how) return &f;
            return nullptr;
        };
        const bool byPermission = faultOf("KEISYOU.LST", Fails::UnreadableByItsUser) != nullptr;
        // Permissions do not bind root: the failed reads above stand for it.
        if (byPermission && geteuid() == 0) continue;
        bool closing = false;
        QHash<QString, int> reads;
        QString aimed;
        QSet<QString> writesFailed;
        platform::setFileFaultHook([&](platform::FileOp op) {
            const QString name = platform::faultName();
            if (!closing) {
                const Fault* f = faultOf(name, Fails::ReadAtStart);
                return op == platform::FileOp::Read && f && ++reads[name] == 1 ? f->error : 0;
            }
            // A write looks at the name it replaces before it puts its new
            // file there: that rename is the one failed, once.
            if (op == platform::FileOp::Look && faultOf(name, Fails::WriteAtClose) &&
                !writesFailed.contains(name))
                aimed = name;
            if (op != platform::FileOp::Rename || aimed.isEmpty()) return 0;
            writesFailed << aimed;
            const int error = faultOf(aimed, Fails::WriteAtClose)->error;
            aimed.clear();
            return error;
        });
        const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
        StartedWindow w([&](const QString& folder) {
            for (const auto& [file, bytes] : before)
                writeBytes(folder + file, bytes);
            if (byPermission) QFile::setPermissions(folder + "KEISYOU.LST", QFileDevice::Permissions());
        });
        const auto makeReadable = [&] {
            QFile::setPermissions(w.folder + "KEISYOU.LST", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        };
        const auto readable = qScopeGuard(makeReadable);
        w->KEISYOU->addItem(QStringLiteral("殿"));
        w->Tanto->addItem(QStringLiteral("佐藤"));

        QStringList left;
        for (const auto& [file, bytes] : before) {
            const QString path = w.folder + file;
            for (const Fails how : {Fails::ReadAtStart, Fails::UnreadableByItsUser})
                if (const Fault* f = faultOf(file, how))
                    left << "[ " + path + " ]（読み込めなかったため、上書きしません）\r\n" +
                                platform::errnoWords(f->error);
            if (const Fault* f = faultOf(file, Fails::WriteAtClose))
                left << "[ " + path + " ]\r\n" + platform::errnoWords(f->error, true);
        }
        ScriptedDialogs dialogs({6, 6, 7});
        closing = true;
        EXPECT_TRUE(w->close());
        closing = false;
        EXPECT_EQ(dialogs.messages(),
                  (QStringList{kClose, left.join("\r\n\r\n") + "\r\n\r\n" + kSettingsFailed,
                               QString(kToBackup).replace("{folder}", w.folder)}));
        makeReadable();
        for (const auto& [file, bytes] : before) {
            const bool kept =
                std::any_of(c.faults.begin(), c.faults.end(), [&](const Fault& f) { return file == f.file; });
            if (kept) {
                EXPECT_EQ(readBytes(w.folder + file), bytes) << file.toStdString();
            } else {
                EXPECT_NE(readBytes(w.folder + file), bytes) << file.toStdString();
            }
        }
        if (faultOf("KEISYOU.LST", Fails::ReadAtStart) == nullptr && !byPermission) {
            EXPECT_TRUE(platform::fromCp932(readBytes(w.folder + "KEISYOU.LST")).contains("殿"));
        }
        EXPECT_TRUE(platform::fromCp932(readBytes(w.folder + "Tanto.LST")).contains("佐藤"));
    }
}

// The closing backup's archive holds the lists of the parts folder that
// NETWORK.ixi names; where that file could not be read no archive is made
// and none is said saved. A PRINT.ixi that could not be read costs the
// archive only its name's tail, and is said once.
TEST(ShutdownBackup, NamesAFileItCouldNotReadAndSavesOnlyWhatItKnows) {
    struct Case {
        const char* name;
        const char* failing; // "" for none
        int error;
    };
    const Case cases[] = {
        {"every file read", "", 0},
        {"NETWORK.ixi read fails", "NETWORK.ixi", EIO},
        {"NETWORK.ixi read refused by its user", "NETWORK.ixi", EACCES},
        {"PRINT.ixi read fails", "PRINT.ixi", ESTALE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool closing = false;
        int reads = 0;
        platform::setFileFaultHook([&](platform::FileOp op) {
            if (!closing || !*c.failing || op != platform::FileOp::Read || platform::faultName() != c.failing)
                return 0;
            return ++reads == 1 ? c.error : 0;
        });
        const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
        QString parts;
        StartedWindow w([&parts](const QString& folder) { parts = withSharedPartsAndTail(folder); });
        const auto handler = openingNothing();
        const QString backups = w.folder + "BACKUP/";
        const bool printUnread = QString(c.failing) == "PRINT.ixi";
        const bool networkUnread = QString(c.failing) == "NETWORK.ixi";

        // The closing and backup questions, then two notices, or the one of
        // a backup saved.
        ScriptedDialogs dialogs(*c.failing ? QList<int>{6, 6, 6, 6} : QList<int>{6, 6, 6});
        closing = true;
        EXPECT_TRUE(w->close());
        closing = false;
        EXPECT_EQ(reads, *c.failing ? 1 : 0);

        QStringList expected{kClose, QString(kToBackup).replace("{folder}", w.folder)};
        const QString cause = platform::errnoWords(c.error);
        if (printUnread)
            expected << "設定ファイル [ " + w.folder + "PRINT.ixi ] を読み込めませんでした。\r\n" + cause +
                            "\r\n\r\n既定の値で続けます。このファイルは上書きしません。";
        if (networkUnread) {
            expected << "バックアップできませんでした。\r\n\r\n設定ファイル [ " + w.folder +
                            "NETWORK.ixi ] を読み込めませんでした。\r\n" + cause
                     << kBackupFailed;
            EXPECT_EQ(dialogs.messages(), expected);
            EXPECT_TRUE(archivesIn(backups).isEmpty());
            continue;
        }
        const QStringList archives = archivesIn(backups);
        ASSERT_EQ(archives.size(), 1);
        expected << QString(kSaved).replace("{archive}", backups + archives[0]);
        EXPECT_EQ(dialogs.messages(), expected);
        EXPECT_EQ(archives[0].endsWith("_支店.Tamvbak"), !printUnread) << archives[0].toStdString();
        TempFolder unpacked;
        store::DecompressFiles(backups + archives[0], unpacked.path());
        EXPECT_EQ(readBytes(unpacked.file("net_BUHIN1.LST")), readBytes(parts + "BUHIN1.LST"));
        EXPECT_EQ(readBytes(unpacked.file("net_BUMON0.LST")), readBytes(parts + "BUMON0.LST"));
    }
}

// The close reads each settings file it takes values from once, and no
// other through the door (the archive reads its members on its own).
TEST(ShutdownBackup, ReadsEachFileOnce) {
    QHash<QString, int> opens;
    bool closing = false;
    platform::setFileFaultHook([&](platform::FileOp op) {
        if (closing && op == platform::FileOp::Open) ++opens[platform::faultName()];
        return 0;
    });
    const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
    StartedWindow w([](const QString& folder) { withSharedPartsAndTail(folder); });
    const auto handler = openingNothing();
    ScriptedDialogs dialogs({6, 6, 6});
    closing = true;
    EXPECT_TRUE(w->close());
    closing = false;
    ASSERT_EQ(archivesIn(w.folder + "BACKUP/").size(), 1);
    // The archive opens its members by path, under no name of the door's.
    opens.remove(QString());
    EXPECT_EQ(opens, (QHash<QString, int>{{"NETWORK.ixi", 1}, {"PRINT.ixi", 1}}));
}

} // namespace
