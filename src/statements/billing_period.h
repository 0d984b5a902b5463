#pragma once
// The billing period of a statement: the days one month's bill covers for a
// customer's closing day within the fiscal year shown, and the payment date
// proposed for a period. Day numbers throughout (whole days, both ends of a
// period included).
#include <QDate>
#include <QString>

namespace statements {

struct BillingPeriod {
    int start = 0;
    int end = 0;

    bool operator==(const BillingPeriod&) const = default;
};

// The closing day a customer's closing-day text stands for: 1 to 30, or 31
// for the month's end, which an empty text, one that is no number and any
// value outside 1 to 30 mean as well.
int closingDayOf(const QString& simeText);

// The first day of the fiscal year shown: the stored one moved by shift
// years (0 the current year, -1 the one before).
QDate shownFiscalStart(const QDate& storedStart, int shift);

// The period of month (1 to 12) in the fiscal year that starts in the month
// of fiscalStart (a month before the start month lies in the following
// calendar year). Month end: the calendar month. Closing day d: from the day
// after the d-th of the month before to the d-th of the month, a d beyond a
// short month's end taken as its last day, so that the periods of one month
// after another meet without a gap or a day billed twice.
BillingPeriod monthPeriod(const QDate& fiscalStart, int month, int closingDay);

// The payment date proposed for a period: with the closing-day text exactly
// "31" the period's start two months later less a day (for a month's
// period the last day of the following month); otherwise the period's end
// a month later (the day held to that month's length).
int paymentDate(const BillingPeriod& period, const QString& simeText);

} // namespace statements
