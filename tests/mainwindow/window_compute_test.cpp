// The computation as the main window runs it: grid cells and header in,
// status bar, total box and rate box out.
#include "controls/string_grid.h"
#include "controls/tsanumedit.h"
#include "test_support.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

namespace {

// Lines as (quantity, price, tax mark).
void fillLines(mainwindow::TMIRUSOKA& w, const QList<std::array<const char*, 3>>& lines) {
    // Only the cells are written, from row 1 below the captions. Callers run Keisan themselves,
    // since some tests need to look at the window before it or script its dialogs first.
    int r = 1;
    for (const auto& [qty, price, mark] : lines) {
        w.SG1->setCells(2, r, "品物");
        w.SG1->setCells(5, r, qty);
        w.SG1->setCells(7, r, price);
        w.SG1->setCells(3, r, mark);
        ++r;
    }
}

// Money counts ten-thousandths, so 1000000 is 100 yen. With tax added on top, 1000 bears 100 and
// 500 bears 40, and the line marked 1 bears none: 1700 + 140 = 1840. With tax included, 1000 × 10
// / 110 gives 90 and 500 × 8 / 108 gives 37, fractions dropped: 1700 - 127 = 1573.
TEST(WindowKeisan, MixedRateSlipUnderBothTaxModes) {
    struct Case {
        bool internal;
        const char* panel3;
        mainwindow::Money tax10, tax8;
        const char* total;
    } cases[] = {{false, "税込合計 = 1,840", 1000000, 400000, "¥1,700 "},
                 {true, "税抜合計 = 1,573", 900000, 370000, "¥1,700 "}};
    for (const Case& c : cases) {
        StartedWindow w;
        ScriptedDialogs dialogs;
        w->DTP1->setDate(QDate(2020, 1, 10));
        (c.internal ? w->UTIZEI : w->SOTOZEI)->setChecked(true);
        fillLines(*w.w, {{"1", "1000", ""}, {"1", "500", "8"}, {"1", "200", "1"}});
        w->Keisan();
        EXPECT_EQ(w->totals.TAX10, c.tax10);
        EXPECT_EQ(w->totals.TAX8, c.tax8);
        EXPECT_EQ(w->SG1->cells(9, 2), "500");
        EXPECT_EQ(w->StatusBar1[3]->text(), c.panel3);
        EXPECT_EQ(w->TOTALKIN->text(), c.total);
        // The status bar is back in its normal layout after the run.
        EXPECT_EQ(w->StatusBar1[7]->text(), "");
        EXPECT_EQ(w->StatusBar1[0]->width(), 30);
        EXPECT_TRUE(w->totals.totalsValid);
    }
}

// The date does not allow the chosen rate, so Keisan itself switches the slip to 8% and says so.
// Box index, rate, tax-included rate and fill colour must all follow together.
TEST(WindowKeisan, RateCorrectedByDateMovesTheRateFields) {
    StartedWindow w;
    w->DTP1->setDate(QDate(2015, 6, 1));
    w->setRateIndex(2);
    fillLines(*w.w, {{"1", "1000", ""}});
    ScriptedDialogs dialogs({6});
    w->Keisan();
    EXPECT_EQ(dialogs.messages(), QStringList{"税率８％に設定しました。"});
    EXPECT_EQ(w->ZEI_RITU->currentIndex(), 1);
    // Rates are held in hundredths of a percent: 800 is 8%, and 10800 is the price with its tax.
    EXPECT_EQ(w->ZEIRITU, 800);
    EXPECT_EQ(w->ZEIKOMI_RITU, 10800);
    EXPECT_EQ(w->ZEI_RITU->fill().name(), "#ffffbb");
    // The line has no mark of its own and takes the slip's corrected rate: 8% of 1000 is 80 yen.
    EXPECT_EQ(w->totals.TAX8, 800000);
}

TEST(WindowKeisan, RefusedFivePercentLeavesNoTotals) {
    StartedWindow w;
    fillLines(*w.w, {{"2", "1000", ""}});
    {
        // This first run must succeed and show a total, or the empty fields checked below would
        // prove nothing.
        ScriptedDialogs dialogs;
        w->Keisan();
        ASSERT_EQ(w->TOTALKIN->text(), "¥2,000 ");
    }
    // Index 0 is the 5% entry, which Keisan refuses instead of correcting.
    w->ZEI_RITU->setCurrentIndex(0);
    ScriptedDialogs dialogs({6});
    w->Keisan();
    EXPECT_EQ(dialogs.messages(), QStringList{"税率５％は設定きません。"});
    EXPECT_FALSE(w->totals.totalsValid);
    EXPECT_EQ(w->totals.KINGAKU_KEI, 0);
    EXPECT_EQ(w->TOTALKIN->text(), "");
    for (int i = 2; i <= 8; ++i)
        EXPECT_EQ(w->StatusBar1[i]->text(), "") << i;
}

TEST(WindowKeisan, ClearingRecomputesAndNothingRunsBeforeActivation) {
    // The window is built by hand because StartedWindow activates it at once. The settings folder
    // has to be in place before the window is constructed.
    testing_support::TempFolder home;
    window_fixture::settingsFolderWithDatabase(home);
    ScriptedDialogs dialogs;
    mainwindow::TMIRUSOKA w;
    fillLines(w, {{"3", "100", ""}});
    w.Keisan();
    EXPECT_EQ(w.SG1->cells(9, 1), ""); // first activation still pending
    w.FormActivate();
    w.Keisan();
    EXPECT_EQ(w.SG1->cells(9, 1), "300");
    w.SpeedButton11Click(nullptr);
    EXPECT_EQ(w.totals.KINGAKU_KEI, 0);
    EXPECT_EQ(w.TOTALKIN->text(), "");
    // Keisan is not called after the clearing. The bare caption in this panel shows that a run
    // took place, as a refused run leaves the panel empty.
    EXPECT_EQ(w.StatusBar1[6]->text(), "率 = ");
}

// The product is about 10 to the 21st. Only the cell being edited, here the quantity, is emptied,
// along with its open editor, while the price stays.
TEST(WindowKeisan, ProductBeyondTheMoneyRangeClearsTheFocusedCell) {
    StartedWindow w;
    w->SG1->setCells(7, 1, "999999999999");
    w->SG1->setCells(5, 1, "999999999");
    w->SG1->setCurrentCell(5, 1);
    w->NumEdit1->SetText("999999999");
    ScriptedDialogs dialogs({6});
    w->Keisan();
    EXPECT_EQ(dialogs.messages(), QStringList{"桁オーバーです。"});
    EXPECT_EQ(w->SG1->cells(5, 1), "");
    EXPECT_EQ(w->SG1->cells(7, 1), "999999999999");
    EXPECT_EQ(w->NumEdit1->Text(), "");
}

TEST(WindowKeisan, PurchaseOrderAmounts) {
    StartedWindow w;
    ScriptedDialogs dialogs;
    w->DTP1->setDate(QDate(2020, 1, 10));
    w->SG1->setCells(10, 1, "1000");
    w->SG1->setCells(10, 2, "500");
    w->SG1->setCells(3, 2, "8");
    w->SG1->setCells(10, 3, "200");
    w->SG1->setCells(3, 3, "1");
    // The amounts come straight from column 10, with no Keisan before: 1000 + 500 + 200 = 1700
    // yen.
    EXPECT_EQ(w->GET_CYUMONN_KIN("zeinuki"), 17000000);
    EXPECT_EQ(w->GET_CYUMONN_KIN("zei"), 1400000);
    w->UTIZEI->setChecked(true);
    // Included tax is taken out of the amounts and rounded down for each rate, 90 + 37 = 127 yen,
    // against 100 + 40 = 140 when it is added on top.
    EXPECT_EQ(w->GET_CYUMONN_KIN("zei"), 1270000);
}

} // namespace
