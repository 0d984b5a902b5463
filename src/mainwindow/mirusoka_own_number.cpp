// The own slip number in OLD_NUM: the next number of "BANGO.ixi" for a new
// slip, its advance after a save, and the menu that starts and stops it.
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "store/own_number.h"

#include <QLineEdit>
#include <QMenu>

namespace mainwindow {

void TMIRUSOKA::setupOwnNumberCommands() {
    OldNumMenu = new QMenu(this);
    OldNumMenu->addAction(QStringLiteral("独自伝票番号保存"), this, [this] { N98Click(); });
    OldNumMenu->addAction(QStringLiteral("独自伝票番号自動付加停止"), this, [this] { N99Click(); });
    OLD_NUM->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(OLD_NUM, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { OldNumMenu->exec(OLD_NUM->mapToGlobal(pos)); });
}

QString TMIRUSOKA::ownNumberPrefix() const {
    return INI_IN(QStringLiteral("PRINT.ixi"), QStringLiteral("[番号付加]="));
}

void TMIRUSOKA::BANGOU_CALL_ORG() {
    if (const std::optional<QString> next = store::nextOwnNumber(SettingsFolder, ownNumberPrefix()))
        OLD_NUM->setText(*next);
}

bool TMIRUSOKA::BANGOU_KOUSIN() {
    return store::advanceOwnNumber(SettingsFolder, OLD_NUM->text(), ownNumberPrefix(), CONVERT_FLG);
}

void TMIRUSOKA::N98Click() {
    const std::optional<QString> shown =
        store::startOwnNumber(SettingsFolder, OLD_NUM->text(), ownNumberPrefix());
    if (!shown) return;
    OLD_NUM->setText(*shown);
    platform::showNotice(QStringLiteral("伝票番号は『 独自の請求№ 』枠(ピンクの枠)に表示されます。。"));
}

void TMIRUSOKA::N99Click() {
    if (platform::askYesNo(
            QStringLiteral("『 独自伝票番号自動付加停止 』を実行します。\r\n\r\n再開するには『 "
                           "独自伝票番号保存 』 を実行してください。")))
        store::stopOwnNumber(SettingsFolder);
}

bool TMIRUSOKA::BANGOU_CALL() {
    Bangou->clear();
    SINKI_FLG = true;
    EDIT_FLG = true;
    return true;
}

} // namespace mainwindow
