// Closing the main window: the questions, the settings and list files, and
// the backup offered at every exit.
#include "controls/string_grid.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/shell_open.h"
#include "platform/text_file.h"
#include "store/backup.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <functional>

namespace mainwindow {

void TMIRUSOKA::closeEvent(QCloseEvent* event) {
    // A failed start ends without the closing questions.
    if (terminating_) closeOtherWindows();
    event->setAccepted(terminating_ || FormClose());
}

void TMIRUSOKA::closeOtherWindows() {
    for (const WindowLink* link : windowLinks())
        if (link->shutDown) link->shutDown();
}

bool TMIRUSOKA::offerSaveBeforeLeaving() {
    SYOGO();
    if (!EDIT_FLG || !platform::askYesNo(QStringLiteral("変更を登録しますか？"))) return true;
    // A save that failed or was declined leaves the slip marked as changed.
    SpeedButton5Click();
    return !EDIT_FLG;
}

bool TMIRUSOKA::settingsInProgramFiles() const {
    const QString programFiles = qEnvironmentVariable("programfiles");
    return !programFiles.isEmpty() && SettingsFolder.startsWith(platform::withTrailingSlash(programFiles));
}

bool TMIRUSOKA::backupToDocuments() const {
    return OS_MAJOR >= 6 && settingsInProgramFiles();
}

bool TMIRUSOKA::FormClose() {
    if (!platform::askYesNo(QStringLiteral("終了します。"))) return false;
    // A slip that was to be saved and was not keeps the window open.
    if (!offerSaveBeforeLeaving()) return false;
    // The program ends with this window: nothing stays on screen over the
    // database the closing closes.
    closeOtherWindows();

    const QString destination =
        backupToDocuments() ? QStringLiteral("『 ドキュメント 』 → 『 MIRUSOKA請求書2020バックアップ 』")
                            : QStringLiteral("『 ") + SettingsFolder + QStringLiteral(" 』 → 『 BACKUP 』");
    if (!KIDOU_FLG) writeClosingFiles();
    if (!platform::askYesNo(QStringLiteral("バックアップを開始します。\r\n\r\n") + destination +
                            QStringLiteral(" フォルダに保存します。")))
        return true;
    SG1->repaint();
    closingBackup();
    return true;
}

void TMIRUSOKA::writeClosingFiles() {
    const std::function<platform::LinesWrite()> writers[] = {
        [this] { return COMBO_KAKIDASI(KEISYOU, SettingsFolder + QStringLiteral("KEISYOU.LST")); },
        [this] { return COMBO_KAKIDASI(Tanto, SettingsFolder + QStringLiteral("Tanto.LST")); },
        [this] { return SET2_KAKIDASI(); }, [this] { return SEIKYUU_KAKIDASI(); },
        [this] { return COUNTER_KAKIDASI(); }};
    // Each file is written on its own: one that cannot be written (or was
    // kept as its read failed) costs none of the others the session's
    // changes. Every one left is named in one notice, each with why.
    QStringList unwritten;
    for (const auto& write : writers) {
        const platform::LinesWrite written = write();
        if (written.status == platform::LinesWrite::Status::Unencodable)
            unwritten << platform::unencodableTextNotice(written);
        else if (!written)
            unwritten << platform::unwrittenFileLine(written);
    }
    if (unwritten.isEmpty()) return;
    platform::showNotice(unwritten.join(QStringLiteral("\r\n\r\n")) + QStringLiteral("\r\n\r\n") +
                         QStringLiteral("設定ファイルは保存できませんでした。"));
}

store::BackupResult TMIRUSOKA::ADD_COMP_FILES(const store::ArchiveNames& names, QString* written) {
    // The parts folder it names decides which lists the archive holds: an
    // archive made without knowing it would lack them and be said saved.
    const platform::SettingsRead network = settingsRead(QStringLiteral("NETWORK.ixi"));
    if (network.unread()) {
        platform::showNotice(QStringLiteral("バックアップできませんでした。\r\n\r\n") +
                             platform::unreadSettingsLine(network.origin()));
        return store::BackupResult::Failed;
    }
    return store::ADD_COMP_FILES(
        {SettingsFolder, DB_PATH, network.value(QStringLiteral("[BUHIN_PATH]=")).trimmed()}, names, written);
}

bool TMIRUSOKA::otherCopiesRunning() const {
    return usedLock_ && usedLock_->otherLiveCopies() > 0;
}

bool TMIRUSOKA::whileAlone(const std::function<void()>& work, store::RegisteredCopy* other) const {
    if (usedLock_) return usedLock_->whileAlone(work, other);
    work();
    return true;
}

bool TMIRUSOKA::whileSoleUser(const QString& databasePath, const std::function<void()>& work,
                              store::RegisteredCopy* other) const {
    if (usedLock_) return usedLock_->whileSoleUser(databasePath, work, other);
    work();
    return true;
}

void TMIRUSOKA::closingBackup() {
    // Only the name's tail comes of it: a read that failed is said, and the
    // archive goes without the tail.
    const platform::SettingsRead print = settingsRead(QStringLiteral("PRINT.ixi"));
    print.tellUnread();
    const QString suffix = print.value(QStringLiteral("[BAK付加]="));
    Q_DB_NIL();
    const bool toDocuments = backupToDocuments();
    const QString folder = store::closingBackupFolder(SettingsFolder, DocumentsFolder, toDocuments);
    if (toDocuments) platform::forceDirectories(folder);
    // The name of the minute, or with seconds and a counter when an archive
    // has it: never written over another.
    const QDateTime now = backupClock();
    QString path = folder + store::closingBackupName(now, suffix);
    const store::BackupResult result =
        ADD_COMP_FILES(store::backupNames(folder, QString(), now, store::closingBackupTail(suffix)), &path);
    switch (result) {
    case store::BackupResult::Written:
        platform::showNotice(
            QStringLiteral("ファイル名[ ") + path + QStringLiteral(" ]") + QStringLiteral("\r\n") +
            QStringLiteral("で保存しました。") + QStringLiteral("\r\n\r\n") +
            QStringLiteral("このファイルはCDやUSBメモリなどで保存してください。") + QStringLiteral("\r\n") +
            QStringLiteral("また、不要になったバックアップファイルは適宜削除してください。") +
            QStringLiteral("\r\n\r\n") + QStringLiteral("次に、保存場所を開きます。"));
        // Without a file manager nothing opens: the user is told where to look.
        if (!platform::openFolder(folder))
            platform::showNotice(QStringLiteral("保存場所を開けませんでした。") + QStringLiteral("\r\n\r\n") +
                                 QStringLiteral("保存場所は次のフォルダです。") + QStringLiteral("\r\n") +
                                 folder);
        break;
    case store::BackupResult::NothingToWrite:
        platform::showNotice(
            QStringLiteral("バックアップするファイルがなかったため、ファイルは作成されていません。"));
        break;
    case store::BackupResult::Failed:
        // Nothing was left under any name: the name may be another archive's.
        platform::showNotice(QStringLiteral("バックアップを作成できませんでした。"));
        break;
    }
}

} // namespace mainwindow
