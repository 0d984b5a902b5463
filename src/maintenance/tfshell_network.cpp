// The conversion window's commands over the shared folder: pointing this
// installation at a database there (with the parts lists or without),
// pointing it back, and copying the data into the folder.
#include "maintenance/data_maintenance.h"
#include "maintenance/network_path.h"
#include "maintenance/tfshell.h"
#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/text_file.h"
#include "platform/ui_services.h"
#include "store/backup.h"
#include "store/lock_directory.h"
#include "store/sqlite_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace maintenance {
namespace {

// A folder the probe could not write, with why.
QString probeFailedNotice(int error) {
    return QStringLiteral("その場所は書き込みができませんでした。\r\n") + platform::errnoWords(error, true) +
           QStringLiteral(
               "\r\n\r\nそのフォルダ以下の共有設定は『 読み込み・書き込み 』を許可する必要があります。");
}
const QString kEnds =
    QStringLiteral("設定しました。\r\n\r\n次回『 MIRUSOKA請求書2014 』起動時から設定が反映されます。\r\n\r\n"
                   "終了します。");

// How long a copy into a database that others hold waits for them.
constexpr int kShareWaitMs = 1500;

// The parts lists a copy did not take, each named with where and why,
// and what it did copy.
QString refusedListsNotice(const QList<RefusedList>& refused, qsizetype copiedLists) {
    QStringList parts;
    bool unwritten = false;
    for (const RefusedList& r : refused) {
        parts << QStringLiteral("ネットワークの[ ") + r.name + QStringLiteral(" ]をコピーきませんでした。") +
                     QStringLiteral("\r\n") + r.line;
        unwritten = unwritten || r.unwritten;
    }
    if (unwritten) parts << QStringLiteral("『 他のユーザーが接続 』していないか、確認してください。");
    parts << (copiedLists > 0
                  ? QStringLiteral("データベースと部品データ %1 件はコピーしました。").arg(copiedLists)
                  : QStringLiteral("データベースはコピーしました。"));
    return parts.join(QStringLiteral("\r\n\r\n"));
}

} // namespace

void TFSHELL::N6Click() {
    setNetworkPath(false);
}

void TFSHELL::N8Click() {
    setNetworkPath(true);
}

void TFSHELL::setNetworkPath(bool shareParts) {
    // The folder the file list shows is the one set.
    const QString folder = listedFolder();
    if (folder.isEmpty()) return;
    // The folder must be shared first, which the user does outside the program.
    if (!ask(QStringLiteral(
            "この設定を行う前に、共有フォルダの設定をしておく必要があります。\r\n\r\n"
            "共有フォルダの設定が出来ない場合はインターネットなどで調べて設定してください。\r\n\r\n"
            "共有フォルダの設定方法のお問い合わせにはお答えできません。\r\n\r\n"
            "『 共有フォルダのパス設定を行います。 』")))
        return;
    // Not the programs' folder, nor a path the settings file cannot hold or
    // the program cannot open.
    if (insideProgramFiles(folder) || !isStorablePath(folder)) {
        notice(QStringLiteral("その場所は設定できません。"));
        return;
    }
    // The path, and the parts lists with it, named before anything is written.
    if (!ask(QStringLiteral("[ ") + folder +
             (shareParts ? QStringLiteral(" ] にパスと部品共有を設定します。")
                         : QStringLiteral(" ] にパスを設定します。"))))
        return;
    // Other installations write there too: a folder this one cannot write
    // is refused before it is set.
    if (int error = 0; !TEST_WRITE(folder, &error)) {
        notice(probeFailedNotice(error));
        return;
    }
    // The new path takes effect at the next start: the program ends now.
    if (!NET_INI_KAKIDASI(SettingsFolder, folder, shareParts)) {
        notice(QStringLiteral("設定できませんでした。"));
        return;
    }
    notice(kEnds);
    target_.endProgram();
    close();
}

void TFSHELL::N7Click() {
    if (!ask(QStringLiteral("ネットワークPATHの設定を削除します。"))) return;
    // Removed only when the name is gone: a link is removed as itself, and
    // one that stays is not said removed.
    if (!platform::removeFileOf(SettingsFolder + kNetworkFile)) {
        notice(QStringLiteral("削除できませんでした。"));
        return;
    }
    notice(kEnds);
    target_.endProgram();
    close();
}

void TFSHELL::PATH1Click() {
    copyData(false);
}

void TFSHELL::PATH2Click() {
    copyData(true);
}

void TFSHELL::copyData(bool withParts) {
    const QString folder = listedFolder();
    if (folder.isEmpty()) return;
    if (withParts && !partsFolderKnown()) return;
    if (!ask(QStringLiteral("現在のデータを\r\n\r\n[ ") + folder + QStringLiteral(" ]") +
             QStringLiteral("\r\n\r\n") +
             (withParts ? QStringLiteral("へコピーします。 (部品データも含む)")
                        : QStringLiteral("へコピーします。 (部品データは除く)"))))
        return;
    // The database is never copied onto itself: the folder is known by
    // what it is, however either path is spelled.
    const QString target = folder + QLatin1Char('/') + QFileInfo(DatabasePath).fileName();
    const platform::Sameness same = platform::sameFolder(platform::folderOf(DatabasePath), folder);
    if (same.unknown()) {
        notice(QStringLiteral("コピーできませんでした。\r\n\r\n") + same.cause);
        return;
    }
    if (same.same()) {
        notice(QStringLiteral("同じフォルダにはコピーできません。"));
        return;
    }
    if (int error = 0; !TEST_WRITE(folder, &error)) {
        notice(probeFailedNotice(error));
        return;
    }
    // What a copy into this folder cut off before left (a list or a probe
    // under a temporary name of the program's own, the folders a list's
    // lock made on its way, no longer held) goes: no start may ever look
    // into this folder.
    platform::removeWriteLeftovers(platform::withTrailingSlash(folder));
    store::removeEndedLocks(platform::withTrailingSlash(folder));
    // What stands at the name, and beside it, is judged as the engine's
    // file layer will judge it, before anything is asked: a database with
    // a second name or a link is another file's.
    const platform::OpenFolder into = platform::openFolderOf(target);
    const QString problem = store::databaseFileProblem(target);
    if (!problem.isEmpty()) {
        notice(QStringLiteral("コピーできませんでした。\r\n\r\n") + target + QStringLiteral("\r\n") +
               problem);
        return;
    }
    // A database there may be another installation's data.
    const bool replacing = into.entry(platform::fileNameOf(target)).exists();
    if (replacing && !ask(QStringLiteral("[ ") + target +
                              QStringLiteral(" ] にはデータベースがあります。\r\n\r\n"
                                             "このデータベースを現在のデータで置き換えますか？"),
                          true))
        return;
    // A consistent copy, written into a file others may hold through its
    // own journal, never removed under them; or, where there is none, made
    // aside and named only once whole. Never while another copy of the
    // program is registered on it, as a restore does.
    platform::setWaitCursor();
    QString copyFailed;
    const auto copy = [&] {
        try {
            if (replacing)
                store::copyDatabaseInto(DatabasePath, target, kShareWaitMs);
            else
                store::copyDatabase(DatabasePath, target);
        } catch (const store::SqliteError& e) {
            copyFailed = e.cause().isEmpty() ? QStringLiteral("コピーできませんでした。")
                                             : QStringLiteral("コピーできませんでした。\r\n\r\n") + target +
                                                   QStringLiteral("\r\n") + e.cause();
        }
    };
    store::RegisteredCopy other;
    const bool alone = target_.whileNoOtherUser(target, copy, &other);
    platform::restoreCursor();
    if (!alone) {
        notice(databaseInUseNotice(other, QStringLiteral("コピー")));
        return;
    }
    if (!copyFailed.isEmpty()) {
        notice(copyFailed);
        return;
    }
    // The parts lists go from where the parts catalogue reads them now,
    // every one the folder holds; what could not go is named once, at the
    // end, with what did.
    QList<RefusedList> refused;
    QStringList copiedLists;
    if (withParts && !platform::sameFolder(PartsFolder, folder).same()) {
        const PartsListsCopy lists = copyPartsLists(PartsFolder, folder);
        refused = lists.refused;
        copiedLists = lists.copied;
    }
    // The file list shows the copy.
    N10Click();
    if (refused.isEmpty()) {
        notice(QStringLiteral("コピーしました。"));
        return;
    }
    notice(refusedListsNotice(refused, copiedLists.size()));
}

} // namespace maintenance
