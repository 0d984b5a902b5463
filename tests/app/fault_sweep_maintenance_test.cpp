// The actions over the data as a whole, each with one file operation
// failed at a time: the backup at the close, 初期化 and the restore of a
// backup archive.
#include "fault_sweep.h"

#include "app/settings_link.h"
#include "maintenance/data_commands_fixture.h"
#include "maintenance/data_maintenance.h"
#include "maintenance/tsethanyou.h"
#include "platform/day_number.h"
#include "platform/file_faults.h"
#include "platform/shell_open.h"
#include "platform/text_file.h"
#include "store/backup.h"
#include "store/backup_archive.h"
#include "store/folder_swap.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

using data_commands_fixture::backups;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using namespace fault_sweep;

namespace {

// A few slips, each named tag and its number, numbered ahead and with a
// fiscal-year start: a start on this database has nothing to ask.
void fillSlips(const QString& db, int slips, const QString& tag) {
    store::SqliteDatabase file(db);
    file.execSQL("BEGIN");
    file.execSQL("DELETE FROM kvo1");
    file.execSQL("DELETE FROM kvo_bangou");
    for (int i = 1; i <= slips; ++i)
        file.execSQL("INSERT INTO kvo1(num, name1) VALUES(?, ?)", {i, tag + QString::number(i)});
    file.execSQL("INSERT INTO kvo_bangou VALUES(?, 'd')", {slips + 1});
    file.execSQL("DELETE FROM kaisi_date");
    file.execSQL("INSERT INTO kaisi_date VALUES(?)", {platform::dayNumber(QDate(2020, 4, 1))});
    file.execSQL("COMMIT");
}

// The slips a database holds, by name, the file checked whole first.
QString slipsOf(const QString& db, const std::string& when) {
    if (!QFileInfo(db).isFile()) return QStringLiteral("(no file)");
    return afterwards(
        db, "SELECT IFNULL(group_concat(name1, ','), '') FROM (SELECT name1 FROM kvo1 ORDER BY num)", when);
}

QString namesOf(int slips, const QString& tag) {
    QStringList names;
    for (int i = 1; i <= slips; ++i)
        names << tag + QString::number(i);
    return names.join(',');
}

constexpr int kSlips = 3;
const QString kTag = QStringLiteral("今の伝票");

// A database of the program holding a few slips, made once.
const QByteArray& slipsDatabase(int slips, const QString& tag) {
    static QMap<QString, QByteArray> made;
    const QString key = tag + QString::number(slips);
    if (!made.contains(key)) {
        TempFolder dir;
        window_fixture::createCurrentSchema(dir.file("Tamv.tvd"));
        fillSlips(dir.file("Tamv.tvd"), slips, tag);
        made.insert(key, testing_support::readBytes(dir.file("Tamv.tvd")));
    }
    return made[key];
}

// The main window started on a few slips in a settings folder of its
// own, the desktop's folder opener replaced, the settings window open over
// it when wanted.
struct MaintenanceWorld {
    TempFolder home;
    QString folder = home.path() + "s/";
    QString db = folder + "Tamv.tvd";
    std::unique_ptr<mainwindow::TMIRUSOKA> w;
    std::unique_ptr<maintenance::TSetHanyou> settings;

    explicit MaintenanceWorld(bool withSettings,
                              const std::function<void(const QString& folder)>& prepare = nullptr) {
        qputenv("MIRUSOKA_HOME", folder.toUtf8());
        testing_support::writeBytes(db, slipsDatabase(kSlips, kTag));
        platform::writeLinesCp932(folder + "KIDOU_CHK", {QStringLiteral("1")});
        if (prepare) prepare(folder);
        const ScriptedDialogs quiet;
        w = std::make_unique<mainwindow::TMIRUSOKA>();
        w->FormActivate();
        // A lock that cannot be taken is tried its whole count without the
        // pauses between: the fault fails one operation, not the wait.
        store::LockClock noWait;
        noWait.sleepMs = [](int) {};
        mainwindow::TMIRUSOKA::saveLockClock = noWait;
        platform::setShellOpenHandler([](const QString&) { return true; });
        if (withSettings) {
            settings = std::make_unique<maintenance::TSetHanyou>(*w, app::settingsLinksOf(*w));
            settings->lockClock = noWait;
            settings->show();
            settings->FormActivate();
        }
        EXPECT_EQ(quiet.messages(), QStringList()) << "the world's start";
    }
    ~MaintenanceWorld() {
        settings.reset();
        w.reset();
        mainwindow::TMIRUSOKA::saveLockClock = {};
        platform::setShellOpenHandler(nullptr);
    }
};

MaintenanceWorld& world(void* p) {
    return *static_cast<MaintenanceWorld*>(p);
}

// Every archive the folder's "BACKUP/" holds reads through whole: nothing
// half written stands under an archive's name.
void expectEveryArchiveWhole(const QString& folder, const std::string& when) {
    for (const QString& name : QDir(folder + "BACKUP").entryList({"*.Tamvbak"}, QDir::Files)) {
        EXPECT_NO_THROW(store::archiveMembers(folder + "BACKUP/" + name, folder))
            << when << ": " << name.toStdString();
    }
}

// The archive unpacked into a folder of its own: the slips of its
// database.
QString slipsInArchive(const QString& archive, const std::string& when) {
    TempFolder unpacked;
    try {
        store::DecompressFiles(archive, unpacked.path());
    } catch (const store::ArchiveError& e) {
        ADD_FAILURE() << when << ": " << archive.toStdString() << " does not unpack: " << e.what();
        return QString();
    }
    return slipsOf(unpacked.file("Tamv.tvd"), when);
}

// Whether a notice names a cause of the errors the sweep uses.
bool namesACause(const QString& notice) {
    return std::any_of(errors().begin(), errors().end(),
                       [&](int e) { return namesTheCause(notice, Operation{}, e); });
}

// The k to fail of an action that has the engine work through a database
// page by page and statement by statement (a backup's copy, the check of a
// staged file, an emptying): every operation of the door as
// operationsToFail takes them, a long stretch of its reads every fourth,
// the last and the first open and read of each file (firstAtItsFile);
// every open, sync, truncation and removal of the engine's; and through a
// stretch of the engine's reads, writes, looks and locks its first, every
// `every`-th and its last: one there fails the statement or the copy it
// was made for in the same way as its neighbours.
std::vector<long> sampledStretches(const std::vector<Operation>& seen, long every) {
    // 0: taken always; 1: a read of the door's; 2: the engine's page work.
    const auto kind = [](const Operation& op) { return op.enginePageWork ? 2 : op.reads ? 1 : 0; };
    const std::vector<bool> first = firstAtItsFile(seen);
    std::vector<long> ks;
    const long n = long(seen.size());
    for (long i = 0; i < n;) {
        const int k = kind(seen[i]);
        if (k == 0) {
            ks.push_back(i + 1);
            ++i;
            continue;
        }
        long end = i;
        while (end < n && kind(seen[end]) == k)
            ++end;
        const long length = end - i;
        const long stride = k == 1 ? 4 : every;
        for (long j = i; j < end; ++j)
            if (length <= 8 || (j - i) % stride == 0 || j == end - 1 || first[size_t(j)]) ks.push_back(j + 1);
        i = end;
    }
    return ks;
}

// ------------------------------------------------------------ the closing backup

const QString kCloseQuestion = QStringLiteral("終了します。");
const QString kBackupNotDone = QStringLiteral("バックアップできませんでした。");

// The settings folder's files a backup holds: the program's settings,
// lists and databases, none of the engine's files beside a database.
bool isBackupMember(const QFileInfo& f) {
    static const QRegularExpression kinds(QStringLiteral("\\.(ixi|lst|ls2|set|bmp|tvd)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression beside(QStringLiteral("-(journal|wal|shm)$"));
    const QString name = f.fileName();
    return f.isFile() && !f.isSymLink() && f.size() > 0 && !name.startsWith('.') &&
           (name == QStringLiteral("KIDOU_CHK") || kinds.match(name).hasMatch()) &&
           !beside.match(name).hasMatch();
}

// The question before the closing backup into folder's "BACKUP/".
QString backupQuestion(const QString& folder) {
    return QStringLiteral("バックアップを開始します。\r\n\r\n『 ") + folder +
           QStringLiteral(" 』 → 『 BACKUP 』 フォルダに保存します。");
}

Action closingBackup() {
    Action a;
    a.name = "the closing backup";
    a.known = {engineOpenCause()};
    a.toFail = [](const std::vector<Operation>& seen) { return sampledStretches(seen, 8); };
    a.replies = {{kCloseQuestion, 6}};
    a.repliesOf = [](void* p) { return QList<Reply>{{backupQuestion(world(p).folder), 6}}; };
    a.prepare = [] { return std::make_shared<MaintenanceWorld>(false); };
    a.home = [](void* p) { return world(p).home.path(); };
    a.act = [](void* p) { world(p).w->close(); };
    // An archive of the folder, said saved.
    a.done = QStringLiteral("an archive");
    a.check = [](void* p, const Said& said, const std::string& when) -> QString {
        const MaintenanceWorld& s = world(p);
        const QString folder = s.folder;
        static const QRegularExpression saved(QStringLiteral("^ファイル名\\[ (.*) \\]\r\nで保存しました。"));
        QString archive;
        for (const QString& notice : said.notices) {
            const QRegularExpressionMatch m = saved.match(notice);
            if (m.hasMatch()) archive = m.captured(1);
            if (notice.startsWith(kBackupNotDone)) {
                EXPECT_TRUE(notice.contains(s.home.path()))
                    << when << ": names no path: " << notice.toStdString();
                EXPECT_TRUE(namesACause(notice)) << when << ": names no cause: " << notice.toStdString();
            }
        }
        // The database the close left is the one it found.
        EXPECT_EQ(slipsOf(s.db, when), namesOf(kSlips, kTag)) << when;
        expectEveryArchiveWhole(folder, when);
        const QStringList archives = QDir(folder + "BACKUP").entryList({"*.Tamvbak"}, QDir::Files);
        if (archive.isEmpty()) {
            EXPECT_FALSE(said.notices.join('\n').contains(QStringLiteral("保存しました")))
                << when << ": " << said.notices.join(" / ").toStdString();
            EXPECT_EQ(archives, QStringList()) << when << ": an archive not said saved";
            return QStringLiteral("no archive");
        }
        if (!QFileInfo(archive).isFile()) {
            ADD_FAILURE() << when << ": " << archive.toStdString() << " said saved";
            return QStringLiteral("none where one was said saved");
        }
        EXPECT_EQ(archives.size(), 1) << when;
        // Every file it should hold, as the folder holds it, the database
        // whole with its slips, and the restore takes it.
        TempFolder unpacked;
        try {
            store::DecompressFiles(archive, unpacked.path());
        } catch (const store::ArchiveError& e) {
            ADD_FAILURE() << when << ": the archive said saved does not unpack: " << e.what();
            return QStringLiteral("an archive that does not unpack");
        }
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
            if (!isBackupMember(f)) continue;
            const QString member = unpacked.file(f.fileName());
            EXPECT_TRUE(QFileInfo(member).isFile())
                << when << ": the archive lacks " << f.fileName().toStdString();
            if (f.fileName() == QStringLiteral("Tamv.tvd")) continue;
            EXPECT_EQ(testing_support::readBytes(member), testing_support::readBytes(f.filePath()))
                << when << ": " << f.fileName().toStdString();
        }
        EXPECT_EQ(slipsOf(unpacked.file("Tamv.tvd"), when), namesOf(kSlips, kTag)) << when;
        EXPECT_EQ(maintenance::restoreRefusal(archive, folder, QString(), QString()), QString()) << when;
        return QStringLiteral("an archive");
    };
    // Asked for the close and the backup into the world's folder, where it
    // was saved said after.
    a.quiet = {kCloseQuestion};
    a.quietOf = [](void* p) { return QStringList{backupQuestion(world(p).folder)}; };
    a.quietShape = [](const QString& notice) {
        static const QRegularExpression shapes(
            QStringLiteral("^ファイル名\\[ [^\r\n]+/BACKUP/MIRUSOKA請求_[^\r\n/]+\\.Tamvbak \\]\r\n"
                           "で保存しました。\r\n\r\nこのファイルはCDやUSBメモリなどで保存してください。\r\n"
                           "また、不要になったバックアップファイルは適宜削除してください。\r\n\r\n"
                           "次に、保存場所を開きます。$"));
        return shapes.match(notice).hasMatch();
    };
    return a;
}

// ------------------------------------------------------------ 初期化

const QString kInitQuestion = QStringLiteral(
    "データベースを削除します。\r\n\r\n売上・顧客データは全て削除されます。\r\n\r\n実行します。");
const QString kInitialised = QStringLiteral("請求書を終了します。");

Action initialise() {
    Action a;
    a.name = "初期化";
    a.known = {engineOpenCause()};
    for (const platform::SystemCall call : {platform::SystemCall::Read, platform::SystemCall::Write})
        a.known.push_back({true, int(call), 0,
                           "the emptying, where the engine's read or write of a file of its own beside "
                           "the database failed, names the engine's words without the system's"});
    a.toFail = [](const std::vector<Operation>& seen) { return sampledStretches(seen, 8); };
    a.replies = {{kInitQuestion, 6}, {QStringLiteral("本当に削除しますか？"), 6}};
    a.quiet = {kInitQuestion, QStringLiteral("本当に削除しますか？"), kInitialised};
    a.prepare = [] { return std::make_shared<MaintenanceWorld>(true); };
    a.home = [](void* p) { return world(p).home.path(); };
    a.act = [](void* p) { world(p).settings->SpeedButton22Click(); };
    // The database emptied for the next start to make anew, after a backup
    // of what it held.
    a.done = QStringLiteral("emptied");
    a.check = [](void* p, const Said& said, const std::string& when) -> QString {
        const MaintenanceWorld& s = world(p);
        expectEveryArchiveWhole(s.folder, when);
        const QStringList written = backups(s.folder, "init");
        if (said.says(kInitialised)) {
            // Emptied whole, after a backup that holds what it held.
            EXPECT_EQ(afterwards(s.db, "SELECT COUNT(*) FROM sqlite_master", when), "0") << when;
            EXPECT_EQ(written.size(), 1) << when;
            if (written.size() != 1) return QStringLiteral("emptied with %1 backups").arg(written.size());
            EXPECT_EQ(slipsInArchive(s.folder + "BACKUP/" + written.first(), when), namesOf(kSlips, kTag))
                << when;
            return QStringLiteral("emptied");
        }
        EXPECT_EQ(slipsOf(s.db, when), namesOf(kSlips, kTag)) << when;
        return QStringLiteral("kept");
    };
    return a;
}

// ------------------------------------------------------------ the restore

constexpr int kArchivedSlips = 2;
const QString kArchivedTag = QStringLiteral("戻す伝票");
const QString kRestored = QStringLiteral("完了しました。\r\n\r\nMIRUSOKA請求書2014を再起動してください。");
const QString kNothingChanged = QStringLiteral("データは変更していません。");

// The program's backup of a settings folder whose database holds the
// archived slips, made once.
const QByteArray& archivedBytes() {
    static const QByteArray bytes = [] {
        TempFolder home;
        const QString folder = window_fixture::settingsFolderWithDatabase(home);
        fillSlips(folder + "Tamv.tvd", kArchivedSlips, kArchivedTag);
        platform::writeLinesCp932(folder + "KIDOU_CHK", {QStringLiteral("1")});
        platform::writeLinesCp932(folder + "SET2.ixi", {QStringLiteral("[SG_FONT_SIZE]=12")});
        const QString archive = home.file("archived.Tamvbak");
        EXPECT_EQ(store::ADD_COMP_FILES({folder, folder + "Tamv.tvd", QString()}, store::onlyName(archive)),
                  store::BackupResult::Written);
        return testing_support::readBytes(archive);
    }();
    return bytes;
}

const QString kArchiveName = QStringLiteral("archived.Tamvbak");

Action restore() {
    Action a;
    a.name = "リストア";
    a.known = {engineOpenCause()};
    a.toFail = [](const std::vector<Operation>& seen) { return sampledStretches(seen, 8); };
    a.replies = {
        {QStringLiteral("最初にバックアップを作成します。"), 6},
        {QStringLiteral("バックアップデータをリストア(復旧)します。\r\n\r\n既存のデーは全て削除されます。"
                        "\r\n\r\n実行しますか？"),
         6},
        {QStringLiteral(
             "本当によろしいですか？\r\n\r\n次で、リストアするバックアップファイルを選択してください。"),
         6}};
    for (const Reply& r : std::as_const(a.replies))
        a.quiet << r.question;
    a.quiet << kRestored;
    a.prepare = [] {
        const QByteArray archive = archivedBytes();
        auto made = std::make_shared<MaintenanceWorld>(true, [&](const QString& folder) {
            QDir().mkpath(folder + "BACKUP");
            testing_support::writeBytes(folder + "BACKUP/" + kArchiveName, archive);
        });
        const QString picked = made->folder + "BACKUP/" + kArchiveName;
        made->settings->OpenDialog1 = [picked](const QString&, QString& path) {
            path = picked;
            return true;
        };
        return made;
    };
    a.home = [](void* p) { return world(p).home.path(); };
    a.act = [](void* p) { world(p).settings->SpeedButton23Click(); };
    // The archive's database and files in the folder, after a backup of
    // what they replaced.
    a.done = QStringLiteral("restored");
    a.check = [](void* p, const Said& said, const std::string& when) -> QString {
        const MaintenanceWorld& s = world(p);
        const QString folder = s.folder;
        // A restore that could not put everything back leaves its journal:
        // the next start settles it, to the data of before, or to the
        // archive's where every file of it was in.
        bool settled = false;
        if (QFileInfo::exists(store::swapJournalPath(folder))) {
            EXPECT_FALSE(said.notices.join('\n').contains(kNothingChanged))
                << when
                << ": said unchanged with the journal left: " << said.notices.join(" / ").toStdString();
            QString blocking;
            const store::SwapRecovery r = store::recoverSwap(folder, &blocking);
            EXPECT_TRUE(r == store::SwapRecovery::RolledBack || r == store::SwapRecovery::Finished)
                << when << ": the next start cannot settle it: " << blocking.toStdString();
            settled = r == store::SwapRecovery::Finished;
        }
        expectEveryArchiveWhole(folder, when);
        const QStringList before = backups(folder, "restore");
        const QString slips = slipsOf(s.db, when);
        if (said.says(kRestored) || settled) {
            EXPECT_EQ(slips, namesOf(kArchivedSlips, kArchivedTag)) << when;
            // Every other file of the archive in its place, as it holds it.
            TempFolder unpacked;
            EXPECT_NO_THROW(store::DecompressFiles(folder + "BACKUP/" + kArchiveName, unpacked.path()))
                << when;
            const QStringList members = QDir(unpacked.path()).entryList(QDir::Files | QDir::Hidden);
            EXPECT_TRUE(members.contains(QStringLiteral("SET2.ixi"))) << when;
            for (const QString& member : members) {
                if (member == QStringLiteral("Tamv.tvd")) continue;
                EXPECT_EQ(testing_support::readBytes(folder + member),
                          testing_support::readBytes(unpacked.file(member)))
                    << when << ": " << member.toStdString();
            }
            // What it replaced can itself be restored.
            EXPECT_EQ(before.size(), 1) << when;
            if (before.size() != 1) return QStringLiteral("restored with %1 backups").arg(before.size());
            EXPECT_EQ(slipsInArchive(folder + "BACKUP/" + before.first(), when), namesOf(kSlips, kTag))
                << when;
            return QStringLiteral("restored");
        }
        EXPECT_EQ(slips, namesOf(kSlips, kTag)) << when;
        return QStringLiteral("kept");
    };
    return a;
}

} // namespace

class TheMaintenanceSweep : public ::testing::TestWithParam<SweepPart> {};

TEST_P(TheMaintenanceSweep, KeepsWhatWasSaidAndNamesTheCause) {
    sweep(GetParam().make(), GetParam().part);
}

INSTANTIATE_TEST_SUITE_P(Actions, TheMaintenanceSweep,
                         ::testing::ValuesIn(partsOf({{"closing_backup", &closingBackup, 3},
                                                      {"initialise", &initialise, 10},
                                                      {"restore", &restore, 10}})),
                         [](const ::testing::TestParamInfo<SweepPart>& info) { return info.param.name(); });
