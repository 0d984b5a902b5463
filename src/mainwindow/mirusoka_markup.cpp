// Mark-up pricing: the unit price of one line or of every line from its
// unit cost by the rate and the precision fields.
#include "controls/string_grid.h"
#include "controls/tsanumedit.h"
#include "mainwindow/key_filter.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/ui_services.h"
#include "slip/markup.h"

#include <QEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>

namespace mainwindow {
namespace {

constexpr int kCostColumn = 8;
constexpr int kPriceColumn = 7;

// Prices one row; false when a text could not be converted (the message
// has been shown and the command stops there).
bool priceRow(TMIRUSOKA& w, int row, QString* price = nullptr) {
    const slip::MarkupPrice p =
        slip::markupPrice(w.SG1->cells(kCostColumn, row), w.KAKERITU->text(), w.MARUME->text());
    if (p.status == slip::MarkupPrice::Failed) {
        platform::showNotice(p.error, QString::fromUtf8(TMIRUSOKA::kAppTitle));
        return false;
    }
    if (p.status == slip::MarkupPrice::Priced) {
        w.SG1->setCells(kPriceColumn, row, p.price);
        if (price) *price = p.price;
    }
    return true;
}

QString question(const TMIRUSOKA& w, const QString& scope) {
    return QStringLiteral("掛率=") + w.KAKERITU->text() + QStringLiteral(" 丸め桁=") + w.MARUME->text() +
           QStringLiteral(" で") + scope;
}

bool rateMissing(const TMIRUSOKA& w) {
    if (!w.KAKERITU->text().isEmpty()) return false;
    platform::showNotice(QStringLiteral("掛率が設定されていません。"));
    return true;
}

} // namespace

void TMIRUSOKA::setupMarkup() {
    KAKERITU->setToolTip(QStringLiteral("例　1.25"));
    MARUME->setToolTip(
        QStringLiteral("未入力は小数点以下2桁、０は整数そのまま、以外はその桁まで０にします。"));
    // Three digits and three decimals; the precision is one digit.
    KAKERITU->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,3}(\\.\\d{0,3})?")), KAKERITU));
    MARUME->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d?")), MARUME));
    for (QLineEdit* field : {KAKERITU, MARUME}) {
        filterEvents(field, [field](QObject*, QEvent* e) {
            if (e->type() == QEvent::MouseButtonRelease) field->selectAll();
            return false;
        });
    }

    KAKERITU_IKATU = new QToolButton(KAKERITU->parentWidget());
    KAKERITU_IKATU->setFocusPolicy(Qt::NoFocus);
    KAKERITU_IKATU->setText(QStringLiteral("掛率一括"));
    KAKERITU_IKATU->setToolTip(QStringLiteral("掛率で単価を一括変換します。"));
    KAKERITU_IKATU->setGeometry(255, 208, 70, 22);
    connect(KAKERITU_IKATU, &QToolButton::clicked, this, &TMIRUSOKA::KAKERITU_IKATUClick);
    // The menu's 掛率 item (Ctrl+¥) and its function-key slot.
    markUpCurrentRow = [this] { N24Click(); };
}

void TMIRUSOKA::N24Click() {
    if (!isVisible()) return;
    if (rateMissing(*this)) return;
    if (!editShowing() && !numShowing()) {
        platform::showNotice(QStringLiteral("グリッドにフォーカスがありません。"));
        return;
    }
    const int row = SG1->Row();
    if (SG1->cells(kCostColumn, row).isEmpty()) {
        platform::showNotice(QStringLiteral("原単価が未入力です。"));
        return;
    }
    if (!platform::askYesNo(question(*this, QStringLiteral("現在行を変換します。")))) return;
    QString price;
    if (!priceRow(*this, row, &price)) return;
    if (SG1->Col() == kPriceColumn && !price.isEmpty()) NumEdit1->SetText(price);
    Keisan();
    platform::beep();
    EDIT_FLG = true;
}

void TMIRUSOKA::KAKERITU_IKATUClick() {
    KAKERITU_ALL();
}

void TMIRUSOKA::KAKERITU_ALL() {
    if (rateMissing(*this)) return;
    if (!platform::askYesNo(question(*this, QStringLiteral("一括変換します。")))) return;
    // Leaving the grid closes its editors, so none writes an old price back.
    NAME1->setFocus();
    for (int row = 1; row < SG1->RowCount(); ++row)
        if (!priceRow(*this, row)) return;
    Keisan();
    platform::beep();
    EDIT_FLG = true;
}

} // namespace mainwindow
