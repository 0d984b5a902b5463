/*
 * Pins down what Keisan does with a slip held in memory: the cells it rewrites, the totals it
 * fills and the run result it returns. A typical test fills a MemorySlip with lines, scripts one
 * answer for each message box it expects, builds the settings through slip() and then reads back
 * all three. Some tests prefill the totals or pass them to a second run, which shows what a run
 * clears, keeps or marks as not whole. The last two tests leave Keisan out and check the
 * purchase-order amount and the total texts on their own.
 */
#include "slip/slip_compute.h"

#include "platform/day_number.h"
#include "slip/memory_slip.h"
#include "test_support.h"

#include <vector>

using slip::Money;
using slip::moneyFromWhole;
using slip::SlipCells;
using testing_support::ScriptedDialogs;

namespace {

using memory_slip::Line;
using memory_slip::MemorySlip;

int day(int y, int m, int d) {
    return platform::dayNumber(QDate(y, m, d));
}

// Shares its name with the namespace. That works because a name in front of :: is looked up
// without regard to functions, while a plain slip(...) finds this one first. A test that names no
// tax mode or rounding mode gets external tax with fractions cut off.
slip::KeisanSettings slip(int date, int rateIndex, int taxMode = slip::kSotozei,
                          int hasuu = slip::kKirisute) {
    return memory_slip::settingsOf(date, rateIndex, taxMode, hasuu);
}

Money yen(qint64 v) {
    return moneyFromWhole(v);
}

// Lies after 2019-10-01, so rate index 2 is kept as it is and no date rule shows a box.
const int kJan2020 = day(2020, 1, 10);

// 1000 standard, 500 reduced, 200 non-taxable.
std::vector<Line> mixedLines() {
    // The fields are mark, quantity, unit price and unit cost. An empty mark takes the slip's own
    // rate, 8 the reduced rate and 1 no tax.
    return {{"", "1", "1000", ""}, {"8", "1", "500", ""}, {"1", "1", "200", ""}};
}

// The constants are plain day numbers, so they have to stay in step with the origin from which
// dayNumber counts.
TEST(KeisanDates, ThresholdsAreTheRateDays) {
    EXPECT_EQ(slip::kRate8From, day(2014, 4, 1));
    EXPECT_EQ(slip::kRate10From, day(2019, 10, 1));
}

// ---- mixed rates -------------------------------------------------------------

TEST(KeisanMixedRate, ExternalTaxPerRateOnATenPercentSlip) {
    ScriptedDialogs dialogs; // a 10 % slip with reduced lines is not "abnormal"
    MemorySlip cells(mixedLines());
    slip::SlipTotals t;
    const auto run = slip::Keisan(cells, slip(kJan2020, 2), t);

    EXPECT_EQ(cells.cell(SlipCells::skin, 1), "1000");
    EXPECT_EQ(cells.cell(SlipCells::skin, 2), "500");
    EXPECT_EQ(cells.cell(SlipCells::skin, 3), "200");
    EXPECT_EQ(t.KINGAKU_KEI, yen(1700));
    EXPECT_EQ(t.KAZEI10, yen(1000));
    EXPECT_EQ(t.KAZEI8, yen(500));
    EXPECT_EQ(t.KAZEI5, 0);
    EXPECT_EQ(t.TAX10, yen(100));
    EXPECT_EQ(t.TAX8, yen(40));
    EXPECT_EQ(t.TAX5, 0);
    EXPECT_EQ(t.ZEI_KEI, yen(140));
    // Under external tax the amounts hold no tax, so the total without tax equals the plain total
    // of 1,700. KAZEI_NUKI_KEI below stays 0 here; the internal-tax run is the one that fills it.
    EXPECT_EQ(t.ZEINUKI_KEI, yen(1700));
    EXPECT_EQ(t.KAZEI_NUKI_KEI, 0);
    EXPECT_EQ(t.GENKA_KEI, 0);
    EXPECT_EQ(t.TOTALKIN, "\\1,700 ");
    EXPECT_TRUE(t.totalsValid);
    EXPECT_EQ(t.panels[2], "消費税 = 140");
    EXPECT_EQ(t.panels[3], "税込合計 = 1,840");
    EXPECT_EQ(t.panels[4], "原価計 = 0");
    EXPECT_EQ(t.panels[5], "粗利計 = 1,700");
    EXPECT_EQ(t.panels[6], "原価率 = 0%");
    // The texts for the tax per rate come back only in the run's panelsInRun. The same entries of
    // the totals are empty once the run is over.
    EXPECT_EQ(t.panels[7], "");
    EXPECT_EQ(t.panels[8], "");
    EXPECT_TRUE(run.reduced);
    EXPECT_EQ(run.statusLayout, 1);
    EXPECT_EQ(run.panelsInRun[7], "税(10%) = 100");
    EXPECT_EQ(run.panelsInRun[8], "税(8%) = 40");
    EXPECT_EQ(run.panelsInRun[3], "税込合計 = 1,840");
    EXPECT_FALSE(run.rateCorrected);
    EXPECT_FALSE(run.stoppedOnFivePercent);
}

TEST(KeisanMixedRate, InternalTaxIgnoresTheRoundingMode) {
    // Neither tax is whole: 1000 - 909.09 leaves 90.9 and 500 - 462.96 leaves 37.04. Rounding up
    // would give 91 and 38, so identical results in all three modes prove that the internal tax is
    // cut whatever hasuu says.
    for (int hasuu : {0, 1, 2}) {
        ScriptedDialogs dialogs;
        MemorySlip cells(mixedLines());
        slip::SlipTotals t;
        const auto run = slip::Keisan(cells, slip(kJan2020, 2, slip::kUtizei, hasuu), t);
        SCOPED_TRACE(hasuu);
        EXPECT_EQ(t.KINGAKU_KEI, yen(1700));
        EXPECT_EQ(t.TAX10, yen(90)); // Trunc(1000 - 1000 / 1.10)
        EXPECT_EQ(t.TAX8, yen(37));  // Trunc(500 - 500 / 1.08)
        EXPECT_EQ(t.ZEI_KEI, yen(127));
        // Under internal tax a base is the amount less its own cut tax: 1000 - 90 = 910 and 500 -
        // 37 = 463. Together they make 1,373, and the non-taxable 200 brings ZEINUKI_KEI to 1,573.
        EXPECT_EQ(t.KAZEI10, yen(910));
        EXPECT_EQ(t.KAZEI8, yen(463));
        EXPECT_EQ(t.KAZEI_NUKI_KEI, yen(1373));
        EXPECT_EQ(t.ZEINUKI_KEI, yen(1573));
        EXPECT_EQ(t.TOTALKIN, "\\1,700 ");
        EXPECT_EQ(t.panels[2], "消費税 = 127");
        EXPECT_EQ(t.panels[3], "税抜合計 = 1,573");
        EXPECT_EQ(run.panelsInRun[7], "税(10%) = 90");
        EXPECT_EQ(run.panelsInRun[8], "税(8%) = 37");
        EXPECT_EQ(run.statusLayout, 1);
    }
}

TEST(KeisanMixedRate, ExternalTaxRoundsEachRateByMode) {
    // 1005 at 10 % = 100.5 and 505 at 8 % = 40.4, and their negatives.
    struct Case {
        int sign;
        int hasuu;
        qint64 tax10, tax8;
    };
    // Mode 0 drops the fraction, mode 1 moves any fraction away from zero and mode 2 does so from
    // one half up. Negative taxes mirror the positive ones: -100.5 becomes -101 in modes 1 and 2,
    // while -40.4 becomes -41 only in mode 1.
    const Case cases[] = {
        {1, 0, 100, 40},    {1, 1, 101, 41},    {1, 2, 101, 40},
        {-1, 0, -100, -40}, {-1, 1, -101, -41}, {-1, 2, -101, -40},
    };
    for (const auto& c : cases) {
        ScriptedDialogs dialogs;
        const QString q = c.sign < 0 ? "-1" : "1";
        MemorySlip cells({{"", q, "1005", ""}, {"8", q, "505", ""}});
        slip::SlipTotals t;
        slip::Keisan(cells, slip(kJan2020, 2, slip::kSotozei, c.hasuu), t);
        SCOPED_TRACE(QString("sign %1 mode %2").arg(c.sign).arg(c.hasuu).toStdString());
        EXPECT_EQ(t.TAX10, yen(c.tax10));
        EXPECT_EQ(t.TAX8, yen(c.tax8));
        // The total is the sum of the rounded taxes. In mode 1 that is 101 + 41 = 142, whereas
        // rounding the joint 140.9 once would give 141.
        EXPECT_EQ(t.ZEI_KEI, yen(c.tax10 + c.tax8));
        EXPECT_EQ(t.KINGAKU_KEI, yen(c.sign * 1510));
        EXPECT_EQ(t.panels[3], "税込合計 = " + slip::formatGrouped(yen(c.sign * 1510 + c.tax10 + c.tax8)));
    }
}

// ---- rounding of the tax ------------------------------------------------------

TEST(KeisanRounding, FivePercentOfTenUnderEachMode) {
    struct Case {
        const char* qty;
        int hasuu;
        qint64 tax;
    };
    // The tax is 10 * 5 % = 0.5, exactly on the half: mode 0 cuts it to 0, and modes 1 and 2 both
    // take it to 1, or to -1 for a return.
    const Case cases[] = {
        {"1", 0, 0}, {"1", 1, 1}, {"1", 2, 1}, {"-1", 0, 0}, {"-1", 1, -1}, {"-1", 2, -1},
    };
    for (const auto& c : cases) {
        ScriptedDialogs dialogs;
        MemorySlip cells({{"", c.qty, "10", ""}});
        slip::SlipTotals t;
        const auto run = slip::Keisan(cells, slip(day(2013, 6, 1), 0, slip::kSotozei, c.hasuu), t);
        SCOPED_TRACE(QString("%1 mode %2").arg(c.qty).arg(c.hasuu).toStdString());
        EXPECT_EQ(t.KAZEI5, c.qty[0] == '-' ? yen(-10) : yen(10));
        EXPECT_EQ(t.TAX5, yen(c.tax));
        EXPECT_EQ(t.ZEI_KEI, yen(c.tax));
        EXPECT_EQ(run.statusLayout, 0);
    }
}

// The tax comes out at exactly 80. Cutting must not turn it into 79, as it would if the product
// were computed a hair too small.
TEST(KeisanRounding, EightPercentOfThousandTruncatesToEighty) {
    ScriptedDialogs dialogs;
    MemorySlip cells({{"", "4", "250", ""}});
    slip::SlipTotals t;
    slip::Keisan(cells, slip(day(2015, 5, 1), 1), t);
    EXPECT_EQ(t.KAZEI8, yen(1000));
    EXPECT_EQ(t.TAX8, yen(80));
    EXPECT_EQ(t.panels[3], "税込合計 = 1,080");
}

TEST(KeisanRounding, DecimalQuantitiesFollowTheMode) {
    // 1.5 * 333 is 499.5, so the rounding mode applies to the line amount as well as to the tax.
    // The total then adds the rounded amount and not the 499.5.
    const std::pair<int, const char*> cases[] = {{0, "499"}, {1, "500"}, {2, "500"}};
    for (const auto& [hasuu, amount] : cases) {
        ScriptedDialogs dialogs;
        MemorySlip cells({{"", "1.5", "333", "100.25"}});
        slip::SlipTotals t;
        slip::Keisan(cells, slip(kJan2020, 2, slip::kSotozei, hasuu), t);
        EXPECT_EQ(cells.cell(SlipCells::skin, 1), amount) << hasuu;
        EXPECT_EQ(t.KINGAKU_KEI, slip::moneyFromText(amount)) << hasuu;
    }
}

// ---- tax marks and the date rules -------------------------------------------

TEST(KeisanTaxMarks, EightPercentSlipOfTheTenPercentEraIsReducedThroughout) {
    ScriptedDialogs dialogs;
    MemorySlip cells(
        {{"", "2", "100", ""}, {"1", "1", "50", ""}, {"", "", "", ""}, {"8", "", "", ""}, {"", "3", "", ""}});
    slip::SlipTotals t;
    const auto run = slip::Keisan(cells, slip(day(2019, 10, 1), 1), t);
    const QStringList marks = {cells.cell(SlipCells::hikazei, 1), cells.cell(SlipCells::hikazei, 2),
                               cells.cell(SlipCells::hikazei, 3), cells.cell(SlipCells::hikazei, 4),
                               cells.cell(SlipCells::hikazei, 5)};
    EXPECT_EQ(marks, QStringList({"8", "1", "", "", "8"}));
    EXPECT_EQ(t.KAZEI8, yen(200));
    EXPECT_EQ(t.KAZEI10, 0);
    EXPECT_EQ(t.TAX8, yen(16));
    EXPECT_EQ(t.KINGAKU_KEI, yen(250));
    EXPECT_TRUE(run.reduced);
    EXPECT_EQ(run.statusLayout, 1);
    EXPECT_EQ(run.panelsInRun[7], "税(10%) = 0");
    EXPECT_EQ(run.panelsInRun[8], "税(8%) = 16");

    // Switched to 10 %: the marks stay, a new line goes to the 10 % base.
    cells.setLine(6, {"", "1", "300", ""});
    const auto run10 = slip::Keisan(cells, slip(day(2019, 10, 1), 2), t);
    EXPECT_EQ(cells.cell(SlipCells::hikazei, 1), "8");
    EXPECT_EQ(cells.cell(SlipCells::hikazei, 6), "");
    EXPECT_EQ(t.KAZEI8, yen(200));
    EXPECT_EQ(t.KAZEI10, yen(300));
    EXPECT_EQ(t.TAX8, yen(16));
    EXPECT_EQ(t.TAX10, yen(30));
    EXPECT_EQ(run10.statusLayout, 1);
}

// Both dates lie before 2019-10-01. Keisan clears the mark 8 there and counts the line in the
// slip's own base, KAZEI5 for index 0 and KAZEI8 for index 1. For index 1 from 2019-10-01 on it
// does the opposite and sets the mark, as the test above shows.
TEST(KeisanTaxMarks, ReducedMarkIsDroppedBelowTheTenPercentRate) {
    for (int index : {0, 1}) {
        ScriptedDialogs dialogs;
        MemorySlip cells({{"8", "1", "100", ""}, {"8", "", "", ""}});
        slip::SlipTotals t;
        const int date = index == 0 ? day(2013, 1, 1) : day(2018, 5, 1);
        const auto run = slip::Keisan(cells, slip(date, index), t);
        EXPECT_EQ(cells.cell(SlipCells::hikazei, 1), "") << index;
        EXPECT_EQ(cells.cell(SlipCells::hikazei, 2), "") << index;
        EXPECT_EQ(index == 0 ? t.KAZEI5 : t.KAZEI8, yen(100)) << index;
        EXPECT_FALSE(run.reduced) << index;
        EXPECT_EQ(run.statusLayout, 0) << index;
        EXPECT_EQ(run.panelsInRun[7], "") << index;
    }
}

TEST(KeisanDateRules, FivePercentFromOctober2019StopsWithZeroTotals) {
    ScriptedDialogs dialogs({6});
    MemorySlip cells({{"8", "1", "1000", "500"}});
    cells.setCell(SlipCells::skin, 1, "777");
    // Reset after the setup, so that the check for 0 further down counts only what Keisan itself
    // writes.
    cells.writes = 0;
    slip::SlipTotals t;
    // The totals start out with figures and texts of an earlier state. Without them the zeros and
    // empty strings expected below could not show that the stop clears the totals.
    for (Money* m : {&t.KINGAKU_KEI, &t.KAZEI5, &t.KAZEI8, &t.KAZEI10, &t.TAX5, &t.TAX8, &t.TAX10, &t.ZEI_KEI,
                     &t.ZEINUKI_KEI, &t.KAZEI_NUKI_KEI, &t.GENKA_KEI})
        *m = yen(123);
    t.TOTALKIN = "\\123 ";
    for (int i = 2; i <= 8; ++i)
        t.panels[i] = "old";
    const auto run = slip::Keisan(cells, slip(day(2019, 10, 1), 0), t);

    EXPECT_EQ(dialogs.shown(), QStringList{"確認|税率５％は設定きません。"});
    EXPECT_TRUE(run.stoppedOnFivePercent);
    EXPECT_FALSE(t.totalsValid);
    EXPECT_EQ(run.rateIndex, 0);
    for (Money m : {t.KINGAKU_KEI, t.KAZEI5, t.KAZEI8, t.KAZEI10, t.TAX5, t.TAX8, t.TAX10, t.ZEI_KEI,
                    t.ZEINUKI_KEI, t.KAZEI_NUKI_KEI, t.GENKA_KEI})
        EXPECT_EQ(m, 0);
    EXPECT_EQ(t.TOTALKIN, "");
    // The model itself leaves no figure that a reader could take for totals.
    for (int i = 2; i <= 8; ++i)
        EXPECT_EQ(t.panels[i], "") << i;
    EXPECT_EQ(cells.writes, 0);
    // The stop comes before any work on the lines: a computed amount would be 1 * 1000 = 1000, but
    // the cell still holds 777, and the mark 8 is not tidied away either.
    EXPECT_EQ(cells.cell(SlipCells::skin, 1), "777");
    EXPECT_EQ(cells.cell(SlipCells::hikazei, 1), "8");

    // The next run at an allowed rate makes the totals valid again.
    const auto again = slip::Keisan(cells, slip(day(2019, 10, 1), 2), t);
    EXPECT_FALSE(again.stoppedOnFivePercent);
    EXPECT_TRUE(t.totalsValid);
    EXPECT_EQ(t.KAZEI8, yen(1000));
    EXPECT_EQ(t.GENKA_KEI, yen(500));
}

TEST(KeisanDateRules, RateIndexFollowsTheDate) {
    struct Case {
        int date;
        int indexIn;
        int indexOut;
        // Null where the index is kept and no box may appear.
        const char* notice;
    };
    // A date only ever lowers the index. Before 2014-04-01 it falls to 0, and from then until
    // 2019-09-30 an index of 2 falls to 1. A lower index than the date allows for is left alone,
    // such as 0 on 2014-04-01. Index 0 from 2019-10-01 on is missing here because that run stops,
    // as the test above shows.
    const Case cases[] = {
        {day(2019, 9, 30), 2, 1, "税率８％に設定しました。"},
        {day(2014, 4, 1), 2, 1, "税率８％に設定しました。"},
        {day(2014, 3, 31), 1, 0, "税率５％に設定しました。"},
        {day(2014, 3, 31), 2, 0, "税率５％に設定しました。"},
        {day(2014, 3, 31), 0, 0, nullptr},
        {day(2014, 4, 1), 1, 1, nullptr},
        {day(2014, 4, 1), 0, 0, nullptr},
        {day(2019, 10, 1), 1, 1, nullptr},
        {day(2019, 10, 1), 2, 2, nullptr},
    };
    for (const auto& c : cases) {
        ScriptedDialogs dialogs(c.notice ? QList<int>{6} : QList<int>{});
        MemorySlip cells({{"", "1", "100", ""}});
        slip::SlipTotals t;
        const auto run = slip::Keisan(cells, slip(c.date, c.indexIn), t);
        SCOPED_TRACE(QString("day %1 index %2").arg(c.date).arg(c.indexIn).toStdString());
        EXPECT_EQ(dialogs.shown(), c.notice ? QStringList{QString("確認|") + c.notice} : QStringList{});
        EXPECT_EQ(run.rateIndex, c.indexOut);
        EXPECT_EQ(run.rateCorrected, c.indexIn != c.indexOut);
        EXPECT_EQ(run.zeiritu, slip::rateOfIndex(c.indexOut));
        EXPECT_EQ(run.zeikomiRitu, slip::multiplierOfIndex(c.indexOut));
        // The base follows the corrected index, not the one passed in. For index 1 on 2019-10-01
        // the unmarked line is first marked 8, and that too ends in KAZEI8.
        const Money base = c.indexOut == 0 ? t.KAZEI5 : c.indexOut == 1 ? t.KAZEI8 : t.KAZEI10;
        EXPECT_EQ(base, yen(100));
    }
}

TEST(KeisanDateRules, UncorrectedRateFieldsAreHandedBack) {
    ScriptedDialogs dialogs;
    MemorySlip cells;
    slip::SlipTotals t;
    auto s = slip(day(2019, 10, 1), 2);
    // These values fit no rate index, so getting them back proves that a run without a correction
    // passes the caller's fields through. Only a correction replaces them with the rate and
    // multiplier of the new index.
    s.zeiritu = 1234;
    s.zeikomiRitu = 11234;
    const auto run = slip::Keisan(cells, s, t);
    EXPECT_FALSE(run.rateCorrected);
    EXPECT_EQ(run.zeiritu, 1234);
    EXPECT_EQ(run.zeikomiRitu, 11234);
}

TEST(KeisanDateRules, CorrectedRateIsUsedByTheSameRun) {
    // A 10 % slip dated 2019-09-30 becomes 8 %: the line ratio and the ratio
    // panel take the tax at 1.08, not at the 1.10 the window still held:
    // 500 over 1000.
    ScriptedDialogs dialogs({6});
    MemorySlip cells({{"", "1", "1080", "540"}});
    slip::SlipTotals t;
    const auto run = slip::Keisan(cells, slip(day(2019, 9, 30), 2, slip::kUtizei), t);
    EXPECT_EQ(run.rateIndex, 1);
    EXPECT_EQ(run.zeikomiRitu, slip::kMulti8);
    EXPECT_EQ(t.TAX8, yen(80));
    EXPECT_EQ(t.KAZEI8, yen(1000));
    // At 1.08 the sides are 500 and 1,000, exactly 50. At 1.10 they would be 490 and 981 in whole
    // yen, and the cell would not show a plain 50.
    EXPECT_EQ(cells.cell(SlipCells::ritu, 1), "50");
    EXPECT_EQ(t.panels[6], "原価率 = 50%");
    EXPECT_EQ(t.GENKA_NUKI_KEI, yen(500));
}

// ---- non-taxable slips ----------------------------------------------------------

TEST(KeisanHikazei, BasesStayOnlyForTaxationOnTheStatement) {
    for (int ikkatu : {0, 1}) {
        ScriptedDialogs dialogs;
        MemorySlip cells(mixedLines());
        slip::SlipTotals t;
        // A text left over from an earlier run has to go, even though a non-taxable run has no tax
        // per rate to put in its place.
        t.panels[7] = "stale";
        auto s = slip(kJan2020, 2, slip::kHikazeiMode);
        s.ikkatu = ikkatu;
        const auto run = slip::Keisan(cells, s, t);
        SCOPED_TRACE(ikkatu);
        EXPECT_EQ(t.KAZEI10, ikkatu == 1 ? yen(1000) : 0);
        EXPECT_EQ(t.KAZEI8, ikkatu == 1 ? yen(500) : 0);
        EXPECT_EQ(t.TAX10, 0);
        EXPECT_EQ(t.TAX8, 0);
        EXPECT_EQ(t.ZEI_KEI, 0);
        EXPECT_EQ(t.ZEINUKI_KEI, yen(1700));
        EXPECT_EQ(t.KAZEI_NUKI_KEI, 0);
        EXPECT_EQ(t.panels[2], "");
        EXPECT_EQ(t.panels[3], "合計 = 1,700");
        EXPECT_EQ(run.statusLayout, 0);
        EXPECT_EQ(run.panelsInRun[7], "");
        EXPECT_EQ(run.panelsInRun[8], "");
        EXPECT_EQ(t.panels[7], "");
    }
}

// ---- tidying and ZERO_PRN -------------------------------------------------------

TEST(KeisanTidy, DashesAndZerosAreEmptied) {
    for (bool zeroPrn : {false, true}) {
        ScriptedDialogs dialogs;
        MemorySlip cells(
            {{"", "-", "100", ""}, {"", "2", "100", "0"}, {"", "0", "100", ""}, {"", "2", "-", "-"}});
        // The preset ratio and the amount on the next line let the checks tell a cell that was
        // kept from one that was cleared or recomputed.
        cells.setCell(SlipCells::ritu, 2, "55.5");
        cells.setCell(SlipCells::skin, 4, "999");
        auto s = slip(kJan2020, 2);
        // Decides whether a zero, typed or computed, stays in its cell as 0 or is emptied. Dashes
        // are emptied in both cases.
        s.zeroPrn = zeroPrn;
        slip::SlipTotals t;
        slip::Keisan(cells, s, t);
        SCOPED_TRACE(zeroPrn);
        EXPECT_EQ(cells.cell(SlipCells::skazu, 1), "");
        EXPECT_EQ(cells.cell(SlipCells::skin, 1), "");
        EXPECT_EQ(cells.cell(SlipCells::skin, 2), "200");
        EXPECT_EQ(cells.cell(SlipCells::gentan, 2), zeroPrn ? "0" : "");
        EXPECT_EQ(cells.cell(SlipCells::genka, 2), zeroPrn ? "0" : "");
        // A cost total of exactly "0" keeps the ratio it had.
        EXPECT_EQ(cells.cell(SlipCells::ritu, 2), zeroPrn ? "55.5" : "");
        EXPECT_EQ(cells.cell(SlipCells::skazu, 3), zeroPrn ? "0" : "");
        EXPECT_EQ(cells.cell(SlipCells::skin, 3), zeroPrn ? "0" : "");
        EXPECT_EQ(cells.cell(SlipCells::tanka, 4), "");
        EXPECT_EQ(cells.cell(SlipCells::gentan, 4), "");
        // The dash in the price is emptied, so nothing backs the old amount of 999 any more. If it
        // stayed, the total below would be 1,199 and not 200.
        EXPECT_EQ(cells.cell(SlipCells::skin, 4), "");
        EXPECT_EQ(t.KINGAKU_KEI, yen(200));
        EXPECT_EQ(t.GENKA_KEI, 0);
    }
}

// ---- ratios -----------------------------------------------------------------------

// One line on a 10 % slip of 2020-01-10: its ratio cell and panel 6.
struct RatioCase {
    Line line;
    int taxMode;
    // True asks for the profit ratio in place of the cost ratio, both in the line's cell and on
    // the panel.
    bool rieki;
    const char* ritu;
    const char* panel;
};

// Index 2 on this date needs no correction, so an unmarked line is taxed at 10 %. The totals are
// returned, while the line ratios are left in the caller's cells.
slip::SlipTotals computeRatios(MemorySlip& cells, const RatioCase& c) {
    auto s = slip(kJan2020, 2, c.taxMode);
    s.riekiFlg = c.rieki;
    slip::SlipTotals t;
    slip::Keisan(cells, s, t);
    return t;
}

TEST(KeisanRatios, LineAndPanelRatiosByTaxModeAndRiekiFlag) {
    const Line line{"", "3", "1000", "700"};
    const Line nonTaxable{"1", "3", "1000", "700"};
    const RatioCase cases[] = {
        {line, slip::kSotozei, false, "70", "原価率 = 70%"},
        {line, slip::kSotozei, true, "30", "利益率 = 30%"},
        {line, slip::kHikazeiMode, false, "70", "原価率 = 70%"},
        {line, slip::kHikazeiMode, true, "30", "利益率 = 30%"},
        // Internal rows compare both sides without tax: 1909 / 2727 and
        // 627 / 2727; the panel takes each side's own tax off: the cost
        // 2100 - 190 over the amount 3000 - 272, 70.01 %, and the margin
        // 818 over 2728, 29.99 %.
        {line, slip::kUtizei, false, "70.0", "原価率 = 70%"},
        {line, slip::kUtizei, true, "22.9", "利益率 = 30%"},
        // A non-taxable line is a plain line: its cost holds no tax.
        {nonTaxable, slip::kUtizei, false, "70", "原価率 = 70%"},
    };
    for (const auto& c : cases) {
        ScriptedDialogs dialogs;
        MemorySlip cells({c.line});
        const slip::SlipTotals t = computeRatios(cells, c);
        SCOPED_TRACE(
            QString("mode %1 rieki %2 mark %3").arg(c.taxMode).arg(c.rieki).arg(c.line.mark).toStdString());
        EXPECT_EQ(cells.cell(SlipCells::skin, 1), "3000");
        EXPECT_EQ(cells.cell(SlipCells::genka, 1), "2100");
        // The exact ratio 2100 / 3000 is written as 70. Under internal tax 1909 / 2727 is 70.004
        // %, and cutting that to one decimal leaves 70.0 with its zero.
        EXPECT_EQ(cells.cell(SlipCells::ritu, 1), c.ritu);
        EXPECT_EQ(t.panels[6], c.panel);
        EXPECT_EQ(t.GENKA_KEI, yen(2100));
        EXPECT_EQ(t.panels[4], "原価計 = 2,100");
        // Gross profit is the plain 3,000 - 2,100 in each tax mode. Tax is taken off only for the
        // ratios, so cost total and profit show the figures as entered.
        EXPECT_EQ(t.panels[5], "粗利計 = 900");
    }
}

// The two lines need different divisors, 1.08 and 1.10, within one slip, so the mark of the line
// and not the rate of the slip has to choose.
TEST(KeisanRatios, ReducedInternalLineDividesByEightPercent) {
    ScriptedDialogs dialogs;
    MemorySlip cells({{"8", "1", "1080", "540"}, {"", "1", "1100", "440"}});
    slip::SlipTotals t;
    slip::Keisan(cells, slip(kJan2020, 2, slip::kUtizei), t);
    EXPECT_EQ(cells.cell(SlipCells::ritu, 1), "50"); // 500 / 1000, not 490 / 981
    EXPECT_EQ(cells.cell(SlipCells::ritu, 2), "40"); // 400 / 1000
    // Each cost without its own rate's tax, over the amounts less the
    // slip's tax: (500 + 400) / (2180 - 80 - 100).
    EXPECT_EQ(t.ZEI_KEI, yen(180));
    EXPECT_EQ(t.GENKA_NUKI_KEI, yen(900));
    EXPECT_EQ(t.panels[6], "原価率 = 45%");
}

// Under 内税 the ratio panel takes both sides without the tax they hold:
// the slip's own tax off the amounts, and off the costs the tax they
// contain at each line's rate, reduced lines at 8 % and non-taxable ones as
// they are; the ratio rounded to one decimal.
TEST(KeisanRatios, EachSideWithoutItsOwnTax) {
    const std::vector<Line> tenPercent = {{"", "1", "11000", "5500"}};
    const std::vector<Line> reduced = {{"8", "1", "8100", "4500"}};
    const std::vector<Line> mixed = {
        {"", "1", "11000", "5500"}, {"8", "1", "8100", "4500"}, {"1", "1", "2000", "1500"}};
    const struct {
        const char* name;
        int date, rateIndex, taxMode;
        std::vector<Line> lines;
        bool rieki;
        // Expected GENKA_NUKI_KEI. Under internal tax it is the cost less the cut tax it contains:
        // 4,500 - 4,500 / 1.08 is 333.3, so 4,500 - 333 = 4,167. Under external tax and on
        // non-taxable slips it is the cost as entered.
        qint64 costWithoutTax;
        const char* panel;
    } cases[] = {
        // 5,000 over 11,000 - 1,000, not over 11,000 - 909.
        {"10 %", kJan2020, 2, slip::kUtizei, tenPercent, false, 5000, "原価率 = 50%"},
        {"10 % profit", kJan2020, 2, slip::kUtizei, tenPercent, true, 5000, "利益率 = 50%"},
        // 4,500 - 333 over 8,100 - 600: reduced lines count at 8 %.
        {"8 % lines", kJan2020, 2, slip::kUtizei, reduced, false, 4167, "原価率 = 55.6%"},
        {"8 % slip", kJan2020, 1, slip::kUtizei, {{"", "1", "8100", "4500"}}, false, 4167, "原価率 = 55.6%"},
        {"8 % before 10 %",
         day(2018, 6, 1),
         1,
         slip::kUtizei,
         {{"", "1", "8100", "4500"}},
         false,
         4167,
         "原価率 = 55.6%"},
        {"5 %", day(2013, 6, 1), 0, slip::kUtizei, {{"", "1", "10500", "5250"}}, false, 5000, "原価率 = 50%"},
        // (5,000 + 4,167 + 1,500) over (21,100 - 1,600).
        {"mixed", kJan2020, 2, slip::kUtizei, mixed, false, 10667, "原価率 = 54.7%"},
        {"mixed profit", kJan2020, 2, slip::kUtizei, mixed, true, 10667, "利益率 = 45.3%"},
        {"外税 8 % lines", kJan2020, 2, slip::kSotozei, reduced, false, 4500, "原価率 = 55.6%"},
        {"外税 mixed", kJan2020, 2, slip::kSotozei, mixed, false, 11500, "原価率 = 54.5%"},
        {"非課税", kJan2020, 2, slip::kHikazeiMode, mixed, false, 11500, "原価率 = 54.5%"},
    };
    for (const auto& c : cases) {
        ScriptedDialogs dialogs;
        MemorySlip cells(c.lines);
        auto s = slip(c.date, c.rateIndex, c.taxMode);
        s.riekiFlg = c.rieki;
        slip::SlipTotals t;
        slip::Keisan(cells, s, t);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t.GENKA_NUKI_KEI, yen(c.costWithoutTax));
        EXPECT_EQ(t.panels[6], c.panel);
        // Each case pairs its rate index with a date that allows it, so a box would mean that a
        // date rule or a computing step failed.
        EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.shown().join(' ').toStdString();
    }
}

TEST(KeisanRatios, PanelRatiosArePlainDecimals) {
    // The cell cuts to one decimal where the panel rounds: a margin of 99.999999 % reads 99.9 in
    // the cell and 100 on the panel. Cost ratios of 0.000001 % and results around 1E16 % leave the
    // cell empty, while the panel writes them out without an exponent.
    const RatioCase cases[] = {
        // 1 / 100,000,000 is 1E-6 %, rounded to one decimal.
        {{"", "1", "100000000", "1"}, slip::kSotozei, false, "", "原価率 = 0%"},
        {{"", "1", "100000000", "1"}, slip::kSotozei, true, "99.9", "利益率 = 100%"},
        {{"", "-1", "100000000", "1"}, slip::kSotozei, false, "", "原価率 = 0%"},
        // A loss of 1E16 %.
        {{"", "1", "1", "100000000000000"}, slip::kSotozei, false, "", "原価率 = 10000000000000000%"},
        {{"", "1", "1", "100000000000000"}, slip::kSotozei, true, "", "利益率 = -9999999999999900%"},
    };
    for (const auto& c : cases) {
        ScriptedDialogs dialogs;
        MemorySlip cells({c.line});
        const slip::SlipTotals t = computeRatios(cells, c);
        EXPECT_EQ(t.panels[6], c.panel) << c.panel;
        EXPECT_EQ(cells.cell(SlipCells::ritu, 1), c.ritu) << c.panel;
    }
}

TEST(KeisanRatios, PanelWithoutCostsOrAmounts) {
    struct Case {
        bool rieki;
        bool withLine;
        const char* panel;
    };
    // A line without a cost counts as cost 0, which gives a cost ratio of 0 % or a margin of 100
    // %. With no amounts at all the panel keeps a neutral label without a number, whichever ratio
    // is asked for, and TOTALKIN is empty.
    const Case cases[] = {
        {true, true, "利益率 = 100%"},
        {false, true, "原価率 = 0%"},
        {true, false, "率 = "},
        {false, false, "率 = "},
    };
    for (const auto& c : cases) {
        ScriptedDialogs dialogs;
        MemorySlip cells(c.withLine ? std::vector<Line>{{"", "2", "500", ""}} : std::vector<Line>{{}, {}});
        auto s = slip(kJan2020, 2);
        s.riekiFlg = c.rieki;
        slip::SlipTotals t;
        slip::Keisan(cells, s, t);
        EXPECT_EQ(t.panels[6], c.panel) << c.rieki << c.withLine;
        EXPECT_EQ(t.TOTALKIN, c.withLine ? "\\1,000 " : "");
    }
}

// ---- failures -------------------------------------------------------------------

TEST(KeisanFailures, FailingRowIsReportedAndTheRunGoesOn) {
    ScriptedDialogs dialogs({6, 6});
    MemorySlip cells(
        {{"", "900000000000000", "1", ""}, {"", "900000000000000", "1", ""}, {"", "1", "5", ""}});
    slip::SlipTotals t;
    t.panels[3] = "old3";
    slip::Keisan(cells, slip(kJan2020, 2), t);
    // Row 2 overflows the sum; row 3 is still added. The tax-included total
    // of panel 3 then overflows the money form.
    EXPECT_EQ(dialogs.shown(), QStringList({"警告|2 行目で計算エラー", "警告|合計金額表示エラー"}));
    // The product itself fits and is written before the sum fails, so the cell shows an amount
    // that the total leaves out.
    EXPECT_EQ(cells.cell(SlipCells::skin, 2), "900000000000000");
    EXPECT_EQ(t.KINGAKU_KEI, yen(900000000000005));
    EXPECT_EQ(t.KAZEI10, yen(900000000000005));
    // 10 % of 900,000,000,000,005 has a fraction of one half, which the default mode cuts.
    EXPECT_EQ(t.TAX10, yen(90000000000000));
    EXPECT_EQ(t.TOTALKIN, "\\900,000,000,000,005 ");
    EXPECT_EQ(t.panels[2], "消費税 = 90,000,000,000,000");
    // 900,000,000,000,005 plus the tax does not fit, so panel 3 keeps its old text. The steps
    // after it still run, as the ratio on panel 6 shows.
    EXPECT_EQ(t.panels[3], "old3");
    EXPECT_EQ(t.panels[6], "原価率 = 0%");
}

TEST(KeisanFailures, RatioPanelErrorKeepsThePanel) {
    // Amount 100 equals the slip's tax (1100 - 1100 / 1.10 gives 100): the
    // ratio divides by zero.
    ScriptedDialogs dialogs({6});
    // The second line is non-taxable: its -1,000 lowers the amount to 100 but leaves the 10 % base
    // and its tax of 100 alone. That makes the amount without tax 100 - 100 = 0.
    MemorySlip cells({{"", "1", "1100", ""}, {"1", "-1", "1000", "5"}});
    slip::SlipTotals t;
    t.panels[6] = "old6";
    slip::Keisan(cells, slip(kJan2020, 2, slip::kUtizei), t);
    EXPECT_EQ(dialogs.shown(), QStringList{"警告|原価率計算エラー"});
    EXPECT_EQ(t.KINGAKU_KEI, yen(100));
    EXPECT_EQ(t.ZEI_KEI, yen(100));
    EXPECT_EQ(t.KAZEI_NUKI_KEI, yen(1000));
    EXPECT_EQ(t.GENKA_KEI, yen(-5));
    EXPECT_EQ(t.panels[6], "old6");
}

TEST(KeisanFailures, ProductOverflowClearsTheEditorsThroughTheGrid) {
    ScriptedDialogs dialogs({6, 6});
    MemorySlip cells({{"", "1.2.3", "5", "3"}, {"", "2", "5", ""}});
    slip::SlipTotals t;
    slip::Keisan(cells, slip(kJan2020, 2), t);
    EXPECT_EQ(dialogs.shown(), QStringList({"確認|桁オーバーです。", "確認|桁オーバーです。"}));
    EXPECT_EQ(cells.overflows, 2);
    EXPECT_EQ(cells.cell(SlipCells::skin, 1), "");
    EXPECT_EQ(cells.cell(SlipCells::genka, 1), "");
    EXPECT_EQ(t.KINGAKU_KEI, yen(10));
}

// Every failed step marks the totals as not whole; a quiet run (a bulk
// conversion's) shows no box, beeps not and clears no editor, and a tax
// beyond the rounding's range, which otherwise shows its box and counts 0,
// fails its block there as well. The next run that succeeds is whole again.
TEST(KeisanFailures, EachMarksTheTotalsAndAQuietRunShowsNoBox) {
    struct Case {
        // Labels the failure messages, and the text product also selects the case in which an
        // overflow call is expected, so it cannot be renamed on its own.
        const char* what;
        std::vector<Line> lines;
        slip::KeisanSettings settings;
        QStringList shown; // by the run that is not quiet
        bool whole;        // the run that is not quiet
    };
    // In the case total the 900,000,000,000,000 fits, but 10 % more does not. In rounding and
    // ceiling the tax is 3,000,000,000, too large for those two modes. Cutting copes with such a
    // tax: a test above gets 90,000,000,000,000 that way.
    const Case cases[] = {
        {"sum",
         {{"", "900000000000000", "1", ""}, {"", "900000000000000", "1", ""}},
         slip(kJan2020, 2),
         {"警告|2 行目で計算エラー", "警告|合計金額表示エラー"},
         false},
        {"total", {{"", "1", "900000000000000", ""}}, slip(kJan2020, 2), {"警告|合計金額表示エラー"}, false},
        {"ratio",
         {{"", "1", "1100", ""}, {"1", "-1", "1000", "5"}},
         slip(kJan2020, 2, slip::kUtizei),
         {"警告|原価率計算エラー"},
         false},
        {"product",
         {{"", "99999999999", "99999999999", ""}},
         slip(kJan2020, 2),
         {"確認|桁オーバーです。"},
         false},
        {"rounding",
         {{"", "1", "30000000000", ""}},
         slip(kJan2020, 2, slip::kSotozei, slip::kSisyagonyu),
         {"警告|四捨五入エラー"},
         true},
        {"ceiling",
         {{"", "1", "30000000000", ""}},
         slip(kJan2020, 2, slip::kSotozei, slip::kKiriage),
         {"警告|切り上げエラー"},
         true},
    };
    for (const Case& c : cases) {
        for (const bool quiet : {false, true}) {
            // Scripts one answer for each expected box, and none for a quiet run.
            ScriptedDialogs dialogs(QList<int>(quiet ? 0 : c.shown.size(), 6));
            MemorySlip cells(c.lines);
            slip::KeisanSettings s = c.settings;
            s.quiet = quiet;
            slip::SlipTotals t;
            slip::Keisan(cells, s, t);
            EXPECT_EQ(dialogs.shown(), quiet ? QStringList{} : c.shown) << c.what << quiet;
            // A quiet run is not whole in any of the cases, including the two rounding ones that
            // count as whole when the box is shown.
            EXPECT_EQ(t.computedWhole, !quiet && c.whole) << c.what << quiet;
            EXPECT_EQ(cells.overflows, QString(c.what) == "product" && !quiet ? 1 : 0) << c.what << quiet;
            // The same totals, recomputed over a slip that computes, are whole.
            MemorySlip fine({{"", "2", "500", ""}});
            // Passes the same t on purpose: a mark left by the failed run must not stick to the
            // next one.
            slip::Keisan(fine, s, t);
            EXPECT_TRUE(t.computedWhole) << c.what << quiet;
            EXPECT_EQ(t.KINGAKU_KEI, yen(1000));
        }
    }
}

// ---- purchase-order amount, totals texts -----------------------------------------

TEST(KeisanCyumon, PurchaseOrderAmountFromCostTotals) {
    MemorySlip cells;
    // Rows 1 to 5 add up to 1,000 + 500 + 200 = 1,700. The costs 12.5 and abc add nothing, and 999
    // in row 6 lies past the last row that the cases pass.
    const std::pair<const char*, const char*> genka[] = {
        {"", "1000"}, {"8", "500"}, {"1", "200"}, {"", "12.5"}, {"", "abc"}, {"", "999"},
    };
    int row = 1;
    for (const auto& [mark, cost] : genka) {
        cells.setLine(row, {mark, "", "", ""});
        cells.setCell(SlipCells::genka, row++, cost);
    }
    struct Case {
        int taxMode;
        int rateIndex;
        // Picks the figure: zeinuki is the amount without tax, zei the tax and zeikomi the amount
        // with tax. An unknown word gives 0.
        const char* kind;
        qint64 amount;
    };
    // External tax is 100 + 40 = 140 on top of 1,700. Internal tax is 90 + 37 = 127 out of it,
    // which leaves 1,573. With index 0 the standard 1,000 bears 50 externally, or 47 of the 47.6
    // it contains internally, while the reduced 500 keeps its 40 or 37.
    const Case cases[] = {
        {slip::kSotozei, 2, "zeinuki", 1700},
        {slip::kSotozei, 2, "zei", 140},
        {slip::kSotozei, 2, "zeikomi", 1840},
        {slip::kUtizei, 2, "zei", 127},
        {slip::kUtizei, 2, "zeinuki", 1573},
        {slip::kUtizei, 2, "zeikomi", 1700},
        {slip::kHikazeiMode, 2, "zeinuki", 1700},
        {slip::kHikazeiMode, 2, "zei", 0},
        {slip::kHikazeiMode, 2, "zeikomi", 1700},
        {slip::kSotozei, 2, "other", 0},
        // The reduced part always at 8 %, the standard part at the slip rate.
        {slip::kSotozei, 0, "zei", 90},
        {slip::kUtizei, 0, "zei", 37 + 47},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slip::GET_CYUMONN_KIN(cells, 5, c.taxMode, slip::rateOfIndex(c.rateIndex),
                                        slip::multiplierOfIndex(c.rateIndex), c.kind),
                  yen(c.amount))
            << c.taxMode << " " << c.rateIndex << " " << c.kind;
    // The row past the last line is not read.
    EXPECT_EQ(slip::GET_CYUMONN_KIN(cells, 6, slip::kHikazeiMode, slip::kRate10, slip::kMulti10, "zeinuki"),
              yen(2699));
}

// Both texts need only these two fields, so no run is required. KOMI adds the tax to the total
// without tax, 1,234,000 + 123,400, which also suits internal tax, where ZEINUKI_KEI already has
// the tax taken off.
TEST(KeisanTotalsText, TaxAndTaxIncludedTotalWithGrouping) {
    slip::SlipTotals t;
    t.ZEI_KEI = yen(123400);
    t.ZEINUKI_KEI = yen(1234000);
    EXPECT_EQ(slip::ZEIKIN(t), "123,400");
    EXPECT_EQ(slip::KOMI(t), "1,357,400");
}

} // namespace
