// Start-up of the main window: folders, the settings-folder lock, the
// database and its checks, the controls, and the first activation.
#include "controls/string_grid.h"
#include "controls/tfdlg.h"
#include "controls/window_state.h"
#include "mainwindow/key_filter.h"
#include "mainwindow/main_settings.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/picture_format.h"
#include "platform/text_file.h"
#include "platform/ui_services.h"
#include "print/logo.h"
#include "store/backup.h"
#include "store/folder_swap.h"
#include "store/schema.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <sqlite3.h>

namespace mainwindow {
namespace {

// A copy that cannot register beside its database: no other copy's restore
// or initialisation would wait for it.
const QString kUnregisteredDatabase =
    QStringLiteral("データベースのフォルダに、この『 MIRUSOKA請求書 』の使用中の登録ができませんでした。");
const QString kUnregisteredRisk = QStringLiteral(
    "登録がないまま伝票を保存すると、他の『 MIRUSOKA請求書 』のリストアや初期化で失われるおそれがあります。");

// The oldest SQLite this program's statements were written for.
constexpr int kMinimumSqliteVersion = 3008000;

// A look for what a restore leaves that could not tell ends the start with
// its cause: it is no restore under way, and no folder free of one.
void showUnreadRestoreLook(const QString& cause) {
    platform::showNotice(QStringLiteral("起動に失敗しました。終了します。\r\n\r\n") + cause);
}

void showUnfinishedRestore() {
    platform::showNotice(QStringLiteral("前回のリストアが途中で終わっています。\r\n\r\n"
                                        "他の『 MIRUSOKA請求書 』がリストアを終えるのを待ちましたが、"
                                        "終わりませんでした。\r\n\r\n"
                                        "しばらくしてから、再度起動してください。\r\n\r\n終了します。"));
}

// Where the files of a restore cut off lie, one line each: the database of
// before or after the restore is among them, and a share the restore wrote,
// or may have written, comes first, with where the archive's copies for it
// lie.
QStringList restorePlaces(const QString& folder, const store::SwapShareStop& share) {
    const store::SwapPlaces places = store::swapPlaces(folder);
    QStringList lines{QStringLiteral("設定フォルダ: [ ") + folder + QStringLiteral(" ]")};
    if (!share.database.isEmpty())
        lines << QStringLiteral("ネットワークのデータベース: [ ") + share.database + QStringLiteral(" ]");
    for (const QString& p : places.old)
        lines << QStringLiteral("リストア前のファイル: [ ") + p + QStringLiteral(" ]");
    for (const QString& p : places.fresh)
        lines << QStringLiteral("リストアするファイル: [ ") + p + QStringLiteral(" ]");
    for (const QString& p : QStringList{folder} + places.old + places.fresh) {
        const QString database = p + QStringLiteral("Tamv.tvd");
        if (platform::entryAtPath(database).kind == platform::EntryKind::File)
            lines << QStringLiteral("データベース: [ ") + database + QStringLiteral(" ]");
    }
    for (const QString& copy : share.copies)
        lines << QStringLiteral("ネットワークのデータのコピー: [ ") + copy + QStringLiteral(" ]");
    return lines;
}

// A restore the recovery could not finish or undo: what stopped it, and
// where the files lie, so that a person keeps them. A share that could not
// be read is said as such.
void showStuckRestore(const QString& folder, const QString& blocking, const store::SwapShareStop& share) {
    const QStringList lines = restorePlaces(folder, share);
    if (share.unreachable) {
        // Nothing was changed: the next start reads the share again.
        platform::showNotice(
            QStringLiteral("前回のリストアが途中で終わっています。\r\n\r\nネットワークのデータベース [ ") +
            share.database +
            QStringLiteral(
                " ] を読めなかったため、バックアップの内容に戻したかどうか、確かめられませんでした。"
                "\r\n\r\n") +
            share.cause +
            QStringLiteral(
                "\r\n\r\nネットワークのデータベースに接続できることを確認してから、"
                "再度起動してください。\r\n\r\nデータは次の場所にあります。削除しないでください。\r\n") +
            lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n終了します。"));
        return;
    }
    if (!share.record.isEmpty()) {
        // Only the record of what the start did failed: the files are as
        // the cut left them, and the next start settles them.
        platform::showNotice(
            QStringLiteral(
                "前回のリストアが途中で終わっています。\r\n\r\nリストアの結果を記録するファイル [ ") +
            share.record +
            (share.recordRemoval ? QStringLiteral(" ] を削除できなかったため、")
                                 : QStringLiteral(" ] を書き込めなかったため、")) +
            QStringLiteral("設定フォルダ [ ") + folder +
            QStringLiteral(" ] のリストアを最後まで行えませんでした。\r\n\r\n") + share.recordCause +
            QStringLiteral("\r\n\r\n設定フォルダのファイルは変更していません。"
                           "ファイルを確認したり、削除したりする必要はありません。"
                           "原因を取り除いてから、再度起動してください。\r\n\r\n終了します。"));
        return;
    }
    if (!share.busyList.isEmpty()) {
        // Nothing is amiss: the list is being saved, and the next start
        // finishes once it is free.
        platform::showNotice(
            QStringLiteral("前回のリストアが途中で終わっています。\r\n\r\n共有の部品リスト [ ") +
            share.busyList +
            QStringLiteral(" ] が使用中で、しばらく待っても空かなかったため、設定フォルダ [ ") + folder +
            QStringLiteral(" ] のリストアを最後まで行えませんでした。\r\n\r\n"
                           "次に起動したときに、リストアを最後まで行います。"
                           "ファイルを確認したり、削除したりする必要はありません。"
                           "しばらくしてから、再度起動してください。\r\n\r\n終了します。"));
        return;
    }
    QString what = QStringLiteral("[ ") + folder + QStringLiteral(" ] のファイルを元に戻せませんでした。");
    if (!share.database.isEmpty() && share.chosen)
        what = QStringLiteral("ネットワークのデータ [ ") + share.database +
               QStringLiteral(" ] は今のまま残しましたが、\r\n設定フォルダ [ ") + folder +
               QStringLiteral(" ] のファイルをバックアップの内容にできませんでした。");
    else if (!share.database.isEmpty() && share.copied)
        what = QStringLiteral("ネットワークのデータ [ ") + platform::folderOf(share.database) +
               QStringLiteral(" ] はバックアップの内容に戻しましたが、\r\n設定フォルダ [ ") + folder +
               QStringLiteral(" ] のファイルをリストアできませんでした。");
    else if (!share.database.isEmpty())
        what = QStringLiteral("ネットワークのデータ [ ") + share.database +
               QStringLiteral(" ] をバックアップの内容に戻したかどうか、確かめられませんでした。");
    platform::showNotice(QStringLiteral("前回のリストアが途中で終わっています。\r\n\r\n") + what +
                         QStringLiteral("\r\n\r\n[ ") + blocking +
                         QStringLiteral(" ] を確認してください。\r\n\r\n") +
                         QStringLiteral("データは次の場所にあります。削除しないでください。\r\n") +
                         lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n終了します。"));
}

// A share whose mark shows neither the backup's copy nor its data of
// before (a file put in the database's place since, or another restore's
// copy): the person says which the settings folder is to follow, told what
// each answer does to the shared parts lists. The shared database keeps
// what it holds either way.
bool askRestoreSide(const QString& folder, const store::SwapShareStop& share) {
    QString lists;
    if (!share.parts.isEmpty())
        lists = QStringLiteral(
                    "\r\n「はい」を選ぶと、共有の部品リストも、リストア前のままのものはバックアップの内容に"
                    "します（その後に保存または削除されたものはそのまま残します）。") +
                QStringLiteral("\r\n\r\n共有の部品リスト:\r\n") + share.parts.join(QStringLiteral("\r\n"));
    return platform::askYesNo(
        QStringLiteral("前回のリストアが途中で終わっています。\r\n\r\nネットワークのデータ [ ") +
        share.database +
        QStringLiteral(" ] は、その後に別のファイルに置き換えられたか、別のリストアで書き換えられたため、"
                       "バックアップの内容に戻したかどうか、確かめられませんでした。"
                       "\r\nネットワークのデータベースは、どちらを選んでも今のまま残ります。\r\n\r\n") +
        restorePlaces(folder, share).join(QStringLiteral("\r\n")) +
        QStringLiteral("\r\n\r\n設定フォルダ [ ") + folder +
        QStringLiteral(" ] のファイルをバックアップの内容にしますか？\r\n") + lists +
        QStringLiteral("\r\n\r\n「いいえ」を選ぶと、設定フォルダのファイルはリストア前に戻します") +
        (share.parts.isEmpty() ? QStringLiteral("。")
                               : QStringLiteral("（共有の部品リストは今のまま残します）。")));
}

// What the recovery of a share's restore settled, told once: both folders
// back to their data of before (the share never took the archive's copy,
// whatever others did there since), or the shared parts lists that stayed
// as they were saved or removed since the cut.
void showSettledRestore(const QString& folder, const store::SettledRestore& settled) {
    if (settled.folderBack) {
        QString share = QStringLiteral(" ] は今のまま残し、");
        if (settled.shareCopied)
            share = QStringLiteral(" ] はバックアップの内容に戻しましたが、");
        else if (settled.shareUnknown)
            share =
                QStringLiteral(" ] は、その後に別のファイルに置き換えられたか、別のリストアで書き換えられた"
                               "ため、バックアップの内容に戻したかどうか、確かめられませんでした。"
                               "\r\nリストアするファイルも元のままではなかったため、"
                               "ネットワークのデータベースは今のまま残し、");
        platform::showNotice(
            QStringLiteral("前回のリストアが途中で終わっています。\r\n\r\nネットワークのデータ [ ") +
            settled.database + share + QStringLiteral("\r\n設定フォルダ [ ") + folder +
            QStringLiteral(" ] のファイルはリストア前に戻しました。\r\n\r\n"
                           "リストアする場合は、もう一度リストアを実行してください。"));
        return;
    }
    if (settled.undone) {
        platform::showNotice(
            QStringLiteral("前回のリストアが途中で終わっています。\r\n\r\nネットワークのデータ [ ") +
            settled.database +
            QStringLiteral(" ] にはバックアップの内容が書き込まれていませんでしたので、\r\n設定フォルダ [ ") +
            folder +
            QStringLiteral(" ] のファイルもリストア前に戻しました。\r\n\r\n"
                           "リストアする場合は、もう一度リストアを実行してください。"));
        return;
    }
    if (settled.keptLists.isEmpty() && settled.removedLists.isEmpty()) return;
    QString text =
        QStringLiteral("前回のリストアが途中で終わっていましたので、バックアップの内容にしました。");
    if (!settled.keptLists.isEmpty())
        text += QStringLiteral("\r\n\r\n次の共有の部品リストは、その後に保存されていたため、"
                               "バックアップの内容にせず、そのまま残しました。\r\n\r\n") +
                settled.keptLists.join(QStringLiteral("\r\n"));
    if (!settled.removedLists.isEmpty())
        text += QStringLiteral("\r\n\r\n次の共有の部品リストは、その後に削除されていたため、"
                               "バックアップの内容にせず、削除されたままにしました。\r\n\r\n") +
                settled.removedLists.join(QStringLiteral("\r\n"));
    platform::showNotice(text);
}

// The record of a restore's settling could be neither removed nor marked
// as told: what it says is not told now, lest it be told twice, and the
// next start tries again.
void showUnforgottenRecord(const QString& folder, const QString& cause) {
    platform::showNotice(
        QStringLiteral("前回のリストアの結果を記録したファイル [ ") + folder + store::kSettledRecordName +
        QStringLiteral(" ] を削除できませんでした。\r\n") + cause +
        QStringLiteral("\r\n\r\nリストアの結果は、このファイルを削除できたときにお知らせします。"));
}

// Why the database at path is not to be opened, in the words of the start's
// notices; empty when nothing found beside it forbids it. A replace under
// way or cut off in its folder is named by the first of its entries.
QString refusedDatabase(const QString& path) {
    const QString folder = platform::folderOf(path);
    const platform::Found<bool> pending = store::swapPending(folder);
    if (pending.failed()) return QStringLiteral("ファイルを開けません。\r\n") + pending.cause();
    if (!pending.value()) return store::databaseFileProblem(path);
    const platform::Found<QStringList> listed = platform::OpenFolder(folder).names();
    if (listed.failed())
        return QStringLiteral("ファイルを開けません（フォルダ [ ") + folder +
               QStringLiteral(" ] を確認できません）。\r\n") + listed.cause();
    QStringList names;
    for (const QString& name : listed.value())
        if (store::isSwapEntryName(name)) names << name;
    names.sort();
    const QString name =
        names.isEmpty() ? platform::fileNameOf(store::swapJournalPath(folder)) : names.constFirst();
    return QStringLiteral("ファイルを開けません（リストアの途中のファイル [ ") + name +
           QStringLiteral(" ] があります）。");
}

} // namespace

bool TMIRUSOKA::restoreLeftStands() {
    const platform::Found<bool> pending = store::swapPending(SettingsFolder);
    if (pending.found() && !pending.value()) return false;
    if (pending.failed())
        showUnreadRestoreLook(pending.cause());
    else
        showUnfinishedRestore();
    failStart();
    return true;
}

TMIRUSOKA::TMIRUSOKA(QWidget* parent) : QMainWindow(parent), query_([this] { return DB.get(); }) {
    buildControls();
    setupHeaderHandlers();
    setupTaxHandlers();
    setupCustomerCommands();
    setupOwnNumberCommands();
    setupStorageHandlers();
    setupPrinting();
    setupCommands();
    buildFunctionKeyBar();
    setupMarkup();
    setupPostalLookup();
    platform::registerOwnerWindow(QString(), this);
    FormCreate();
}

TMIRUSOKA::~TMIRUSOKA() {
    // The controls outlive this object by a moment (the widget base deletes
    // them), and the focus leaving them then must not reach handlers that
    // use the window's members.
    qDeleteAll(findChildren<FunctionFilter*>());
    FormDestroy();
}


int TMIRUSOKA::DIALOG_CALL(const QString& caption, const QString& message, const QString& yesCaption,
                           const QString& noCaption, int defaultNo) {
    return controls::DIALOG_CALL(caption, message, yesCaption, noCaption, defaultNo);
}

bool TMIRUSOKA::Q_DB_NIL() {
    query_.SQL_TABLE.reset();
    DB.reset();
    return true;
}

bool TMIRUSOKA::openConnection(const QString& path, bool busyTimeout, store::OpenMode mode) {
    // Never beside an unfinished restore: its database may be aside, and
    // a file opened by this name would be a new, empty one.
    // Nor a file with a second name elsewhere, nor one whose journal is a
    // link or has a second name: every save would reach the other file or
    // fail. Nor one beside a journal no writer of it left: the engine would
    // play another database into it.
    // The cause is kept as the open met it: another user may take away
    // what was refused before anyone looks again.
    if (const QString refused = refusedDatabase(path); !refused.isEmpty()) {
        DB.reset();
        openCause_ = refused;
        return false;
    }
    try {
        // The connection waits for other installations by itself, on a
        // shared file and on a local one that a second copy also uses.
        DB = std::make_unique<store::SqliteDatabase>(path, mode);
        networkDatabase_ = busyTimeout;
        openCause_.clear();
        return true;
    } catch (const store::SqliteError& e) {
        DB.reset();
        openCause_ = store::failureCause(e, path);
        return false;
    }
}

void TMIRUSOKA::waitForBusyDatabase(bool on) {
    if (!DB) return;
    if (on)
        DB->setBusyWait(startupBusyWaitMs);
    else
        DB->setBusyWait(store::kBusyWaitMs);
}

QString TMIRUSOKA::withDatabaseCause(const QString& text, const QString& cause) const {
    return text + QStringLiteral("\r\n\r\n") + DB_PATH + QStringLiteral("\r\n") + cause;
}

void TMIRUSOKA::FormCreate() {
    // The folders. Nothing is written in the settings folder before the
    // recovery of a cut-off restore has run: a file written now could be
    // one the restore moved, and its journal would no longer agree.
    DocumentsFolder = platform::documentsFolder();
    SettingsFolder = platform::settingsFolder();
    const bool folderReady = platform::forceDirectories(SettingsFolder);
    RUN_COUNTER = -2;
    QDir::setCurrent(SettingsFolder);

    // An older backup folder in the documents gets this edition's name.
    const QString newBackup = DocumentsFolder + QStringLiteral("MIRUSOKA請求書2020バックアップ");
    const QString oldBackup = DocumentsFolder + QStringLiteral("MIRUSOKA請求書2014バックアップ");
    // Renamed only where both looks could tell: a new folder that could not
    // be looked at may be there, and is never taken for missing.
    const platform::Found<platform::FolderIdentity> newThere = platform::folderIdentity(newBackup);
    const platform::Found<platform::FolderIdentity> oldThere = platform::folderIdentity(oldBackup);
    for (const auto& [look, path] : {std::pair{&newThere, &newBackup}, std::pair{&oldThere, &oldBackup}})
        if (look->failed())
            platform::showNotice(platform::cannotTellLine(
                QStringLiteral("フォルダ [ ") + *path + QStringLiteral(" ]"), look->cause()));
    if (newThere.absent() && oldThere.found() && QDir().rename(oldBackup, newBackup)) {
        platform::beep();
        platform::showNotice(
            QStringLiteral("マイドキュメントにある『 MIRUSOKA請求書2014バックアップ 』 フォルダは\r\n\r\n"
                           "フォルダ名を『 MIRUSOKA請求書2020バックアップ 』 に変更しました。"));
    }

    // The start flags, then what this program needs to run at all: a
    // supported system, a recent enough SQLite, and its settings folder.
    KIDOU_FLG = true;
    CREATE_FLG = true;
    KIDOU_ERR = false;
    EDIT_FLG = false;
    if (OS_MAJOR < 5 || (OS_MAJOR == 5 && OS_MINOR < 1)) {
        platform::showNotice(QStringLiteral("このバージョンのWindowsでは動作しません。\r\n\r\n"
                                            "Windows 8, 7, Vista, XP をご使用ください。"));
        failStart();
        return;
    }
    BUILD_NO = QStringLiteral("5030");
    setWindowTitle(windowTitle() + QStringLiteral(" 2020/04/15_A"));
    if (sqlite3_libversion_number() < kMinimumSqliteVersion) {
        platform::showNotice(QStringLiteral("「sqlite3.dll」が見つかりませんでした。\r\n\r\n終了します。"));
        failStart();
        return;
    }
    if (!folderReady) {
        platform::showNotice(QStringLiteral("設定フォルダ [ ") + SettingsFolder +
                             QStringLiteral(" ] を作成できませんでした。\r\n\r\n終了します。"));
        failStart();
        return;
    }

    // A restore a crash interrupted is finished or undone first, under the
    // folder lock a restore's swap takes: no swap is under way meanwhile,
    // and of two copies starting at once one recovers while the other
    // waits, whatever other copies are registered (one that died on
    // another computer counts as running for minutes). What the recovery
    // cannot vouch for stays as it is, for a person to look at: the notice
    // names it. When the lock does not come in time, the start ends while
    // anything of the restore stands, having changed nothing.
    usedLock_ = std::make_unique<store::UsedFolderLock>(SettingsFolder);
    QString blocking;
    store::SwapShareStop share;
    store::SwapRecovery recovered = store::SwapRecovery::Nothing;
    const bool recoveryRan = usedLock_->whileLocked(
        [&] {
            store::SwapSettled settledNow;
            recovered = store::recoverSwap(
                SettingsFolder, &blocking, &share,
                [&](const store::SwapShareStop& s) { return askRestoreSide(SettingsFolder, s); },
                &settledNow);
            // Told under the lock, so that of two starts one tells it, and
            // forgotten as it is told: a start cut off before it tells it
            // next time, one cut off once the person saw it never again.
            // Only what this settling did, or an earlier start's settling
            // it did not tell.
            if (recovered == store::SwapRecovery::Stuck || recovered == store::SwapRecovery::Unread) return;
            QString unforgotten;
            if (const auto settled = store::takeSettledRestore(SettingsFolder, settledNow, &unforgotten))
                showSettledRestore(SettingsFolder, *settled);
            if (!unforgotten.isEmpty()) showUnforgottenRecord(SettingsFolder, unforgotten);
        },
        unfinishedRestoreWaitMs);
    if (!recoveryRan && restoreLeftStands()) return;
    if (recovered == store::SwapRecovery::Unread) {
        showUnreadRestoreLook(blocking);
        failStart();
        return;
    }
    if (recovered == store::SwapRecovery::Stuck) {
        showStuckRestore(SettingsFolder, blocking, share);
        failStart();
        return;
    }

    // The settings-folder lock, held for the whole run; declined, the start
    // ends. A restore's swap cannot begin once this copy has joined. A copy
    // that could not register has said so, and ends: no restore or
    // initialisation of another copy would know of it.
    USED_LOCK = false;
    const store::UsedLockResult locked = usedLock_->take();
    if (locked == store::UsedLockResult::Declined || locked == store::UsedLockResult::Unregistered) {
        failStart();
        return;
    }
    USED_LOCK = true;

    // While a restore's journal or staging folder stands (one that another
    // copy's restore left meanwhile), the database and "NETWORK.ixi" may lie
    // aside: nothing is read, opened, made or written, and the start ends.
    if (restoreLeftStands()) return;
    // Only now the preview hand-over file is emptied and the folders of
    // backups and page exports made.
    platform::setWaitCursor();
    platform::writeLinesCp932(SettingsFolder + "PREV_SENDER.ixi", {QStringLiteral("[]=")});
    platform::OpenFolder(SettingsFolder).makeFolder(QStringLiteral("BACKUP"));
    platform::OpenFolder(SettingsFolder).makeFolder(QStringLiteral("MetaFile"));
    // What writes cut off by a crash left (the writer's own temporaries,
    // no longer held) goes, here and (below) in a shared database's folder;
    // so do the copies and archives of backups cut off, where backups go.
    platform::removeWriteLeftovers(SettingsFolder);
    store::removeEndedLocks(SettingsFolder);
    store::removeBackupLeftovers(SettingsFolder + QStringLiteral("BACKUP/"));
    if (backupToDocuments())
        store::removeBackupLeftovers(store::closingBackupFolder(SettingsFolder, DocumentsFolder, true));
    platform::restoreCursor();

    // The database, its checks, then the controls that read it. A database
    // in another folder learns of this copy too: no other copy replaces or
    // empties it while this one runs. The share and the parts folder come
    // from one read of "NETWORK.ixi".
    const platform::SettingsRead network =
        platform::SettingsRead::of(SettingsFolder + QStringLiteral("NETWORK.ixi"));
    if (!openDatabase(network)) return;
    QString unregistered;
    if (!usedLock_->joinDatabase(DB_PATH, &unregistered)) {
        platform::showNotice(kUnregisteredDatabase + QStringLiteral("\r\n\r\n") + unregistered +
                             QStringLiteral("\r\n\r\n") + kUnregisteredRisk +
                             QStringLiteral("\r\n\r\n終了します。"));
        failStart();
        return;
    }
    const QString shareFolder = platform::folderOf(DB_PATH);
    if (shareFolder != SettingsFolder) {
        platform::removeWriteLeftovers(shareFolder);
        store::removeEndedLocks(shareFolder);
    }
    // The parts folder another folder holds is written by the program too
    // (the parts lists, a restore's copies of them).
    const QString partsPath =
        forgetShare_ ? QString() : network.value(QStringLiteral("[BUHIN_PATH]=")).trimmed();
    const QString partsFolder = partsPath.isEmpty() ? QString() : platform::withTrailingSlash(partsPath);
    if (!partsFolder.isEmpty() && partsFolder != SettingsFolder && partsFolder != shareFolder) {
        platform::removeWriteLeftovers(partsFolder);
        store::removeEndedLocks(partsFolder);
    }
    // What is not the program's own under a name it reads or backs up is
    // not read, written through or backed up: the person learns which,
    // once, by the rule and in the words of the backup's notice.
    // A folder that could not be listed names nothing here: the backup and
    // the readers that meet it say why.
    QList<platform::ForeignEntry> foreign =
        store::foreignMembers({SettingsFolder, DB_PATH, partsPath}).valueOrDefaults({});
    QStringList folders{SettingsFolder};
    if (shareFolder != SettingsFolder) folders << shareFolder;
    for (const QString& folder : folders)
        for (const platform::ForeignEntry& e : platform::foreignProgramFiles(folder).valueOrDefaults({}))
            if (!std::any_of(foreign.cbegin(), foreign.cend(),
                             [&e](const platform::ForeignEntry& f) { return f.path == e.path; }))
                foreign << e;
    if (!foreign.isEmpty()) platform::showNotice(platform::foreignFilesNotice(foreign));
    if (!probeDatabase()) return;
    // Only now does this computer's own database serve in the share's
    // place: a person who declined to initialise a new one keeps the share
    // named for the next start.
    if (forgetShare_) platform::removeFileOf(SettingsFolder + QStringLiteral("NETWORK.ixi"));
    setupControls();
    CREATE_FLG = false;
}

bool TMIRUSOKA::openDatabase(const platform::SettingsRead& network) {
    // A file that may name the share and cannot be read is no "no share":
    // the start ends with its cause, never on the settings folder's own
    // database. So does one the door refused (a link, a second name, a
    // folder): what it would name is not known, and a database made here
    // would stand apart from the share the person named.
    if (network.unread() || network.refused()) {
        platform::showNotice(QStringLiteral("起動に失敗しました。終了します。\r\n\r\n[ ") + network.path() +
                             QStringLiteral(" ] を読み込めませんでした。\r\n") + network.cause());
        failStart();
        return false;
    }
    DB_PATH = network.value(QStringLiteral("[NETWORK]=")).trimmed();
    const bool networkFallback = !DB_PATH.isEmpty();
    if (networkFallback) {
        // A file missing on the share is an unreachable share, never a new
        // database to initialise there; so is a share where a restore of
        // another installation is under way or was cut off.
        const platform::Found<platform::FolderIdentity> shareFolder =
            platform::folderIdentity(platform::folderOf(DB_PATH));
        const bool reached = shareFolder.found();
        if (reached && openConnection(DB_PATH, true, store::OpenMode::ExistingOnly)) return true;
        // Why the open on the reached share failed is named, as the open
        // met it and as for the local database; a folder that could not be
        // looked at, with what the look met.
        const QString unreachable = QStringLiteral("ネットワーク接続ができませんでした。");
        const QString cause =
            reached ? openCause_
            : shareFolder.failed()
                ? platform::cannotTellLine(QStringLiteral("フォルダ [ ") + platform::folderOf(DB_PATH) +
                                               QStringLiteral(" ]"),
                                           shareFolder.cause())
                : QString();
        if (platform::askYesNo((cause.isEmpty() ? unreachable : withDatabaseCause(unreachable, cause)) +
                               QStringLiteral("\r\n\r\n終了しますか？"))) {
            failStart();
            return false;
        }
        platform::showNotice(
            QStringLiteral("自PCのデータベースに接続します。\r\n\r\n"
                           "ネットワークの再設定を行う場合は起動後『 変換 』で再設定してください。"));
    }
    DB_PATH = SettingsFolder + QStringLiteral("Tamv.tvd");
    // The person chose, told why the share was not reached, to work on
    // this computer's own data: a folder without a database gets a new one,
    // which the start then offers to initialise, as in a new folder.
    if (!openConnection(DB_PATH, false)) {
        // Creation stops with CREATE_FLG on: the first activation ends the
        // program. The shared database stays named for the next start.
        platform::showNotice(
            withDatabaseCause(QStringLiteral("データベースを開けませんでした。"), openCause_));
        return false;
    }
    forgetShare_ = networkFallback;
    return true;
}

bool TMIRUSOKA::probeDatabase() {
    // Another installation may hold the database for a long check or
    // migration: wait for it rather than read a half-done state.
    waitForBusyDatabase(true);
    const bool ok = checkDatabase();
    waitForBusyDatabase(false);
    return ok;
}

bool TMIRUSOKA::checkDatabase() {
    const QString failed = QStringLiteral("起動に失敗しました。\r\n\r\n終了します。");
    const QString probe = QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
    int r = SQL_EXE(probe);
    QString probeCause = query_.lastErrorCause();
    const platform::Found<qint64> size = platform::ownFileSize(DB_PATH);
    if (r == 0 && (size.failed() || size.value() > 100)) {
        // A file with content but no tables: perhaps read while another
        // installation was writing it. Look once more before initialising.
        r = SQL_EXE(probe);
        probeCause = query_.lastErrorCause();
        if (r == 1) {
            platform::showNotice(QStringLiteral("起動時のチェックができませんでした。\r\n\r\n終了します。"));
            failStart();
            return false;
        }
    }
    auto fail = [this](const QString& msg) {
        if (!msg.isEmpty()) platform::showNotice(msg);
        failStart();
        return false;
    };
    // Said now, not at the first slip that cannot be saved.
    if (r != -1 && DB && DB->isReadOnly())
        return fail(withDatabaseCause(
            failed, QStringLiteral("読み取り専用のため伝票を保存できません。") +
                        (DB->readOnlyError()
                             ? QStringLiteral("\r\n") + platform::errnoWords(DB->readOnlyError(), true)
                             : QString())));
    // A folder that takes no new file has no room for the journal or the
    // save's lock: every save would fail or time out.
    if (int error = 0; r != -1 && DB && !store::folderTakesEntries(platform::folderOf(DB_PATH), &error))
        return fail(withDatabaseCause(
            failed, QStringLiteral("データベースのフォルダに書き込めないため伝票を保存できません。") +
                        (error ? QStringLiteral("\r\n") + platform::errnoWords(error, true) : QString())));
    auto initialise = [this]() {
        if (!DB && !openConnection(DB_PATH, networkDatabase_)) return false;
        waitForBusyDatabase(true);
        return store::SYOKIKA(query_);
    };
    try {
        if (r == 1) {
            bool missing = false;
            for (const char* table : {"kvo1", "kvo2", "kokyaku"}) {
                const store::Look there = TABLE_CHK(QString::fromLatin1(table));
                // A test that could not read the file knows nothing of the
                // table: the start ends naming why, and the file stays.
                if (there.failed()) return fail(withDatabaseCause(failed, there.cause));
                if (there.yes()) continue;
                missing = true;
                platform::showNotice(QStringLiteral("「") + QString::fromLatin1(table) +
                                     QStringLiteral("」テーブルが見つかりませんでした。"));
            }
            if (missing) {
                if (!platform::askYesNo(QStringLiteral("データが不正です。\r\n\r\n初期化しますか？")))
                    return fail(QStringLiteral("終了します。"));
                Q_DB_NIL();
                // The old file is kept, never deleted: it may be all the
                // data there is.
                const QString kept = store::moveDatabaseToBackup(
                    DB_PATH, SettingsFolder + QStringLiteral("BACKUP/"), QDateTime::currentDateTime());
                if (kept.isEmpty() || platform::entryAtPath(DB_PATH).exists())
                    return fail(withDatabaseCause(
                        QStringLiteral("データベースを削除できませんでした。\r\n\r\n終了します。"),
                        QStringLiteral("BACKUP フォルダへ移せませんでした。")));
                platform::showNotice(QStringLiteral("元のデータベースは次の場所に移しました。\r\n\r\n") +
                                     kept);
                if (!initialise())
                    return fail(QStringLiteral("初期化できませんでした。\r\n\r\n終了します。"));
            }
        } else if (r == -1) {
            return fail(withDatabaseCause(failed, probeCause));
        } else {
            platform::showNotice(
                QStringLiteral("データが存在しません！\r\n\r\nデータの初期化を実行します。"));
            if (!platform::askYesNo(
                    QStringLiteral("初期化します。\r\n\r\n『 リストア 』を実行する場合は起動後に"
                                   "『 設定 』でリストアを実行してください。\r\n\r\nよろしいですか？")))
                return fail(QStringLiteral("終了します。"));
            if (!initialise()) return fail(QStringLiteral("初期化できませんでした。\r\n\r\n終了します。"));
            if (SQL_EXE(probe) != 1) return fail(QString());
        }
    } catch (const store::SqliteError& e) {
        return fail(withDatabaseCause(failed, store::failureCause(e, DB_PATH)));
    } catch (const std::exception&) {
        return fail(failed);
    }
    query_.SQL_TABLE.reset();
    // A save cut off before its journal was made durable leaves one that no
    // start plays back: gone now that the database serves.
    if (DB && !DB->isReadOnly()) store::removeIdleJournal(*DB);

    const store::StartCheckResult checked = store::checkForStart(query_, SetRec, KAISI_NASI);
    switch (checked.outcome) {
    case store::StartCheck::Passed:
        return true;
    case store::StartCheck::Unreadable:
        return fail(withDatabaseCause(failed, checked.cause));
    case store::StartCheck::MissingColumns:
        return fail(withDatabaseCause(QStringLiteral("データに不整合があります。\r\n\r\n終了します。"),
                                      store::missingColumnsText(checked.missingColumns)));
    case store::StartCheck::Inconsistent:
        return fail(QStringLiteral("データに不整合があります。\r\n\r\n終了します。"));
    case store::StartCheck::Kvo1Broken:
        break;
    }
    platform::showNotice(QStringLiteral("『 kvo1 』に異常がありました。"), QStringLiteral("情報"));
    // Abandoned with CREATE_FLG on: the first activation ends the program.
    return false;
}

void TMIRUSOKA::setupControls() {
    // Captions and flags from the layout settings, and at the first
    // activation the new slip's tax mode and rounding: all from this one
    // read, whose failure is said before its defaults make anything.
    startPrint_ = platform::SettingsRead::of(SettingsFolder + QStringLiteral("PRINT.ixi"));
    const platform::SettingsRead& printIxi = startPrint_;
    printIxi.tellUnread();
    RIEKI_FLG = printIxi.value(QStringLiteral("[利益率]=")) == QStringLiteral("1");
    ZERO_PRN = printIxi.value(QStringLiteral("[ゼロ印字]=")) == QStringLiteral("1");
    const std::pair<QCheckBox*, const char*> kinds[] = {{NOUHIN, "[納品書]="}, {SEIKYUU, "[請求書]="},
                                                        {JURYOU, "[受領書]="}, {HIKAE, "[伝票控]="},
                                                        {HATYUU, "[注文書]="}, {IRAI, "[見積依頼書]="}};
    for (const auto& [box, key] : kinds) {
        const QString caption = printIxi.value(QString::fromUtf8(key));
        if (!caption.isEmpty()) box->setText(caption);
    }

    // Lists and the window's own settings.
    // A list that could not be looked at is read as the list (and kept
    // from being written over when that read fails), never replaced by the
    // older one.
    const platform::Found<bool> keisyou = platform::isOwnFile(SettingsFolder + QStringLiteral("KEISYOU.LST"));
    const QString keisyouFile =
        !keisyou.found() || keisyou.value() ? QStringLiteral("KEISYOU.LST") : QStringLiteral("Joken.LST");
    COMBO_YOMIKOMI(KEISYOU, SettingsFolder + keisyouFile);
    // The window's layout, font size and column widths from one read.
    const platform::SettingsRead set2 =
        platform::SettingsRead::of(SettingsFolder + QStringLiteral("SET2.ixi"));
    SET2_YOMIKOMI(set2);
    SEIKYUU_YOMIKOMI();

    // A new, empty slip with numbered lines; the text editor's panel
    // starts yellow (opening it applies the focus colour).
    SINKI_FLG = true;
    QPalette editPanel = EditP->palette();
    editPanel.setColor(QPalette::Window, QColor(Qt::yellow));
    EditP->setPalette(editPanel);
    SG1->setRowCount(31);
    for (int r = 1; r <= 30; ++r)
        SG1->setCells(0, r, QString::number(r));

    // The window font is set to 12 pixels, so no scaling is needed.

    // The grid: its place, captions (renamed by the layout settings) and column widths.
    SG1->setGeometry(15, 264, 980, 380);
    auto captionOr = [&](const char* key, const QString& fallback) {
        return printIxi.valueOr(QString::fromUtf8(key), fallback);
    };
    const QString captions[12] = {QStringLiteral("№"),
                                  QStringLiteral("類"),
                                  captionOr("[品名の変更]=", QStringLiteral("品名")),
                                  QString(),
                                  captionOr("[形状]=", QStringLiteral("形状・寸法")),
                                  QStringLiteral("数量"),
                                  QStringLiteral("単位"),
                                  QStringLiteral("単価"),
                                  QStringLiteral("原単価"),
                                  QStringLiteral("金額"),
                                  QStringLiteral("原価計"),
                                  RIEKI_FLG ? QStringLiteral("利益率") : QStringLiteral("原価率")};
    for (int c = 0; c < 12; ++c)
        SG1->setCells(c, 0, captions[c]);
    RUI_FLG = printIxi.value(QStringLiteral("[RUI_CHK]=")) == QStringLiteral("1");
    for (int c = 0; c < 12; ++c)
        SG1->setColWidth(c, SG1DesignWidth(c, RUI_FLG, Sunpou->isChecked()));
    const std::pair<int, const char*> overrides[] = {
        {5, "[数量]="}, {6, "[単位]="}, {7, "[単価]="}, {9, "[金額]="}};
    for (const auto& [col, key] : overrides) {
        const QString v = printIxi.value(QString::fromUtf8(key));
        if (!v.isEmpty()) SG1->setCells(col, 0, v);
    }
    SG1->setCurrentCell(2, 1);

    // The staff list, and the logo the layouts print when its file is there.
    COMBO_YOMIKOMI(Tanto, SettingsFolder + QStringLiteral("Tanto.LST"));
    LOGO = print::loadLogo(SettingsFolder, printIxi.value(QStringLiteral("[ロゴ]=")));

    // Status bar: today, the title, the build.
    StatusBar1[1]->setText(platform::statusBarDate(QDate::currentDate()));
    StatusBar1[3]->setText(QString::fromUtf8(kAppTitle));
    StatusBar1[4]->setText(QStringLiteral("Build ") + BUILD_NO);
    StatusBar1[5]->setText(QStringLiteral("2020/04/15_A"));

    // Today's date and its tax rate.
    DTP1->setDate(QDate::currentDate());
    DTP1Change();
    DTP5->setDate(QDate::currentDate());
    SET_ZEIRITU();

    // The frame round the total, sized to its caption.
    Label7->move(Label7->x(), 9);
    Label7->adjustSize();
    Shape4->setGeometry(Label7->x() - 7, Label7->y() - 5, Label7->width() + 14, Label7->height() + 10);
    TOTALKIN->move(Label7->x() + Label7->width() + 6, Shape4->y());

    // The banner lives inside the grid.
    MSG2->setParent(SG1);
    MSG2->hide();

    // The grid's font size, when the settings hold one the grid can show.
    const QString sizeText = set2.value(QStringLiteral("[SG_FONT_SIZE]="));
    if (!sizeText.isEmpty()) {
        bool ok = false;
        int size = sizeText.trimmed().toInt(&ok);
        if (!ok) size = 9;
        if (size >= 9 && size <= 20) {
            setGridFont(size);
            SG1->setDefaultRowHeight(SG1->defaultRowHeight() + (size - 9));
            FONT_SIZE(size);
        }
    }

    // The column widths the user left last time.
    SET_SG1_COL_WIDTH(set2);

    setReadableMinimum();
}

void TMIRUSOKA::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TMIRUSOKA::endApplication() {
    terminating_ = true;
    KIDOU_FLG = true;
    QTimer::singleShot(0, this, [this] { close(); });
}

void TMIRUSOKA::FormActivate() {
    if (terminating_ || activating_) return;
    if (CREATE_FLG || KIDOU_ERR) {
        endApplication();
        return;
    }
    if (!KIDOU_FLG) return;
    activating_ = true;

    // Tax mode and rounding defaults of the layout settings, as the start
    // read them.
    applyLayoutTaxDefaults(startPrint_);

    // The window fitted to the screen's work area, the database named in
    // the title when it is not this folder's own, the cursor in the name.
    KIDOU_FLG = false;
    if (SG1->colWidth(1) < 1 && RUI_FLG) SG1->setColWidth(1, 20);
    const QString dbFolder = platform::folderOf(DB_PATH);
    if (dbFolder != SettingsFolder)
        setWindowTitle(windowTitle() + QStringLiteral("　接続先 = [ ") + dbFolder + QStringLiteral(" ]"));
    if (const QScreen* screen = this->screen()) {
        const QRect work = screen->availableGeometry();
        QRect g = frameGeometry();
        int top = g.top(), left = g.left(), h = height(), w = width();
        if (g.height() > work.height()) {
            h = work.height() - (g.height() - height());
            top = 0;
        }
        if (g.width() > work.width()) {
            w = work.width() - (g.width() - width());
            left = 0;
        }
        if (top < 10) top = 0;
        if (left < 10) left = 0;
        resize(w, h);
        move(left, top);
        controls::keepFrameInWorkAreaWhenFramed(this);
    }
    FormResize();
    NAME1->setFocus();

    // Per-rate tax columns an older database lacks are added now.
    waitForBusyDatabase(true);
    const bool migrated = store::ZEI_8_CHK(query_);
    waitForBusyDatabase(false);
    if (!migrated) {
        failStart();
        activating_ = false;
        endApplication();
        return;
    }

    // The one-time read test of every slip, until it has run once.
    // A mark that could not be looked at leaves the test to a later start.
    const platform::Found<bool> tested = platform::isOwnFile(SettingsFolder + QStringLiteral("KIDOU_CHK"));
    if (tested.found() && !tested.value()) SlipReadTest();

    // Update check; the hint of the grid is off while it runs.
    TEST_FLG = false;
    SG1->setToolTip(QString());
    if (HTTP_UPDATE(false)) {
        // An installer was started: end without the closing questions.
        activating_ = false;
        endApplication();
        return;
    }
    SG1->setToolTip(kGridHint);

    // The next number of the own numbering, shown beside the slip number.
    BANGOU_CALL_ORG(startPrint_);
    startPrint_ = platform::SettingsRead();

    // No fiscal year yet: the settings window asks for it. Otherwise a
    // shared database is announced by the banner.
    if (KAISI_NASI)
        SpeedButton1Click();
    else if (platform::isOwnFile(SettingsFolder + QStringLiteral("NETWORK.ixi")).valueOrDefaults(false))
        showNetworkBanner();

    // The date as the slip shows it.
    DATE_TXT->setText(platform::formatDateTime(QStringLiteral("yyyy年MM月dd日"), DTP1->date().startOfDay()));
    activating_ = false;
}

void TMIRUSOKA::showNetworkBanner() {
    showBanner(QStringLiteral("　ネットワークデータに接続しています。　"), Qt::red);
    Timer1->start();
}

void TMIRUSOKA::Timer1Timer() {
    Timer1->stop();
    MSG2->hide();
}

void TMIRUSOKA::SlipReadTest() {
    const int n = SQL_COUNT_2(QStringLiteral("SELECT num FROM kvo1"));
    if (n <= 0) return;
    const QString marker = SettingsFolder + QStringLiteral("KIDOU_CHK");
    if (!platform::askYesNo(QStringLiteral("伝票の読込みテストを行います。\r\n\r\n処理件数は [ ") +
                            QString::number(n) + QStringLiteral(" ]件です"))) {
        if (platform::askYesNo(QStringLiteral("テストは行わない。")))
            platform::writeLinesCp932(marker, {QString()});
        return;
    }
    TEST_FLG = true;
    int counter = 1;
    bool reported = false;
    // The slip as loaded recomputes to the net total it was stored with.
    auto compare = [&] {
        if (totals.ZEINUKI_KEI != DataRec.zeinuki) {
            reported = true;
            platform::showNotice(QStringLiteral("伝票№[ ") + Bangou->text() +
                                 QStringLiteral(" ]のデータに誤りがあります。"));
        }
    };
    try {
        SpeedButton40Click();
        compare();
        for (int i = 1; i < n; ++i) {
            SpeedButton42Click();
            platform::processMessages();
            ++counter;
            compare();
        }
        platform::writeLinesCp932(marker, {QString()});
        SpeedButton11Click(nullptr);
        if (!reported)
            platform::showNotice(
                QStringLiteral("全ての読込みを完了しました。\r\n\r\n異常は見つかりませんでした。"));
    } catch (const std::exception&) {
        platform::showNotice(QStringLiteral("[ ") + QString::number(counter) +
                             QStringLiteral(" ]枚目の伝票でエラーが発生しました。"));
    }
    TEST_FLG = false;
}

void TMIRUSOKA::FormDestroy() {
    if (usedLock_) usedLock_->release();
    usedLock_.reset();
    USED_LOCK = false;
    if (BUSY_LOCK && !platform::openFolderOf(DB_PATH).removeEmptyFolder(QStringLiteral("__BUSY__")))
        platform::beep();
    BUSY_LOCK = false;
    query_.SQL_TABLE.reset();
    DB.reset();
    LOGO = QImage();
}

} // namespace mainwindow
