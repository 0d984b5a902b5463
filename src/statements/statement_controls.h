#pragma once
// The two controls of the statement window that no other window has: the
// amount box, which shows a negative amount as "▲" and its absolute value
// and takes a typed "▲" as the minus sign, and the date picker that shows
// only its drop-down button (the date stands in a text box beside it).
#include "controls/tsanumedit.h"

#include <QDate>
#include <QToolButton>

class QCalendarWidget;
class QMenu;

namespace statements {

class AmountBox : public controls::TSaNumEdit {
    Q_OBJECT
public:
    AmountBox(QWidget* parent, int integerDigits, int decimals);
    QString FormatValue(const QString& value) const override;
    // The width at which the box shows value (as SetText takes it) whole,
    // marks included, in its font.
    int widthToShow(const QString& value) const;

protected:
    void KeyPress(QChar ch) override;
};

class DateDropButton : public QToolButton {
    Q_OBJECT
public:
    explicit DateDropButton(QWidget* parent);

    QDate date() const { return date_; }
    // Sets the date without telling anyone.
    void setDate(const QDate& date);
    // The user picks a date (the calendar's choice; tests call it).
    void pick(const QDate& date);

signals:
    // After the user picked a date.
    void dateChanged(const QDate& date);

private:
    QDate date_;
    QMenu* popup_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
};

} // namespace statements
