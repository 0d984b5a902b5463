// The settings window's commands over the data as a whole, on the real main
// window: registering the fiscal-year start, initialising the database and
// restoring backups the program wrote itself, also on a shared folder.
#include "app/settings_link.h"
#include "maintenance/archive_bytes.h"
#include "maintenance/db_holder.h"
#include "mainwindow/window_fixture.h"
#include "platform/day_number.h"
#include "platform/text_codec.h"
#include "store/backup.h"
#include "store/backup_archive.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <sqlite3.h>
#include <sys/stat.h>

using maintenance::TSetHanyou;
using testing_support::cp932Lines;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::writeBytes;
using window_fixture::StartedWindow;
using window_fixture::value;

namespace {

// The settings window over the started main window, activated.
std::unique_ptr<TSetHanyou> openSettings(StartedWindow& w) {
    auto s = std::make_unique<TSetHanyou>(*w.w, app::settingsLinksOf(*w.w));
    s->show();
    s->FormActivate();
    return s;
}

QString storedStart(const StartedWindow& w) {
    return value(w->CALL_DB_PATH(), "SELECT group_concat(date) FROM kaisi_date");
}

void setStart(const QString& dbPath, int day) {
    store::SqliteDatabase db(dbPath);
    db.execSQL("DELETE FROM kaisi_date");
    db.execSQL("INSERT INTO kaisi_date VALUES(?)", {day});
}

int day(int y, int m, int d) {
    return platform::dayNumber(QDate(y, m, d));
}

// ---------------------------------------------------------------- fiscal year

struct YearCase {
    const char* what;
    int stored; // 0: none
    QDate picked;
    QList<int> answers;
    int expected; // the start stored afterwards
    QStringList messages;
};

const QString kChangeQuestion =
    "途中で変更すると開始残高・請求開始残高の調整が必要になる場合があります。\r\n\r\n変更しますか？";
const QString kFirstNotice = "開始日付は１日からです。\r\n\r\n１日に変更しました。";
const QString kMissingNotice = "会計年度の取得ができませんでした。\r\n\r\n設定を行ってください。";

class FiscalYear : public ::testing::TestWithParam<YearCase> {};

TEST_P(FiscalYear, RegistersTheFirstOfTheMonth) {
    const YearCase& c = GetParam();
    ScriptedDialogs dialogs(c.answers);
    StartedWindow w([&](const QString& folder) { setStart(folder + "Tamv.tvd", c.stored); });
    auto s = openSettings(w);
    s->DTP_BEGIN->setDate(c.picked);
    s->SpeedButton20Click();

    EXPECT_EQ(storedStart(w), QString::number(c.expected));
    EXPECT_EQ(dialogs.messages(), c.messages);
    if (c.expected != c.stored) {
        const QDate start = platform::dateFromDayNumber(c.expected);
        EXPECT_EQ(s->DTP_TXT->text(), start.toString("yyyy/MM/dd"));
        EXPECT_EQ(s->DTP_END->text(), start.addYears(1).addDays(-1).toString("yyyy/MM/dd"));
        EXPECT_FALSE(w->KAISI_NASI);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FiscalYear,
                         ::testing::Values(YearCase{"a picked 15th registers the 1st with its notice",
                                                    day(2019, 4, 1),
                                                    QDate(2020, 4, 15),
                                                    {6, 6, 6},
                                                    day(2020, 4, 1),
                                                    {kChangeQuestion, kFirstNotice, "登録しました。"}},
                                           YearCase{"a picked 1st registers without the notice",
                                                    day(2019, 4, 1),
                                                    QDate(2020, 4, 1),
                                                    {6, 6},
                                                    day(2020, 4, 1),
                                                    {kChangeQuestion, "登録しました。"}},
                                           YearCase{"no start stored asks nothing",
                                                    0,
                                                    QDate(2021, 7, 1),
                                                    {6, 6},
                                                    day(2021, 7, 1),
                                                    {kMissingNotice, "登録しました。"}},
                                           YearCase{"declining the change keeps the start",
                                                    day(2019, 4, 1),
                                                    QDate(2020, 4, 15),
                                                    {7},
                                                    day(2019, 4, 1),
                                                    {kChangeQuestion}}),
                         [](const auto& info) { return testing_support::testNameOf(info.param.what); });

TEST(FiscalYearFailure, ADropThatFailsKeepsTheStart) {
    ScriptedDialogs dialogs({6, 6, 6});
    StartedWindow w([](const QString& folder) { setStart(folder + "Tamv.tvd", day(2019, 4, 1)); });
    auto s = openSettings(w);
    w->DB_CALL()->execSQL("PRAGMA query_only=1");
    s->DTP_BEGIN->setDate(QDate(2020, 4, 1));
    s->SpeedButton20Click();
    w->DB_CALL()->execSQL("PRAGMA query_only=0");
    EXPECT_EQ(storedStart(w), QString::number(day(2019, 4, 1)));
    EXPECT_EQ(dialogs.messages(),
              (QStringList{kChangeQuestion, "SQL Error(002)", "登録できませんでした。(01)"}));
}

// Refuses the insert into kaisi_date, after the old table was dropped.
int refuseStartInsert(void*, int action, const char* table, const char*, const char*, const char*) {
    return action == SQLITE_INSERT && table && QByteArray(table) == "kaisi_date" ? SQLITE_DENY : SQLITE_OK;
}

TEST(FiscalYearFailure, AnInsertThatFailsLeavesTheOldStartNotAnEmptyTable) {
    ScriptedDialogs dialogs({6, 6, 6});
    StartedWindow w([](const QString& folder) { setStart(folder + "Tamv.tvd", day(2019, 4, 1)); });
    auto s = openSettings(w);
    sqlite3_set_authorizer(w->DB_CALL()->handle(), refuseStartInsert, nullptr);
    s->DTP_BEGIN->setDate(QDate(2020, 4, 1));
    s->SpeedButton20Click();
    sqlite3_set_authorizer(w->DB_CALL()->handle(), nullptr, nullptr);
    EXPECT_EQ(storedStart(w), QString::number(day(2019, 4, 1)));
    EXPECT_EQ(dialogs.messages(),
              (QStringList{kChangeQuestion, "SQL Error(002)", "登録できませんでした。(02)"}));
}

TEST(FiscalYearPicker, TypingChangesNothing) {
    ScriptedDialogs dialogs;
    StartedWindow w;
    auto s = openSettings(w);
    const QDate before = s->DTP_BEGIN->date();
    QList<QWidget*> targets{s->DTP_BEGIN};
    for (QLineEdit* e : s->DTP_BEGIN->findChildren<QLineEdit*>())
        targets << e;
    for (QWidget* t : targets) {
        for (const auto& [key, text] : QList<std::pair<int, QString>>{
                 {Qt::Key_2, "2"}, {Qt::Key_Up, ""}, {Qt::Key_Down, ""}, {Qt::Key_Delete, ""}}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QApplication::sendEvent(t, &press);
        }
    }
    EXPECT_EQ(s->DTP_BEGIN->date(), before);
    EXPECT_EQ(s->DTP_BEGIN->width(), 22);
}

// ---------------------------------------------------------------- initialise

QStringList backups(const QString& folder, const QString& kind) {
    return QDir(folder + "BACKUP/").entryList({"MIRUSOKA請求_" + kind + "_*.Tamvbak"}, QDir::Files);
}

int tableCount(const QString& dbPath) {
    return value(dbPath, "SELECT COUNT(*) FROM sqlite_master").toInt();
}

const QString kInitQuestion =
    "データベースを削除します。\r\n\r\n売上・顧客データは全て削除されます。\r\n\r\n実行します。";

TEST(Initialise, BacksUpEmptiesTheFileAndTheNextStartCreatesTheSchema) {
    StartedWindow w;
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(7, '残す伝票')");
    const QString dbPath = w->CALL_DB_PATH();
    {
        ScriptedDialogs dialogs({6, 6, 6});
        auto s = openSettings(w);
        s->SpeedButton22Click();
        EXPECT_EQ(dialogs.messages(),
                  (QStringList{kInitQuestion, "本当に削除しますか？", "請求書を終了します。"}));
        EXPECT_TRUE(s->END_FLG);
        EXPECT_FALSE(s->isVisible());
    }
    EXPECT_TRUE(w->endsWithoutClosing());
    EXPECT_EQ(w->DB_CALL(), nullptr);
    // The file stays, with nothing in it; the backup holds the slip.
    ASSERT_TRUE(QFileInfo::exists(dbPath));
    EXPECT_EQ(tableCount(dbPath), 0);
    const QStringList written = backups(w.folder, "init");
    ASSERT_EQ(written.size(), 1);
    TempFolder unpacked;
    store::DecompressFiles(w.folder + "BACKUP/" + written.first(), unpacked.path());
    EXPECT_EQ(value(unpacked.file("Tamv.tvd"), "SELECT name1 FROM kvo1"), "残す伝票");

    // The next start finds no tables and creates the schema after its questions.
    w.w.reset();
    ScriptedDialogs restart({6, 6});
    mainwindow::TMIRUSOKA again;
    again.FormActivate();
    EXPECT_FALSE(again.endsWithoutClosing());
    EXPECT_EQ(value(dbPath, "SELECT kname1 FROM kokyaku WHERE kcode=999"), "諸口");
}

TEST(Initialise, DecliningEitherQuestionChangesNothing) {
    for (const QList<int>& answers : {QList<int>{7}, QList<int>{6, 7}}) {
        StartedWindow w;
        ScriptedDialogs dialogs(answers);
        auto s = openSettings(w);
        s->SpeedButton22Click();
        EXPECT_NE(w->DB_CALL(), nullptr);
        EXPECT_FALSE(w->endsWithoutClosing());
        EXPECT_TRUE(backups(w.folder, "init").isEmpty());
        EXPECT_GT(tableCount(w->CALL_DB_PATH()), 0);
    }
}

// A settings folder whose database lies in a shared folder beside it.
struct SharedSetup {
    TempFolder share;
    QString dbPath() const { return share.file("Tamv.tvd"); }
    std::function<void(const QString&)> prepare(bool shareParts = false) {
        return [this, shareParts](const QString& folder) {
            window_fixture::createCurrentSchema(dbPath());
            QStringList lines{"[NETWORK]=" + dbPath()};
            if (shareParts) lines << "[BUHIN_PATH]=" + share.path();
            writeBytes(folder + "NETWORK.ixi", cp932Lines(lines));
        };
    }
};

TEST(Initialise, ASharedDatabaseHeldByAnotherInstallationIsLeftWithTheNotice) {
    SharedSetup shared;
    StartedWindow w(shared.prepare());
    ASSERT_EQ(w->CALL_DB_PATH(), shared.dbPath());
    // The banner of the shared database, and the questions.
    maintenance_fixture::DatabaseHolder other(shared.dbPath());
    ScriptedDialogs dialogs({6, 6, 6});
    auto s = openSettings(w);
    s->SpeedButton22Click();
    EXPECT_EQ(dialogs.messages().last(),
              "データベースを初期化できませんでした。\r\n\r\n[ " + shared.dbPath() +
                  " ]\r\n\r\nデータベースを共有している場合は他の接続は閉じてください。\r\n\r\n終了します。");
    EXPECT_TRUE(w->endsWithoutClosing());
    EXPECT_GT(tableCount(shared.dbPath()), 0);
    // The backup took the shared file as a copy.
    EXPECT_EQ(backups(w.folder, "init").size(), 1);
}

// ---------------------------------------------------------------- restore

const QStringList kRestoreQuestions{
    "最初にバックアップを作成します。",
    "バックアップデータをリストア(復旧)します。\r\n\r\n既存のデーは全て削除されます。\r\n\r\n実行しますか？",
    "本当によろしいですか？\r\n\r\n次で、リストアするバックアップファイルを選択してください。"};
const QString kRestored = "完了しました。\r\n\r\nMIRUSOKA請求書2014を再起動してください。";

// The restore's questions, then these boxes.
QStringList restoreMessages(const QStringList& then) {
    return kRestoreQuestions + then;
}

// Writes the program's own backup of the window's folder now.
QString backupNow(StartedWindow& w, const QString& name) {
    const QString path = w.folder + "BACKUP/" + name;
    EXPECT_EQ(w->ADD_COMP_FILES(path), store::BackupResult::Written);
    return path;
}

// The settings window whose file dialog picks archive (cancelled when empty).
std::unique_ptr<TSetHanyou> settingsPicking(StartedWindow& w, const QString& archive,
                                            QString* folderShown = nullptr) {
    auto s = openSettings(w);
    s->OpenDialog1 = [archive, folderShown](const QString& folder, QString& path) {
        if (folderShown) *folderShown = folder;
        path = archive;
        return !archive.isEmpty();
    };
    return s;
}

std::unique_ptr<TSetHanyou> restoreFrom(StartedWindow& w, const QString& archive,
                                        QString* folderShown = nullptr) {
    auto s = settingsPicking(w, archive, folderShown);
    s->SpeedButton23Click();
    return s;
}

TEST(Restore, BringsBackTheBackupAndKeepsRescuedFiles) {
    StartedWindow w;
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(1, '昨日の伝票')");
    writeBytes(w.folder + "SET2.ixi", cp932Lines({"[SG_FONT_SIZE]=12"}));
    const QString archive = backupNow(w, "yesterday.Tamvbak");
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(2, '今日の伝票')");
    writeBytes(w.folder + "SET2.ixi", cp932Lines({"[SG_FONT_SIZE]=9"}));
    for (const char* name : {"救済1.db", "削除2.IDX", "old.db", "OLD.Idx", "keep.txt"})
        writeBytes(w.folder + name, "x");

    ScriptedDialogs dialogs({6, 6, 6, 6});
    QString shownFolder;
    auto s = restoreFrom(w, archive, &shownFolder);
    EXPECT_EQ(dialogs.messages(), restoreMessages({kRestored}));
    EXPECT_EQ(shownFolder, w.folder + "BACKUP/");
    EXPECT_TRUE(w->endsWithoutClosing());
    EXPECT_TRUE(s->END_FLG);

    EXPECT_EQ(value(w.folder + "Tamv.tvd", "SELECT group_concat(name1) FROM kvo1"), "昨日の伝票");
    EXPECT_EQ(readBytes(w.folder + "SET2.ixi"), cp932Lines({"[SG_FONT_SIZE]=12"}));
    for (const char* kept : {"救済1.db", "削除2.IDX", "keep.txt"})
        EXPECT_TRUE(QFileInfo::exists(w.folder + kept)) << kept;
    for (const char* gone : {"old.db", "OLD.Idx"})
        EXPECT_FALSE(QFileInfo::exists(w.folder + gone)) << gone;
    // The state before the restore can itself be restored.
    const QStringList before = backups(w.folder, "restore");
    ASSERT_EQ(before.size(), 1);
    TempFolder unpacked;
    store::DecompressFiles(w.folder + "BACKUP/" + before.first(), unpacked.path());
    EXPECT_EQ(value(unpacked.file("Tamv.tvd"), "SELECT COUNT(*) FROM kvo1"), "2");
    // No staging folder is left behind.
    EXPECT_TRUE(QDir(w.folder).entryList({".restore-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

QByteArray le32(qint32 v) {
    return QByteArray(reinterpret_cast<const char*>(&v), 4);
}

struct RefusedCase {
    const char* what;
    std::function<QByteArray(const QByteArray& good)> bytes;
};

class RefusedArchive : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedArchive, ChangesNothing) {
    StartedWindow w;
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(3, '残る伝票')");
    const QByteArray good = readBytes(backupNow(w, "good.Tamvbak"));
    const QString archive = w.folder + "BACKUP/bad.Tamvbak";
    writeBytes(archive, GetParam().bytes(good));
    writeBytes(w.folder + "old.db", "x");
    ScriptedDialogs dialogs({6, 6, 6, 6, 6});
    auto s = settingsPicking(w, archive);
    const QByteArray dbBefore = readBytes(w.folder + "Tamv.tvd");
    const QStringList before = QDir(w.folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    s->SpeedButton23Click();
    const QStringList shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 5);
    EXPECT_TRUE(shown.at(3).startsWith("リストアできませんでした。\r\n\r\nMIRUSOKA請求書2014を終了します。"));
    EXPECT_EQ(shown.at(4), "リストアできませんでした。\r\n\r\n終了します。");
    EXPECT_EQ(readBytes(w.folder + "Tamv.tvd"), dbBefore);
    EXPECT_EQ(QDir(w.folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), before);
    EXPECT_FALSE(QFileInfo::exists(w.folder + "../x"));
    EXPECT_TRUE(w->endsWithoutClosing());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedArchive,
    ::testing::Values(RefusedCase{"truncated", [](const QByteArray& g) { return g.left(g.size() - 9); }},
                      RefusedCase{"climbing",
                                  [](const QByteArray&) {
                                      return maintenance_fixture::archiveNaming("../x", "[A]=1\r\n");
                                  }},
                      RefusedCase{"absolute",
                                  [](const QByteArray&) {
                                      return maintenance_fixture::archiveNaming("/x", "[A]=1\r\n");
                                  }},
                      RefusedCase{"backslash",
                                  [](const QByteArray&) {
                                      return maintenance_fixture::archiveNaming("a\\b", "[A]=1\r\n");
                                  }},
                      RefusedCase{"no members", [](const QByteArray&) { return le32(0); }},
                      RefusedCase{"empty file", [](const QByteArray&) { return QByteArray(); }}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

TEST(Restore, CancellingTheFileDialogRestoresNothing) {
    StartedWindow w;
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(4, 'そのまま')");
    ScriptedDialogs dialogs({6, 6, 6, 6});
    restoreFrom(w, QString());
    EXPECT_EQ(dialogs.messages().last(), "キャンセルされました。\r\n\r\n終了します。");
    EXPECT_EQ(value(w.folder + "Tamv.tvd", "SELECT name1 FROM kvo1"), "そのまま");
    EXPECT_TRUE(w->endsWithoutClosing());
}

TEST(Restore, IsRefusedWhileAnotherCopyRunsOnTheFolder) {
    StartedWindow w;
    // A second copy of the program in the same folder holds its file.
    store::UsedFolderLock second(w.folder);
    ASSERT_NE(second.take(), store::UsedLockResult::Error);
    ScriptedDialogs dialogs({6});
    restoreFrom(w, w.folder + "BACKUP/none.Tamvbak");
    EXPECT_EQ(dialogs.messages(),
              QStringList{"他の『 MIRUSOKA請求書 』が同じ設定フォルダで起動しています。\r\n\r\n"
                          "終了してからリストアしてください。"});
    EXPECT_NE(w->DB_CALL(), nullptr);
    EXPECT_FALSE(w->endsWithoutClosing());
    EXPECT_TRUE(backups(w.folder, "restore").isEmpty());
    second.release();
}

const QString kNetworkQuestion =
    "バックアップファイルの中にネットワークのデータが存在しますが\r\n\r\nネットワークのデータを復元しますか？"
    "\r\n\r\n"
    "現在、他のユーザーがネットワークデータに接続している場合は終了させてください。";

QString copyQuestion(const QString& folder) {
    return "コピー先は\r\n\r\n[ " + folder +
           " ] です。\r\n\r\n現在のデータは削除されますが\r\n\r\n実行しますか？";
}

ino_t inode(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_ino;
}

QStringList netFiles(const QString& folder) {
    return QDir(folder).entryList({"net_*"}, QDir::Files);
}

TEST(RestoreShared, TheSharedDatabaseAndPartsListsGoBackIntoTheShare) {
    SharedSetup shared;
    StartedWindow w(shared.prepare(true));
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(1, '共有の昨日')");
    writeBytes(shared.share.file("BUHIN1_1.LST"), cp932Lines({"1,,昨日の部品"}));
    const QString archive = backupNow(w, "shared.Tamvbak");
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(2, '共有の今日')");
    writeBytes(shared.share.file("BUHIN1_1.LST"), cp932Lines({"1,,今日の部品"}));
    const ino_t before = inode(shared.dbPath());

    ScriptedDialogs dialogs({6, 6, 6, 6, 6, 6});
    restoreFrom(w, archive);
    EXPECT_EQ(dialogs.messages(),
              restoreMessages({kNetworkQuestion, copyQuestion(shared.share.path()), kRestored}));
    EXPECT_EQ(value(shared.dbPath(), "SELECT group_concat(name1) FROM kvo1"), "共有の昨日");
    EXPECT_EQ(readBytes(shared.share.file("BUHIN1_1.LST")), cp932Lines({"1,,昨日の部品"}));
    // The same file, written in place.
    EXPECT_EQ(inode(shared.dbPath()), before);
    EXPECT_TRUE(netFiles(w.folder).isEmpty());
}

TEST(RestoreShared, AnArchiveOfAnotherShareCopiesNothing) {
    SharedSetup shared;
    StartedWindow w(shared.prepare());
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(1, 'ここの伝票')");
    // An archive written by an installation on another share.
    TempFolder elsewhere;
    {
        TempFolder otherHome;
        writeBytes(otherHome.file("NETWORK.ixi"), cp932Lines({"[NETWORK]=" + elsewhere.file("Tamv.tvd")}));
        window_fixture::createCurrentSchema(elsewhere.file("Tamv.tvd"));
        store::SqliteDatabase(elsewhere.file("Tamv.tvd"))
            .execSQL("INSERT INTO kvo1(num, name1) VALUES(9, 'よそ')");
        window_fixture::createCurrentSchema(otherHome.file("Tamv.tvd"));
        ASSERT_EQ(store::ADD_COMP_FILES({otherHome.path(), elsewhere.file("Tamv.tvd"), ""},
                                        w.folder + "BACKUP/other.Tamvbak"),
                  store::BackupResult::Written);
    }
    ScriptedDialogs dialogs({6, 6, 6, 6, 6, 6});
    restoreFrom(w, w.folder + "BACKUP/other.Tamvbak");
    EXPECT_EQ(dialogs.messages(),
              restoreMessages({kNetworkQuestion, copyQuestion(elsewhere.path()), kRestored}));
    // Neither this share nor the other one was written.
    EXPECT_EQ(value(shared.dbPath(), "SELECT group_concat(name1) FROM kvo1"), "ここの伝票");
    EXPECT_EQ(value(elsewhere.file("Tamv.tvd"), "SELECT group_concat(name1) FROM kvo1"), "よそ");
    EXPECT_EQ(netFiles(w.folder), QStringList{"net_Tamv.tvd"});
}

TEST(RestoreShared, ABusyShareIsLeftAsItWasWithTheNotice) {
    SharedSetup shared;
    StartedWindow w(shared.prepare());
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(1, '昨日')");
    const QString archive = backupNow(w, "shared.Tamvbak");
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(2, '今日')");
    maintenance_fixture::DatabaseHolder other(shared.dbPath());

    ScriptedDialogs dialogs({6, 6, 6, 6, 6, 6, 6});
    restoreFrom(w, archive);
    const QStringList shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 7);
    EXPECT_EQ(shown.at(5), "ネットワークの[ Tamv.tvd ]をリストアできませんでした。\r\n\r\n"
                           "『 書き込み禁止 』又は『 他のユーザーが接続 』していないか、確認してください。");
    EXPECT_EQ(shown.at(6), kRestored);
    EXPECT_EQ(value(shared.dbPath(), "SELECT group_concat(name1) FROM kvo1"), "昨日,今日");
    EXPECT_TRUE(netFiles(w.folder).isEmpty());
}

TEST(RestoreShared, ALocalInstallationLeavesTheNetworkFilesAndWarns) {
    SharedSetup shared;
    QByteArray archive;
    {
        StartedWindow sharedWindow(shared.prepare());
        archive = readBytes(backupNow(sharedWindow, "shared.Tamvbak"));
    }
    StartedWindow w;
    const QString local = w.folder + "BACKUP/shared.Tamvbak";
    writeBytes(local, archive);
    // The archive's "NETWORK.ixi" names the share, which this copy does not use.
    ScriptedDialogs dialogs({6, 6, 6, 6, 6, 6});
    restoreFrom(w, local);
    EXPECT_EQ(dialogs.messages(),
              restoreMessages({kNetworkQuestion, copyQuestion(shared.share.path()), kRestored}));
    EXPECT_EQ(netFiles(w.folder), QStringList{"net_Tamv.tvd"});
}

} // namespace
