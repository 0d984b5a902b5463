// Mark-up pricing in the main window: the current row and every row.
#include "controls/string_grid.h"
#include "controls/tsanumedit.h"
#include "grid_fixture.h"
#include "test_support.h"

#include <QLineEdit>
#include <QToolButton>

using grid_fixture::ActiveWindow;
using grid_fixture::arrive;
using testing_support::ScriptedDialogs;

namespace {

// Lines as (quantity, price, cost) from line 1 on.
void fillLines(mainwindow::TMIRUSOKA& w, const QList<std::array<const char*, 3>>& lines) {
    // Row 0 is left alone, so entry i lands in row i + 1. The three values go to columns 5, 7 and
    // 8, and column 2 gets a fixed item name so the line is not blank.
    for (int i = 0; i < lines.size(); ++i) {
        w.SG1->setCells(2, i + 1, "品物");
        for (int k = 0; k < 3; ++k)
            w.SG1->setCells(std::array{5, 7, 8}[k], i + 1, lines[i][k]);
    }
}

TEST(MarkupWindow, CurrentRowIntoCellAndOpenEditor) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    fillLines(*w.w, {{"2", "500", "800"}, {"1", "300", "200"}});
    w->KAKERITU->setText("1.25");
    w->MARUME->clear();
    // Arriving at the price cell opens the number editor over it. The result then has to reach
    // both the cell and the editor, or the editor would go on showing 500.
    arrive(w, 7, 1);
    ASSERT_TRUE(w->numShowing());
    ScriptedDialogs dialogs({6});
    w->N24Click();
    EXPECT_EQ(dialogs.shown(), QStringList({"確認|掛率=1.25 丸め桁= で現在行を変換します。"}));
    EXPECT_EQ(w->SG1->cells(7, 1), "1000");
    EXPECT_EQ(w->NumEdit1->Text(), "1000");
    // Recomputed; only the current row changes.
    EXPECT_EQ(w->SG1->cells(9, 1), "2000");
    EXPECT_EQ(w->SG1->cells(7, 2), "300");
    EXPECT_TRUE(w->EDIT_FLG);
}

// Each case breaks one precondition or answers the question with 7 (no). In all four the price
// stays 500 and the slip does not count as edited.
TEST(MarkupWindow, CurrentRowRefusals) {
    struct Case {
        const char* what;
        const char* rate;
        bool inGrid;
        const char* cost;
        QList<int> answers;
        const char* box;
    } cases[] = {
        {"no rate", "", true, "800", {6}, "確認|掛率が設定されていません。"},
        {"focus outside the grid", "1.25", false, "800", {6}, "確認|グリッドにフォーカスがありません。"},
        {"no cost", "1.25", true, "", {6}, "確認|原単価が未入力です。"},
        {"question declined", "1.25", true, "800", {7}, "確認|掛率=1.25 丸め桁=0 で現在行を変換します。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActiveWindow w;
        ASSERT_TRUE(w.active);
        fillLines(*w.w, {{"2", "500", c.cost}});
        w->KAKERITU->setText(c.rate);
        w->MARUME->setText("0");
        if (c.inGrid)
            arrive(w, 8, 1);
        else
            w->TITLE->setFocus();
        ScriptedDialogs dialogs(c.answers);
        w->N24Click();
        // value(0) yields an empty string when no box came up, so a missing box fails the
        // comparison instead of indexing an empty list.
        EXPECT_EQ(dialogs.shown().value(0), c.box);
        EXPECT_EQ(w->SG1->cells(7, 1), "500");
        EXPECT_FALSE(w->EDIT_FLG);
    }
}

// With one rounding digit, 123 × 1.25 = 153.75 becomes 150, and the amount 3 × 150 = 450. Rows 2
// and 3 have a blank or empty cost and keep 55 and 66, without a message.
TEST(MarkupWindow, AllRowsSkipRowsWithoutCost) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    fillLines(*w.w, {{"1", "500", "800"}, {"1", "55", " "}, {"1", "66", ""}, {"3", "10", "123"}});
    w->KAKERITU->setText("1.25");
    w->MARUME->setText("1");
    arrive(w, 7, 1);
    ScriptedDialogs dialogs({6});
    w->KAKERITU_IKATU->click();
    EXPECT_EQ(dialogs.shown(), QStringList({"確認|掛率=1.25 丸め桁=1 で一括変換します。"}));
    EXPECT_EQ(w->SG1->cells(7, 1), "1000");
    EXPECT_EQ(w->SG1->cells(7, 2), "55");
    EXPECT_EQ(w->SG1->cells(7, 3), "66");
    EXPECT_EQ(w->SG1->cells(7, 4), "150");
    EXPECT_EQ(w->SG1->cells(9, 4), "450");
    // The editors closed first, so none wrote its old text back.
    EXPECT_FALSE(w->numShowing());
    EXPECT_TRUE(w->EDIT_FLG);
}

TEST(MarkupWindow, AllRowsStopAtACostThatCannotBeRead) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    fillLines(*w.w, {{"1", "500", "800"}, {"1", "70", "12.5"}, {"1", "90", "100"}});
    w->KAKERITU->setText("1.25");
    w->MARUME->setText("2");
    // The first answer is for the start question, the second for the error box at row 2. Rows are
    // converted from the top, so row 1 already has its new price while row 3 is never reached.
    ScriptedDialogs dialogs({6, 6});
    w->KAKERITU_ALL();
    EXPECT_EQ(dialogs.shown().value(1), "MIRUSOKA請求書2020|'12.5' is not a valid integer value");
    EXPECT_EQ(w->SG1->cells(7, 1), "1000");
    EXPECT_EQ(w->SG1->cells(7, 2), "70");
    EXPECT_EQ(w->SG1->cells(7, 3), "90");
    EXPECT_FALSE(w->EDIT_FLG);
}

TEST(MarkupWindow, FieldsTakeOnlyTheirDigits) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    struct Case {
        QLineEdit* mainwindow::TMIRUSOKA::*field;
        const char* typed;
        const char* kept;
    } cases[] = {
        {&mainwindow::TMIRUSOKA::KAKERITU, "1234.5678", "123.567"},
        {&mainwindow::TMIRUSOKA::KAKERITU, "a1.2-5", "1.25"},
        {&mainwindow::TMIRUSOKA::MARUME, "12", "1"},
        {&mainwindow::TMIRUSOKA::MARUME, "x", ""},
    };
    for (const Case& c : cases) {
        QLineEdit* field = (*w.w).*c.field;
        field->clear();
        field->setFocus();
        // Keys are sent one at a time because setText would not go through the field's key
        // handling. In "1234.5678" the 4 and the 8 are refused and the rest goes on, which leaves
        // "123.567".
        QTest::keyClicks(field, c.typed);
        EXPECT_EQ(field->text(), c.kept) << c.typed;
    }
}

} // namespace
