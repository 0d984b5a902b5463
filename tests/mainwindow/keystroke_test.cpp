// Every keystroke lands in a cell or a field: Tab in the editors, real
// message boxes shown while typing, resizing and maximising the window,
// all on an active offscreen main window typed into as a person would.
#include "controls/aligned_edits.h"
#include "controls/string_grid.h"
#include "controls/tfdlg.h"
#include "controls/tsanumedit.h"
#include "grid_fixture.h"
#include "platform/text_file.h"
#include "real_boxes.h"
#include "test_support.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using grid_fixture::ActiveWindow;
using grid_fixture::arrive;
using grid_fixture::focused;
using grid_fixture::press;
using grid_fixture::type;
using real_boxes::RealBoxes;

namespace {

using Grid = controls::StringGrid;

// What the window manager does once a box has gone: the main window is
// active again (offscreen nobody else does it).
void backToWindow(ActiveWindow& w) {
    // Call this after the RealBoxes block has closed. The focus checks that follow only mean
    // something on an active window.
    w->activateWindow();
    // A failed ASSERT leaves only this helper, and the calling test goes on to its own checks.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.w.get()));
}

// With no focus widget at all the cast gives null, so the answer is false.
bool toolButtonFocused() {
    return qobject_cast<QToolButton*>(focused()) != nullptr;
}

// ---------------------------------------------------------------- tool buttons

TEST(KeystrokeToolButtons, NoneTakesTheKeyboardFocus) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    const QList<QToolButton*> buttons = w->findChildren<QToolButton*>();
    // Guards the loop below, which would pass without checking anything if the search found no
    // buttons.
    ASSERT_GT(buttons.size(), 20);
    for (QToolButton* b : buttons)
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->text().toStdString();
    // Tabbing round the header never stops on one.
    w->NAME1->setFocus();
    // Stops once the focus reaches the grid or a widget inside it. isAncestorOf is false for the
    // grid itself, hence the second comparison, and the limit of 60 ends the loop if Tab never
    // gets there.
    for (int i = 0; i < 60 && !w.grid()->isAncestorOf(focused()) && focused() != w.grid(); ++i) {
        press(Qt::Key_Tab);
        ASSERT_FALSE(toolButtonFocused()) << "after " << i + 1 << " Tab";
    }
}

// ---------------------------------------------------------------- Tab in the editors

struct TabCase {
    // Also becomes the test name suffix, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    // kindShown goes into PRINT.ixi as [RUI_CHK], while shapeShown ticks Sunpou on the open
    // window. Both change which columns Tab stops at.
    bool kindShown, shapeShown;
    int col, row;
    bool backwards;
    int expectedCol, expectedRow;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of TabCase.
// Failures then show the case name instead of raw bytes.
void PrintTo(const TabCase& c, std::ostream* os) {
    *os << c.name;
}

class KeystrokeTab : public ::testing::TestWithParam<TabCase> {};

TEST_P(KeystrokeTab, MovesToTheNextCellAndTypingLandsThere) {
    const TabCase& c = GetParam();
    ActiveWindow w([&c](const QString& folder) {
        platform::writeLinesCp932(folder + "PRINT.ixi", {c.kindShown ? "[RUI_CHK]=1" : "[RUI_CHK]=0"});
    });
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    // Set before arriving, because the columns on show decide where the next Tab goes.
    w->Sunpou->setChecked(c.shapeShown);
    arrive(w, c.col, c.row);
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, not as Key_Tab.
    if (c.backwards)
        press(Qt::Key_Backtab, Qt::ShiftModifier);
    else
        press(Qt::Key_Tab);
    EXPECT_EQ(g->Col(), c.expectedCol);
    EXPECT_EQ(g->Row(), c.expectedRow);
    // Columns 5, 7 and 8 are edited in NumEdit1, the other stops in Edit1.
    const bool numeric = c.expectedCol == 5 || c.expectedCol == 7 || c.expectedCol == 8;
    EXPECT_EQ(focused(), numeric ? static_cast<QWidget*>(w->NumEdit1) : w->Edit1);
    // The typed 7 must be added behind what the cell already holds, so an empty cell becomes "7"
    // and nothing is replaced.
    const QString before = g->cells(c.expectedCol, c.expectedRow);
    type("7");
    EXPECT_EQ(g->cells(c.expectedCol, c.expectedRow), before + "7");
    EXPECT_FALSE(toolButtonFocused());
}

// With everything shown, the stops in a row are 1, 2, 4, 5, 6, 7, 8. Column 1 drops out without
// the kind and column 4 without the shape. Tab from (8, 3) wraps to row 4, and at (8, 30) and (2,
// 1) the cursor stays put.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeystrokeTab,
    ::testing::Values(TabCase{"ItemToShape", false, true, 2, 3, false, 4, 3},
                      TabCase{"ItemToQuantityShapeHidden", false, false, 2, 3, false, 5, 3},
                      TabCase{"QuantityToUnit", false, true, 5, 3, false, 6, 3},
                      TabCase{"UnitToPrice", false, true, 6, 3, false, 7, 3},
                      TabCase{"CostToNextItem", false, true, 8, 3, false, 2, 4},
                      TabCase{"CostToNextKind", true, true, 8, 3, false, 1, 4},
                      TabCase{"KindToItem", true, true, 1, 3, false, 2, 3},
                      TabCase{"LastCellStays", false, true, 8, 30, false, 8, 30},
                      TabCase{"BackShapeToItem", false, true, 4, 3, true, 2, 3},
                      TabCase{"BackQuantityToItemShapeHidden", false, false, 5, 3, true, 2, 3},
                      TabCase{"BackItemToCostAbove", false, true, 2, 3, true, 8, 2},
                      TabCase{"BackItemToKind", true, true, 2, 3, true, 1, 3},
                      TabCase{"BackFirstCellStays", false, true, 2, 1, true, 2, 1}),
    [](const ::testing::TestParamInfo<TabCase>& info) { return std::string(info.param.name); });

// A line typed with Tab alone, as someone used to forms does.
TEST(KeystrokeTabLine, WholeLineWithTab) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    arrive(w, 2, 1);
    // Six texts fill columns 2, 4, 5, 6, 7 and 8, and the Tab after the last one wraps to (2, 2),
    // where "Nut" must land.
    for (const char* text : {"Bolt", "M8", "3", "pc", "1250000", "900000"}) {
        type(text);
        press(Qt::Key_Tab);
    }
    type("Nut");
    EXPECT_EQ(g->cells(2, 1), "Bolt");
    EXPECT_EQ(g->cells(4, 1), "M8");
    EXPECT_EQ(g->cells(5, 1), "3");
    EXPECT_EQ(g->cells(6, 1), "pc");
    EXPECT_EQ(g->cells(7, 1), "1250000");
    EXPECT_EQ(g->cells(8, 1), "900000");
    // Column 9 is worked out from quantity and price: 3 x 1250000 = 3750000.
    EXPECT_EQ(g->cells(9, 1), "3750000");
    EXPECT_EQ(g->cells(2, 2), "Nut");
}

// The grid's own Tab, in the moment it holds the focus, moves the same way.
TEST(KeystrokeTabLine, GridTabSkipsTheComputedColumns) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    w->NAME1->setFocus();
    g->setCurrentCell(8, 4);
    // Sent straight to the grid, whichever widget has the focus. From (8, 4) it must pass over
    // column 9 and reach (2, 5).
    QTest::keyClick(g, Qt::Key_Tab);
    EXPECT_EQ(g->Col(), 2);
    EXPECT_EQ(g->Row(), 5);
    EXPECT_EQ(focused(), w->Edit1);
}

// ---------------------------------------------------------------- notices while typing

TEST(KeystrokeNotices, OverflowNoticeWhileTypingAQuantity) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    // A price of twelve nines makes 99 give a 14-digit product and 999 a 15-digit one. One notice
    // is expected over the three digits.
    g->setCells(7, 1, "999999999999");
    arrive(w, 5, 1);
    {
        RealBoxes boxes({1});
        type("99");
        type("9");
        EXPECT_EQ(boxes.messages(), QStringList{"桁オーバーです。"});
    }
    backToWindow(w);
    // The notice empties the quantity, so the 12 typed next stands alone instead of following the
    // nines.
    EXPECT_EQ(g->cells(5, 1), "");
    EXPECT_EQ(focused(), w->NumEdit1);
    EXPECT_EQ(g->Col(), 5);
    EXPECT_EQ(g->Row(), 1);
    type("12");
    EXPECT_EQ(g->cells(5, 1), "12");
    EXPECT_EQ(g->cells(9, 1), "11999999999988");
    EXPECT_FALSE(toolButtonFocused());
}

TEST(KeystrokeNotices, FontSizeLimitNoticeFromTheEditorMenuKey) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    // Starts at the size limit, so that asking for a larger font brings up the notice.
    w->setGridFont(20);
    arrive(w, 2, 3);
    type("ab");
    {
        RealBoxes boxes({1});
        press(Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(boxes.messages(), QStringList{"これ以上大きくできません。"});
    }
    backToWindow(w);
    EXPECT_EQ(focused(), w->Edit1);
    // "abc" shows that the text and the caret at its end both survived the box.
    type("c");
    EXPECT_EQ(g->cells(2, 3), "abc");
    EXPECT_FALSE(toolButtonFocused());
}

TEST(KeystrokeNotices, ClearButtonAnsweredNo) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    arrive(w, 7, 2);
    type("1500000");
    {
        RealBoxes boxes({2});
        QTest::mouseClick(w->SpeedButton11, Qt::LeftButton);
        EXPECT_EQ(boxes.messages(), QStringList{"白紙に戻します。"});
    }
    backToWindow(w);
    EXPECT_EQ(focused(), w->NumEdit1);
    // The 0 goes behind 1500000 and makes 15000000, so the price was neither cleared nor selected
    // for overwriting.
    type("0");
    EXPECT_EQ(g->cells(7, 2), "15000000");
    EXPECT_FALSE(toolButtonFocused());
}

TEST(KeystrokeNotices, FieldThatHadTheFocusKeepsIt) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    // The same click as in the test before, but starting from a header field: the focus must
    // return there and not to a cell.
    w->TITLE->setFocus();
    type("abc");
    {
        RealBoxes boxes({2});
        QTest::mouseClick(w->SpeedButton11, Qt::LeftButton);
    }
    backToWindow(w);
    EXPECT_EQ(focused(), w->TITLE);
    type("d");
    EXPECT_EQ(w->TITLE->text(), "abcd");
}

// ---------------------------------------------------------------- resizing

TEST(KeystrokeResize, ResizeAndMaximiseKeepTheCellBeingTyped) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    arrive(w, 2, 4);
    type("a");
    w->resize(w->width() + 40, w->height() + 60);
    // Lets pending resize events run before the focus is checked.
    QApplication::processEvents();
    EXPECT_EQ(focused(), w->Edit1);
    type("b");
    arrive(w, 7, 5);
    // The digits 1, 2 and 3 are typed before maximising, while maximised and after restoring.
    // "123" in one cell proves that no keystroke was lost or sent elsewhere.
    type("1");
    w->showMaximized();
    QTest::qWait(50);
    EXPECT_EQ(focused(), w->NumEdit1);
    type("2");
    w->showNormal();
    QTest::qWait(50);
    type("3");
    EXPECT_EQ(g->cells(2, 4), "ab");
    EXPECT_EQ(g->cells(7, 5), "123");
    EXPECT_FALSE(toolButtonFocused());
    // The editor lies over its cell again.
    EXPECT_TRUE(w->numShowing());
    // cellRect is relative to the grid, so the grid's own position is added before comparing with
    // the panel.
    EXPECT_EQ(w->NumP->geometry().topLeft(), g->pos() + g->cellRect(7, 5).topLeft());
}

} // namespace
