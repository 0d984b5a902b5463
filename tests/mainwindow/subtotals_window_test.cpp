// Category subtotals as the main window builds them for printing: from the
// slip grid on screen into the table the layouts read.
#include "controls/aligned_edits.h"
#include "controls/string_grid.h"
#include "test_support.h"
#include "window_fixture.h"

#include <QDateEdit>

using slip::SlipCells;
using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

namespace {

// Lines as (kind mark, quantity, price); the amounts come from Keisan.
void fillLines(mainwindow::TMIRUSOKA& w, const QList<std::array<const char*, 3>>& lines) {
    // Row 0 holds the captions, so the lines start at row 1.
    int r = 1;
    for (const auto& [mark, qty, price] : lines) {
        // An empty line still uses up a row, which leaves a real gap in the grid. A line with only
        // some fields blank is written as it is.
        if (!*mark && !*qty && !*price) { // an empty line
            ++r;
            continue;
        }
        w.SG1->setCells(SlipCells::rui, r, mark);
        w.SG1->setCells(2, r, QString("品物%1").arg(r));
        w.SG1->setCells(SlipCells::skazu, r, qty);
        w.SG1->setCells(SlipCells::tanka, r, price);
        ++r;
    }
    // The amount column is never written here. Keisan has to run after the last line, or the
    // subtotals would have no amounts to add up.
    w.Keisan();
}

// The caption row is skipped, so index i of the list is row i + 1 of the table.
QStringList column(const slip::SlipTable& t, int col) {
    QStringList out;
    for (int r = 1; r < t.rowCount(); ++r)
        out << t.cell(col, r);
    return out;
}

QStringList column(const controls::StringGrid* g, int col) {
    QStringList out;
    for (int r = 1; r < g->RowCount(); ++r)
        out << g->cells(col, r);
    return out;
}

// The A lines sit in rows 1 and 3 with a gap between them, which must not split the group. The B
// lines follow directly in rows 4 and 5.
TEST(WindowSubtotals, BuildsTheTableFromTheGridAndLeavesTheGridAlone) {
    StartedWindow w;
    ScriptedDialogs dialogs;
    w->DTP1->setDate(QDate(2020, 1, 10));
    fillLines(
        *w.w,
        {{"A", "1200", "5000"}, {"", "", ""}, {"A", "3", "-1000"}, {"B", "1", "250"}, {"B", "2", "500"}});
    ASSERT_EQ(w->SG1->cells(SlipCells::skin, 1), "6000000");
    const QStringList marksBefore = column(w->SG1, SlipCells::rui);
    const int rows = w->SG1->RowCount();

    ASSERT_TRUE(w->RUI_CHK());
    EXPECT_TRUE(w->SYOKEI_MAKE());

    // Each of the two groups, A and B, adds one subtotal row to the grid's own rows.
    ASSERT_EQ(w->SGD.rowCount(), rows + 2);
    ASSERT_EQ(w->SGD.colCount(), w->SG1->ColCount());
    for (int c = 0; c < w->SG1->ColCount(); ++c)
        EXPECT_EQ(w->SGD.cell(c, 0), w->SG1->cells(c, 0)) << c;
    EXPECT_EQ(column(w->SGD, SlipCells::rui).mid(0, 8),
              (QStringList{"A", "", "A", "計", "B", "B", "計", ""}));
    // The subtotal of A is 6000000 - 3000 = 5997000, so a negative amount lowers it. The subtotal
    // of B is 250 + 1000 = 1250.
    EXPECT_EQ(column(w->SGD, SlipCells::skin).mid(0, 8),
              (QStringList{"6000000", "", "-3000", "5997000", "250", "1000", "1250", ""}));
    // Subtotal rows carry no line number, and the numbering goes on after them as in the grid.
    EXPECT_EQ(column(w->SGD, 0).mid(0, 8), (QStringList{"1", "2", "3", "", "4", "5", "", "6"}));
    // Grid row 4 has moved down to table row 5, behind the subtotal of A in row 4.
    EXPECT_EQ(w->SGD.cell(2, 5), "品物4");
    // The slip on screen is not touched.
    EXPECT_EQ(w->SG1->RowCount(), rows);
    EXPECT_EQ(column(w->SG1, SlipCells::rui), marksBefore);
}

TEST(WindowSubtotals, RowsWithOnlyARatioAreNotWalked) {
    StartedWindow w;
    ScriptedDialogs dialogs;
    fillLines(*w.w, {{"A", "1", "100"}, {"A", "1", "200"}});
    w->SG1->setCells(SlipCells::ritu, 4, "50.0");
    w->SYOKEI_MAKE();
    EXPECT_EQ(column(w->SGD, SlipCells::rui).mid(0, 4), (QStringList{"A", "A", "計", ""}));
    EXPECT_EQ(w->SGD.cell(SlipCells::skin, 3), "300");
    EXPECT_EQ(w->SGD.cell(SlipCells::ritu, 5), "50.0");
}

TEST(WindowSubtotals, EachBuildStartsFromTheSlipAsItIsNow) {
    StartedWindow w;
    ScriptedDialogs dialogs;
    fillLines(*w.w, {{"A", "1", "1"}, {"B", "1", "2"}, {"B", "1", "3"}, {"C", "1", "4"}, {"C", "1", "5"}});
    w->SYOKEI_MAKE();
    // Three groups give three subtotal rows: the single A line gets its own as well.
    ASSERT_EQ(w->SGD.rowCount(), w->SG1->RowCount() + 3);
    w->SG1->setCells(SlipCells::rui, 2, "A");
    w->SG1->setCells(SlipCells::rui, 3, "A");
    w->SG1->setCells(SlipCells::rui, 4, "A");
    w->SG1->setCells(SlipCells::rui, 5, "A");
    // With all five lines marked A there is one group left, its subtotal in row 6: 1 + 2 + 3 + 4 +
    // 5 = 15. Rows kept from the first build would show up in the row count.
    w->SYOKEI_MAKE();
    EXPECT_EQ(w->SGD.rowCount(), w->SG1->RowCount() + 1);
    EXPECT_EQ(w->SGD.cell(SlipCells::rui, 6), "計");
    EXPECT_EQ(w->SGD.cell(SlipCells::skin, 6), "15");
    EXPECT_EQ(w->SGD.cell(SlipCells::rui, 7), "");
}

// Building the printout must not change what the user is typing.
TEST(WindowSubtotals, TheOpenEditorKeepsItsText) {
    StartedWindow w;
    ScriptedDialogs dialogs;
    fillLines(*w.w, {{"A", "1", "1"}, {"B", "1", "2"}});
    w->SG1->setCurrentCell(2, 2);
    // The editor is opened on the cell before the build, so that a build which moved or reloaded
    // it would show in its text.
    w->INP_EDIT(2, 2);
    ASSERT_EQ(w->Edit1->text(), "品物2");
    w->SYOKEI_MAKE();
    EXPECT_EQ(w->Edit1->text(), "品物2");
    EXPECT_EQ(w->SG1->cells(2, 2), "品物2");
}

TEST(WindowSubtotals, RuiChkReadsTheKindColumnOfTheLines) {
    StartedWindow w;
    ScriptedDialogs dialogs;
    // The caption of the kind column is no category.
    ASSERT_FALSE(w->SG1->cells(SlipCells::rui, 0).isEmpty());
    EXPECT_FALSE(w->RUI_CHK());
    fillLines(*w.w, {{"@", "1", "1"}, {"\\", "1", "2"}, {"#", "1", "3"}});
    EXPECT_FALSE(w->RUI_CHK());
    // The mark is put in the very last row, far from the filled lines, to show that the check
    // reaches the end of the grid.
    w->SG1->setCells(SlipCells::rui, w->SG1->RowCount() - 1, "X");
    EXPECT_TRUE(w->RUI_CHK());
}

} // namespace
