#include "platform/day_number.h"

#include <cmath>

namespace platform {
namespace {
const QDate kEpoch(1899, 12, 30);
}

int dayNumber(const QDate& date) {
    return static_cast<int>(kEpoch.daysTo(date));
}

QDate dateFromDayNumber(int day) {
    return kEpoch.addDays(day);
}

double toDayNumber(const QDateTime& localTime) {
    const QDateTime t = localTime.toLocalTime();
    const double days = dayNumber(t.date());
    const double frac = t.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the fraction counts away from zero: the whole part is
    // the day and the fraction its time, as fromDayNumber reads them.
    return days >= 0 ? days + frac : days - frac;
}

QDateTime fromDayNumber(double value) {
    const double whole = std::trunc(value);
    const double frac = std::fabs(value - whole);
    QDate d = dateFromDayNumber(static_cast<int>(whole));
    int ms = static_cast<int>(std::llround(frac * 86400000.0));
    if (ms >= 86400000) {
        d = d.addDays(1);
        ms = 0;
    }
    // Wall-clock time of that day: adding elapsed time to midnight would be
    // an hour off on days the clocks change.
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(ms));
}

} // namespace platform
