/*
 * Checks the conversion between dates and day numbers that count from 30 December 1899 and hold
 * the time of day as a fraction. Values go both ways, so what one function produces the other must
 * read back. The last test swaps the time zone of the whole process for its own duration.
 */
#include "platform/day_number.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <optional>
#include <time.h>

namespace {

using platform::dateFromDayNumber;
using platform::dayNumber;
using platform::fromDayNumber;
using platform::toDayNumber;

TEST(DayNumber, WholeDaysCountFrom18991230) {
    const std::pair<int, QDate> cases[] = {
        {0, QDate(1899, 12, 30)},    {1, QDate(1899, 12, 31)},   {2, QDate(1900, 1, 1)},
        {-1, QDate(1899, 12, 29)},   {41730, QDate(2014, 4, 1)}, {43586, QDate(2019, 5, 1)},
        {43739, QDate(2019, 10, 1)}, {43525, QDate(2019, 3, 1)}, {43524, QDate(2019, 2, 28)},
        {61, QDate(1900, 3, 1)},
    };
    for (const auto& [day, date] : cases) {
        SCOPED_TRACE(date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(dayNumber(date), day);
        EXPECT_EQ(dateFromDayNumber(day), date);
    }
}

TEST(DayNumber, TimeOfDayIsTheFraction) {
    struct Case {
        QDateTime time;
        double value;
    };
    // In the last row the whole part, -1, gives 29 December and the size of the fraction gives
    // 6:00. Simply adding a quarter day to -1 would give -0.75 instead.
    const Case cases[] = {
        {QDateTime(QDate(2014, 4, 1), QTime(0, 0)), 41730.0},
        {QDateTime(QDate(2014, 4, 1), QTime(12, 0)), 41730.5},
        {QDateTime(QDate(2014, 4, 1), QTime(6, 0)), 41730.25},
        {QDateTime(QDate(2014, 4, 1), QTime(18, 0)), 41730.75},
        {QDateTime(QDate(1899, 12, 30), QTime(12, 0)), 0.5},
        // Before the epoch the fraction counts away from zero.
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time.toString(Qt::ISODate).toStdString());
        EXPECT_DOUBLE_EQ(toDayNumber(c.time), c.value);
        EXPECT_EQ(fromDayNumber(c.value), c.time);
    }
}

TEST(DayNumber, FromDayNumberRoundsToMilliseconds) {
    const QDateTime t = fromDayNumber(43936.512338);
    EXPECT_EQ(t.date(), QDate(2020, 4, 15));
    EXPECT_EQ(t.time(), QTime(12, 17, 46, 3)); // 0.512338 days = 44266.0032 s
    // So close to midnight that it rounds into the next day.
    EXPECT_EQ(fromDayNumber(41730.9999999999), QDateTime(QDate(2014, 4, 2), QTime(0, 0)));

    // At this magnitude a double still resolves less than a microsecond, so a time with odd
    // milliseconds survives both conversions.
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 5, 3, 7));
    EXPECT_EQ(fromDayNumber(toDayNumber(now)), now);
}

// Runs the test body in a time zone with summer time; puts TZ back after.
class TimeZoneOverride {
public:
    explicit TimeZoneOverride(const char* zone) {
        // old_ stays empty when TZ was not set, so the destructor removes the variable; an empty
        // TZ would be read as UTC.
        if (qEnvironmentVariableIsSet("TZ")) old_ = qgetenv("TZ");
        qputenv("TZ", zone);
        // The C library keeps the zone it has read until tzset makes it look at TZ again.
        tzset();
    }
    ~TimeZoneOverride() {
        if (old_)
            qputenv("TZ", *old_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    std::optional<QByteArray> old_;
};

TEST(DayNumber, WallClockTimeHoldsOnDaysTheClocksChange) {
    if (!QFileInfo::exists("/usr/share/zoneinfo/Europe/Berlin")) GTEST_SKIP() << "no time zone data";
    TimeZoneOverride zone("Europe/Berlin");
    // These days have 23 and 25 hours in Berlin. Counting 12 elapsed hours from midnight would
    // give 13:00 and 11:00 instead of noon.
    for (const QDate& date : {QDate(2019, 3, 31), QDate(2019, 10, 27)}) {
        SCOPED_TRACE(date.toString(Qt::ISODate).toStdString());
        const QDateTime noon = fromDayNumber(dayNumber(date) + 0.5);
        EXPECT_EQ(noon.date(), date);
        EXPECT_EQ(noon.time(), QTime(12, 0));
        EXPECT_DOUBLE_EQ(toDayNumber(QDateTime(date, QTime(18, 0))), dayNumber(date) + 0.75);
    }
}

} // namespace
