// The database at the start: which one is opened, the connection, and the
// checks (and initialisation) before the controls read it.
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/open_folder.h"
#include "store/backup.h"
#include "store/folder_swap.h"
#include "store/schema.h"

#include <QDateTime>

namespace mainwindow {
namespace {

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

} // namespace mainwindow
