#pragma once
// Dates as day numbers counted from 1899-12-30 (41730 = 2014-04-01); the
// fraction of a day is the time of day. The database stores whole days.
#include <QDate>
#include <QDateTime>

namespace platform {

int dayNumber(const QDate& date);
QDate dateFromDayNumber(int day);

double toDayNumber(const QDateTime& localTime);
QDateTime fromDayNumber(double value);

} // namespace platform
