// The slip's tax rate by date, the tax-mode and taxation controls, the
// rounding box and the non-taxable line mark.
#include "controls/string_grid.h"
#include "mainwindow/key_filter.h"
#include "mainwindow/tmirusoka.h"
#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "platform/picture_format.h"
#include "platform/ui_services.h"
#include "slip/era.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <utility>

namespace mainwindow {
namespace {

// Colour of the rate box by rate index: $FFFFC1, $BBFFFF, $80FF80 in
// blue-green-red order.
const char* const kRateColours[3] = {"#c1ffff", "#ffffbb", "#80ff80"};

bool isArrowOrPage(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down ||
           key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

QString rateName(qint64 zeiritu) {
    if (zeiritu == kRate10) return QStringLiteral("10 %");
    if (zeiritu == kRate5) return QStringLiteral("5 %");
    return QStringLiteral("8 %");
}

} // namespace

int TMIRUSOKA::taxMode() const {
    if (UTIZEI->isChecked()) return 1;
    if (HIKAZEI->isChecked()) return 2;
    return 0;
}

void TMIRUSOKA::setRateIndex(int index) {
    if (index < 0 || index > 2) return;
    ZEIRITU = rateOfIndex(index);
    ZEIKOMI_RITU = multiplierOfIndex(index);
    ZEI_RITU->setCurrentIndex(index);
    ZEI_RITUChange();
}

void TMIRUSOKA::ZEI_RITUChange() {
    const int index = ZEI_RITU->currentIndex();
    if (index < 0 || index > 2 || rateColour_.deferredWhileHeld()) return;
    ZEI_RITU->setFill(QColor(QLatin1String(kRateColours[index])));
}

void TMIRUSOKA::SET_ZEIRITU() {
    setRateIndex(rateIndexOfDate(platform::dayNumber(DTP1->date())));
}

void TMIRUSOKA::DTP1Change() {
    DATE_TXT->setText(platform::formatDateTime(QStringLiteral("yyyy年MM月dd日"), DTP1->date().startOfDay()));
    SET_ZEIRITU();
}

void TMIRUSOKA::setSlipDate(const QDate& date) {
    // A new date runs DTP1Change through the control's signal; the same
    // date still puts the rate of the date back.
    const bool same = DTP1->date() == date;
    DTP1->setDate(date);
    if (same) DTP1Change();
}

QString TMIRUSOKA::ZEIRITU_CHK() const {
    return rateForDateText(platform::dayNumber(DTP1->date()), ZEIRITU);
}

void TMIRUSOKA::DTP1CloseUp() {
    const int d = platform::dayNumber(DTP1->date());
    if (d < kRate8From) {
        setRateIndex(0);
        return;
    }
    if (!KIDOU_FLG) {
        const QString w = ZEIRITU_CHK();
        if (!w.isEmpty()) {
            const bool yes = platform::askYesNo(QStringLiteral("現在の消費税は『 ") + rateName(ZEIRITU) +
                                                QStringLiteral(" 』 ですが『 ") + w +
                                                QStringLiteral(" 』 に変更しますか？"));
            if (!yes) {
                Keisan();
                return;
            }
        }
    }
    if (!(d >= kRate10From && (ZEIRITU == kRate10 || ZEIRITU == kRate8)))
        setRateIndex(d >= kRate10From ? 2 : 1);
    if (!KIDOU_FLG) Keisan();
}

void TMIRUSOKA::ZEI_RITUCloseUp() {
    const int d = platform::dayNumber(DTP1->date());
    if (d < kRate8From) {
        setRateIndex(0);
        Keisan();
        return;
    }
    if (d >= kRate10From && ZEI_RITU->currentIndex() == 0) {
        platform::showNotice(QStringLiteral("税率５％には設定できません。"));
        ZEI_RITU->setCurrentIndex(2);
    }
    setRateIndex(ZEI_RITU->currentIndex());
    if (KIDOU_FLG) return;
    Keisan();
    EDIT_FLG = true;
    SG1->setFocus();
}

namespace {

// Under 一括課税 the slip stays 非課税: true when the click was turned back.
bool keptNonTaxable(TMIRUSOKA& w) {
    if (w.IKKATU->currentIndex() != 1) return false;
    platform::showNotice(QStringLiteral("「一括課税」の場合は変更できません。"));
    w.HIKAZEI->setChecked(true);
    w.HIKAZEIClick();
    return true;
}

} // namespace

bool TMIRUSOKA::SOTOZEIClick() {
    if (keptNonTaxable(*this)) return true;
    bool anyReduced = false;
    for (int r = 1; r < SG1->RowCount(); ++r) {
        if (SG1->cells(3, r) != QStringLiteral("8")) continue;
        anyReduced = true;
        if (!platform::askYesNo(QStringLiteral("８％消費税のデータが存在しますが、非課税に変更しますか？")))
            return false;
    }
    if (anyReduced) {
        for (int r = 1; r < SG1->RowCount(); ++r)
            SG1->setCells(3, r, QString());
        // The lines' taxes changed: leaving the slip offers to save it.
        EDIT_FLG = true;
    }
    Keisan();
    return true;
}

void TMIRUSOKA::RadioButton1Click() {
    if (keptNonTaxable(*this)) return;
    Keisan();
}

void TMIRUSOKA::HIKAZEIClick() {
    Keisan();
}

void TMIRUSOKA::taxModeClicked() {
    const int before = std::exchange(taxModeAtPress_, -1);
    const int mode = taxMode();
    // The button already selected: nothing to ask, nothing changed.
    if (mode == before) return;
    if (mode == 1) {
        RadioButton1Click();
    } else if (mode == 2) {
        HIKAZEIClick();
    } else if (!SOTOZEIClick() && before > 0) {
        // Declined: the slip keeps its mode, which its totals were
        // computed for.
        (before == 1 ? UTIZEI : HIKAZEI)->setChecked(true);
    }
}

bool TMIRUSOKA::IKKATUEnter() {
    if (KCODE->text().isEmpty()) return true;
    platform::showNotice(
        QStringLiteral("顧客登録後はこの項目は変更できません。\r\n\r\n新規に登録し直してください。\r\n\r\n"
                       "「顧客新規登録に変換する」にすると再入力が不要です。\r\n\r\n"
                       "「顧客コード」を右クリックするとサブメニューが表示されます。"));
    NAME1->setFocus();
    return false;
}

void TMIRUSOKA::IKKATUCloseUp() {
    platform::beep();
    if (IKKATU->currentIndex() == 1 && !HIKAZEI->isChecked()) {
        platform::showNotice(
            QStringLiteral("「一括課税」に変更する場合は「非課税」をチェックして下さい。\r\n\r\n戻ります。"));
        IKKATU->setCurrentIndex(0);
        return;
    }
    if (IKKATU->currentIndex() == 1)
        platform::showNotice(QStringLiteral("一括課税を変更した場合は必ず「顧客登録」を実施して下さい。"));
    else
        platform::showNotice(
            QStringLiteral("一括課税を変更した場合は必ず「顧客登録」を実施して下さい。\r\n\r\n"
                           "また、「外税」「内税」「非課税」の確認をしてください。"));
    Keisan();
}

void TMIRUSOKA::ComboBox1CloseUp() {
    if (!KCODE->text().isEmpty())
        platform::showNotice(QStringLiteral("端数処理を変更する場合は必ず「顧客登録」を実施して下さい。"));
    HASUU = ComboBox1->currentIndex();
    Keisan();
}

void TMIRUSOKA::N59Click() {
    const int r = SG1->Row();
    if (r < 1) return;
    const QString mark = SG1->cells(3, r);
    if (!mark.isEmpty())
        SG1->setCells(3, r, QString());
    else if (!SG1->cells(9, r).isEmpty())
        SG1->setCells(3, r, QStringLiteral("1"));
    if (SG1->cells(3, r) != mark) EDIT_FLG = true;
    SG1->viewport()->update();
    Keisan();
    platform::beep();
}

void TMIRUSOKA::GET_GENGO() {
    const EraText era = slipEra(DTP1->date());
    GENGOU = era.name;
    GENGOU_NEN = era.year;
}

void TMIRUSOKA::setupTaxHandlers() {
    connect(DTP1, &QDateEdit::dateChanged, this, [this] { DTP1Change(); });
    // The calendar closes when a day is picked in it. It is made when the
    // mouse first opens it (keys never reach the date, see below): once it
    // exists the date edit keeps its selection in step with every date
    // set, which each slip shown would pay for.
    filterEvents(DTP1, [this, hooked = false](QObject*, QEvent* event) mutable {
        if (hooked || event->type() != QEvent::MouseButtonPress) return false;
        hooked = true;
        connect(DTP1->calendarWidget(), &QCalendarWidget::clicked, this, [this] { DTP1CloseUp(); });
        connect(DTP1->calendarWidget(), &QCalendarWidget::activated, this, [this] { DTP1CloseUp(); });
        return false;
    });
    connect(ZEI_RITU, &QComboBox::activated, this, [this] { ZEI_RITUCloseUp(); });
    connect(ZEI_RITU, &QComboBox::currentIndexChanged, this, [this] { ZEI_RITUChange(); });
    // A mouse or key click presses the button before it is checked: the
    // press keeps the mode the click starts from.
    for (QRadioButton* b : {SOTOZEI, UTIZEI, HIKAZEI}) {
        connect(b, &QRadioButton::pressed, this, [this] { taxModeAtPress_ = taxMode(); });
        connect(b, &QRadioButton::clicked, this, [this] { taxModeClicked(); });
    }
    connect(IKKATU, &QComboBox::activated, this, [this] { IKKATUCloseUp(); });
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1CloseUp(); });

    // Rate and date change only through their drop-down lists; Enter goes
    // on to the window, which moves to the next field.
    for (QWidget* w : {static_cast<QWidget*>(DTP1), static_cast<QWidget*>(ZEI_RITU)}) {
        filterEvents(w, [](QObject*, QEvent* e) {
            if (e->type() == QEvent::Wheel) return true;
            if (e->type() != QEvent::KeyPress) return false;
            const int key = static_cast<QKeyEvent*>(e)->key();
            return key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Return &&
                   key != Qt::Key_Enter;
        });
    }
    // Arrow keys would change the tax mode, rounding or taxation behind
    // the handlers' backs.
    for (QWidget* w :
         {static_cast<QWidget*>(SOTOZEI), static_cast<QWidget*>(UTIZEI), static_cast<QWidget*>(HIKAZEI),
          static_cast<QWidget*>(IKKATU), static_cast<QWidget*>(ComboBox1)}) {
        filterEvents(w, [](QObject*, QEvent* e) {
            if (e->type() == QEvent::Wheel) return true;
            return e->type() == QEvent::KeyPress && isArrowOrPage(static_cast<QKeyEvent*>(e)->key());
        });
    }
    // A click gives the box the focus before the press arrives: the press
    // alone asks, so that one click shows one notice. The focus coming back
    // to the box with its window (after a message box, say) or after a
    // pop-up menu is no one entering it: the box's customer may have been
    // registered just now.
    filterEvents(IKKATU, [this](QObject*, QEvent* e) {
        switch (e->type()) {
        case QEvent::FocusIn:
            switch (static_cast<QFocusEvent*>(e)->reason()) {
            case Qt::MouseFocusReason:
            case Qt::ActiveWindowFocusReason:
            case Qt::PopupFocusReason:
                return false;
            default:
                return !IKKATUEnter();
            }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return !IKKATUEnter();
        default:
            return false;
        }
    });
}

} // namespace mainwindow
