// Backups of a settings folder: which files go in, the copies of a shared
// database (also while another connection writes it), and the closing
// backup's name and folder.
#include "platform/file_faults.h"
#include "platform/look.h"
#include "platform/open_folder.h"
#include "store/archive_members.h"
#include "store/backup.h"
#include "store/backup_archive.h"
#include "store/lock_holder.h"
#include "store/schema.h"
#include "store/sqlite_db.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

QStringList names(const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths)
        out << QFileInfo(p).fileName();
    return out;
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void makeDatabase(const QString& path, int rows) {
    store::SqliteDatabase db(path);
    db.execSQL("CREATE TABLE kvo1(num integer PRIMARY KEY, name1 text)");
    for (int i = 1; i <= rows; ++i)
        db.execSQL("INSERT INTO kvo1 VALUES(?, ?)", {i, QStringLiteral("得意先%1").arg(i)});
}

// Into a new folder.
void unpack(const QString& archive, const QString& folder) {
    QDir().mkpath(folder);
    store::DecompressFiles(archive, folder);
}

QString scalar(const QString& dbPath, const QString& sql) {
    store::SqliteDatabase db(dbPath, store::OpenMode::ExistingOnly);
    return db.getTable(sql).fieldAsString(0);
}

// A settings folder as the program leaves it.
void fillSettingsFolder(const TempFolder& dir) {
    makeDatabase(dir.file("Tamv.tvd"), 3);
    writeBytes(dir.file("PRINT.ixi"), "[BAK付加]=\r\n");
    writeBytes(dir.file("SET2.ixi"), "[TOP]=0\r\n");
    writeBytes(dir.file("KEISYOU.LST"), "様\r\n");
    writeBytes(dir.file("KIDOU_CHK"), "\r\n");
    writeBytes(dir.file("empty.ixi"), "");
    writeBytes(dir.file("notes.txt"), "not settings");
    writeBytes(dir.file("kidou_chk"), "other case");
    writeBytes(dir.file("BACKUP/old.ixi"), "in a sub folder");
}

TEST(BackupMembers, SettingsFilesOnly) {
    TempFolder dir;
    fillSettingsFolder(dir);
    writeBytes(dir.file("net_Tamv.tvd"), "left by an earlier backup");
    writeBytes(dir.file("logo.BMP"), "bmp");
    writeBytes(dir.file("a.ls2"), "x");
    writeBytes(dir.file("b.set"), "x");
    // The engine's files beside a database are its state, never members.
    for (const char* side : {"Tamv.tvd-journal", "Tamv.tvd-wal", "Tamv.tvd-shm", "net_Tamv.tvd-JOURNAL"})
        writeBytes(dir.file(side), "side file");
    EXPECT_EQ(names(store::backupMembers(dir.path(), false).value()),
              (QStringList{"a.ls2", "b.set", "KEISYOU.LST", "KIDOU_CHK", "logo.BMP", "PRINT.ixi", "SET2.ixi",
                           "Tamv.tvd"}));
    EXPECT_TRUE(names(store::backupMembers(dir.path(), true).value()).contains("net_Tamv.tvd"));
}

TEST(ClosingBackup, NameAndFolder) {
    const QDateTime at(QDate(2026, 1, 2), QTime(3, 4, 59));
    const struct {
        const char* suffix;
        const char* name;
    } cases[] = {
        {"", "MIRUSOKA請求_2026年01月02日03時04分.Tamvbak"},
        {"  店A ", "MIRUSOKA請求_2026年01月02日03時04分_店A.Tamvbak"},
        // Letters that are date fields stay letters.
        {"yyyy mm dd hh nn ss", "MIRUSOKA請求_2026年01月02日03時04分_yyyy mm dd hh nn ss.Tamvbak"},
        {"../../x", "MIRUSOKA請求_2026年01月02日03時04分_....x.Tamvbak"},
        {"C:\\tmp\\", "MIRUSOKA請求_2026年01月02日03時04分_C:tmp.Tamvbak"},
        {" / ", "MIRUSOKA請求_2026年01月02日03時04分.Tamvbak"},
    };
    for (const auto& c : cases) {
        const QString name = store::closingBackupName(at, QString::fromUtf8(c.suffix));
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.suffix;
        EXPECT_FALSE(name.contains('/') || name.contains('\\')) << c.suffix;
    }
    EXPECT_EQ(store::closingBackupFolder("/s/", "/d/", false), "/s/BACKUP/");
    EXPECT_EQ(store::closingBackupFolder("/s/", "/d/", true),
              QStringLiteral("/d/MIRUSOKA請求書2020バックアップ/"));
}

TEST(AddCompFiles, LocalDatabase) {
    TempFolder dir, out;
    fillSettingsFolder(dir);
    writeBytes(dir.file("net_Tamv.tvd"), "copy of another folder's database");
    ScriptedDialogs none;
    ASSERT_EQ(
        store::ADD_COMP_FILES({dir.path(), dir.file("Tamv.tvd"), ""}, store::onlyName(out.file("a.Tamvbak"))),
        store::BackupResult::Written);
    unpack(out.file("a.Tamvbak"), out.file("x"));
    EXPECT_EQ(entries(out.file("x")),
              (QStringList{"KEISYOU.LST", "KIDOU_CHK", "PRINT.ixi", "SET2.ixi", "Tamv.tvd"}));
    for (const QString& name : entries(out.file("x")))
        if (name != "Tamv.tvd") {
            EXPECT_EQ(readBytes(out.file("x/" + name)), readBytes(dir.file(name))) << name.toStdString();
        }
    // The database as the engine copied it: the same rows.
    EXPECT_EQ(scalar(out.file("x/Tamv.tvd"), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(scalar(out.file("x/Tamv.tvd"), "SELECT group_concat(name1, '/') FROM kvo1"),
              "得意先1/得意先2/得意先3");
    // Not shared: another folder's copy is left alone.
    EXPECT_TRUE(QFile::exists(dir.file("net_Tamv.tvd")));
}

// An entry of a member's kind that is not the program's own (a link, a
// file with a second name elsewhere, a folder or a pipe, a name that is no
// text) is left out of the archive, in the settings folder and in a shared
// database's and parts folder alike; the backup still writes, and names
// each one with its reason in its notice, by name in the settings folder
// and by path elsewhere. What it reaches is only read by nobody, and every
// entry stays as it was.
TEST(AddCompFiles, NamesEveryEntryOfItsKindsThatIsNotTheProgramsOwn) {
    TempFolder dir, share, out, outside;
    fillSettingsFolder(dir);
    makeDatabase(share.file("Tamv.tvd"), 2);
    writeBytes(outside.file("secret.ixi"), "someone else's");
    writeBytes(outside.file("logo.bmp"), "someone else's logo");
    makeDatabase(outside.file("other.tvd"), 1);
    ASSERT_TRUE(QFile::link(outside.file("secret.ixi"), dir.file("CNT.ixi")));
    ASSERT_TRUE(QFile::link(outside.file("logo.bmp"), dir.file("LOGO.bmp")));
    ASSERT_TRUE(QFile::link(outside.file("other.tvd"), dir.file("Old.tvd")));
    ASSERT_TRUE(QFile::link(outside.file("secret.ixi"), share.file("BUHIN1_1.LST")));
    ASSERT_TRUE(QFile::link(outside.file("other.tvd"), share.file("More.tvd")));
    ASSERT_EQ(::link(QFile::encodeName(outside.file("secret.ixi")).constData(),
                     QFile::encodeName(dir.file("SEIKYUU.ixi")).constData()),
              0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.set"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe.ls2")).constData(), 0644), 0);
    const testing_support::NotTextFile notText(dir.path(), "x\xff.ixi", "mine");
    // Of no kind a backup takes: named nowhere.
    ASSERT_TRUE(QFile::link(outside.file("secret.ixi"), dir.file("notes.doc")));

    ScriptedDialogs dialogs({6});
    ASSERT_EQ(store::ADD_COMP_FILES({dir.path(), share.file("Tamv.tvd"), share.path()},
                                    store::onlyName(out.file("a.Tamvbak"))),
              store::BackupResult::Written);
    unpack(out.file("a.Tamvbak"), out.file("x"));
    EXPECT_EQ(entries(out.file("x")),
              (QStringList{"KEISYOU.LST", "KIDOU_CHK", "PRINT.ixi", "SET2.ixi", "Tamv.tvd", "net_Tamv.tvd"}));
    const QString expected = "次のファイルはリンクなど、このプログラムのファイルとして扱えないため、"
                             "バックアップに入れませんでした。\r\n\r\n"
                             "CNT.ixi（別の場所へのリンク）\r\n"
                             "LOGO.bmp（別の場所へのリンク）\r\n"
                             "Old.tvd（別の場所へのリンク）\r\n"
                             "SEIKYUU.ixi（別の名前があるファイル）\r\n"
                             "folder.set（フォルダなど、通常のファイルではないもの）\r\n"
                             "pipe.ls2（フォルダなど、通常のファイルではないもの）\r\n"
                             "x\\xFF.ixi（名前が文字として読めないファイル）\r\n" +
                             share.file("More.tvd") + "（別の場所へのリンク）\r\n" +
                             share.file("BUHIN1_1.LST") + "（別の場所へのリンク）";
    EXPECT_EQ(dialogs.messages(), QStringList{expected});
    // The start's notice names them by the same rule.
    QStringList lines;
    for (const platform::ForeignEntry& e :
         store::foreignMembers({dir.path(), share.file("Tamv.tvd"), share.path()}).value())
        lines << e.line();
    EXPECT_EQ(lines.size(), 9);
    EXPECT_TRUE(lines.contains(dir.file("LOGO.bmp") + "（別の場所へのリンク）"));
    EXPECT_TRUE(lines.contains(share.file("More.tvd") + "（別の場所へのリンク）"));

    EXPECT_EQ(readBytes(outside.file("secret.ixi")), "someone else's");
    EXPECT_EQ(entries(outside.path()), (QStringList{"logo.bmp", "other.tvd", "secret.ixi"}));
    EXPECT_EQ(notText.bytes(), std::optional<QByteArray>("mine"));
    EXPECT_TRUE(QFileInfo(dir.file("folder.set")).isDir());
}

TEST(AddCompFiles, SharedDatabaseAndPartsLists) {
    TempFolder dir, share, out;
    fillSettingsFolder(dir);
    makeDatabase(share.file("Tamv.tvd"), 25);
    writeBytes(share.file("memo.tvd.txt"), "not a database"); // copied as it is
    writeBytes(share.file("BUHIN_1_1.LST"), "部品\r\n");
    writeBytes(share.file("bumon.lst"), "部門\r\n");
    writeBytes(share.file("OTHER.LST"), "not a parts list");
    // Copies' names in the settings folder are no data of this
    // installation: never archived, and never touched either (they may be
    // another program's or another computer's).
    writeBytes(dir.file("net_gone.tvd"), "stale");
    writeBytes(dir.file("net_Tamv.tvd"), "stale");
    writeBytes(dir.file("NET_BUHIN_9.LST"), "stale");
    ScriptedDialogs none;
    ASSERT_EQ(store::ADD_COMP_FILES({dir.path(), share.file("Tamv.tvd"), share.path()},
                                    store::onlyName(out.file("a.Tamvbak"))),
              store::BackupResult::Written);

    unpack(out.file("a.Tamvbak"), out.file("x"));
    EXPECT_EQ(entries(out.file("x")),
              (QStringList{"KEISYOU.LST", "KIDOU_CHK", "PRINT.ixi", "SET2.ixi", "Tamv.tvd",
                           "net_BUHIN_1_1.LST", "net_Tamv.tvd", "net_bumon.lst", "net_memo.tvd.txt"}));
    EXPECT_EQ(scalar(out.file("x/net_Tamv.tvd"), "SELECT count(*) FROM kvo1"), "25");
    EXPECT_EQ(readBytes(out.file("x/net_BUHIN_1_1.LST")), readBytes(share.file("BUHIN_1_1.LST")));
    // The backup wrote nothing into the settings folder, and left nothing
    // but its archive beside it.
    EXPECT_EQ(entries(dir.path()).filter("net_", Qt::CaseInsensitive),
              (QStringList{"NET_BUHIN_9.LST", "net_Tamv.tvd", "net_gone.tvd"}));
    EXPECT_EQ(readBytes(dir.file("net_Tamv.tvd")), "stale");
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"a.Tamvbak", "x"}));
}

TEST(AddCompFiles, PartsListsStayWhenThePartsFolderIsTheSettingsFolder) {
    TempFolder dir, share, out;
    makeDatabase(share.file("Tamv.tvd"), 1);
    writeBytes(share.file("BUHIN_1_1.LST"), "部品\r\n");
    ScriptedDialogs none;
    ASSERT_EQ(store::ADD_COMP_FILES({dir.path(), share.file("Tamv.tvd"), dir.path()},
                                    store::onlyName(out.file("a.Tamvbak"))),
              store::BackupResult::Written);
    unpack(out.file("a.Tamvbak"), out.file("x"));
    EXPECT_EQ(entries(out.file("x")), QStringList{"net_Tamv.tvd"});
}

// Which folder the database and the parts lists lie in is told by the
// folder itself, however "NETWORK.ixi" spells its path: the settings folder
// by another spelling is the settings folder (its lists and database go in
// under their own names, once), and a folder whose name differs from it
// only in case is another folder, whose files go in as "net_".
struct SourcesCase {
    const char* what;
    const char* databaseFolder; // under a root holding "home/" (the settings folder) and "HOME/"
    const char* partsFolder;    // "" for none
    QStringList members;
};
void PrintTo(const SourcesCase& c, std::ostream* os) {
    *os << c.what;
}

class BackupSourcesFolders : public ::testing::TestWithParam<SourcesCase> {};

TEST_P(BackupSourcesFolders, AreTheFoldersThemselves) {
    const SourcesCase& c = GetParam();
    TempFolder root, out;
    const QString home = root.file("home/"), other = root.file("HOME/");
    ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(other));
    ASSERT_TRUE(QFile::link(root.file("home"), root.file("linked")));
    makeDatabase(home + "Tamv.tvd", 3);
    makeDatabase(other + "Tamv.tvd", 5);
    writeBytes(home + "BUHIN_1_1.LST", "settings folder\r\n");
    writeBytes(other + "BUHIN_1_1.LST", "other folder\r\n");
    const QString parts = *c.partsFolder ? root.path() + c.partsFolder : QString();
    ScriptedDialogs none;
    ASSERT_EQ(store::ADD_COMP_FILES({home, root.path() + c.databaseFolder + "Tamv.tvd", parts},
                                    store::onlyName(out.file("a.Tamvbak"))),
              store::BackupResult::Written);
    EXPECT_EQ(none.messages(), QStringList());
    unpack(out.file("a.Tamvbak"), out.file("x"));
    EXPECT_EQ(entries(out.file("x")), c.members);
    EXPECT_EQ(scalar(out.file("x/Tamv.tvd"), "SELECT count(*) FROM kvo1"), "3");
    EXPECT_EQ(readBytes(out.file("x/BUHIN_1_1.LST")), "settings folder\r\n");
    if (c.members.contains("net_Tamv.tvd")) {
        EXPECT_EQ(scalar(out.file("x/net_Tamv.tvd"), "SELECT count(*) FROM kvo1"), "5");
    }
    if (c.members.contains("net_BUHIN_1_1.LST")) {
        EXPECT_EQ(readBytes(out.file("x/net_BUHIN_1_1.LST")), "other folder\r\n");
    }
}

const QStringList kOwnMembers{"BUHIN_1_1.LST", "Tamv.tvd"};

INSTANTIATE_TEST_SUITE_P(
    Table, BackupSourcesFolders,
    ::testing::Values(SourcesCase{"the settings folder", "home/", "home/", kOwnMembers},
                      SourcesCase{"a doubled slash", "home//", "home//", kOwnMembers},
                      SourcesCase{"a dot", "home/./", "./home", kOwnMembers},
                      SourcesCase{"a climb back", "HOME/../home/", "HOME/../home", kOwnMembers},
                      SourcesCase{"a link to it", "linked/", "linked", kOwnMembers},
                      SourcesCase{"a database in a folder differing only in case", "HOME/", "",
                                  kOwnMembers + QStringList{"net_Tamv.tvd"}},
                      SourcesCase{"parts lists in a folder differing only in case", "home/", "HOME",
                                  kOwnMembers + QStringList{"net_BUHIN_1_1.LST"}},
                      SourcesCase{
                          "both there", "HOME//", "HOME/.",
                          QStringList{"BUHIN_1_1.LST", "Tamv.tvd", "net_BUHIN_1_1.LST", "net_Tamv.tvd"}}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

// The parts lists are where "[BUHIN_PATH]=" says, not beside the database,
// and belong in the backup also when the database is the local one.
TEST(AddCompFiles, PartsListsComeFromThePartsFolder) {
    for (const bool sharedDatabase : {false, true}) {
        SCOPED_TRACE(sharedDatabase ? "shared database" : "local database");
        TempFolder dir, share, parts, out;
        fillSettingsFolder(dir);
        makeDatabase(share.file("Tamv.tvd"), 3);
        writeBytes(share.file("BUHIN_9_9.LST"), "beside the database\r\n");
        writeBytes(parts.file("BUHIN_1_2.LST"), "部品\r\n");
        writeBytes(parts.file("BUMON1.LST"), "部門\r\n");
        writeBytes(parts.file("OTHER.LST"), "not a parts list");
        const QString database = sharedDatabase ? share.file("Tamv.tvd") : dir.file("Tamv.tvd");
        ScriptedDialogs none;
        // As NETWORK.ixi holds it: the folder, without the trailing slash.
        ASSERT_EQ(store::ADD_COMP_FILES({dir.path(), database, parts.path().chopped(1)},
                                        store::onlyName(out.file("a.Tamvbak"))),
                  store::BackupResult::Written);
        unpack(out.file("a.Tamvbak"), out.file("x"));
        QStringList expected = {"KEISYOU.LST", "KIDOU_CHK",         "PRINT.ixi",     "SET2.ixi",
                                "Tamv.tvd",    "net_BUHIN_1_2.LST", "net_BUMON1.LST"};
        if (sharedDatabase) expected << "net_Tamv.tvd";
        expected.sort(Qt::CaseInsensitive);
        QStringList got = entries(out.file("x"));
        got.sort(Qt::CaseInsensitive);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(readBytes(out.file("x/net_BUHIN_1_2.LST")), readBytes(parts.file("BUHIN_1_2.LST")));
        for (const QString& name : entries(dir.path()))
            EXPECT_FALSE(name.startsWith("net_", Qt::CaseInsensitive)) << name.toStdString();
    }
}

TEST(AddCompFiles, NothingToWriteWritesNoFile) {
    TempFolder dir, out;
    writeBytes(dir.file("notes.txt"), "x");
    ScriptedDialogs none;
    EXPECT_EQ(
        store::ADD_COMP_FILES({dir.path(), dir.file("Tamv.tvd"), ""}, store::onlyName(out.file("a.Tamvbak"))),
        store::BackupResult::NothingToWrite);
    EXPECT_TRUE(entries(out.path()).isEmpty());
}

// What the engine's file layer refused beside the database is named with
// it: the backup copies nothing played from there.
TEST(AddCompFiles, ACopyRefusedForWhatLiesBesideTheDatabaseSaysWhy) {
    TempFolder dir, out;
    fillSettingsFolder(dir);
    ASSERT_TRUE(QDir().mkpath(dir.file("Tamv.tvd-journal")));
    ScriptedDialogs dialogs({6});
    EXPECT_EQ(
        store::ADD_COMP_FILES({dir.path(), dir.file("Tamv.tvd"), ""}, store::onlyName(out.file("a.Tamvbak"))),
        store::BackupResult::Failed);
    EXPECT_EQ(
        dialogs.messages(),
        QStringList{
            "[ Tamv.tvd ] のバックアップができませんでした。\r\n\r\n"
            "ファイルを開けません（ジャーナル [ Tamv.tvd-journal ] がファイルではなくフォルダです）。"});
    EXPECT_FALSE(QFile::exists(out.file("a.Tamvbak")));
}

TEST(AddCompFiles, FailedCopyIsNamed) {
    TempFolder dir, share, out;
    fillSettingsFolder(dir);
    // A database header over pages that are none.
    writeBytes(share.file("Tamv.tvd"), QByteArray("SQLite format 3\0", 16) + QByteArray(200, '\xff'));
    ScriptedDialogs dialogs({6});
    EXPECT_EQ(store::ADD_COMP_FILES({dir.path(), share.file("Tamv.tvd"), ""},
                                    store::onlyName(out.file("a.Tamvbak"))),
              store::BackupResult::Failed);
    // The engine's words say why.
    EXPECT_EQ(dialogs.shown(), QStringList{"確認|[ Tamv.tvd ] のバックアップができませんでした。\r\n\r\n"
                                           "データベースのファイルではないか、壊れています。"});
    EXPECT_FALSE(QFile::exists(out.file("a.Tamvbak")));
}

// An archive that cannot take its name is no backup, and the notice says
// which name and why.
TEST(AddCompFiles, UnwritableArchiveFails) {
    TempFolder dir;
    fillSettingsFolder(dir);
    QDir().mkpath(dir.file("taken.Tamvbak"));
    ScriptedDialogs dialogs({6});
    EXPECT_EQ(store::ADD_COMP_FILES({dir.path(), dir.file("Tamv.tvd"), ""},
                                    store::onlyName(dir.file("taken.Tamvbak"))),
              store::BackupResult::Failed);
    EXPECT_EQ(dialogs.shown(),
              QStringList{"確認|バックアップできませんでした。\r\n\r\n[ " + dir.file("taken.Tamvbak") +
                          " ] と同じ名前のファイルがあります。"});
}

// A backup whose archive the disk refuses is said with the path and the
// system's cause, never dropped without a word.
TEST(AddCompFiles, AnArchiveTheDiskRefusesIsSaidWithItsCause) {
    for (const int error : {ENOSPC, EIO, EACCES}) {
        SCOPED_TRACE(error);
        TempFolder dir, out;
        fillSettingsFolder(dir);
        ScriptedDialogs dialogs({6});
        {
            // The archive's temporary file is the only file the backup creates.
            platform::setFileFaultHook(
                [error](platform::FileOp op) { return op == platform::FileOp::Write ? error : 0; });
            const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
            EXPECT_EQ(store::ADD_COMP_FILES({dir.path(), dir.file("Tamv.tvd"), ""},
                                            store::onlyName(out.file("a.Tamvbak"))),
                      store::BackupResult::Failed);
        }
        EXPECT_EQ(dialogs.shown(),
                  QStringList{"確認|バックアップできませんでした。\r\n\r\n"
                              "バックアップファイルを書き込めませんでした。\r\n\r\n[ " +
                              out.file("a.Tamvbak") + " ]\r\n" + platform::errnoWords(error, true)});
        EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
    }
}

// Another installation saves slips while the backup copies the shared file:
// every copy is a whole database at one moment between two saves.
TEST(CopyDatabase, WhileAnotherConnectionWrites) {
    TempFolder share, dir;
    const QString path = share.file("Tamv.tvd");
    {
        store::SqliteDatabase db(path);
        db.execSQL("CREATE TABLE kvo2(id integer PRIMARY KEY, num integer, hinmei text)");
        db.execSQL("CREATE TABLE kvo1(num integer PRIMARY KEY, lines integer)");
    }
    std::atomic<bool> stop{false};
    std::atomic<int> saved{0};
    std::thread writer([&] {
        store::SqliteDatabase db(path, store::OpenMode::ExistingOnly);
        db.setBusyTimeout(10000);
        for (int num = 1; !stop; ++num) {
            db.execSQL("BEGIN IMMEDIATE");
            for (int line = 0; line < 100; ++line)
                db.execSQL("INSERT INTO kvo2(num, hinmei) VALUES(?, ?)", {num, QString(300, QChar(u'品'))});
            db.execSQL("INSERT INTO kvo1 VALUES(?, 100)", {num});
            db.execSQL("COMMIT");
            saved = num;
        }
    });
    const auto joined = qScopeGuard([&] {
        stop = true;
        writer.join();
    });
    int copies = 0;
    while (copies < 10 || saved < 30) {
        const QString copy = dir.file(QString("copy%1.tvd").arg(copies++));
        store::copyDatabase(path, copy);
        EXPECT_EQ(scalar(copy, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(scalar(copy, "SELECT count(*) FROM kvo2"),
                  QString::number(100 * scalar(copy, "SELECT count(*) FROM kvo1").toInt()));
        EXPECT_EQ(scalar(copy, "SELECT count(*) FROM kvo2 WHERE num NOT IN (SELECT num FROM kvo1)"), "0");
    }
    EXPECT_GT(saved.load(), 0);
}

// Everything a folder holds, hidden entries too.
QStringList allEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A copy into a new name is made aside and given the name once whole: up
// to its rename the name is free and the folder holds nothing but the
// program's own temporary, without a journal beside it; a copy that fails
// leaves nothing; a database that took the name meanwhile stays.
TEST(CopyDatabase, IntoANewNameWholeOrNotAtAll) {
    enum class AtRename { GoesOn, Fails, ADatabaseAppears };
    struct Case {
        const char* what;
        AtRename atRename;
    };
    for (const Case& c : {Case{"goes on", AtRename::GoesOn}, Case{"fails", AtRename::Fails},
                          Case{"a database appears", AtRename::ADatabaseAppears}}) {
        SCOPED_TRACE(c.what);
        TempFolder dir, share;
        makeDatabase(dir.file("Tamv.tvd"), 4);
        // What an earlier copy cut off left: the program's own, unheld.
        writeBytes(share.file(".~mirusoka-write-Cut001"), "half a copy");
        writeBytes(share.file("notes.txt"), "a person's");
        QStringList beforeRename;
        platform::setFileOpHook([&](platform::FileOp op) {
            if (op != platform::FileOp::Rename) return true;
            beforeRename = allEntries(share.path());
            if (c.atRename == AtRename::ADatabaseAppears) writeBytes(share.file("Tamv.tvd"), "theirs");
            return c.atRename != AtRename::Fails;
        });
        const auto unhook = qScopeGuard([] { platform::setFileOpHook({}); });
        QString cause;
        bool failed = false;
        try {
            store::copyDatabase(dir.file("Tamv.tvd"), share.file("Tamv.tvd"));
        } catch (const store::SqliteError& e) {
            failed = true;
            cause = e.cause();
        }
        ASSERT_EQ(beforeRename.size(), 2) << beforeRename.join(' ').toStdString();
        EXPECT_TRUE(platform::isWriteTemporaryName(beforeRename.at(0))) << beforeRename.at(0).toStdString();
        EXPECT_NE(beforeRename.at(0), ".~mirusoka-write-Cut001");
        EXPECT_EQ(beforeRename.at(1), "notes.txt");
        EXPECT_EQ(failed, c.atRename != AtRename::GoesOn);
        switch (c.atRename) {
        case AtRename::GoesOn:
            EXPECT_EQ(allEntries(share.path()), (QStringList{"Tamv.tvd", "notes.txt"}));
            EXPECT_EQ(scalar(share.file("Tamv.tvd"), "PRAGMA integrity_check"), "ok");
            EXPECT_EQ(scalar(share.file("Tamv.tvd"), "SELECT group_concat(name1, '/') FROM kvo1"),
                      "得意先1/得意先2/得意先3/得意先4");
            break;
        case AtRename::Fails:
            EXPECT_EQ(allEntries(share.path()), QStringList{"notes.txt"});
            break;
        case AtRename::ADatabaseAppears:
            EXPECT_EQ(allEntries(share.path()), (QStringList{"Tamv.tvd", "notes.txt"}));
            EXPECT_EQ(readBytes(share.file("Tamv.tvd")), "theirs");
            EXPECT_EQ(cause, "コピーの間に別のデータベースが置かれたため、置き換えませんでした。");
            break;
        }
        EXPECT_EQ(readBytes(share.file("notes.txt")), "a person's");
    }
}

TEST(AddCompFiles, SharedDatabaseWhileAnotherConnectionWrites) {
    TempFolder dir, share, out;
    const QString path = share.file("Tamv.tvd");
    makeDatabase(path, 1);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        store::SqliteDatabase db(path, store::OpenMode::ExistingOnly);
        db.setBusyTimeout(10000);
        // A moment between writes, as another installation leaves: back to
        // back, a loaded machine can starve the reader past its wait.
        for (int i = 2; !stop; ++i) {
            db.execSQL("INSERT INTO kvo1 VALUES(?, ?)", {i, QString(2000, QChar(u'x'))});
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto joined = qScopeGuard([&] {
        stop = true;
        writer.join();
    });
    ScriptedDialogs none;
    for (int round = 0; round < 5; ++round) {
        const QString archive = out.file(QString("%1.Tamvbak").arg(round));
        ASSERT_EQ(store::ADD_COMP_FILES({dir.path(), path, ""}, store::onlyName(archive)),
                  store::BackupResult::Written);
        const QString x = out.file(QString("x%1").arg(round));
        unpack(archive, x);
        EXPECT_EQ(scalar(x + "/net_Tamv.tvd", "PRAGMA integrity_check"), "ok");
    }
}

} // namespace

namespace {

TEST(BackupNames, ASecondsAndThenACounterWhenTheNameIsTaken) {
    const QDateTime at(QDate(2026, 1, 2), QTime(3, 4, 59));
    const struct {
        const char* kind;
        const char* tail;
        int attempt;
        const char* name;
    } cases[] = {
        {"init_", "", 0, "MIRUSOKA請求_init_2026年01月02日03時04分.Tamvbak"},
        {"init_", "", 1, "MIRUSOKA請求_init_2026年01月02日03時04分59秒.Tamvbak"},
        {"init_", "", 2, "MIRUSOKA請求_init_2026年01月02日03時04分59秒_2.Tamvbak"},
        {"restore_", "", 0, "MIRUSOKA請求_restore_2026年01月02日03時04分.Tamvbak"},
        {"restore_", "", 3, "MIRUSOKA請求_restore_2026年01月02日03時04分59秒_3.Tamvbak"},
        {"", "_店A", 0, "MIRUSOKA請求_2026年01月02日03時04分_店A.Tamvbak"},
        {"", "_店A", 1, "MIRUSOKA請求_2026年01月02日03時04分59秒_店A.Tamvbak"},
        {"", "_店A", 2, "MIRUSOKA請求_2026年01月02日03時04分59秒_店A_2.Tamvbak"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store::backupName(QString::fromUtf8(c.kind), at, QString::fromUtf8(c.tail), c.attempt),
                  QString::fromUtf8(c.name));
        EXPECT_EQ(
            store::backupNames("/b", QString::fromUtf8(c.kind), at, QString::fromUtf8(c.tail))(c.attempt),
            "/b/" + QString::fromUtf8(c.name));
    }
    EXPECT_EQ(store::closingBackupName(at, " 店A ", 2), QString::fromUtf8(cases[7].name));
}

// A second backup within the minute leaves the first as it was.
TEST(AddCompFiles, ABackupOfTheSameMinuteKeepsTheFirst) {
    TempFolder dir, out;
    fillSettingsFolder(dir);
    ScriptedDialogs none;
    const QDateTime at(QDate(2026, 1, 2), QTime(3, 4, 5));
    QStringList written;
    for (int round = 0; round < 3; ++round) {
        writeBytes(dir.file("SET2.ixi"), QByteArray("[ROUND]=") + QByteArray::number(round));
        QString path;
        ASSERT_EQ(store::ADD_COMP_FILES({dir.path(), dir.file("Tamv.tvd"), ""},
                                        store::backupNames(out.path(), "init_", at), &path),
                  store::BackupResult::Written);
        written << path;
    }
    EXPECT_EQ(written, (QStringList{out.file("MIRUSOKA請求_init_2026年01月02日03時04分.Tamvbak"),
                                    out.file("MIRUSOKA請求_init_2026年01月02日03時04分05秒.Tamvbak"),
                                    out.file("MIRUSOKA請求_init_2026年01月02日03時04分05秒_2.Tamvbak")}));
    for (int round = 0; round < 3; ++round) {
        const QString x = out.file(QString("x%1").arg(round));
        unpack(written[round], x);
        EXPECT_EQ(readBytes(x + "/SET2.ixi"), QByteArray("[ROUND]=") + QByteArray::number(round));
    }
}

} // namespace

namespace {

// One slip of many lines, spread over many pages, in a database with the
// program's tables: every committed state has all its lines at one
// quantity.
constexpr int kSlipLines = 3000;

void makeSlipDatabase(const QString& path) {
    store::SqliteDatabase db(path);
    store::QueryHelper q([&db] { return &db; });
    ScriptedDialogs none;
    ASSERT_TRUE(store::SYOKIKA(q));
    db.execSQL("BEGIN");
    db.execSQL("INSERT INTO kvo1(num, name1) VALUES(1, '得意先')");
    for (int line = 1; line <= kSlipLines; ++line)
        db.execSQL("INSERT INTO kvo2(num, gyo, hinmei, skazu) VALUES(1, ?, ?, 0)",
                   {line, QString(40, QChar(u'品'))});
    db.execSQL("COMMIT");
}

// Another installation: a process that commits into the database until
// stopped.
class Committer {
public:
    explicit Committer(const QString& database, const QString& stopFile) : stopFile_(stopFile) {
        process_.start(BACKUP_PEER, {"commit", database, stopFile, "2"});
        EXPECT_TRUE(testing_support::started(process_, 10000));
        EXPECT_TRUE(process_.waitForReadyRead(10000));
        EXPECT_EQ(process_.readLine().trimmed(), "ready");
    }
    ~Committer() {
        if (process_.state() != QProcess::NotRunning) stop();
    }
    // The number of commits it made.
    int stop() {
        writeBytes(stopFile_, "stop");
        EXPECT_TRUE(testing_support::finishWithCode(process_, 30000));
        return process_.readAllStandardOutput().trimmed().toInt();
    }

private:
    QString stopFile_;
    QProcess process_;
};

// What a restore reads of an archive's database member: it must pass the
// restore's checks and hold slip 1 at one quantity; that quantity, or -1.
int committedQuantity(const QString& archive, const QString& folder, const QString& member) {
    unpack(archive, folder);
    const QStringList got = entries(folder);
    for (const QString& name : got)
        EXPECT_FALSE(store::isDatabaseSideFile(name)) << name.toStdString();
    EXPECT_TRUE(got.contains(member)) << got.join(' ').toStdString();
    if (!got.contains(member)) return -1;
    const QString path = folder + "/" + member;
    EXPECT_EQ(store::databaseFileProblem(path, member), "");
    EXPECT_EQ(scalar(path, "SELECT COUNT(*) || '/' || COUNT(DISTINCT skazu) FROM kvo2 WHERE num = 1"),
              QString("%1/1").arg(kSlipLines));
    return scalar(path, "SELECT MIN(skazu) FROM kvo2 WHERE num = 1").toInt();
}

// Another installation saves all the while: every backup, of a local and
// of a shared database alike, restores to a state one of its commits left,
// without the engine's journal.
TEST(BackupWhileSaving, EveryArchiveHoldsOneCommittedState) {
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared database" : "local database");
        TempFolder dir, share, out;
        writeBytes(dir.file("PRINT.ixi"), "[BAK付加]=\r\n");
        const QString database = shared ? share.file("Tamv.tvd") : dir.file("Tamv.tvd");
        const QString member = shared ? "net_Tamv.tvd" : "Tamv.tvd";
        makeSlipDatabase(database);
        Committer peer(database, out.file("stop"));
        ScriptedDialogs none;
        const QDateTime at(QDate(2026, 1, 2), QTime(3, 4, 5));
        QStringList archives;
        for (int round = 0; round < 4; ++round) {
            QString path;
            ASSERT_EQ(store::ADD_COMP_FILES({dir.path(), database, ""},
                                            store::backupNames(out.path(), "", at), &path),
                      store::BackupResult::Written);
            archives << path;
        }
        const int commits = peer.stop();
        EXPECT_GT(commits, 0);
        for (int i = 0; i < archives.size(); ++i) {
            const int quantity = committedQuantity(archives[i], out.file(QString("x%1").arg(i)), member);
            EXPECT_GE(quantity, 1);
            EXPECT_LE(quantity, commits);
        }
        // Nothing but the archives was left beside them.
        EXPECT_TRUE(QDir(out.path())
                        .entryList({".*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                        .isEmpty());
    }
}

// Two installations on one settings folder close with a backup together:
// each archive holds a whole copy of the shared database, and neither
// leaves a copy in the settings folder.
TEST(BackupAtOnce, TwoInstallationsBackUpOneSharedDatabase) {
    TempFolder dir, share, out;
    writeBytes(dir.file("PRINT.ixi"), "[BAK付加]=\r\n");
    makeSlipDatabase(share.file("Tamv.tvd"));
    std::vector<std::unique_ptr<QProcess>> peers;
    for (int i = 0; i < 2; ++i) {
        peers.push_back(std::make_unique<QProcess>());
        peers.back()->start(BACKUP_PEER, {"backup", dir.path(), share.file("Tamv.tvd"), out.path(), "3"});
    }
    QStringList archives;
    for (auto& p : peers) {
        ASSERT_TRUE(testing_support::finishWithCode(*p, 30000));
        archives << QString::fromUtf8(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    ASSERT_EQ(archives.size(), 6);
    archives.removeDuplicates();
    EXPECT_EQ(archives.size(), 6) << "two backups reported one archive";
    for (int i = 0; i < archives.size(); ++i)
        EXPECT_EQ(committedQuantity(archives[i], out.file(QString("x%1").arg(i)), "net_Tamv.tvd"), 0);
    EXPECT_EQ(entries(dir.path()), QStringList{"PRINT.ixi"});
    EXPECT_TRUE(
        QDir(out.path()).entryList({".*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// The copy folders of backups that ended abruptly go with the next backup
// beside them, however new, as soon as no backup holds them: their copies,
// then the folder. One that a backup in another process holds stays, and
// so does anything else of a like name, a folder holding what no backup
// writes there, and whatever a link reaches.
TEST(AddCompFiles, RemovesOnlyUnheldCopyFoldersOfItsOwn) {
    TempFolder dir, out, elsewhere;
    fillSettingsFolder(dir);
    // Killed a moment ago.
    writeBytes(out.file(".backup-Killed/Tamv.tvd"), "copy");
    writeBytes(out.file(".backup-Killed/net_BUHIN1_1.LST"), "copy");
    ASSERT_TRUE(QDir(out.path()).mkdir(".backup-Empty1"));
    // A backup still running in another process.
    writeBytes(out.file(".backup-HeldOn/Tamv.tvd"), "copy");
    backup_fixture::HeldByAnotherProcess held(out.file(".backup-HeldOn"));
    // Not what a backup leaves.
    writeBytes(out.file(".backup-Nested/sub/Tamv.tvd"), "not a copy");
    writeBytes(out.file(".backup-Person/notes.txt"), "a person's");
    writeBytes(out.file(".backup-stale/Tamv.tvd"), "not of the form");
    writeBytes(elsewhere.file("keep.tvd"), "another folder's file");
    ASSERT_TRUE(QFile::link(elsewhere.path(), out.file(".backup-Linked")));
    writeBytes(out.file(".backup-AFile1"), "a file of the name");
    writeBytes(out.file(".restore-x/Tamv.tvd"), "a restore's");
    ScriptedDialogs none;
    ASSERT_EQ(
        store::ADD_COMP_FILES({dir.path(), dir.file("Tamv.tvd"), ""}, store::onlyName(out.file("a.Tamvbak"))),
        store::BackupResult::Written);
    EXPECT_EQ(
        QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        (QStringList{".backup-AFile1", ".backup-HeldOn", ".backup-Linked", ".backup-Nested", ".backup-Person",
                     ".backup-stale", ".restore-x", "a.Tamvbak"}));
    EXPECT_EQ(readBytes(out.file(".backup-HeldOn/Tamv.tvd")), "copy");
    EXPECT_EQ(readBytes(elsewhere.file("keep.tvd")), "another folder's file");
    EXPECT_EQ(readBytes(out.file(".backup-Nested/sub/Tamv.tvd")), "not a copy");
    EXPECT_EQ(readBytes(out.file(".backup-Person/notes.txt")), "a person's");
    EXPECT_EQ(readBytes(out.file(".backup-stale/Tamv.tvd")), "not of the form");
}

// What the restore would refuse stays out of the backup, all of it named in
// one notice, and the archive holds what the restore takes: the program's
// own files under their own names.
// With what is not the program's own, in the same notice.
TEST(AddCompFiles, LeavesOutWhatTheRestoreRefusesWithOneNotice) {
    TempFolder dir, out, outside;
    makeDatabase(dir.file("Tamv.tvd"), 3);
    writeBytes(dir.file("PRINT.ixi"), "[BAK付加]=\r\n");
    writeBytes(outside.file("cnt.ixi"), "theirs");
    ASSERT_TRUE(QFile::link(outside.file("cnt.ixi"), dir.file("CNT.ixi")));
    makeDatabase(dir.file("tamv.tvd"), 1);
    makeDatabase(dir.file("Tamv.tvd "), 1);
    writeBytes(dir.file("Tamv.tvd."), "a copy of a person's");
    writeBytes(dir.file("ｐｒｉｎｔ.ixi"), "[A]=1\r\n");
    {
        // Far larger than any settings file, and holding nothing on disk.
        QFile bomb(dir.file("bomb.ixi"));
        ASSERT_TRUE(bomb.open(QIODevice::WriteOnly));
        ASSERT_TRUE(bomb.resize(store::kMaxSettingsMemberBytes + 1));
    }
    ScriptedDialogs dialogs({6});
    ASSERT_EQ(
        store::ADD_COMP_FILES({dir.path(), dir.file("Tamv.tvd"), ""}, store::onlyName(out.file("a.Tamvbak"))),
        store::BackupResult::Written);
    const QStringList shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith(
        "次のファイルはリンクなど、このプログラムのファイルとして扱えないため、バックアップに入れませんでした"
        "。"
        "\r\n\r\nCNT.ixi（別の場所へのリンク）\r\n\r\n"
        "次のファイルはリストアできないため、バックアップに入れませんでした。\r\n\r\n"))
        << shown.first().toStdString();
    for (const char* reason : {"[ bomb.ixi ] は設定やリストのファイルとしては大きすぎます。",
                               "ファイル名 [ tamv.tvd ] と [ Tamv.tvd ] は大文字と小文字だけが違います。",
                               "ファイル名 [ Tamv.tvd  ] と [ Tamv.tvd ] は見分けのつかない名前です。",
                               "ファイル名 [ Tamv.tvd. ] と [ Tamv.tvd ] は見分けのつかない名前です。",
                               "ファイル名 [ ｐｒｉｎｔ.ixi ] と [ PRINT.ixi ] は見分けのつかない名前です。"})
        EXPECT_TRUE(shown.first().contains(QString::fromUtf8(reason))) << reason;
    unpack(out.file("a.Tamvbak"), out.file("x"));
    const QStringList members = entries(out.file("x"));
    EXPECT_EQ(members, (QStringList{"PRINT.ixi", "Tamv.tvd"}));
    EXPECT_EQ(store::memberNamesProblem(members, QString()), QString());
    EXPECT_EQ(scalar(out.file("x/Tamv.tvd"), "SELECT COUNT(*) FROM kvo1"), "3");
}

// The database in use under a name the restore refuses: a backup without
// it would not be one, and none is written.
TEST(AddCompFiles, ADatabaseInUseTheRestoreWouldRefuseFailsTheBackup) {
    TempFolder dir, out;
    makeDatabase(dir.file("Tamv.tvd"), 3);
    makeDatabase(dir.file("tamv.tvd"), 1);
    ScriptedDialogs dialogs({6});
    EXPECT_EQ(
        store::ADD_COMP_FILES({dir.path(), dir.file("tamv.tvd"), ""}, store::onlyName(out.file("a.Tamvbak"))),
        store::BackupResult::Failed);
    EXPECT_EQ(dialogs.messages(),
              QStringList{"[ tamv.tvd ] のバックアップができませんでした。\r\n\r\n"
                          "ファイル名 [ tamv.tvd ] と [ Tamv.tvd ] は大文字と小文字だけが違います。"});
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
