// The settings window's commands over the data as a whole, on the real main
// window: registering the fiscal-year start and initialising the database,
// also on a shared folder (the restore has its own file).
#include "app/settings_link.h"
#include "maintenance/data_commands_fixture.h"
#include "maintenance/data_maintenance.h"
#include "maintenance/db_holder.h"
#include "mainwindow/window_fixture.h"
#include "platform/day_number.h"
#include "platform/file_faults.h"
#include "platform/look.h"
#include "store/backup.h"
#include "store/backup_archive.h"
#include "store/engine_moment.h"
#include "store/planted_files.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <sqlite3.h>
#include <unistd.h>

using data_commands_fixture::backups;
using data_commands_fixture::day;
using data_commands_fixture::openSettings;
using data_commands_fixture::SharedSetup;
using maintenance::TSetHanyou;
using testing_support::cp932Lines;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::writeBytes;
using window_fixture::StartedWindow;
using window_fixture::value;

namespace {

QString storedStart(const StartedWindow& w) {
    return value(w->CALL_DB_PATH(), "SELECT group_concat(date) FROM kaisi_date");
}

void setStart(const QString& dbPath, int day) {
    store::SqliteDatabase db(dbPath);
    db.execSQL("DELETE FROM kaisi_date");
    db.execSQL("INSERT INTO kaisi_date VALUES(?)", {day});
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
void PrintTo(const YearCase& c, std::ostream* os) {
    *os << c.what;
}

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
              (QStringList{kChangeQuestion, "SQL Error(002)\r\n\r\n読み取り専用のため書き込めません。",
                           "登録できませんでした。(01)"}));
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

// The stored start that could not be read (a file another user put beside
// the database for that read) is no start "not stored": its box names the
// file, and nothing is replaced without the question.
TEST(FiscalYearFailure, AStartThatCannotBeReadIsNotReplaced) {
    ScriptedDialogs dialogs({6});
    StartedWindow w([](const QString& folder) { setStart(folder + "Tamv.tvd", day(2019, 4, 1)); });
    auto s = openSettings(w);
    testing_support::JournalRefusedForOneRead refused(w->DB_PATH, "SELECT MAX(id) AS num");
    refused.moment.watch(w->DB_CALL()->handle());
    s->DTP_BEGIN->setDate(QDate(2020, 4, 1));
    s->SpeedButton20Click();
    ASSERT_TRUE(refused.moment.acted());
    EXPECT_EQ(dialogs.messages(), QStringList{store::sqlErrorNotice("SQL Error(001)", refused.cause)});
    EXPECT_EQ(storedStart(w), QString::number(day(2019, 4, 1)));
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

// Two initialises within one minute leave two backups: the first holds
// the slips, the second the emptied database.
TEST(Initialise, TwoWithinTheMinuteLeaveTwoBackups) {
    const QDateTime at(QDate(2026, 7, 8), QTime(9, 10, 11));
    StartedWindow w;
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(7, '残す伝票')");
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            w.w.reset();
            ScriptedDialogs restart({6, 6});
            w.w = std::make_unique<mainwindow::TMIRUSOKA>();
            w->FormActivate();
        }
        // The emptied database has no fiscal-year start: one notice more.
        ScriptedDialogs dialogs(round == 0 ? QList<int>{6, 6, 6} : QList<int>{6, 6, 6, 6});
        auto s = openSettings(w);
        s->backupClock = [at] { return at; };
        s->SpeedButton22Click();
        EXPECT_EQ(dialogs.messages().last(), "請求書を終了します。");
    }
    const QString folder = w.folder + "BACKUP/";
    const QStringList written = backups(w.folder, "init");
    EXPECT_EQ(written, (QStringList{"MIRUSOKA請求_init_2026年07月08日09時10分.Tamvbak",
                                    "MIRUSOKA請求_init_2026年07月08日09時10分11秒.Tamvbak"}));
    for (const auto& [name, slips] : {std::pair{written.value(0), "1"}, std::pair{written.value(1), "0"}}) {
        EXPECT_EQ(testing_support::fileMode(folder + name), 0600);
        TempFolder unpacked;
        store::DecompressFiles(folder + name, unpacked.path());
        EXPECT_EQ(value(unpacked.file("Tamv.tvd"), "SELECT COUNT(*) FROM kvo1"), slips);
    }
}

// A file another user put beside the database, met as the settings window
// reads the fiscal year: its one box names the file, and no notice of a
// table or a year not set follows it.
TEST(SettingsOpen, ARefusedFileBesideTheDatabaseIsTheOneNotice) {
    for (const testing_support::RefusedJournal kind : testing_support::refusedJournalKinds()) {
        SCOPED_TRACE(testing::PrintToString(kind));
        StartedWindow w;
        const QString refused =
            testing_support::refusedReadBox(testing_support::plantRefusedJournal(w->CALL_DB_PATH(), kind));
        ScriptedDialogs dialogs({6});
        auto s = openSettings(w);
        EXPECT_EQ(dialogs.shown(), QStringList{"確認|" + refused});
        EXPECT_FALSE(s->KAISI_NASI);
        testing_support::removeRefusedJournal(w->CALL_DB_PATH());
    }
}

// A file another user put beside the database before 初期化: its backup's
// copy is refused and names the file; the end of the program says no more
// than that the backup was not made, nothing is emptied.
TEST(Initialise, ARefusedFileStopsTheBackupAndIsTheCauseSaid) {
    for (const testing_support::RefusedJournal kind : testing_support::refusedJournalKinds()) {
        SCOPED_TRACE(testing::PrintToString(kind));
        StartedWindow w;
        w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(7, '残す伝票')");
        const QString dbPath = w->CALL_DB_PATH();
        ScriptedDialogs dialogs({6, 6, 6, 6});
        auto s = openSettings(w);
        const QString cause = testing_support::plantRefusedJournal(dbPath, kind);
        s->SpeedButton22Click();
        EXPECT_EQ(dialogs.messages(),
                  (QStringList{kInitQuestion, "本当に削除しますか？",
                               "[ Tamv.tvd ] のバックアップができませんでした。\r\n\r\n" + cause,
                               "バックアップができませんでした。\r\n\r\n終了します。"}));
        EXPECT_TRUE(s->END_FLG);
        testing_support::removeRefusedJournal(dbPath);
        EXPECT_EQ(value(dbPath, "SELECT name1 FROM kvo1 WHERE num=7"), "残す伝票");
        EXPECT_TRUE(backups(w.folder, "init").isEmpty());
    }
}

// A file another user put beside the database after 初期化's backup: the
// emptying stops, the file keeps every table, and the cause is the file,
// in the layer's words.
TEST(Initialise, ARefusedFileMetWhileEmptyingIsItsCause) {
    for (const testing_support::RefusedJournal kind : testing_support::refusedJournalKinds()) {
        SCOPED_TRACE(testing::PrintToString(kind));
        TempFolder home;
        const QString db = home.file("Tamv.tvd");
        window_fixture::createCurrentSchema(db);
        QString cause;
        const maintenance::Initialised r = maintenance::initialiseDatabase(db, {}, [&] {
            cause = testing_support::plantRefusedJournal(db, kind);
            return true;
        });
        EXPECT_EQ(r.result, maintenance::InitialiseResult::Failed);
        EXPECT_EQ(r.cause, cause);
        testing_support::removeRefusedJournal(db);
        EXPECT_GT(tableCount(db), 0);
        EXPECT_FALSE(QFileInfo::exists(home.file("__BUSY__")));
    }
}

// The same through the window: its last box names that file, not other
// connections. (A folder there the backup's own check already refuses.)
TEST(Initialise, ARefusedFileMetWhileEmptyingIsNamedAsTheCause) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs a file of another user";
    StartedWindow w;
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(7, '残す伝票')");
    const QString dbPath = w->CALL_DB_PATH();
    maintenance::SettingsLinks links = app::settingsLinksOf(*w.w);
    QString cause;
    const auto backup = links.writeBackup;
    links.writeBackup = [&](const store::ArchiveNames& names, QString* written) {
        const store::BackupResult r = backup(names, written);
        cause =
            testing_support::plantRefusedJournal(dbPath, testing_support::RefusedJournal::StrangersJournal);
        return r;
    };
    ScriptedDialogs dialogs({6, 6, 6});
    auto s = std::make_unique<TSetHanyou>(*w.w, links);
    s->show();
    s->FormActivate();
    s->SpeedButton22Click();
    ASSERT_FALSE(cause.isEmpty());
    EXPECT_EQ(dialogs.messages(), (QStringList{kInitQuestion, "本当に削除しますか？",
                                               "データベースを初期化できませんでした。\r\n\r\n[ " + dbPath +
                                                   " ]\r\n\r\n" + cause + "\r\n\r\n終了します。"}));
    EXPECT_TRUE(s->END_FLG);
    testing_support::removeRefusedJournal(dbPath);
    EXPECT_EQ(value(dbPath, "SELECT name1 FROM kvo1 WHERE num=7"), "残す伝票");
    EXPECT_EQ(backups(w.folder, "init").size(), 1);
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
    EXPECT_TRUE(w->endsOfferingSave());
    EXPECT_GT(tableCount(shared.dbPath()), 0);
    // The backup took the shared file as a copy.
    EXPECT_EQ(backups(w.folder, "init").size(), 1);
}

// ---------------------------------------------------------------- 初期化, then the restore of its archive

const QString kRestoredNotice = "完了しました。\r\n\r\nMIRUSOKA請求書2014を再起動してください。";

struct RoundTripCase {
    const char* what;
    std::function<void(const QString& folder)> beside; // what the folder holds besides, before the start
    bool emptied;                                      // 初期化 went ahead
    QStringList notices;                               // between the questions and the last notice
    QString last;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.what;
}

class InitialiseThenRestore : public ::testing::TestWithParam<RoundTripCase> {};

void writeDatabase(const QString& path, const QString& slip) {
    window_fixture::createCurrentSchema(path);
    store::SqliteDatabase(path).execSQL("INSERT INTO kvo1(num, name1) VALUES(1, ?)", {slip});
}

// 初期化 relies only on an archive its restore takes: it empties the
// database and the restore of its own archive brings the slips back, the
// files a person keeps beside untouched; or it stops before anything went.
TEST_P(InitialiseThenRestore, RestoresOrStopsBeforeAnythingWent) {
    const RoundTripCase& c = GetParam();
    StartedWindow w(c.beside);
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(7, '残す伝票')");
    const QString db = w->CALL_DB_PATH();
    // The settings window tidies the class-name lists as it opens.
    openSettings(w);
    const QStringList before = data_commands_fixture::folderState(w.folder);
    {
        ScriptedDialogs dialogs(QList<int>(3 + c.notices.size(), 6));
        openSettings(w)->SpeedButton22Click();
        const QStringList expected =
            QStringList{kInitQuestion, "本当に削除しますか？"} + c.notices + QStringList{c.last};
        EXPECT_EQ(dialogs.messages(), expected);
    }
    if (!c.emptied) {
        EXPECT_EQ(data_commands_fixture::folderState(w.folder), before);
        EXPECT_TRUE(backups(w.folder, "init").isEmpty());
        EXPECT_EQ(value(db, "SELECT name1 FROM kvo1 WHERE num=7"), "残す伝票");
        EXPECT_TRUE(w->endsOfferingSave());
        return;
    }
    EXPECT_EQ(tableCount(db), 0);
    const QStringList written = backups(w.folder, "init");
    ASSERT_EQ(written.size(), 1);
    w.w.reset();
    {
        // The emptied database is made anew.
        ScriptedDialogs restart({6, 6});
        w.w = std::make_unique<mainwindow::TMIRUSOKA>();
        w->FormActivate();
    }
    {
        // The restore's own backup leaves the same files out, with the same notice.
        ScriptedDialogs dialogs({6, 6, 6, 6, 6, 6});
        auto s = openSettings(w);
        s->OpenDialog1 = [&](const QString&, QString& path) {
            path = w.folder + "BACKUP/" + written.first();
            return true;
        };
        s->SpeedButton23Click();
        EXPECT_EQ(dialogs.messages().at(2), c.notices.value(0));
        EXPECT_EQ(dialogs.messages().last(), kRestoredNotice) << dialogs.messages().join(" | ").toStdString();
    }
    EXPECT_EQ(value(db, "SELECT name1 FROM kvo1 WHERE num=7"), "残す伝票");
    // Every file a person keeps there is there as it was; the database, the
    // locks of the running copy and the start's mark are the program's.
    static const QRegularExpression programs(
        "^(Tamv\\.tvd|USED_TIME\\.ixi|KIDOU_CHK) [0-7]+ [0-9a-f]{32}$|^__USED__");
    QStringList after = data_commands_fixture::folderState(w.folder);
    QStringList was = before;
    for (QStringList* state : {&after, &was})
        state->removeIf([](const QString& entry) { return programs.match(entry).hasMatch(); });
    EXPECT_EQ(after, was);
}

const QString kLeftOut = "次のファイルはリストアできないため、バックアップに入れませんでした。\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, InitialiseThenRestore,
    ::testing::Values(
        RoundTripCase{"a case twin of the database beside it",
                      [](const QString& folder) { writeDatabase(folder + "tamv.tvd", "二つ目"); },
                      true,
                      {kLeftOut + "ファイル名 [ tamv.tvd ] と [ Tamv.tvd ] は大文字と小文字だけが違います。"},
                      "請求書を終了します。"},
        RoundTripCase{"look-alikes of the database and a settings file too large",
                      [](const QString& folder) {
                          writeDatabase(folder + "Tamv.tvd ", "空白付き");
                          writeBytes(folder + "Tamv.tvd.", "点付き");
                          writeDatabase(folder + "ＴＡＭＶ．ＴＶＤ", "全角");
                          QFile bomb(folder + "bomb.ixi");
                          ASSERT_TRUE(bomb.open(QIODevice::WriteOnly));
                          ASSERT_TRUE(bomb.resize(store::kMaxSettingsMemberBytes + 1));
                      },
                      true,
                      {kLeftOut + "[ bomb.ixi ] は設定やリストのファイルとしては大きすぎます。\r\n"
                                  "ファイル名 [ Tamv.tvd  ] と [ Tamv.tvd ] は見分けのつかない名前です。\r\n"
                                  "ファイル名 [ Tamv.tvd. ] と [ Tamv.tvd ] は見分けのつかない名前です。"},
                      "請求書を終了します。"},
        // What the restore keeps for itself, in any case, it refuses: the
        // backup leaves such a file out, named.
        RoundTripCase{"a file named as the restore's own in another case",
                      [](const QString& folder) { writeBytes(folder + ".Restore-Notes.ixi", "メモ"); },
                      true,
                      {kLeftOut + "ファイル名 [ .Restore-Notes.ixi ] "
                                  "はこのプログラムがリストアのために使う名前のため、使えません。"},
                      "請求書を終了します。"},
        RoundTripCase{"the database in use named as a case twin",
                      [](const QString& folder) {
                          writeDatabase(folder + "tamv.tvd", "使用中");
                          writeBytes(folder + "NETWORK.ixi",
                                     cp932Lines({"[NETWORK]=" + folder + "tamv.tvd"}));
                      },
                      false,
                      {"[ tamv.tvd ] のバックアップができませんでした。\r\n\r\n"
                       "ファイル名 [ tamv.tvd ] と [ Tamv.tvd ] は大文字と小文字だけが違います。"},
                      "バックアップができませんでした。\r\n\r\n"
                      "データベースを共有している場合は、他の接続は閉じてください。\r\n\r\n終了します。"}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

// The backup a restore or 初期化 writes first is read back before anything
// is replaced. A read of it that fails says so with the archive and the
// system's cause, once, never as an archive that ends early nor with
// advice about other connections; nothing is replaced.
TEST(DataCommands, ABackupThatCannotBeReadBackIsSaidWithItsCause) {
    for (const int error : {ESTALE, EIO})
        for (const bool restore : {true, false}) {
            SCOPED_TRACE(testing::Message() << error << (restore ? " restore" : " 初期化"));
            StartedWindow w;
            w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(3, '残る伝票')");
            const QByteArray before = readBytes(w.folder + "Tamv.tvd");
            QString read;
            platform::setFileFaultHook([&](platform::FileOp op) {
                const QString name = platform::faultName();
                if (op != platform::FileOp::Read || !read.isEmpty() || !name.startsWith("MIRUSOKA請求_") ||
                    !name.endsWith(".Tamvbak"))
                    return 0;
                read = name;
                return error;
            });
            const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
            ScriptedDialogs dialogs(QList<int>(restore ? 2 : 4, 6));
            auto s = openSettings(w);
            if (restore)
                s->SpeedButton23Click();
            else
                s->SpeedButton22Click();
            ASSERT_FALSE(read.isEmpty());
            const QString unread = "バックアップファイルを読み込めませんでした。\r\n\r\n[ " + w.folder +
                                   "BACKUP/" + read + " ]\r\n" + platform::errnoWords(error);
            EXPECT_EQ(
                dialogs.messages(),
                (restore
                     ? QStringList{"最初にバックアップを作成します。",
                                   "バックアップができませんでした。\r\n\r\n" + unread +
                                       "\r\n\r\n終了します。"}
                     : QStringList{"データベースを削除します。\r\n\r\n売上・顧客データは全て削除されます。"
                                   "\r\n\r\n実行します。",
                                   "本当に削除しますか？",
                                   "バックアップファイルをリストアできないため、データベースは削除しません。"
                                   "\r\n\r\n" +
                                       unread,
                                   "バックアップができませんでした。\r\n\r\n終了します。"}));
            EXPECT_EQ(readBytes(w.folder + "Tamv.tvd"), before);
        }
}

} // namespace
