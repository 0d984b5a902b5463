// The settings window's commands over the data as a whole: the fiscal-year
// start, initialising the database and restoring a backup archive.
#include "maintenance/archive_dialog.h"
#include "maintenance/data_maintenance.h"
#include "maintenance/network_path.h"
#include "maintenance/tsethanyou.h"
#include "mainwindow/slip_window.h"
#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/look.h"
#include "platform/open_folder.h"
#include "platform/picture_format.h"
#include "platform/settings_read.h"
#include "platform/text_file.h"
#include "platform/ui_services.h"
#include "store/archive_members.h"
#include "store/backup.h"
#include "store/backup_archive.h"
#include "store/locked_transaction.h"
#include "store/sqlite_db.h"

#include <QDateEdit>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <algorithm>

namespace maintenance {
namespace {

// How long the copy of the shared database waits for other connections.
constexpr int kShareWaitMs = 1500;

// Where the share's copies lie in the settings folder, a "[ path ]" a line.
QString copiesIn(const QString& folder, const QList<store::ArchiveMember>& members) {
    QStringList paths;
    for (const store::ArchiveMember& member : members)
        paths << QStringLiteral("[ ") + folder + member.name + QStringLiteral(" ]");
    return paths.join(QStringLiteral("\r\n"));
}

} // namespace

// ---------------------------------------------------------------- fiscal year

void TSetHanyou::SpeedButton20Click() {
    // Moving a start already stored may need the opening balances adjusted:
    // the user confirms.
    // A start that could not be read (the read's box said why) is no "none
    // stored": nothing is replaced without the question.
    const std::optional<double> read = links_.fiscalYearStart ? links_.fiscalYearStart() : 0;
    if (!read) return;
    const int stored = static_cast<int>(*read);
    if (stored != 0 &&
        !ask(QStringLiteral("途中で変更すると開始残高・請求開始残高の調整が必要になる場合があります。\r\n\r\n"
                            "変更しますか？")))
        return;
    // A fiscal year begins on the first of a month.
    const QDate picked = DTP_BEGIN->date();
    const QDate start(picked.year(), picked.month(), 1);
    showFiscalYear(start);
    if (picked.day() > 1) notice(QStringLiteral("開始日付は１日からです。\r\n\r\n１日に変更しました。"));
    // The old start stays unless the new one is stored whole.
    QStringList notices;
    const FiscalYearStore r = replaceFiscalYearStart(main_.DB_CALL(), platform::dayNumber(start), notices);
    store::showNotices(notices, QString::fromLatin1(kOwnerTag));
    if (r != FiscalYearStore::Stored) return;
    KAISI_NASI = false;
    if (links_.fiscalYearRegistered) links_.fiscalYearRegistered();
    notice(QStringLiteral("登録しました。"));
}

// ---------------------------------------------------------------- backups

bool TSetHanyou::writeMaintenanceBackup(const QString& kind, QString* written) {
    const QString folder = SettingsFolder + QStringLiteral("BACKUP/");
    platform::OpenFolder(SettingsFolder).makeFolder(QStringLiteral("BACKUP"));
    // A second command within the minute gets a name of its own: the state
    // the first one saved stays.
    const store::BackupResult r =
        links_.writeBackup ? links_.writeBackup(store::backupNames(folder, kind, backupClock()), written)
                           : store::BackupResult::Failed;
    // Nothing written is no backup: what is replaced next would have none.
    return r == store::BackupResult::Written;
}

void TSetHanyou::endWith(const QString& message, bool changed) {
    if (!message.isEmpty()) notice(message);
    END_FLG = true;
    if (links_.endProgram) links_.endProgram(changed);
    close();
}

// ---------------------------------------------------------------- other copies

namespace {

const QString kOtherCopyRuns = QStringLiteral(
    "他の『 MIRUSOKA請求書 』が同じ設定フォルダで起動しています。\r\n\r\n終了してからリストアしてください。");
const QString kLocalDatabase = QStringLiteral("Tamv.tvd");
const QString kRestoreAction = QStringLiteral("リストア");

// Whether the archive at path holds the database at databasePath, as a
// backup names it (by its name, or "net_" and its name when shared); an
// archive that cannot be read whole holds nothing, and why is said.
platform::Found<bool> holdsDatabase(const QString& archivePath, const QString& databasePath) {
    const QString name = platform::fileNameOf(databasePath);
    try {
        const QList<store::MemberEntry> members =
            store::archiveMembers(archivePath, platform::folderOf(archivePath));
        return platform::Found<bool>::of(
            std::any_of(members.cbegin(), members.cend(), [&](const store::MemberEntry& m) {
                return m.size > 0 && (m.name == name || m.name == QStringLiteral("net_") + name);
            }));
    } catch (const store::ArchiveError& e) {
        return platform::Found<bool>::failure(EIO, e.message());
    }
}

} // namespace

QStringList TSetHanyou::databasesInReach() const {
    QStringList paths{SettingsFolder + kLocalDatabase, main_.CALL_DB_PATH()};
    const QString named = network_.value(QStringLiteral("[NETWORK]=")).trimmed();
    if (!named.isEmpty()) paths << named;
    return paths;
}

QString TSetHanyou::otherCopyNotice(const QStringList& databases, const QString& action,
                                    const std::function<void()>& work) const {
    store::RegisteredCopy other;
    bool ofThisFolder = false;
    if (whileNoOtherUser(links_.whileAlone, links_.whileSoleUser, SettingsFolder, databases, work, &other,
                         &ofThisFolder))
        return QString();
    // A look that could not tell stops as a copy at work would, and says
    // the look, never a copy.
    if (!ofThisFolder || action != kRestoreAction || other.lookFailed)
        return databaseInUseNotice(other, action);
    return other.unreadable.isEmpty() ? kOtherCopyRuns
                                      : kOtherCopyRuns + QStringLiteral("\r\n\r\n") + other.unreadable;
}

// ---------------------------------------------------------------- initialise

void TSetHanyou::SpeedButton22Click() {
    const QString path = main_.CALL_DB_PATH();
    // Nothing is asked while another copy works on the database.
    const QString inUse = otherCopyNotice({path}, QStringLiteral("初期化"), [] {});
    if (!inUse.isEmpty()) {
        notice(inUse);
        return;
    }
    // Every slip and customer goes: the user confirms twice.
    if (!ask(QStringLiteral(
            "データベースを削除します。\r\n\r\n売上・顧客データは全て削除されます。\r\n\r\n実行します。")) ||
        !ask(QStringLiteral("本当に削除しますか？")))
        return;
    // The program's connection closes before the backup; without a backup
    // the restore takes, nothing is deleted. The file stays, emptied, for
    // connections that still hold it; the next start makes the tables anew.
    QString refusal;
    const auto backup = [&] {
        if (links_.closeDatabase) links_.closeDatabase();
        QString written;
        if (!writeMaintenanceBackup(QStringLiteral("init_"), &written)) return false;
        refusal = restoreRefusal(written, SettingsFolder, store::sharedDatabaseName(SettingsFolder, path),
                                 QString::fromLatin1(kOwnerTag));
        // No archive stays that its own restore would refuse.
        if (!refusal.isEmpty()) platform::removeFileOf(written);
        return refusal.isEmpty();
    };
    platform::setWaitCursor();
    const Initialised r = initialiseDatabase(path, links_.whileSoleUser, backup, kShareWaitMs, lockClock);
    platform::restoreCursor();
    switch (r.result) {
    case InitialiseResult::LockTimedOut:
        // The lock's notice said it; nothing changed.
        return;
    case InitialiseResult::InUse:
        notice(databaseInUseNotice(r.user, QStringLiteral("初期化")));
        return;
    case InitialiseResult::BackupFailed:
        if (!refusal.isEmpty())
            notice(QStringLiteral(
                       "バックアップファイルをリストアできないため、データベースは削除しません。\r\n\r\n") +
                   refusal);
        // The archive's refusal, or a file the engine refused beside the
        // database that stopped the copy (the backup's notice named it),
        // is the cause: other connections are not.
        if (!refusal.isEmpty() || !store::databaseFileProblem(path).isEmpty()) {
            endWith(QStringLiteral("バックアップができませんでした。\r\n\r\n終了します。"), false);
            return;
        }
        endWith(QStringLiteral(
                    "バックアップができませんでした。\r\n\r\n"
                    "データベースを共有している場合は、他の接続は閉じてください。\r\n\r\n終了します。"),
                false);
        return;
    case InitialiseResult::Busy:
    case InitialiseResult::Failed:
        // Emptying is one transaction: the file is as it was. A file the
        // engine refused beside the database is said as the cause, in place
        // of the advice about other connections.
        endWith(QStringLiteral("データベースを初期化できませんでした。\r\n\r\n[ ") + path +
                    QStringLiteral(" ]") + QStringLiteral("\r\n\r\n") +
                    (r.cause.isEmpty()
                         ? QStringLiteral("データベースを共有している場合は他の接続は閉じてください。")
                         : r.cause) +
                    QStringLiteral("\r\n\r\n") + QStringLiteral("終了します。"),
                false);
        return;
    case InitialiseResult::Emptied:
        break;
    }
    endWith(QStringLiteral("請求書を終了します。"), true);
}

// ---------------------------------------------------------------- restore

void TSetHanyou::SpeedButton23Click() {
    // The database and its files are replaced under nobody's feet: no other
    // copy of this folder runs, and none works on a database the restore
    // may replace. Nothing is asked until that is so; without the share
    // "NETWORK.ixi" names, that cannot be told.
    if (network_.unread()) {
        notice(networkUnreadNotice(
            network_, QStringLiteral("ネットワークのデータベースを確認できません。リストアしません。")));
        return;
    }
    const QString inUse = otherCopyNotice(databasesInReach(), kRestoreAction, [] {});
    if (!inUse.isEmpty()) {
        notice(inUse);
        return;
    }
    // The state before the restore is backed up first, so that it can
    // itself be restored; without that backup nothing is replaced.
    if (!ask(QStringLiteral("最初にバックアップを作成します。"))) return;
    if (links_.closeDatabase) links_.closeDatabase();
    // Only a backup that holds the database the restore replaces is one.
    QString written;
    const bool backedUp = writeMaintenanceBackup(QStringLiteral("restore_"), &written);
    const platform::Found<bool> holds =
        backedUp ? holdsDatabase(written, main_.CALL_DB_PATH()) : platform::Found<bool>::of(false);
    if (!holds.found() || !holds.value()) {
        // An archive that could not be read back says why.
        endWith(QStringLiteral("バックアップができませんでした。\r\n\r\n") +
                    (holds.failed() ? holds.cause() + QStringLiteral("\r\n\r\n") : QString()) +
                    QStringLiteral("終了します。"),
                false);
        return;
    }
    // Whatever the restore did, the program ends: the next start opens the
    // files anew. What changed nothing lets the slip being written be saved.
    restoreChanged_ = false;
    restoreEndSaid_ = false;
    switch (RESTORE()) {
    case 1:
        endWith(QStringLiteral("完了しました。\r\n\r\nMIRUSOKA請求書2014を再起動してください。"), true);
        break;
    case 0:
        endWith(QStringLiteral("キャンセルされました。\r\n\r\n終了します。"), false);
        break;
    default:
        endWith(restoreEndSaid_ ? QString()
                                : QStringLiteral("リストアできませんでした。\r\n\r\n終了します。"),
                restoreChanged_);
        break;
    }
}

int TSetHanyou::RESTORE() {
    // Where shared data goes back is the database in use, decided now.
    const QString databaseInUse = main_.CALL_DB_PATH();
    // Everything there is now is replaced: the user confirms twice, then
    // picks the archive from the backup folder (none picked is a cancel).
    if (!ask(QStringLiteral(
            "バックアップデータをリストア(復旧)します。\r\n\r\n既存のデーは全て削除されます。\r\n\r\n"
            "実行しますか？")) ||
        !ask(QStringLiteral(
            "本当によろしいですか？\r\n\r\n次で、リストアするバックアップファイルを選択してください。")))
        return -1;
    const QString backups = SettingsFolder + QStringLiteral("BACKUP/");
    QString archive;
    if (OpenDialog1) {
        if (!OpenDialog1(backups, archive)) return 0;
    } else {
        archive = chooseArchive(this, backups);
        if (archive.isEmpty()) return 0;
    }
    // The logo picture lets go of its file, which the archive may replace.
    if (links_.releaseLogo) links_.releaseLogo();
    platform::setWaitCursor();
    auto cursor = qScopeGuard([] { platform::restoreCursor(); });
    const QString nothingChanged = QStringLiteral("データは変更していません。");
    // Says that the restore failed and the program ends, with what follows.
    const auto unpackFailed = [&](const QString& then) {
        restoreEndSaid_ = true;
        notice(QStringLiteral("リストアできませんでした。\r\n\r\nMIRUSOKA請求書2014を終了します。") + then);
        return -1;
    };
    const auto refused = [&](const QString& why) {
        platform::restoreCursor();
        return unpackFailed(QStringLiteral("\r\n\r\n") + why + QStringLiteral("\r\n\r\n") + nothingChanged);
    };
    // The whole archive is read and checked before anything is touched: a
    // refused archive changes nothing.
    const QString sharedName = store::sharedDatabaseName(SettingsFolder, databaseInUse);
    RestoreStaging staging(SettingsFolder, QString::fromLatin1(kOwnerTag));
    try {
        staging.unpack(archive, sharedName);
    } catch (const store::ArchiveError& e) {
        return refused(e.message());
    }
    const platform::Found<QStringList> listed = staging.members();
    if (!listed.found()) return refused(listed.cause());
    const QStringList& members = listed.value();
    // The share the archive's "NETWORK.ixi" names is one more database the
    // restore reaches: no other copy may work on it either.
    // A "NETWORK.ixi" of the archive that could not be read leaves that
    // share unknown: the restore stops before anything changes.
    QString networkPath = network_.value(QStringLiteral("[NETWORK]=")).trimmed();
    if (members.contains(kNetworkFile)) {
        const platform::SettingsRead staged = platform::SettingsRead::of(staging.stagedPath(kNetworkFile));
        if (!staged.found())
            return refused(QStringLiteral("バックアップファイル [ ") + archive + QStringLiteral(" ] の ") +
                           kNetworkFile + QStringLiteral(" を読み込めませんでした。") +
                           (staged.cause().isEmpty() ? QString() : QStringLiteral("\r\n") + staged.cause()));
        networkPath = staged.value(QStringLiteral("[NETWORK]=")).trimmed();
    }
    QStringList databases = databasesInReach();
    if (!networkPath.isEmpty()) databases << networkPath;
    QString inUse = otherCopyNotice(databases, kRestoreAction, [] {});
    if (!inUse.isEmpty()) return refused(inUse);
    // The questions about the share come before anything is replaced.
    platform::restoreCursor();
    const NetworkCopy network = askNetworkCopy(members, databaseInUse, networkPath);
    platform::setWaitCursor();
    // The share's part comes first: its database is copied in one
    // transaction of its own, so that a copy that fails there (the share
    // held, full or read-only, or cut off) leaves both folders as they
    // were. Then the old files move aside, the members in, the old go last;
    // a crash on the way is finished or undone at the next start. A copy
    // started or registered since the look above would work on files
    // replaced under it: the look is taken again, and no copy starts or
    // registers until all is in.
    // The copies that went back, or were not wanted there, go with the
    // staging folder: none stays here, whenever the restore is cut.
    RestoreStaging::MoveIn moved = RestoreStaging::MoveIn::RolledBack;
    ShareWritten copied;
    QStringList staysStaged;
    if (network.removeCopies)
        for (const store::ArchiveMember& member : network.members)
            staysStaged << member.name;
    const ShareWrite write{network.members, databaseInUse,
                           PartsFolder != SettingsFolder ? PartsFolder : QString(), kShareWaitMs};
    const auto replace = [&] {
        moved = staging.moveIn({}, staysStaged, network.wanted ? &write : nullptr, &copied);
    };
    inUse = otherCopyNotice(databases, kRestoreAction, replace);
    if (!inUse.isEmpty()) return refused(inUse);
    platform::restoreCursor();
    const QString copyFailedText =
        QStringLiteral("ネットワークの[ ") + copied.failed +
        QStringLiteral(" ]をリストアできませんでした。") + QStringLiteral("\r\n\r\n") +
        (copied.cause.isEmpty()
             ? QStringLiteral(
                   "『 書き込み禁止 』又は『 他のユーザーが接続 』していないか、確認してください。")
             : copied.cause);
    if (copied.databaseFailed) {
        notice(copyFailedText + QStringLiteral("\r\n\r\n") + nothingChanged);
        return -1;
    }
    // What went into the share stays there whatever happens here: the
    // restore is then not whole, and says what lies where.
    const QString shareFolder = platform::folderOf(databaseInUse);
    const auto notWhole = [&](const QString& what) {
        restoreChanged_ = true;
        notice(QStringLiteral("リストアは完了していません。\r\n\r\n") + what);
        return -1;
    };
    // Why the files could not move, where the system said.
    const QString moveCause =
        staging.moveCause().isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + staging.moveCause();
    switch (moved) {
    case RestoreStaging::MoveIn::Done:
        break;
    case RestoreStaging::MoveIn::DatabaseStays:
    case RestoreStaging::MoveIn::RolledBack:
        if (!copied.done.isEmpty())
            return notWhole(QStringLiteral("ネットワークのデータ [ ") + shareFolder +
                            QStringLiteral(" ] はバックアップの内容に戻しましたが、\r\n設定フォルダ [ ") +
                            SettingsFolder + QStringLiteral(" ] のファイルは元のままです。\r\n\r\n") +
                            QStringLiteral("バックアップファイル [ ") + archive +
                            QStringLiteral(" ] からもう一度リストアしてください。"));
        if (moved == RestoreStaging::MoveIn::DatabaseStays) {
            notice(QStringLiteral("データベースを削除できませんでした。") + moveCause);
            return -1;
        }
        return unpackFailed(moveCause + QStringLiteral("\r\n\r\n") + nothingChanged);
    case RestoreStaging::MoveIn::Stuck:
        restoreChanged_ = true;
        return unpackFailed(moveCause);
    }
    restoreChanged_ = true;
    // What the archive held that came back under no name, said once.
    if (!staging.leftOut().isEmpty())
        notice(
            QStringLiteral("次のファイルはこのプログラムが自分で使うファイルのため、リストアしませんでした。"
                           "\r\n\r\n") +
            staging.leftOut().join(QStringLiteral("\r\n")));
    if (!copied.failed.isEmpty()) {
        // The archive's share data stays here for another try.
        return notWhole(copyFailedText + QStringLiteral("\r\n\r\n設定フォルダ [ ") + SettingsFolder +
                        QStringLiteral(" ] のファイルはリストアしました。\r\n") +
                        (copied.done.isEmpty()
                             ? QString()
                             : QStringLiteral("ネットワークに戻したファイル: ") +
                                   copied.done.join(QStringLiteral("、")) + QStringLiteral("\r\n")) +
                        QStringLiteral("\r\nネットワークのデータは次の場所に残しています。\r\n") +
                        copiesIn(SettingsFolder, network.members));
    }
    return 1;
}

TSetHanyou::NetworkCopy TSetHanyou::askNetworkCopy(const QStringList& members, const QString& databaseInUse,
                                                   const QString& networkPath) {
    NetworkCopy out;
    const QString sharedName = store::sharedDatabaseName(SettingsFolder, databaseInUse);
    // Which member is which: the rule the check of the archive used, with
    // the same shared database.
    out.members = store::sharedMembers(members, sharedName);
    if (out.members.isEmpty()) return out;
    // Where the copies stay when they do not go back.
    const auto copiesStay = [&](const QString& why) {
        notice(QStringLiteral("バックアップファイルの中にネットワークのデータが存在しますが\r\n\r\n") + why +
               QStringLiteral("\r\n\r\nネットワークのデータは次の場所に残ります。\r\n") +
               copiesIn(SettingsFolder, out.members));
    };
    // The target is the folder of the shared database in use; no folder is
    // made for what a restored "NETWORK.ixi" names.
    const QString shareFolder = platform::folderOf(databaseInUse);
    const platform::Found<platform::FolderIdentity> target =
        networkPath.isEmpty() ? platform::Found<platform::FolderIdentity>::notThere()
                              : platform::folderIdentity(shareFolder);
    // A look that could not tell says why, not that the folder is missing.
    if (target.failed()) {
        copiesStay(platform::cannotTellLine(
                       QStringLiteral("フォルダ [ ") + shareFolder + QStringLiteral(" ]"), target.cause()) +
                   QStringLiteral("\r\n\r\nネットワークへは戻しません。"));
        return out;
    }
    if (!target.found()) {
        warn(QStringLiteral("ネットワークのコピー先フォルダを作成できませんでした。"));
        copiesStay(QStringLiteral("ネットワークへは戻しません。"));
        return out;
    }
    // Only an archive of the share this copy works on goes back to it;
    // nothing is asked about a copy that will not be made.
    const platform::Sameness same = sharedName.isEmpty()
                                        ? platform::Sameness{platform::Sameness::Answer::Different, QString()}
                                        : sameDatabase(networkPath, databaseInUse);
    if (same.unknown()) {
        copiesStay(same.cause + QStringLiteral("\r\n\r\nネットワークへは戻しません。"));
        return out;
    }
    if (!same.same()) {
        copiesStay(QStringLiteral("[ ") + platform::folderOf(networkPath) +
                   QStringLiteral(" ] は現在使用中のデータベースのフォルダではないため、") +
                   QStringLiteral("ネットワークへは戻しません。"));
        return out;
    }
    // The user says whether the shared data goes back at all.
    out.wanted =
        ask(QStringLiteral("バックアップファイルの中にネットワークのデータが存在しますが\r\n\r\n"
                           "ネットワークのデータを復元しますか？\r\n\r\n"
                           "現在、他のユーザーがネットワークデータに接続している場合は終了させてください。"));
    if (out.wanted)
        out.wanted = ask(QStringLiteral("コピー先は\r\n\r\n[ ") + platform::folderOf(networkPath) +
                         QStringLiteral(" ] です。") + QStringLiteral("\r\n\r\n") +
                         QStringLiteral("現在のデータは削除されますが") + QStringLiteral("\r\n\r\n") +
                         QStringLiteral("実行しますか？"));
    out.removeCopies = true;
    return out;
}

} // namespace maintenance
