// The settle of a restore a crash cut off, as the start meets it: what
// the start tells of it and asks, and whether anything of one still stands.
#include "mainwindow/start_settle.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "store/folder_swap.h"

namespace mainwindow {
namespace {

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

} // namespace

// A look for what a restore leaves that could not tell ends the start with
// its cause: it is no restore under way, and no folder free of one.
void showUnreadRestoreLook(const QString& cause) {
    platform::showNotice(QStringLiteral("起動に失敗しました。終了します。\r\n\r\n") + cause);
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

} // namespace mainwindow
