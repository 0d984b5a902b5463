/*
 * Keeps the negative mark at the edges of the number box: the value inside carries a plain minus,
 * which FormatValue swaps for the mark and KeyPress restores. The date button holds one date,
 * which its calendar takes up on opening; a pick and setDate both replace it, and only the pick
 * emits a signal.
 */
#include "statements/statement_controls.h"

#include "slip/money.h"

#include <QCalendarWidget>
#include <QMenu>
#include <QWidgetAction>

namespace statements {

AmountBox::AmountBox(QWidget* parent, int integerDigits, int decimals) : controls::TSaNumEdit(parent) {
    SetIntegerLength(integerDigits);
    SetDecimalLength(decimals);
}

QString AmountBox::FormatValue(const QString& value) const {
    if (!value.startsWith(QLatin1Char('-'))) return controls::TSaNumEdit::FormatValue(value);
    // The base formats the digits without their sign, so "-1234" becomes the mark followed by
    // whatever "1234" formats to.
    return slip::kNegativeMark + controls::TSaNumEdit::FormatValue(value.mid(1));
}

int AmountBox::widthToShow(const QString& value) const {
    return width() - AvailableWidth() + DisplayWidth(value);
}

void AmountBox::KeyPress(QChar ch) {
    controls::TSaNumEdit::KeyPress(ch == slip::kNegativeMark.front() ? QChar(u'-') : ch);
}

DateDropButton::DateDropButton(QWidget* parent) : QToolButton(parent), date_(QDate::currentDate()) {
    setArrowType(Qt::DownArrow);
    setPopupMode(QToolButton::InstantPopup);
    popup_ = new QMenu(this);
    calendar_ = new QCalendarWidget(popup_);
    calendar_->setGridVisible(true);
    auto* action = new QWidgetAction(popup_);
    action->setDefaultWidget(calendar_);
    popup_->addAction(action);
    setMenu(popup_);
    // Browsing or an earlier pick may have moved the calendar's selection, so each opening puts it
    // back to date_.
    connect(popup_, &QMenu::aboutToShow, this, [this] { calendar_->setSelectedDate(date_); });
    connect(calendar_, &QCalendarWidget::clicked, this, [this](const QDate& d) {
        popup_->close();
        pick(d);
    });
    // Enter on the keyboard arrives through activated and not through clicked.
    connect(calendar_, &QCalendarWidget::activated, this, [this](const QDate& d) {
        popup_->close();
        pick(d);
    });
}

void DateDropButton::setDate(const QDate& date) {
    if (date.isValid()) date_ = date;
}

void DateDropButton::pick(const QDate& date) {
    if (!date.isValid()) return;
    date_ = date;
    emit dateChanged(date_);
}

} // namespace statements
