// The own slip number in OLD_NUM: the next number of "BANGO.ixi" for a new
// slip, its advance after a save, and the menu that starts and stops it.
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "store/own_number.h"

#include <QLineEdit>
#include <QMenu>

namespace mainwindow {
namespace {

// A number file that could not be written or removed is named in the
// notice, so that the user can look at it.
void reportNumberFile(const QString& settingsFolder, const QString& failure) {
    platform::showNotice(QStringLiteral("独自伝票番号ファイル[ ") + store::ownNumberFile(settingsFolder) +
                         QStringLiteral(" ]") + failure);
}

const QString kPrintFile = QStringLiteral("PRINT.ixi");
const QString kPrefixKey = QStringLiteral("[番号付加]=");
const QString kNotSaved = QStringLiteral("を保存できませんでした。");

// The number file left as it was because the prefix the number shown
// stands behind could not be read: without it the number is not known.
void reportUnknownPrefix(const QString& settingsFolder, const platform::SettingsRead& print) {
    reportNumberFile(settingsFolder,
                     kNotSaved + QStringLiteral("\r\n") + platform::unreadSettingsLine(print.origin()));
}

} // namespace

void TMIRUSOKA::setupOwnNumberCommands() {
    OldNumMenu = new QMenu(this);
    OldNumMenu->addAction(QStringLiteral("独自伝票番号保存"), this, [this] { N98Click(); });
    OldNumMenu->addAction(QStringLiteral("独自伝票番号自動付加停止"), this, [this] { N99Click(); });
    OLD_NUM->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(OLD_NUM, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { OldNumMenu->exec(OLD_NUM->mapToGlobal(pos)); });
}

void TMIRUSOKA::BANGOU_CALL_ORG() {
    BANGOU_CALL_ORG(settingsRead(kPrintFile));
}

void TMIRUSOKA::BANGOU_CALL_ORG(const platform::SettingsRead& print) {
    // The number itself is right without its prefix: it is shown, and the
    // person told that the prefix could not be read.
    print.tellUnread();
    const platform::Found<QString> next = store::nextOwnNumber(SettingsFolder, print.value(kPrefixKey));
    if (next.found())
        OLD_NUM->setText(next.value());
    else if (next.failed())
        reportNumberFile(SettingsFolder, QStringLiteral("を読み取れませんでした。\r\n") + next.cause());
}

bool TMIRUSOKA::BANGOU_KOUSIN() {
    const platform::SettingsRead print = settingsRead(kPrintFile);
    if (print.unread()) {
        // Without the prefix the number saved cannot be told from the text
        // shown: the file keeps its number rather than start again.
        const platform::Found<bool> on = store::ownNumberOn(SettingsFolder);
        if (on.found() && !on.value()) return true;
        reportUnknownPrefix(SettingsFolder, print);
        return false;
    }
    QString cause;
    switch (store::advanceOwnNumber(SettingsFolder, OLD_NUM->text(), print.value(kPrefixKey), CONVERT_FLG,
                                    &cause)) {
    case store::OwnNumberAdvance::Written:
        return true;
    case store::OwnNumberAdvance::AtLargest:
        platform::showNotice(QStringLiteral("独自伝票番号が上限の [ ") +
                             QString::number(store::kLargestOwnNumber) +
                             QStringLiteral(" ] に達しました。\r\n\r\n") +
                             QStringLiteral("『 独自伝票番号保存 』で番号を設定し直してください。"));
        return false;
    case store::OwnNumberAdvance::Failed:
        reportNumberFile(SettingsFolder, kNotSaved + QStringLiteral("\r\n") + cause);
        return false;
    }
    return false;
}

void TMIRUSOKA::N98Click() {
    const platform::SettingsRead print = settingsRead(kPrintFile);
    if (print.unread()) {
        reportUnknownPrefix(SettingsFolder, print);
        return;
    }
    const std::optional<QString> shown =
        store::startOwnNumber(SettingsFolder, OLD_NUM->text(), print.value(kPrefixKey));
    if (!shown) {
        reportNumberFile(SettingsFolder, kNotSaved);
        return;
    }
    OLD_NUM->setText(*shown);
    platform::showNotice(QStringLiteral("伝票番号は『 独自の請求№ 』枠(ピンクの枠)に表示されます。。"));
}

void TMIRUSOKA::N99Click() {
    if (platform::askYesNo(
            QStringLiteral("『 独自伝票番号自動付加停止 』を実行します。\r\n\r\n再開するには『 "
                           "独自伝票番号保存 』 を実行してください。")) &&
        !store::stopOwnNumber(SettingsFolder))
        reportNumberFile(SettingsFolder, QStringLiteral("を削除できませんでした。"));
}

bool TMIRUSOKA::BANGOU_CALL() {
    Bangou->clear();
    SINKI_FLG = true;
    EDIT_FLG = true;
    return true;
}

} // namespace mainwindow
