// Start-up of the main window in a private settings folder, with every box
// answered from a script: which questions are asked, what the database and
// the folder hold afterwards, and whether the program goes on or ends.
#include "controls/string_grid.h"
#include "mainwindow/tmirusoka.h"
#include "platform/file_faults.h"
#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/text_file.h"
#include "store/engine_moment.h"
#include "store/lock_directory.h"
#include "store/planted_files.h"
#include "store/schema.h"
#include "store/sqlite_db.h"
#include "test_support.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using window_fixture::createCurrentSchema;
using window_fixture::settingsFolderWithDatabase;

using window_fixture::value;

namespace {

const char* const kEmptyDbMessages[] = {
    "データが存在しません！\r\n\r\nデータの初期化を実行します。",
    "初期化します。\r\n\r\n『 リストア 』を実行する場合は起動後に『 設定 "
    "』でリストアを実行してください。\r\n\r\nよろしいですか？",
};

// A database of an older edition: no rate code, no per-rate columns.
void createOldSchema(const QString& path) {
    createCurrentSchema(path);
    store::SqliteDatabase db(path);
    db.execSQL("DROP TABLE kvo1");
    db.execSQL(
        "CREATE TABLE kvo1(num integer PRIMARY KEY, del text, date integer, title text, hasuu integer, "
        "zeisyori integer, zeinuki numeric, kazei numeric, zei numeric, zeikomi numeric, genka numeric, "
        "kcode integer, name1 text, name2 text, zip text, add1 text, add2 text, keisyou text, ktanto text, "
        "tel text, fax text, furi text, tanto text, ikatu text, old_num text, mail text)");
    // 2015-01-10 (8 %) and 2013-05-01 (5 %).
    db.execSQL("INSERT INTO kvo1 (num, date, zeinuki, kazei, zei, zeikomi, kcode) VALUES "
               "(1, 42014, 1000, 1000, 80, 1080, 999), (2, 41395, 2000, 2000, 100, 2100, 999)");
    db.execSQL("INSERT INTO kvo_bangou VALUES(3, 'dummy')");
}

struct Scenario {
    const char* name;
    std::function<void(const QString& folder)> prepare;
    QList<int> answers;
    QStringList expectedMessages; // "{folder}" stands for the settings folder
    bool started;                 // creation succeeded and the program keeps running after activation
    std::function<void(const QString& folder, mainwindow::TMIRUSOKA& w)> check;
};

void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

class StartupTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(StartupTest, Runs) {
    const Scenario& sc = GetParam();
    TempFolder home;
    const QString folder = home.path() + "settings/";
    qputenv("MIRUSOKA_HOME", folder.toUtf8());
    QDir().mkpath(folder);
    if (sc.prepare) sc.prepare(folder);
    {
        ScriptedDialogs dialogs(sc.answers);
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        QStringList expected = sc.expectedMessages;
        expected.replaceInStrings("{folder}", folder);
        EXPECT_EQ(dialogs.messages(), expected);
        EXPECT_EQ(!w.endsWithoutClosing(), sc.started);
        if (sc.started) {
            EXPECT_FALSE(w.KIDOU_ERR);
            EXPECT_FALSE(w.CREATE_FLG);
            EXPECT_FALSE(w.KIDOU_FLG);
        }
        if (sc.check) sc.check(folder, w);
    }
    // The lock directory goes with the window whenever this run took it.
    EXPECT_FALSE(QDir(folder + "__USED__").exists() && sc.started);
}

const QStringList kEmptyDb = {kEmptyDbMessages[0], kEmptyDbMessages[1]};

const QString kJournalLinked =
    "データベースを開けませんでした。\r\n\r\n{folder}Tamv.tvd\r\n"
    "ファイルを開けません（ジャーナル [ Tamv.tvd-journal ] が別の場所へのリンクです）。";

void hardLink(const QString& from, const QString& to) {
    ASSERT_EQ(::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0)
        << to.toStdString();
}

// What lies beside the settings folder, as the scenario left it: the
// start neither wrote nor made anything there.
void unchangedBesideTheFolder(const QString& folder, mainwindow::TMIRUSOKA&) {
    const QDir beside(folder + "..");
    QStringList names = beside.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.removeAll("settings");
    EXPECT_LE(names.size(), 1) << names.join(",").toStdString();
    if (names.contains("elsewhere.tvd")) {
        const QString elsewhere = beside.filePath("elsewhere.tvd");
        const QByteArray bytes = testing_support::readBytes(elsewhere);
        if (bytes.startsWith("SQLite format 3")) {
            // Read from a copy: the program opens no file that has a second
            // name.
            TempFolder copy;
            testing_support::writeBytes(copy.file("elsewhere.tvd"), bytes);
            EXPECT_EQ(value(copy.file("elsewhere.tvd"), "PRAGMA integrity_check"), "ok");
            EXPECT_EQ(value(copy.file("elsewhere.tvd"), "SELECT COUNT(*) FROM kvo1"), "0");
        } else {
            EXPECT_TRUE(bytes == "someone's file" || bytes.isEmpty()) << bytes.toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(folder + "../elsewhere.tvd-journal"));
}

// A database on a share beside the settings folder, named in NETWORK.ixi.
QString sharedDatabase(const QString& folder) {
    QDir().mkpath(folder + "../share");
    const QString shared = folder + "../share/Tamv.tvd";
    createCurrentSchema(shared);
    platform::writeLinesCp932(folder + "NETWORK.ixi", {"[NETWORK]=" + shared});
    return shared;
}

// The share holds what the scenario left and nothing more (no registration,
// no lock), and the setting naming it stays.
void shareUnchanged(const QString& folder) {
    QStringList names = QDir(folder + "../share")
                            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    names.removeAll("Tamv.tvd");
    names.removeAll("Tamv.tvd-journal");
    names.removeAll(".restore-x");
    EXPECT_EQ(names, QStringList());
    EXPECT_TRUE(QFileInfo::exists(folder + "NETWORK.ixi"));
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, StartupTest,
    ::testing::Values(
        Scenario{"EmptyFolderCreatesSchema", nullptr, {6, 6}, kEmptyDb, true,
                 [](const QString& folder, mainwindow::TMIRUSOKA& w) {
                     const QString db = folder + "Tamv.tvd";
                     EXPECT_EQ(w.DB_PATH, db);
                     EXPECT_EQ(value(db, "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                                         "WHERE type='table' ORDER BY name)"),
                               "kaisi_date,kokyaku,kokyaku_bangou,kvo1,kvo2,kvo_bangou,meisai_bangou");
                     EXPECT_EQ(value(db, "SELECT kname1 FROM kokyaku WHERE kcode=999"), "諸口");
                     EXPECT_EQ(value(db, "SELECT MAX(id) FROM kokyaku_bangou"), "1001");
                     EXPECT_TRUE(w.KAISI_NASI);
                     EXPECT_TRUE(QDir(folder + "BACKUP").exists());
                     EXPECT_TRUE(QDir(folder + "MetaFile").exists());
                     EXPECT_TRUE(QDir(folder + "__USED__").exists());
                     EXPECT_TRUE(QFileInfo::exists(folder + "USED_TIME.ixi"));
                     EXPECT_EQ(testing_support::readBytes(folder + "PREV_SENDER.ixi"), QByteArray("[]=\r\n"));
                     // The new slip: 30 numbered lines, captions, today's rate.
                     EXPECT_EQ(w.SG1->RowCount(), 31);
                     EXPECT_EQ(w.SG1->cells(0, 30), "30");
                     EXPECT_EQ(w.SG1->cells(2, 0), "品名");
                     EXPECT_EQ(w.SG1->cells(11, 0), "原価率");
                     EXPECT_EQ(w.SG1->colWidth(1), -1);
                     EXPECT_EQ(w.SG1->colWidth(2), 326);
                     EXPECT_EQ(w.ZEI_RITU->currentIndex(), 2);
                     EXPECT_TRUE(w.SOTOZEI->isChecked());
                     EXPECT_TRUE(w.windowTitle().startsWith("MIRUSOKA請求書2020 2020/04/15_A"));
                     EXPECT_FALSE(w.windowTitle().contains("接続先"));
                     EXPECT_TRUE(w.MSG2->isHidden());
                 }},
        Scenario{"InitialiseDeclinedEndsWithoutFiles", nullptr, {6, 7, 6}, kEmptyDb + QStringList{"終了します。"},
                 false,
                 [](const QString& folder, mainwindow::TMIRUSOKA& w) {
                     EXPECT_TRUE(w.KIDOU_ERR);
                     EXPECT_FALSE(QFileInfo::exists(folder + "SET2.ixi"));
                 }},
        Scenario{"FileWithoutTablesOver100Bytes",
                 [](const QString& folder) {
                     store::SqliteDatabase db(folder + "Tamv.tvd");
                     db.execSQL("CREATE VIEW v AS SELECT 1");
                 },
                 {6, 6}, kEmptyDb, true,
                 [](const QString& folder, mainwindow::TMIRUSOKA&) {
                     EXPECT_EQ(value(folder + "Tamv.tvd", "SELECT COUNT(*) FROM kvo_bangou"), "1");
                 }},
        Scenario{"MissingMainTableDeclined",
                 [](const QString& folder) {
                     createCurrentSchema(folder + "Tamv.tvd");
                     store::SqliteDatabase(folder + "Tamv.tvd").execSQL("DROP TABLE kokyaku");
                 },
                 {6, 7, 6},
                 {"「kokyaku」テーブルが見つかりませんでした。", "データが不正です。\r\n\r\n初期化しますか？", "終了します。"},
                 false,
                 [](const QString& folder, mainwindow::TMIRUSOKA& w) {
                     EXPECT_TRUE(w.KIDOU_ERR);
                     // Nothing was deleted and no settings were written.
                     EXPECT_EQ(value(folder + "Tamv.tvd", "SELECT COUNT(*) FROM kvo_bangou"), "1");
                     EXPECT_FALSE(QFileInfo::exists(folder + "SET2.ixi"));
                     EXPECT_FALSE(QFileInfo::exists(folder + "SEIKYUU.ixi"));
                 }},
        Scenario{"NetworkFolderMissingFallsBackToLocal",
                 [](const QString& folder) {
                     platform::writeLinesCp932(folder + "NETWORK.ixi", {"[NETWORK]=" + folder + "nowhere/Tamv.tvd"});
                     createCurrentSchema(folder + "Tamv.tvd");
                 },
                 {7, 6},
                 {"ネットワーク接続ができませんでした。\r\n\r\n終了しますか？",
                  "自PCのデータベースに接続します。\r\n\r\nネットワークの再設定を行う場合は起動後『 変換 』で再設定してください。"},
                 true,
                 [](const QString& folder, mainwindow::TMIRUSOKA& w) {
                     EXPECT_EQ(w.DB_PATH, folder + "Tamv.tvd");
                     EXPECT_FALSE(QFileInfo::exists(folder + "NETWORK.ixi"));
                     EXPECT_TRUE(w.MSG2->isHidden());
                 }},
        Scenario{"NetworkFolderMissingQuit",
                 [](const QString& folder) {
                     platform::writeLinesCp932(folder + "NETWORK.ixi", {"[NETWORK]=" + folder + "nowhere/Tamv.tvd"});
                 },
                 {6}, {"ネットワーク接続ができませんでした。\r\n\r\n終了しますか？"}, false,
                 [](const QString& folder, mainwindow::TMIRUSOKA&) {
                     EXPECT_TRUE(QFileInfo::exists(folder + "NETWORK.ixi"));
                     EXPECT_FALSE(QFileInfo::exists(folder + "Tamv.tvd"));
                 }},
        // The share was reached: the question says what was not there.
        Scenario{"NetworkFileMissingIsUnreachable",
                 [](const QString& folder) {
                     QDir().mkpath(folder + "../share");
                     platform::writeLinesCp932(folder + "NETWORK.ixi", {"[NETWORK]=" + folder + "../share/Tamv.tvd"});
                 },
                 {6},
                 {"ネットワーク接続ができませんでした。\r\n\r\n{folder}../share/Tamv.tvd\r\n"
                  "ファイルを開けません（ファイルまたはフォルダがありません）。\r\n\r\n終了しますか？"},
                 false,
                 [](const QString& folder, mainwindow::TMIRUSOKA&) {
                     // Nothing was made on the share, and the setting stays.
                     EXPECT_TRUE(QDir(folder + "../share").isEmpty());
                     EXPECT_TRUE(QFileInfo::exists(folder + "NETWORK.ixi"));
                 }},
        // No database of its own to fall back on: a new one is made there
        // and offered to initialise, as in a new folder, and the share is
        // named no more once it serves.
        Scenario{"NetworkFallbackWithoutLocalDatabaseInitialisesOne",
                 [](const QString& folder) {
                     platform::writeLinesCp932(folder + "NETWORK.ixi", {"[NETWORK]=" + folder + "nowhere/Tamv.tvd"});
                 },
                 {7, 6, 6, 6},
                 QStringList{"ネットワーク接続ができませんでした。\r\n\r\n終了しますか？",
                             "自PCのデータベースに接続します。\r\n\r\nネットワークの再設定を行う場合は起動後『 変換 』で再設定してください。"} +
                     kEmptyDb,
                 true,
                 [](const QString& folder, mainwindow::TMIRUSOKA& w) {
                     EXPECT_EQ(w.DB_PATH, folder + "Tamv.tvd");
                     EXPECT_EQ(value(folder + "Tamv.tvd", "SELECT kname1 FROM kokyaku WHERE kcode=999"), "諸口");
                     EXPECT_FALSE(QFileInfo::exists(folder + "NETWORK.ixi"));
                     EXPECT_FALSE(QDir(folder + "nowhere").exists());
                 }},
        // ... and declined: the share stays named for the next start.
        Scenario{"NetworkKeptWhenTheNewLocalDatabaseIsDeclined",
                 [](const QString& folder) {
                     platform::writeLinesCp932(folder + "NETWORK.ixi", {"[NETWORK]=" + folder + "nowhere/Tamv.tvd"});
                 },
                 {7, 6, 6, 7, 6},
                 QStringList{"ネットワーク接続ができませんでした。\r\n\r\n終了しますか？",
                             "自PCのデータベースに接続します。\r\n\r\nネットワークの再設定を行う場合は起動後『 変換 』で再設定してください。"} +
                     kEmptyDb + QStringList{"終了します。"},
                 false,
                 [](const QString& folder, mainwindow::TMIRUSOKA&) {
                     EXPECT_TRUE(QFileInfo::exists(folder + "NETWORK.ixi"));
                 }},
        Scenario{"NetworkKeptWhenLocalCannotOpen",
                 [](const QString& folder) {
                     platform::writeLinesCp932(folder + "NETWORK.ixi", {"[NETWORK]=" + folder + "nowhere/Tamv.tvd"});
                     QDir().mkpath(folder + "Tamv.tvd"); // a folder where the file should be
                 },
                 {7, 6, 6},
                 {"ネットワーク接続ができませんでした。\r\n\r\n終了しますか？",
                  "自PCのデータベースに接続します。\r\n\r\nネットワークの再設定を行う場合は起動後『 変換 』で再設定してください。",
                  "データベースを開けませんでした。\r\n\r\n{folder}Tamv.tvd\r\nファイルを開けません（ファイルではなくフォルダです）。"},
                 false,
                 [](const QString& folder, mainwindow::TMIRUSOKA&) {
                     EXPECT_TRUE(QFileInfo::exists(folder + "NETWORK.ixi"));
                 }},
        // The database's name or its journal's made a link or given a
        // second name: the start ends naming what is wrong, not a missing
        // file, and changes nothing.
        Scenario{"DatabaseLinkedElsewhere",
                 [](const QString& folder) {
                     createCurrentSchema(folder + "../elsewhere.tvd");
                     ASSERT_TRUE(QFile::link(folder + "../elsewhere.tvd", folder + "Tamv.tvd"));
                 },
                 {6},
                 {"データベースを開けませんでした。\r\n\r\n{folder}Tamv.tvd\r\n"
                  "ファイルを開けません（別の場所へのリンクです）。"},
                 false, unchangedBesideTheFolder},
        Scenario{"DatabaseWithASecondName",
                 [](const QString& folder) {
                     createCurrentSchema(folder + "../elsewhere.tvd");
                     hardLink(folder + "../elsewhere.tvd", folder + "Tamv.tvd");
                 },
                 {6},
                 {"データベースを開けませんでした。\r\n\r\n{folder}Tamv.tvd\r\n"
                  "ファイルを開けません（別の名前（ハードリンク）を持つファイルです）。"},
                 false, unchangedBesideTheFolder},
        Scenario{"JournalLinkedToAFile",
                 [](const QString& folder) {
                     createCurrentSchema(folder + "Tamv.tvd");
                     testing_support::writeBytes(folder + "../elsewhere.tvd", "someone's file");
                     ASSERT_TRUE(QFile::link(folder + "../elsewhere.tvd", folder + "Tamv.tvd-journal"));
                 },
                 {6}, {kJournalLinked}, false, unchangedBesideTheFolder},
        Scenario{"JournalLinkedToAMissingName",
                 [](const QString& folder) {
                     createCurrentSchema(folder + "Tamv.tvd");
                     ASSERT_TRUE(QFile::link(folder + "../nothing-here", folder + "Tamv.tvd-journal"));
                 },
                 {6}, {kJournalLinked}, false,
                 [](const QString& folder, mainwindow::TMIRUSOKA& w) {
                     unchangedBesideTheFolder(folder, w);
                     EXPECT_FALSE(QFileInfo::exists(folder + "../nothing-here"));
                 }},
        Scenario{"JournalWithASecondName",
                 [](const QString& folder) {
                     createCurrentSchema(folder + "Tamv.tvd");
                     testing_support::writeBytes(folder + "../elsewhere.tvd", "");
                     hardLink(folder + "../elsewhere.tvd", folder + "Tamv.tvd-journal");
                 },
                 {6},
                 {"データベースを開けませんでした。\r\n\r\n{folder}Tamv.tvd\r\n"
                  "ファイルを開けません（ジャーナル [ Tamv.tvd-journal ] が別の名前（ハードリンク）を持つファイルです）。"},
                 false, unchangedBesideTheFolder},
        // What stands in the way of the database on a share that was
        // reached is named with its cause in the question, and nothing there
        // changes.
        Scenario{"SharedJournalLinked",
                 [](const QString& folder) {
                     const QString shared = sharedDatabase(folder);
                     testing_support::writeBytes(folder + "../elsewhere.tvd", "someone's file");
                     ASSERT_TRUE(QFile::link(folder + "../elsewhere.tvd", shared + "-journal"));
                 },
                 {6},
                 {"ネットワーク接続ができませんでした。\r\n\r\n{folder}../share/Tamv.tvd\r\n"
                  "ファイルを開けません（ジャーナル [ Tamv.tvd-journal ] が別の場所へのリンクです）。"
                  "\r\n\r\n終了しますか？"},
                 false,
                 [](const QString& folder, mainwindow::TMIRUSOKA&) {
                     shareUnchanged(folder);
                     EXPECT_EQ(testing_support::readBytes(folder + "../elsewhere.tvd"), "someone's file");
                 }},
        Scenario{"SharedRestoreEntry",
                 [](const QString& folder) {
                     sharedDatabase(folder);
                     ASSERT_TRUE(QDir().mkpath(folder + "../share/.restore-x"));
                 },
                 {6},
                 {"ネットワーク接続ができませんでした。\r\n\r\n{folder}../share/Tamv.tvd\r\n"
                  "ファイルを開けません（リストアの途中のファイル [ .restore-x ] があります）。"
                  "\r\n\r\n終了しますか？"},
                 false,
                 [](const QString& folder, mainwindow::TMIRUSOKA&) {
                     shareUnchanged(folder);
                     EXPECT_TRUE(QDir(folder + "../share/.restore-x").exists());
                 }},
        Scenario{"SharedDatabaseShowsFolderAndBanner",
                 [](const QString& folder) {
                     QDir().mkpath(folder + "../shared");
                     createCurrentSchema(folder + "../shared/Tamv.tvd");
                     platform::writeLinesCp932(folder + "NETWORK.ixi",
                                               {"[NETWORK]=  " + QDir::cleanPath(folder + "../shared") + "/Tamv.tvd "});
                 },
                 {}, {}, true,
                 [](const QString& folder, mainwindow::TMIRUSOKA& w) {
                     const QString shared = QDir::cleanPath(folder + "../shared") + "/";
                     EXPECT_EQ(w.DB_PATH, shared + "Tamv.tvd");
                     EXPECT_TRUE(w.windowTitle().endsWith("　接続先 = [ " + shared + " ]"));
                     EXPECT_FALSE(w.MSG2->isHidden());
                     EXPECT_EQ(w.MSG2->text(), "　ネットワークデータに接続しています。　");
                     w.Timer1Timer();
                     EXPECT_TRUE(w.MSG2->isHidden());
                     EXPECT_FALSE(w.Timer1->isActive());
                 }},
        Scenario{"OrphanLinesDeleted",
                 [](const QString& folder) {
                     createCurrentSchema(folder + "Tamv.tvd");
                     store::SqliteDatabase(folder + "Tamv.tvd")
                         .execSQL("INSERT INTO kvo2 (num, gyo) VALUES (7, 1), (9, 1), (9, 2)");
                 },
                 {6}, {"伝票№[ 7 ]が不正です。\r\n\r\nこのデータを削除しますか？"}, true,
                 [](const QString& folder, mainwindow::TMIRUSOKA&) {
                     EXPECT_EQ(value(folder + "Tamv.tvd", "SELECT COUNT(*) FROM kvo2"), "0");
                 }},
        Scenario{"OrphanLinesKeptEndsStart",
                 [](const QString& folder) {
                     createCurrentSchema(folder + "Tamv.tvd");
                     store::SqliteDatabase(folder + "Tamv.tvd").execSQL("INSERT INTO kvo2 (num, gyo) VALUES (7, 1)");
                 },
                 {7, 6},
                 {"伝票№[ 7 ]が不正です。\r\n\r\nこのデータを削除しますか？", "データに不整合があります。\r\n\r\n終了します。"},
                 false,
                 [](const QString& folder, mainwindow::TMIRUSOKA&) {
                     EXPECT_EQ(value(folder + "Tamv.tvd", "SELECT COUNT(*) FROM kvo2"), "1");
                 }},
        Scenario{"NumberingRepaired",
                 [](const QString& folder) {
                     createCurrentSchema(folder + "Tamv.tvd");
                     store::SqliteDatabase db(folder + "Tamv.tvd");
                     db.execSQL("INSERT INTO kvo_bangou VALUES(100, 'dummy')");
                     db.execSQL("INSERT INTO kvo1 (num, date, kcode) VALUES (120, 44000, 999)");
                     testing_support::writeBytes(folder + "KIDOU_CHK", "\r\n"); // read test done before
                 },
                 {6}, {"「kvo_bangou」テーブルの請求伝票№を更新しました。"}, true,
                 [](const QString& folder, mainwindow::TMIRUSOKA& w) {
                     EXPECT_EQ(value(folder + "Tamv.tvd", "SELECT MAX(id) FROM kvo_bangou"), "121");
                     EXPECT_EQ(w.GET_ID_SQL("kvo_bangou", false), 121);
                 }},
        Scenario{"OldDatabaseMigrated",
                 [](const QString& folder) {
                     createOldSchema(folder + "Tamv.tvd");
                     testing_support::writeBytes(folder + "KIDOU_CHK", "\r\n"); // read test done before
                 },
                 {}, {},
                 true,
                 [](const QString& folder, mainwindow::TMIRUSOKA&) {
                     const QString db = folder + "Tamv.tvd";
                     EXPECT_EQ(value(db, "SELECT zeiritu FROM kvo1 WHERE num=1"), "1");
                     EXPECT_EQ(value(db, "SELECT zeiritu FROM kvo1 WHERE num=2"), "0");
                     EXPECT_EQ(value(db, "SELECT kazei8 || '/' || tax8 || '/' || kazei5 || '/' || tax5 || '/' || "
                                         "kazei10 FROM kvo1 WHERE num=1"),
                               "1000/80/0/0/0");
                     EXPECT_EQ(value(db, "SELECT kazei5 || '/' || tax5 || '/' || kazei8 FROM kvo1 WHERE num=2"),
                               "2000/100/0");
                     EXPECT_EQ(value(db, "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                                         "WHERE type='index' AND tbl_name='kvo2' ORDER BY name)"),
                               "kvo2_customer_day,kvo2_num");
                 }},
        Scenario{"NotADatabase",
                 [](const QString& folder) {
                     testing_support::writeBytes(folder + "Tamv.tvd", QByteArray(4096, 'x'));
                 },
                 {6, 6},
                 {"SQL Error(001)\r\n\r\nデータベースのファイルではないか、壊れています。",
                  "起動に失敗しました。\r\n\r\n終了します。\r\n\r\n{folder}Tamv.tvd\r\n"
                  "データベースのファイルではないか、壊れています。"},
                 false,
                 [](const QString& folder, mainwindow::TMIRUSOKA&) {
                     EXPECT_EQ(testing_support::readBytes(folder + "Tamv.tvd"), QByteArray(4096, 'x'));
                 }},
        Scenario{"GarbageSettingsFiles",
                 [](const QString& folder) {
                     createCurrentSchema(folder + "Tamv.tvd");
                     QByteArray junk;
                     for (int i = 0; i < 512; ++i) junk.append(char((i * 37 + 11) % 256));
                     for (const char* f : {"SET2.ixi", "SEIKYUU.ixi", "PRINT.ixi", "KEISYOU.LST", "Tanto.LST"})
                         testing_support::writeBytes(folder + f, junk);
                     testing_support::writeBytes(folder + "SET2.ixi",
                                                 junk + "\r\n[色]=\x82\xa0\r\n[Top]=\xff\xff\r\n[SG_FONT_SIZE]=\x81");
                 },
                 {}, {}, true, nullptr},
        // A table without a column the slips are read from would end the
        // program at the first walk: refused at start, each column named.
        Scenario{"TablesWithoutColumnsAreRefused",
                 [](const QString& folder) {
                     createCurrentSchema(folder + "Tamv.tvd");
                     store::SqliteDatabase db(folder + "Tamv.tvd");
                     db.execSQL("ALTER TABLE kvo1 DROP COLUMN name1");
                     db.execSQL("ALTER TABLE kvo2 DROP COLUMN ritu");
                 },
                 {6},
                 {"データに不整合があります。\r\n\r\n終了します。\r\n\r\n{folder}Tamv.tvd\r\n"
                  "「kvo1」テーブルに「name1」列がありません。\r\n「kvo2」テーブルに「ritu」列がありません。"},
                 false,
                 [](const QString& folder, mainwindow::TMIRUSOKA& w) {
                     EXPECT_TRUE(w.KIDOU_ERR);
                     EXPECT_EQ(value(folder + "Tamv.tvd", "SELECT COUNT(*) FROM pragma_table_info('kvo2')"), "16");
                 }},
        Scenario{"CustomerTableWithoutMailIsRefused",
                 [](const QString& folder) {
                     createCurrentSchema(folder + "Tamv.tvd");
                     store::SqliteDatabase(folder + "Tamv.tvd").execSQL("ALTER TABLE kokyaku DROP COLUMN kmail");
                 },
                 {6},
                 {"データに不整合があります。\r\n\r\n終了します。\r\n\r\n{folder}Tamv.tvd\r\n"
                  "「kokyaku」テーブルに「kmail」列がありません。"},
                 false, nullptr},
        // An edition that stopped half-way through the per-rate columns gets
        // the rest; the ones it has keep their values.
        Scenario{"PerRateColumnsCompleted",
                 [](const QString& folder) {
                     createOldSchema(folder + "Tamv.tvd");
                     store::SqliteDatabase db(folder + "Tamv.tvd");
                     db.execSQL("ALTER TABLE kvo1 ADD COLUMN zeiritu text");
                     db.execSQL("UPDATE kvo1 SET zeiritu = CASE num WHEN 1 THEN '1' ELSE '0' END");
                     db.execSQL("ALTER TABLE kvo1 ADD COLUMN kazei8 integer default 0");
                     db.execSQL("ALTER TABLE kvo1 ADD COLUMN tax8 integer default 0");
                     db.execSQL("UPDATE kvo1 SET kazei8 = 999, tax8 = 99 WHERE num = 1");
                     testing_support::writeBytes(folder + "KIDOU_CHK", "\r\n");
                 },
                 {}, {}, true,
                 [](const QString& folder, mainwindow::TMIRUSOKA&) {
                     const QString db = folder + "Tamv.tvd";
                     EXPECT_EQ(value(db, "SELECT COUNT(*) FROM pragma_table_info('kvo1')"), "33");
                     EXPECT_EQ(value(db, "SELECT kazei5 || '/' || tax5 || '/' || kazei8 || '/' || tax8 || '/' || "
                                         "kazei10 || '/' || tax10 FROM kvo1 WHERE num=1"),
                               "0/0/999/99/0/0");
                     EXPECT_EQ(value(db, "SELECT kazei5 || '/' || tax5 || '/' || kazei10 FROM kvo1 WHERE num=2"),
                               "2000/100/0");
                 }},
        // Read again for every key it would hold up the start for a minute.
        Scenario{"OversizedSettingsFileIsRefusedOnce",
                 [](const QString& folder) {
                     createCurrentSchema(folder + "Tamv.tvd");
                     testing_support::writeBytes(folder + "KIDOU_CHK", "\r\n");
                     QByteArray big = "[利益率]=1\r\n[ゼロ印字]=1\r\n";
                     big += QByteArray(static_cast<int>(platform::kMaxSettingsFileBytes), 'x');
                     testing_support::writeBytes(folder + "PRINT.ixi", big);
                 },
                 {6},
                 {"設定ファイル [ {folder}PRINT.ixi ] は大きすぎるため読み込みません。\r\n\r\n"
                  "1MB 以下の設定ファイルに置き換えてください。"},
                 true,
                 [](const QString&, mainwindow::TMIRUSOKA& w) {
                     EXPECT_FALSE(w.RIEKI_FLG);
                     EXPECT_FALSE(w.ZERO_PRN);
                 }}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// The question about a foreign "__USED__" directory is one long text.
TEST(StartupLock, ForeignLockQuestionAndOwnLockAcceptedSilently) {
    TempFolder home;
    const QString folder = settingsFolderWithDatabase(home);
    QDir().mkpath(folder + "__USED__");
    {
        ScriptedDialogs dialogs({6});
        mainwindow::TMIRUSOKA w;
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages().first().startsWith("設定フォルダ [ " + folder + " ] は\r\n\r\n"));
        EXPECT_TRUE(w.USED_LOCK);
        EXPECT_FALSE(w.KIDOU_ERR);
    }
    // The lock went with the window; a new start takes it afresh, and a
    // second window of the same installation finds its own time stamp.
    EXPECT_FALSE(QDir(folder + "__USED__").exists());
    ScriptedDialogs dialogs;
    mainwindow::TMIRUSOKA first;
    mainwindow::TMIRUSOKA second;
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_FALSE(second.KIDOU_ERR);
}

TEST(StartupLock, ForeignLockDeclinedEndsStartAndLeavesIt) {
    TempFolder home;
    const QString folder = settingsFolderWithDatabase(home);
    QDir().mkpath(folder + "__USED__");
    {
        ScriptedDialogs dialogs({7});
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        EXPECT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(w.KIDOU_ERR);
        EXPECT_FALSE(w.USED_LOCK);
        EXPECT_TRUE(w.endsWithoutClosing());
    }
    EXPECT_TRUE(QDir(folder + "__USED__").exists());
}

TEST(StartupFolder, UnwritableSettingsFolderEndsWithNotice) {
    TempFolder home;
    testing_support::writeBytes(home.file("plainfile"), "x");
    qputenv("MIRUSOKA_HOME", home.file("plainfile/settings").toUtf8());
    ScriptedDialogs dialogs({6});
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().contains("終了します。"));
    EXPECT_TRUE(w.KIDOU_ERR);
    EXPECT_TRUE(w.endsWithoutClosing());
}

// The start-up checks wait this long for a database another installation holds.
class BusyWait {
public:
    explicit BusyWait(int ms) : saved_(mainwindow::TMIRUSOKA::startupBusyWaitMs) {
        mainwindow::TMIRUSOKA::startupBusyWaitMs = ms;
    }
    ~BusyWait() { mainwindow::TMIRUSOKA::startupBusyWaitMs = saved_; }

private:
    int saved_;
};

// A settings folder whose database another installation is writing: the
// slip counter 50 is inserted and not yet committed.
struct HeldDatabase {
    explicit HeldDatabase(int waitMs)
        : folder(settingsFolderWithDatabase(home)), wait(waitMs), other(folder + "Tamv.tvd") {
        other.execSQL("BEGIN EXCLUSIVE");
        other.execSQL("INSERT INTO kvo_bangou VALUES(50, 'dummy')");
    }
    TempFolder home;
    QString folder;
    BusyWait wait;
    store::SqliteDatabase other;
};

TEST(StartupDatabase, LockedDatabaseEndsStartAndKeepsData) {
    HeldDatabase held(300);
    const QString& folder = held.folder;
    {
        ScriptedDialogs dialogs({6, 6});
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        EXPECT_EQ(
            dialogs.messages(),
            (QStringList{"SQL Error(001)", "起動に失敗しました。\r\n\r\n終了します。\r\n\r\n" + folder +
                                               "Tamv.tvd\r\n他のパソコンがデータベースを使用中です（ロック"
                                               "されています）。"}));
        EXPECT_TRUE(w.endsWithoutClosing());
        EXPECT_TRUE(w.KIDOU_ERR);
    }
    held.other.execSQL("COMMIT");
    EXPECT_EQ(value(folder + "Tamv.tvd", "SELECT MAX(id) FROM kvo_bangou"), "50");
}

// A journal on the share that another user, who cannot write the database,
// put beside it: the start names it in its question and the database keeps
// every byte.
TEST(StartupDatabase, ASharesJournalOfAnotherUserIsNamedAndNotPlayed) {
    if (::geteuid() != 0) GTEST_SKIP() << "a file of another user can be made by the super-user alone";
    TempFolder home;
    const QString folder = settingsFolderWithDatabase(home);
    const QString shared = sharedDatabase(folder);
    const QByteArray before = testing_support::readBytes(shared);
    testing_support::writeBytes(shared + "-journal", "");
    ASSERT_EQ(::lchown(QFile::encodeName(shared + "-journal").constData(), 65534, 65534), 0);
    {
        ScriptedDialogs dialogs({6});
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        EXPECT_EQ(dialogs.messages(),
                  QStringList{"ネットワーク接続ができませんでした。\r\n\r\n" + shared +
                              "\r\nファイルを開けません（ジャーナル [ Tamv.tvd-journal ] が"
                              "データベースに書き込めないユーザーのファイルです）。\r\n\r\n終了しますか？"});
        EXPECT_EQ(w.DB_CALL(), nullptr);
    }
    EXPECT_EQ(testing_support::readBytes(shared), before);
    shareUnchanged(folder);
}

// Another installation finishing a long write: the checks wait and then
// read what it committed, instead of failing or reading half of it.
TEST(StartupDatabase, ChecksWaitForAnotherInstallation) {
    HeldDatabase held(20000);
    std::thread finisher([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        held.other.execSQL("COMMIT");
    });
    ScriptedDialogs dialogs;
    mainwindow::TMIRUSOKA w;
    finisher.join();
    w.FormActivate();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_FALSE(w.KIDOU_ERR);
    EXPECT_EQ(w.SetRec.num, 50);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The statement's indexes are made at start on a file without them. While
// another installation reads the file they cannot be written: the
// start goes on without them, and a later start makes them.
TEST(StartupDatabase, StatementIndexesMadeAtStartOrLeftForALaterOne) {
    TempFolder home;
    const QString folder = settingsFolderWithDatabase(home);
    const QString db = folder + "Tamv.tvd";
    const QString indexes = "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE "
                            "type='index' ORDER BY name)";
    ASSERT_EQ(value(db, indexes), "");
    {
        BusyWait wait(300);
        store::SqliteDatabase reader(db);
        reader.execSQL("BEGIN");
        reader.getTable("SELECT COUNT(*) FROM kvo2");
        ScriptedDialogs dialogs;
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        EXPECT_TRUE(dialogs.messages().isEmpty());
        EXPECT_FALSE(w.KIDOU_ERR);
        EXPECT_FALSE(w.endsWithoutClosing());
        reader.execSQL("COMMIT");
    }
    EXPECT_EQ(value(db, indexes), "");
    ScriptedDialogs dialogs;
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_FALSE(w.KIDOU_ERR);
    EXPECT_EQ(value(db, indexes), "kvo1_customer_day,kvo2_customer_day,kvo2_num");
}

// A file SQLite will only read (its header asks for a newer writer) is said
// at start: slips could not be saved.
TEST(StartupDatabase, ReadOnlyDatabaseEndsStart) {
    TempFolder home;
    const QString folder = settingsFolderWithDatabase(home);
    QByteArray bytes = testing_support::readBytes(folder + "Tamv.tvd");
    bytes[18] = 3; // file format write version
    testing_support::writeBytes(folder + "Tamv.tvd", bytes);
    ScriptedDialogs dialogs({6});
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    EXPECT_EQ(dialogs.messages(), QStringList{"起動に失敗しました。\r\n\r\n終了します。\r\n\r\n" + folder +
                                              "Tamv.tvd\r\n読み取り専用のため伝票を保存できません。"});
    EXPECT_TRUE(w.KIDOU_ERR);
    EXPECT_TRUE(w.endsWithoutClosing());
}

using testing_support::SealedFolder;

// A database whose folder takes no journal and no "__BUSY__" could never
// save a slip: said at start as a read-only file is.
TEST(StartupDatabase, UnwritableDatabaseFolderEndsStart) {
    TempFolder home;
    const QString folder = settingsFolderWithDatabase(home);
    const QString share = home.path() + "share/";
    QDir().mkpath(share);
    createCurrentSchema(share + "Tamv.tvd");
    platform::writeLinesCp932(folder + "NETWORK.ixi", {"[NETWORK]=" + share + "Tamv.tvd"});
    SealedFolder seal(share);
    if (!seal.sealed()) GTEST_SKIP() << "no way to make a folder unwritable here";
    ScriptedDialogs dialogs({6});
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    // The first thing the start makes there is this copy's registration.
    EXPECT_EQ(
        dialogs.messages(),
        QStringList{
            "データベースのフォルダに、この『 MIRUSOKA請求書 』の使用中の登録ができませんでした。\r\n\r\n[ " +
            share +
            "__USED__.run ] に使用中の登録ができませんでした。\r\n書き込みが許可されていません。\r\n\r\n"
            "登録がないまま伝票を保存すると、他の『 MIRUSOKA請求書 "
            "』のリストアや初期化で失われるおそれがあります。"
            "\r\n\r\n終了します。"});
    EXPECT_TRUE(w.KIDOU_ERR);
    EXPECT_TRUE(w.endsWithoutClosing());
}

// Yes to "データが不正です。" keeps the old file in BACKUP/ and says where.
TEST(StartupDatabase, InvalidDatabaseIsMovedToBackupBeforeInitialising) {
    TempFolder home;
    const QString folder = settingsFolderWithDatabase(home);
    {
        store::SqliteDatabase db(folder + "Tamv.tvd");
        db.execSQL("DROP TABLE kvo2");
        db.execSQL("INSERT INTO kvo1 (num, date, kcode) VALUES (77, 44000, 999)");
    }
    testing_support::writeBytes(folder + "Tamv.tvd-journal", ""); // a journal must follow its file
    ScriptedDialogs dialogs({6, 6, 6});
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    EXPECT_FALSE(w.KIDOU_ERR);
    const QStringList kept = QDir(folder + "BACKUP").entryList({"Tamv_*.tvd"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(QRegularExpression("^Tamv_\\d{8}_\\d{6}\\.tvd$").match(kept.first()).hasMatch())
        << kept.first().toStdString();
    const QString keptPath = folder + "BACKUP/" + kept.first();
    EXPECT_EQ(
        dialogs.messages(),
        (QStringList{"「kvo2」テーブルが見つかりませんでした。", "データが不正です。\r\n\r\n初期化しますか？",
                     "元のデータベースは次の場所に移しました。\r\n\r\n" + keptPath}));
    EXPECT_EQ(value(keptPath, "SELECT num FROM kvo1"), "77");
    EXPECT_TRUE(QFileInfo::exists(keptPath + "-journal"));
    EXPECT_FALSE(QFileInfo::exists(folder + "Tamv.tvd-journal"));
    EXPECT_EQ(value(folder + "Tamv.tvd", "SELECT COUNT(*) FROM kvo1"), "0");
    EXPECT_EQ(value(folder + "Tamv.tvd", "SELECT COUNT(*) FROM kvo2"), "0");
}

TEST(StartupDatabase, BackupNamesNeverOverwrite) {
    TempFolder home;
    const QDateTime at(QDate(2024, 5, 1), QTime(15, 30, 12));
    for (int n = 0; n < 3; ++n)
        testing_support::writeBytes(home.file("Tamv.tvd"), QByteArray::number(n));
    QStringList moved;
    for (int n = 0; n < 3; ++n) {
        testing_support::writeBytes(home.file("Tamv.tvd"), QByteArray::number(n));
        moved << store::moveDatabaseToBackup(home.file("Tamv.tvd"), home.file("BACKUP/"), at);
    }
    EXPECT_EQ(moved, (QStringList{home.file("BACKUP/Tamv_20240501_153012.tvd"),
                                  home.file("BACKUP/Tamv_20240501_153012_2.tvd"),
                                  home.file("BACKUP/Tamv_20240501_153012_3.tvd")}));
    EXPECT_EQ(testing_support::readBytes(moved.last()), "2");
    EXPECT_EQ(store::moveDatabaseToBackup(home.file("missing.tvd"), home.file("BACKUP/"), at), QString());
}

// A migration that fails at the first activation is a failed start.
TEST(StartupDatabase, FailedTaxColumnMigrationIsAFailedStart) {
    TempFolder home;
    const QString folder = settingsFolderWithDatabase(home);
    {
        store::SqliteDatabase db(folder + "Tamv.tvd");
        db.execSQL("DROP TABLE kvo1");
        // An older edition's table with only tax5 of the per-rate columns,
        // whose slips cannot be rewritten: filling the added columns fails.
        db.execSQL(
            "CREATE TABLE kvo1(num integer PRIMARY KEY, del text, date integer, title text, hasuu "
            "integer, zeisyori integer, zeinuki numeric, kazei numeric, zei numeric, zeikomi numeric, "
            "genka numeric, kcode integer, name1 text, name2 text, zip text, add1 text, add2 text, "
            "keisyou text, ktanto text, tel text, fax text, furi text, tanto text, ikatu text, old_num "
            "text, mail text, zeiritu text, tax5 integer)");
        db.execSQL("INSERT INTO kvo1 (num, date, kcode, zeiritu) VALUES (1, 43000, 999, '1')");
        db.execSQL("INSERT INTO kvo_bangou VALUES (2, 'dummy')");
        db.execSQL("CREATE TRIGGER keep BEFORE UPDATE ON kvo1 BEGIN SELECT RAISE(ABORT, 'kept'); END");
    }
    ScriptedDialogs dialogs({6, 6});
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    EXPECT_EQ(dialogs.messages(),
              (QStringList{"SQL Error(002)", "Error(157) tax10を追加できませんでした。\r\n終了します。"}));
    EXPECT_TRUE(w.KIDOU_ERR);
    EXPECT_TRUE(w.endsWithoutClosing());
}

// ---- reads of the start that fail -----------------------------------------

// Another user puts a file at the journal's name of the database (the
// settings folder's or a share's) for one read of the start, and takes it
// away as the next read begins: the start ends naming it, asks nothing about
// 初期化 and moves nothing, and the file keeps every byte. Each box it
// shows is answered yes.
struct FailedStartRead {
    const char* name;
    bool shared;
    const char* piece; // the read: the first statement holding it from occurrence on
    int occurrence;
    const char* dropped; // a table really missing, or nullptr
    QStringList boxes;   // "{cause}": the planted file as refused; "{db}": the database's path
};
void PrintTo(const FailedStartRead& c, std::ostream* os) {
    *os << c.name;
}

const QString kTableTestFailed = "テーブルチェックエラー(0)\r\n\r\n{cause}";
const QString kStartFailed = "起動に失敗しました。\r\n\r\n終了します。\r\n\r\n{db}\r\n{cause}";

class StartupFailedRead : public ::testing::TestWithParam<FailedStartRead> {};

TEST_P(StartupFailedRead, EndsNamingItsCauseAndMovesNothing) {
    const FailedStartRead& c = GetParam();
    TempFolder home;
    const QString folder = settingsFolderWithDatabase(home);
    const QString db = c.shared ? sharedDatabase(folder) : folder + "Tamv.tvd";
    {
        store::SqliteDatabase file(db);
        if (c.dropped) file.execSQL(QString("DROP TABLE ") + c.dropped);
        // Made now, so that nothing the start adds changes the file.
        store::QueryHelper q([&file] { return &file; });
        store::ensureStatementIndexes(q);
    }
    const QByteArray before = testing_support::readBytes(db);
    const testing_support::JournalRefusedForOneRead refused(db, c.piece, c.occurrence);
    const QString& cause = refused.cause;
    {
        ScriptedDialogs dialogs(QList<int>(c.boxes.size(), 6));
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        ASSERT_TRUE(refused.moment.acted());
        EXPECT_FALSE(cause.isEmpty());
        QStringList expected = c.boxes;
        expected.replaceInStrings("{cause}", cause);
        expected.replaceInStrings("{db}", db);
        EXPECT_EQ(dialogs.messages(), expected);
        EXPECT_TRUE(w.KIDOU_ERR);
        EXPECT_TRUE(w.endsWithoutClosing());
    }
    EXPECT_EQ(testing_support::readBytes(db), before);
    EXPECT_TRUE(QDir(folder + "BACKUP").entryList({"Tamv_*"}, QDir::Files).isEmpty());
    EXPECT_EQ(QFileInfo::exists(folder + "NETWORK.ixi"), c.shared);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, StartupFailedRead,
    ::testing::Values(
        FailedStartRead{"TableTest", false, "lower(name) = ?", 1, nullptr, {kTableTestFailed, kStartFailed}},
        FailedStartRead{
            "TableTestOnAShare", true, "lower(name) = ?", 1, nullptr, {kTableTestFailed, kStartFailed}},
        // A table really missing before does not make the failed test one.
        FailedStartRead{"TableTestAfterAMissingTable",
                        false,
                        "lower(name) = ?",
                        3,
                        "kvo1",
                        {"「kvo1」テーブルが見つかりませんでした。", kTableTestFailed, kStartFailed}},
        FailedStartRead{"ColumnsOfTheTables", true, "PRAGMA table_info(", 1, nullptr, {kStartFailed}},
        FailedStartRead{"DataCheckCounters",
                        false,
                        "SELECT MAX(id) AS num",
                        1,
                        nullptr,
                        {"SQL Error(001)\r\n\r\n{cause}", kStartFailed}}),
    [](const ::testing::TestParamInfo<FailedStartRead>& info) { return std::string(info.param.name); });

// The share's database refused as it is opened, and the file taken away
// again before anyone looks: the question names what the open met. No
// ends the start's use of the share as always (NETWORK.ixi goes).
TEST(StartupDatabase, AShareRefusedAsItOpensIsNamedInTheQuestion) {
    for (const int answer : {6, 7}) {
        SCOPED_TRACE(answer);
        TempFolder home;
        const QString folder = settingsFolderWithDatabase(home);
        const QString shared = sharedDatabase(folder);
        const QByteArray before = testing_support::readBytes(shared);
        QString cause;
        testing_support::EngineMoment moment(shared, [&](sqlite3* db) {
            cause = testing_support::plantRefusedJournal(shared, testing_support::RefusedJournal::Folder);
            const int read =
                sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
            testing_support::removeRefusedJournal(shared);
            return read;
        });
        {
            ScriptedDialogs dialogs(answer == 6 ? QList<int>{6} : QList<int>{7, 6});
            mainwindow::TMIRUSOKA w;
            w.FormActivate();
            ASSERT_TRUE(moment.acted());
            EXPECT_FALSE(cause.isEmpty());
            EXPECT_EQ(dialogs.messages().value(0), "ネットワーク接続ができませんでした。\r\n\r\n" + shared +
                                                       "\r\n" + cause + "\r\n\r\n終了しますか？");
            EXPECT_EQ(w.KIDOU_ERR, answer == 6);
        }
        EXPECT_EQ(testing_support::readBytes(shared), before);
        EXPECT_EQ(QFileInfo::exists(folder + "NETWORK.ixi"), answer == 6);
    }
}

// A NETWORK.ixi that names the share and cannot be looked at or read is no
// "no share", whatever the error (EPERM too, as a scanner or a mount gives
// it): the start ends with its cause, opens no database of the settings
// folder in its place, asks nothing about 初期化 and leaves the file as it
// is.
TEST(StartupDatabase, ANetworkFileThatCannotBeReadEndsTheStartWithItsCause) {
    for (const platform::FileOp failing :
         {platform::FileOp::Look, platform::FileOp::Open, platform::FileOp::Read})
        for (const int error : {EIO, ESTALE, EMFILE, EACCES, EPERM}) {
            SCOPED_TRACE(std::to_string(int(failing)) + " " + std::to_string(error));
            TempFolder home;
            const QString folder = home.path() + "settings/";
            qputenv("MIRUSOKA_HOME", folder.toUtf8());
            QDir().mkpath(folder);
            const QString shared = sharedDatabase(folder);
            const QByteArray network = testing_support::readBytes(folder + "NETWORK.ixi");
            const QByteArray before = testing_support::readBytes(shared);
            platform::setFileFaultHook([failing, error](platform::FileOp op) {
                return op == failing && platform::faultName() == "NETWORK.ixi" ? error : 0;
            });
            const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
            {
                ScriptedDialogs dialogs({6});
                mainwindow::TMIRUSOKA w;
                w.FormActivate();
                EXPECT_EQ(dialogs.messages(),
                          QStringList{"起動に失敗しました。終了します。\r\n\r\n[ " + folder +
                                      "NETWORK.ixi ] を読み込めませんでした。\r\n" +
                                      platform::errnoWords(error)});
                EXPECT_TRUE(w.KIDOU_ERR);
                EXPECT_TRUE(w.endsWithoutClosing());
            }
            EXPECT_FALSE(QFileInfo::exists(folder + "Tamv.tvd"));
            EXPECT_EQ(testing_support::readBytes(folder + "NETWORK.ixi"), network);
            EXPECT_EQ(testing_support::readBytes(shared), before);
        }
}

// A NETWORK.ixi that is not the program's own (a link to a file naming the
// share, a second name of one, a folder, a pipe) may name a share as much
// as an unreadable one: the start ends saying what stands there, opens no
// share, makes no database in the settings folder (which has none), asks
// nothing about 初期化 and leaves what stands at the name as it is.
TEST(StartupDatabase, ANetworkFileNotTheProgramsOwnEndsTheStartSayingWhatStandsThere) {
    const struct {
        const char* name;
        platform::Ownership what;
    } cases[] = {
        {"link", platform::Ownership::Link},
        {"second name", platform::Ownership::SecondName},
        {"folder", platform::Ownership::NotAFile},
        {"pipe", platform::Ownership::NotAFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        const QString folder = home.path() + "settings/";
        qputenv("MIRUSOKA_HOME", folder.toUtf8());
        QDir().mkpath(folder);
        const QString shared = sharedDatabase(folder);
        const QString network = folder + "NETWORK.ixi";
        const QString theirs = folder + "../theirs.ixi";
        ASSERT_TRUE(QFile::rename(network, theirs));
        const QByteArray named = testing_support::readBytes(theirs);
        if (c.what == platform::Ownership::Link)
            ASSERT_TRUE(QFile::link(theirs, network));
        else if (c.what == platform::Ownership::SecondName)
            hardLink(theirs, network);
        else if (QByteArray(c.name) == "folder")
            ASSERT_TRUE(QDir().mkpath(network + "/kept"));
        else
            ASSERT_EQ(::mkfifo(QFile::encodeName(network).constData(), 0600), 0);
        const QByteArray before = testing_support::readBytes(shared);
        {
            ScriptedDialogs dialogs({6});
            mainwindow::TMIRUSOKA w;
            w.FormActivate();
            EXPECT_EQ(dialogs.messages(), QStringList{"起動に失敗しました。終了します。\r\n\r\n[ " + network +
                                                      " ] を読み込めませんでした。\r\n" +
                                                      platform::ownershipReason(c.what) + "です。"});
            EXPECT_TRUE(w.KIDOU_ERR);
            EXPECT_TRUE(w.endsWithoutClosing());
            EXPECT_FALSE(w.DB);
        }
        EXPECT_FALSE(QFileInfo::exists(folder + "Tamv.tvd"));
        EXPECT_TRUE(QDir(folder + "BACKUP").entryList({"Tamv*"}, QDir::Files).isEmpty());
        EXPECT_EQ(testing_support::readBytes(shared), before);
        EXPECT_EQ(testing_support::readBytes(theirs), named);
        const QFileInfo standing(network);
        EXPECT_EQ(standing.isSymLink(), c.what == platform::Ownership::Link);
        EXPECT_EQ(standing.isDir(), QByteArray(c.name) == "folder");
    }
}

// The documents' backup folder of the older edition takes this edition's
// name only where both looks could tell: a new folder that could not be
// looked at may be there, and is said, never taken for missing.
TEST(StartupFolders, AnOlderBackupFolderIsRenamedOnlyWhereBothLooksCouldTell) {
    const QString documents = platform::documentsFolder();
    const QString newer = documents + "MIRUSOKA請求書2020バックアップ";
    const QString older = documents + "MIRUSOKA請求書2014バックアップ";
    const QString renamed = "マイドキュメントにある『 MIRUSOKA請求書2014バックアップ 』 フォルダは\r\n\r\n"
                            "フォルダ名を『 MIRUSOKA請求書2020バックアップ 』 に変更しました。";
    for (const QString& failing : {newer, older, QString()}) {
        SCOPED_TRACE(failing.toStdString());
        TempFolder home;
        settingsFolderWithDatabase(home);
        QDir(newer).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(older + "/kept"));
        platform::setFileFaultHook([&failing](platform::FileOp op) {
            return op == platform::FileOp::Look && platform::faultName() == failing ? EIO : 0;
        });
        const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
        QStringList shown;
        {
            ScriptedDialogs dialogs({6});
            mainwindow::TMIRUSOKA w;
            shown = dialogs.messages();
        }
        EXPECT_EQ(shown.contains(renamed), failing.isEmpty()) << shown.join("|").toStdString();
        EXPECT_EQ(shown.contains(
                      platform::cannotTellLine("フォルダ [ " + failing + " ]", platform::errnoWords(EIO))),
                  !failing.isEmpty())
            << shown.join("|").toStdString();
        EXPECT_EQ(QFileInfo::exists(older + "/kept"), !failing.isEmpty());
        EXPECT_EQ(QFileInfo::exists(newer + "/kept"), failing.isEmpty());
        QDir(newer).removeRecursively();
        QDir(older).removeRecursively();
    }
}

TEST(StartupWindow, TitleAndTextEditorPanel) {
    TempFolder home;
    settingsFolderWithDatabase(home);
    ScriptedDialogs dialogs;
    mainwindow::TMIRUSOKA w;
    EXPECT_TRUE(w.windowTitle().startsWith("MIRUSOKA請求書2020"));
    EXPECT_EQ(w.EditP->palette().color(QPalette::Window), QColor(Qt::yellow));
}

TEST(StartupSettings, LayoutSettingsSetCaptionsAndFlags) {
    TempFolder home;
    const QString folder = settingsFolderWithDatabase(home);
    platform::writeLinesCp932(folder + "PRINT.ixi",
                              {"[利益率]=1", "[ゼロ印字]=1", "[納品書]=納品書(控)", "[品名の変更]=商品名",
                               "[形状]=", "[数量]=数", "[金額]=金額(円)", "[RUI_CHK]=1", "[UTI_CHK]=1",
                               "[HASUU_CHK]= 2 "});
    platform::writeLinesCp932(folder + "SET2.ixi", {"[種別]=2", "[寸法]=0", "[SG_FONT_SIZE]=20"});
    platform::writeLinesCp932(folder + "Tanto.LST", {"山田", "", "佐藤"});
    platform::writeLinesCp932(folder + "Joken.LST", {"様", "殿"});
    ScriptedDialogs dialogs;
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    EXPECT_TRUE(w.RIEKI_FLG);
    EXPECT_TRUE(w.ZERO_PRN);
    EXPECT_TRUE(w.RUI_FLG);
    EXPECT_EQ(w.NOUHIN->text(), "納品書(控)");
    EXPECT_EQ(w.SG1->cells(2, 0), "商品名");
    EXPECT_EQ(w.SG1->cells(4, 0), "形状・寸法");
    EXPECT_EQ(w.SG1->cells(5, 0), "数");
    EXPECT_EQ(w.SG1->cells(9, 0), "金額(円)");
    EXPECT_EQ(w.SG1->cells(11, 0), "利益率");
    EXPECT_EQ(w.SG1->colWidth(1), 20);
    EXPECT_EQ(w.SG1->colWidth(2), 537); // shape column off
    EXPECT_EQ(w.SG1->colWidth(4), -1);
    EXPECT_EQ(w.PRN_S->currentIndex(), 2);
    EXPECT_EQ(w.SG1->defaultRowHeight(), 31);
    EXPECT_EQ(w.KEISYOU->count(), 2);
    EXPECT_EQ(w.Tanto->count(), 3);
    EXPECT_EQ(w.Tanto->itemText(1), "");
    EXPECT_TRUE(w.UTIZEI->isChecked());
    EXPECT_EQ(w.HASUU, 2);
    EXPECT_EQ(w.ComboBox1->currentIndex(), 2);
}

// ---- the layout settings read once for each use -------------------------

const QStringList kLayoutSettings = {"[利益率]=1", "[納品書]=納品書(控)", "[RUI_CHK]=1", "[UTI_CHK]=1",
                                     "[HASUU_CHK]=2"};

// One door operation of PRINT.ixi fails: the nth of kind failing, with
// error. Counts the opens of the file meanwhile, and which of them the
// fault met (0: none).
class LayoutSettingsFault {
public:
    LayoutSettingsFault(platform::FileOp failing, int error, int nth) {
        platform::setFileFaultHook([this, failing, error, nth](platform::FileOp op) {
            if (platform::faultName() != "PRINT.ixi") return 0;
            if (op == platform::FileOp::Open) ++opens;
            if (op != failing || ++seen_ != nth) return 0;
            metAtOpen = opens.load();
            return error;
        });
    }
    ~LayoutSettingsFault() { platform::setFileFaultHook({}); }
    LayoutSettingsFault(const LayoutSettingsFault&) = delete;
    LayoutSettingsFault& operator=(const LayoutSettingsFault&) = delete;
    std::atomic<int> opens{0};
    std::atomic<int> metAtOpen{0};

private:
    std::atomic<int> seen_{0};
};

QString unreadLayoutNotice(const QString& folder, int error) {
    return "設定ファイル [ " + folder + "PRINT.ixi ] を読み込めませんでした。\r\n" +
           platform::errnoWords(error) + "\r\n\r\n既定の値で続けます。このファイルは上書きしません。";
}

struct LayoutFault {
    platform::FileOp failing;
    int error;
    int nth;
};
std::string layoutFaultName(const LayoutFault& f) {
    return std::to_string(int(f.failing)) + " " + std::to_string(f.error) + " #" + std::to_string(f.nth);
}

// Every failure of an open or a read, at each of the first few of them;
// a read the system broke off (EINTR) is made again by the door and fails
// nothing.
QList<LayoutFault> layoutFaults() {
    QList<LayoutFault> faults;
    for (const platform::FileOp failing : {platform::FileOp::Open, platform::FileOp::Read})
        for (const int error : {EIO, EACCES, EPERM, ESTALE, EINTR})
            for (const int nth : {1, 2, 3})
                faults.append({failing, error, nth});
    return faults;
}

// The fault failed the layout settings' read, the first open of the use.
bool failsTheRead(const LayoutFault& f, const LayoutSettingsFault& fault) {
    return fault.metAtOpen == 1 && !(f.failing == platform::FileOp::Read && f.error == EINTR);
}

// The start reads PRINT.ixi once, through its first activation: its
// captions, flags, and the new slip's tax mode and rounding all come from
// that read, whatever a later read would answer. A read that failed is
// said once with its cause, before the new slip takes the defaults, and
// the file keeps its bytes.
TEST(StartupSettings, LayoutSettingsAreReadOnceAndAFailedReadIsSaid) {
    for (const LayoutFault& f : layoutFaults()) {
        SCOPED_TRACE(layoutFaultName(f));
        TempFolder home;
        const QString folder = settingsFolderWithDatabase(home);
        platform::writeLinesCp932(folder + "PRINT.ixi", kLayoutSettings);
        const QByteArray bytes = testing_support::readBytes(folder + "PRINT.ixi");
        ScriptedDialogs dialogs;
        platform::DialogScript::answerByText(
            [](const platform::DialogRequest&) { return std::optional<int>(6); });
        {
            const LayoutSettingsFault fault(f.failing, f.error, f.nth);
            mainwindow::TMIRUSOKA w;
            // Said before the captions and flags are made from the defaults.
            const QStringList toldAtCreation = dialogs.messages();
            w.FormActivate();
            ASSERT_FALSE(w.KIDOU_ERR);
            EXPECT_EQ(fault.opens, 1);
            if (f.nth == 1) {
                EXPECT_EQ(fault.metAtOpen, 1);
            }
            const bool failed = failsTheRead(f, fault);
            const QStringList expected =
                failed ? QStringList{unreadLayoutNotice(folder, f.error)} : QStringList{};
            EXPECT_EQ(toldAtCreation, expected);
            EXPECT_EQ(dialogs.messages(), expected);
            EXPECT_EQ(w.RIEKI_FLG, !failed);
            EXPECT_EQ(w.RUI_FLG, !failed);
            EXPECT_EQ(w.NOUHIN->text(), failed ? "納品書" : "納品書(控)");
            EXPECT_EQ(w.UTIZEI->isChecked(), !failed);
            EXPECT_EQ(w.SOTOZEI->isChecked(), failed);
            EXPECT_EQ(w.HASUU, failed ? 0 : 2);
            EXPECT_EQ(w.ComboBox1->currentIndex(), w.HASUU);
        }
        EXPECT_EQ(testing_support::readBytes(folder + "PRINT.ixi"), bytes);
    }
}

// A new slip the person asks for (白紙, or the one after a save) and the
// sundry customer made anew are actions of their own: each reads PRINT.ixi
// once for itself, says a read that failed before its defaults set the tax
// mode or rounding, and the next action reads it again.
TEST(StartupSettings, EachActionReadsTheLayoutSettingsOnceForItself) {
    const struct {
        const char* name;
        std::function<void(mainwindow::TMIRUSOKA&)> act;
        bool newSlip; // sets the tax mode, and draws the next own number
    } actions[] = {
        {"new slip", [](mainwindow::TMIRUSOKA& w) { w.SpeedButton11Click(nullptr); }, true},
        {"sundry customer",
         [](mainwindow::TMIRUSOKA& w) {
             w.DB->execSQL("DELETE FROM kokyaku WHERE kcode=999");
             w.N96Click();
         },
         false},
    };
    for (const auto& a : actions)
        for (const LayoutFault& f : layoutFaults()) {
            SCOPED_TRACE(std::string(a.name) + " " + layoutFaultName(f));
            window_fixture::StartedWindow w([](const QString& folder) {
                platform::writeLinesCp932(folder + "PRINT.ixi", kLayoutSettings);
            });
            ASSERT_TRUE(w->UTIZEI->isChecked());
            const QByteArray bytes = testing_support::readBytes(w.folder + "PRINT.ixi");
            // A rounding of the person's own, which the action replaces.
            w->ComboBox1->setCurrentIndex(1);
            w->HASUU = 1;
            for (const bool faulty : {true, false}) {
                SCOPED_TRACE(faulty);
                std::optional<LayoutSettingsFault> fault;
                if (faulty) fault.emplace(f.failing, f.error, f.nth);
                ScriptedDialogs dialogs;
                // The rounding as the notice of the failed read finds it.
                std::optional<int> roundingWhenTold;
                platform::DialogScript::answerByText([&](const platform::DialogRequest& box) {
                    if (box.message.contains("PRINT.ixi")) roundingWhenTold = w->HASUU;
                    return std::optional<int>(6);
                });
                a.act(*w.w);
                const bool failed = fault && failsTheRead(f, *fault);
                if (fault) {
                    EXPECT_EQ(fault->opens, 1);
                    if (f.nth == 1) {
                        EXPECT_EQ(fault->metAtOpen, 1);
                    }
                }
                const QStringList told = dialogs.messages().filter("PRINT.ixi");
                EXPECT_EQ(told, failed ? QStringList{unreadLayoutNotice(w.folder, f.error)} : QStringList{});
                // Said before anything was made from the defaults.
                if (failed) {
                    EXPECT_EQ(roundingWhenTold, std::optional<int>(1));
                }
                EXPECT_EQ(w->HASUU, failed ? 0 : 2);
                EXPECT_EQ(w->ComboBox1->currentIndex(), w->HASUU);
                if (a.newSlip) {
                    EXPECT_EQ(w->UTIZEI->isChecked(), !failed);
                }
                w->ComboBox1->setCurrentIndex(1);
                w->HASUU = 1;
            }
            EXPECT_EQ(testing_support::readBytes(w.folder + "PRINT.ixi"), bytes);
        }
}

// The start opens each settings file it reads once, through its first
// activation, on a share as on this computer's own database: every key of
// it comes from that one read.
TEST(StartupSettings, TheStartOpensEachSettingsFileOnce) {
    for (const bool onShare : {false, true}) {
        SCOPED_TRACE(onShare);
        TempFolder home;
        const QString folder = settingsFolderWithDatabase(home);
        if (onShare) {
            sharedDatabase(folder);
            platform::writeLinesCp932(folder + "NETWORK.ixi", {"[NETWORK]=" + folder + "../share/Tamv.tvd",
                                                               "[BUHIN_PATH]=" + folder});
        }
        platform::writeLinesCp932(folder + "PRINT.ixi", kLayoutSettings);
        platform::writeLinesCp932(folder + "SET2.ixi", {"[SG_FONT_SIZE]=12", "[SG1_2_WIDTH]=300"});
        platform::writeLinesCp932(folder + "CNT.ixi", {"[CNT]=4"});
        QHash<QString, int> opens;
        platform::setFileFaultHook([&opens](platform::FileOp op) {
            if (op == platform::FileOp::Open) ++opens[platform::faultName()];
            return 0;
        });
        const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
        ScriptedDialogs dialogs;
        platform::DialogScript::answerByText(
            [](const platform::DialogRequest&) { return std::optional<int>(6); });
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        ASSERT_FALSE(w.KIDOU_ERR);
        EXPECT_EQ(w.DB_PATH, onShare ? folder + "../share/Tamv.tvd" : folder + "Tamv.tvd");
        EXPECT_EQ(opens.value("PRINT.ixi"), 1);
        EXPECT_EQ(opens.value("SET2.ixi"), 1);
        EXPECT_EQ(opens.value("CNT.ixi"), 1);
        EXPECT_EQ(opens.value("NETWORK.ixi"), onShare ? 1 : 0);
        EXPECT_EQ(w.RUN_COUNTER, 4);
        EXPECT_EQ(w.SG1->colWidth(2), 300);
        EXPECT_EQ(w.gridFontSize, 12);
    }
}

TEST(StartupSettings, FontSizeOutsideRangeKeepsDesign) {
    for (const char* size : {"8", "21"}) {
        TempFolder home;
        const QString folder = settingsFolderWithDatabase(home);
        platform::writeLinesCp932(folder + "SET2.ixi", {QString("[SG_FONT_SIZE]=") + size});
        ScriptedDialogs dialogs;
        mainwindow::TMIRUSOKA w;
        EXPECT_EQ(w.SG1->defaultRowHeight(), 20) << size;
        EXPECT_EQ(w.gridFontSize, 0) << size;
    }
}

} // namespace
