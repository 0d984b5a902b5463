// The editors over the slip grid's current cell, driven with keys, mouse
// and input-method commits on an active offscreen main window.
#include "controls/aligned_edits.h"
#include "controls/string_grid.h"
#include "controls/tsanumedit.h"
#include "grid_fixture.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>
#include <functional>

using grid_fixture::acceptsInputMethod;
using grid_fixture::ActiveWindow;
using grid_fixture::arrive;
using grid_fixture::clickCell;
using grid_fixture::press;
using grid_fixture::wheel;
using testing_support::ScriptedDialogs;

namespace {

using Grid = controls::StringGrid;

// Checks that column 0 counts 1, 2, 3 and so on down to the last row. Row 0 is the header and is
// skipped, so a grid with nothing but a header passes.
bool numberedTo(const Grid* g) {
    for (int r = 1; r < g->RowCount(); ++r)
        if (g->cells(0, r) != QString::number(r)) return false;
    return true;
}

// ---------------------------------------------------------------- opening

TEST(EditorOpen, ClickOpensTheEditorOfTheColumn) {
    // The setting is written before the window starts. The other tests that enter column 1, the
    // kind mark, set it as well.
    ActiveWindow w(
        [](const QString& folder) { platform::writeLinesCp932(folder + "PRINT.ixi", {"[RUI_CHK]=1"}); });
    // Focus can be checked only in an active window: hasFocus() is false in an inactive one, so
    // going on would give misleading failures.
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    g->setCells(1, 2, "AB");
    g->setCells(2, 2, "品名");
    g->setCells(5, 2, "1.5");
    g->setCells(7, 2, "1200");
    // Quantity (5) takes three decimals, price (7) and cost (8) take two, and the remaining
    // columns use the text editor. The numeric cells come first, so the click on column 2 also
    // checks the change from one editor to the other.
    const struct {
        int col;
        bool numeric;
        int decimals;
    } cases[] = {{5, true, 3},  {7, true, 2},  {8, true, 2}, {2, false, 0},
                 {1, false, 0}, {6, false, 0}, {4, false, 0}};
    for (const auto& c : cases) {
        clickCell(g, c.col, 2);
        EXPECT_EQ(g->Col(), c.col);
        // The two checks together demand that one editor is up and the other hidden, so an editor
        // left over from the previous cell is caught.
        EXPECT_EQ(w->numShowing(), c.numeric) << c.col;
        EXPECT_EQ(w->editShowing(), !c.numeric) << c.col;
        if (c.numeric) {
            EXPECT_TRUE(w->NumEdit1->hasFocus()) << c.col;
            EXPECT_EQ(w->NumEdit1->DecimalLength(), c.decimals) << c.col;
            EXPECT_EQ(w->NumEdit1->Text(), g->cells(c.col, 2)) << c.col;
            // cellRect() counts from the grid's corner while the panel is placed in the
            // coordinates of the grid's parent, hence the added grid position.
            EXPECT_EQ(w->NumP->geometry().topLeft(), g->pos() + g->cellRect(c.col, 2).topLeft());
            EXPECT_EQ(w->NumP->width(), g->colWidth(c.col));
        } else {
            EXPECT_TRUE(w->Edit1->hasFocus()) << c.col;
            EXPECT_EQ(w->Edit1->text(), g->cells(c.col, 2)) << c.col;
            EXPECT_EQ(w->EditP->geometry().topLeft(), g->pos() + g->cellRect(c.col, 2).topLeft());
            EXPECT_EQ(w->EditP->height(), g->defaultRowHeight());
            // The kind mark takes plain letters, selected whole; other
            // columns take Japanese with the caret at the end.
            EXPECT_EQ(w->Edit1->testAttribute(Qt::WA_InputMethodEnabled), c.col != 1) << c.col;
            EXPECT_EQ(w->Edit1->selectedText(), c.col == 1 ? "AB" : "") << c.col;
            EXPECT_EQ(w->Edit1->cursorPosition(), w->Edit1->text().size()) << c.col;
        }
    }
    // The number column opens nothing.
    w->NAME1->setFocus();
    // The focus was moved to the name field first, so setting it on the grid is a real arrival at
    // column 0 and not a change within the grid.
    g->setCurrentCell(0, 3);
    g->setFocus();
    EXPECT_FALSE(w->editShowing());
    EXPECT_FALSE(w->numShowing());
}

// Opening depends on the focus reaching a cell, and closing on the focus going to a field outside
// the grid. Both editors are taken through the two steps.
TEST(EditorOpen, ArrivingByKeyboardOpensAndLeavingHides) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    arrive(w, 7, 4);
    EXPECT_TRUE(w->NumEdit1->hasFocus());
    EXPECT_TRUE(w->numShowing());
    w->NAME1->setFocus();
    EXPECT_FALSE(w->numShowing());
    arrive(w, 2, 4);
    EXPECT_TRUE(w->Edit1->hasFocus());
    w->TITLE->setFocus();
    EXPECT_FALSE(w->editShowing());
    // Both are coloured with the focus colour.
    arrive(w, 2, 4);
    EXPECT_EQ(w->Edit1->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(w->EditP->palette().color(QPalette::Window), QColor(255, 255, 0));
}

// ---------------------------------------------------------------- writing

TEST(EditorWrite, TypedTextGoesIntoTheCellAtOnce) {
    ActiveWindow w(
        [](const QString& folder) { platform::writeLinesCp932(folder + "PRINT.ixi", {"[RUI_CHK]=1"}); });
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    arrive(w, 2, 3);
    ASSERT_TRUE(w->Edit1->hasFocus());
    // Opening an editor must not mark the slip as changed. The flag goes up with the first typed
    // text.
    EXPECT_FALSE(w->EDIT_FLG);
    grid_fixture::type("Bolt");
    EXPECT_EQ(g->cells(2, 3), "Bolt");
    EXPECT_TRUE(w->EDIT_FLG);
    // Text committed by an input method goes in at the caret, behind the typed letters, and
    // reaches the cell as directly as keys do.
    grid_fixture::commit(w->Edit1, "六角");
    EXPECT_EQ(g->cells(2, 3), "Bolt六角");
    press(Qt::Key_Backspace);
    EXPECT_EQ(g->cells(2, 3), "Bolt六");
    EXPECT_TRUE(acceptsInputMethod(w->Edit1));
    // The kind mark column keeps the input method out.
    arrive(w, 1, 3);
    ASSERT_TRUE(w->Edit1->hasFocus());
    EXPECT_FALSE(acceptsInputMethod(w->Edit1));
    // The commit is sent straight to the editor, past the disabled input method, and still must
    // not reach the cell. The plain key that follows does.
    grid_fixture::commit(w->Edit1, "あ");
    EXPECT_EQ(g->cells(1, 3), "");
    grid_fixture::type("A");
    EXPECT_EQ(g->cells(1, 3), "A");
    // The same text editor serves both columns, so the input method has to be switched on again
    // when it returns to the item column.
    arrive(w, 2, 3);
    EXPECT_TRUE(acceptsInputMethod(w->Edit1));
    // The numeric editor never takes part.
    arrive(w, 5, 3);
    EXPECT_FALSE(acceptsInputMethod(w->NumEdit1));
    // Full-width digits from an input method are refused as well, and the cell stays empty.
    grid_fixture::commit(w->NumEdit1, "１２");
    EXPECT_EQ(g->cells(5, 3), "");
}

// A composition under way when the user clicks another cell or presses
// Tab ends in the cell it was typed in; the next cell opens with its own text.
TEST(EditorWrite, ACompositionLeftForAnotherCellStaysInItsCell) {
    const struct {
        const char* what;
        bool byTab;
    } cases[] = {{"a click on the next cell", false}, {"Tab", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ActiveWindow w;
        ASSERT_TRUE(w.active);
        Grid* g = w.grid();
        // The target cell has a text of its own, so the checks can tell whether the editor was
        // reloaded or still carries the composition.
        g->setCells(4, 3, "M8");
        clickCell(g, 2, 3);
        ASSERT_TRUE(w->Edit1->hasFocus());
        grid_fixture::commit(w->Edit1, "六角");
        // The first argument is text still being composed, not committed. So 六角 is already in the
        // cell at this moment, while ぼると exists only in the editor.
        QInputMethodEvent composing("ぼると", {});
        QApplication::sendEvent(w->Edit1, &composing);
        if (c.byTab)
            press(Qt::Key_Tab);
        else
            clickCell(g, 4, 3);
        // Tab leads from the item straight to the shape column, passing over column 3, so both
        // ways of leaving end in the same cell.
        ASSERT_EQ(QPoint(g->Col(), g->Row()), QPoint(4, 3));
        // The unfinished composition has to be written before the editor moves. Ended later, it
        // would be lost or land in the shape cell.
        EXPECT_EQ(g->cells(2, 3), "六角ぼると");
        EXPECT_TRUE(w->Edit1->hasFocus());
        EXPECT_EQ(w->Edit1->text(), "M8");
        grid_fixture::type("x30");
        EXPECT_EQ(g->cells(4, 3), "M8x30");
        EXPECT_EQ(g->cells(2, 3), "六角ぼると");
    }
}

// The customer name typed, a click on line 1's item, and the item's name
// typed at once: before the release, or after it before any event waiting
// in the queue has run. Whether the text comes as the keys of a keyboard
// that sends kanji (a key with its text) or as an input method's commit,
// it goes where the click went, never into the name the click left.
TEST(EditorWrite, TextTypedRightAfterAClickGoesWhereTheClickWent) {
    const QString name = QStringLiteral("有限会社佐藤工務店");
    const QString item = QStringLiteral("消耗品");
    // Delivered as the platform delivers typing: to the focus of the moment.
    const struct {
        const char* what;
        std::function<void(const QString&)> send;
    } ways[] = {
        {"keys with kanji text",
         [](const QString& text) {
             for (const QChar c : text) {
                 // Key code 0 with a text stands for a key that carries a character but has no key
                 // value of its own.
                 QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                 QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
                 // The focus is looked up again for each event, because the text must follow
                 // wherever the click has moved it by then.
                 QApplication::sendEvent(QApplication::focusWidget(), &down);
                 QApplication::sendEvent(QApplication::focusWidget(), &up);
             }
         }},
        {"an input method's commit",
         [](const QString& text) {
             QInputMethodEvent event;
             event.setCommitString(text);
             QApplication::sendEvent(QGuiApplication::focusObject(), &event);
         }},
    };
    // Two ways of typing at two moments give four runs, each on a fresh window.
    for (const auto& way : ways)
        for (const bool beforeRelease : {true, false}) {
            SCOPED_TRACE(std::string(way.what) + (beforeRelease ? ", before the release" : ", after it"));
            ActiveWindow w;
            ASSERT_TRUE(w.active);
            Grid* g = w.grid();
            w->NAME1->setFocus();
            grid_fixture::commit(w->NAME1, name);
            ASSERT_EQ(w->NAME1->text(), name);
            QWidget* rows = g->viewport();
            // Mouse events go to the viewport, whose origin lies inside the grid. Its offset is
            // taken off the cell's position, which is counted from the grid's corner.
            const QPoint onItem = g->cellRect(2, 1).center() - rows->pos();
            // Press and release are sent separately so that the text can arrive between them. The
            // editor must therefore take the focus during the press already.
            QTest::mousePress(rows, Qt::LeftButton, Qt::NoModifier, onItem);
            if (beforeRelease) way.send(item);
            QTest::mouseRelease(rows, Qt::LeftButton, Qt::NoModifier, onItem);
            // No event loop has run since the release, so a focus change that was merely queued
            // would come too late for this text.
            if (!beforeRelease) way.send(item);
            // Lets waiting events run before the checks, so that a late focus change or rewrite of
            // the cell would show up too.
            QTest::qWait(50);
            EXPECT_EQ(w->NAME1->text(), name);
            EXPECT_EQ(QPoint(g->Col(), g->Row()), QPoint(2, 1));
            EXPECT_TRUE(w->Edit1->hasFocus());
            EXPECT_EQ(g->cells(2, 1), item);
        }
}

// The amount in column 9 follows each key without leaving the cell: 3 × 150 gives 450, and after
// the decimal is typed 3.5 × 150 gives 525.
TEST(EditorWrite, QuantityTypedRecomputesTheAmount) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    g->setCells(2, 2, "品");
    g->setCells(7, 2, "150");
    arrive(w, 5, 2);
    ASSERT_TRUE(w->NumEdit1->hasFocus());
    press(Qt::Key_3);
    EXPECT_EQ(g->cells(5, 2), "3");
    EXPECT_EQ(g->cells(9, 2), "450");
    EXPECT_TRUE(w->EDIT_FLG);
    press(Qt::Key_Period);
    press(Qt::Key_5);
    EXPECT_EQ(g->cells(5, 2), "3.5");
    EXPECT_EQ(g->cells(9, 2), "525");
}

TEST(EditorWrite, LongTextWidensTheEditorShortTextShrinksIt) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    arrive(w, 6, 2);
    const int cellWidth = g->colWidth(6);
    EXPECT_EQ(w->EditP->width(), cellWidth);
    grid_fixture::type("abcdefghijklmnopqrstuvwxyz");
    // The text is measured in the window's font. The panel is that width plus 22 and the editor
    // plus 20, the same difference of 2 as at normal cell width.
    const int textWidth = QFontMetrics(w->font()).horizontalAdvance("abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(w->EditP->width(), textWidth + 22);
    EXPECT_EQ(w->Edit1->width(), textWidth + 20);
    // The text is set from code here, not typed, and the width must still go back to the cell's.
    w->Edit1->setText("ab");
    EXPECT_EQ(w->EditP->width(), cellWidth);
    EXPECT_EQ(w->Edit1->width(), cellWidth - 2);
    // Opening on a long cell text is wide at once.
    g->setCells(6, 3, "abcdefghijklmnopqrstuvwxyz");
    press(Qt::Key_Down);
    EXPECT_GT(w->EditP->width(), cellWidth);
}

// ---------------------------------------------------------------- text editor keys

struct TextKeyCase {
    // One key press in a text column and the cell it must lead to. A false textEditorAfter covers
    // two outcomes: the numeric editor, or no editor at all when the expected column is 0.
    const char* name;
    bool shapeShown;
    int col, row;
    int key;
    int expectedCol, expectedRow;
    bool textEditorAfter;
};

// GoogleTest finds this function by its name and prints the case with it. Without it a failure
// would show the raw bytes of the struct.
void PrintTo(const TextKeyCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds nothing but the parameter type. The plain tests further down use the same name without
// clashing, because the instantiated cases are listed under the prefix Cases/.
class EditorTextKeys : public ::testing::TestWithParam<TextKeyCase> {};

TEST_P(EditorTextKeys, MoveAndReopen) {
    const TextKeyCase& c = GetParam();
    ActiveWindow w(
        [](const QString& folder) { platform::writeLinesCp932(folder + "PRINT.ixi", {"[RUI_CHK]=1"}); });
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    // With 60 rows the last line is 59, which leaves room for a full page in both directions as
    // well as for the cases that stop at an end.
    g->setRowCount(60);
    // The shape column can be hidden, and moving between item and quantity must then pass over it.
    w->Sunpou->setChecked(c.shapeShown);
    // The cells are empty, so the caret is at the start and the end of the text at once. That is
    // why a single Left or Right leaves the cell here.
    arrive(w, c.col, c.row);
    ASSERT_TRUE(w->Edit1->hasFocus());
    press(c.key);
    EXPECT_EQ(g->Col(), c.expectedCol);
    EXPECT_EQ(g->Row(), c.expectedRow);
    if (c.textEditorAfter) {
        EXPECT_TRUE(w->Edit1->hasFocus());
        EXPECT_TRUE(w->editShowing());
        EXPECT_FALSE(w->numShowing());
    } else if (c.expectedCol == 0) {
        // On the number column no editor opens and the grid itself keeps the focus.
        EXPECT_TRUE(g->hasFocus());
        EXPECT_FALSE(w->editShowing());
    } else {
        EXPECT_TRUE(w->NumEdit1->hasFocus());
        EXPECT_TRUE(w->numShowing());
        EXPECT_FALSE(w->editShowing());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorTextKeys,
    ::testing::Values(TextKeyCase{"EnterItemToShape", true, 2, 5, Qt::Key_Return, 4, 5, true},
                      TextKeyCase{"EnterItemToQuantityShapeHidden", false, 2, 5, Qt::Key_Return, 5, 5, false},
                      TextKeyCase{"EnterKindToItem", true, 1, 5, Qt::Key_Return, 2, 5, true},
                      TextKeyCase{"EnterShapeToQuantity", true, 4, 5, Qt::Key_Enter, 5, 5, false},
                      TextKeyCase{"EnterUnitToPrice", true, 6, 5, Qt::Key_Return, 7, 5, false},
                      TextKeyCase{"RightAtEndAsEnter", true, 2, 5, Qt::Key_Right, 4, 5, true},
                      TextKeyCase{"LeftOnFirstItemStays", true, 2, 1, Qt::Key_Left, 2, 1, true},
                      TextKeyCase{"LeftOnItemToCostAbove", true, 2, 5, Qt::Key_Left, 8, 4, false},
                      TextKeyCase{"LeftShapeToItem", true, 4, 5, Qt::Key_Left, 2, 5, true},
                      TextKeyCase{"LeftUnitToQuantity", true, 6, 5, Qt::Key_Left, 5, 5, false},
                      TextKeyCase{"LeftKindToNumber", true, 1, 5, Qt::Key_Left, 0, 5, false},
                      TextKeyCase{"UpKeepsColumn", true, 6, 5, Qt::Key_Up, 6, 4, true},
                      TextKeyCase{"UpOnFirstLineStays", true, 6, 1, Qt::Key_Up, 6, 1, true},
                      TextKeyCase{"Down", true, 4, 5, Qt::Key_Down, 4, 6, true},
                      TextKeyCase{"DownOnLastRowStays", true, 2, 59, Qt::Key_Down, 2, 59, true},
                      TextKeyCase{"PageDownFromFirst", true, 2, 1, Qt::Key_PageDown, 2, 24, true},
                      TextKeyCase{"PageDownStopsAtLast", true, 2, 50, Qt::Key_PageDown, 2, 59, true},
                      TextKeyCase{"PageUp", true, 2, 30, Qt::Key_PageUp, 2, 7, true},
                      TextKeyCase{"PageUpStopsAtFirst", true, 2, 10, Qt::Key_PageUp, 2, 1, true}),
    [](const ::testing::TestParamInfo<TextKeyCase>& info) { return std::string(info.param.name); });

// Left and Right leave a cell only from the end of its text that they point to. With the caret at
// 3 behind "abc", Left goes to 2 and Right back to 3, all within the cell.
TEST(EditorTextKeys, CaretInsideTheTextMovesOnlyTheCaret) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    g->setCells(2, 5, "abc");
    arrive(w, 2, 5);
    press(Qt::Key_Left);
    EXPECT_EQ(g->Col(), 2);
    EXPECT_EQ(w->Edit1->cursorPosition(), 2);
    press(Qt::Key_Right);
    EXPECT_EQ(g->Col(), 2);
    EXPECT_EQ(w->Edit1->cursorPosition(), 3);
    // From position 0 Right must step to 1. Leaving the cell takes the caret at the end, not
    // merely at an edge.
    w->Edit1->setCursorPosition(0);
    press(Qt::Key_Right);
    EXPECT_EQ(w->Edit1->cursorPosition(), 1);
    // After Up the caret is at the end.
    g->setCells(2, 4, "defgh");
    press(Qt::Key_Up);
    EXPECT_EQ(g->Row(), 4);
    EXPECT_EQ(w->Edit1->text(), "defgh");
    EXPECT_EQ(w->Edit1->cursorPosition(), 5);
}

// The grid has fewer rows than the jump needs: 10 + 23 would be 33, and the last of 25 rows is 24.
TEST(EditorTextKeys, PageDownOnAShortGridEndsOnItsLastRow) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    w.grid()->setRowCount(25);
    arrive(w, 2, 10);
    press(Qt::Key_PageDown);
    EXPECT_EQ(w.grid()->Row(), 24);
}

// The search window is replaced by callbacks that note their calls, with two flags playing its
// state. This shows what Alt does when the window is missing, visible or hidden, without opening a
// real one.
TEST(EditorTextKeys, AltOpensTheItemSearchOnlyWithText) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    bool made = false, shown = false;
    QStringList calls;
    auto& link = w->itemSearch;
    link.exists = [&] { return made; };
    link.visible = [&] { return shown; };
    // Creating sets both flags, so the next Alt finds a window that exists and is visible.
    link.create = [&] { made = shown = true, calls << "create"; };
    link.refresh = [&] { calls << "refresh"; };
    link.show = [&] { shown = true, calls << "show"; };
    arrive(w, 2, 3);
    press(Qt::Key_Alt);
    EXPECT_TRUE(calls.isEmpty());
    grid_fixture::type("x");
    press(Qt::Key_Alt);
    EXPECT_EQ(calls, QStringList{"create"});
    // Up already: it searches again; hidden: showing it searches.
    press(Qt::Key_Alt);
    shown = false;
    press(Qt::Key_Alt);
    // After the creation, Alt on the visible window gives refresh and show. Alt on the hidden one
    // gives show alone, because showing already searches.
    EXPECT_EQ(calls, (QStringList{"create", "refresh", "show", "show"}));
    // The shape column searches too, the unit column does not.
    w.grid()->setCells(4, 3, "m");
    arrive(w, 4, 3);
    press(Qt::Key_Alt);
    // The first four entries are from the presses above. The last show raised the visible flag
    // again, so this press refreshes first.
    EXPECT_EQ(calls.mid(4), (QStringList{"refresh", "show"}));
    w.grid()->setCells(6, 3, "m");
    arrive(w, 6, 3);
    press(Qt::Key_Alt);
    // Still six calls: Alt did nothing in the unit column although the cell has text.
    EXPECT_EQ(calls.size(), 6);
}

// ---------------------------------------------------------------- numeric editor keys

struct NumKeyCase {
    // One key pressed after a typed digit, with the cell it must lead to. rowsAfter is there
    // because Enter on the last line can make the grid longer.
    const char* name;
    bool shapeShown;
    int col, row;
    int key;
    int expectedCol, expectedRow;
    int rowsAfter;
};

void PrintTo(const NumKeyCase& c, std::ostream* os) {
    *os << c.name;
}

class EditorNumericKeys : public ::testing::TestWithParam<NumKeyCase> {};

TEST_P(EditorNumericKeys, WriteAndMove) {
    const NumKeyCase& c = GetParam();
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    w->Sunpou->setChecked(c.shapeShown);
    arrive(w, c.col, c.row);
    ASSERT_TRUE(w->NumEdit1->hasFocus());
    // The digit goes in before the key under test, so every case also shows that moving on does
    // not lose or alter what was typed.
    press(Qt::Key_7);
    press(c.key);
    EXPECT_EQ(g->cells(c.col, c.row), "7");
    EXPECT_EQ(g->Col(), c.expectedCol);
    EXPECT_EQ(g->Row(), c.expectedRow);
    EXPECT_EQ(g->RowCount(), c.rowsAfter);
    // An appended row must carry its number too, so the whole number column is checked after the
    // move.
    EXPECT_TRUE(numberedTo(g));
    // The three columns with a numeric editor. In these cases any other target is a text column,
    // so exactly one editor is up afterwards.
    const bool numericThere = c.expectedCol == 5 || c.expectedCol == 7 || c.expectedCol == 8;
    EXPECT_EQ(w->numShowing(), numericThere);
    EXPECT_EQ(w->editShowing(), !numericThere);
    EXPECT_TRUE(numericThere ? w->NumEdit1->hasFocus() : w->Edit1->hasFocus());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorNumericKeys,
    ::testing::Values(NumKeyCase{"EnterQuantityToUnit", true, 5, 3, Qt::Key_Return, 6, 3, 31},
                      NumKeyCase{"RightQuantityToUnit", true, 5, 3, Qt::Key_Right, 6, 3, 31},
                      NumKeyCase{"EnterPriceToCost", true, 7, 3, Qt::Key_Return, 8, 3, 31},
                      NumKeyCase{"EnterCostToNextItem", true, 8, 3, Qt::Key_Return, 2, 4, 31},
                      NumKeyCase{"EnterCostOnLastRowAddsOne", true, 8, 30, Qt::Key_Enter, 2, 31, 32},
                      NumKeyCase{"RightCostToNextItem", true, 8, 3, Qt::Key_Right, 2, 4, 31},
                      NumKeyCase{"RightCostOnLastRowStays", true, 8, 30, Qt::Key_Right, 8, 30, 31},
                      NumKeyCase{"LeftQuantityToShape", true, 5, 3, Qt::Key_Left, 4, 3, 31},
                      NumKeyCase{"LeftQuantityToItemShapeHidden", false, 5, 3, Qt::Key_Left, 2, 3, 31},
                      NumKeyCase{"LeftPriceToUnit", true, 7, 3, Qt::Key_Left, 6, 3, 31},
                      NumKeyCase{"LeftCostToPrice", true, 8, 3, Qt::Key_Left, 7, 3, 31},
                      NumKeyCase{"UpReopensAbove", true, 7, 3, Qt::Key_Up, 7, 2, 31},
                      NumKeyCase{"DownReopensBelow", true, 5, 3, Qt::Key_Down, 5, 4, 31},
                      NumKeyCase{"PageDown", true, 8, 3, Qt::Key_PageDown, 8, 26, 31},
                      NumKeyCase{"PageUpToFirst", true, 8, 3, Qt::Key_PageUp, 8, 1, 31}),
    [](const ::testing::TestParamInfo<NumKeyCase>& info) { return std::string(info.param.name); });

// A number cell entered by a click has its value selected whole, so a typed
// digit replaces it, whichever cell the cursor was on before.
TEST(EditorNumericKeys, ClickedNumberCellTakesATypedDigitInPlaceOfItsValue) {
    // For the Tab case the target cell is not used. The other cases leave by clicking on a price,
    // a cost, an item or a quantity, which covers both a change of editor and the numeric editor
    // moving to another cell.
    const struct {
        const char* what;
        int fromCol, fromRow;
        bool byTab; // leave the quantity with Tab instead of clicking elsewhere
    } cases[] = {
        {"Tab to the next cell", 5, 2, true},
        {"click on the price", 7, 2, false},
        {"click on the cost", 8, 2, false},
        {"click on the item", 2, 2, false},
        {"click on the quantity of another line", 5, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ActiveWindow w;
        ASSERT_TRUE(w.active);
        Grid* g = w.grid();
        clickCell(g, 5, 2);
        ASSERT_TRUE(w->NumEdit1->hasFocus());
        press(Qt::Key_3);
        ASSERT_EQ(g->cells(5, 2), "3");
        if (c.byTab)
            press(Qt::Key_Tab);
        else
            clickCell(g, c.fromCol, c.fromRow);
        // The cursor must really have left the quantity, otherwise the next click would not be a
        // new entry into the cell.
        ASSERT_NE(QPoint(g->Col(), g->Row()), QPoint(5, 2));
        clickCell(g, 5, 2);
        ASSERT_EQ(QPoint(g->Col(), g->Row()), QPoint(5, 2));
        ASSERT_TRUE(w->NumEdit1->hasFocus());
        // With the whole value selected the 5 takes the place of the 3. A lost selection would
        // leave both digits in the cell.
        EXPECT_TRUE(w->NumEdit1->IsAllSelected());
        press(Qt::Key_5);
        EXPECT_EQ(g->cells(5, 2), "5");
    }
}

TEST(EditorNumericKeys, DeleteAndBackspace) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    g->setCells(2, 2, "品");
    g->setCells(5, 2, "4");
    g->setCells(7, 2, "123");
    // Brings the amount up to date after the cells were set from code: 4 × 123 is 492, the
    // starting point for the checks below.
    w->Keisan();
    ASSERT_EQ(g->cells(9, 2), "492");
    arrive(w, 7, 2);
    // Entering selects the whole value; typing replaces it.
    w->NumEdit1->Deselect();
    press(Qt::Key_Backspace);
    EXPECT_EQ(g->cells(7, 2), "12");
    EXPECT_EQ(w->NumEdit1->Text(), "12");
    // One digit removed leaves a price of 12, and 4 × 12 is 48.
    EXPECT_EQ(g->cells(9, 2), "48");
    // Delete empties the whole value in one press, where Backspace took off a single digit.
    press(Qt::Key_Delete);
    EXPECT_EQ(w->NumEdit1->Text(), "");
    EXPECT_EQ(g->cells(7, 2), "");
    // This rules out a stale amount without fixing what the cell shows for a line that has no
    // price.
    EXPECT_NE(g->cells(9, 2), "48");
    EXPECT_TRUE(w->numShowing());
}

// Exactly one run is expected in all four cases: a digit removed, a decimal removed, a whole
// selected value removed, and an empty cell where there is nothing to remove.
TEST(EditorNumericKeys, BackspaceComputesTheSlipOnce) {
    // A 5 % rate on a slip of the 10 % era makes every run of the
    // computation show one notice, so the notices count the runs.
    const struct {
        const char* value;
        bool wholeSelected;
        const char* left;
    } cases[] = {
        {"123", false, "12"},
        {"12.5", false, "12"},
        {"123", true, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        ActiveWindow w;
        ASSERT_TRUE(w.active);
        Grid* g = w.grid();
        g->setCells(5, 2, "4");
        g->setCells(7, 2, c.value);
        w->DTP1->setDate(QDate(2020, 1, 10));
        arrive(w, 7, 2);
        ASSERT_TRUE(w->NumEdit1->hasFocus());
        if (!c.wholeSelected) w->NumEdit1->Deselect();
        // *c.value is the first character, which is zero for an empty text, so an empty value
        // never counts as selected.
        ASSERT_EQ(w->NumEdit1->IsAllSelected(), c.wholeSelected && *c.value);
        // The rate is set last, before the dialogs are recorded, so that the notice counted below
        // comes from the Backspace and not from the preparation.
        w->ZEI_RITU->setCurrentIndex(0);
        ScriptedDialogs dialogs({6});
        press(Qt::Key_Backspace);
        EXPECT_EQ(dialogs.messages(), QStringList{"税率５％は設定きません。"}) << c.value << c.wholeSelected;
        // For 12.5 a single Backspace gives 12: with its last decimal gone, the point goes as
        // well.
        EXPECT_EQ(g->cells(7, 2), c.left) << c.value;
        EXPECT_EQ(w->NumEdit1->Text(), c.left) << c.value;
    }
}

// ---------------------------------------------------------------- wheel, deactivation, name box

TEST(EditorWheel, MovesTheLineOverTheGridAndEditors) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    arrive(w, 7, 5);
    // 120 units are one notch of the wheel, and a negative value turns it towards the user. One
    // notch moves the cursor one line, here from 5 to 6.
    wheel(g->viewport(), -120);
    EXPECT_EQ(g->Row(), 6);
    EXPECT_TRUE(w->numShowing());
    EXPECT_TRUE(w->NumEdit1->hasFocus());
    wheel(w->NumEdit1, 120);
    wheel(w->NumP, 120);
    EXPECT_EQ(g->Row(), 4);
    // Over the text editor, in a text column.
    arrive(w, 2, 1);
    wheel(w->Edit1, 120);
    EXPECT_EQ(g->Row(), 1);
    wheel(w->Edit1, -120);
    EXPECT_EQ(g->Row(), 2);
    EXPECT_TRUE(w->Edit1->hasFocus());
    // Over a combo box or a centred field nothing moves.
    wheel(w->KEISYOU, -120);
    wheel(w->Bangou, -120);
    EXPECT_EQ(g->Row(), 2);
    // Not past the last row.
    arrive(w, 6, 30);
    wheel(g->viewport(), -120);
    EXPECT_EQ(g->Row(), 30);
    // The combo box's item did not change either.
    const int item = w->ComboBox1->currentIndex();
    // Left to itself a combo box would change its item with the wheel, so a customer's setting
    // could be altered by accident while scrolling.
    wheel(w->ComboBox1, -120);
    EXPECT_EQ(w->ComboBox1->currentIndex(), item);
}

// The editors must go when the window loses its active state to another one, and a click on the
// same cell after the return must open the editor again.
TEST(EditorWindow, AnotherWindowOfTheProgramHidesTheEditors) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    arrive(w, 2, 3);
    ASSERT_TRUE(w->editShowing());
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(w->editShowing());
    EXPECT_FALSE(w->numShowing());
    other.hide();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.w.get()));
    clickCell(w.grid(), 2, 3);
    EXPECT_TRUE(w->editShowing());
}

TEST(EditorWindow, NameBoxSwallowsUpAndDown) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    // Entry 1 of three has a neighbour on both sides, so a key that got through could change the
    // choice in either direction.
    w->NameX->addItems({"a", "b", "c"});
    w->NameX->setCurrentIndex(1);
    QTest::keyClick(w->NameX, Qt::Key_Down);
    QTest::keyClick(w->NameX, Qt::Key_Up);
    // Down and Up would cancel each other out if both got through. The second Up would then leave
    // entry 0, so the check cannot pass by chance.
    QTest::keyClick(w->NameX, Qt::Key_Up);
    EXPECT_EQ(w->NameX->currentIndex(), 1);
}

// ---------------------------------------------------------------- parts-entry mode

TEST(EditorParts, ItemCellBringsThePartsWindowInstead) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    // In this mode the item column belongs to the parts window, so arriving there opens no text
    // editor.
    w->PIN = true;
    // No parts window: nothing opens.
    arrive(w, 2, 3);
    EXPECT_FALSE(w->editShowing());
    EXPECT_TRUE(w.grid()->hasFocus());
    bool closedByBox = false;
    int forward = 0, reset = 0, created = 0;
    // Callbacks stand in for the parts window and count the calls. closedByBox plays a window that
    // the user has closed, and is changed between the steps below.
    w->partsWindow.exists = [] { return true; };
    w->partsWindow.closedWithCloseBox = [&] { return closedByBox; };
    w->partsWindow.bringForward = [&] { ++forward; };
    w->partsWindow.resetJustCopied = [&] { ++reset; };
    w->partsWindow.create = [&] { ++created; };
    arrive(w, 2, 4);
    EXPECT_FALSE(w->editShowing());
    // Arriving at an item both brings the window forward and resets its just-copied state, once
    // each.
    EXPECT_EQ(forward, 1);
    EXPECT_EQ(reset, 1);
    // Once the user has closed the parts window, the item cell goes back to the normal text editor
    // and the window is not brought forward again.
    closedByBox = true;
    arrive(w, 2, 5);
    EXPECT_TRUE(w->editShowing());
    EXPECT_TRUE(w->Edit1->hasFocus());
    EXPECT_EQ(forward, 1);
    // Typing resets the part-just-copied state.
    grid_fixture::type("x");
    EXPECT_EQ(reset, 2);
    // Other columns open as usual; Enter at the cost hides the numeric editor.
    closedByBox = false;
    arrive(w, 8, 5);
    ASSERT_TRUE(w->numShowing());
    // Enter at the cost goes to the next line's item, which in this mode means the parts window
    // again: forward becomes 2 and no editor is left showing.
    press(Qt::Key_Return);
    EXPECT_EQ(w.grid()->Row(), 6);
    EXPECT_EQ(w.grid()->Col(), 2);
    EXPECT_FALSE(w->numShowing());
    EXPECT_EQ(forward, 2);
    // The window existed all along as far as the callback told, so it was never to be created.
    EXPECT_EQ(created, 0);
}

// Here no exists callback is set, so the parts window counts as missing, and Enter at the cost
// must ask for it exactly once. No editor may stay open meanwhile.
TEST(EditorParts, CostEnterCreatesAMissingPartsWindow) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    w->PIN = true;
    int created = 0;
    w->partsWindow.create = [&] { ++created; };
    arrive(w, 8, 5);
    press(Qt::Key_Return);
    EXPECT_EQ(created, 1);
    EXPECT_FALSE(w->numShowing());
    EXPECT_FALSE(w->editShowing());
}

// ---------------------------------------------------------------- menu

TEST(EditorMenu, CaptionsAndCommands) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    QStringList captions;
    QStringList disabled;
    QAction* insert = nullptr;
    QAction* remove = nullptr;
    QAction* taxMark = nullptr;
    // Separators have no caption to compare and are passed over. The entries used further down are
    // picked out by caption, so renaming one in the menu means changing it here too.
    for (QAction* a : w->PopupMenu2->actions()) {
        if (a->isSeparator()) continue;
        captions << a->text();
        if (!a->isEnabled()) disabled << a->text();
        if (a->text() == "行挿入") insert = a;
        if (a->text() == "行削除") remove = a;
        if (a->text() == "非課税マークの ON / OFF") taxMark = a;
    }
    EXPECT_EQ(captions, (QStringList{"ドラッグモード",
                                     "タイトルへコピー",
                                     "非課税マークの ON / OFF",
                                     "文字サイズを大きくする",
                                     "文字サイズを小さくする",
                                     "最新版のダウンロード",
                                     "元に戻す",
                                     "コピー",
                                     "貼り付け",
                                     "行複写",
                                     "行貼り付け",
                                     "セルコピー",
                                     "セル貼り付け",
                                     "セル削除",
                                     "行挿入",
                                     "行削除",
                                     "セル幅設定１保存",
                                     "セル幅設定２保存(起動時用)",
                                     "セル幅設定１呼び出し",
                                     "セル幅設定２呼び出し(起動時用)",
                                     "セル幅設定既定値呼び出し",
                                     "プロキシ設定"}));
    EXPECT_TRUE(disabled.isEmpty()) << disabled.join(",").toStdString();
    Grid* g = w.grid();
    g->setCells(2, 3, "三");
    g->setCells(2, 4, "四");
    arrive(w, 2, 3);
    // Insert from the editor menu: the editor stays on the old line, now one lower.
    insert->trigger();
    // The new row takes place 3 and pushes 三 to 4 and 四 to 5. The cursor moves with its line, so
    // the editor still holds 三.
    EXPECT_EQ(g->RowCount(), 32);
    EXPECT_EQ(g->cells(2, 3), "");
    EXPECT_EQ(g->Row(), 4);
    EXPECT_EQ(w->Edit1->text(), "三");
    EXPECT_TRUE(w->Edit1->hasFocus());
    remove->trigger();
    EXPECT_EQ(g->RowCount(), 31);
    EXPECT_EQ(g->cells(2, 4), "四");
    EXPECT_EQ(w->Edit1->text(), "四");
    EXPECT_TRUE(w->Edit1->hasFocus());
    // The tax mark toggles on a line with an amount.
    g->setCells(5, 4, "1");
    g->setCells(7, 4, "100");
    // Computes the amount of 100 that the line needs before its mark can be switched.
    w->Keisan();
    ASSERT_NE(taxMark, nullptr);
    taxMark->trigger();
    // The mark is kept as "1" in column 3, the one that the keys pass over.
    EXPECT_EQ(g->cells(3, 4), "1");
}

TEST(EditorMenu, FontSizeShortcutsInTheEditors) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    arrive(w, 2, 3);
    // The shortcut is pressed while an editor has the focus, so it has to work from there and not
    // just from the grid. One step up gives 10 points, and the row height follows with 21.
    press(Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(w->gridPointSize(), 10);
    EXPECT_EQ(w.grid()->defaultRowHeight(), 21);
    arrive(w, 7, 3);
    ASSERT_TRUE(w->NumEdit1->hasFocus());
    // The numeric editor must let the shortcut through as well, without taking it as input.
    press(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(w->gridPointSize(), 9);
    // The editor opens with the grid's font size.
    press(Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    arrive(w, 2, 3);
    EXPECT_EQ(w->Edit1->font().pointSize(), 10);
    // The panel has the height of the enlarged row, so the editor still covers its cell exactly.
    EXPECT_EQ(w->EditP->height(), 21);
}

// Undo changes the editor's text, and the cell has to follow. How far one undo goes back is left
// open: the text must differ from "ab", and cell and editor must agree.
TEST(EditorMenu, UndoRestoresTheCellToo) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    arrive(w, 2, 3);
    grid_fixture::type("ab");
    press(Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_NE(w.grid()->cells(2, 3), "ab");
    EXPECT_EQ(w.grid()->cells(2, 3), w->Edit1->text());
}

} // namespace
