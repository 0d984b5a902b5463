// A restore ended for good at each step of its move, then the next start,
// alone or two at once: it finds the old files or the new ones, whole,
// never a mix and never a folder without its database. The folders are
// those of a real installation (every settings and list file, the files a
// start writes), and the starts go the real way of the main window.
#include "lookup/parts_files.h"
#include "maintenance/data_maintenance.h"
#include "mainwindow/window_fixture.h"
#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "platform/file_lock.h"
#include "platform/look.h"
#include "store/backup.h"
#include "store/backup_archive.h"
#include "store/copy_registration.h"
#include "store/folder_swap.h"
#include "store/slip_record.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

using testing_support::cp932Lines;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::writeBytes;
using window_fixture::value;

namespace {

void fillDatabase(const QString& path, int slips) {
    store::SqliteDatabase db(path);
    db.execSQL("BEGIN");
    for (int i = 1; i <= slips; ++i)
        db.execSQL("INSERT INTO kvo1(num, name1) VALUES(?, ?)", {i, QString("伝票%1").arg(i)});
    // Numbering ahead of the slips and a fiscal-year start: a start that
    // finds this database has nothing to say.
    db.execSQL("INSERT INTO kvo_bangou VALUES(?, 'dummy')", {slips + 1});
    db.execSQL("DELETE FROM kaisi_date");
    db.execSQL("INSERT INTO kaisi_date VALUES(?)", {platform::dayNumber(QDate(2020, 4, 1))});
    db.execSQL("COMMIT");
}

// The files a start writes for itself, whatever the restore brought.
bool writtenByTheStart(const QString& name) {
    return name == "PREV_SENDER.ixi" || name == "USED_TIME.ixi";
}

void copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    const QDir dir(from);
    for (const QFileInfo& e : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (e.isDir())
            copyFolder(e.filePath() + "/", to + e.fileName() + "/");
        else
            ASSERT_TRUE(QFile::copy(e.filePath(), to + e.fileName())) << e.filePath().toStdString();
    }
    QFile::setPermissions(to + "PROXY.ixi", QFile::ReadOwner | QFile::WriteOwner);
}

// One generation of an installation's data: its settings folder, made by a
// real start over its own settings and lists, and the files a restore
// carries or keeps, by name.
struct Generation {
    TempFolder home;
    QString folder;
    QMap<QString, QByteArray> files;

    Generation(int slips, const char* tag, const QStringList& names) {
        folder = window_fixture::settingsFolderWithDatabase(home);
        fillDatabase(folder + "Tamv.tvd", slips);
        for (const QString& name : names)
            writeBytes(folder + name, cp932Lines({"[" + name + "]=" + tag}));
        writeBytes(folder + "PROXY.ixi", cp932Lines({QString("[URL]=%1.example").arg(tag), "[PORT]=8080"}));
        QFile::setPermissions(folder + "PROXY.ixi", QFile::ReadOwner | QFile::WriteOwner);
        // The slips were read through once already.
        writeBytes(folder + "KIDOU_CHK", "1");
        {
            // A start writes its own files, as every installation has them.
            ScriptedDialogs dialogs;
            mainwindow::TMIRUSOKA w;
            w.FormActivate();
            EXPECT_EQ(dialogs.messages(), QStringList());
        }
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (name != "Tamv.tvd" && !writtenByTheStart(name)) files.insert(name, readBytes(folder + name));
        EXPECT_TRUE(QFileInfo::exists(folder + "PREV_SENDER.ixi"));
        EXPECT_TRUE(QFileInfo::exists(folder + "USED_TIME.ixi"));
    }
};

constexpr int kOldSlips = 30, kNewSlips = 50;

// The settings and lists a working installation holds, beside the files a
// start writes itself ("PREV_SENDER.ixi", "USED_TIME.ixi") and "PROXY.ixi".
const QStringList kSettings{"SET2.ixi", "PRINT.ixi", "Tanto.LST", "BUMON0.LST"};

// The installation before the restore, with a window-places file and an
// index the new one lacks; and the one whose backup is restored, with a
// list the old one lacks.
Generation& oldGeneration() {
    static Generation g = [] {
        Generation made(kOldSlips, "old", kSettings + QStringList{"MADO.ixi"});
        writeBytes(made.folder + "old.idx", "index of the old data");
        made.files.insert("old.idx", "index of the old data");
        return made;
    }();
    return g;
}

struct NewArchive {
    TempFolder dir;
    QString path = dir.file("new.Tamvbak");
    QMap<QString, QByteArray> files;
};

NewArchive& newArchive() {
    static NewArchive a = [] {
        NewArchive made;
        Generation g(kNewSlips, "new", kSettings + QStringList{"KEISYOU.LST"});
        // The real backup of that folder, every member it takes.
        EXPECT_EQ(store::ADD_COMP_FILES({g.folder, g.folder + "Tamv.tvd", ""}, store::onlyName(made.path)),
                  store::BackupResult::Written);
        made.files = g.files;
        return made;
    }();
    return a;
}

// A copy of the old generation in a settings folder of home.
QString copyOfOld(const TempFolder& home) {
    // Both generations are made first: each start that makes one names
    // its own folder.
    const QString from = oldGeneration().folder;
    newArchive();
    const QString folder = home.path() + "s/";
    copyFolder(from, folder);
    return folder;
}

// The old generation in a settings folder of home, which the next start uses.
QString oldFolder(const TempFolder& home) {
    const QString folder = copyOfOld(home);
    qputenv("MIRUSOKA_HOME", folder.toUtf8());
    return folder;
}

enum class Cut { Made, RestoreDone, Failed };

// Starts the restore of the archive in a process of its own, as the
// settings window runs it (unpacked and checked, then moved in while no
// other copy runs), ended for good at the given step of the move (counted
// from 1), as a kill would end it. cutResult waits for it.
std::unique_ptr<QProcess> startRestoreCutAt(const QString& folder, const QString& archive, int stopAt) {
    auto restore = std::make_unique<QProcess>();
    restore->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    restore->start(RESTORE_CUT, {"cut", folder, archive, QString::number(stopAt)});
    return restore;
}

Cut cutResult(QProcess& restore) {
    EXPECT_TRUE(testing_support::finish(restore, 60000));
    if (restore.exitStatus() != QProcess::NormalExit) return Cut::Failed;
    return restore.exitCode() == 0 ? Cut::Made : restore.exitCode() == 3 ? Cut::RestoreDone : Cut::Failed;
}

Cut restoreCutAt(const QString& folder, const QString& archive, int stopAt) {
    return cutResult(*startRestoreCutAt(folder, archive, stopAt));
}

// The share beside a settings folder that copyOfOld made.
QString shareOf(const QString& folder) {
    return QDir::cleanPath(folder + "../share") + "/";
}

// The one notice of a start that found a share's restore cut off before
// the share took the archive's data: both folders went back.
QString undoneNotice(const QString& folder) {
    return "前回のリストアが途中で終わっています。\r\n\r\nネットワークのデータ [ " + shareOf(folder) +
           "Tamv.tvd ] にはバックアップの内容が書き込まれていませんでしたので、\r\n設定フォルダ [ " + folder +
           " ] のファイルもリストア前に戻しました。\r\n\r\nリストアする場合は、もう一度リストアを実行して"
           "ください。";
}

// The notice of a start that finished a share's restore cut off, where a
// shared parts list had been saved since the cut and stayed as saved.
QString keptListNotice(const QString& folder) {
    return "前回のリストアが途中で終わっていましたので、バックアップの内容にしました。\r\n\r\n"
           "次の共有の部品リストは、その後に保存されていたため、"
           "バックアップの内容にせず、そのまま残しました。\r\n\r\n" +
           shareOf(folder) + "BUHIN1_1.LST";
}

// What the starts after a share's restore was cut told of it: both folders
// went back (undone), or a shared parts list saved since stayed (kept).
struct Told {
    int undone = 0, kept = 0;
};

// A start of the main window that says nothing but, in that order, the
// expected boxes (answered yes): it found its database and opened it.
// Empty when it did so, else what went wrong. With told, the notices of a
// share's restore settled are counted there instead.
QString quietStart(Told* told = nullptr, const QStringList& expected = {}) {
    // Every box but those notices and the expected boxes is said as what
    // went wrong; a notice takes an answer too.
    platform::DialogScript::start(QList<int>(expected.size() + 2, 6));
    QString wrong;
    {
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        QStringList said;
        for (const platform::DialogRecord& box : platform::DialogScript::records())
            said << box.request.message;
        const QString folder = qEnvironmentVariable("MIRUSOKA_HOME");
        if (told) {
            told->undone += int(said.removeAll(undoneNotice(folder)));
            told->kept += int(said.removeAll(keptListNotice(folder)));
        }
        if (said.mid(0, expected.size()) == expected)
            said = said.mid(expected.size());
        else
            wrong = "expected boxes missing: ";
        wrong += said.join("|");
        if (w.DB_CALL() == nullptr) wrong += " no database";
        if (w.endsWithoutClosing()) wrong += " ended";
    }
    platform::DialogScript::start({});
    return wrong;
}

// Two starts at once on the folder, the other in a process of its own: it
// says when it begins, and this one begins then. The notices of a share's
// restore settled, of both.
Told twoQuietStarts() {
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(RESTORE_CUT, {"start", qEnvironmentVariable("MIRUSOKA_HOME")});
    EXPECT_TRUE(other.waitForReadyRead(60000));
    EXPECT_EQ(other.readLine().trimmed(), "ready");
    Told told;
    EXPECT_EQ(quietStart(&told), QString());
    EXPECT_TRUE(testing_support::finish(other, 60000));
    EXPECT_EQ(other.exitStatus(), QProcess::NormalExit);
    const QByteArray said = other.readAllStandardOutput();
    EXPECT_EQ(other.exitCode(), 0) << "other start: " << said.toStdString();
    told.undone += int(said.count("undone\n"));
    told.kept += int(said.count("kept\n"));
    return told;
}

// Which generation the folder holds, checked whole: the database and every
// file of that generation, nothing of the other, nothing of the restore.
enum class Found { Old, New };
Found expectOneGenerationWhole(const QString& folder) {
    const QString db = folder + "Tamv.tvd";
    EXPECT_EQ(value(db, "PRAGMA integrity_check"), "ok");
    const int slips = value(db, "SELECT COUNT(*) FROM kvo1").toInt();
    EXPECT_TRUE(slips == kOldSlips || slips == kNewSlips) << slips;
    const Found found = slips == kNewSlips ? Found::New : Found::Old;
    // A restore keeps the files the archive does not carry, but the indexes.
    QMap<QString, QByteArray> expected = oldGeneration().files;
    if (found == Found::New) {
        expected.remove("old.idx");
        expected.insert(newArchive().files);
    }
    QStringList names = oldGeneration().files.keys() + newArchive().files.keys();
    names.removeDuplicates();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(QFileInfo::exists(folder + name), expected.contains(name));
        if (expected.contains(name)) {
            EXPECT_EQ(readBytes(folder + name), expected.value(name));
        }
    }
    EXPECT_EQ(testing_support::fileMode(folder + "PROXY.ixi"), 0600);
    EXPECT_EQ(QDir(folder).entryList({store::kSwapPrefix + "*"}, QDir::AllEntries | QDir::Hidden),
              QStringList());
    return found;
}

// The restore cut at the first step after which the folder lacks name,
// moved aside: the journal says "moving".
void cutWith(const QString& folder, const QString& name) {
    for (int stopAt = 1;; ++stopAt) {
        TempFolder probe;
        const QString probeFolder = probe.path() + "s/";
        copyFolder(oldGeneration().folder, probeFolder);
        ASSERT_EQ(restoreCutAt(probeFolder, newArchive().path, stopAt), Cut::Made);
        if (QFileInfo::exists(probeFolder + name)) continue;
        ASSERT_EQ(restoreCutAt(folder, newArchive().path, stopAt), Cut::Made);
        break;
    }
    ASSERT_FALSE(QFileInfo::exists(folder + name));
    ASSERT_TRUE(QFileInfo::exists(store::swapJournalPath(folder)));
}

// Every entry under folder with the time it was last written.
QStringList entriesWithTimes(const QString& folder) {
    QStringList all;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        all << path + " " + QString::number(QFileInfo(path).lastModified().toMSecsSinceEpoch());
    }
    all.sort();
    return all;
}

// The old data whole in "Tamv.tvd", and nothing of the restore left.
void expectTheOldDataWhole(const QString& folder) {
    EXPECT_EQ(expectOneGenerationWhole(folder), Found::Old);
}

// The operations cut off or failed at a file operation. Share: a restore
// whose archive's copy of the shared database goes back into the share in
// use before the settings folder's files move. ShareLarger: the same into a
// share whose database has grown larger than the archive's copy (an older
// backup, as is usual), so that the copy's commit is followed by a
// truncation. ShareChangedSince: that, and after the cut, before the
// start, another installation saves a slip into the share, deletes one
// there and saves the shared parts list. ShareInitialisedSince: that, and
// another installation empties the share by 初期化 after the cut.
// ShareListsOnly: an archive whose share part is the shared parts lists
// alone.
enum class Operation {
    Restore,
    Initialise,
    Backup,
    Share,
    ShareLarger,
    ShareChangedSince,
    ShareInitialisedSince,
    ShareListsOnly
};

bool isShare(Operation op) {
    return op == Operation::Share || op == Operation::ShareLarger || op == Operation::ShareChangedSince ||
           op == Operation::ShareInitialisedSince || op == Operation::ShareListsOnly;
}
enum class Fault { Kill, Fail };

const char* nameOf(Operation op) {
    switch (op) {
    case Operation::Restore:
        return "restore";
    case Operation::Initialise:
        return "initialise";
    case Operation::Share:
        return "share";
    case Operation::ShareLarger:
        return "share_larger";
    case Operation::ShareChangedSince:
        return "share_changed_since";
    case Operation::ShareInitialisedSince:
        return "share_initialised_since";
    case Operation::ShareListsOnly:
        return "share_lists_only";
    case Operation::Backup:
        break;
    }
    return "backup";
}

// ---- an installation on a share

constexpr int kOldShared = 7, kNewShared = 11;
// A share grown since the backup: more slips, and larger, than its copy.
constexpr int kOldSharedLarger = 300;

int oldSharedSlips(Operation op) {
    return op == Operation::ShareLarger || op == Operation::ShareChangedSince ||
                   op == Operation::ShareInitialisedSince
               ? kOldSharedLarger
               : kOldShared;
}

// The slip another installation saves into the share after the cut.
const QString kSavedSince = "その後に保存-0";

// The archive's copy of the shared database, made once.
const QByteArray& newSharedDatabase() {
    static const QByteArray bytes = [] {
        TempFolder dir;
        window_fixture::createCurrentSchema(dir.file("Tamv.tvd"));
        fillDatabase(dir.file("Tamv.tvd"), kNewShared);
        return readBytes(dir.file("Tamv.tvd"));
    }();
    return bytes;
}

// A parts list of the share, of each generation.
const QByteArray kOldParts = cp932Lines({"1,,古い部品"}), kNewParts = cp932Lines({"1,,新しい部品"});

// The old generation working on a share of its own beside folder, its
// parts lists there too, and the archive of the new one that names that
// share: its members, its "NETWORK.ixi" and the share's copies
// "net_Tamv.tvd" and "net_BUHIN1_1.LST". The archive's path.
QString onAShare(const QString& folder, Operation op = Operation::Share) {
    const QString share = shareOf(folder);
    QDir().mkpath(share);
    window_fixture::createCurrentSchema(share + "Tamv.tvd");
    fillDatabase(share + "Tamv.tvd", oldSharedSlips(op));
    if (oldSharedSlips(op) == kOldSharedLarger) {
        // Slips of long names: the file outgrows the archive's copy.
        store::SqliteDatabase(share + "Tamv.tvd")
            .execSQL("UPDATE kvo1 SET name2 = ? WHERE num > ?", {QString(400, QChar(u'長')), kNewShared});
    }
    writeBytes(share + "BUHIN1_1.LST", kOldParts);
    const QByteArray network = cp932Lines({"[NETWORK]=" + share + "Tamv.tvd", "[BUHIN_PATH]=" + share});
    writeBytes(folder + "NETWORK.ixi", network);
    const QString members = QDir::cleanPath(folder + "../members") + "/";
    QDir().mkpath(members);
    store::DecompressFiles(newArchive().path, members);
    writeBytes(members + "NETWORK.ixi", network);
    if (op != Operation::ShareListsOnly) writeBytes(members + "net_Tamv.tvd", newSharedDatabase());
    writeBytes(members + "net_BUHIN1_1.LST", kNewParts);
    QStringList files;
    for (const QString& name : QDir(members).entryList(QDir::Files | QDir::Hidden, QDir::Name))
        files << members + name;
    const QString archive = QDir::cleanPath(folder + "../new.Tamvbak");
    store::CompressFiles(files, archive);
    return archive;
}

// Runs the operation on folder in a process of its own with a fault at its
// k-th file operation; true when the fault was met, false when the
// operation was over before it.
std::unique_ptr<QProcess> startFaultAt(Operation op, const QString& folder, const QString& archive, int k,
                                       Fault fault) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(RESTORE_CUT, {"fault", isShare(op) ? "share" : nameOf(op), folder, archive,
                                 QString::number(k), fault == Fault::Kill ? "kill" : "fail"});
    return process;
}

// The files of the program's own operations under way: none may be left
// once a start has run.
QStringList operationLeftovers(const QString& folder) {
    QStringList left =
        QDir(folder).entryList({store::kSwapPrefix + "*", ".~mirusoka-write-*", ".mirusoka-restore-*"},
                               QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString& name :
         QDir(folder + "BACKUP")
             .entryList({".Tamvbak-*", ".backup-*"}, QDir::AllEntries | QDir::Hidden | QDir::System))
        left << "BACKUP/" + name;
    return left;
}

// Every archive in "BACKUP/" is whole: a restore reads it through.
void expectEveryArchiveWhole(const QString& folder) {
    for (const QString& name : QDir(folder + "BACKUP").entryList({"*.Tamvbak"}, QDir::Files)) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_NO_THROW(store::archiveMembers(folder + "BACKUP/" + name, folder));
    }
}

// What another installation did on the share after the cut, before the
// start, and whether the archive's copy was in the share then (the share
// read as that installation reads it: a copy cut off half-way played back
// first).
struct AfterTheCut {
    bool copied = false;
    QByteArray partsSaved; // the shared parts list it saved; empty when none
};

// The slip another installation deletes after the cut: one that both the
// archive's copy and the data of before hold.
constexpr int kDeletedSince = 1;

void saveIntoTheShare(const QString& folder);

AfterTheCut actAfterTheCut(Operation op, const QString& folder) {
    AfterTheCut after;
    if (op != Operation::ShareChangedSince && op != Operation::ShareInitialisedSince) return after;
    const QString shared = shareOf(folder) + "Tamv.tvd";
    after.copied = value(shared, "SELECT COUNT(*) FROM kvo1").toInt() == kNewShared;
    if (op == Operation::ShareInitialisedSince) {
        EXPECT_EQ(maintenance::emptyDatabase(shared), maintenance::EmptyResult::Emptied);
        return after;
    }
    saveIntoTheShare(folder);
    store::SqliteDatabase(shared, store::OpenMode::ExistingOnly)
        .execSQL("DELETE FROM kvo1 WHERE num = ?", {kDeletedSince});
    EXPECT_EQ(lookup::writePartsList(shareOf(folder), 1, 1, {{"1", "", "その後の部品"}}),
              lookup::PartsWrite::Written);
    after.partsSaved = readBytes(shareOf(folder) + "BUHIN1_1.LST");
    return after;
}

// What the folder holds after the operation was cut off and a start ran:
// the old data or the new, whole, and nothing of the operation left. New
// when it holds the new.
bool expectOldOrNew(Operation op, const QString& folder, const AfterTheCut& after = {}) {
    EXPECT_EQ(operationLeftovers(folder), QStringList());
    expectEveryArchiveWhole(folder);
    switch (op) {
    case Operation::Restore:
        return expectOneGenerationWhole(folder) == Found::New;
    case Operation::Share:
    case Operation::ShareLarger:
    case Operation::ShareChangedSince:
    case Operation::ShareInitialisedSince:
    case Operation::ShareListsOnly: {
        // Both folders hold the archive's data, or both the old, and no copy
        // for the share is left here; the archive stays for another try.
        // What another installation did since stays whatever the outcome,
        // and the folder follows what the share held at the cut.
        const bool restored = expectOneGenerationWhole(folder) == Found::New;
        const QString shared = shareOf(folder) + "Tamv.tvd";
        const bool changedSince = op == Operation::ShareChangedSince;
        if (changedSince || op == Operation::ShareInitialisedSince) {
            EXPECT_EQ(restored, after.copied);
        }
        EXPECT_EQ(value(shared, "PRAGMA integrity_check"), "ok");
        const int slips = restored && op != Operation::ShareListsOnly ? kNewShared : oldSharedSlips(op);
        // Changed since: one slip saved, one deleted.
        EXPECT_EQ(value(shared, "SELECT COUNT(*) FROM kvo1").toInt(),
                  op == Operation::ShareInitialisedSince ? 0 : slips);
        EXPECT_EQ(value(shared, "SELECT COUNT(*) FROM kvo1 WHERE name1 = '" + kSavedSince + "'").toInt(),
                  changedSince ? 1 : 0);
        if (changedSince) {
            EXPECT_EQ(
                value(shared, "SELECT COUNT(*) FROM kvo1 WHERE num = " + QString::number(kDeletedSince)),
                "0");
        }
        // A list saved since is never written over.
        const QByteArray parts = restored ? kNewParts : kOldParts;
        EXPECT_EQ(readBytes(shareOf(folder) + "BUHIN1_1.LST"),
                  after.partsSaved.isEmpty() ? parts : after.partsSaved);
        EXPECT_EQ(QDir(folder).entryList({"net_*"}, QDir::AllEntries | QDir::Hidden), QStringList());
        EXPECT_NO_THROW(store::archiveMembers(QDir::cleanPath(folder + "../new.Tamvbak"), folder));
        return restored;
    }
    case Operation::Initialise: {
        const QString db = folder + "Tamv.tvd";
        EXPECT_EQ(value(db, "PRAGMA integrity_check"), "ok");
        const int slips = value(db, "SELECT COUNT(*) FROM kvo1").toInt();
        EXPECT_TRUE(slips == kOldSlips || slips == 0) << slips;
        for (const QString& name : oldGeneration().files.keys()) {
            if (name != "old.idx") {
                EXPECT_EQ(readBytes(folder + name), oldGeneration().files.value(name));
            }
        }
        return slips == 0;
    }
    case Operation::Backup:
        expectTheOldDataWhole(folder);
        return false;
    }
    return false;
}

// The program running on what the folder holds: one start alone, or two
// at once. The notices of a share's restore settled.
using Start = std::function<Told()>;
Told oneStart() {
    Told told;
    EXPECT_EQ(quietStart(&told), QString());
    return told;
}

// The start's boxes before it makes an emptied database anew.
const QStringList kMadeAnew{"データが存在しません！\r\n\r\nデータの初期化を実行します。",
                            "初期化します。\r\n\r\n『 リストア 』を実行する場合は起動後に"
                            "『 設定 』でリストアを実行してください。\r\n\r\nよろしいですか？"};

// A database that 初期化 emptied is made anew at the next start, at the
// person's word, as after every 初期化.
Told startAfterInitialise() {
    const QString db = qEnvironmentVariable("MIRUSOKA_HOME") + "Tamv.tvd";
    if (value(db, "SELECT COUNT(*) FROM sqlite_master WHERE name='kvo1'") == "1") return oneStart();
    ScriptedDialogs dialogs({6, 6});
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    EXPECT_EQ(dialogs.messages(), kMadeAnew);
    EXPECT_NE(w.DB_CALL(), nullptr);
    EXPECT_FALSE(w.endsWithoutClosing());
    return {};
}

// A share another installation emptied by 初期化 is made anew in the same
// way, once the restore cut off is settled and told.
Told startAfterTheShareInitialised() {
    Told told;
    EXPECT_EQ(quietStart(&told, kMadeAnew), QString());
    return told;
}

// Another installation on the share starts and saves a slip there, as the
// program saves one: its connection plays back what a cut copy left.
void saveIntoTheShare(const QString& folder) {
    store::SqliteDatabase db(shareOf(folder) + "Tamv.tvd", store::OpenMode::ExistingOnly);
    store::SlipToSave slip;
    slip.header.date = 45000;
    slip.header.kcode = 999;
    slip.header.name1 = kSavedSince;
    store::SlipLineCells line;
    line[1] = "品";
    line[4] = "1";
    slip.lines.append(line);
    const store::SaveResult saved = store::saveSlip(db, slip, true, 0, QString());
    EXPECT_TRUE(saved.saved) << saved.messages.join("/").toStdString();
}

// The kind of each file operation of the whole operation in a folder of
// its own, one letter each (Create, Write, Rename, Delete, Truncate).
QByteArray fileOperationsOf(Operation op) {
    TempFolder home;
    const QString folder = copyOfOld(home);
    const QString archive = isShare(op) ? onAShare(folder, op) : newArchive().path;
    const auto run = startFaultAt(op, folder, archive, 0, Fault::Kill);
    EXPECT_TRUE(testing_support::finish(*run, 60000));
    EXPECT_EQ(run->exitCode(), 3);
    return run->readAllStandardOutput().trimmed();
}

// The file operations a variant of the share's restore is cut at: a sample
// of them all, which keeps the run short, and every one around the copy's
// commit (the removal of the share's journal) and the truncation after
// it, which the sample must not miss; then one past the last, where the
// restore ends whole. Nothing: every one in turn.
std::optional<std::vector<int>> sampledCuts(Operation op) {
    if (op != Operation::ShareLarger && op != Operation::ShareChangedSince &&
        op != Operation::ShareInitialisedSince && op != Operation::ShareListsOnly)
        return std::nullopt;
    const QByteArray kinds = fileOperationsOf(op);
    std::vector<int> cuts;
    const qsizetype truncation = kinds.indexOf('T');
    if (op == Operation::ShareListsOnly) {
        EXPECT_EQ(truncation, -1) << kinds.toStdString();
    } else {
        // The share's file outgrew the copy: its commit removes the journal,
        // and the truncation follows it.
        EXPECT_GT(truncation, 0) << kinds.toStdString();
        if (truncation <= 0) return cuts;
        EXPECT_EQ(kinds.at(truncation - 1), 'D') << kinds.toStdString();
        // Counted from 1, the cut at k = truncation comes before the
        // commit, the one at k = truncation + 1 after it, before the
        // truncation.
        for (qsizetype k = truncation - 3; k <= truncation + 3; ++k)
            cuts.push_back(int(k));
    }
    // The rest at a stride; wider where each cut is followed by another
    // installation's work.
    const int stride = op == Operation::ShareChangedSince || op == Operation::ShareInitialisedSince ? 6 : 3;
    for (qsizetype k = 1; k <= kinds.size(); k += stride)
        cuts.push_back(int(k));
    cuts.push_back(int(kinds.size()) + 1);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

// Cuts the operation at every file operation in turn, k = 1, 2, ..., each
// time in a folder of its own, until it runs to its end before the k-th
// (or at a sample of them, see sampledCuts), and lets start run on what
// each left. A few run at once, as they mostly wait for the disk.
void faultAtEveryFileOperation(Operation op, Fault fault, const Start& start) {
    constexpr int kAtOnce = 6;
    const std::optional<std::vector<int>> sample = sampledCuts(op);
    if (::testing::Test::HasFailure()) return;
    const auto cutAt = [&](int n) { return sample ? sample->at(size_t(n)) : n + 1; };
    const int cuts = sample ? int(sample->size()) : 2000;
    bool ended = false;
    int faults = 0, endedNew = 0;
    for (int first = 0; first < cuts && !ended; first += kAtOnce) {
        std::vector<std::unique_ptr<TempFolder>> homes;
        QStringList folders;
        std::vector<std::unique_ptr<QProcess>> runs;
        const int batch = std::min(kAtOnce, cuts - first);
        for (int i = 0; i < batch; ++i) {
            homes.push_back(std::make_unique<TempFolder>());
            folders << copyOfOld(*homes.back());
            const QString archive = isShare(op) ? onAShare(folders.last(), op) : newArchive().path;
            runs.push_back(startFaultAt(op, folders.last(), archive, cutAt(first + i), fault));
        }
        for (int i = 0; i < batch; ++i) {
            SCOPED_TRACE(QString("%1 %2 at file operation %3")
                             .arg(nameOf(op), fault == Fault::Kill ? "killed" : "failed")
                             .arg(cutAt(first + i))
                             .toStdString());
            ASSERT_TRUE(testing_support::finish(*runs[i], 60000));
            ASSERT_EQ(runs[i]->exitStatus(), QProcess::NormalExit);
            ASSERT_TRUE(runs[i]->exitCode() == 0 || runs[i]->exitCode() == 3) << runs[i]->exitCode();
            if (ended) continue;
            ended = runs[i]->exitCode() == 3;
            faults += ended ? 0 : 1;
            const AfterTheCut after = actAfterTheCut(op, folders[i]);
            qputenv("MIRUSOKA_HOME", folders[i].toUtf8());
            const Told told = start();
            const bool isNew = expectOldOrNew(op, folders[i], after);
            if (isNew && !ended) ++endedNew;
            // Told once, and only where both folders went back; a list kept
            // only where it was saved since and the folder took the archive.
            EXPECT_LE(told.undone, 1);
            if (told.undone > 0) {
                EXPECT_FALSE(isNew);
            }
            EXPECT_LE(told.kept, 1);
            if (told.kept > 0) {
                EXPECT_TRUE(isNew && !after.partsSaved.isEmpty());
            }
            if (::testing::Test::HasFatalFailure() || ::testing::Test::HasFailure()) return;
        }
    }
    EXPECT_TRUE(ended);
    // Every member of the archive is at least one file operation.
    EXPECT_GT(faults, op == Operation::Backup ? 8 : 20);
    // A cut after the share's copy went in leaves both folders new.
    if (isShare(op)) {
        EXPECT_GT(endedNew, 5);
    }
}

struct FaultCase {
    Operation op;
    Fault fault;
};
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << nameOf(c.op) << (c.fault == Fault::Kill ? " killed" : " failed");
}

std::string faultCaseName(const ::testing::TestParamInfo<FaultCase>& info) {
    return std::string(nameOf(info.param.op)) + (info.param.fault == Fault::Kill ? "_killed" : "_failed");
}

class FaultAtEveryFileOperation : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultAtEveryFileOperation, OneStartRunsOnTheOldOrTheNewData) {
    const Operation op = GetParam().op;
    faultAtEveryFileOperation(op, GetParam().fault,
                              op == Operation::Initialise              ? startAfterInitialise
                              : op == Operation::ShareInitialisedSince ? startAfterTheShareInitialised
                                                                       : oneStart);
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultAtEveryFileOperation,
                         ::testing::Values(FaultCase{Operation::Restore, Fault::Kill},
                                           FaultCase{Operation::Restore, Fault::Fail},
                                           FaultCase{Operation::Share, Fault::Kill},
                                           FaultCase{Operation::ShareLarger, Fault::Kill},
                                           FaultCase{Operation::ShareChangedSince, Fault::Kill},
                                           FaultCase{Operation::ShareInitialisedSince, Fault::Kill},
                                           FaultCase{Operation::ShareListsOnly, Fault::Kill},
                                           FaultCase{Operation::Initialise, Fault::Kill},
                                           FaultCase{Operation::Initialise, Fault::Fail},
                                           FaultCase{Operation::Backup, Fault::Kill},
                                           FaultCase{Operation::Backup, Fault::Fail}),
                         faultCaseName);

// Two starts at once: neither waits for ever on the other's settling nor
// sees it half done. (After 初期化 the start that makes the database anew
// asks the person first.)
class FaultThenTwoStarts : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultThenTwoStarts, RunOnTheOldOrTheNewData) {
    faultAtEveryFileOperation(GetParam().op, GetParam().fault, twoQuietStarts);
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultThenTwoStarts,
                         ::testing::Values(FaultCase{Operation::Restore, Fault::Kill},
                                           FaultCase{Operation::Restore, Fault::Fail},
                                           FaultCase{Operation::Share, Fault::Kill},
                                           FaultCase{Operation::Backup, Fault::Kill},
                                           FaultCase{Operation::Backup, Fault::Fail}),
                         faultCaseName);

// The notice of a start that found what it cannot vouch for: where the
// data lies, and no word of deleting it.
QString stuckNotice(const QString& folder, const QString& blocking, const QStringList& places) {
    return "前回のリストアが途中で終わっています。\r\n\r\n[ " + folder +
           " ] のファイルを元に戻せませんでした。\r\n\r\n[ " + folder + blocking +
           " ] "
           "を確認してください。\r\n\r\nデータは次の場所にあります。削除しないでください。\r\n設定フォルダ: "
           "[ " +
           folder + " ]" + (places.isEmpty() ? QString() : "\r\n" + places.join("\r\n")) +
           "\r\n\r\n終了します。";
}

// A start that finds a journal it cannot act on opens nothing: the data
// stays for a person to look at, never a new empty database.
TEST(RestoreKilled, AJournalThatCannotBeReadEndsTheStart) {
    TempFolder home;
    const QString folder = oldFolder(home);
    QFile::remove(folder + "Tamv.tvd");
    writeBytes(store::swapJournalPath(folder), "{ not a journal");
    ScriptedDialogs dialogs({6});
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    EXPECT_EQ(dialogs.messages(), QStringList{stuckNotice(folder, ".restore-journal", {})});
    EXPECT_TRUE(w.endsWithoutClosing());
    EXPECT_FALSE(QFileInfo::exists(folder + "Tamv.tvd"));
}

// A cut-off restore whose moved-aside database has gained a second link
// (a copy made by hand): nothing is put back, and the notice names both
// databases and the folders that hold them.
TEST(RestoreKilled, AStartThatCannotVouchForTheDatabaseSaysWhereTheDataLies) {
    TempFolder home;
    const QString folder = oldFolder(home);
    cutWith(folder, "Tamv.tvd");
    const QStringList stagings =
        QDir(folder).entryList({store::kSwapPrefix + "*"}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(stagings.size(), 1);
    const QString stage = folder + stagings.first() + "/";
    ASSERT_EQ(::link(QFile::encodeName(stage + "old/Tamv.tvd").constData(),
                     QFile::encodeName(home.file("second.tvd")).constData()),
              0);
    ScriptedDialogs dialogs({6});
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    EXPECT_EQ(dialogs.messages(), QStringList{stuckNotice(folder, ".restore-journal",
                                                          {"リストア前のファイル: [ " + stage + "old/ ]",
                                                           "リストアするファイル: [ " + stage + "new/ ]",
                                                           "データベース: [ " + stage + "old/Tamv.tvd ]",
                                                           "データベース: [ " + stage + "new/Tamv.tvd ]"})});
    EXPECT_TRUE(w.endsWithoutClosing());
    EXPECT_FALSE(QFileInfo::exists(folder + "Tamv.tvd"));
    // The program opens no database that has a second name: read once it
    // has one again.
    ASSERT_TRUE(QFile::remove(home.file("second.tvd")));
    EXPECT_EQ(value(stage + "old/Tamv.tvd", "SELECT COUNT(*) FROM kvo1").toInt(), kOldSlips);
}

// The share's restore cut at the first file operation after which what
// holds of the folder; the folder, on a share of its own.
void cutShareWhere(const QString& folder, const std::function<bool(const QString& folder)>& what) {
    const QString archive = onAShare(folder);
    for (int k = 1; k < 500; ++k) {
        TempFolder probe;
        const QString probeFolder = copyOfOld(probe);
        const auto run = startFaultAt(Operation::Share, probeFolder, onAShare(probeFolder), k, Fault::Kill);
        ASSERT_TRUE(testing_support::finish(*run, 60000));
        ASSERT_EQ(run->exitCode(), 0) << "no cut left that";
        if (!what(probeFolder)) continue;
        const auto cut = startFaultAt(Operation::Share, folder, archive, k, Fault::Kill);
        ASSERT_TRUE(testing_support::finish(*cut, 60000));
        ASSERT_TRUE(what(folder));
        return;
    }
    FAIL() << "no cut left that";
}

// The one staging folder a cut left.
QString stagingOf(const QString& folder) {
    const QStringList stagings =
        QDir(folder).entryList({store::kSwapPrefix + "*"}, QDir::Dirs | QDir::Hidden);
    EXPECT_EQ(stagings.size(), 1);
    return stagings.isEmpty() ? QString() : folder + stagings.first() + "/";
}

// The one notice of a start that ends, opening no database.
QString noticeOfAStartThatEnds() {
    ScriptedDialogs dialogs({6});
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    EXPECT_EQ(w.DB_CALL(), nullptr);
    EXPECT_TRUE(w.endsWithoutClosing());
    EXPECT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join("|").toStdString();
    return dialogs.messages().value(0);
}

// A share restore the start cannot finish: the copy recorded as in, with a
// file moved aside that has since gained a second name. The start says
// what lies where (the share, both sets of files, the archive's copy for
// the share), changes nothing and opens nothing.
TEST(RestoreKilled, AShareRestoreTheStartCannotFinishIsSaidAndKept) {
    TempFolder home;
    const QString folder = copyOfOld(home);
    qputenv("MIRUSOKA_HOME", folder.toUtf8());
    cutShareWhere(folder, [](const QString& at) {
        const QByteArray journal = readBytes(store::swapJournalPath(at));
        const QStringList stagings =
            QDir(at).entryList({store::kSwapPrefix + "*"}, QDir::Dirs | QDir::Hidden);
        return journal.contains("\"copied\"") && !journal.contains("\"placed\"") && stagings.size() == 1 &&
               !QDir(at + stagings.first() + "/old").entryList(QDir::Files).isEmpty();
    });
    const QString stage = stagingOf(folder);
    ASSERT_FALSE(stage.isEmpty());
    const QString shared = shareOf(folder) + "Tamv.tvd";
    // A file moved aside, linked from elsewhere by hand.
    const QStringList aside = QDir(stage + "old").entryList(QDir::Files);
    ASSERT_FALSE(aside.isEmpty());
    ASSERT_EQ(::link(QFile::encodeName(stage + "old/" + aside.first()).constData(),
                     QFile::encodeName(home.file("second")).constData()),
              0);
    const QStringList before = entriesWithTimes(folder);
    const QString notice = noticeOfAStartThatEnds();
    EXPECT_TRUE(notice.startsWith(
        "前回のリストアが途中で終わっています。\r\n\r\nネットワークのデータ [ " + shareOf(folder) +
        " ] はバックアップの内容に戻しましたが、\r\n設定フォルダ [ " + folder +
        " ] のファイルをリストアできませんでした。\r\n\r\n[ " + folder +
        ".restore-journal ] を確認してください。\r\n\r\nデータは次の場所にあります。"
        "削除しないでください。\r\n設定フォルダ: [ " +
        folder + " ]\r\nネットワークのデータベース: [ " + shared + " ]\r\nリストア前のファイル: [ " + stage +
        "old/ ]\r\nリストアするファイル: [ " + stage + "new/ ]"))
        << notice.toStdString();
    EXPECT_TRUE(notice.endsWith("ネットワークのデータのコピー: [ " + stage +
                                "new/net_Tamv.tvd ]\r\nネットワークのデータのコピー: [ " + stage +
                                "new/net_BUHIN1_1.LST ]\r\n\r\n終了します。"))
        << notice.toStdString();
    EXPECT_EQ(entriesWithTimes(folder), before);
    EXPECT_EQ(value(stage + "new/net_Tamv.tvd", "SELECT COUNT(*) FROM kvo1").toInt(), kNewShared);
}

// The share's restore cut off just after its journal named the share, which
// still holds its data of before.
void cutBeforeTheShareIsWritten(const QString& folder) {
    cutShareWhere(folder, [](const QString& at) {
        return readBytes(store::swapJournalPath(at)).contains("\"copying\"");
    });
    ASSERT_EQ(value(shareOf(folder) + "Tamv.tvd", "SELECT COUNT(*) FROM kvo1").toInt(), kOldShared);
}

// The old generation in a settings folder of home, which the next start
// uses, its share's restore cut off before the share was written, and then
// a file of three slips put in the shared database's place.
QString cutWithTheShareFileReplaced(const TempFolder& home) {
    const QString folder = copyOfOld(home);
    qputenv("MIRUSOKA_HOME", folder.toUtf8());
    cutBeforeTheShareIsWritten(folder);
    const QString shared = shareOf(folder) + "Tamv.tvd";
    EXPECT_TRUE(QFile::rename(shared, home.file("moved-aside.tvd")));
    window_fixture::createCurrentSchema(shared);
    fillDatabase(shared, 3);
    return folder;
}

// A file put in the shared database's place after the cut, as a start of
// another installation makes one anew after moving a damaged database
// aside: it carries neither the copy's mark nor the share's of before, so
// the start cannot tell whether the copy went in, and asks, saying what
// each answer does to the folder and to the shared parts lists. Either
// answer leaves the share as it is and both folders agreeing with the
// answer, and the program goes on.
TEST(RestoreKilled, AShareFileReplacedSinceTheCutIsLeftToThePerson) {
    for (const int answer : {6, 7}) {
        SCOPED_TRACE(answer == 6 ? "the archive's" : "the data of before");
        TempFolder home;
        const QString folder = cutWithTheShareFileReplaced(home);
        if (::testing::Test::HasFatalFailure()) return;
        const QString shared = shareOf(folder) + "Tamv.tvd";
        const QString stage = stagingOf(folder);
        ScriptedDialogs dialogs({answer});
        {
            mainwindow::TMIRUSOKA w;
            w.FormActivate();
            EXPECT_NE(w.DB_CALL(), nullptr);
            EXPECT_FALSE(w.endsWithoutClosing());
        }
        ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join("|").toStdString();
        // A question, with both answers.
        ASSERT_FALSE(platform::DialogScript::records().isEmpty());
        EXPECT_EQ(platform::DialogScript::records().last().request.noCaption, "いいえ(N)");
        EXPECT_EQ(dialogs.messages().first(),
                  "前回のリストアが途中で終わっています。\r\n\r\nネットワークのデータ [ " + shared +
                      " ] は、その後に別のファイルに置き換えられたか、別のリストアで書き換えられたため、"
                      "バックアップの内容に戻したかどうか、確かめられませんでした。\r\n"
                      "ネットワークのデータベースは、どちらを選んでも今のまま残ります。"
                      "\r\n\r\n設定フォルダ: [ " +
                      folder + " ]\r\nネットワークのデータベース: [ " + shared +
                      " ]\r\nリストアするファイル: [ " + stage + "new/ ]\r\nデータベース: [ " + folder +
                      "Tamv.tvd ]\r\nデータベース: [ " + stage +
                      "new/Tamv.tvd ]\r\nネットワークのデータのコピー: [ " + stage +
                      "new/net_Tamv.tvd ]\r\nネットワークのデータのコピー: [ " + stage +
                      "new/net_BUHIN1_1.LST ]\r\n\r\n設定フォルダ [ " + folder +
                      " ] のファイルをバックアップの内容にしますか？\r\n"
                      "\r\n「はい」を選ぶと、共有の部品リストも、リストア前のままのものはバックアップの内容に"
                      "します（その後に保存または削除されたものはそのまま残します）。\r\n\r\n共有の部品リスト"
                      ":\r\n" +
                      shareOf(folder) +
                      "BUHIN1_1.LST\r\n\r\n「いいえ」を選ぶと、設定フォルダのファイルはリストア前に戻します"
                      "（共有の部品リストは今のまま残します）。");
        EXPECT_EQ(expectOneGenerationWhole(folder), answer == 6 ? Found::New : Found::Old);
        EXPECT_EQ(value(shared, "SELECT group_concat(num) FROM (SELECT num FROM kvo1 ORDER BY num)"),
                  "1,2,3");
        EXPECT_EQ(readBytes(shareOf(folder) + "BUHIN1_1.LST"), answer == 6 ? kNewParts : kOldParts);
        EXPECT_EQ(operationLeftovers(folder), QStringList());
    }
}

// The share's restore cut off once the database's copy was in, before the
// journal said so or the parts list was written.
void cutOnceTheCopyIsIn(const QString& folder) {
    cutShareWhere(folder, [](const QString& at) {
        return readBytes(store::swapJournalPath(at)).contains("\"copying\"") &&
               value(shareOf(at) + "Tamv.tvd", "SELECT COUNT(*) FROM kvo1").toInt() == kNewShared;
    });
}

// The share's restore cut off once the database's copy was in; then another
// installation removes the shared parts list. The start finishes the
// restore, leaves the list removed and names it as removed, not as saved.
TEST(RestoreKilled, AListRemovedSinceTheCutIsNamedAsRemoved) {
    TempFolder home;
    const QString folder = copyOfOld(home);
    qputenv("MIRUSOKA_HOME", folder.toUtf8());
    cutOnceTheCopyIsIn(folder);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(readBytes(shareOf(folder) + "BUHIN1_1.LST"), kOldParts);
    ASSERT_TRUE(QFile::remove(shareOf(folder) + "BUHIN1_1.LST"));
    ScriptedDialogs dialogs({6});
    {
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        EXPECT_NE(w.DB_CALL(), nullptr);
    }
    EXPECT_EQ(dialogs.messages(),
              QStringList{"前回のリストアが途中で終わっていましたので、バックアップの内容にしました。\r\n\r\n"
                          "次の共有の部品リストは、その後に削除されていたため、"
                          "バックアップの内容にせず、削除されたままにしました。\r\n\r\n" +
                          shareOf(folder) + "BUHIN1_1.LST"});
    EXPECT_EQ(expectOneGenerationWhole(folder), Found::New);
    EXPECT_FALSE(QFileInfo::exists(shareOf(folder) + "BUHIN1_1.LST"));
    EXPECT_EQ(operationLeftovers(folder), QStringList());
}

// A record of another settling beside the journal (another journal's id,
// "went back"): the start that finishes this restore says nothing of it,
// and no later start does either. A settling speaks only for itself.
TEST(RestoreKilled, ARecordOfAnotherSettlingIsNeverToldAsThisOnes) {
    TempFolder home;
    const QString folder = copyOfOld(home);
    qputenv("MIRUSOKA_HOME", folder.toUtf8());
    cutOnceTheCopyIsIn(folder);
    if (::testing::Test::HasFatalFailure()) return;
    writeBytes(folder + store::kSettledRecordName,
               R"({"id":"0123456789abcdef0123456789abcdef","database":")" +
                   (shareOf(folder) + "Tamv.tvd").toUtf8() + R"(","undone":true,"kept":[],"removed":[]})");
    ASSERT_TRUE(store::settledRestore(folder));
    for (const char* start : {"the start that settles", "the next start"}) {
        SCOPED_TRACE(start);
        Told told;
        EXPECT_EQ(quietStart(&told), QString());
        EXPECT_EQ(told.undone, 0);
        EXPECT_EQ(told.kept, 0);
        EXPECT_EQ(expectOneGenerationWhole(folder), Found::New);
        EXPECT_EQ(value(shareOf(folder) + "Tamv.tvd", "SELECT COUNT(*) FROM kvo1").toInt(), kNewShared);
        EXPECT_EQ(readBytes(shareOf(folder) + "BUHIN1_1.LST"), kNewParts);
        EXPECT_FALSE(QFileInfo::exists(folder + store::kSettledRecordName));
    }
}

// The share's file copied and the copy moved over it after the cut (a new
// file of the same bytes, the restore's own mark of before in its header):
// the mark says the copy never went in, whatever file bears it, so both
// folders go back without a question, as with the file untouched. So too
// where the cut came while the copy was written, its journal beside.
TEST(RestoreKilled, AShareCopiedOverItselfSinceTheCutIsSettledByItsMark) {
    for (const bool halfWritten : {false, true}) {
        SCOPED_TRACE(halfWritten ? "cut while the copy was written" : "cut before the copy");
        TempFolder home;
        const QString folder = copyOfOld(home);
        qputenv("MIRUSOKA_HOME", folder.toUtf8());
        if (halfWritten)
            cutShareWhere(folder, [](const QString& at) {
                return readBytes(store::swapJournalPath(at)).contains("\"copying\"") &&
                       QFileInfo::exists(shareOf(at) + "Tamv.tvd-journal");
            });
        else
            cutBeforeTheShareIsWritten(folder);
        if (::testing::Test::HasFatalFailure()) return;
        const QString shared = shareOf(folder) + "Tamv.tvd";
        const QByteArray bytes = readBytes(shared);
        ASSERT_TRUE(QFile::copy(shared, home.file("copy.tvd")));
        ASSERT_EQ(::rename(QFile::encodeName(home.file("copy.tvd")).constData(),
                           QFile::encodeName(shared).constData()),
                  0);
        ASSERT_EQ(readBytes(shared), bytes);
        Told told;
        EXPECT_EQ(quietStart(&told), QString());
        EXPECT_EQ(told.undone, 1);
        expectTheOldDataWhole(folder);
        EXPECT_EQ(value(shared, "SELECT COUNT(*) FROM kvo1").toInt(), kOldShared);
        EXPECT_EQ(readBytes(shareOf(folder) + "BUHIN1_1.LST"), kOldParts);
        EXPECT_EQ(operationLeftovers(folder), QStringList());
    }
}

// Another installation saving the shared parts list the start has to write
// again holds its lock past the start's wait: the start ends saying so,
// and that the next start finishes, with nothing for a person to check;
// the next start, the list free, finishes without a word, nothing lost.
TEST(RestoreKilled, AListHeldPastTheWaitIsFinishedByTheNextStart) {
    TempFolder home;
    const QString folder = copyOfOld(home);
    qputenv("MIRUSOKA_HOME", folder.toUtf8());
    cutOnceTheCopyIsIn(folder);
    if (::testing::Test::HasFatalFailure()) return;
    QProcess holder;
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(BUSY_HOLDER, {"list", shareOf(folder), "BUHIN1_1.LST"});
    ASSERT_TRUE(holder.waitForReadyRead(60000));
    ASSERT_EQ(holder.readLine().trimmed(), "held");
    const QStringList before = entriesWithTimes(folder);
    const auto waited = std::chrono::steady_clock::now();
    const QString notice = noticeOfAStartThatEnds();
    EXPECT_GE(std::chrono::steady_clock::now() - waited, std::chrono::seconds(5));
    EXPECT_EQ(notice, "前回のリストアが途中で終わっています。\r\n\r\n共有の部品リスト [ " + shareOf(folder) +
                          "BUHIN1_1.LST ] が使用中で、しばらく待っても空かなかったため、設定フォルダ [ " +
                          folder +
                          " ] のリストアを最後まで行えませんでした。\r\n\r\n次に起動したときに、リストアを"
                          "最後まで行います。ファイルを確認したり、削除したりする必要はありません。"
                          "しばらくしてから、再度起動してください。\r\n\r\n終了します。");
    EXPECT_EQ(entriesWithTimes(folder), before);
    EXPECT_EQ(readBytes(shareOf(folder) + "BUHIN1_1.LST"), kOldParts);
    holder.closeWriteChannel();
    ASSERT_TRUE(testing_support::finish(holder, 60000));
    EXPECT_EQ(holder.exitCode(), 0);
    EXPECT_EQ(quietStart(), QString());
    EXPECT_EQ(expectOneGenerationWhole(folder), Found::New);
    EXPECT_EQ(value(shareOf(folder) + "Tamv.tvd", "SELECT COUNT(*) FROM kvo1").toInt(), kNewShared);
    EXPECT_EQ(readBytes(shareOf(folder) + "BUHIN1_1.LST"), kNewParts);
    EXPECT_EQ(operationLeftovers(folder), QStringList());
}

// A share whose file was replaced since the cut, beside a staged file that
// has gained a second name, so that the archive's files cannot come in:
// the start asks no question whose yes it cannot do. The settings folder
// goes back, the shared database stays as it is, the start says so once,
// and the program goes on.
TEST(RestoreKilled, NoQuestionIsAskedWhoseYesCannotBeDone) {
    TempFolder home;
    const QString folder = cutWithTheShareFileReplaced(home);
    if (::testing::Test::HasFatalFailure()) return;
    const QString shared = shareOf(folder) + "Tamv.tvd";
    const QString stage = stagingOf(folder);
    ASSERT_EQ(::link(QFile::encodeName(stage + "new/SET2.ixi").constData(),
                     QFile::encodeName(home.file("second")).constData()),
              0);
    const QString notice =
        "前回のリストアが途中で終わっています。\r\n\r\nネットワークのデータ [ " + shared +
        " ] は、その後に別のファイルに置き換えられたか、別のリストアで書き換えられたため、"
        "バックアップの内容に戻したかどうか、確かめられませんでした。\r\nリストアするファイルも元のままでは"
        "なかったため、ネットワークのデータベースは今のまま残し、\r\n設定フォルダ [ " +
        folder +
        " ] のファイルはリストア前に戻しました。\r\n\r\nリストアする場合は、もう一度リストアを実行して"
        "ください。";
    // That notice alone: no question.
    EXPECT_EQ(quietStart(nullptr, {notice}), QString());
    EXPECT_EQ(expectOneGenerationWhole(folder), Found::Old);
    EXPECT_EQ(value(shared, "SELECT COUNT(*) FROM kvo1").toInt(), 3);
    EXPECT_EQ(readBytes(shareOf(folder) + "BUHIN1_1.LST"), kOldParts);
    EXPECT_EQ(operationLeftovers(folder), QStringList());
    EXPECT_EQ(quietStart(), QString());
}

// The share's restore cut while its copy was written, and the record of
// what the start settles cannot be written (a folder stands at its name):
// the start names the record and why, says the files are as they were and
// need nothing from the person, and changes nothing; once the name is free
// the next start settles and tells it.
TEST(RestoreKilled, ARecordThatCannotBeWrittenIsNamedAndTheFilesAreNotBlamed) {
    TempFolder home;
    const QString folder = copyOfOld(home);
    qputenv("MIRUSOKA_HOME", folder.toUtf8());
    cutBeforeTheShareIsWritten(folder);
    if (::testing::Test::HasFatalFailure()) return;
    const QString record = folder + store::kSettledRecordName;
    ASSERT_TRUE(QDir().mkpath(record));
    const QStringList before = entriesWithTimes(folder);
    const QString notice = noticeOfAStartThatEnds();
    EXPECT_EQ(notice,
              "前回のリストアが途中で終わっています。\r\n\r\nリストアの結果を記録するファイル [ " + record +
                  " ] を書き込めなかったため、設定フォルダ [ " + folder +
                  " ] のリストアを最後まで行えませんでした。\r\n\r\n" + platform::errnoWords(EISDIR, true) +
                  "\r\n\r\n設定フォルダのファイルは変更していません。ファイルを確認したり、削除したりする"
                  "必要はありません。原因を取り除いてから、再度起動してください。\r\n\r\n終了します。");
    EXPECT_FALSE(notice.contains("元に戻せませんでした")) << notice.toStdString();
    EXPECT_EQ(entriesWithTimes(folder), before);
    ASSERT_TRUE(QDir(record).removeRecursively());
    Told told;
    EXPECT_EQ(quietStart(&told), QString());
    EXPECT_EQ(told.undone, 1);
    expectTheOldDataWhole(folder);
}

// A start that undid a share's restore and was cut off before it told so
// (its journal gone): the next start tells it, once; and its record is
// gone by the time the notice shows, so that a start cut off once the
// person has seen it never tells it again.
TEST(RestoreKilled, AStartCutBeforeItToldTheRestoreUndoneLeavesItToTheNext) {
    TempFolder home;
    const QString folder = copyOfOld(home);
    qputenv("MIRUSOKA_HOME", folder.toUtf8());
    cutBeforeTheShareIsWritten(folder);
    // The start's recovery, and nothing after it.
    store::SwapShareStop share;
    ASSERT_EQ(store::recoverSwap(folder, nullptr, &share), store::SwapRecovery::RolledBack);
    EXPECT_TRUE(share.old);
    ASSERT_FALSE(QFileInfo::exists(store::swapJournalPath(folder)));
    ASSERT_TRUE(QFileInfo::exists(folder + store::kSettledRecordName));
    QStringList shown;
    bool recordWhileShown = false;
    platform::DialogScript::stop();
    platform::setDialogPresenter([&](const platform::DialogRequest& box) {
        shown << box.message;
        recordWhileShown = recordWhileShown || QFileInfo::exists(folder + store::kSettledRecordName);
        return 6;
    });
    {
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        EXPECT_NE(w.DB_CALL(), nullptr);
    }
    platform::setDialogPresenter({});
    EXPECT_EQ(shown, QStringList{undoneNotice(folder)});
    EXPECT_FALSE(recordWhileShown);
    expectTheOldDataWhole(folder);
    EXPECT_EQ(operationLeftovers(folder), QStringList());
    Told told;
    EXPECT_EQ(quietStart(&told), QString());
    EXPECT_EQ(told.undone, 0);
}

// A share that cannot be read at the start (its folder gone, as when the
// network is down): said as such, nothing changes, and the next start,
// with the share back, settles the restore.
TEST(RestoreKilled, AShareThatCannotBeReadIsSaidAndTheNextStartSettles) {
    TempFolder home;
    const QString folder = copyOfOld(home);
    qputenv("MIRUSOKA_HOME", folder.toUtf8());
    cutBeforeTheShareIsWritten(folder);
    const QString share = shareOf(folder);
    const QString away = QDir::cleanPath(share) + "-away";
    ASSERT_TRUE(QDir().rename(share, away));
    const QStringList before = entriesWithTimes(folder);
    {
        const QString notice = noticeOfAStartThatEnds();
        EXPECT_TRUE(notice.startsWith(
            "前回のリストアが途中で終わっています。\r\n\r\nネットワークのデータベース [ " + share +
            "Tamv.tvd ] を読めなかったため、バックアップの内容に戻したかどうか、"
            "確かめられませんでした。\r\n\r\n"))
            << notice.toStdString();
        EXPECT_TRUE(notice.contains("\r\n\r\nネットワークのデータベースに接続できることを確認してから、"
                                    "再度起動してください。\r\n\r\nデータは次の場所にあります。"
                                    "削除しないでください。\r\n設定フォルダ: [ " +
                                    folder + " ]\r\nネットワークのデータベース: [ " + share + "Tamv.tvd ]"))
            << notice.toStdString();
        EXPECT_TRUE(notice.endsWith("\r\n\r\n終了します。")) << notice.toStdString();
    }
    EXPECT_EQ(entriesWithTimes(folder), before);
    ASSERT_TRUE(QDir().rename(away, share));
    Told told;
    EXPECT_EQ(quietStart(&told), QString());
    EXPECT_EQ(told.undone, 1);
    expectTheOldDataWhole(folder);
    EXPECT_EQ(value(share + "Tamv.tvd", "SELECT COUNT(*) FROM kvo1").toInt(), kOldShared);
}

// A staging name linked to the settings folder itself: the start names the
// link and leaves the database, the backups and the settings as they are.
TEST(RestoreKilled, AStagingNameLinkedToTheFolderEndsTheStartAndKeepsEverything) {
    TempFolder home;
    const QString folder = oldFolder(home);
    writeBytes(folder + "BACKUP/Tamv_20200401.Tamvbak", "archive");
    ASSERT_TRUE(QFile::link(".", folder + ".restore-x"));
    const QByteArray database = readBytes(folder + "Tamv.tvd");
    ScriptedDialogs dialogs({6});
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    EXPECT_EQ(dialogs.messages(),
              QStringList{stuckNotice(folder, ".restore-x", {"データベース: [ " + folder + "Tamv.tvd ]"})});
    EXPECT_TRUE(w.endsWithoutClosing());
    EXPECT_EQ(readBytes(folder + "Tamv.tvd"), database);
    EXPECT_EQ(readBytes(folder + "BACKUP/Tamv_20200401.Tamvbak"), "archive");
    EXPECT_EQ(readBytes(folder + "SET2.ixi"), oldGeneration().files.value("SET2.ixi"));
    EXPECT_TRUE(QFileInfo(folder + ".restore-x").isSymLink());
}

// A copy on another computer that died less than ten minutes ago still
// counts as running: the start asks whether to share the folder, and then
// recovers all the same, under the folder lock, rather than open a
// database that is not there.
TEST(RestoreKilled, AStartBesideAFreshRegistrationOfAnotherComputerRecovers) {
    TempFolder home;
    const QString folder = oldFolder(home);
    cutWith(folder, "Tamv.tvd");
    const QString used = folder + "__USED__";
    ASSERT_TRUE(QDir().mkpath(used));
    ASSERT_TRUE(store::USED_TIME_KAKIDASI(folder, store::TIME_CHK(used)));
    const QString otherCopy = folder + "__USED__.run/4242_0_0123456789ab@elsewhere.invalid";
    writeBytes(otherCopy, "");
    QFile f(otherCopy);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime));
    f.close();
    {
        ScriptedDialogs dialogs({6});
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join("|").toStdString();
        EXPECT_TRUE(dialogs.messages().first().startsWith("設定フォルダ [ " + folder + " ] は"));
        ASSERT_NE(w.DB_CALL(), nullptr);
        EXPECT_FALSE(w.endsWithoutClosing());
    }
    expectTheOldDataWhole(folder);
}

const QString kUnfinishedNotice =
    "前回のリストアが途中で終わっています。\r\n\r\n"
    "他の『 MIRUSOKA請求書 』がリストアを終えるのを待ちましたが、終わりませんでした。"
    "\r\n\r\nしばらくしてから、再度起動してください。\r\n\r\n終了します。";

// While another holds the folder lock, the start waits a bounded time and
// then ends with a notice: the database is neither opened nor made, no
// entry of the folder is written (the preview hand-over file the restore
// moved aside among them), and everything stays for the next start, which
// recovers it.
TEST(RestoreKilled, AStartThatCannotHaveTheFolderLockEndsAndChangesNothing) {
    TempFolder home;
    const QString folder = oldFolder(home);
    cutWith(folder, "PREV_SENDER.ixi");
    const QStringList before = entriesWithTimes(folder);
    const int savedWait = mainwindow::TMIRUSOKA::unfinishedRestoreWaitMs;
    mainwindow::TMIRUSOKA::unfinishedRestoreWaitMs = 200;
    {
        // Another holds the lock, for longer than the start waits but not
        // for ever: a start that waited without bound would go on after it.
        std::promise<void> held, done;
        std::thread holder([&] {
            platform::FileLock lock(folder, false);
            EXPECT_TRUE(lock.lock());
            held.set_value();
            done.get_future().wait_for(std::chrono::seconds(3));
        });
        held.get_future().wait();
        {
            ScriptedDialogs dialogs({6});
            mainwindow::TMIRUSOKA w;
            w.FormActivate();
            EXPECT_EQ(dialogs.messages(), QStringList{kUnfinishedNotice});
            EXPECT_EQ(w.DB_CALL(), nullptr);
            EXPECT_TRUE(w.endsWithoutClosing());
        }
        done.set_value();
        holder.join();
        EXPECT_EQ(entriesWithTimes(folder), before);
    }
    mainwindow::TMIRUSOKA::unfinishedRestoreWaitMs = savedWait;
    {
        ScriptedDialogs dialogs;
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        EXPECT_EQ(dialogs.messages(), QStringList());
        ASSERT_NE(w.DB_CALL(), nullptr);
    }
    expectTheOldDataWhole(folder);
}

// A shared database whose folder holds a restore's journal (another
// installation's, under way or cut off) is not opened: the start asks as
// for an unreachable share, naming the journal.
TEST(RestoreKilled, ASharedDatabaseBesideARestoreJournalIsNotOpened) {
    TempFolder home;
    const QString folder = oldFolder(home);
    TempFolder share;
    const QString shared = share.file("Tamv.tvd");
    window_fixture::createCurrentSchema(shared);
    fillDatabase(shared, 7);
    writeBytes(store::swapJournalPath(share.path()), "{}");
    writeBytes(folder + "NETWORK.ixi", cp932Lines({"[NETWORK]=" + shared}));
    const QByteArray before = readBytes(shared);
    ScriptedDialogs dialogs({6});
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    EXPECT_EQ(
        dialogs.messages(),
        QStringList{"ネットワーク接続ができませんでした。\r\n\r\n" + shared +
                    "\r\nファイルを開けません（リストアの途中のファイル [ .restore-journal ] があります）。"
                    "\r\n\r\n終了しますか？"});
    EXPECT_EQ(w.DB_CALL(), nullptr);
    EXPECT_EQ(readBytes(shared), before);
}

// A rename that fails half-way (a folder took a member's name after the
// check) puts every file back.
TEST(FolderSwap, AFailedRenamePutsEverythingBack) {
    TempFolder folder;
    writeBytes(folder.file("a.ixi"), "old a");
    writeBytes(folder.file("Tamv.tvd"), "old db");
    const QString staging = folder.file(store::kSwapPrefix + "test");
    writeBytes(staging + "/new/a.ixi", "new a");
    writeBytes(staging + "/new/Tamv.tvd", "new db");
    writeBytes(staging + "/new/z.ixi", "new z");
    writeBytes(folder.file("z.ixi/inside"), "a folder where z.ixi goes");
    QString failed;
    EXPECT_EQ(store::swapFiles(
                  {folder.path(), staging, {"Tamv.tvd", "a.ixi", "z.ixi"}, {"Tamv.tvd", "a.ixi"}}, &failed),
              store::SwapResult::RolledBack);
    EXPECT_EQ(failed, "z.ixi");
    EXPECT_EQ(readBytes(folder.file("a.ixi")), "old a");
    EXPECT_EQ(readBytes(folder.file("Tamv.tvd")), "old db");
    EXPECT_EQ(readBytes(folder.file("z.ixi/inside")), "a folder where z.ixi goes");
    EXPECT_EQ(
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList{"Tamv.tvd", "a.ixi", "z.ixi"}));
}

} // namespace
