// Mark-up pricing of one line: price = cost x rate, cut to the precision.
#include "slip/markup.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using slip::MarkupPrice;
using slip::markupPrice;

TEST(Markup, PricesByPrecision) {
    struct Case {
        const char* cost;
        const char* rate;
        const char* precision;
        const char* price;
    } cases[] = {
        {"800", "1.25", "", "1000"},
        // The price 135.795 has its two decimals cut, not rounded.
        {"123.45", "1.1", "", "135.79"},
        {"123.45", "1.1", "0", "135"},
        // The price 153.75 with its last digit zeroed gives 150, above the cost.
        {"123", "1.25", "1", "150"},
        // 100 is not above 123: the whole part stays.
        {"123", "1.25", "2", "153"},
        // Precision not below the length: the first digit stays, then 100.
        {"123", "1.25", "3", "153"},
        {"1000", "1.005", "1", "1005"},
        {"1000", "1.25", "2", "1200"},
        {"980", "1.3", "", "1274"},
        {"800", "1.25", "0", "1000"},
        // Eight-digit costs stay exact.
        {"12345678", "1.125", "3", "13888000"},
        {"-800", "1.25", "", "-1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cost) + " x " + c.rate + " / " + c.precision);
        const MarkupPrice p = markupPrice(c.cost, c.rate, c.precision);
        EXPECT_EQ(p.status, MarkupPrice::Priced);
        EXPECT_EQ(p.price, c.price);
    }
}

TEST(Markup, RowsWithoutCostAreLeftAlone) {
    for (const char* cost : {"", " "}) {
        const MarkupPrice p = markupPrice(cost, "1.25", "");
        EXPECT_EQ(p.status, MarkupPrice::Skipped) << cost;
        EXPECT_TRUE(p.price.isEmpty());
    }
}

TEST(Markup, TextsThatCannotBeConvertedFail) {
    struct Case {
        const char* cost;
        const char* rate;
        const char* precision;
        const char* error;
    } cases[] = {
        {"abc", "1.25", "", "'abc' is not a valid floating point value"},
        {"800", "x", "", "'x' is not a valid floating point value"},
        // Zeroing digits compares with the cost as a whole number.
        {"123.45", "1.1", "1", "'123.45' is not a valid integer value"},
        {"800", "1.25", "a", "'a' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        const MarkupPrice p = markupPrice(c.cost, c.rate, c.precision);
        EXPECT_EQ(p.status, MarkupPrice::Failed) << c.cost;
        EXPECT_EQ(p.error, c.error);
    }
}

} // namespace
