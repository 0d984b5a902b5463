/*
 * Runs the money arithmetic of a slip through tables of inputs and exact results: texts to amounts
 * and back, truncation, rounding, line products, percentages, tax and grouped figures. An amount
 * is a 64-bit count of ten-thousandths, so 12 is held as 120000. Calls that can warn run under a
 * ScriptedDialogs made beforehand, which lists the boxes shown as "title|text". How a failure
 * shows depends on the function: no value, an empty text, a zero with a notice, or the caller's
 * default.
 */
#include "slip/money.h"

#include "test_support.h"

#include <limits>

using slip::Money;
using testing_support::ScriptedDialogs;

namespace {

// ---- money text --------------------------------------------------------------

struct TextCase {
    const char* text;
    // Empty when the text must be refused.
    std::optional<Money> money;
};

TEST(MoneyText, ReadsPlainDecimalsAndRefusesEverythingElse) {
    // A text of 0.00015 is 1.5 ten-thousandths and goes to the even 2, while 0.00005 is 0.5 and
    // goes to 0; 0.000051 is past the half and gives 1. The range is symmetric: the lowest 64-bit
    // value is refused although it could be stored. Spaces around the number are dropped, a tab is
    // not.
    const TextCase cases[] = {
        {"12", 120000},
        {" -1.5 ", -15000},
        {"+3", 30000},
        {".5", 5000},
        {"5.", 50000},
        {"0", 0},
        {"-0", 0},
        {"1234.5678", 12345678},
        // Beyond four decimals: nearest, ties to even.
        {"0.00005", 0},
        {"0.00015", 2},
        {"0.000051", 1},
        {"-0.00015", -2},
        {"2.99999", 30000},
        {"922337203685477.5807", std::numeric_limits<qint64>::max()},
        {"-922337203685477.5807", -std::numeric_limits<qint64>::max()},
        {"922337203685477.5808", std::nullopt},
        {"-922337203685477.5808", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1,000", std::nullopt},
        {"1e3", std::nullopt},
        {"12a", std::nullopt},
        {"- 1", std::nullopt},
        {"--1", std::nullopt},
        {"0x10", std::nullopt},
        {"\xef\xbc\x91\xef\xbc\x92", std::nullopt}, // full-width 12
        {"\t5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slip::moneyFromText(QString::fromUtf8(c.text)), c.money) << c.text;
}

TEST(MoneyText, WritesTheShortestPlainDecimal) {
    // Writing covers one value more than reading: the lowest 64-bit amount has a text, yet
    // moneyFromText refuses that text. It needs its own row because its sign cannot simply be
    // flipped, as the positive counterpart does not fit 64 bits.
    const std::pair<Money, const char*> cases[] = {
        {12345000, "1234.5"},
        {-120000, "-12"},
        {0, "0"},
        {1, "0.0001"},
        {-5000, "-0.5"},
        {10000, "1"},
        {1234567890, "123456.789"},
        {std::numeric_limits<qint64>::max(), "922337203685477.5807"},
        {std::numeric_limits<qint64>::min(), "-922337203685477.5808"},
    };
    for (const auto& [money, text] : cases)
        EXPECT_EQ(slip::moneyToText(money), QString::fromLatin1(text)) << money;
}

TEST(MoneyText, FloatsGoToFourDecimalsTiesToEven) {
    EXPECT_EQ(slip::moneyFromFloat(1909.0909090909L), 19090909);
    // 1/32 and 3/32 are exact binary fractions lying on a half of the fourth decimal.
    EXPECT_EQ(slip::moneyFromFloat(0.03125L), 312);
    // Scaled by 10000 this is 937.5, which goes up to the even 938, while the 312.5 above goes
    // down to 312. The two together tell ties-to-even from both rounding half up and cutting.
    EXPECT_EQ(slip::moneyFromFloat(0.09375L), 938);
    EXPECT_EQ(slip::moneyFromFloat(-0.03125L), -312);
    EXPECT_EQ(slip::moneyFromFloat(-0.09375L), -938);
    EXPECT_EQ(slip::moneyFromFloat(-12.5L), -125000);
    // Scaled by 10000 this would be 1e19, beyond the 64-bit limit of about 9.22e18.
    EXPECT_EQ(slip::moneyFromFloat(1e15L), std::nullopt);
    EXPECT_EQ(slip::moneyFromFloat(std::numeric_limits<long double>::infinity()), std::nullopt);
    EXPECT_EQ(slip::moneyFromFloat(std::numeric_limits<long double>::quiet_NaN()), std::nullopt);
}

// ---- floating texts and fifteen-digit truncation ------------------------------

TEST(MoneyFloatText, PlainTextAndOneDecimalCutNeverUseExponents) {
    // The plain text keeps fifteen significant digits, so the sixteen-digit 1234567890123456 ends
    // in 460. The cut text drops whatever follows the first decimal: 99.95 gives 99.9, not 100.0.
    // It adds no decimal to a whole number, and it keeps the minus sign even when only -0.0 is
    // left.
    const struct {
        long double value;
        const char* plain;
        const char* cut;
    } cases[] = {
        {2.0L / 3 * 100, "66.6666666666667", "66.6"},
        {0.0000015L, "0.0000015", "0.0"},
        {-0.000001L, "-0.000001", "-0.0"},
        {0.09L, "0.09", "0.0"},
        {1e20L, "100000000000000000000", "100000000000000000000"},
        {-1e16L, "-10000000000000000", "-10000000000000000"},
        {1234567890123456.0L, "1234567890123460", "1234567890123460"},
        {99.95L, "99.95", "99.9"},
        {30.0L, "30", "30"},
        {0.0L, "0", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(slip::plainText15(c.value), QString::fromLatin1(c.plain)) << c.plain;
        EXPECT_EQ(slip::cutOneDecimal(c.value), QString::fromLatin1(c.cut)) << c.plain;
    }
    EXPECT_EQ(slip::plainText15(std::numeric_limits<long double>::infinity()), QString());
}

TEST(MoneyFloatText, FifteenDigitTruncationKeepsDecimalWholes) {
    // The product of 4.35 and 100 is 434.99999999999994 in binary; plain
    // truncation gives 434.
    const double product = 4.35 * 100;
    // Guards the premise: if the product were not below 435, the two truncations would agree and
    // the checks below would prove nothing.
    ASSERT_LT(product, 435.0);
    EXPECT_EQ(slip::truncWhole(product), 434);
    EXPECT_EQ(slip::truncFifteen(product), 435);
    EXPECT_EQ(slip::truncFifteen(-product), -435);
    // This value has sixteen nines and sevens in all, so at fifteen digits it becomes 80. The next
    // one has only twelve digits, survives unchanged and is cut to 79.
    EXPECT_EQ(slip::truncFifteen(79.99999999999999L), 80);
    EXPECT_EQ(slip::truncFifteen(79.9999999999L), 79);
    EXPECT_EQ(slip::truncFifteen(12.7L), 12);
    EXPECT_EQ(slip::truncFifteen(-12.7L), -12);
    EXPECT_EQ(slip::truncFifteen(1e19L), std::nullopt);
    EXPECT_EQ(slip::truncWhole(std::numeric_limits<long double>::quiet_NaN()), std::nullopt);
}

// ---- rounding primitives --------------------------------------------------------

TEST(MoneyRounding, RoundoffIsHalfAwayFromZero) {
    ScriptedDialogs dialogs;
    // The last two rows are the ends of the range: -2147483647.4 still rounds to a value that fits
    // 32 bits.
    const std::pair<long double, qint32> cases[] = {
        {0.5L, 1},
        {-0.5L, -1},
        {2.5L, 3},
        {-2.5L, -3},
        {2.4999L, 2},
        {-2.4999L, -2},
        {0.0L, 0},
        {2147483647.0L, 2147483647},
        {-2147483647.4L, -2147483647},
    };
    for (const auto& [x, r] : cases)
        EXPECT_EQ(slip::Roundoff(x), r) << static_cast<double>(x);
}

TEST(MoneyRounding, RoundoffBeyondItsRangeWarnsAndGivesZero) {
    // The first value lies exactly on a half and would round away from zero to 2147483648, one
    // more than 32 bits hold. The zero returned looks like a true zero result, so only the warning
    // tells them apart. A fresh dialog script for each value keeps the list at exactly one box.
    for (long double x : {2147483647.5L, -3e9L, 1e30L, std::numeric_limits<long double>::quiet_NaN()}) {
        ScriptedDialogs dialogs({6});
        EXPECT_EQ(slip::Roundoff(x), 0);
        EXPECT_EQ(dialogs.shown(), QStringList{"警告|四捨五入エラー"});
    }
}

TEST(MoneyRounding, CeilNewTaxRoundsAwayFromZero) {
    ScriptedDialogs dialogs;
    struct Case {
        long double x;
        Money rate;
        qint32 r;
    };
    // Any fraction moves the tax away from zero: 1234 at 8 percent is 98.72 and gives 99, and 1 at
    // 10 percent is 0.1 and gives 1. A tax that is already whole must stay, so 1000 at 8 percent
    // is 80 and no binary residue may lift it to 81.
    const Case cases[] = {
        {1234, slip::kRate8, 99},   {-1234, slip::kRate8, -99}, {1000, slip::kRate8, 80},
        {-1000, slip::kRate8, -80}, {10, slip::kRate5, 1},      {-10, slip::kRate5, -1},
        {0, slip::kRate10, 0},      {1, slip::kRate10, 1},      {-1, slip::kRate10, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slip::Ceil_New_TAX(c.x, c.rate), c.r) << static_cast<double>(c.x) << " " << c.rate;
}

TEST(MoneyRounding, CeilNewTaxBeyondItsRangeWarnsAndGivesZero) {
    ScriptedDialogs dialogs({6});
    // The tax would be 1e11, far beyond 32 bits.
    EXPECT_EQ(slip::Ceil_New_TAX(1e12L, slip::kRate10), 0);
    EXPECT_EQ(dialogs.shown(), QStringList{"警告|切り上げエラー"});
}

// ---- line product ---------------------------------------------------------------

struct ProductCase {
    const char* qty;
    const char* price;
    // Mode 0 cuts toward zero, 1 rounds up and 2 rounds to the nearest with halves away from zero.
    int hasuu;
    // Whether a result that rounds to zero is written as "0" or left empty.
    bool zeroPrn;
    const char* r;
};

TEST(MoneyKakezan, LineProductUnderEachRoundingMode) {
    ScriptedDialogs dialogs;
    // In mode 1 a positive quantity rounds toward plus infinity and a negative one toward minus
    // infinity. So 3 x -1.5 = -4.5 gives -4, and -3 x -1.5 = 4.5 gives 4. The last row shows that
    // cutting may pass 32 bits; the same product in modes 1 and 2 counts as an overflow in the
    // next test.
    const ProductCase cases[] = {
        {"3", "1.5", 0, false, "4"},
        {"3", "1.5", 1, false, "5"},
        {"3", "1.5", 2, false, "5"},
        {"-3", "1.5", 0, false, "-4"},
        {"-3", "1.5", 1, false, "-5"},
        {"-3", "1.5", 2, false, "-5"},
        // Round up follows the sign of the quantity, not of the product.
        {"3", "-1.5", 1, false, "-4"},
        {"-3", "-1.5", 1, false, "4"},
        {"1.5", "333", 0, false, "499"},
        {"1.5", "333", 1, false, "500"},
        {"1.5", "333", 2, false, "500"},
        {"2.5", "0.9", 2, false, "2"},
        {"-2.5", "0.9", 2, false, "-2"},
        // Zero results vanish unless zeros are printed.
        {"0.3", "1", 0, false, ""},
        {"0.3", "1", 2, false, ""},
        {"0.3", "1", 0, true, "0"},
        {"0.3", "1", 2, true, "0"},
        {"0.3", "1", 1, false, "1"},
        {"-0.5", "1", 0, false, ""},
        {"-0.5", "1", 0, true, "0"},
        {"-0.5", "1", 1, false, "-1"},
        {"-0.5", "1", 2, false, "-1"},
        // A whole product is taken as it is, whatever the mode and the zero rule.
        {"2", "3", 0, false, "6"},
        {"2", "3", 1, false, "6"},
        {"2", "3", 2, false, "6"},
        {"0.0", "5", 0, false, "0"},
        {"0.0", "5", 1, false, "0"},
        {"1.25", "2", 1, false, "3"},
        {"1.25", "4", 1, false, "5"},
        // The product's four decimals round ties to even before the whole test:
        // A product of 0.00005 becomes 0 (whole), 0.00015 stays fractional and
        // rounds up.
        {"0.0001", "0.5", 1, false, "0"},
        {"0.0003", "0.5", 1, false, "1"},
        {"0.0003", "0.5", 0, false, ""},
        // A lone "-" on either side: nothing, and no notice.
        {"-", "5", 0, true, ""},
        {"5", "-", 2, true, ""},
        // Modes beyond the three leave the result empty.
        {"3", "1.5", 3, true, ""},
        {" 3 ", "1.5", 0, false, "4"},
        {"3000000000.5", "1", 0, false, "3000000000"},
    };
    for (const auto& c : cases) {
        const auto res =
            slip::KAKEZAN(QString::fromLatin1(c.qty), QString::fromLatin1(c.price), c.hasuu, c.zeroPrn);
        EXPECT_EQ(res.r, QString::fromLatin1(c.r))
            << c.qty << " x " << c.price << " mode " << c.hasuu << " zeroPrn " << c.zeroPrn;
        EXPECT_FALSE(res.overflow) << c.qty << " x " << c.price;
    }
}

TEST(MoneyKakezan, OverflowAndBadNumbersClearTheEditorsThenBeepAndWarn) {
    struct Case {
        const char* qty;
        const char* price;
        int hasuu;
    };
    // The first product is about 1e21, while an amount ends near 9.2e14. A lone "." is an error
    // here, unlike the lone "-", which only leaves the result empty.
    const Case cases[] = {
        {"999999999999", "999999999", 0}, // beyond the money form
        {"1.2.3", "5", 0},                // no number
        {".", "5", 2},
        {"5", "1,000", 0},
        {"3000000000.5", "1", 1}, // rounded result beyond 32 bits
        {"3000000000.5", "1", 2},
    };
    for (const auto& c : cases) {
        ScriptedDialogs dialogs({6});
        int cleared = 0;
        // Starts at -1, a count no list can have, so a callback that never ran cannot pass for one
        // that ran before the notice.
        qsizetype boxesWhenCleared = -1;
        const auto res =
            slip::KAKEZAN(QString::fromLatin1(c.qty), QString::fromLatin1(c.price), c.hasuu, true, [&]() {
                // Runs inside KAKEZAN. The number of boxes is noted at that moment, since
                // afterwards the order of clearing and warning could no longer be seen.
                ++cleared;
                boxesWhenCleared = dialogs.shown().size();
            });
        // An overflow leaves the result empty too, even with zeros printed, so callers need the
        // flag to tell it from a blank line.
        EXPECT_TRUE(res.overflow) << c.qty;
        EXPECT_EQ(res.r, QString()) << c.qty;
        EXPECT_EQ(cleared, 1) << c.qty;
        EXPECT_EQ(boxesWhenCleared, 0) << "the cells are cleared before the notice";
        EXPECT_EQ(dialogs.shown(), QStringList{"確認|桁オーバーです。"}) << c.qty;
    }
}

// ---- ratio, numeric test, parser ----------------------------------------------

TEST(MoneyWarizan, PercentageWithOneDecimalCut) {
    // The result is a / b x 100, given only from 0.09 up to 999.9: 9 / 10000 is 0.09 and prints as
    // 0.0, 8 / 10000 would be too small, and 999.95 is already too large. A whole percentage has
    // no decimal, but one that was cut keeps it: 30 / 100 gives 30, while 1909 / 2727 = 70.003
    // gives 70.0. Only the quotient's sign counts, so two negatives give a ratio.
    const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
        {{"1", "3"}, "33.3"},
        {{"2", "3"}, "66.6"},
        {{"30", "100"}, "30"},
        {{"1909", "2727"}, "70.0"},
        {{"627", "2727"}, "22.9"},
        {{"2100", "3000"}, "70"},
        {{"0.1", "100"}, "0.1"},
        {{"9998", "1000"}, "999.8"},
        // The bounds hold on the fifteen-digit value: both of these are a
        // hair beyond their bound in binary.
        {{"9", "10000"}, "0.0"},
        {{"0.0009", "1"}, "0.0"},
        {{"2509.749", "251"}, "999.9"},
        {{"9999", "1000"}, "999.9"},
        {{"0.0899999999999", "100"}, ""},
        {{"99995", "10000"}, ""},
        {{"10000", "1000"}, ""},
        {{"1", "100000000"}, ""},
        {{"0", "5"}, ""},
        {{"-9", "10000"}, ""},
        {{"-1", "-3"}, "33.3"},
        {{"1", " 3 "}, "33.3"},
        {{"1", "\t3\r\n"}, "33.3"},
        {{"0.05", "100"}, ""},
        {{"0.08", "100"}, ""},
        {{"1000", "100"}, ""},
        {{"5", " 0 "}, ""},
        {{"5", "0"}, ""},
        {{"5", "0.0"}, ""},
        {{"", "5"}, ""},
        {{"5", ""}, ""},
        {{"5", "   "}, ""},
        {{"-1", "3"}, ""},
        {{"1", "-3"}, ""},
        {{"abc", "3"}, ""},
        {{"1", "x"}, ""},
        {{"1", "\xe3\x80\x80"
               "3"},
         ""}, // a full-width space is not trimmed
    };
    for (const auto& [ab, r] : cases)
        EXPECT_EQ(slip::WARIZAN(QString::fromUtf8(ab.first), QString::fromUtf8(ab.second)),
                  QString::fromLatin1(r))
            << ab.first << " / " << ab.second;
}

// The rates of totals, on the slip and in the tallies: rounded to one
// decimal, where the line ratios are cut.
TEST(MoneyRates, TotalsRoundToOneDecimal) {
    const auto yen = [](qint64 v) { return slip::moneyFromWhole(v); };
    const struct {
        Money part, whole;
        // The percentage times ten, so 618 means 61.8. It is empty when the whole is zero or the
        // ratio is too large for 64 bits.
        std::optional<qint64> tenths;
        const char* text;  // of the tenths
        const char* tally; // the cell of a tally row
    } cases[] = {
        {yen(5000), yen(10000), 500, "50", "50"},
        {yen(4167), yen(7500), 556, "55.6", "55.6"},
        {yen(4500), yen(8100), 556, "55.6", "55.6"},
        // A ratio of 61.75 lies exactly on the half: away from zero, on screen and
        // paper alike.
        {yen(2470), yen(4000), 618, "61.8", "61.8"},
        {yen(1), yen(3), 333, "33.3", "33.3"},
        {yen(2), yen(3), 667, "66.7", "66.7"},
        // A ratio of 0.15 is a hair below in binary, but not on its fifteen digits.
        {yen(15), yen(10000), 2, "0.2", "0.2"},
        {yen(-2470), yen(4000), -618, "-61.8", ""},
        {yen(-1), yen(200), -5, "-0.5", ""},
        {yen(1), yen(100000000), 0, "0", ""},
        // The tally's bounds are those of the line ratios, on the exact ratio.
        {yen(9), yen(10000), 1, "0.1", "0.1"},
        {yen(8), yen(10000), 1, "0.1", ""},
        {yen(9999), yen(1000), 9999, "999.9", "999.9"},
        {yen(99995), yen(10000), 10000, "1000", ""},
        {0, yen(400), 0, "0", ""},
        {yen(100), 0, std::nullopt, "", ""},
        {std::numeric_limits<Money>::max(), 1, std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 / %2").arg(c.part).arg(c.whole).toStdString());
        EXPECT_EQ(slip::rateTenths(c.part, c.whole), c.tenths);
        // Only an existing value may be dereferenced; the tally below is checked in either case,
        // as it gives an empty text itself.
        if (c.tenths) {
            EXPECT_EQ(slip::tenthsText(*c.tenths), QString::fromLatin1(c.text));
        }
        // The tally tests its bounds before rounding. Both 0.09 and 0.08 round to 0.1, but only
        // the first is shown, and 999.95 is left blank instead of appearing as 1000.
        EXPECT_EQ(slip::tallyRate(c.part, c.whole), QString::fromLatin1(c.tally));
    }
    // What the grids and the sheets show of a rate.
    EXPECT_EQ(slip::percentText(50), "50.0%");
    EXPECT_EQ(slip::percentText(55.6), "55.6%");
    EXPECT_EQ(slip::percentText(61.75), "61.8%");
    EXPECT_EQ(slip::percentText(0.1), "0.1%");
    EXPECT_EQ(slip::percentText(999.9), "999.9%");
}

TEST(MoneyMojitokazu, NumericTextTest) {
    // Looks at the characters only: digits and points, with a minus allowed in front. Passing does
    // not mean the text is a number, for ".", "-" and "1.2.3" pass here and are refused by
    // moneyFromText. The reverse holds too, as "+3" can be converted but fails this test.
    const std::pair<const char*, bool> cases[] = {
        {"12", true},    {"-1.5", true},
        {".", true},     {"-", true},
        {"1.2.3", true}, {"0", true},
        {"", false},     {"1-2", false},
        {"12a", false},  {"a12", false},
        {" 12", false},  {"+1", false},
        {"--1", false},  {"1,000", false},
        {"1e3", false},  {"\xef\xbc\x91\xef\xbc\x92", false}, // full-width digits
    };
    for (const auto& [s, ok] : cases)
        EXPECT_EQ(slip::MOJITOKAZU(QString::fromUtf8(s)), ok) << s;
}

TEST(MoneyStrToFloat, ReadsDecimalFloatsOrGivesTheDefault) {
    // None of the readable texts has the value -9, so that result can only be the default. Unlike
    // the money reader this one takes exponents, but an exponent without digits, as in "1e+",
    // spoils the whole text.
    const std::pair<const char*, long double> cases[] = {
        {" 1.5 ", 1.5L},
        {"1e3", 1000.0L},
        {"-2.5E-1", -0.25L},
        {"+7", 7.0L},
        {".5", 0.5L},
        {"5.", 5.0L},
        {"-0", 0.0L},
        {"abc", -9.0L},
        {"1,000", -9.0L},
        {"", -9.0L},
        {"inf", -9.0L},
        {"nan", -9.0L},
        {"0x10", -9.0L},
        {".", -9.0L},
        {"1e", -9.0L},
        {"1e+", -9.0L},
        {"- 1", -9.0L},
        {"1 2", -9.0L},
        {"\xef\xbc\x91", -9.0L},
    };
    for (const auto& [s, v] : cases)
        EXPECT_EQ(slip::StrToFloatDefLocal(QString::fromUtf8(s), -9.0L), v) << s;
}

// ---- tax of an amount, grouping -------------------------------------------------

TEST(MoneyZeikin2, TaxAtTheSlipRateUnderEachMode) {
    ScriptedDialogs dialogs;
    struct Case {
        qint64 amount;
        Money rate;
        int hasuu;
        qint64 tax;
    };
    // The tax on 1230 at 8 percent is 98.4: cut it is 98, rounded up 99, to the nearest 98.
    // Negative amounts mirror this, so rounding up gives -99. A mode beyond the three yields no
    // tax at all.
    const Case cases[] = {
        {1000, slip::kRate8, 0, 80},   {1000, slip::kRate8, 1, 80},   {1000, slip::kRate8, 2, 80},
        {1230, slip::kRate8, 0, 98},   {1230, slip::kRate8, 1, 99},   {1230, slip::kRate8, 2, 98},
        {1234, slip::kRate8, 2, 99},   {-1230, slip::kRate8, 0, -98}, {-1230, slip::kRate8, 1, -99},
        {-1230, slip::kRate8, 2, -98}, {-1234, slip::kRate8, 2, -99}, {10, slip::kRate5, 2, 1},
        {-10, slip::kRate5, 2, -1},    {1230, slip::kRate8, 3, 0},    {435, slip::kRate10, 0, 43},
    };
    // The table is in whole yen, so both the amount and the expected tax are scaled to
    // ten-thousandths here.
    for (const auto& c : cases)
        EXPECT_EQ(slip::ZEIKIN2(slip::moneyFromWhole(c.amount), c.rate, c.hasuu), slip::moneyFromWhole(c.tax))
            << c.amount << " mode " << c.hasuu;
}

TEST(MoneyGrouping, DigitGroupingWithoutDecimalsAndTheMarkForNegatives) {
    // Halves go away from zero, so 2.5 shows as 3 and -2.5 as ▲3. The mark depends on the rounded
    // figure: -0.4 becomes a plain 0. The largest amount rounds up to ...478, although adding half
    // a yen to it as a 64-bit amount would overflow.
    const std::pair<Money, const char*> cases[] = {
        {slip::moneyFromWhole(1234567), "1,234,567"},
        {0, "0"},
        {slip::moneyFromWhole(-1234), "▲1,234"},
        {slip::moneyFromWhole(999), "999"},
        {slip::moneyFromWhole(1000), "1,000"},
        {slip::moneyFromWhole(-100000), "▲100,000"},
        {25000, "3"},
        {-25000, "▲3"},
        {24999, "2"},
        {-4000, "0"},
        {std::numeric_limits<qint64>::max(), "922,337,203,685,478"},
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ(slip::formatGrouped(v), QString::fromUtf8(text)) << v;
}

TEST(MoneyGrouping, DecimalFiguresMarkNegativesAndKeepTheirDecimals) {
    const struct {
        double value;
        // The most decimals to show, not a fixed number: -2.5 with 3 stays ▲2.5 without trailing
        // zeros, and 1.126 with 2 is rounded to 1.13.
        int decimals;
        const char* text;
    } cases[] = {
        {-2.5, 3, "▲2.5"}, {1234.5, 2, "1,234.5"}, {-1234567.125, 3, "▲1,234,567.125"}, {-0.0, 2, "▲0"},
        {0, 2, "0"},       {1.126, 2, "1.13"},     {-95000000, 2, "▲95,000,000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slip::formatDecimal(c.value, c.decimals), QString::fromUtf8(c.text)) << c.value;
}

} // namespace
