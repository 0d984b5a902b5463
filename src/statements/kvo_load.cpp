// The statement window's loading: the customer's statement for the period
// chosen, the period itself, the month buttons, the custom period, the six
// amount boxes, and the customer list and kana palette buttons.
#include "controls/aligned_edits.h"
#include "controls/string_grid.h"
#include "mainwindow/slip_window.h"
#include "mainwindow/window_links.h"
#include "platform/day_number.h"
#include "platform/ui_services.h"
#include "print/print_ini.h"
#include "statements/statement_controls.h"
#include "statements/tkvo.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>
#include <utility>

namespace statements {
namespace {

const QColor kCustomColour(0xFF, 0xFF, 0x80);

QString taxModeText(int zeisyori) {
    return zeisyori == 0   ? QStringLiteral("外税処理")
           : zeisyori == 1 ? QStringLiteral("内税処理")
                           : QStringLiteral("非課税処理");
}

} // namespace

PeriodChoice TKVO::periodChoice() const {
    PeriodChoice c;
    c.fiscalStart = shownFiscalStart(DTP_BEGIN, NENDO_SHIFT);
    c.month = SENTAKU_TUKI;
    c.custom = CUSTOM_DATE->isChecked();
    c.customPeriod = {platform::dayNumber(DTP1->date()), platform::dayNumber(DTP2->date())};
    return c;
}

RowLayout TKVO::rowLayout() const {
    RowLayout l = RowLayout::fromPrintIni(print::PrintIni::load(settingsFile(QStringLiteral("PRINT.ixi"))));
    l.zeroPrint = ZERO_PRN;
    return l;
}

// ---------------------------------------------------------------- the period

void TKVO::showPeriod(const QString& simeText) {
    const BillingPeriod& p = statement_.period;
    if (!CUSTOM_DATE->isChecked()) {
        DATE1->setText(platform::dateFromDayNumber(p.start).toString(kDateFormat));
        DATE2->setText(platform::dateFromDayNumber(p.end).toString(kDateFormat));
    }
    DTP5->setDate(platform::dateFromDayNumber(paymentDate(p, simeText)));
    DATE_TXT5->setText(DTP5->date().toString(kDateFormat));
}

void TKVO::KIKAN_MONTH() {
    SG_CLEAR();
    statement_.period = periodChoice().periodFor(SIME->text());
    showPeriod(SIME->text());
}

// ---------------------------------------------------------------- loading

void TKVO::KVO_CALL(const QString& code) {
    // Once the customer is read the statement on screen goes whatever
    // follows: its rows make room for the new ones.
    LoadResult r = loadStatement(query_, code, NENDO_PREFIX, periodChoice(), rowLayout(),
                                 [this] { return std::exchange(statement_.rows, {}); });
    switch (r.status) {
    case LoadStatus::Skipped:
    case LoadStatus::NoCustomer:
        // The statement on screen stays as it was.
        return;
    case LoadStatus::Failed:
    case LoadStatus::Loaded:
        break;
    }
    statement_ = std::move(r.statement);
    if (statement_.hasCustomer)
        showCustomer();
    else
        clearCustomer();
    showPeriod(SIME->text());
    showAmounts();
    showRows();
    SG0->viewport()->update();
}

void TKVO::takeCustomer(const QString& code) {
    KVO_CALL(code);
    // The grid takes the keys; the list, kept in front of this window,
    // stays in view for the next pick.
    platform::focusControl(SG0);
    SG0->viewport()->update();
}

void TKVO::showCustomer() {
    const store::KyakuRec& c = statement_.customer;
    KCODE->setText(QString::number(c.kcode));
    KNAME->setText(c.kname1);
    SIME->setText(QString::number(c.sime));
    SZAN->SetText(QStringLiteral("0"));
    ZEISYORI->setText(taxModeText(c.zeisyori));
    CenterEdit2->setText(c.ikatu ? QStringLiteral("一括課税") : QStringLiteral("伝票毎課税"));
}

void TKVO::clearCustomer() {
    for (QLineEdit* e : {static_cast<QLineEdit*>(KCODE), KNAME, static_cast<QLineEdit*>(SIME),
                         static_cast<QLineEdit*>(ZEISYORI), static_cast<QLineEdit*>(CenterEdit2)})
        e->clear();
}

void TKVO::focusGridRow1() {
    if (gridRows() > 1) SG0->setCurrentCell(std::max(SG0->Col(), 1), 1);
    SG0->setFocus();
    SG0->viewport()->update();
}

// ---------------------------------------------------------------- month and custom period

void TKVO::SP1Click(int month) {
    if (month < 1 || month > 12) return;
    SENTAKU_TUKI = month;
    SP[month - 1]->setChecked(true);
    if (KCODE->text().isEmpty()) {
        // Without a customer the month is only noted for the next load.
        clearAmounts();
        focusGridRow1();
        return;
    }
    // A load that fails for want of the customer leaves everything as it was.
    KVO_CALL(KCODE->text());
    focusGridRow1();
}

void TKVO::CUSTOM_DATEMouseUp() {
    const bool custom = CUSTOM_DATE->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(DATE_TXT), static_cast<QWidget*>(DATE_TXT2)})
        paintBase(w, custom ? kCustomColour : QColor(Qt::white));
    for (QWidget* w : {static_cast<QWidget*>(DATE1), static_cast<QWidget*>(DATE2)})
        paintBase(w, custom ? QColor(Qt::white) : kCustomColour);
    KIKAN_MONTH();
    // The customer goes with the old period: the user picks one again.
    const BillingPeriod period = statement_.period;
    statement_ = Statement{};
    statement_.period = period;
    clearCustomer();
    clearAmounts();
    showRows();
    focusGridRow1();
}

// ---------------------------------------------------------------- amounts

void TKVO::showAmounts() {
    for (int i = 0; i < 6; ++i)
        KIN[i]->SetText(amountText(statement_.amounts[i]));
}

void TKVO::clearAmounts() {
    statement_.amounts = Amounts{};
    showAmounts();
}

void TKVO::readTypedAmounts() {
    for (int i : {kPrevious, kPayment, kCarryOver})
        statement_.amounts[i] = amountFromText(KIN[i]->Text());
}

// Only the boxes computed are written: the box being typed in keeps what
// it holds (a lone "-" too).
void TKVO::KIN_1Change() {
    readTypedAmounts();
    carryOver(statement_.amounts);
    for (int i : {kCarryOver, kBilled})
        KIN[i]->SetText(amountText(statement_.amounts[i]));
}

void TKVO::KIN_3Change() {
    readTypedAmounts();
    billingTotal(statement_.amounts);
    KIN[kBilled]->SetText(amountText(statement_.amounts[kBilled]));
}

// ---------------------------------------------------------------- customer list and palette

void TKVO::SpeedButton111Click() {
    const mainwindow::WindowLink* list = neighbours_.customerList;
    if (!list) return;
    list->createOrReach(list->bringToFront, list->show);
}

void TKVO::SpeedButton38Click() {
    const mainwindow::WindowLink* palette = neighbours_.kanaPalette;
    if (!palette) return;
    palette->createOrReach(palette->show, palette->show);
}

} // namespace statements
