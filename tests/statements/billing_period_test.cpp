// The billing period: the months of a fiscal year for every kind of
// closing day, how they meet, and the payment date proposed.
#include "platform/day_number.h"
#include "statement_fixture.h"
#include "statements/billing_period.h"
#include "test_support.h"

using statement_fixture::dayText;
using statements::BillingPeriod;
using statements::closingDayOf;
using statements::monthPeriod;
using statements::paymentDate;

namespace {

int day(const char* yyyyMMdd) {
    return platform::dayNumber(QDate::fromString(QString::fromLatin1(yyyyMMdd), "yyyy/MM/dd"));
}

TEST(BillingPeriod, MonthsOfTheFiscalYearWithTheirPaymentDates) {
    const struct {
        const char* fiscalStart;
        const char* sime;
        int month;
        const char* start;
        const char* end;
        const char* payment;
    } cases[] = {
        {"2020/04/01", "31", 5, "2020/05/01", "2020/05/31", "2020/06/30"},
        {"2020/04/01", "20", 5, "2020/04/21", "2020/05/20", "2020/06/20"},
        // The fiscal year's first month starts in the year before.
        {"2020/04/01", "20", 4, "2020/03/21", "2020/04/20", "2020/05/20"},
        {"2020/04/01", "31", 3, "2021/03/01", "2021/03/31", "2021/04/30"},
        {"2020/04/01", "20", 3, "2021/02/21", "2021/03/20", "2021/04/20"},
        {"2020/04/01", "25", 1, "2020/12/26", "2021/01/25", "2021/02/25"},
        {"2020/04/01", "10", 4, "2020/03/11", "2020/04/10", "2020/05/10"},
        // No customer yet: the calendar month, paid a month after its end.
        {"2020/04/01", "", 6, "2020/06/01", "2020/06/30", "2020/07/30"},
        // Leap year: the day after 02/28 is 02/29.
        {"2023/04/01", "28", 3, "2024/02/29", "2024/03/28", "2024/04/28"},
        // A closing day of 28 in a common year bills 02/28 in February
        // and starts March on 03/01.
        {"2020/04/01", "28", 2, "2021/01/29", "2021/02/28", "2021/03/28"},
        {"2020/04/01", "28", 3, "2021/03/01", "2021/03/28", "2021/04/28"},
        {"2020/04/01", "1", 4, "2020/03/02", "2020/04/01", "2020/05/01"},
        // A fiscal year starting in January has its months in one year.
        {"2021/01/01", "15", 12, "2021/11/16", "2021/12/15", "2022/01/15"},
        {"2021/01/01", "31", 2, "2021/02/01", "2021/02/28", "2021/03/31"},
        // The end of the month after the period is its last day, 30 or 31.
        {"2020/04/01", "31", 1, "2021/01/01", "2021/01/31", "2021/02/28"},
    };
    for (const auto& c : cases) {
        const QDate start = QDate::fromString(c.fiscalStart, "yyyy/MM/dd");
        const BillingPeriod p = monthPeriod(start, c.month, closingDayOf(QString::fromLatin1(c.sime)));
        const QString what = QString("%1 sime %2 month %3").arg(c.fiscalStart, c.sime).arg(c.month);
        EXPECT_EQ(dayText(p.start), c.start) << what.toStdString();
        EXPECT_EQ(dayText(p.end), c.end) << what.toStdString();
        EXPECT_EQ(dayText(paymentDate(p, QString::fromLatin1(c.sime))), c.payment) << what.toStdString();
    }
}

// The twelve periods of a year follow each other day after day: none is
// skipped and none billed twice, in leap and common years, for every
// closing day, in the year shown and the years before it.
TEST(BillingPeriod, TwelveMonthsTileTheYearWithoutGapOrOverlap) {
    for (const char* fiscal :
         {"2019/04/01", "2020/04/01", "2023/04/01", "2024/01/01", "2021/10/01", "2023/03/01"}) {
        for (const int shift : {0, -1, -4}) {
            const QDate stored = QDate::fromString(fiscal, "yyyy/MM/dd");
            const QDate shown = statements::shownFiscalStart(stored, shift);
            ASSERT_EQ(shown, stored.addYears(shift));
            for (const int sime : {1, 10, 15, 20, 25, 28, 29, 30, 31}) {
                const QString what = QString("%1 shift %2 sime %3").arg(fiscal).arg(shift).arg(sime);
                int previousEnd = 0;
                for (int k = 0; k < 12; ++k) {
                    const int month = (shown.month() - 1 + k) % 12 + 1;
                    const BillingPeriod p = monthPeriod(shown, month, sime);
                    ASSERT_LE(p.start, p.end) << what.toStdString();
                    const QDate end = platform::dateFromDayNumber(p.end);
                    // Every period ends in its own month.
                    EXPECT_EQ(end.month(), month) << what.toStdString();
                    if (k == 0) {
                        const QDate first = platform::dateFromDayNumber(p.start);
                        if (sime == 31) {
                            EXPECT_EQ(first, shown) << what.toStdString();
                        } else {
                            const QDate before = shown.addMonths(-1);
                            EXPECT_EQ(first.addDays(-1), QDate(before.year(), before.month(),
                                                               std::min(sime, before.daysInMonth())))
                                << what.toStdString();
                        }
                    } else {
                        EXPECT_EQ(p.start, previousEnd + 1) << what.toStdString() << " month " << month;
                    }
                    previousEnd = p.end;
                }
                if (sime == 31) {
                    EXPECT_EQ(platform::dateFromDayNumber(previousEnd), shown.addYears(1).addDays(-1))
                        << what.toStdString();
                }
            }
        }
    }
}

TEST(BillingPeriod, ClosingDayTexts) {
    const struct {
        const char* text;
        int day;
    } cases[] = {{"", 31}, {"abc", 31}, {"0", 31},  {"-5", 31}, {"31", 31}, {"32", 31},
                 {"1", 1}, {"15", 15},  {"28", 28}, {"29", 29}, {"30", 30}};
    for (const auto& c : cases)
        EXPECT_EQ(closingDayOf(QString::fromLatin1(c.text)), c.day) << c.text;
}

TEST(BillingPeriod, PaymentDateRuleFollowsTheClosingDayTextExactly) {
    const BillingPeriod custom{day("2020/05/16"), day("2020/06/10")};
    // "31" counts from the start; any other text (even an empty one) from the end.
    EXPECT_EQ(dayText(paymentDate(custom, "31")), "2020/07/15");
    EXPECT_EQ(dayText(paymentDate(custom, "")), "2020/07/10");
    EXPECT_EQ(dayText(paymentDate(custom, "20")), "2020/07/10");
    // The day is held to the month's length.
    EXPECT_EQ(dayText(paymentDate({day("2021/01/01"), day("2021/01/31")}, "25")), "2021/02/28");
}

} // namespace
