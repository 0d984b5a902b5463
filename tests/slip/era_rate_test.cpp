/*
 * Checks what a date decides on a slip: the era's name and year, and the consumption tax rate in
 * force. The cases sit on both sides of the days of change, where an error of one day would show.
 * The rate functions take a day number, the era function a QDate.
 */
#include "platform/day_number.h"
#include "slip/era.h"
#include "slip/slip_compute.h"

#include <gtest/gtest.h>

namespace {

int day(int y, int m, int d) { return platform::dayNumber(QDate(y, m, d)); }

TEST(SlipEra, NamesAndYearsAcrossTheEraChanges) {
    struct Case {
        QDate date;
        const char* name;
        const char* year;
    };
    // Years count from 1 in the era's first calendar year, so 1989 is 1989 - 1926 + 1 = 64 until
    // January 7 and year 1 from the next day. Only 令和 writes its first year as 元.
    const Case cases[] = {
        {QDate(1868, 9, 7), "", ""},          {QDate(1868, 9, 8), "明治", "1"},
        {QDate(1926, 12, 24), "大正", "15"},  {QDate(1926, 12, 25), "昭和", "1"},
        {QDate(1989, 1, 7), "昭和", "64"},    {QDate(1989, 1, 8), "平成", "1"},
        {QDate(2019, 4, 30), "平成", "31"},   {QDate(2019, 5, 1), "令和", "元"},
        {QDate(2019, 12, 31), "令和", "元"},  {QDate(2020, 1, 1), "令和", "2"},
        {QDate(2026, 12, 14), "令和", "8"},
    };
    for (const Case& c : cases) {
        const slip::EraText e = slip::slipEra(c.date);
        EXPECT_EQ(e.name, QString::fromUtf8(c.name)) << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(e.year, QString::fromUtf8(c.year)) << c.date.toString(Qt::ISODate).toStdString();
    }
}

TEST(SlipTaxRate, RateOfTheDayAndTheTextOfAMismatch) {
    using slip::kRate10;
    using slip::kRate5;
    using slip::kRate8;
    struct Case {
        int day;
        slip::Money zeiritu;
        int index;
        const char* text;
    };
    // The text names the day's rate when the slip's rate does not belong to that day, and is empty
    // when it does. From October 2019 both 10 and 8 percent belong, so only 5 is answered with "10
    // %".
    const Case cases[] = {
        {day(2014, 3, 31), kRate5, 0, ""},    {day(2014, 3, 31), kRate8, 0, "5 %"},
        {day(2014, 4, 1), kRate8, 1, ""},     {day(2014, 4, 1), kRate5, 1, "8 %"},
        {day(2019, 9, 30), kRate10, 1, "8 %"}, {day(2019, 10, 1), kRate10, 2, ""},
        {day(2019, 10, 1), kRate8, 2, ""},    {day(2019, 10, 1), kRate5, 2, "10 %"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(slip::rateIndexOfDate(c.day), c.index) << c.day;
        EXPECT_EQ(slip::rateForDateText(c.day, c.zeiritu), QString::fromUtf8(c.text)) << c.day;
    }
}

} // namespace
