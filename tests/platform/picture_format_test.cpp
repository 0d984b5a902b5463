/*
 * Runs the number and date formatters over tables of pattern, input and expected text. The rows do
 * not depend on each other: a trace names the current one, and EXPECT lets the table run on after
 * a mismatch. Patterns and expected texts are decoded from UTF-8 before use, so the Japanese date
 * text is compared as characters.
 */
#include "platform/picture_format.h"

#include <gtest/gtest.h>

namespace {

using platform::formatDateTime;
using platform::formatFloat;
using platform::statusBarDate;

TEST(FormatFloat, PictureFormats) {
    struct Case {
        const char* format;
        double value;
        const char* expected;
    };
    // Rounding can carry through the grouping: 999999.999 at two decimals becomes 1000000.00,
    // which needs a second comma and then drops its optional zeros, giving "1,000,000". The double
    // nearest 1.005 lies slightly below it, so rounding the stored binary value would give 1.00
    // where the row wants 1.01.
    const Case cases[] = {
        // Time stamps written into the files.
        {"###.######", 43936.5123381, "43936.512338"},
        {"###.######", 43936.0, "43936"},
        {"###.######", 43936.5, "43936.5"},
        // Amounts and quantities.
        {"###,##0.##", 1234567.891, "1,234,567.89"},
        {"###,##0.##", 0, "0"},
        {"###,##0.##", -1234.5, "-1,234.5"},
        {"###,##0.##", 0.5, "0.5"},
        {"###,##0.##", 100, "100"},
        {"###,##0.##", 999999.999, "1,000,000"},
        {"###,##0.###", 1.2345, "1.235"},
        {"###,##0.###", -1.2345, "-1.235"},
        {"###,##0.###", 12345.6785, "12,345.679"},
        {"#,##0", 999, "999"},
        {"#,##0", 1000, "1,000"},
        {"#,##0", -1000, "-1,000"},
        {"#,##0", 1234567, "1,234,567"},
        {"#,##0", 999.5, "1,000"},
        {"#,##0", -999.6, "-1,000"},
        // Half away from zero, judged on the decimal value as written.
        {"0", 0.5, "1"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0.00", 0.125, "0.13"},
        {"0.00", 1.005, "1.01"},
        // '0' forces digits, '#' only shows needed ones.
        {"0.00", 1234, "1234.00"},
        {"#,##0.00", -1234, "-1,234.00"},
        {"#,##0.00", 0.5, "0.50"},
        {"00000", 42, "00042"},
        {"0.0#", 1.5, "1.5"},
        {"0.0#", 1, "1.0"},
        {"#.##", 0.5, ".5"},
        {"#.##", 0, ""},
        {"#.##", 1234, "1234"},
        // Only the first section counts.
        {"0.00;(0.00)", -1, "-1.00"},
    };
    for (const auto& c : cases) {
        // to_string keeps six decimals, so 43936.5123381 appears in the trace as 43936.512338.
        SCOPED_TRACE(std::string(c.format) + " / " + std::to_string(c.value));
        EXPECT_EQ(formatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected));
    }
}

TEST(FormatDateTime, Patterns) {
    // Month 12 and minute 5 differ, so an "mm" taken for the wrong one shows in the result.
    const QDateTime t(QDate(2026, 12, 14), QTime(9, 5, 3, 7));
    // The one-digit month and day show the padding of "mm" against "m"; hour 14 shows that "hh"
    // counts to 24.
    const QDateTime jan(QDate(2026, 1, 5), QTime(14, 30, 0));
    struct Case {
        QDateTime time;
        const char* format;
        const char* expected;
    };
    // Only an hour standing before "mm" makes it the minute: "mm hh" starts with the month, 12,
    // although an hour follows.
    const Case cases[] = {
        {t, "yyyy年MM月dd日", "2026年12月14日"},
        {jan, "yyyy年MM月dd日", "2026年01月05日"},
        {t, "yyyy/mm/dd", "2026/12/14"},
        {jan, "yyyy/mm/dd", "2026/01/05"},
        {jan, "yy/m/d", "26/1/5"},
        {t, "hh:nn:ss", "09:05:03"},
        {t, "h:n:s", "9:5:3"},
        {jan, "hh:nn:ss", "14:30:00"},
        {t, "zzz", "007"},
        // m right after an hour is the minute; separators do not count.
        {t, "yyyy/mm/dd hh:mm", "2026/12/14 09:05"},
        {t, "hh:mm:ss", "09:05:03"},
        {t, "h m", "9 5"},
        {t, "mm hh", "12 09"},
        // Any other letter between them makes it the month again.
        {t, "hh dd mm", "09 14 12"},
        {t, "hh:nn/mm", "09:05/12"},
        // Letters are not case-sensitive.
        {t, "YYYY/MM/DD HH:NN", "2026/12/14 09:05"},
        // Quoted text is copied as it is; the quotes go.
        {t, "\"hh\"hh", "hh09"},
        {t, "'date' yyyy", "date 2026"},
        {t, "yyyy'", "2026"},
        {t, "ddd dddd", "月 月曜日"},
        {t, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(formatDateTime(QString::fromUtf8(c.format), c.time), QString::fromUtf8(c.expected));
    }
}

TEST(FormatDateTime, StatusBarDateNamesTheWeekday) {
    // The 13th and 14th are neighbours across the week's end. QDate numbers Monday 1 and Sunday 7,
    // so a name table counted from Sunday as 0 would go wrong on the 13th.
    const std::pair<QDate, const char*> cases[] = {
        {QDate(2026, 12, 14), "2026/12/14 (月曜日)"},
        {QDate(2026, 12, 13), "2026/12/13 (日曜日)"},
        {QDate(2019, 10, 1), "2019/10/01 (火曜日)"},
        {QDate(2020, 2, 29), "2020/02/29 (土曜日)"},
    };
    for (const auto& [date, expected] : cases)
        EXPECT_EQ(statusBarDate(date), QString::fromUtf8(expected));
}

} // namespace
