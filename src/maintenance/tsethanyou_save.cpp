// Saving: 登録 with its backup "PRINT.BAK", the writer of every settings
// file with its completion and restore, the profiles and the closing check.
#include "maintenance/tsethanyou.h"

#include "mainwindow/slip_window.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/ui_services.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

namespace maintenance {

bool TSetHanyou::F_NAME_CHK() {
    auto* box = static_cast<QLineEdit*>(control(Box::BAK_TXT));
    const SuffixCleaning cleaned = cleanBackupSuffix(box->text());
    if (cleaned.removed) {
        box->setText(cleaned.text);
        box->repaint();
        notice(cleanedSuffixNotice(cleaned.text));
    }
    return true;
}

bool TSetHanyou::screenRefused() {
    const std::optional<TextRefusal> refused = refusedText(screen());
    if (!refused) return false;
    notice(refused->message);
    // The box is shown, so that the user sees what to change.
    for (int i = 0; i < PageControl1->count(); ++i)
        if (PageControl1->widget(i)->isAncestorOf(control(refused->box))) PageControl1->setCurrentIndex(i);
    control(refused->box)->setFocus();
    return true;
}

TSetHanyou::Written TSetHanyou::SET_TOUROKU(const QString& path) {
    F_NAME_CHK();
    if (screenRefused()) return Written::Refused;
    const QString name = QFileInfo(path).fileName();
    // Boxes that stand in for a read that failed are written to the
    // window's scratch files only, never over a settings file.
    platform::LinesWrite write;
    if (screenFrom_.unread() && !isScratchFile(name)) {
        write.status = platform::LinesWrite::Status::Unread;
        write.path = path;
    } else {
        write = writer(path, settingsLines(screen()));
    }
    const bool written = bool(write);
    if (written && name == kPrintFile) {
        // The new file is in place: the copy of the old one has done its work.
        platform::removeFileOf(SettingsFolder + kPrintBackup);
        applyCaptions(true);
    }
    if (!isScratchFile(name)) saveCompletion(path, write);
    return written ? Written::Yes : Written::Failed;
}

void TSetHanyou::saveCompletion(const QString& path, const platform::LinesWrite& write) {
    // An open class-name list is written out too, unless its write failed
    // already: that was told once.
    if (!BUMON_MEMO->isHidden() && BUMON_NO != unsavedList_) SpeedButton2Click();
    if (write) {
        // Saved: the settings files of earlier editions are superseded and go.
        platform::restoreCursor();
        notice(QStringLiteral("登録しました。"));
        for (const QString& older : olderEditionFiles())
            platform::removeFileOf(SettingsFolder + older);
        return;
    }
    if (write.status == platform::LinesWrite::Status::Unread) {
        notice(unreadScreenNotice(path));
        return;
    }
    // The file was not written (the old one is whole); for "PRINT.ixi" the
    // copy taken before the save is offered back.
    const QString backup = SettingsFolder + kPrintBackup;
    if (QFileInfo(path).fileName() != kPrintFile || !platform::isOwnFile(backup).valueOrDefaults(false)) {
        notice(platform::writeFailureNotice(write));
        return;
    }
    // Why it failed, when the write knows, stands below the first line.
    const QString why = write.status == platform::LinesWrite::Status::Failed && write.error != 0
                            ? platform::errnoWords(write.error, true) + QStringLiteral("\r\n")
                            : QString();
    if (!ask(QStringLiteral("設定ファイルの登録に失敗した可能性があります。\r\n") + why +
             QStringLiteral("前回の設定を復旧します。\r\n\r\n但し、"
                            "現在の入力中の設定はクリアされます。\r\n復旧を実行する")))
        return;
    // The copy replaces the file whole, so a failed restore leaves it as it was.
    if (QString why; !COPY_FILE(backup, path, &why)) {
        notice(QStringLiteral("復旧できませんでした。\r\n") + why);
        return;
    }
    ALL_CLEAR();
    YOMIKOMI(QFileInfo(path).fileName());
    notice(QStringLiteral("読込みました。"));
}

QString TSetHanyou::unreadScreenNotice(const QString& target) const {
    const QString unread = platform::unreadFileLine(screenFrom_);
    return target == screenFrom_.path()
               ? unread
               : platform::unwrittenFileNotice(target) + QStringLiteral("\r\n\r\n") + unread;
}

void TSetHanyou::savePrintFile() {
    const QString print = SettingsFolder + kPrintFile;
    const QString backup = SettingsFolder + kPrintBackup;
    // Nothing is touched for a save that cannot be made: the copy of the
    // old file stays as it is.
    if (screenFrom_.unread()) {
        notice(unreadScreenNotice(print));
        return;
    }
    // The copy is made new: whatever stood at its name goes (a link itself).
    platform::removeFileOf(backup);
    // Without a copy of the old file a failed save could not be undone.
    // Only the program's own file is copied: a link or a second name there
    // holds another's file, which the save replaces, leaving it untouched.
    const platform::Found<bool> printThere = platform::isOwnFile(print);
    if (printThere.failed()) {
        notice(QStringLiteral("設定ファイル [ ") + print + QStringLiteral(" ] を確認できませんでした。\r\n") +
               printThere.cause() + QStringLiteral("\r\n\r\n登録を中止しました。"));
        return;
    }
    QString why;
    if (printThere.value() && !COPY_FILE(print, backup, &why)) {
        notice(QStringLiteral("設定ファイルのバックアップ [ ") + backup +
               QStringLiteral(" ] を作成できませんでした。\r\n") + why +
               QStringLiteral("\r\n\r\n登録を中止しました。"));
        return;
    }
    SET_TOUROKU(print);
}

void TSetHanyou::SpeedButton16Click() {
    // Text the file cannot hold stops the save before anything is written.
    if (screenRefused()) return;
    SET_BTN_SELECT();
    savePrintFile();
}

// ---------------------------------------------------------------- profiles

void TSetHanyou::pressSlot(int slot) {
    for (int n = 1; n <= kProfileSlots; ++n)
        SB[static_cast<size_t>(n - 1)]->setChecked(n == slot);
}

void TSetHanyou::selectFirstSlot() {
    const FirstSlot first =
        chooseFirstSlot(SettingsFolder, platform::settingsValueIn(setFile_, QStringLiteral("[SELECT_BTN]=")));
    // No slot is current when a settings file could not be told of: the
    // person is told which, and no profile is offered for saving over.
    if (first.untold) unreadProfileNotice(first.untold->path, first.untold->cause);
    if (first.slot > 0) SBClick(first.slot);
    pressSlot(first.slot);
}

void TSetHanyou::SBClick(int slot) {
    if (ACTIVATE_FLG) {
        SELECT_BTN = slot;
        return;
    }
    // The slot being left is offered for saving first; a screen whose text
    // the file cannot hold stays, on its slot.
    OLD_SELECT_BTN = SELECT_BTN;
    if (!SET_BTN_SELECT()) {
        pressSlot(SELECT_BTN);
        return;
    }
    // The slot left keeps its profile when the boxes stood in for a read
    // that failed: the person is told.
    if (screenFrom_.unread() && OLD_SELECT_BTN > 0)
        notice(unreadScreenNotice(SettingsFolder + profileFileName(OLD_SELECT_BTN)));
    SELECT_BTN = slot;
    pressSlot(slot);
    // The new slot's profile is read, over a cleared screen when the user
    // wants; without a profile only the clearing is offered.
    const QString profile = profileFileName(slot);
    const platform::Found<bool> there = platform::isOwnFile(SettingsFolder + profile);
    if (there.failed()) {
        notice(QStringLiteral("設定ファイル [ ") + SettingsFolder + profile +
               QStringLiteral(" ] を確認できませんでした。\r\n") + there.cause());
    } else if (there.value()) {
        if (ask(QStringLiteral("表示データをクリアしますか？"))) ALL_CLEAR();
        YOMIKOMI(profile);
    } else if (ask(QStringLiteral(
                   "読み込むデータが有りませんが\r\n\r\n表示しているデータをクリアしますか？"))) {
        ALL_CLEAR();
    }
}

// A settings file that could not be read is not offered for saving over:
// what it holds is unknown.
void TSetHanyou::unreadProfileNotice(const QString& path, const QString& cause) {
    notice(QStringLiteral("設定ファイル [ ") + path + QStringLiteral(" ] を読み込めませんでした。\r\n") +
           cause + QStringLiteral("\r\n\r\nこのファイルは上書きしません。"));
}

bool TSetHanyou::SET_BTN_SELECT() {
    if (ACTIVATE_FLG || OLD_SELECT_BTN <= 0 || SELECT_BTN <= 0) return true;
    if (SET_TOUROKU(SettingsFolder + kSlotScratch) == Written::Refused) return false;
    const QString profile = SettingsFolder + profileFileName(SELECT_BTN);
    // Boxes that stand in for a read that failed are offered for no file.
    if (screenFrom_.unread()) return true;
    // Byte for byte: a screen showing the sample company is offered too.
    const platform::Found<bool> same = fileHoldsLines(profile, settingsBytes(screen()));
    if (same.failed()) {
        unreadProfileNotice(profile, same.cause());
        return true;
    }
    if (same.value()) return true;
    if (ask(QStringLiteral("『 設定") + QString::number(SELECT_BTN) + QStringLiteral(" 』を保存しますか？")))
        SET_TOUROKU(profile);
    return true;
}

void TSetHanyou::HENKOU_CHK() {
    // The closing scratch files are written anew.
    platform::removeFileOf(SettingsFolder + kClosingScratch);
    platform::removeFileOf(SettingsFolder + kClosingSlotScratch);
    // Text the file cannot hold was told and nothing can be stored; else a
    // screen that differs from "PRINT.ixi" is offered for saving.
    if (SET_TOUROKU(SettingsFolder + kClosingScratch) == Written::Refused) return;
    // Boxes that stand in for a read that failed are no change of the
    // person's: nothing is asked, and no file is written over with them.
    if (screenFrom_.unread()) {
        SET_TOUROKU(SettingsFolder + kClosingSlotScratch);
        notice(unreadScreenNotice(SettingsFolder + kPrintFile));
        return;
    }
    const platform::Found<bool> printSame =
        fileHoldsLines(SettingsFolder + kPrintFile, settingsBytes(screen()));
    if (printSame.failed())
        unreadProfileNotice(SettingsFolder + kPrintFile, printSame.cause());
    else if (!printSame.value() && ask(QStringLiteral("変更を登録しますか？")))
        savePrintFile();
    SET_TOUROKU(SettingsFolder + kClosingSlotScratch);
    // A current slot whose profile is missing or differs from the screen is
    // offered for saving too.
    if (SELECT_BTN <= 0) return;
    const QString profile = SettingsFolder + profileFileName(SELECT_BTN);
    const platform::Found<bool> there = platform::isOwnFile(profile);
    if (there.failed()) {
        unreadProfileNotice(profile, there.cause());
        return;
    }
    if (there.value()) {
        const platform::Found<bool> same = fileHoldsLines(profile, settingsBytes(screen()));
        if (same.failed()) {
            unreadProfileNotice(profile, same.cause());
            return;
        }
        if (same.value()) return;
    }
    if (ask(QStringLiteral("『 設定") + QString::number(SELECT_BTN) +
            QStringLiteral(" 』 の変更を登録しますか？")))
        SET_TOUROKU(profile);
}

} // namespace maintenance
