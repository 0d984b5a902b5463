// The settings window's restore on the real main window: backups the
// program wrote itself, archives it refuses whole, also on a shared folder.
#include "app/settings_link.h"
#include "controls/string_grid.h"
#include "first_failure.h"
#include "lock_held_elsewhere.h"
#include "maintenance/archive_bytes.h"
#include "maintenance/data_commands_fixture.h"
#include "maintenance/db_holder.h"
#include "maintenance/proxy_settings.h"
#include "mainwindow/window_fixture.h"
#include "platform/day_number.h"
#include "platform/file_faults.h"
#include "store/archive_members.h"
#include "store/backup.h"
#include "store/backup_archive.h"
#include "store/copy_registration.h"
#include "store/lock_directory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <algorithm>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

using data_commands_fixture::backups;
using data_commands_fixture::day;
using data_commands_fixture::folderState;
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
    EXPECT_EQ(w->ADD_COMP_FILES(store::onlyName(path)), store::BackupResult::Written);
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

// The same, noting the folder's state as the pick finds it (after the
// restore's own backup).
std::unique_ptr<TSetHanyou> settingsNotingState(StartedWindow& w, const QString& archive,
                                                QStringList* before) {
    auto s = openSettings(w);
    s->OpenDialog1 = [&w, archive, before](const QString&, QString& path) {
        *before = folderState(w.folder);
        path = archive;
        return true;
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
    const char* reason; // in the notice after the restore's failure text
};

// A database file of the program's shape, as bytes.
QByteArray programDatabase(const std::function<void(store::SqliteDatabase&)>& fill = nullptr) {
    TempFolder dir;
    window_fixture::createCurrentSchema(dir.file("Tamv.tvd"));
    if (fill) {
        store::SqliteDatabase db(dir.file("Tamv.tvd"));
        fill(db);
    }
    return readBytes(dir.file("Tamv.tvd"));
}

QByteArray damagedDatabase() {
    QByteArray bytes = programDatabase([](store::SqliteDatabase& db) {
        db.execSQL("BEGIN");
        for (int i = 1; i <= 2000; ++i)
            db.execSQL("INSERT INTO kvo1(num, name1) VALUES(?, ?)", {i, QString(40, QChar(u'壊'))});
        db.execSQL("COMMIT");
    });
    // Pages in the middle of the slip table overwritten.
    for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 8192; ++i)
        bytes[i] = char(i * 37);
    return bytes;
}

// The program's database with a trigger that loops without end whenever
// the fiscal-year start is written, as the start's check writes a start
// that is not the 1st of its month.
QByteArray endlessTriggerDatabase() {
    return programDatabase([](store::SqliteDatabase& db) {
        db.execSQL("UPDATE kaisi_date SET date=?", {day(2020, 4, 15)});
        db.execSQL(
            "CREATE TRIGGER loop AFTER UPDATE ON kaisi_date BEGIN SELECT COUNT(*) FROM (WITH RECURSIVE "
            "c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c); END");
    });
}

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.what;
}

class RefusedArchive : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedArchive, ChangesNothing) {
    StartedWindow w;
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(3, '残る伝票')");
    // Numbered and read through already: the next start has nothing to say.
    w->DB_CALL()->execSQL("INSERT INTO kvo_bangou VALUES(4, 'dummy')");
    writeBytes(w.folder + "KIDOU_CHK", "1");
    const QByteArray good = readBytes(backupNow(w, "good.Tamvbak"));
    const QString archive = w.folder + "BACKUP/bad.Tamvbak";
    writeBytes(archive, GetParam().bytes(good));
    writeBytes(w.folder + "old.db", "x");
    writeBytes(w.folder + "PROXY.ixi", cp932Lines({"[URL]=proxy.example", "[PASSWORD]=secret"}));
    QFile::setPermissions(w.folder + "PROXY.ixi", QFile::ReadOwner | QFile::WriteOwner);
    ScriptedDialogs dialogs({6, 6, 6, 6});
    auto s = settingsPicking(w, archive);
    const QByteArray dbBefore = readBytes(w.folder + "Tamv.tvd");
    const QStringList before = folderState(w.folder);
    s->SpeedButton23Click();
    const QStringList shown = dialogs.messages();
    // The refusal says the end too: nothing after it says the restore failed again.
    ASSERT_EQ(shown.size(), 4) << shown.join(" | ").toStdString();
    const QString failed = "リストアできませんでした。\r\n\r\nMIRUSOKA請求書2014を終了します。\r\n\r\n";
    EXPECT_TRUE(shown.at(3).startsWith(failed)) << shown.at(3).toStdString();
    EXPECT_TRUE(shown.at(3).contains(QString::fromUtf8(GetParam().reason))) << shown.at(3).toStdString();
    EXPECT_TRUE(shown.at(3).endsWith("\r\n\r\nデータは変更していません。")) << shown.at(3).toStdString();
    EXPECT_EQ(readBytes(w.folder + "Tamv.tvd"), dbBefore);
    EXPECT_EQ(folderState(w.folder), before);
    EXPECT_FALSE(QFileInfo::exists(w.folder + "../x"));
    EXPECT_TRUE(w->endsOfferingSave());
    // The next start opens the database it had.
    w.w.reset();
    ScriptedDialogs restart;
    mainwindow::TMIRUSOKA again;
    again.FormActivate();
    EXPECT_FALSE(again.endsWithoutClosing());
    EXPECT_EQ(value(w.folder + "Tamv.tvd", "SELECT name1 FROM kvo1"), "残る伝票");
}

using maintenance_fixture::archiveOf;

// An archive of the program's database after one statement.
std::function<QByteArray(const QByteArray&)> databaseAfter(const char* sql) {
    return [sql](const QByteArray&) {
        return archiveOf(
            {{"Tamv.tvd", programDatabase([sql](store::SqliteDatabase& db) { db.execSQL(sql); })}});
    };
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedArchive,
    ::testing::Values(
        RefusedCase{"truncated", [](const QByteArray& g) { return g.left(g.size() - 9); },
                    "途中で終わっています"},
        RefusedCase{"climbing",
                    [](const QByteArray&) { return maintenance_fixture::archiveNaming("../x", "[A]=1\r\n"); },
                    "[ ../x ] は使えません"},
        RefusedCase{"absolute",
                    [](const QByteArray&) { return maintenance_fixture::archiveNaming("/x", "[A]=1\r\n"); },
                    "[ /x ] は使えません"},
        RefusedCase{"backslash",
                    [](const QByteArray&) { return maintenance_fixture::archiveNaming("a\\b", "[A]=1\r\n"); },
                    "は使えません"},
        RefusedCase{"no members", [](const QByteArray&) { return le32(0); }, "ファイル数が不正です"},
        RefusedCase{"empty file", [](const QByteArray&) { return QByteArray(); }, "途中で終わっています"},
        RefusedCase{"a member named like a folder of the settings folder",
                    [](const QByteArray&) {
                        return archiveOf({{"Tamv.tvd", programDatabase()}, {"BACKUP", "[A]=1\r\n"}});
                    },
                    "BACKUP ] はファイルではないため書き込めません"},
        RefusedCase{"a text file as the database",
                    [](const QByteArray&) {
                        return archiveOf({{"Tamv.tvd", cp932Lines({"これはデータベースではありません"})}});
                    },
                    "[ Tamv.tvd ] はデータベースとして読めませんでした"},
        // 1 GiB of them is refused the same way; a few MB show it.
        RefusedCase{"zeros as the database",
                    [](const QByteArray&) {
                        return archiveOf({{"Tamv.tvd", QByteArray(4 << 20, '\0')}});
                    },
                    "[ Tamv.tvd ] はデータベースとして読めませんでした"},
        RefusedCase{"a damaged database",
                    [](const QByteArray&) {
                        return archiveOf({{"Tamv.tvd", damagedDatabase()}});
                    },
                    "[ Tamv.tvd ] "},
        RefusedCase{"a database of another program",
                    [](const QByteArray&) {
                        TempFolder dir;
                        store::SqliteDatabase(dir.file("x.tvd")).execSQL("CREATE TABLE other(a)");
                        return archiveOf({{"Tamv.tvd", readBytes(dir.file("x.tvd"))}});
                    },
                    "「kvo1」テーブルが見つかりませんでした。"},
        RefusedCase{"no database",
                    [](const QByteArray&) {
                        return archiveOf({{"PRINT.ixi", cp932Lines({"[A]=1"})}});
                    },
                    "データベース [ Tamv.tvd ] がありません。"},
        // What the next start would refuse, or another's code in the file.
        RefusedCase{"a trigger that loops without end",
                    [](const QByteArray&) {
                        return archiveOf({{"Tamv.tvd", endlessTriggerDatabase()}});
                    },
                    "[ Tamv.tvd ] には請求書が作成しないトリガー「loop」があります。"},
        RefusedCase{"a view", databaseAfter("CREATE VIEW v AS SELECT * FROM kvo1"),
                    "[ Tamv.tvd ] には請求書が作成しないビュー「v」があります。"},
        RefusedCase{
            "a customer code past the range", databaseAfter("INSERT INTO kokyaku(kcode) VALUES(2147483648)"),
            "[ Tamv.tvd ] は起動時のチェックを通りません。\r\n「kokyaku」テーブルの顧客№が不正です。"},
        RefusedCase{
            "a slip number past the range", databaseAfter("INSERT INTO kvo1(num) VALUES(2147483648)"),
            "[ Tamv.tvd ] は起動時のチェックを通りません。\r\n「kvo1」テーブルの請求伝票№が不正です。"},
        RefusedCase{"a counter past the range",
                    databaseAfter("INSERT INTO kvo_bangou VALUES(2147483648, 'dummy')"),
                    "「set_sequence」テーブルのデータを取得できませんでした。"},
        // An installation that never had a database of its own archives
        // the shared one's copy alone: that copy is checked the same way.
        RefusedCase{"only a damaged copy of a shared database",
                    [](const QByteArray&) {
                        return archiveOf({{"NETWORK.ixi", cp932Lines({"[NETWORK]=/share/Tamv.tvd"})},
                                          {"net_Tamv.tvd", damagedDatabase()}});
                    },
                    "[ net_Tamv.tvd ] "},
        RefusedCase{"only a copy of a shared database with a trigger",
                    [](const QByteArray&) {
                        return archiveOf({{"net_Tamv.tvd", endlessTriggerDatabase()}});
                    },
                    "[ net_Tamv.tvd ] には請求書が作成しないトリガー「loop」があります。"},
        RefusedCase{"neither a database nor the copy of one",
                    [](const QByteArray&) {
                        return archiveOf({{"net_BUHIN1_1.LST", cp932Lines({"1,,部品"})}});
                    },
                    "データベース [ Tamv.tvd ] がありません。"},
        // Names that read as the database's: a second database no start opens.
        RefusedCase{"a database with a trailing space",
                    [](const QByteArray&) {
                        return archiveOf({{"Tamv.tvd", programDatabase()}, {"Tamv.tvd ", programDatabase()}});
                    },
                    "ファイル名 [ Tamv.tvd  ] と [ Tamv.tvd ] は見分けのつかない名前です。"},
        RefusedCase{"a database with a trailing dot",
                    [](const QByteArray&) {
                        return archiveOf({{"Tamv.tvd", programDatabase()}, {"Tamv.tvd.", programDatabase()}});
                    },
                    "ファイル名 [ Tamv.tvd. ] と [ Tamv.tvd ] は見分けのつかない名前です。"},
        RefusedCase{
            "a database in full-width letters",
            [](const QByteArray&) {
                return archiveOf({{"Tamv.tvd", programDatabase()}, {"ＴＡＭＶ．ＴＶＤ", programDatabase()}});
            },
            "ファイル名 [ ＴＡＭＶ．ＴＶＤ ] と [ Tamv.tvd ] は見分けのつかない名前です。"},
        RefusedCase{"the database in another case beside it",
                    [](const QByteArray&) {
                        return archiveOf({{"Tamv.tvd", programDatabase()}, {"tamv.tvd", programDatabase()}});
                    },
                    "ファイル名 [ tamv.tvd ] と [ Tamv.tvd ] は大文字と小文字だけが違います。"},
        // A few MB that inflate to more than any settings file holds.
        RefusedCase{"a settings file larger than any",
                    [](const QByteArray&) {
                        return archiveOf(
                            {{"Tamv.tvd", programDatabase()},
                             {"bomb.ixi", QByteArray(store::kMaxSettingsMemberBytes + 1, '\0')}});
                    },
                    "[ bomb.ixi ] は設定やリストのファイルとしては大きすぎます。"},
        RefusedCase{"a member named like the restore's own files",
                    [](const QByteArray&) {
                        return archiveOf({{"Tamv.tvd", programDatabase()}, {".restore-AbCdEf", "x"}});
                    },
                    "[ .restore-AbCdEf ] はこのプログラムがリストアのために使う名前のため、使えません"},
        // The journal's name ends as the engine's journals do: never
        // dropped as one of them.
        RefusedCase{"a member named as the restore's journal",
                    [](const QByteArray&) {
                        return archiveOf({{"Tamv.tvd", programDatabase()}, {".restore-journal", "{}"}});
                    },
                    "[ .restore-journal ] はこのプログラムがリストアのために使う名前のため、使えません"},
        // On a folder that ignores case, the start's record of a settled
        // restore.
        RefusedCase{
            "a member named as the settled record in another case",
            [](const QByteArray&) {
                return archiveOf({{"Tamv.tvd", programDatabase()},
                                  {".Mirusoka-Restore-Settled", R"({"database":"x","undone":true})"}});
            },
            "[ .Mirusoka-Restore-Settled ] はこのプログラムがリストアのために使う名前のため、使えません"}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

// ---- archives of altered databases

struct AlteredCase {
    const char* what;
    std::function<void(store::SqliteDatabase&)> alter;
    const char* refused; // the reason the notice names; nullptr: restored
};

void PrintTo(const AlteredCase& c, std::ostream* os) {
    *os << c.what;
}

class AlteredArchive : public ::testing::TestWithParam<AlteredCase> {};

// An archive whose database another program altered is refused, naming
// what the program does not make, or restored: a slip typed after the
// next start is then stored each value in its column.
TEST_P(AlteredArchive, IsRefusedOrWrittenByColumnName) {
    const AlteredCase& c = GetParam();
    StartedWindow w;
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(3, '残る伝票')");
    w->DB_CALL()->execSQL("INSERT INTO kvo_bangou VALUES(4, 'dummy')");
    const QString archive = w.folder + "BACKUP/altered.Tamvbak";
    writeBytes(archive,
               archiveOf({{"Tamv.tvd", programDatabase([&c](store::SqliteDatabase& db) {
                               db.execSQL("INSERT INTO kvo1(num, name1) VALUES(1, 'アーカイブの伝票')");
                               db.execSQL("INSERT INTO kvo2(num, gyo, del, skcode, skazu, tanka) "
                                          "VALUES(1, 1, '', 999, 5, 70)");
                               db.execSQL("INSERT INTO kvo_bangou VALUES(2, 'dummy')");
                               c.alter(db);
                           })},
                          {"KIDOU_CHK", "\r\n"}}));
    const QByteArray dbBefore = readBytes(w.folder + "Tamv.tvd");
    {
        // The three questions, then the end, which a refusal's notice says.
        ScriptedDialogs dialogs(QList<int>{6, 6, 6, 6});
        auto s = settingsPicking(w, archive);
        const QStringList folderBefore = folderState(w.folder);
        s->SpeedButton23Click();
        const QStringList shown = dialogs.messages();
        if (c.refused) {
            ASSERT_EQ(shown.size(), 4) << shown.join(" | ").toStdString();
            EXPECT_TRUE(shown.at(3).contains(QString::fromUtf8(c.refused))) << shown.at(3).toStdString();
            EXPECT_EQ(readBytes(w.folder + "Tamv.tvd"), dbBefore);
            EXPECT_EQ(folderState(w.folder), folderBefore);
            return;
        }
        EXPECT_EQ(shown, restoreMessages({kRestored}));
    }
    w.w.reset();
    {
        ScriptedDialogs restart;
        w.w = std::make_unique<mainwindow::TMIRUSOKA>();
        w->FormActivate();
        EXPECT_TRUE(restart.messages().isEmpty()) << restart.messages().join(" | ").toStdString();
    }
    w->NAME1->setText("新しい顧客");
    w->SG1->setCells(2, 1, "品物");
    w->SG1->setCells(5, 1, "2");
    w->SG1->setCells(7, 1, "1500");
    w->Keisan();
    w->EDIT_FLG = true;
    ScriptedDialogs dialogs({6});
    w->SpeedButton5Click();
    EXPECT_EQ(dialogs.messages(), QStringList{"『 売上げ伝票 』 を登録しました。"});
    const QString db = w.folder + "Tamv.tvd";
    EXPECT_EQ(value(db, "SELECT hinmei || '/' || skazu || '/' || tanka || '/' || skin FROM kvo2 WHERE num=2"),
              "品物/2/1500/3000");
    EXPECT_EQ(value(db, "SELECT name1 || '/' || zeinuki || '/' || kcode FROM kvo1 WHERE num=2"),
              "新しい顧客/3000/999");
    // The archive's own line reads as it was stored.
    EXPECT_EQ(value(db, "SELECT skazu || '/' || tanka FROM kvo2 WHERE num=1"), "5/70");
}

// The table with one column more that every row must fill and that has no
// default: the program's writes, which do not know it, all fail.
std::function<void(store::SqliteDatabase&)> withRequiredColumn(const char* table) {
    return [table](store::SqliteDatabase& db) {
        // Filled in the rows there are, then required without a default.
        window_fixture::reshapeTable(db, table, [](QStringList d) {
            d << "must text DEFAULT 'x'";
            return d;
        });
        window_fixture::reshapeTable(db, table, [](QStringList d) {
            d.last() = "must text NOT NULL";
            return d;
        });
    };
}

INSTANTIATE_TEST_SUITE_P(
    Table, AlteredArchive,
    ::testing::Values(
        AlteredCase{"tanka and skazu swapped",
                    [](store::SqliteDatabase& db) {
                        window_fixture::reshapeTable(db, "kvo2", [](QStringList d) {
                            const auto column = [&d](const char* name) {
                                return std::find_if(d.begin(), d.end(), [name](const QString& x) {
                                    return x.startsWith(QString::fromLatin1(name) + ' ');
                                });
                            };
                            std::iter_swap(column("tanka"), column("skazu"));
                            return d;
                        });
                    },
                    nullptr},
        AlteredCase{"one column more",
                    [](store::SqliteDatabase& db) {
                        db.execSQL("ALTER TABLE kvo1 ADD COLUMN memo text");
                        db.execSQL("ALTER TABLE kvo2 ADD COLUMN memo text");
                    },
                    nullptr},
        AlteredCase{
            "an index on json of the item",
            [](store::SqliteDatabase& db) { db.execSQL("CREATE INDEX item_json ON kvo2(json(hinmei))"); },
            "[ Tamv.tvd ] には請求書が作成しないインデックス「item_json」があります。"},
        AlteredCase{
            "a unique index on the slip number of the lines",
            [](store::SqliteDatabase& db) { db.execSQL("CREATE UNIQUE INDEX one_line ON kvo2(num)"); },
            "[ Tamv.tvd ] には請求書が作成しないインデックス「one_line」があります。"},
        // A file that passes every check but takes no save.
        AlteredCase{"kvo2 with a required column", withRequiredColumn("kvo2"),
                    "[ Tamv.tvd ] には伝票を登録できません。\r\n「kvo2」テーブル: NOT NULL "
                    "constraint failed: kvo2.must"},
        AlteredCase{"kvo1 with a required column", withRequiredColumn("kvo1"),
                    "[ Tamv.tvd ] には伝票を登録できません。\r\n「kvo1」テーブル: NOT NULL "
                    "constraint failed: kvo1.must"},
        AlteredCase{"kokyaku with a required column", withRequiredColumn("kokyaku"),
                    "[ Tamv.tvd ] には顧客を登録できません。\r\n「kokyaku」テーブル: NOT NULL "
                    "constraint failed: kokyaku.must"},
        AlteredCase{"the customer counter with a required column", withRequiredColumn("kokyaku_bangou"),
                    "[ Tamv.tvd ] には顧客を登録できません。\r\n「kokyaku_bangou」テーブル: NOT "
                    "NULL constraint failed: kokyaku_bangou.must"},
        AlteredCase{"a check that refuses the unit 本",
                    [](store::SqliteDatabase& db) {
                        window_fixture::reshapeTable(db, "kvo2", [](QStringList d) {
                            for (QString& column : d)
                                if (column.startsWith("tani ")) column += " CHECK(tani <> '本')";
                            return d;
                        });
                    },
                    "[ Tamv.tvd ] には伝票を登録できません。\r\n「kvo2」テーブル: CHECK "
                    "constraint failed: tani <> '本'"},
        AlteredCase{"a trigger that refuses every line",
                    [](store::SqliteDatabase& db) {
                        db.execSQL("CREATE TRIGGER no_lines BEFORE INSERT ON kvo2 BEGIN SELECT "
                                   "RAISE(ABORT, '明細は登録できません'); END");
                    },
                    "[ Tamv.tvd ] には請求書が作成しないトリガー「no_lines」があります。"}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

// The locks' files, the engine's files beside a database and the folder
// door's temporaries are the program's own: a restore brings none of them
// back, names each it left out, and why, in one notice before it is done,
// and keeps the folder's own (an older backup holds its "USED_TIME.ixi";
// a copy started afterwards in this session joins without the share
// question).
TEST(Restore, LeavesOutTheProgramsOwnFilesAndNamesEach) {
    StartedWindow w;
    const QByteArray usedTime = readBytes(w.folder + "USED_TIME.ixi");
    ASSERT_FALSE(usedTime.isEmpty());
    const QString archive = w.folder + "BACKUP/older.Tamvbak";
    writeBytes(archive, archiveOf({{"Tamv.tvd", programDatabase()},
                                   {"KIDOU_CHK", "\r\n"},
                                   {"USED_TIME.ixi", cp932Lines({"[DT]=40000.5"})},
                                   {"__USED__", "x"},
                                   {"__used__.run", "x"},
                                   {"__busy__", "x"},
                                   {"__BHN_BUSY__1_1", "x"},
                                   {"TAMV.TVD-JOURNAL", "x"},
                                   {"notes-journal", "x"},
                                   {".~mirusoka-write-Ab12Cd", "x"}}));
    {
        ScriptedDialogs dialogs({6, 6, 6, 6, 6});
        restoreFrom(w, archive);
        EXPECT_EQ(dialogs.messages(),
                  restoreMessages(
                      {"次のファイルはこのプログラムが自分で使うファイルのため、リストアしませんでした。"
                       "\r\n\r\n.~mirusoka-write-Ab12Cd（書き込み途中のファイル）\r\n"
                       "TAMV.TVD-JOURNAL（データベースの作業中のファイル）\r\n"
                       "USED_TIME.ixi（使用中の登録やロックのファイル）\r\n"
                       "__BHN_BUSY__1_1（使用中の登録やロックのファイル）\r\n"
                       "__USED__（使用中の登録やロックのファイル）\r\n"
                       "__busy__（使用中の登録やロックのファイル）\r\n"
                       "__used__.run（使用中の登録やロックのファイル）\r\n"
                       "notes-journal（データベースの作業中のファイル）",
                       kRestored}));
    }
    EXPECT_EQ(readBytes(w.folder + "USED_TIME.ixi"), usedTime);
    EXPECT_TRUE(QFileInfo(w.folder + "__USED__").isDir());
    for (const char* name : {"__used__.run", "__busy__", "__BHN_BUSY__1_1", "TAMV.TVD-JOURNAL",
                             "notes-journal", ".~mirusoka-write-Ab12Cd"})
        EXPECT_FALSE(QFileInfo::exists(w.folder + name)) << name;
    ScriptedDialogs none;
    store::UsedFolderLock second(w.folder);
    EXPECT_EQ(second.take(), store::UsedLockResult::Shared);
    EXPECT_TRUE(none.messages().isEmpty()) << none.messages().join(" | ").toStdString();
}

// A whole archive holding a member the restore does not take (a name it
// keeps for itself, one too long for a file) is refused naming the member
// and why, never called damaged, and changes nothing.
TEST(Restore, AWholeArchiveWithANameItDoesNotTakeIsRefusedNamingTheMember) {
    const QString longName = QString(256, QChar('a')) + ".ixi";
    for (const QString& name :
         {QString(".restore-journal"), QString(".Mirusoka-Restore-Settled"), longName}) {
        SCOPED_TRACE(name.left(40).toStdString());
        StartedWindow w;
        const QString archive = w.folder + "BACKUP/named.Tamvbak";
        // The writer makes no such member: its name is put in by hand,
        // before the database.
        const QByteArray good = archiveOf({{"x", "x"}, {"Tamv.tvd", programDatabase()}});
        const QByteArray stored = name.toLatin1();
        const qint32 length = static_cast<qint32>(stored.size());
        writeBytes(archive, good.left(4) + QByteArray(reinterpret_cast<const char*>(&length), 4) + stored +
                                good.mid(4 + 4 + 1));
        const QByteArray database = readBytes(w.folder + "Tamv.tvd");
        ScriptedDialogs dialogs({6, 6, 6, 6});
        restoreFrom(w, archive);
        const QString said = dialogs.messages().join("|");
        EXPECT_TRUE(
            said.contains("バックアップファイルをリストアできません。\r\n\r\nファイル名 [ " + name + " ] "))
            << said.toStdString();
        EXPECT_FALSE(said.contains("壊れています")) << said.toStdString();
        EXPECT_EQ(readBytes(w.folder + "Tamv.tvd"), database);
        EXPECT_FALSE(QFileInfo::exists(w.folder + name));
        EXPECT_EQ(QDir(w.folder).entryList({".restore-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
    }
}

// A journal in the archive is never played back onto the restored
// database: the member is dropped unopened, and the database the archive
// holds is what the folder gets.
TEST(Restore, AJournalMemberIsNeverPlayedBack) {
    StartedWindow w;
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(1, '今の伝票')");
    const QByteArray database = programDatabase([](store::SqliteDatabase& db) {
        db.execSQL("INSERT INTO kvo1(num, name1) VALUES(7, 'アーカイブの伝票')");
    });
    // A hot journal of another database: a transaction under way whose
    // first pages were already written back.
    TempFolder other;
    QByteArray journal;
    {
        window_fixture::createCurrentSchema(other.file("o.tvd"));
        store::SqliteDatabase db(other.file("o.tvd"));
        db.execSQL("INSERT INTO kvo1(num, name1) VALUES(9, 'よその伝票')");
        // Pages spill to the file, so the journal is synced and whole.
        db.execSQL("PRAGMA cache_size=1");
        db.execSQL("BEGIN");
        db.execSQL("UPDATE kvo1 SET name1='消える'");
        for (int i = 1; i <= 500; ++i)
            db.execSQL("INSERT INTO kokyaku(kcode, kname1) VALUES(?, ?)", {i, QString(100, QChar(u'他'))});
        journal = readBytes(other.file("o.tvd-journal"));
        db.execSQL("ROLLBACK");
    }
    ASSERT_GT(journal.size(), 512);
    {
        // Beside the archive's database, that journal would change it.
        TempFolder beside;
        writeBytes(beside.file("Tamv.tvd"), database);
        writeBytes(beside.file("Tamv.tvd-journal"), journal);
        QString seen;
        try {
            seen = value(beside.file("Tamv.tvd"), "SELECT group_concat(name1) FROM kvo1");
        } catch (const store::SqliteError&) {
            seen = "unreadable";
        }
        EXPECT_NE(seen, "アーカイブの伝票");
    }
    const QString archive = w.folder + "BACKUP/journal.Tamvbak";
    writeBytes(archive, archiveOf({{"Tamv.tvd", database}, {"Tamv.tvd-journal", journal}}));

    ScriptedDialogs dialogs({6, 6, 6, 6, 6});
    restoreFrom(w, archive);
    EXPECT_EQ(
        dialogs.messages(),
        restoreMessages({"次のファイルはこのプログラムが自分で使うファイルのため、リストアしませんでした。"
                         "\r\n\r\nTamv.tvd-journal（データベースの作業中のファイル）",
                         kRestored}));
    EXPECT_FALSE(QFileInfo::exists(w.folder + "Tamv.tvd-journal"));
    EXPECT_EQ(value(w.folder + "Tamv.tvd", "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(value(w.folder + "Tamv.tvd", "SELECT group_concat(name1) FROM kvo1"), "アーカイブの伝票");
}

// The proxy file keeps its owner-only mode across a restore, and one the
// folder did not have comes in as its owner's only.
TEST(Restore, TheProxyFileStaysItsOwnersOnly) {
    for (const bool hadOne : {true, false}) {
        SCOPED_TRACE(hadOne);
        StartedWindow w;
        writeBytes(w.folder + "PROXY.ixi", cp932Lines({"[URL]=old.example", "[PASSWORD]=old"}));
        const QString archive = backupNow(w, "proxy.Tamvbak");
        if (hadOne)
            ASSERT_TRUE(maintenance::writeProxyFile(w.folder, {"new.example", "8080", "u", "secret"}));
        else
            QFile::remove(w.folder + "PROXY.ixi");
        ScriptedDialogs dialogs({6, 6, 6, 6});
        restoreFrom(w, archive);
        EXPECT_EQ(dialogs.messages(), restoreMessages({kRestored}));
        EXPECT_EQ(readBytes(w.folder + "PROXY.ixi"), cp932Lines({"[URL]=old.example", "[PASSWORD]=old"}));
        EXPECT_EQ(testing_support::fileMode(w.folder + "PROXY.ixi"), 0600);
    }
}

// Tried as a user would: a restore of the wrong archive, then, within the
// same minute, a restore of the backup it took. Every slip comes back, and
// both backups stay, each readable and its owner's only.
TEST(Restore, ASecondRestoreWithinTheMinuteKeepsBothBackups) {
    const QDateTime at(QDate(2026, 5, 6), QTime(7, 8, 9));
    StartedWindow w;
    {
        store::SqliteDatabase& db = *w->DB_CALL();
        db.execSQL("BEGIN");
        for (int i = 1; i <= 2000; ++i)
            db.execSQL("INSERT INTO kvo1(num, name1) VALUES(?, ?)", {i, QString("伝票%1").arg(i)});
        db.execSQL("COMMIT");
    }
    const QString wrong = w.folder + "wrong.Tamvbak";
    writeBytes(wrong, archiveOf({{"Tamv.tvd", programDatabase([](store::SqliteDatabase& db) {
                                      db.execSQL("INSERT INTO kvo1(num, name1) VALUES(1, '別の店')");
                                      db.execSQL("UPDATE kaisi_date SET date=43922");
                                  })}}));
    const QString folder = w.folder + "BACKUP/";
    const QString first = folder + "MIRUSOKA請求_restore_2026年05月06日07時08分.Tamvbak";
    const QString second = folder + "MIRUSOKA請求_restore_2026年05月06日07時08分09秒.Tamvbak";
    {
        ScriptedDialogs dialogs({6, 6, 6, 6});
        auto s = settingsPicking(w, wrong);
        s->backupClock = [at] { return at; };
        s->SpeedButton23Click();
        EXPECT_EQ(dialogs.messages(), restoreMessages({kRestored}));
    }
    EXPECT_EQ(value(w.folder + "Tamv.tvd", "SELECT COUNT(*) FROM kvo1"), "1");
    // The program ended; the next start restores the backup just taken.
    w.w.reset();
    w.w = std::make_unique<mainwindow::TMIRUSOKA>();
    w->FormActivate();
    {
        ScriptedDialogs dialogs({6, 6, 6, 6});
        auto s = settingsPicking(w, first);
        s->backupClock = [at] { return at; };
        s->SpeedButton23Click();
        EXPECT_EQ(dialogs.messages(), restoreMessages({kRestored}));
    }
    EXPECT_EQ(value(w.folder + "Tamv.tvd", "SELECT COUNT(*) FROM kvo1"), "2000");
    EXPECT_EQ(backups(w.folder, "restore"),
              (QStringList{QFileInfo(first).fileName(), QFileInfo(second).fileName()}));
    for (const auto& [path, slips] : {std::pair{first, "2000"}, std::pair{second, "1"}}) {
        EXPECT_EQ(testing_support::fileMode(path), 0600);
        TempFolder unpacked;
        store::DecompressFiles(path, unpacked.path());
        EXPECT_EQ(value(unpacked.file("Tamv.tvd"), "SELECT COUNT(*) FROM kvo1"), slips);
    }
}

TEST(Restore, CancellingTheFileDialogRestoresNothing) {
    StartedWindow w;
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(4, 'そのまま')");
    ScriptedDialogs dialogs({6, 6, 6, 6});
    restoreFrom(w, QString());
    EXPECT_EQ(dialogs.messages().last(), "キャンセルされました。\r\n\r\n終了します。");
    EXPECT_EQ(value(w.folder + "Tamv.tvd", "SELECT name1 FROM kvo1"), "そのまま");
    EXPECT_TRUE(w->endsOfferingSave());
}

// A restore that ends the program having changed nothing does not throw
// away the slip being written: the close's question saves it first.
TEST(Restore, ACancelledPickEndsTheProgramOfferingToSaveTheSlip) {
    StartedWindow w;
    w->NAME1->setText("書きかけの顧客");
    w->SG1->setCells(2, 1, "品物");
    w->SG1->setCells(5, 1, "2");
    w->SG1->setCells(7, 1, "1500");
    w->Keisan();
    w->EDIT_FLG = true;
    w->runSettingsWindow = [&w] { settingsPicking(w, QString())->SpeedButton23Click(); };
    const QString db = w.folder + "Tamv.tvd";
    const QString slipsBefore = value(db, "SELECT COUNT(*) FROM kvo1");
    // The settings window tidies the class-name lists as it opens.
    openSettings(w);
    QStringList before = folderState(w.folder);
    ScriptedDialogs dialogs({6, 6, 6, 6, 6, 6});
    w->SpeedButton1Click();
    EXPECT_EQ(dialogs.messages(),
              restoreMessages({"キャンセルされました。\r\n\r\n終了します。", "変更を登録しますか？",
                               "『 売上げ伝票 』 を登録しました。"}));
    EXPECT_TRUE(w->endsWithoutClosing());
    EXPECT_EQ(value(db, "SELECT COUNT(*) FROM kvo1"), QString::number(slipsBefore.toInt() + 1));
    EXPECT_EQ(value(db, "SELECT name1 FROM kvo1 ORDER BY num DESC LIMIT 1"), "書きかけの顧客");
    // Nothing but the saved slip changed.
    QStringList after = folderState(w.folder);
    for (QStringList* state : {&before, &after})
        state->removeIf([](const QString& entry) { return entry.startsWith("Tamv.tvd "); });
    EXPECT_EQ(after, before);
}

// What the next start would repair is repaired in the archive's database
// before it comes in: that start has nothing to say.
TEST(Restore, TheStartsRepairsAreMadeBeforeTheDatabaseComesIn) {
    StartedWindow w;
    const QString archive = w.folder + "BACKUP/behind.Tamvbak";
    writeBytes(archive, archiveOf({{"Tamv.tvd", programDatabase([](store::SqliteDatabase& db) {
                                        db.execSQL("INSERT INTO kvo1(num, name1) VALUES(120, '先の伝票')");
                                        db.execSQL("UPDATE kaisi_date SET date=?", {day(2020, 4, 15)});
                                    })},
                                   {"KIDOU_CHK", "\r\n"}}));
    {
        ScriptedDialogs dialogs({6, 6, 6, 6});
        restoreFrom(w, archive);
        EXPECT_EQ(dialogs.messages(), restoreMessages({kRestored}));
    }
    EXPECT_EQ(value(w.folder + "Tamv.tvd", "SELECT MAX(id) FROM kvo_bangou"), "121");
    EXPECT_EQ(value(w.folder + "Tamv.tvd", "SELECT date FROM kaisi_date"), QString::number(day(2020, 4, 1)));
    w.w.reset();
    ScriptedDialogs restart;
    mainwindow::TMIRUSOKA again;
    again.FormActivate();
    EXPECT_FALSE(again.endsWithoutClosing());
    EXPECT_TRUE(restart.messages().isEmpty()) << restart.messages().join(" | ").toStdString();
}

// A copy started between the first look and the swap (here: while the
// file dialog is open) would work on files the swap moves away: the
// restore looks again under the folder's lock and changes nothing.
TEST(Restore, IsRefusedWhenACopyStartedMeanwhile) {
    StartedWindow w;
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(3, '残る伝票')");
    writeBytes(w.folder + "KIDOU_CHK", "1");
    const QString archive = backupNow(w, "good.Tamvbak");
    ScriptedDialogs dialogs({6, 6, 6, 6});
    auto s = openSettings(w);
    QStringList before;
    QByteArray dbBefore;
    std::unique_ptr<store::UsedFolderLock> second;
    s->OpenDialog1 = [&](const QString&, QString& path) {
        before = folderState(w.folder);
        dbBefore = readBytes(w.folder + "Tamv.tvd");
        second = std::make_unique<store::UsedFolderLock>(w.folder);
        EXPECT_EQ(second->take(), store::UsedLockResult::Shared);
        path = archive;
        return true;
    };
    s->SpeedButton23Click();
    EXPECT_EQ(dialogs.messages(),
              restoreMessages({"リストアできませんでした。\r\n\r\nMIRUSOKA請求書2014を終了します。\r\n\r\n"
                               "他の『 MIRUSOKA請求書 』が同じ設定フォルダで起動しています。\r\n\r\n"
                               "終了してからリストアしてください。\r\n\r\nデータは変更していません。"}));
    second.reset();
    EXPECT_EQ(readBytes(w.folder + "Tamv.tvd"), dbBefore);
    EXPECT_EQ(folderState(w.folder), before);
    EXPECT_TRUE(w->endsOfferingSave());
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

// The notice of a restore whose share copies stay in the settings folder.
QString copiesStayNotice(const QString& why, const QString& folder) {
    return "バックアップファイルの中にネットワークのデータが存在しますが\r\n\r\n" + why +
           "\r\n\r\nネットワークのデータは次の場所に残ります。\r\n[ " + folder + "net_Tamv.tvd ]";
}

QString notInUse(const QString& shareFolder) {
    return "[ " + shareFolder +
           " ] は現在使用中のデータベースのフォルダではないため、ネットワークへは戻しません。";
}

const QString kCopyFailed = "ネットワークの[ Tamv.tvd ]をリストアできませんでした。\r\n\r\n"
                            "『 書き込み禁止 』又は『 他のユーザーが接続 』していないか、確認してください。";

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

// A share folder whose look fails, at each of the restore's looks at it,
// is never said missing or another: the restore stops, or the copies stay
// in the settings folder, with why; the share keeps its data.
TEST(RestoreShared, AShareFolderThatCannotBeLookedAtIsSaidWithWhy) {
    bool copiesStayed = false;
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        SharedSetup shared;
        StartedWindow w(shared.prepare(true));
        w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(1, '共有の昨日')");
        const QString archive = backupNow(w, "shared.Tamvbak");
        w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(2, '共有の今日')");
        const QString folder = QDir::cleanPath(shared.share.path());
        int seen = 0;
        platform::setFileFaultHook([&](platform::FileOp op) {
            if (op != platform::FileOp::Look || QDir::cleanPath(platform::faultName()) != folder) return 0;
            return ++seen == nth ? EIO : 0;
        });
        // As many yeses as the restore asks for; where it stops early,
        // the rest stay unused.
        platform::DialogScript::start({6, 6, 6, 6, 6, 6});
        restoreFrom(w, archive);
        platform::setFileFaultHook({});
        QStringList messages;
        for (const platform::DialogRecord& r : platform::DialogScript::records())
            messages << r.request.message;
        platform::DialogScript::start({});
        if (seen < nth) break;
        const QString said = messages.join(" / ");
        EXPECT_TRUE(said.contains(platform::errnoWords(EIO))) << said.toStdString();
        EXPECT_FALSE(said.contains("ではないため")) << said.toStdString();
        EXPECT_FALSE(said.contains("作成できませんでした")) << said.toStdString();
        EXPECT_EQ(value(shared.dbPath(), "SELECT group_concat(name1) FROM kvo1"), "共有の昨日,共有の今日");
        const QString why =
            platform::cannotTellLine("フォルダ [ " + shared.share.path() + " ]", platform::errnoWords(EIO)) +
            "\r\n\r\nネットワークへは戻しません。";
        copiesStayed = copiesStayed || messages.contains(copiesStayNotice(why, w.folder));
    }
    // The look of the question about the share among them.
    EXPECT_TRUE(copiesStayed);
}

// The archive's "NETWORK.ixi" names the share the restore reaches: one that
// could not be read stops the restore before anything changes, named with
// why, and is never taken for an archive without a share.
TEST(RestoreShared, AnArchivedNetworkFileThatCannotBeReadStopsTheRestore) {
    for (const platform::FileOp op : {platform::FileOp::Open, platform::FileOp::Read})
        for (const int error : {EIO, EACCES, EPERM, ESTALE}) {
            SCOPED_TRACE(std::to_string(int(op)) + " " + std::to_string(error));
            SharedSetup shared;
            StartedWindow w(shared.prepare(true));
            w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(1, '共有の昨日')");
            const QString archive = backupNow(w, "shared.Tamvbak");
            w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(2, '共有の今日')");
            const QByteArray share = readBytes(shared.dbPath());
            QStringList before;
            std::unique_ptr<testing_support::FirstOperationOnFails> fails;
            auto s = openSettings(w);
            // The archive's members are read after the pick.
            s->OpenDialog1 = [&](const QString&, QString& path) {
                before = folderState(w.folder);
                fails = std::make_unique<testing_support::FirstOperationOnFails>("NETWORK.ixi", op, error);
                path = archive;
                return true;
            };
            ScriptedDialogs dialogs({6, 6, 6, 6});
            s->SpeedButton23Click();
            ASSERT_TRUE(fails && fails->failed());
            fails.reset();
            EXPECT_EQ(
                dialogs.messages(),
                restoreMessages({"リストアできませんでした。\r\n\r\nMIRUSOKA請求書2014を終了します。\r\n\r\n"
                                 "バックアップファイル [ " +
                                 archive + " ] の NETWORK.ixi を読み込めませんでした。\r\n" +
                                 platform::errnoWords(error) + "\r\n\r\nデータは変更していません。"}));
            EXPECT_EQ(folderState(w.folder), before);
            EXPECT_EQ(readBytes(shared.dbPath()), share);
            EXPECT_EQ(value(shared.dbPath(), "SELECT group_concat(name1) FROM kvo1"),
                      "共有の昨日,共有の今日");
        }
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
                                        store::onlyName(w.folder + "BACKUP/other.Tamvbak")),
                  store::BackupResult::Written);
    }
    const QStringList shareBefore = folderState(shared.share.path());
    const QStringList elsewhereBefore = folderState(elsewhere.path());
    // Nothing is asked about a copy that will not be made: the person is
    // told before anything changes where the share's data stays.
    ScriptedDialogs dialogs({6, 6, 6, 6, 6});
    restoreFrom(w, w.folder + "BACKUP/other.Tamvbak");
    EXPECT_EQ(dialogs.messages(),
              restoreMessages({copiesStayNotice(notInUse(elsewhere.path()), w.folder), kRestored}));
    // Neither this share nor the other one was written.
    EXPECT_EQ(folderState(shared.share.path()), shareBefore);
    EXPECT_EQ(folderState(elsewhere.path()), elsewhereBefore);
    EXPECT_EQ(value(elsewhere.file("Tamv.tvd"), "SELECT group_concat(name1) FROM kvo1"), "よそ");
    EXPECT_EQ(netFiles(w.folder), QStringList{"net_Tamv.tvd"});
    EXPECT_EQ(value(w.folder + "net_Tamv.tvd", "SELECT group_concat(name1) FROM kvo1"), "よそ");
}

TEST(RestoreShared, ABusyShareIsLeftAsItWasWithTheNotice) {
    SharedSetup shared;
    StartedWindow w(shared.prepare());
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(1, '昨日')");
    const QString archive = backupNow(w, "shared.Tamvbak");
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(2, '今日')");
    maintenance_fixture::DatabaseHolder other(shared.dbPath());
    const QStringList shareBefore = folderState(shared.share.path());

    // The share's copy comes before the local files move: held by a
    // connection outside the program, it fails, and nothing has changed.
    ScriptedDialogs dialogs({6, 6, 6, 6, 6, 6, 6});
    QStringList before;
    auto s = settingsNotingState(w, archive, &before);
    s->SpeedButton23Click();
    EXPECT_EQ(dialogs.messages(), restoreMessages({kNetworkQuestion, copyQuestion(shared.share.path()),
                                                   kCopyFailed + "\r\n\r\nデータは変更していません。",
                                                   "リストアできませんでした。\r\n\r\n終了します。"}));
    EXPECT_EQ(value(shared.dbPath(), "SELECT group_concat(name1) FROM kvo1"), "昨日,今日");
    EXPECT_EQ(folderState(shared.share.path()), shareBefore);
    EXPECT_EQ(folderState(w.folder), before);
    EXPECT_TRUE(w->endsOfferingSave());
}

// A parts list that cannot go into the share (a folder has its name there)
// after the database went back: the restore is not whole and says what
// lies where, the archive's share data kept here for another try.
TEST(RestoreShared, APartsListThatCannotGoBackLeavesTheRestoreNotWhole) {
    SharedSetup shared;
    StartedWindow w(shared.prepare(true));
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(1, '昨日')");
    writeBytes(shared.share.file("BUHIN1_1.LST"), cp932Lines({"1,,昨日の部品"}));
    const QString archive = backupNow(w, "shared.Tamvbak");
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(2, '今日')");
    ASSERT_TRUE(QFile::remove(shared.share.file("BUHIN1_1.LST")));
    ASSERT_TRUE(QDir().mkpath(shared.share.file("BUHIN1_1.LST")));

    ScriptedDialogs dialogs({6, 6, 6, 6, 6, 6, 6, 6});
    restoreFrom(w, archive);
    const QString failed = "ネットワークの[ BUHIN1_1.LST ]をリストアできませんでした。\r\n\r\n"
                           "『 書き込み禁止 』又は『 他のユーザーが接続 』していないか、確認してください。";
    QStringList expected = restoreMessages(
        {kNetworkQuestion, copyQuestion(shared.share.path()),
         "リストアは完了していません。\r\n\r\n" + failed + "\r\n\r\n設定フォルダ [ " + w.folder +
             " ] のファイルはリストアしました。\r\n" + "ネットワークに戻したファイル: Tamv.tvd\r\n" +
             "\r\nネットワークのデータは次の場所に残しています。\r\n[ " + w.folder +
             "net_BUHIN1_1.LST ]\r\n[ " + w.folder + "net_Tamv.tvd ]",
         "リストアできませんでした。\r\n\r\n終了します。"});
    // The restore's own backup names what stands at the list's name.
    expected.insert(1, "次のファイルはリンクなど、このプログラムのファイルとして扱えないため、"
                       "バックアップに入れませんでした。\r\n\r\n" +
                           shared.share.file("BUHIN1_1.LST") +
                           "（フォルダなど、通常のファイルではないもの）");
    EXPECT_EQ(dialogs.messages(), expected);
    EXPECT_EQ(value(shared.dbPath(), "SELECT group_concat(name1) FROM kvo1"), "昨日");
    EXPECT_EQ(netFiles(w.folder), (QStringList{"net_BUHIN1_1.LST", "net_Tamv.tvd"}));
    EXPECT_EQ(readBytes(w.folder + "net_BUHIN1_1.LST"), cp932Lines({"1,,昨日の部品"}));
}

// A parts list another installation is saving (its lock held) is not
// written under it: the restore is not whole, as for a list that cannot
// go back, and the list keeps what that installation saves.
TEST(RestoreShared, APartsListWhoseLockIsHeldIsNotWrittenUnderIt) {
    SharedSetup shared;
    StartedWindow w(shared.prepare(true));
    writeBytes(shared.share.file("BUHIN1_1.LST"), cp932Lines({"1,,昨日の部品"}));
    const QString archive = backupNow(w, "shared.Tamvbak");
    writeBytes(shared.share.file("BUHIN1_1.LST"), cp932Lines({"1,,保存中の部品"}));
    testing_support::LockHeldElsewhere saving(store::partsLock(shared.share.path(), 1, 1));
    ASSERT_EQ(saving.taken(), store::LockResult::Taken);

    ScriptedDialogs dialogs({6, 6, 6, 6, 6, 6, 6, 6});
    restoreFrom(w, archive);
    const QStringList said = dialogs.messages();
    EXPECT_EQ(std::count_if(said.cbegin(), said.cend(),
                            [](const QString& m) { return m.startsWith("タイムアウトしました。"); }),
              1)
        << said.join("|").toStdString();
    EXPECT_TRUE(std::any_of(said.cbegin(), said.cend(), [](const QString& m) {
        return m.startsWith(
            "リストアは完了していません。\r\n\r\nネットワークの[ BUHIN1_1.LST ]をリストアできませんでした。");
    })) << said.join("|").toStdString();
    EXPECT_EQ(readBytes(shared.share.file("BUHIN1_1.LST")), cp932Lines({"1,,保存中の部品"}));
    EXPECT_EQ(readBytes(w.folder + "net_BUHIN1_1.LST"), cp932Lines({"1,,昨日の部品"}));
    saving.release();
}

// The local files that cannot move in after the share's database went
// back: the restore says so, naming both folders and the archive.
TEST(RestoreShared, LocalFilesThatCannotMoveInAfterTheShareLeaveTheRestoreNotWhole) {
    SharedSetup shared;
    StartedWindow w(shared.prepare());
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(1, '昨日')");
    writeBytes(w.folder + "SET2.ixi", cp932Lines({"[A]=昨日"}));
    const QString archive = backupNow(w, "shared.Tamvbak");
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(2, '今日')");
    writeBytes(w.folder + "SET2.ixi", cp932Lines({"[A]=今日"}));

    ScriptedDialogs dialogs({6, 6, 6, 6, 6, 6, 6});
    auto s = settingsPicking(w, archive);
    // Every rename from the pick on fails, as on a disk that went bad, but
    // the two of the journal that records the share's copy before and after.
    s->OpenDialog1 = [&](const QString&, QString& path) {
        platform::setFileOpHook([renames = 0](platform::FileOp op) mutable {
            return op != platform::FileOp::Rename || ++renames <= 2;
        });
        path = archive;
        return true;
    };
    s->SpeedButton23Click();
    platform::setFileOpHook({});
    EXPECT_EQ(
        dialogs.messages(),
        restoreMessages({kNetworkQuestion, copyQuestion(shared.share.path()),
                         "リストアは完了していません。\r\n\r\nネットワークのデータ [ " + shared.share.path() +
                             " ] はバックアップの内容に戻しましたが、\r\n設定フォルダ [ " + w.folder +
                             " ] のファイルは元のままです。\r\n\r\nバックアップファイル [ " + archive +
                             " ] からもう一度リストアしてください。",
                         "リストアできませんでした。\r\n\r\n終了します。"}));
    EXPECT_EQ(value(shared.dbPath(), "SELECT group_concat(name1) FROM kvo1"), "昨日");
    EXPECT_EQ(readBytes(w.folder + "SET2.ixi"), cp932Lines({"[A]=今日"}));
    EXPECT_TRUE(netFiles(w.folder).isEmpty());
    EXPECT_EQ(QDir(w.folder).entryList({".restore-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
}

// A share on a file system of its own, of a given size, mounted for the
// test (root only); ok() false where it cannot be mounted.
class SmallShare {
public:
    explicit SmallShare(const char* size) : path_(parent_.file("share/")) {
        QDir().mkpath(path_);
        mounted_ = ::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", 0,
                           (QByteArray("size=") + size).constData()) == 0;
    }
    ~SmallShare() {
        if (mounted_) ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    }
    bool ok() const { return mounted_; }
    // The database file alone made read-only (a mount of its own over it),
    // or writable again. The registrations beside it stay writable, as a
    // share's own folder may be while its database is not.
    bool databaseReadOnly(bool on) {
        const QByteArray file = QFile::encodeName(dbPath());
        if (!on) return ::umount2(file.constData(), MNT_DETACH) == 0;
        return ::mount(file.constData(), file.constData(), nullptr, MS_BIND, nullptr) == 0 &&
               ::mount(nullptr, file.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    QString path() const { return path_; }
    QString dbPath() const { return path_ + "Tamv.tvd"; }
    std::function<void(const QString&)> prepare() {
        return [this](const QString& folder) {
            window_fixture::createCurrentSchema(dbPath());
            writeBytes(folder + "NETWORK.ixi", cp932Lines({"[NETWORK]=" + dbPath()}));
        };
    }

private:
    TempFolder parent_;
    QString path_;
    bool mounted_ = false;
};

// What the share held, but a filler file a test put there.
QStringList shareState(const QString& share) {
    QStringList state = folderState(share);
    state.removeIf([](const QString& entry) { return entry.startsWith("filler "); });
    return state;
}

// A share too full for the archive's database, or made read-only after
// the backup: the copy there fails before the local files move, and both
// folders are as they were, the shared database's data and mark included
// (the restore's mark of before, set and taken back, leaves the engine's
// count of changes in its header moved on). Never 完了.
TEST(RestoreShared, AFullOrReadOnlyShareChangesNothingAnywhere) {
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full" : "read-only");
        SmallShare share("6m");
        if (!share.ok()) GTEST_SKIP() << "a file system of the test's own cannot be mounted here";
        StartedWindow w(share.prepare());
        ASSERT_EQ(w->CALL_DB_PATH(), share.dbPath());
        if (full) {
            // The archive's database is large, the share's small and the
            // share nearly full.
            for (int i = 1; i <= 400; ++i)
                w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(?, ?)",
                                      {i, QString(2000, QChar(u'大'))});
        } else {
            w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(1, '昨日')");
        }
        const QString archive = backupNow(w, "shared.Tamvbak");
        w->DB_CALL()->execSQL("DELETE FROM kvo1");
        w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(1, '今日')");
        if (full) {
            w->DB_CALL()->execSQL("VACUUM");
            QFile filler(share.path() + "filler");
            ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
            const QByteArray block(64 * 1024, 'f');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            filler.close();
            // Room for a little, not for the archive's database.
            filler.resize(filler.size() - 512 * 1024);
        }
        ScriptedDialogs dialogs({6, 6, 6, 6, 6, 6, 6});
        auto s = settingsPicking(w, archive);
        QStringList before, shareBefore;
        QString dataBefore, markBefore;
        s->OpenDialog1 = [&](const QString&, QString& path) {
            before = folderState(w.folder);
            // The database was closed for the restore's backup: nothing of
            // the program holds a file there for writing now.
            if (!full) {
                EXPECT_TRUE(share.databaseReadOnly(true)) << std::strerror(errno);
            }
            shareBefore = shareState(share.path());
            dataBefore = value(share.dbPath(), "SELECT group_concat(num || name1) FROM kvo1");
            markBefore = value(share.dbPath(), "PRAGMA application_id");
            path = archive;
            return true;
        };
        s->SpeedButton23Click();
        const QStringList shown = dialogs.messages();
        EXPECT_FALSE(shown.contains(kRestored)) << shown.join(" | ").toStdString();
        EXPECT_EQ(shown.last(), "リストアできませんでした。\r\n\r\n終了します。");
        EXPECT_TRUE(shown.at(shown.size() - 2).endsWith("データは変更していません。"))
            << shown.join(" | ").toStdString();
        // A full disk is named as such, with the folder to make room in.
        if (full) {
            EXPECT_EQ(shown.at(shown.size() - 2),
                      "ネットワークの[ Tamv.tvd ]をリストアできませんでした。\r\n\r\n[ " + share.path() +
                          " ] ディスクに空きがありません。\r\n\r\nデータは変更していません。");
        }
        // The share's entries as they were, the database's by what it holds.
        const auto withoutTheDatabase = [](QStringList state) {
            state.removeIf([](const QString& entry) { return entry.startsWith("Tamv.tvd "); });
            return state;
        };
        EXPECT_EQ(withoutTheDatabase(shareState(share.path())), withoutTheDatabase(shareBefore));
        EXPECT_EQ(value(share.dbPath(), "SELECT group_concat(num || name1) FROM kvo1"), dataBefore);
        EXPECT_EQ(value(share.dbPath(), "PRAGMA application_id"), markBefore);
        EXPECT_EQ(folderState(w.folder), before);
        if (!full) {
            EXPECT_TRUE(share.databaseReadOnly(false));
        }
        EXPECT_EQ(value(share.dbPath(), "SELECT group_concat(name1) FROM kvo1"), "今日");
    }
}

// What the restore would have to move aside but may not (a file with a
// second name at a member's name, a person's link among the index files it
// removes) is named with the reason before anything changes, and with what
// the person can do; the folder stays as it was.
struct ForeignCase {
    const char* what;
    std::function<void(const QString& folder, const TempFolder& elsewhere)> plant;
    const char* line; // after the folder's path
    int boxes;        // the restore's questions and notices in all
};

void PrintTo(const ForeignCase& c, std::ostream* os) {
    *os << c.what;
}

class ForeignEntryInTheWay : public ::testing::TestWithParam<ForeignCase> {};

TEST_P(ForeignEntryInTheWay, IsNamedAndNothingChanges) {
    StartedWindow w;
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(1, '残る伝票')");
    writeBytes(w.folder + "SET2.ixi", cp932Lines({"[SG_FONT_SIZE]=12"}));
    const QString archive = backupNow(w, "good.Tamvbak");
    TempFolder elsewhere;
    GetParam().plant(w.folder, elsewhere);
    ScriptedDialogs dialogs(QList<int>(GetParam().boxes, 6));
    QStringList before;
    auto s = settingsNotingState(w, archive, &before);
    s->SpeedButton23Click();
    const QString refusal =
        "リストアできませんでした。\r\n\r\nMIRUSOKA請求書2014を終了します。\r\n\r\n"
        "次のファイルはリンクなど、このプログラムのファイルとして扱えないため、リストアで置き換えられません。"
        "\r\n\r\n" +
        w.folder + QString::fromUtf8(GetParam().line) +
        "\r\n\r\nこのファイルを設定フォルダの外へ移すか、名前を変えてから、もう一度リストアしてください。"
        "\r\n\r\nデータは変更していません。";
    EXPECT_EQ(dialogs.messages().last(), refusal) << dialogs.messages().join(" | ").toStdString();
    EXPECT_EQ(dialogs.messages().filter("リストアできませんでした").size(), 1);
    EXPECT_EQ(folderState(w.folder), before);
    EXPECT_EQ(value(w.folder + "Tamv.tvd", "SELECT group_concat(name1) FROM kvo1"), "残る伝票");
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ForeignEntryInTheWay,
    ::testing::Values(ForeignCase{"a settings file with a second name",
                                  [](const QString& folder, const TempFolder& elsewhere) {
                                      ASSERT_EQ(
                                          ::link(QFile::encodeName(folder + "SET2.ixi").constData(),
                                                 QFile::encodeName(elsewhere.file("SET2.copy")).constData()),
                                          0);
                                  },
                                  // The restore's own backup names it too.
                                  "SET2.ixi（別の名前があるファイル）", 5},
                      ForeignCase{"a link named as an index",
                                  [](const QString& folder, const TempFolder& elsewhere) {
                                      writeBytes(elsewhere.file("keep.txt"), "a person's file");
                                      ASSERT_TRUE(QFile::link(elsewhere.file("keep.txt"), folder + "x.db"));
                                  },
                                  "x.db（別の場所へのリンク）", 4},
                      ForeignCase{"a link named as an index leading nowhere",
                                  [](const QString& folder, const TempFolder&) {
                                      ASSERT_TRUE(QFile::link("/nowhere/at/all", folder + "old.IDX"));
                                  },
                                  "old.IDX（別の場所へのリンク）", 4}),
    [](const ::testing::TestParamInfo<ForeignCase>& info) {
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// The share the archive names is the share in use however its path is
// spelled there: its copy goes back into it.
TEST(RestoreShared, AShareNamedAnotherWayIsTheShareInUse) {
    TempFolder links;
    for (const char* spelling : {"doubled", "dot", "link"}) {
        SCOPED_TRACE(spelling);
        SharedSetup shared;
        StartedWindow w(shared.prepare());
        w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(1, '共有の昨日')");
        const QString share = shared.share.path();
        const QString other = QString(spelling) == "doubled" ? share + "/Tamv.tvd"
                              : QString(spelling) == "dot"   ? share + "./Tamv.tvd"
                                                             : links.file("to-share/Tamv.tvd");
        if (QString(spelling) == "link") {
            ASSERT_TRUE(QFile::link(share, links.file("to-share")));
        }
        // The archive's "NETWORK.ixi" names the share so.
        writeBytes(w.folder + "NETWORK.ixi", cp932Lines({"[NETWORK]=" + other}));
        const QString archive = backupNow(w, "shared.Tamvbak");
        writeBytes(w.folder + "NETWORK.ixi", cp932Lines({"[NETWORK]=" + shared.dbPath()}));
        w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(2, '共有の今日')");
        ScriptedDialogs dialogs({6, 6, 6, 6, 6, 6});
        restoreFrom(w, archive);
        EXPECT_EQ(dialogs.messages(),
                  restoreMessages({kNetworkQuestion, copyQuestion(platform::folderOf(other)), kRestored}));
        EXPECT_EQ(value(shared.dbPath(), "SELECT group_concat(name1) FROM kvo1"), "共有の昨日");
        EXPECT_TRUE(netFiles(w.folder).isEmpty());
        QFile::remove(links.file("to-share"));
    }
}

// An archive the restore refuses is refused from its members' headers and
// sizes before a byte of any member is written: twins of the database of
// 64 MB each, or members whose sizes together exceed the free space.
TEST(RestoreStaging, ARefusedArchiveWritesNoMember) {
    const QByteArray zeros(64 * 1024 * 1024, '\0');
    struct Case {
        const char* what;
        QList<std::pair<QString, QByteArray>> members;
        const char* size; // of a file system of the test's own, or none
        const char* refused;
    };
    const Case cases[] = {
        {"twins of the database",
         {{"Tamv.tvd", zeros}, {"TAMV.tvd", zeros}},
         nullptr,
         "大文字と小文字だけが違います"},
        {"more than the free space",
         {{"Tamv.tvd", programDatabase()}, {"logo.bmp", zeros}},
         "8m",
         // The folder the person knows, not the staging folder gone by then.
         "[ {folder} ] の空き容量が足りません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder home;
        std::unique_ptr<SmallShare> small;
        QString folder = home.path();
        if (c.size) {
            small = std::make_unique<SmallShare>(c.size);
            if (!small->ok()) GTEST_SKIP() << "a file system of the test's own cannot be mounted here";
            folder = small->path();
        }
        writeBytes(home.file("a.Tamvbak"), archiveOf(c.members));
        const QStringList before = folderState(folder);
        int creates = 0, writes = 0;
        platform::setFileOpHook([&](platform::FileOp op) {
            creates += op == platform::FileOp::Create;
            writes += op == platform::FileOp::Write;
            return true;
        });
        {
            maintenance::RestoreStaging staging(folder);
            try {
                staging.unpack(home.file("a.Tamvbak"));
                ADD_FAILURE() << "taken";
            } catch (const store::ArchiveError& e) {
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.refused).replace("{folder}", folder)))
                    << e.message().toStdString();
            }
        }
        platform::setFileOpHook({});
        // The staging folder and its "new" only, both gone again.
        EXPECT_EQ(creates, 2);
        EXPECT_EQ(writes, 0);
        EXPECT_EQ(folderState(folder), before);
    }
}

// A look at a member's name that cannot tell what stands there (the file
// the member is written to, or the settings folder's file it would move
// aside) says nothing of the archive, nor of whose the file is: the
// restore is refused with that look's cause, never as a damaged archive
// or another's file, and nothing is written.
TEST(RestoreStaging, ALookThatCannotTellRefusesWithItsCause) {
    for (const int error : {EIO, ESTALE, EACCES}) {
        int refusals = 0;
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(std::to_string(error) + ", look " + std::to_string(nth));
            TempFolder home;
            const QString folder = home.file("s/");
            writeBytes(folder + "SET2.ixi", cp932Lines({"[SG_FONT_SIZE]=9"}));
            writeBytes(home.file("a.Tamvbak"), archiveOf({{"Tamv.tvd", programDatabase()},
                                                          {"SET2.ixi", cp932Lines({"[SG_FONT_SIZE]=12"})}}));
            const QStringList before = folderState(folder);
            int seen = 0;
            platform::setFileFaultHook([&](platform::FileOp op) {
                if (op != platform::FileOp::Look || platform::faultName() != QStringLiteral("SET2.ixi"))
                    return 0;
                return ++seen == nth ? error : 0;
            });
            QString refused;
            {
                maintenance::RestoreStaging staging(folder);
                try {
                    staging.unpack(home.file("a.Tamvbak"));
                } catch (const store::ArchiveError& e) {
                    refused = e.message();
                }
            }
            platform::setFileFaultHook({});
            if (seen < nth) break;
            EXPECT_EQ(folderState(folder), before);
            // A look whose failure only adds the name to those checked
            // again later changes nothing.
            if (refused.isEmpty()) continue;
            ++refusals;
            EXPECT_TRUE(refused.contains(platform::errnoWords(error))) << refused.toStdString();
            EXPECT_TRUE(refused.contains("SET2.ixi")) << refused.toStdString();
            EXPECT_FALSE(refused.contains(QStringLiteral("壊れています"))) << refused.toStdString();
            EXPECT_FALSE(refused.contains(QStringLiteral("リンク"))) << refused.toStdString();
        }
        // The member's own file and the one it would replace at least.
        EXPECT_GE(refusals, 2);
    }
}

// The list of what was unpacked, and of the settings folder whose index
// files go, is a look like any other: one that could not tell is no
// archive without a database at the check, and moves nothing at the move
// (never the old index files out with nothing in); its cause is said.
TEST(RestoreStaging, AListingThatCannotTellMovesNothing) {
    for (const int error : {EIO, ESTALE, EACCES, EPERM}) {
        SCOPED_TRACE(error);
        TempFolder home;
        const QString folder = home.file("s/");
        writeBytes(folder + "SET2.ixi", cp932Lines({"[SG_FONT_SIZE]=9"}));
        writeBytes(folder + "old.idx", "index");
        writeBytes(home.file("a.Tamvbak"), archiveOf({{"Tamv.tvd", programDatabase()},
                                                      {"SET2.ixi", cp932Lines({"[SG_FONT_SIZE]=12"})}}));
        const QStringList before = folderState(folder);
        const auto failLists = [error] {
            platform::setFileFaultHook(
                [error](platform::FileOp op) { return op == platform::FileOp::List ? error : 0; });
        };
        const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
        {
            maintenance::RestoreStaging staging(folder);
            failLists();
            try {
                staging.unpack(home.file("a.Tamvbak"));
                ADD_FAILURE() << "taken";
            } catch (const store::ArchiveError& e) {
                EXPECT_TRUE(e.message().contains(platform::errnoWords(error))) << e.message().toStdString();
                EXPECT_FALSE(e.message().contains(QStringLiteral("がありません")))
                    << e.message().toStdString();
            }
            platform::setFileFaultHook({});
        }
        EXPECT_EQ(folderState(folder), before);

        maintenance::RestoreStaging staging(folder);
        staging.unpack(home.file("a.Tamvbak"));
        failLists();
        EXPECT_EQ(staging.moveIn(), maintenance::RestoreStaging::MoveIn::RolledBack);
        platform::setFileFaultHook({});
        EXPECT_TRUE(staging.moveCause().contains(platform::errnoWords(error)))
            << staging.moveCause().toStdString();
        EXPECT_TRUE(staging.moveCause().contains(QStringLiteral("を確認できません")));
        EXPECT_EQ(readBytes(folder + "old.idx"), "index");
        EXPECT_EQ(readBytes(folder + "SET2.ixi"), cp932Lines({"[SG_FONT_SIZE]=9"}));
        EXPECT_FALSE(QFileInfo::exists(folder + "Tamv.tvd"));
        // The same move with its looks answered goes through.
        auto moved = maintenance::RestoreStaging::MoveIn::Stuck;
        store::UsedFolderLock(folder).whileAlone([&] { moved = staging.moveIn(); });
        EXPECT_EQ(moved, maintenance::RestoreStaging::MoveIn::Done);
        EXPECT_FALSE(QFileInfo::exists(folder + "old.idx"));
        EXPECT_EQ(readBytes(folder + "SET2.ixi"), cp932Lines({"[SG_FONT_SIZE]=12"}));
    }
}

// The copy of the shared database goes into the share through SQLite:
// whatever spelling of "net_" it carries, it is checked as the database it
// replaces there, before anything is touched, and a copy that would fail
// is refused with the archive.
struct SharedCopyCase {
    const char* what;
    QList<std::pair<QString, QByteArray>> members; // beside a good "Tamv.tvd"
    const char* refused;
};

void PrintTo(const SharedCopyCase& c, std::ostream* os) {
    *os << c.what;
}

class BadSharedCopy : public ::testing::TestWithParam<SharedCopyCase> {};

TEST_P(BadSharedCopy, ChangesNothing) {
    SharedSetup shared;
    StartedWindow w(shared.prepare());
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(1, '共有の伝票')");
    const QString archive = w.folder + "BACKUP/bad.Tamvbak";
    writeBytes(archive, archiveOf(QList<std::pair<QString, QByteArray>>{{"Tamv.tvd", programDatabase()}} +
                                  GetParam().members));
    ScriptedDialogs dialogs({6, 6, 6, 6});
    auto s = settingsPicking(w, archive);
    const QByteArray share = readBytes(shared.dbPath());
    const QStringList before = folderState(w.folder);
    s->SpeedButton23Click();
    const QStringList shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 4) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.at(3).contains(QString::fromUtf8(GetParam().refused))) << shown.at(3).toStdString();
    EXPECT_TRUE(shown.at(3).endsWith("データは変更していません。")) << shown.at(3).toStdString();
    EXPECT_EQ(readBytes(shared.dbPath()), share);
    EXPECT_EQ(folderState(w.folder), before);
}

// The program's database with a trigger that empties the customers at the
// next save.
QByteArray customersEmptiedBySave() {
    return programDatabase([](store::SqliteDatabase& db) {
        db.execSQL("CREATE TRIGGER wipe AFTER INSERT ON kvo1 BEGIN DELETE FROM kokyaku; END");
    });
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadSharedCopy,
    ::testing::Values(
        SharedCopyCase{"damaged", {{"net_Tamv.tvd", damagedDatabase()}}, "[ net_Tamv.tvd ] "},
        SharedCopyCase{"upper-case prefix, a trigger",
                       {{"NET_Tamv.tvd", customersEmptiedBySave()}},
                       "[ NET_Tamv.tvd ] には請求書が作成しないトリガー「wipe」があります。"},
        SharedCopyCase{"mixed-case prefix, a required column",
                       {{"Net_Tamv.tvd",
                         programDatabase([](store::SqliteDatabase& db) { withRequiredColumn("kvo2")(db); })}},
                       "[ Net_Tamv.tvd ] には伝票を登録できません。\r\n「kvo2」テーブル: NOT NULL constraint "
                       "failed: kvo2.must"},
        SharedCopyCase{"two copies whose prefixes differ in case",
                       {{"net_Tamv.tvd", programDatabase()}, {"NET_Tamv.tvd", customersEmptiedBySave()}},
                       "ファイル名 [ NET_Tamv.tvd ] と [ net_Tamv.tvd ] は大文字と小文字だけが違います。"},
        SharedCopyCase{"the shared database's name in another case",
                       {{"net_tamv.tvd", customersEmptiedBySave()}},
                       "ファイル名 [ net_tamv.tvd ] と [ net_Tamv.tvd ] は大文字と小文字だけが違います。"}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

// A copy whose prefix is spelled in capitals is the share's database to the
// copy as it was to the check: it goes back into the share.
TEST(RestoreShared, ACopyUnderACapitalPrefixGoesBackIntoTheShare) {
    SharedSetup shared;
    StartedWindow w(shared.prepare());
    w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(1, '今日')");
    const QString archive = w.folder + "BACKUP/capital.Tamvbak";
    writeBytes(archive, archiveOf({{"Tamv.tvd", programDatabase()},
                                   {"NET_Tamv.tvd", programDatabase([](store::SqliteDatabase& db) {
                                        db.execSQL("INSERT INTO kvo1(num, name1) VALUES(1, '昨日')");
                                        db.execSQL("INSERT INTO kvo_bangou VALUES(2, 'dummy')");
                                    })}}));
    ScriptedDialogs dialogs({6, 6, 6, 6, 6, 6});
    restoreFrom(w, archive);
    EXPECT_EQ(dialogs.messages(),
              restoreMessages({kNetworkQuestion, copyQuestion(shared.share.path()), kRestored}));
    EXPECT_EQ(value(shared.dbPath(), "SELECT group_concat(name1) FROM kvo1"), "昨日");
    EXPECT_TRUE(QDir(w.folder).entryList({"net_*"}, QDir::Files).isEmpty());
}

// An installation whose first start found its shared database never had
// one of its own: its archives hold the shared copy alone, and restore
// into the share. A database of its own, made since, stays as it is.
TEST(RestoreShared, AnArchiveWithoutALocalDatabaseRestoresTheShare) {
    for (const bool localSince : {false, true}) {
        SCOPED_TRACE(localSince);
        SharedSetup shared;
        StartedWindow w([&shared](const QString& folder) {
            shared.prepare()(folder);
            QFile::remove(folder + "Tamv.tvd");
        });
        ASSERT_EQ(w->CALL_DB_PATH(), shared.dbPath());
        w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(1, '共有の昨日')");
        const QString archive = backupNow(w, "shared.Tamvbak");
        {
            TempFolder unpacked;
            store::DecompressFiles(archive, unpacked.path());
            ASSERT_FALSE(QFileInfo::exists(unpacked.file("Tamv.tvd")));
            ASSERT_TRUE(QFileInfo::exists(unpacked.file("net_Tamv.tvd")));
        }
        w->DB_CALL()->execSQL("INSERT INTO kvo1(num, name1) VALUES(2, '共有の今日')");
        QByteArray local;
        if (localSince) {
            window_fixture::createCurrentSchema(w.folder + "Tamv.tvd");
            store::SqliteDatabase(w.folder + "Tamv.tvd")
                .execSQL("INSERT INTO kvo1(num, name1) VALUES(5, '自PCの伝票')");
            local = readBytes(w.folder + "Tamv.tvd");
        }

        ScriptedDialogs dialogs({6, 6, 6, 6, 6, 6});
        restoreFrom(w, archive);
        EXPECT_EQ(dialogs.messages(),
                  restoreMessages({kNetworkQuestion, copyQuestion(shared.share.path()), kRestored}));
        EXPECT_EQ(value(shared.dbPath(), "SELECT group_concat(name1) FROM kvo1"), "共有の昨日");
        EXPECT_TRUE(netFiles(w.folder).isEmpty());
        if (localSince)
            EXPECT_EQ(readBytes(w.folder + "Tamv.tvd"), local);
        else
            EXPECT_FALSE(QFileInfo::exists(w.folder + "Tamv.tvd"));
    }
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
    // The archive's "NETWORK.ixi" names the share, which this copy does not
    // use: no copy is made there, nothing is asked about one, and the
    // person is told where the share's data stays.
    const QStringList shareBefore = folderState(shared.share.path());
    ScriptedDialogs dialogs({6, 6, 6, 6, 6});
    restoreFrom(w, local);
    EXPECT_EQ(dialogs.messages(),
              restoreMessages({copiesStayNotice(notInUse(shared.share.path()), w.folder), kRestored}));
    EXPECT_EQ(netFiles(w.folder), QStringList{"net_Tamv.tvd"});
    EXPECT_EQ(folderState(shared.share.path()), shareBefore);
}

} // namespace

// A staging folder that no replace took over goes with its object, entry by
// entry: what it does not know stays where it is, and the folder with it.
TEST(RestoreStaging, AnUnusedStagingFolderGoesButNothingPlantedInIt) {
    StartedWindow w;
    const QString archive = backupNow(w, "staged.Tamvbak");
    for (const bool planted : {false, true}) {
        SCOPED_TRACE(planted ? "something planted" : "as unpacked");
        TempFolder target;
        QString fresh; // its "new", where the members wait
        {
            maintenance::RestoreStaging s(target.path());
            s.unpack(archive);
            ASSERT_TRUE(s.members().found());
            ASSERT_FALSE(s.members().value().isEmpty());
            fresh = QFileInfo(s.stagedPath(s.members().value().first())).dir().absolutePath();
            if (planted) {
                ASSERT_TRUE(QDir(fresh).mkdir("kept"));
                writeBytes(fresh + "/kept/note.txt", "a person's");
            }
        }
        const QStringList left =
            QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (!planted) {
            EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
        } else {
            EXPECT_EQ(readBytes(fresh + "/kept/note.txt"), "a person's");
        }
    }
}
