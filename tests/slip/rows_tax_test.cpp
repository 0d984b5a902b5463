/*
 * Checks that the tax rowsTax finds for a range of slip rows agrees with what Keisan finds for the
 * whole slip. The parameterized test builds a table of marks, quantities and prices, lets Keisan
 * write the line amounts into it and then asks rowsTax about the same rows. The other tests fill
 * the amount cells directly and check the split by rate, the bounds of the range and the exception
 * for an amount that is not a number.
 */
#include "slip/rows_tax.h"

#include "platform/day_number.h"
#include "slip/subtotals.h"
#include "test_support.h"

#include <stdexcept>
#include <vector>

using slip::Money;
using slip::moneyFromWhole;
using slip::SlipCells;

namespace {

struct Line {
    QString mark, qty, price;
};

// Row 0 stays unset and line i goes to row i + 1, hence one row more than there are lines. The
// amount cells are left empty for Keisan to fill.
slip::SlipTable table(const std::vector<Line>& lines) {
    slip::SlipTable t(12, int(lines.size()) + 1);
    for (int i = 0; i < int(lines.size()); ++i) {
        t.setCell(SlipCells::hikazei, i + 1, lines[i].mark);
        t.setCell(SlipCells::skazu, i + 1, lines[i].qty);
        t.setCell(SlipCells::tanka, i + 1, lines[i].price);
    }
    return t;
}

struct WholeSlipCase {
    const char* name;
    int year;
    int rateIndex;
    int taxMode;
    int hasuu;
    std::vector<Line> lines;
};
// GoogleTest finds this through the argument's type and prints the name of a failing case instead
// of the raw bytes of the struct.
void PrintTo(const WholeSlipCase& c, std::ostream* os) {
    *os << c.name;
}

class RowsTaxWholeSlip : public testing::TestWithParam<WholeSlipCase> {};

// One row group covering the whole slip must print what the computation shows.
TEST_P(RowsTaxWholeSlip, EqualsTheSlipComputation) {
    const WholeSlipCase& c = GetParam();
    slip::SlipTable t = table(c.lines);
    slip::KeisanSettings s;
    s.date = platform::dayNumber(QDate(c.year, 6, 1));
    s.rateIndex = c.rateIndex;
    s.zeiritu = slip::rateOfIndex(c.rateIndex);
    s.zeikomiRitu = slip::multiplierOfIndex(c.rateIndex);
    s.taxMode = c.taxMode;
    s.hasuu = c.hasuu;
    slip::SlipTotals totals;
    testing_support::ScriptedDialogs none;
    // Has to run before rowsTax: it writes the amounts that rowsTax adds up, and on the slips
    // below 10 % it also drops the mark 8, so both sides tax those lines at the slip's rate.
    slip::Keisan(t, s, totals);

    const slip::RowsTax r = slip::rowsTax(t, 1, t.rowCount() - 1, c.rateIndex, c.taxMode, c.hasuu);
    EXPECT_EQ(r.total, totals.KINGAKU_KEI);
    EXPECT_EQ(r.tax, totals.ZEI_KEI);
    // Under internal tax r.total already holds the tax, so adding r.tax to it would count the tax
    // twice.
    if (c.taxMode == slip::kSotozei) {
        EXPECT_EQ(slip::formatGrouped(r.tax), slip::ZEIKIN(totals));
        EXPECT_EQ(slip::formatGrouped(r.total + r.tax), slip::KOMI(totals));
    }
}

// At 10 % the unmarked lines give 5,997 + 91 = 6,088 with a tax of 608.8, and the reduced ones
// 1,887 with 150.96. Both have a fraction, so cutting (758) and rounding up (760) differ.
const std::vector<Line> kMixed = {
    {"", "3", "1999"}, {"8", "2", "777"}, {"1", "1", "5000"}, {"8", "1", "333"}, {"", "7", "13"}};
const std::vector<Line> kReturns = {{"", "-3", "1999"}, {"8", "-2", "777"}, {"1", "-1", "5000"}};

INSTANTIATE_TEST_SUITE_P(
    Cases, RowsTaxWholeSlip,
    testing::Values(WholeSlipCase{"external_mixed_cut", 2021, 2, slip::kSotozei, slip::kKirisute, kMixed},
                    WholeSlipCase{"external_mixed_up", 2021, 2, slip::kSotozei, slip::kKiriage, kMixed},
                    WholeSlipCase{"external_mixed_half", 2021, 2, slip::kSotozei, slip::kSisyagonyu, kMixed},
                    WholeSlipCase{"internal_mixed", 2021, 2, slip::kUtizei, slip::kKirisute, kMixed},
                    WholeSlipCase{"non_taxable", 2021, 2, slip::kHikazeiMode, slip::kKirisute, kMixed},
                    WholeSlipCase{"external_returns", 2021, 2, slip::kSotozei, slip::kKiriage, kReturns},
                    WholeSlipCase{"internal_returns", 2021, 2, slip::kUtizei, slip::kKirisute, kReturns},
                    WholeSlipCase{"eight_percent_slip", 2016, 1, slip::kSotozei, slip::kKirisute, kMixed},
                    WholeSlipCase{"five_percent_internal", 2012, 0, slip::kUtizei, slip::kKirisute, kReturns},
                    WholeSlipCase{"five_percent_external",
                                  2012,
                                  0,
                                  slip::kSotozei,
                                  slip::kKiriage,
                                  {{"", "3", "1999"}, {"1", "1", "5000"}}}),
    [](const testing::TestParamInfo<WholeSlipCase>& info) { return std::string(info.param.name); });

// Each group is taxed by its own lines: a reduced-rate line never pays the
// standard rate, and the group outside the range does not count.
TEST(RowsTax, GroupTaxesItsOwnLinesPerRate) {
    slip::SlipTable t(12, 8);
    const struct {
        int row;
        const char* mark;
        const char* amount;
    } cells[] = {{1, "", "11000"}, {2, "8", "10800"}, {3, "1", "500"}, {6, "", "99999"}, {7, "8", "-1080"}};
    for (const auto& c : cells) {
        t.setCell(SlipCells::hikazei, c.row, c.mark);
        t.setCell(SlipCells::skin, c.row, c.amount);
    }
    const auto internal = slip::rowsTax(t, 1, 5, 2, slip::kUtizei, slip::kKirisute);
    EXPECT_EQ(internal.total, moneyFromWhole(22300));
    EXPECT_EQ(internal.taxable, moneyFromWhole(21800));
    EXPECT_EQ(internal.tax, moneyFromWhole(1000 + 800));

    const auto external = slip::rowsTax(t, 1, 5, 2, slip::kSotozei, slip::kKirisute);
    EXPECT_EQ(external.tax, moneyFromWhole(1100 + 864));

    // A return line at the reduced rate carries its sign into its bucket.
    const auto returns = slip::rowsTax(t, 7, 11, 2, slip::kUtizei, slip::kKirisute);
    EXPECT_EQ(returns.total, moneyFromWhole(-1080));
    EXPECT_EQ(returns.tax, moneyFromWhole(-80));
}

TEST(RowsTax, AmountThatIsNoNumberThrows) {
    slip::SlipTable t(12, 3);
    t.setCell(SlipCells::skin, 1, "100");
    t.setCell(SlipCells::skin, 2, "12a");
    EXPECT_THROW(slip::rowsTax(t, 1, 2, 2, slip::kSotozei, slip::kKirisute), std::invalid_argument);
    // The bad cell in row 2 lies outside this range and is not parsed.
    EXPECT_NO_THROW(slip::rowsTax(t, 1, 1, 2, slip::kSotozei, slip::kKirisute));
}

} // namespace
