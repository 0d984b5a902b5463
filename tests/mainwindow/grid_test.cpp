// The slip grid of the main window: row tests, row operations, keys,
// numbering and indent, drawing, font size and column widths.
#include "controls/string_grid.h"
#include "controls/tsanumedit.h"
#include "grid_fixture.h"
#include "mainwindow/main_settings.h"
#include "platform/file_faults.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"
#include "test_support.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFontInfo>
#include <QFrame>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <cerrno>
#include <stdexcept>

using grid_fixture::ActiveWindow;
using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

namespace {

using Grid = controls::StringGrid;

// Line texts by column for a few rows; everything else stays as it is.
struct Cell {
    // Column comes before row, as in setCells(col, row). Row 0 holds the captions and column 0 the
    // line numbers, so slip lines start at row 1.
    int col, row;
    const char* text;
};

// Writes through setCells in list order, so whatever the grid does when a cell changes happens
// here too; in a window's grid, for instance, a non-number in a numeric column is emptied at once.
void fill(Grid* g, std::initializer_list<Cell> cells) {
    for (const Cell& c : cells)
        g->setCells(c.col, c.row, QString::fromUtf8(c.text));
}

// Both ends are included: rows 2 to 5 give four texts. A range whose end lies before its start
// gives an empty list.
QStringList column(const Grid* g, int col, int from, int to) {
    QStringList out;
    for (int r = from; r <= to; ++r)
        out << g->cells(col, r);
    return out;
}

// Row 0 is left out because it holds captions. A grid with no line at all passes as well, so
// callers that care check RowCount separately.
bool numbered(const Grid* g) {
    for (int r = 1; r < g->RowCount(); ++r)
        if (g->cells(0, r) != QString::number(r)) return false;
    return true;
}

// Sends press and release straight to the widget given, whether or not it has the focus, so it
// also works where the window was not made active.
void sendKey(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(w, Qt::Key(key), modifiers);
}

// ---------------------------------------------------------------- row tests

struct RowTestCase {
    const char* name;
    std::vector<Cell> cells;
    // Expected from both END_GYO and SG_GYOKAZU, which have to agree: the last row with text in a
    // column other than the number column, or 0.
    int endGyo;
    // Expected from SG_KARA: as endGyo, except that a row holding nothing but a ratio (column 11)
    // does not count.
    int sgKara;
    // Expected in LAST_GYO after End_Hantei and after ENDHANTEI; 0 also means that ENDHANTEI
    // returns false.
    int lastGyo;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failing case would be reported as a dump of the struct's bytes instead of its name.
void PrintTo(const RowTestCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds no state: each case builds its own window. The plain TEST cases further down may share the
// suite name, since the parameterised ones are registered under the prefix "Cases/".
class GridRowTests : public ::testing::TestWithParam<RowTestCase> {};

TEST_P(GridRowTests, AgreeWithTheLinesUsed) {
    const RowTestCase& c = GetParam();
    StartedWindow w;
    for (const Cell& cell : c.cells)
        w->SG1->setCells(cell.col, cell.row, QString::fromUtf8(cell.text));
    EXPECT_EQ(mainwindow::TMIRUSOKA::END_GYO(w->SG1), c.endGyo);
    EXPECT_EQ(mainwindow::TMIRUSOKA::SG_GYOKAZU(w->SG1), c.endGyo);
    EXPECT_EQ(mainwindow::TMIRUSOKA::SG_KARA(w->SG1), c.sgKara);
    // No case expects -5, so a match shows that End_Hantei really wrote the member, even for the
    // empty grid where the result is 0.
    w->LAST_GYO = -5;
    w->End_Hantei();
    EXPECT_EQ(w->LAST_GYO, c.lastGyo);
    // Seeded again, so that ENDHANTEI has to set the member itself and cannot pass on the value
    // End_Hantei left behind.
    w->LAST_GYO = -5;
    EXPECT_EQ(w->ENDHANTEI(), c.lastGyo > 0);
    EXPECT_EQ(w->LAST_GYO, c.lastGyo);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridRowTests,
    ::testing::Values(RowTestCase{"AllEmpty", {}, 0, 0, 0},
                      RowTestCase{"OnlyLineSeven", {{2, 7, "品"}}, 7, 7, 7},
                      RowTestCase{"GapsDoNotCount", {{2, 2, "a"}, {6, 12, "本"}}, 12, 12, 12},
                      // A ratio alone counts as used for the end but empty for subtotals.
                      RowTestCase{"RatioAloneOnLineNine", {{11, 9, "25.0"}}, 9, 0, 9},
                      RowTestCase{"AmountAboveRatio", {{10, 3, "500"}, {11, 9, "25.0"}}, 9, 3, 9},
                      RowTestCase{"QuotedCellWithBlank", {{2, 4, "a b"}}, 4, 4, 4},
                      RowTestCase{"LastRow", {{1, 30, "@"}}, 30, 30, 30}),
    [](const ::testing::TestParamInfo<RowTestCase>& info) { return std::string(info.param.name); });

TEST(GridRowTests, WholeGridAndRowHelpers) {
    // Row 0 is searched too: a grid without captions and lines gives 0,
    // one whose only text is a caption also gives 0.
    Grid g(12);
    // Rows 0 to 4, that is a caption row and four lines. The row helpers are static and take any
    // grid, so no window is needed here.
    g.setRowCount(5);
    EXPECT_EQ(mainwindow::TMIRUSOKA::END_GYO(&g), 0);
    // A line number alone does not make a row used: END_GYO stays 0 and KARA_CHK2 still calls row
    // 3 empty.
    g.setCells(0, 3, "3");
    EXPECT_EQ(mainwindow::TMIRUSOKA::END_GYO(&g), 0);
    EXPECT_TRUE(mainwindow::TMIRUSOKA::KARA_CHK2(&g, 3));
    // The ratio is the one column on which the helpers differ: it makes row 3 used for KARA_CHK2
    // and END_GYO, while SG_KARA still finds nothing.
    g.setCells(11, 3, "10");
    EXPECT_FALSE(mainwindow::TMIRUSOKA::KARA_CHK2(&g, 3));
    EXPECT_EQ(mainwindow::TMIRUSOKA::END_GYO(&g), 3);
    EXPECT_EQ(mainwindow::TMIRUSOKA::SG_KARA(&g), 0);
    g.setCells(5, 0, "数量");
    // With the ratio gone, only the number on row 3 and the caption on row 0 are left, and neither
    // moves the result away from 0.
    g.setCells(11, 3, QString());
    EXPECT_EQ(mainwindow::TMIRUSOKA::END_GYO(&g), 0);
    EXPECT_EQ(mainwindow::TMIRUSOKA::SG_KARA(&g), 0);
}

TEST(GridRowTests, CommaTextQuotesLikeTheRowsAlwaysWere) {
    Grid g(4);
    g.setRowCount(2);
    // One cell per rule: plain text stays bare, while a blank, a quote or a comma puts the cell in
    // quotes. A quote inside is doubled, so x"y becomes "x""y".
    fill(&g, {{0, 1, "1"}, {1, 1, "a b"}, {2, 1, "x\"y"}, {3, 1, "c,d"}});
    EXPECT_EQ(g.commaText(1), "1,\"a b\",\"x\"\"y\",\"c,d\"");
    // The added row is empty. Its four cells give three bare commas; empty cells are not written
    // as pairs of quotes.
    g.setRowCount(3);
    EXPECT_EQ(g.commaText(2), ",,,");
}

// ---------------------------------------------------------------- row operations

TEST(GridRows, InsertAtCurrentLineShiftsAndRenumbers) {
    StartedWindow w;
    Grid* g = w->SG1;
    fill(g, {{2, 2, "二"}, {2, 3, "三"}, {7, 3, "100"}, {2, 4, "四"}, {2, 30, "末"}});
    g->setCurrentCell(2, 3);
    w->INS_SG1();
    EXPECT_EQ(g->RowCount(), 32);
    EXPECT_EQ(column(g, 2, 2, 5), (QStringList{"二", "", "三", "四"}));
    // The price moves with its item, which shows that whole rows shift and not just the item
    // column.
    EXPECT_EQ(g->cells(7, 4), "100");
    EXPECT_EQ(g->cells(7, 3), "");
    EXPECT_EQ(g->cells(2, 31), "末");
    EXPECT_TRUE(numbered(g));
    // The current cell keeps its position, which is now the new blank line, not the text it stood
    // on before.
    EXPECT_EQ(g->Row(), 3);
    EXPECT_FALSE(w->EDIT_FLG);
    // No editor was showing, so none opens.
    EXPECT_FALSE(w->editShowing());
    EXPECT_FALSE(w->numShowing());
}

TEST(GridRows, InsertAtGivenRowKeepsTheCurrentCell) {
    StartedWindow w;
    Grid* g = w->SG1;
    fill(g, {{2, 1, "一"}, {2, 2, "二"}});
    g->setCurrentCell(5, 1);
    // Takes the row as an argument instead of using the current one. The current cell lies above
    // the new row, so neither its row nor its column may change.
    w->SG1_INSERT(2);
    EXPECT_EQ(g->RowCount(), 32);
    EXPECT_EQ(column(g, 2, 1, 3), (QStringList{"一", "", "二"}));
    EXPECT_TRUE(numbered(g));
    EXPECT_EQ(g->Row(), 1);
    EXPECT_EQ(g->Col(), 5);
}

struct DeleteCase {
    const char* name;
    int rows;
    int deleteAt;
    // One less than before, but filled up to 31 where it would fall below: 40 gives 39, while 31
    // and 29 both give 31.
    int rowsAfter;
};

void PrintTo(const DeleteCase& c, std::ostream* os) {
    *os << c.name;
}

// Each case fills a whole grid, deletes one line and then checks every remaining row.
class GridDelete : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(GridDelete, KeepsAtLeast31RowsAndTheNumbers) {
    const DeleteCase& c = GetParam();
    StartedWindow w;
    Grid* g = w->SG1;
    // Can also shrink the grid: the case with 29 rows starts below the 31 that the window sets up,
    // so the deletion has to add rows.
    g->setRowCount(c.rows);
    for (int r = 1; r < c.rows; ++r) {
        g->setCells(0, r, QString::number(r));
        // The text keeps the line's old number, so after the deletion it tells which line ended up
        // where, independently of the renumbered column 0.
        g->setCells(2, r, QString("line %1").arg(r));
    }
    g->setCurrentCell(2, c.deleteAt);
    w->DEL_SG1();
    EXPECT_EQ(g->RowCount(), c.rowsAfter);
    EXPECT_TRUE(numbered(g));
    // Lines above stay, lines below move up one, the rest is empty.
    for (int r = 1; r < g->RowCount(); ++r) {
        const int from = r < c.deleteAt ? r : r + 1;
        EXPECT_EQ(g->cells(2, r), from < c.rows ? QString("line %1").arg(from) : QString()) << r;
    }
    EXPECT_EQ(mainwindow::TMIRUSOKA::END_GYO(g), c.rows - 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, GridDelete,
                         ::testing::Values(DeleteCase{"FortyRows", 40, 5, 39},
                                           DeleteCase{"ThirtyOneRows", 31, 5, 31},
                                           DeleteCase{"AfterClearingTwentyNine", 29, 3, 31},
                                           DeleteCase{"LastLineOfForty", 40, 39, 39}),
                         [](const ::testing::TestParamInfo<DeleteCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(GridDelete, RecomputesTheLinesBelow) {
    StartedWindow w;
    Grid* g = w->SG1;
    fill(g, {{2, 6, "品"}, {5, 6, "2"}, {7, 6, "100"}, {8, 6, "60"}});
    w->Keisan();
    // 2 x 100 = 200 and 2 x 60 = 120. These are asserted because the checks after the deletion
    // mean nothing if the amounts were not there to begin with.
    ASSERT_EQ(g->cells(9, 6), "200");
    ASSERT_EQ(g->cells(10, 6), "120");
    g->setCurrentCell(2, 5);
    w->DEL_SG1();
    EXPECT_EQ(g->cells(2, 5), "品");
    EXPECT_EQ(g->cells(9, 5), "200");
    EXPECT_EQ(g->cells(10, 5), "120");
    // The row the line came from must not keep a copy of its amounts.
    EXPECT_EQ(g->cells(10, 6), "");
    EXPECT_EQ(g->cells(0, 5), "5");
}

// ---------------------------------------------------------------- selection and keys

TEST(GridKeys, ComputedColumnsCannotBecomeCurrent) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    for (int col : {9, 10, 11}) {
        // Puts the cell back to a known place for each column, so that a refused move is seen in
        // both column and row: neither half of the target (col, 6) may be taken over.
        g->setCurrentCell(8, 4);
        g->setCurrentCell(col, 6);
        EXPECT_EQ(g->Col(), 8) << col;
        EXPECT_EQ(g->Row(), 4) << col;
        // The mouse takes another way in than setCurrentCell, and has to be refused just the same.
        grid_fixture::clickCell(g, col, 6);
        EXPECT_EQ(g->Col(), 8) << col;
        EXPECT_EQ(g->Row(), 4) << col;
    }
    // Moving right from the unit cost stops there.
    g->setCurrentCell(8, 4);
    // In editor mode SG1KeyDown leaves Right to the grid, as the key table shows for the item
    // column, so this checks that the grid itself does not step into column 9.
    g->setEditorMode(true);
    sendKey(g, Qt::Key_Right);
    EXPECT_EQ(g->Col(), 8);
}

struct KeyCase {
    const char* name;
    // State of the Sunpou box, which shows or hides the shape column 4.
    bool shapeShown;
    bool editorMode;
    int col;
    int key;
    int expectedCol;
    // The return value of SG1KeyDown: true when it dealt with the key, false when the key is left
    // to the grid's own handling.
    bool consumed;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class GridKeyTable : public ::testing::TestWithParam<KeyCase> {};

// The event goes straight to SG1KeyDown and not to the grid, so the grid's own movement does not
// take part. Where the handler returns false, the expected column is therefore the starting one.
TEST_P(GridKeyTable, MovesTheCurrentCell) {
    const KeyCase& c = GetParam();
    StartedWindow w;
    w->Sunpou->setChecked(c.shapeShown);
    w->SG1->setCurrentCell(c.col, 5);
    // Must come after setCurrentCell, because moving the current cell clears the flag.
    w->SG1->setEditorMode(c.editorMode);
    QKeyEvent event(QEvent::KeyPress, c.key, Qt::NoModifier);
    EXPECT_EQ(w->SG1KeyDown(&event), c.consumed);
    EXPECT_EQ(w->SG1->Col(), c.expectedCol);
    EXPECT_EQ(w->SG1->Row(), 5);
}

// Left and Right skip the columns that are not shown: with the shape hidden, 2 and 5 are
// neighbours. Enter follows its own order and goes from the item to column 4 even then. Column 3,
// the tax mark, is passed over by all of them.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridKeyTable,
    ::testing::Values(KeyCase{"LeftFromShapeToItem", true, false, 4, Qt::Key_Left, 2, true},
                      KeyCase{"LeftFromQuantityToItemShapeHidden", false, false, 5, Qt::Key_Left, 2, true},
                      KeyCase{"LeftFromQuantityShapeShownIsTheGrids", true, false, 5, Qt::Key_Left, 5, false},
                      KeyCase{"RightFromItemToShape", true, false, 2, Qt::Key_Right, 4, true},
                      KeyCase{"RightFromItemToQuantityShapeHidden", false, false, 2, Qt::Key_Right, 5, true},
                      KeyCase{"RightInEditorModeIsTheGrids", true, true, 2, Qt::Key_Right, 2, false},
                      KeyCase{"LeftInEditorModeIsTheGrids", true, true, 4, Qt::Key_Left, 4, false},
                      KeyCase{"EnterFromItemSkipsTaxMark", true, true, 2, Qt::Key_Return, 4, true},
                      KeyCase{"EnterFromItemShapeHidden", false, false, 2, Qt::Key_Return, 4, true},
                      KeyCase{"EnterFromKind", true, false, 1, Qt::Key_Enter, 2, true},
                      KeyCase{"EnterFromQuantity", true, false, 5, Qt::Key_Return, 6, true},
                      KeyCase{"EnterFromPrice", true, false, 7, Qt::Key_Return, 8, true}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(GridKeys, EnterAtUnitCostGoesToTheNextItemAndGrowsOnTheLastLine) {
    StartedWindow w;
    Grid* g = w->SG1;
    // One event serves both calls, since it is handed to the handler directly and not sent through
    // Qt.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    g->setCurrentCell(8, 7);
    EXPECT_TRUE(w->SG1KeyDown(&enter));
    EXPECT_EQ(g->Col(), 2);
    EXPECT_EQ(g->Row(), 8);
    EXPECT_EQ(g->RowCount(), 31);
    g->setCurrentCell(8, 30);
    EXPECT_TRUE(w->SG1KeyDown(&enter));
    EXPECT_EQ(g->RowCount(), 32);
    EXPECT_EQ(g->cells(0, 31), "31");
    EXPECT_EQ(g->Col(), 2);
    EXPECT_EQ(g->Row(), 31);
}

TEST(GridKeys, EnterOnTheLastLineThroughTheKeyboardOpensTheNewItem) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    g->setCurrentCell(8, 30);
    // The cell is chosen before the focus arrives, so it is the focus that opens the editor on the
    // cost cell.
    g->setFocus();
    // The focused cost cell opened its numeric editor; Enter goes back
    // through the grid to the item of the new line.
    ASSERT_TRUE(w->NumEdit1->hasFocus());
    grid_fixture::press(Qt::Key_Return);
    EXPECT_EQ(g->RowCount(), 32);
    EXPECT_EQ(g->cells(0, 31), "31");
    EXPECT_EQ(g->Row(), 31);
    EXPECT_EQ(g->Col(), 2);
    // The item is a text column, so the text editor takes over the focus and the numeric one must
    // be closed; the two are not open together.
    EXPECT_TRUE(w->Edit1->hasFocus());
    EXPECT_TRUE(w->editShowing());
    EXPECT_FALSE(w->numShowing());
}

TEST(GridKeys, EditorModeFlag) {
    StartedWindow w;
    Grid* g = w->SG1;
    // Set at creation.
    EXPECT_TRUE(g->editorMode());
    // Escape clears the flag, Control sets it, and moving the current cell clears it again; the
    // three steps are checked in this order.
    sendKey(g, Qt::Key_Escape);
    EXPECT_FALSE(g->editorMode());
    sendKey(g, Qt::Key_Control);
    EXPECT_TRUE(g->editorMode());
    g->setCurrentCell(5, 3);
    EXPECT_FALSE(g->editorMode());
    // With the flag clear, Right from the item jumps over the hidden columns.
    g->setCurrentCell(2, 3);
    w->Sunpou->setChecked(false);
    // Sent to the grid and not to SG1KeyDown, so the whole way of the key is covered: from column
    // 2 past the hidden 3 and 4 to 5.
    sendKey(g, Qt::Key_Right);
    EXPECT_EQ(g->Col(), 5);
}

TEST(GridKeys, DraggingANumberCellMovesTheLine) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    fill(g, {{2, 1, "a"}, {2, 2, "b"}, {2, 3, "c"}, {2, 4, "d"}, {5, 2, "3"}});
    g->setCurrentCell(2, 1);
    QWidget* vp = g->viewport();
    // cellRect counts from the grid's corner, but the mouse events go to the viewport, so the
    // viewport's offset is taken off.
    const QPoint from = g->cellRect(0, 2).center() - vp->pos();
    const QPoint to = g->cellRect(0, 4).center() - vp->pos();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, from);
    // Built by hand so that it carries the held left button. In a move the causing button is none
    // and the held ones stand in the next argument; without them this would be no drag.
    QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_EQ(column(g, 2, 1, 4), (QStringList{"a", "c", "d", "b"}));
    EXPECT_EQ(g->cells(5, 4), "3");
    EXPECT_TRUE(numbered(g));
    // The number cell never becomes current.
    EXPECT_EQ(g->Col(), 2);
    EXPECT_EQ(g->Row(), 1);
}

// ---------------------------------------------------------------- numbering and indent

struct NumberingCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> lines; // kind, item for lines 1..
    std::vector<std::pair<const char*, const char*>> expected;
};

void PrintTo(const NumberingCase& c, std::ostream* os) {
    *os << c.name;
}

class GridNumbering : public ::testing::TestWithParam<NumberingCase> {};

TEST_P(GridNumbering, NumbersAndRunsAgainTheSame) {
    const NumberingCase& c = GetParam();
    StartedWindow w;
    Grid* g = w->SG1;
    for (size_t i = 0; i < c.lines.size(); ++i) {
        g->setCells(1, int(i) + 1, QString::fromUtf8(c.lines[i].first));
        g->setCells(2, int(i) + 1, QString::fromUtf8(c.lines[i].second));
    }
    // The second run has to take off the prefix written by the first before putting on its own.
    // Otherwise "1．りんご" would grow to "1．1．りんご".
    for (int run = 1; run <= 2; ++run) {
        w->SpeedButton61Click();
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(g->cells(1, int(i) + 1), QString::fromUtf8(c.expected[i].first))
                << "run " << run << " line " << i + 1;
            EXPECT_EQ(g->cells(2, int(i) + 1), QString::fromUtf8(c.expected[i].second))
                << "run " << run << " line " << i + 1;
        }
    }
}

// An old prefix is what stands before the first full-width stop, if it is 1 to 5 bytes long, a
// full-width digit counting two: "12345" (5) and "１２" (4) go, "123456" and "１２３" (6) stay. An
// unmarked line takes the running number unless it is empty or stands under a letter mark. After
// "#" the count goes on, so y gets 2; after "@" it ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridNumbering,
    ::testing::Values(
        NumberingCase{"CounterSkipsEmptyLines",
                      {{"", "りんご"}, {"", ""}, {"", "みかん"}},
                      {{"", "1．りんご"}, {"", ""}, {"", "2．みかん"}}},
        NumberingCase{"KindMarksPrefixTheirLines",
                      {{"A", "工事"}, {"", "材料"}, {"B", "運搬"}},
                      {{"A", "A．工事"}, {"", "材料"}, {"B", "B．運搬"}}},
        NumberingCase{"AtSignEndsNumbering",
                      {{"", "x"}, {"@", "小計"}, {"", "y"}},
                      {{"", "1．x"}, {"@", "小計"}, {"", "y"}}},
        NumberingCase{"FullWidthMarksBecomeHalfWidth",
                      {{"", "x"}, {"＃", "注"}, {"", "y"}, {"￥", "z"}, {"＠", "w"}},
                      {{"", "1．x"}, {"#", "注"}, {"", "2．y"}, {"\\", "z"}, {"@", "w"}}},
        NumberingCase{"BlanksTrimmedFullWidthSpaceKept",
                      {{" ", "  x \t"}, {"", "　y"}},
                      {{"", "1．x"}, {"", "2．　y"}}},
        NumberingCase{"FiveBytePrefixRemovedSixByteKept",
                      {{"", "12345．abc"}, {"", "123456．def"}, {"", "１２．ghi"}, {"", "１２３．jkl"}},
                      {{"", "1．abc"}, {"", "2．123456．def"}, {"", "3．ghi"}, {"", "4．１２３．jkl"}}},
        NumberingCase{"StopAtTheVeryStartStays", {{"", "．abc"}}, {{"", "1．．abc"}}},
        NumberingCase{"KindMarkWithoutItemUnchanged", {{"A", ""}, {"B", "x"}}, {{"A", ""}, {"B", "B．x"}}}),
    [](const ::testing::TestParamInfo<NumberingCase>& info) { return std::string(info.param.name); });

TEST(GridIndent, IndentAndRemoveIndentUpToTheLastUsedLine) {
    StartedWindow w;
    Grid* g = w->SG1;
    fill(g, {{1, 1, "A"}, {2, 1, "工事"}, {2, 3, "材料"}, {2, 4, "　　運搬"}, {11, 5, "10.0"}});
    w->SpeedButton62Click();
    EXPECT_EQ(column(g, 2, 1, 6), (QStringList{"工事", "　", "　材料", "　　　運搬", "　", ""}));
    // Takes off one leading space per click, not the whole indent: 運搬 goes from three to two and,
    // on the next click, to one. Items without a leading space stay as they are.
    w->SpeedButton63Click();
    EXPECT_EQ(column(g, 2, 1, 6), (QStringList{"工事", "", "材料", "　　運搬", "", ""}));
    w->SpeedButton63Click();
    EXPECT_EQ(column(g, 2, 1, 6), (QStringList{"工事", "", "材料", "　運搬", "", ""}));
    // A kind-marked line keeps its leading space.
    g->setCells(2, 1, "　工事");
    w->SpeedButton63Click();
    EXPECT_EQ(g->cells(2, 1), "　工事");
}

TEST(GridIndent, ButtonsCarryTheirHints) {
    StartedWindow w;
    EXPECT_EQ(w->SpeedButton61->text(), "番号付け");
    EXPECT_EQ(w->SpeedButton61->toolTip(), "番号を自動で付加します。");
    EXPECT_EQ(w->SpeedButton62->text(), "ｲﾝﾃﾞﾝﾄ");
    EXPECT_EQ(w->SpeedButton62->toolTip(), "品名文字列の頭にスペースを挿入します。");
    EXPECT_EQ(w->SpeedButton63->text(), "ｲﾝﾃﾞﾝﾄ削除");
    EXPECT_EQ(w->SpeedButton63->toolTip(), "品名文字列の頭にあるスペースを削除します。");
    w->SG1->setCells(2, 2, "x");
    // A real click on the button shows that it is connected to its handler; the other tests call
    // the handlers directly.
    w->SpeedButton62->click();
    EXPECT_EQ(w->SG1->cells(2, 2), "　x");
}

// ---------------------------------------------------------------- drawing

struct CommaCase {
    // The largest number of decimals, as set on NumEdit1. It is a limit and not a fixed width:
    // 1200.5 with 2 stays 1,200.5.
    int decimals;
    const char* data;
    const char* shown;
};

TEST(GridDraw, NumberFormatFollowsTheNumericEditor) {
    StartedWindow w;
    // The value is rounded to the decimals given, so 1.126 with 2 becomes 1.13, then grouped in
    // thousands. A minus sign becomes ▲. Outer blanks are dropped and empty text stays empty.
    const CommaCase cases[] = {{2, "1234", "1,234"},
                               {2, "-1200", "▲1,200"},
                               {3, "-0.5", "▲0.5"},
                               {2, "1200.5", "1,200.5"},
                               {2, "1.126", "1.13"},
                               {3, "1.126", "1.126"},
                               {3, "1234567.5", "1,234,567.5"},
                               {2, "0", "0"},
                               {2, "", ""},
                               {2, " 12 ", "12"},
                               {3, "1e3", "1,000"},
                               {2, "0.5", "0.5"}};
    for (const CommaCase& c : cases) {
        // STR_COMMA has no argument for the decimals; it takes them from the numeric editor, so
        // they must be set before each call.
        w->NumEdit1->SetDecimalLength(c.decimals);
        EXPECT_EQ(w->STR_COMMA(c.data), c.shown) << c.data << " with " << c.decimals;
    }
    // Text that is already grouped, such as "1,000", is refused too, so STR_COMMA must be given
    // the raw cell text and not its own result.
    for (const char* bad : {"abc", "1,000", "12a", "-", "."})
        EXPECT_THROW(w->STR_COMMA(bad), std::invalid_argument) << bad;
}

TEST(GridDraw, DecimalsFollowTheLastNumericCellOpened) {
    StartedWindow w;
    w->SG1->setCells(5, 1, "1.126");
    EXPECT_EQ(w->STR_COMMA("1.126"), "1.13"); // 2 at creation
    w->SG1->setCurrentCell(5, 1);
    // Opening a quantity cell sets the editor to 3 decimals, and opening a price cell sets it back
    // to 2. STR_COMMA then formats whatever it is given with the setting last made, whichever
    // column the value comes from.
    w->INP_NUMERIC(5, 1);
    EXPECT_EQ(w->NumEdit1->DecimalLength(), 3);
    EXPECT_EQ(w->STR_COMMA("1.126"), "1.126");
    w->SG1->setCurrentCell(7, 1);
    w->INP_NUMERIC(7, 1);
    EXPECT_EQ(w->STR_COMMA("1.126"), "1.13");
}

// Draws one cell through SG1DrawCell into an image of its own, so pixels can be checked without
// showing or painting the grid. rectOut returns the cell's rectangle within that image.
QImage drawCell(mainwindow::TMIRUSOKA& w, int col, int row, bool selected, QRect* rectOut = nullptr) {
    QImage img(120, 30, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    // Without smoothing, the text pixels have exactly the pen colour; blended edges would not
    // match in hasColour.
    p.setRenderHint(QPainter::TextAntialiasing, false);
    // A painter on an image does not start with the grid's font, so it is handed over here.
    p.setFont(w.SG1->font());
    const QRect rect(5, 5, 100, 20);
    if (rectOut) *rectOut = rect;
    w.SG1DrawCell(p, col, row, rect, selected, false);
    return img;
}

// Looks for an exact match. QRect's right() and bottom() are the last pixels inside, hence <= in
// both loops.
bool hasColour(const QImage& img, const QRect& rect, QRgb colour) {
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (img.pixel(x, y) == colour) return true;
    return false;
}

TEST(GridDraw, LineColoursByTaxMarkStripeAndCurrentCell) {
    StartedWindow w;
    Grid* g = w->SG1;
    fill(g, {{3, 2, "1"}, {3, 3, "8"}, {2, 4, "x"}, {2, 5, "y"}});
    const struct {
        int row;
        bool selected;
        QRgb background;
    } cases[] = {
        {2, false, qRgb(0, 255, 0)},     {3, false, qRgb(255, 205, 181)}, {4, false, qRgb(209, 211, 254)},
        {5, false, qRgb(255, 255, 255)}, {2, true, qRgb(0, 255, 255)},    {3, true, qRgb(0, 255, 255)},
        {4, true, qRgb(0, 255, 255)},
    };
    for (const auto& c : cases) {
        QRect rect;
        const QImage img = drawCell(*w.w, 2, c.row, c.selected, &rect);
        // Two opposite corners, one pixel inside the cell, where the background is seen clear of
        // the text.
        EXPECT_EQ(img.pixel(rect.left() + 1, rect.bottom() - 1), c.background) << c.row << " " << c.selected;
        EXPECT_EQ(img.pixel(rect.right() - 1, rect.top() + 1), c.background) << c.row << " " << c.selected;
    }
    // The stripe follows the settings.
    mainwindow::gridColours().stripe = 0x0000FF;
    const QImage img = drawCell(*w.w, 6, 4, false);
    EXPECT_EQ(img.pixel(7, 7), qRgb(255, 0, 0));
    // The colours are shared by the whole program, so they are put back to the defaults; the tests
    // that follow would otherwise draw with a red stripe.
    mainwindow::gridColours() = mainwindow::GridColours();
}

TEST(GridDraw, NegativeRedFractionFuchsiaRightAligned) {
    StartedWindow w;
    Grid* g = w->SG1;
    // Odd lines without a tax mark have a white background, so neither stripe nor mark colour can
    // be taken for a text colour.
    fill(g, {{7, 5, "-1200"}, {7, 7, "1200.5"}, {7, 9, "1200"}});
    const QRgb red = qRgb(255, 0, 0), fuchsia = qRgb(255, 0, 255), black = qRgb(0, 0, 0);
    QRect rect;
    QImage img = drawCell(*w.w, 7, 5, false, &rect);
    EXPECT_TRUE(hasColour(img, rect, red));
    EXPECT_FALSE(hasColour(img, rect, fuchsia));
    img = drawCell(*w.w, 7, 7, false, &rect);
    EXPECT_TRUE(hasColour(img, rect, fuchsia));
    EXPECT_FALSE(hasColour(img, rect, red));
    img = drawCell(*w.w, 7, 9, false, &rect);
    EXPECT_TRUE(hasColour(img, rect, black));
    // Right-aligned: the text ends 4 pixels inside the right edge.
    int rightmost = -1, leftmost = 1000;
    // Finds the leftmost and rightmost dark pixel. Both start outside the 120-pixel image, so if
    // no text was drawn rightmost stays -1 and the assertion below stops the test.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (img.pixel(x, y) == black || qGray(img.pixel(x, y)) < 128) {
                rightmost = std::max(rightmost, x);
                leftmost = std::min(leftmost, x);
            }
    ASSERT_GE(rightmost, 0);
    // The cell's right edge is 104, so the last dark pixel has to lie between 96 and 101. The
    // range leaves room for the blank edge a font puts beside its digits.
    EXPECT_LE(rightmost, rect.right() - 3);
    EXPECT_GE(rightmost, rect.right() - 8);
    // The short text must begin right of the middle as well, which centred text could not do.
    EXPECT_GT(leftmost, rect.center().x());
}

TEST(GridDraw, CentredHelpersAndPercentage) {
    StartedWindow w;
    QImage img(200, 30, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(w->SG1->font());
    // CENTERPAR fills the cell with the brush and writes with the pen it finds in the painter, so
    // both are set here.
    p.setBrush(Qt::white);
    p.setPen(Qt::black);
    const QRect rect(10, 2, 180, 24);
    // The image starts black, so finding no black afterwards shows that the whole rectangle was
    // filled even though there was no text to write.
    mainwindow::TMIRUSOKA::CENTERPAR(p, rect, "");
    EXPECT_FALSE(hasColour(img, rect, qRgb(0, 0, 0)));
    // The value is rounded to one decimal and gets a percent sign. The middle between its
    // outermost dark pixels is compared with the middle of the cell.
    mainwindow::TMIRUSOKA::CENTERPAR(p, rect, "25.25");
    int left = 1000, right = -1;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, 0);
    // "25.3%" sits in the middle of the cell.
    EXPECT_NEAR((left + right) / 2.0, rect.center().x(), 3.0);
    EXPECT_THROW(mainwindow::TMIRUSOKA::CENTERPAR(p, rect, "x"), std::invalid_argument);
}

TEST(GridDraw, NonNumbersInNumericCellsAreEmptiedWithTheirAmounts) {
    StartedWindow w;
    Grid* g = w->SG1;
    fill(g, {{5, 1, "2"},
             {7, 1, "100"},
             {8, 1, "60"},
             {5, 2, "2"},
             {7, 2, "100"},
             {8, 2, "60"},
             {5, 3, "2"},
             {7, 3, "100"},
             {8, 3, "60"}});
    // Fills in 200 and 120 on each of the three lines, so there are amounts that can be emptied.
    w->Keisan();
    ASSERT_EQ(g->cells(9, 1), "200");
    // The quantity goes into both amounts, so both are emptied along with it, within setCells
    // itself and without another Keisan.
    g->setCells(5, 1, "abc");
    EXPECT_EQ(g->cells(5, 1), "");
    EXPECT_EQ(g->cells(9, 1), "");
    EXPECT_EQ(g->cells(10, 1), "");
    // The price goes into column 9 only, so the cost amount of 120 in column 10 stays.
    g->setCells(7, 2, "x");
    EXPECT_EQ(g->cells(7, 2), "");
    EXPECT_EQ(g->cells(9, 2), "");
    EXPECT_EQ(g->cells(10, 2), "120");
    // The unit cost is the counterpart: column 10 is emptied and column 9 keeps its 200.
    g->setCells(8, 3, "-");
    EXPECT_EQ(g->cells(8, 3), "");
    EXPECT_EQ(g->cells(10, 3), "");
    EXPECT_EQ(g->cells(9, 3), "200");
    g->setCells(11, 4, "%");
    EXPECT_EQ(g->cells(11, 4), "");
    // Text columns keep anything.
    g->setCells(6, 4, "abc");
    EXPECT_EQ(g->cells(6, 4), "abc");
}

TEST(GridDraw, PaintedGridShowsTheColours) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    fill(g, {{3, 2, "1"}, {3, 3, "8"}});
    g->setCurrentCell(6, 5);
    const QImage shot = g->grab().toImage();
    auto at = [&](int col, int row) {
        // The picture is of the whole grid and cellRect counts from the grid's corner, so no
        // viewport offset is taken off here.
        const QRect r = g->cellRect(col, row);
        return shot.pixel(r.left() + 1, r.bottom() - 1);
    };
    EXPECT_EQ(at(6, 2), qRgb(0, 255, 0));
    EXPECT_EQ(at(6, 3), qRgb(255, 205, 181));
    EXPECT_EQ(at(6, 4), qRgb(209, 211, 254));
    EXPECT_EQ(at(7, 1), qRgb(255, 255, 255));
    EXPECT_EQ(at(6, 5), qRgb(0, 255, 255));
    // The caption row and the number column are both fixed cells and share one colour from the
    // settings.
    EXPECT_EQ(at(5, 0), mainwindow::toQColor(mainwindow::gridColours().fixed).rgb());
    EXPECT_EQ(at(0, 3), mainwindow::toQColor(mainwindow::gridColours().fixed).rgb());
}

TEST(GridDraw, ColourCommands) {
    StartedWindow w;
    QList<qint32> offered;
    QList<qint32> answers;
    // Stands in for the colour dialog: it notes the colour it was offered, then either writes the
    // next answer over it or, with no answer left, returns false as if cancelled.
    w->ColorDialog1 = [&](qint32& colour) {
        offered << colour;
        if (answers.isEmpty()) return false;
        colour = answers.takeFirst();
        return true;
    };
    {
        // Grid colours kept with "はい".
        ScriptedDialogs dialogs({6, 6, 6, 6});
        // One colour for each of the three dialogs; the fourth 6 in the script answers yes to the
        // closing question.
        answers = {0x112233, 0x445566, 0x778899};
        w->SpeedButton15Click();
        EXPECT_EQ(dialogs.messages(),
                  (QStringList{"最初に固定セルの色を設定します。", "次に固定セルの文字色を設定します。",
                               "次にストライプの色を設定します。",
                               "設定が完了しました。\r\n初期値に戻す場合は\r\n[いいえ]を選択して下さい。"}));
        // The defaults are offered first. As red is the lowest byte, 16700369 is 0xFED3D1, that is
        // red 209, green 211, blue 254: the stripe colour checked in the drawing tests.
        EXPECT_EQ(offered, (QList<qint32>{16744576, 16777215, 16700369}));
        EXPECT_EQ(mainwindow::gridColours().fixed, 0x112233);
        EXPECT_EQ(mainwindow::gridColours().fixedFont, 0x445566);
        EXPECT_EQ(mainwindow::gridColours().stripe, 0x778899);
        EXPECT_EQ(w->SG1->fixedColor(), mainwindow::toQColor(0x112233));
    }
    {
        // "いいえ" restores the three defaults.
        ScriptedDialogs dialogs({6, 6, 6, 7});
        // Only the first dialog gets a colour and the other two are cancelled. Answering 7 (no) at
        // the end must still bring back all three defaults, not just the one changed last.
        answers = {0x010101};
        w->SpeedButton15Click();
        EXPECT_EQ(mainwindow::gridColours().fixed, 16744576);
        EXPECT_EQ(mainwindow::gridColours().fixedFont, 16777215);
        EXPECT_EQ(mainwindow::gridColours().stripe, 16700369);
    }
    {
        // Column colours for the offered columns only, in order.
        ScriptedDialogs dialogs(QList<int>(10, 6));
        // The list still holds the colours offered by the two earlier runs, which would spoil the
        // count of nine below.
        offered.clear();
        // Two answers for nine dialogs: the other seven are cancelled, and the command still goes
        // on through every column to the closing message.
        answers = {0x0000FF, 0x00FF00};
        w->SpeedButton17Click();
        QStringList expected;
        for (const char* caption :
             {"品名", "形状・寸法", "数量", "単位", "単価", "原単価", "金額", "原価計", "原価率"})
            expected << QString::fromUtf8(caption) + "の色を設定します。";
        expected << "文字色の設定は終了しました。";
        EXPECT_EQ(dialogs.messages(), expected);
        EXPECT_EQ(offered.size(), 9);
        // columnFont is indexed by column - 1. The second answer goes to index 3 because column 3,
        // the tax mark, is not offered. Column 1 is not offered either, so index 0 keeps 0.
        EXPECT_EQ(mainwindow::gridColours().columnFont[1], 0x0000FF); // column 2
        EXPECT_EQ(mainwindow::gridColours().columnFont[3], 0x00FF00); // column 4
        EXPECT_EQ(mainwindow::gridColours().columnFont[0], 0);
    }
    {
        // Focus colour: the editors take it.
        answers = {0x00FF00};
        w->SpeedButton2Click();
        EXPECT_EQ(mainwindow::gridColours().focus, 0x00FF00);
        // The colour is checked on a newly opened numeric editor, on the field as well as on the
        // panel around it.
        w->SG1->setCurrentCell(5, 1);
        w->INP_NUMERIC(5, 1);
        EXPECT_EQ(w->NumEdit1->Color(), QColor(0, 255, 0));
        EXPECT_EQ(w->NumP->palette().color(QPalette::Window), QColor(0, 255, 0));
    }
    mainwindow::gridColours() = mainwindow::GridColours();
}

// ---------------------------------------------------------------- font size

TEST(GridFont, SizeUpAndDownWithinLimits) {
    StartedWindow w;
    Grid* g = w->SG1;
    EXPECT_EQ(w->gridPointSize(), 9);
    {
        ScriptedDialogs dialogs({6});
        // From 9 points, eleven steps reach 20; the twelfth changes nothing and brings the
        // message, once.
        for (int i = 0; i < 12; ++i)
            w->N57Click();
        EXPECT_EQ(dialogs.messages(), QStringList{"これ以上大きくできません。"});
    }
    EXPECT_EQ(w->gridPointSize(), 20);
    EXPECT_EQ(g->font().pointSize(), 20);
    // The row height is the point size plus 11: 31 at 20 points, 20 at 9.
    EXPECT_EQ(g->defaultRowHeight(), 31);
    // The header fields follow, but never above 11 points.
    EXPECT_EQ(w->NAME1->font().pointSize(), 11);
    EXPECT_EQ(w->IKKATU->width(), 102);
    EXPECT_EQ(w->ComboBox1->width(), 83);
    {
        ScriptedDialogs dialogs({6});
        // The same count downwards: eleven steps back to 9, and the twelfth is refused with its
        // message.
        for (int i = 0; i < 12; ++i)
            w->N60Click();
        EXPECT_EQ(dialogs.messages(), QStringList{"これ以上小さくできません。"});
    }
    EXPECT_EQ(w->gridPointSize(), 9);
    EXPECT_EQ(g->defaultRowHeight(), 20);
    EXPECT_EQ(w->NAME1->font().pointSize(), 9);
    EXPECT_EQ(w->KCODE->font().pointSize(), 9);
}

// The slip date shows its weekday whole at every size the header takes,
// inside the window and on no other control.
TEST(GridFont, TheSlipDateShowsItsWeekdayAtEverySize) {
    StartedWindow w;
    QWidget* central = w->centralWidget();
    ScriptedDialogs dialogs;
    // A month and a day of two digits each, so the date text has its full length.
    w->DTP1->setDate(QDate(2026, 12, 15));
    // The sizes are those of the grid. In the last round the grid is at 12 while the header stays
    // at 11, which checks the limit too.
    for (int size = 9; size <= 12; ++size) {
        SCOPED_TRACE(size);
        if (size > 9) w->N57Click();
        // QFontInfo tells the size of the font really in use, not just the one asked for.
        EXPECT_EQ(QFontInfo(w->DTP1->font()).pointSize(), std::min(size, 11));
        // The text does not scroll: with the caret at either end it stands
        // at the same place.
        auto* text = w->DTP1->findChild<QLineEdit*>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), QStringLiteral("2026年12月15日 火曜日"));
        // QLineEdit works out its scroll position while painting, so grab() forces a paint before
        // the caret's place is read.
        const auto caretX = [text](int at) {
            text->setCursorPosition(at);
            text->grab();
            return text->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
        };
        const int first = caretX(0);
        // If the whole text fits, the carets at both ends lie exactly one text width apart. Had
        // the field scrolled, the distance would come out smaller.
        EXPECT_EQ(caretX(static_cast<int>(text->text().size())) - first,
                  text->fontMetrics().horizontalAdvance(text->text()));
        EXPECT_TRUE(central->rect().contains(w->DTP1->geometry()));
        // Only direct children are compared: their geometry is in the same coordinates as that of
        // the date field, and nested widgets would not be.
        for (const QWidget* other : central->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other == w->DTP1 || !other->isVisibleTo(central)) continue;
            EXPECT_FALSE(other->geometry().intersects(w->DTP1->geometry()))
                << other->metaObject()->className() << " at " << other->x() << "," << other->y();
        }
    }
}

TEST(GridFont, SavedSizeAppliedAtStartAndPassedOn) {
    // The function is given the settings folder and writes SET2.ixi before the window starts, so
    // the size is read as on a normal start.
    StartedWindow w(
        [](const QString& folder) { platform::writeLinesCp932(folder + "SET2.ixi", {"[SG_FONT_SIZE]=10"}); });
    EXPECT_EQ(w->gridFontSize, 10);
    EXPECT_EQ(w->SG1->defaultRowHeight(), 21);
    EXPECT_EQ(w->SG1->font().pointSize(), 10);
    EXPECT_EQ(w->TITLE->font().pointSize(), 10);
    // The grids of other windows follow, the number column of one fitted.
    Grid other(3);
    other.setRowCount(3);
    other.setCells(0, 1, "1234567890123");
    // Much too narrow for the 13 digits in it, so a fitted column is easy to tell from one left
    // alone.
    other.setColWidth(0, 10);
    Grid plain(3);
    plain.setColWidth(0, 10);
    // followingGrid is asked for the grid when the size changes, and it may answer with null. That
    // is how a window that is closed at the moment can stay registered.
    w->slipList.followingGrid = [&] { return &other; };
    w->slipList.fitNumberColumn = true;
    w->history.followingGrid = [&] { return &plain; };
    // A window without a grid just now is passed over.
    w->itemSearch.followingGrid = [] { return nullptr; };
    w->N57Click();
    EXPECT_EQ(other.font().pointSize(), 11);
    EXPECT_EQ(other.defaultRowHeight(), 22);
    // Measured with the new 11-point font, plus 10 pixels. The font therefore has to be set before
    // the column is fitted, or the width would belong to the old size.
    EXPECT_EQ(other.colWidth(0), QFontMetrics(other.font()).horizontalAdvance("1234567890123") + 10);
    // The history window did not ask for fitting: its grid takes the font and the row height but
    // keeps its column width.
    EXPECT_EQ(plain.colWidth(0), 10);
    EXPECT_EQ(plain.defaultRowHeight(), 22);
}

// ---------------------------------------------------------------- column widths

QList<int> widths(const Grid* g) {
    QList<int> out;
    for (int c = 0; c < g->ColCount(); ++c)
        out << g->colWidth(c);
    return out;
}

TEST(GridWidths, SavedWidthsAtStart) {
    struct Case {
        const char* name;
        // Lines for PRINT.ixi, which holds the switch for the kind column; the widths and the
        // shape switch are in SET2.ixi.
        QStringList print;
        QStringList set2;
        // A saved kind width counts only when the column is switched on. "abc" cannot be read and
        // leaves the default 50. With the shape hidden and no item width saved, the item column
        // takes over its place: 326 + 210 + 1 for the grid line = 537, whatever shape width was
        // saved. Widths that are too large are held to 2000.
        QList<int> expected;
    } cases[] = {
        {"Defaults", {}, {}, {25, -1, 326, -1, 210, 50, 40, 60, 60, 70, 70, 39}},
        {"SavedShapeShown",
         {},
         {"[SG1_2_WIDTH]=300", "[SG1_4_WIDTH]=150", "[SG1_5_WIDTH]=abc", "[SG1_11_WIDTH]=45",
          "[SG1_1_WIDTH]=33"},
         {25, -1, 300, -1, 150, 50, 40, 60, 60, 70, 70, 45}},
        {"KindColumnOn",
         {"[RUI_CHK]=1"},
         {"[SG1_1_WIDTH]=33"},
         {25, 33, 326, -1, 210, 50, 40, 60, 60, 70, 70, 39}},
        {"ShapeHidden",
         {},
         {"[寸法]=0", "[SG1_4_WIDTH]=150"},
         {25, -1, 537, -1, -1, 50, 40, 60, 60, 70, 70, 39}},
        {"ShapeHiddenSavedItem",
         {},
         {"[寸法]=0", "[SG1_2_WIDTH]=500"},
         {25, -1, 500, -1, -1, 50, 40, 60, 60, 70, 70, 39}},
        // Hand-edited values are held to what a column can be (a hidden kind
        // column is shown again at the first activation).
        {"ExtremeWidthsHeld",
         {"[RUI_CHK]=1"},
         {"[SG1_2_WIDTH]=2147483647", "[SG1_1_WIDTH]=-2147483648", "[SG1_9_WIDTH]=$7FFFFFFF",
          "[SG1_10_WIDTH]=-5"},
         {25, 20, 2000, -1, 210, 50, 40, 60, 60, 2000, -1, 39}},
    };
    // Settings are read when a window starts, so each case needs a window and a folder of its own.
    for (const Case& c : cases) {
        StartedWindow w([&](const QString& folder) {
            platform::writeLinesCp932(folder + "PRINT.ixi", c.print);
            platform::writeLinesCp932(folder + "SET2.ixi", c.set2);
        });
        EXPECT_EQ(widths(w->SG1), c.expected) << c.name;
    }
}

TEST(GridWidths, ShapeSwitch) {
    StartedWindow w;
    int closed = 0;
    bool partsOpen = true;
    // Two hooks stand for the parts window: whether it is open, and how it is closed. Closing sets
    // partsOpen to false, as a real window would be gone afterwards.
    w->partsWindow.exists = [&] { return partsOpen; };
    w->partsWindow.closeAndForget = [&] {
        ++closed;
        partsOpen = false;
    };
    w->Sunpou->setChecked(false);
    // The item column takes the shape's place: 305 + 210 + 1 = 516. Ticking the box again gives
    // 305 and 210, so the item does not return to the 326 it had at the start.
    EXPECT_EQ(w->SG1->colWidth(2), 516);
    EXPECT_EQ(w->SG1->colWidth(3), -1);
    EXPECT_EQ(w->SG1->colWidth(4), -1);
    EXPECT_EQ(closed, 1);
    w->Sunpou->setChecked(true);
    EXPECT_EQ(w->SG1->colWidth(2), 305);
    EXPECT_EQ(w->SG1->colWidth(4), 210);
    EXPECT_EQ(closed, 1);
}

TEST(GridWidths, DefaultsAfterQuestion) {
    StartedWindow w;
    // Differs from the default 50, so it can be seen whether the widths were reset. After the
    // answer 7 (no) it must still be there.
    w->SG1->setColWidth(5, 99);
    {
        ScriptedDialogs dialogs({7});
        w->SpeedButton22Click();
        EXPECT_EQ(dialogs.messages(), QStringList{"セルサイズを既定値に戻します。\r\nよろしいですか？"});
    }
    EXPECT_EQ(w->SG1->colWidth(5), 99);
    ScriptedDialogs dialogs({6});
    // With the box unticked first, the reset uses the defaults for a hidden shape: the item gets
    // 537, not the 516 the box itself sets.
    w->Sunpou->setChecked(false);
    w->SpeedButton22Click();
    EXPECT_EQ(widths(w->SG1), (QList<int>{25, -1, 537, -1, -1, 50, 40, 60, 60, 70, 70, 39}));
}

struct PresetCase {
    const char* name;
    bool kindColumn;
    QList<int> saved; // widths set before saving
    // The lines the saved file must consist of, in this order.
    QStringList file;
};

void PrintTo(const PresetCase& c, std::ostream* os) {
    *os << c.name;
}

class GridPresets : public ::testing::TestWithParam<PresetCase> {};

TEST_P(GridPresets, SaveAndLoadGiveTheSameWidths) {
    const PresetCase& c = GetParam();
    // The kind column is switched on through the settings, which must be in the folder before the
    // window starts.
    StartedWindow w([&](const QString& folder) {
        if (c.kindColumn) platform::writeLinesCp932(folder + "PRINT.ixi", {"[RUI_CHK]=1"});
    });
    for (int col = 0; col < 12; ++col)
        w->SG1->setColWidth(col, c.saved[col]);
    for (int preset : {1, 2}) {
        {
            // Two answers: one for the question and one for the message that follows the saving.
            ScriptedDialogs dialogs({6, 6});
            preset == 1 ? w->N25Click() : w->N26Click();
            EXPECT_EQ(
                dialogs.messages(),
                (QStringList{QString("現在表示のセル幅設定をセル幅設定%1に保存します。\r\nよろしいですか？")
                                 .arg(preset == 1 ? "１" : "２"),
                             "登録しました。"}));
        }
        const QString file = w.folder + QString("SEL_WIDTH%1.ixi").arg(preset);
        // Compared byte by byte: text in code page 932, with CR LF after every line including the
        // last.
        EXPECT_EQ(testing_support::readBytes(file), platform::toCp932(c.file.join("\r\n") + "\r\n"))
            << preset;
        // The tax-mark column is not part of a preset.
        for (int col = 1; col < 12; ++col)
            if (col != 3) w->SG1->setColWidth(col, 77);
        {
            ScriptedDialogs dialogs({6});
            preset == 1 ? w->N27Click() : w->N28Click();
            EXPECT_EQ(dialogs.messages(),
                      QStringList{QString("セル幅設定%1を読み込みます。\r\nよろしいですか？")
                                      .arg(preset == 1 ? "１" : "２")});
        }
        // The columns were set to 77 in between, so one that the preset failed to restore would
        // show up here with that width.
        EXPECT_EQ(widths(w->SG1), c.saved) << preset;
        EXPECT_TRUE(w->Sunpou->isChecked());
    }
}

// With the kind column shown, its width and one grid line are taken off the item before saving:
// 305 - 20 - 1 = 284. Loading adds them again, which brings back 305. With the column off, the
// item is saved as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridPresets,
    ::testing::Values(
        PresetCase{"KindColumnOff",
                   false,
                   {25, -1, 300, -1, 200, 51, 41, 61, 62, 71, 72, 40},
                   {"[分類幅]=-1", "[品名幅]=300", "[寸法幅]=200", "[数量幅]=51", "[単位幅]=41",
                    "[単価幅]=61", "[原単価幅]=62", "[金額幅]=71", "[原価計幅]=72", "[原価率幅]=40"}},
        PresetCase{"KindColumnOn",
                   true,
                   {25, 20, 305, -1, 210, 50, 40, 60, 60, 70, 70, 39},
                   {"[分類幅]=20", "[品名幅]=284", "[寸法幅]=210", "[数量幅]=50", "[単位幅]=40",
                    "[単価幅]=60", "[原単価幅]=60", "[金額幅]=70", "[原価計幅]=70", "[原価率幅]=39"}}),
    [](const ::testing::TestParamInfo<PresetCase>& info) { return std::string(info.param.name); });

TEST(GridPresets, LoadingReadsThreeCharactersAndSwitchesTheShapeColumn) {
    StartedWindow w;
    int closed = 0;
    // Goes on saying that the window is open, so closed counts each time the loading closes it;
    // one is expected.
    w->partsWindow.exists = [] { return true; };
    w->partsWindow.closeAndForget = [&] { ++closed; };
    platform::writeLinesCp932(w.folder + "SEL_WIDTH1.ixi",
                              {"[分類幅]=-1", "[品名幅]=1200", "[寸法幅]=-1", "[数量幅]=", "[単位幅]=x",
                               "[単価幅]=65", "[原単価幅]=66", "[金額幅]=75", "[原価計幅]=76",
                               "[原価率幅]=41"});
    // Not the default, so the empty quantity value in the file is shown to keep the present width
    // and not to reset it to 50. The unreadable "x" leaves the unit column alone in the same way.
    w->SG1->setColWidth(5, 99);
    ScriptedDialogs dialogs({6});
    w->N27Click();
    // The unticked box set the item column back to 516.
    EXPECT_FALSE(w->Sunpou->isChecked());
    EXPECT_EQ(closed, 1);
    // The item's 1200 does not show in any form: the shape width of -1 unticks the box, and that
    // sets the item to 516 after its own value was read.
    EXPECT_EQ(widths(w->SG1), (QList<int>{25, -1, 516, -1, -1, 99, 40, 65, 66, 75, 76, 41}));
}

TEST(GridPresets, ItemWidthOfFourDigitsLosesTheLast) {
    StartedWindow w;
    // With a positive shape width the box stays ticked, so the item keeps what was read: the first
    // three characters of 1200, which is 120.
    platform::writeLinesCp932(w.folder + "SEL_WIDTH2.ixi", {"[品名幅]=1200", "[寸法幅]=210"});
    ScriptedDialogs dialogs({6});
    w->N28Click();
    EXPECT_EQ(w->SG1->colWidth(2), 120);
}

TEST(GridPresets, MissingFiles) {
    StartedWindow w;
    const QList<int> before = widths(w->SG1);
    {
        ScriptedDialogs dialogs({6, 6});
        w->N27Click();
        EXPECT_EQ(dialogs.messages(), (QStringList{"セル幅設定１を読み込みます。\r\nよろしいですか？",
                                                   "セル幅設定１ファイルがありません。"}));
    }
    {
        // Preset 2 only beeps.
        ScriptedDialogs dialogs({6});
        w->N28Click();
        EXPECT_EQ(dialogs.messages().size(), 1);
    }
    {
        // Answering no to the question must leave no file behind, not even an empty one.
        ScriptedDialogs dialogs({7});
        w->N25Click();
        EXPECT_FALSE(QFile::exists(w.folder + "SEL_WIDTH1.ixi"));
    }
    // Neither the missing files nor the refused saving may have changed a width.
    EXPECT_EQ(widths(w->SG1), before);
}

// A preset whose file could not be written (a full disk, a read-only
// folder or disk: every write fails) is not said registered: the file is
// named with why, and what it held stays.
TEST(GridPresets, ASaveThatFailedIsNamedWithItsCause) {
    StartedWindow w;
    const QString file = w.folder + "SEL_WIDTH1.ixi";
    const QByteArray before = platform::toCp932("[品名幅]=300\r\n");
    for (const int error : {ENOSPC, EACCES, EROFS, EIO}) {
        SCOPED_TRACE(error);
        // Written anew in each round, before the hook is set, since the hook would make this write
        // fail as well.
        testing_support::writeBytes(file, before);
        ScriptedDialogs dialogs({6, 6});
        int writes = 0;
        // Called for each file operation: 0 lets it go ahead, another value makes it fail with
        // that error. Only writes are hit, so the cause named in the message has to come from the
        // write.
        platform::setFileFaultHook([&](platform::FileOp op) {
            if (op != platform::FileOp::Write) return 0;
            ++writes;
            return error;
        });
        w->N25Click();
        // Taken off before anything else is written. It also refers to the local counter, so it
        // must not outlive this round.
        platform::setFileFaultHook({});
        // Makes sure that the hook was reached; otherwise the round would prove nothing about
        // failed writes.
        EXPECT_GT(writes, 0);
        EXPECT_EQ(dialogs.messages(),
                  (QStringList{"現在表示のセル幅設定をセル幅設定１に保存します。\r\nよろしいですか？",
                               platform::unwrittenFileNotice(file, error)}));
        EXPECT_EQ(testing_support::readBytes(file), before);
    }
}

// ---------------------------------------------------------------- the grid following the window

TEST(GridResize, RowsFollowTheWindowHeight) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    w.letTheFirstLooksPass();
    // Wide enough for every column: no horizontal scroll bar.
    w->resize(1400, w->height());
    // The function-key bar sits below the grid, above the status bar.
    const int statusHeight = w->statusBar()->height() + w->P2->height();
    const int top = g->y();
    ASSERT_EQ(g->RowCount(), 31);
    // 28 whole rows: 28 + 2 < 31, nothing added.
    w->resize(w->width(), statusHeight + top + 5 + 28 * 21 + 10);
    // A row takes 21 pixels, 20 plus a grid line, and the frame adds 2. The 10 spare pixels do not
    // make a whole row and are left unused.
    EXPECT_EQ(g->height(), 28 * 21 + 2);
    EXPECT_EQ(g->RowCount(), 31);
    // 29 whole rows: 29 + 2 >= 31 adds 10, all numbered.
    w->resize(w->width(), statusHeight + top + 5 + 29 * 21 + 10);
    EXPECT_EQ(g->height(), 29 * 21 + 2);
    // 31 + 10 = 41. The new rows need their numbers at once, because they are shown straight away.
    EXPECT_EQ(g->RowCount(), 41);
    EXPECT_TRUE(numbered(g));
    EXPECT_EQ(g->y(), top);
    // A larger font means fewer rows in the same height.
    w->N57Click();
    // At 10 points a row takes 22 pixels. The bar and top offsets cancel out, leaving 29 * 21 + 10
    // = 619, which holds 28 whole rows, so the height is 28 * 22 + 2 = 618.
    EXPECT_EQ(g->height(), ((statusHeight + top + 5 + 29 * 21 + 10 - statusHeight - top - 5) / 22) * 22 + 2);
}

TEST(GridResize, NothingBeforeTheFirstActivation) {
    testing_support::TempFolder home;
    // The window is built directly here, without the fixture that would activate it, so the folder
    // it reads at the start has to be prepared first.
    window_fixture::settingsFolderWithDatabase(home);
    mainwindow::TMIRUSOKA w;
    w.show();
    const int height = w.SG1->height();
    // High enough that a grid following the window would grow and gain rows, so the unchanged
    // height and count show that it does not follow yet.
    w.resize(w.width(), 1400);
    EXPECT_EQ(w.SG1->height(), height);
    EXPECT_EQ(w.SG1->RowCount(), 31);
}

TEST(GridResize, WidthFitsTheColumnsOnceTheWindowIsUp) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    w.letTheFirstLooksPass();
    // Wide enough for every column.
    w->resize(1400, 900);
    g->setColWidth(5, 150);
    // Has the header painted at once and the waiting events handled, so that the changed width has
    // been dealt with before it is measured.
    g->horizontalHeader()->viewport()->repaint();
    QCoreApplication::processEvents();
    int expected = 0;
    // Each shown column counts its width plus one pixel of grid line. Hidden columns are -1 and
    // add nothing, not even the line.
    for (int c = 0; c < 12; ++c)
        if (g->colWidth(c) > 0) expected += g->colWidth(c) + 1;
    // Room for the vertical scroll bar in the current style, and 2 pixels for the frame.
    expected += w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, g) + 2;
    EXPECT_EQ(g->width(), expected);
}

TEST(GridResize, KindColumnCannotBeDraggedOpenWhenOff) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    ASSERT_FALSE(w->RUI_FLG);
    w->SG1->setCurrentCell(2, 2);
    // Opens the text editor on an item, so that the width change below meets an open editor.
    w->INP_EDIT(2, 2);
    ASSERT_TRUE(w->editShowing());
    g->setColWidth(1, 30);
    g->horizontalHeader()->viewport()->repaint();
    QCoreApplication::processEvents();
    // With RUI_FLG off the column goes back to hidden, and the editor that was open over the grid
    // is closed.
    EXPECT_EQ(g->colWidth(1), -1);
    EXPECT_FALSE(w->editShowing());
}

} // namespace
