#include "statements/billing_period.h"

#include "platform/day_number.h"

#include <algorithm>

namespace statements {
namespace {

constexpr int kMonthEnd = 31;

// The d-th of the month of first (its first day), or its last day when
// the month is shorter.
QDate dayOfMonth(const QDate& first, int d) {
    return QDate(first.year(), first.month(), std::min(d, first.daysInMonth()));
}

} // namespace

int closingDayOf(const QString& simeText) {
    bool ok = false;
    const int d = simeText.toInt(&ok);
    return ok && d >= 1 && d < kMonthEnd ? d : kMonthEnd;
}

QDate shownFiscalStart(const QDate& storedStart, int shift) {
    return storedStart.addYears(shift);
}

BillingPeriod monthPeriod(const QDate& fiscalStart, int month, int closingDay) {
    const int startMonth = fiscalStart.month();
    const int k = month >= startMonth ? month - startMonth : month - startMonth + 12;
    // Only the month of the start counts: the periods are whole months or
    // run from closing day to closing day.
    const QDate first = QDate(fiscalStart.year(), startMonth, 1).addMonths(k);
    if (closingDay < 1 || closingDay >= kMonthEnd)
        return {platform::dayNumber(first), platform::dayNumber(first.addMonths(1).addDays(-1))};
    const QDate end = dayOfMonth(first, closingDay);
    const QDate start = dayOfMonth(first.addMonths(-1), closingDay).addDays(1);
    return {platform::dayNumber(start), platform::dayNumber(end)};
}

int paymentDate(const BillingPeriod& period, const QString& simeText) {
    if (simeText == QLatin1String("31"))
        return platform::dayNumber(platform::dateFromDayNumber(period.start).addMonths(2).addDays(-1));
    return platform::dayNumber(platform::dateFromDayNumber(period.end).addMonths(1));
}

} // namespace statements
