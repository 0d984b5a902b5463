// The parts grid offscreen over the fake main window: cost rate, the grid's
// own cell editing, the overlay editors' and the grid's keys, the row
// commands, the width preset and what marks the list changed.
#include "controls/aligned_edits.h"
#include "controls/tsanumedit.h"
#include "lookup/fake_slip_window.h"
#include "lookup/parts_grid.h"
#include "mainwindow/main_settings.h"
#include "platform/file_faults.h"
#include "platform/look.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <cerrno>
#include <memory>

using lookup::PartsGrid;
using lookup_fixture::FakeSlipWindow;
using testing_support::ScriptedDialogs;

namespace {

// Owns one grid with the fake main window and the parent widget it needs. The member order
// matters: members are destroyed in reverse, so the grid goes first, while the parent widget and
// the main window it was built on still exist.
struct Fixture {
    FakeSlipWindow main;
    QWidget window;
    std::unique_ptr<PartsGrid> grid;

    explicit Fixture(bool shapeShown = true) {
        // Has to be set before the grid is built, because the default widths of the item and shape
        // columns depend on it from the start.
        main.shapeShown = shapeShown;
        grid = std::make_unique<PartsGrid>(main, &window);
        window.resize(700, 600);
        window.show();
    }
    PartsGrid& g() const { return *grid; }
    // Writes the cells from column 1 on, since column 0 holds the row number. In a list of eleven
    // texts, index 6 is therefore the price in column 7, index 7 the cost in column 8 and index 10
    // the rate in column 11. The texts go straight into the cells without opening an editor.
    void fillRow(int row, const QStringList& cells) const {
        for (int c = 0; c < cells.size(); ++c)
            g().setCells(c + 1, row, cells[c]);
    }
    // Reads the whole row including the number in column 0, so an expected list is one entry
    // longer than the one given to fillRow.
    QStringList row(int r) const {
        QStringList cells;
        for (int c = 0; c < PartsGrid::kColumns; ++c)
            cells << g().cells(c, r);
        return cells;
    }
};

// Delivers the key press directly and returns once it is handled, so a test can check the result
// on the next line. No release follows, and the target does not need the focus.
void press(QWidget* target, int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// ---------------------------------------------------------------- cost rate

struct RateCase {
    const char* name;
    const char* price;
    const char* cost;
    // Tells two results apart: nullopt means costRate gives no value at all, while an empty text
    // means it gives a value that blanks the rate cell.
    std::optional<const char*> rate;
};

// The rate is the cost as a percentage of the price, cut and not rounded after one decimal: 2 / 3
// is 66.66..., so "66.6". Rates that are too small or too large come out empty, as do 50 / 100000
// = 0.05 percent and 20 / 1 = 2000 percent.
TEST(PartsGridCostRate, Table) {
    const RateCase cases[] = {
        {"200 and 120", "200", "120", "60"},
        {"3 and 2 cut after one decimal", "3", "2", "66.6"},
        {"cost 0", "100", "0", ""},
        {"price 0", "0", "100", ""},
        {"0.05 percent", "100000", "50", ""},
        {"2000 percent", "1", "20", ""},
        {"no price", "", "20", ""},
        {"letters", "abc", "20", ""},
        {"a minus price", "-100", "50", ""},
        {"two points: passes the test, no number", "1.2.3", "20", std::nullopt},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rate = PartsGrid::costRate(QString::fromUtf8(c.price), QString::fromUtf8(c.cost));
        // Has to stop the test on a mismatch, because the comparison below dereferences the
        // expected rate whenever the actual one is present.
        ASSERT_EQ(rate.has_value(), c.rate.has_value());
        if (rate) {
            EXPECT_EQ(*rate, QString::fromUtf8(*c.rate));
        }
    }
}

TEST(PartsGridCostRate, NumericEditAndDeleteRecomputeTheRow) {
    Fixture f;
    // The row starts with the price 200, no cost and an old rate of 77, so a rate left untouched
    // would show up in the checks.
    f.fillRow(3, {"", "ボルト", "", "", "", "個", "200", "", "", "", "77"});
    f.g().setEditMode(true);
    f.g().setCurrentCell(8, 3);
    // Opens the number editor over the current cell, which is why the cell is chosen first.
    f.g().INP_NUMERIC2();
    QSignalSpy changed(&f.g(), &PartsGrid::listChanged);
    f.g().NumEdit2->SetText("120");
    // The change handler writes the editor's text to the cost cell and computes the rate again in
    // the same step: 120 / 200 gives 60. The list is marked changed once for the whole step, not
    // once for each cell.
    f.g().NumEdit2Change();
    EXPECT_EQ(f.g().cells(8, 3), "120");
    EXPECT_EQ(f.g().cells(11, 3), "60");
    EXPECT_EQ(changed.count(), 1);
    // Delete empties the cost, and without a cost there is no rate, so both cells end up blank.
    press(f.g().NumEdit2, Qt::Key_Delete);
    EXPECT_EQ(f.g().cells(8, 3), "");
    EXPECT_EQ(f.g().cells(11, 3), "");
}

// ---------------------------------------------------------------- the grid's own cell editing

struct EditCase {
    const char* name;
    int col;
    const char* qty;
    const char* price;
    const char* cost;
    // True when the text is refused: the user sees the message and the edited cell is emptied.
    bool notice;
    // Quantity, price, cost, amount, cost total, rate afterwards.
    QStringList after;
};

// Amounts are cut at the point, so 2.5 x 3 = 7.5 gives "7". The rate here has no limits, unlike in
// costRate: price 1 and cost 20 give "2000", where costRate gives an empty text. A lone minus is
// let through without a message, since a number may still follow, but it yields no amount. A price
// of zero is refused like letters.
TEST(PartsGridSetEditText, Table) {
    const EditCase cases[] = {
        {"quantity", 5, "3", "120", "100", false, {"3", "120", "100", "360", "300", "83.3"}},
        {"amount cut at the point", 5, "2.5", "3", "", false, {"2.5", "3", "", "7", "", ""}},
        {"price without quantity", 7, "", "150", "100", false, {"", "150", "100", "", "", "66.6"}},
        {"rate without limits", 8, "1", "1", "20", false, {"1", "1", "20", "1", "20", "2000"}},
        {"letters alone", 5, "abc", "", "", true, {"", "", "", "", "", ""}},
        {"letters with a price", 5, "abc", "100", "", true, {"", "100", "", "", "", ""}},
        {"letters in the price", 7, "2", "x1", "50", true, {"2", "", "50", "", "", ""}},
        {"a lone minus", 5, "-", "100", "", false, {"-", "100", "", "", "", ""}},
        {"zero price", 7, "1", "0", "50", true, {"1", "", "50", "", "", ""}},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.g().setEditMode(true);
        // The amount and the cost total start with an old "9", so each case shows that they are
        // computed again or emptied and not just left alone.
        f.fillRow(2, {"", "品", "", "", c.qty, "", c.price, c.cost, "9", "9", ""});
        QSignalSpy changed(&f.g(), &PartsGrid::listChanged);
        // A refusal shows one message and needs one scripted answer; the other cases are given
        // none, as no dialog is expected.
        ScriptedDialogs dialogs(c.notice ? QList<int>{6} : QList<int>{});
        // The handler gets only the column and the row and reads the text from the cell, so the
        // new text must already be in the grid when it is called.
        f.g().SG2SetEditText(c.col, 2);
        EXPECT_EQ(changed.count(), 1);
        const QStringList after = {f.g().cells(5, 2), f.g().cells(7, 2),  f.g().cells(8, 2),
                                   f.g().cells(9, 2), f.g().cells(10, 2), f.g().cells(11, 2)};
        QStringList expected = c.after;
        // Copies the actual rate into the expected list, which takes that one column out of the
        // comparison for refused texts.
        if (c.notice) expected[5] = after[5]; // the rate is not part of the refusal
        EXPECT_EQ(after, expected);
        EXPECT_EQ(dialogs.messages(), c.notice ? QStringList{"数字を入力してください。"} : QStringList{});
    }
}

// An edit of the item must not touch the figures: the amount stays at the old 99 although quantity
// 2 and price 10 would give 20.
TEST(PartsGridSetEditText, AnyOtherColumnOnlyMarksTheList) {
    Fixture f;
    f.fillRow(1, {"", "品", "", "", "2", "", "10", "", "99", "", ""});
    QSignalSpy changed(&f.g(), &PartsGrid::listChanged);
    f.g().SG2SetEditText(2, 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f.g().cells(9, 1), "99");
}

// ---------------------------------------------------------------- keys

struct MoveCase {
    const char* name;
    bool shapeShown;
    int key;
    int col, row;
    int toCol, toRow;
};

// Runs the key in the editor of the cell and checks where it lands.
void runMoves(const MoveCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const MoveCase& c = cases[i];
        SCOPED_TRACE(c.name);
        // Each case gets a fresh grid, because the shape setting is read when the grid is built
        // and an earlier move would shift the starting cell.
        Fixture f(c.shapeShown);
        f.g().setEditMode(true);
        f.g().setCurrentCell(c.col, c.row);
        // Quantity, price and cost are edited in the number editor, the other columns in the text
        // editor. The key has to go to the editor that belongs to the column, as each handles its
        // own keys.
        const bool numeric = c.col == 5 || c.col == 7 || c.col == 8;
        if (numeric) {
            f.g().INP_NUMERIC2();
            press(f.g().NumEdit2, c.key);
        } else {
            f.g().INP_EDIT2();
            // Puts the caret at the start without selecting anything, so that Left has no text to
            // cross before it leaves the cell.
            if (c.key == Qt::Key_Left) f.g().Edit2->home(false);
            press(f.g().Edit2, c.key);
        }
        EXPECT_EQ(f.g().Col(), c.toCol);
        EXPECT_EQ(f.g().Row(), c.toRow);
        // None of the moves in these tables may add a row. The one that does, Enter from the cost
        // on the last row, has its own test.
        EXPECT_EQ(f.g().RowCount(), PartsGrid::kMinRows);
    }
}

// Enter and Right pass over the tax mark in column 3 and the quantity in column 5, and over the
// shape in column 4 when it is hidden: from the item they land on 4 or 6. Left from the item wraps
// to the cost one row up, but stays put on row 1. A page is 23 rows, so 25 goes to 2 and 3 to 26,
// while 10 stops at 1 and 20 at 30.
TEST(PartsGridKeys, TextEditor) {
    const MoveCase cases[] = {
        {"Enter from the item, shape shown", true, Qt::Key_Return, 2, 4, 4, 4},
        {"Enter from the item, shape hidden", false, Qt::Key_Return, 2, 4, 6, 4},
        {"Enter from the shape", true, Qt::Key_Return, 4, 4, 6, 4},
        {"Enter from the unit", true, Qt::Key_Return, 6, 4, 7, 4},
        {"Enter from the kind", true, Qt::Key_Return, 1, 4, 2, 4},
        {"Right from the item, shape shown", true, Qt::Key_Right, 2, 4, 4, 4},
        {"Right from the item, shape hidden", false, Qt::Key_Right, 2, 4, 6, 4},
        {"Left from the item to the cost above", true, Qt::Key_Left, 2, 4, 8, 3},
        {"Left from the item on row 1", true, Qt::Key_Left, 2, 1, 2, 1},
        {"Left from the kind on row 1", true, Qt::Key_Left, 1, 1, 1, 1},
        {"Left from the shape", true, Qt::Key_Left, 4, 4, 2, 4},
        {"Left from the unit, shape shown", true, Qt::Key_Left, 6, 4, 4, 4},
        {"Left from the unit, shape hidden", false, Qt::Key_Left, 6, 4, 2, 4},
        {"Up on row 1", true, Qt::Key_Up, 2, 1, 2, 1},
        {"Up", true, Qt::Key_Up, 2, 5, 2, 4},
        {"Down on the last row", true, Qt::Key_Down, 2, 30, 2, 30},
        {"Down", true, Qt::Key_Down, 6, 5, 6, 6},
        {"PageUp stops at row 1", true, Qt::Key_PageUp, 2, 10, 2, 1},
        {"PageUp", true, Qt::Key_PageUp, 2, 25, 2, 2},
        {"PageDown stops at the last row", true, Qt::Key_PageDown, 2, 20, 2, 30},
        {"PageDown", true, Qt::Key_PageDown, 2, 3, 2, 26},
    };
    runMoves(cases, std::size(cases));
}

// The cost is the last column to type in, so Enter and Right go on to the item of the next row. On
// the last row the two differ: Right stays where it is, while Enter adds a row. PageUp uses the
// same 23 rows as the text editor, from 30 to 7.
TEST(PartsGridKeys, NumericEditor) {
    const MoveCase cases[] = {
        {"Enter from the quantity", true, Qt::Key_Return, 5, 4, 6, 4},
        {"Enter from the price", true, Qt::Key_Return, 7, 4, 8, 4},
        {"Enter from the cost", true, Qt::Key_Return, 8, 4, 2, 5},
        {"Right from the price", false, Qt::Key_Right, 7, 4, 8, 4},
        {"Right from the cost", true, Qt::Key_Right, 8, 4, 2, 5},
        {"Right from the cost on the last row", true, Qt::Key_Right, 8, 30, 8, 30},
        {"Left from the quantity, shape shown", true, Qt::Key_Left, 5, 4, 4, 4},
        {"Left from the quantity, shape hidden", false, Qt::Key_Left, 5, 4, 2, 4},
        {"Left from the price", true, Qt::Key_Left, 7, 4, 6, 4},
        {"Left from the cost", true, Qt::Key_Left, 8, 4, 7, 4},
        {"Up on row 1", true, Qt::Key_Up, 7, 1, 7, 1},
        {"Down on the last row", true, Qt::Key_Down, 8, 30, 8, 30},
        {"PageUp", true, Qt::Key_PageUp, 7, 30, 7, 7},
        {"PageDown stops at the last row", true, Qt::Key_PageDown, 7, 29, 7, 30},
    };
    runMoves(cases, std::size(cases));
}

// Row 30 is the last of a new grid, as kMinRows is 31 and counts the caption row. Enter there has
// to keep the typed cost, append row 31 with its number, and go on with the text editor open on
// its item.
TEST(PartsGridKeys, EnterFromTheCostOnTheLastRowAddsANumberedRow) {
    Fixture f;
    f.g().setEditMode(true);
    f.g().setCurrentCell(8, 30);
    f.g().INP_NUMERIC2();
    f.g().NumEdit2->SetText("15");
    press(f.g().NumEdit2, Qt::Key_Return);
    EXPECT_EQ(f.g().cells(8, 30), "15");
    EXPECT_EQ(f.g().RowCount(), PartsGrid::kMinRows + 1);
    EXPECT_EQ(f.g().cells(0, 31), "31");
    EXPECT_EQ(f.g().Row(), 31);
    EXPECT_EQ(f.g().Col(), 2);
    // isHidden asks only whether the panel itself was hidden, so the result does not depend on
    // whether its parents are on screen.
    EXPECT_FALSE(f.g().EditP2->isHidden());
}

// The grid's own key handling follows the same column order as the editors, but is a separate
// path: the key goes to the grid itself. That is why these cases have a loop of their own and not
// runMoves, which opens an editor.
TEST(PartsGridKeys, Grid) {
    const MoveCase cases[] = {
        {"Enter from the item skips the tax mark", true, Qt::Key_Return, 2, 4, 4, 4},
        {"Enter from the shape skips the quantity", true, Qt::Key_Return, 4, 4, 6, 4},
        {"Enter from the unit", true, Qt::Key_Return, 6, 4, 7, 4},
        {"Enter from the cost", true, Qt::Key_Return, 8, 4, 2, 5},
        {"Right from the item, shape shown", true, Qt::Key_Right, 2, 4, 4, 4},
        {"Right from the item, shape hidden", false, Qt::Key_Right, 2, 4, 6, 4},
        {"Left from the shape", true, Qt::Key_Left, 4, 4, 2, 4},
        {"Left from the unit, shape hidden", false, Qt::Key_Left, 6, 4, 2, 4},
        {"Left from the unit, shape shown", true, Qt::Key_Left, 6, 4, 4, 4},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.shapeShown);
        // Row selection: keys move the grid alone, no editor opens.
        f.g().setEditMode(false);
        f.g().setCurrentCell(c.col, c.row);
        press(&f.g(), c.key);
        EXPECT_EQ(f.g().Col(), c.toCol);
        EXPECT_EQ(f.g().Row(), c.toRow);
    }
}

// The rate in column 11 is a second place from which Enter adds a row. The test leaves the grid in
// the mode it starts in, because edit mode would refuse to make column 11 current.
TEST(PartsGridKeys, EnterFromTheRateOnTheLastRowAddsARow) {
    Fixture f;
    f.g().setCurrentCell(11, 30);
    press(&f.g(), Qt::Key_Return);
    EXPECT_EQ(f.g().RowCount(), PartsGrid::kMinRows + 1);
    EXPECT_EQ(f.g().Row(), 31);
    EXPECT_EQ(f.g().Col(), 2);
}

// ---------------------------------------------------------------- modes

TEST(PartsGridModes, EditModeRefusesTheComputedColumns) {
    Fixture f;
    f.g().setEditMode(true);
    f.g().setCurrentCell(7, 2);
    // Amount, cost total and rate are computed, so nobody may type there. The refusal covers the
    // whole move: row 3 is asked for too, yet both column and row stay at 7 and 2.
    for (int col : {9, 10, 11}) {
        f.g().setCurrentCell(col, 3);
        EXPECT_EQ(f.g().Col(), 7) << col;
        EXPECT_EQ(f.g().Row(), 2) << col;
    }
    // The same row with an editable column is accepted, which shows that the column was the reason
    // for the refusals.
    f.g().setCurrentCell(8, 3);
    EXPECT_EQ(f.g().Col(), 8);
}

TEST(PartsGridModes, RowSelectionHidesTheEditorsAndGoesToColumnOne) {
    Fixture f;
    f.g().setEditMode(true);
    f.g().setCurrentCell(2, 5);
    f.g().INP_EDIT2();
    // Makes sure the panel really was open; otherwise the later check that it is hidden would
    // prove nothing.
    ASSERT_FALSE(f.g().EditP2->isHidden());
    // Leaving edit mode closes the text editor and moves to column 1, but the row stays, so the
    // user keeps the place in the list.
    f.g().OFF1Click();
    EXPECT_FALSE(f.g().editMode());
    EXPECT_TRUE(f.g().EditP2->isHidden());
    EXPECT_EQ(f.g().Col(), 1);
    EXPECT_EQ(f.g().Row(), 5);
}

TEST(PartsGridModes, TextEditorWritesItsColumnsButNeverTheTaxMark) {
    Fixture f;
    f.g().setEditMode(true);
    for (int col : {2, 3}) {
        f.g().setCurrentCell(col, 1);
        f.g().INP_EDIT2();
        // Created after the editor is opened, so only the signal caused by the new text is
        // counted.
        QSignalSpy changed(&f.g(), &PartsGrid::listChanged);
        f.g().Edit2->setText("8");
        EXPECT_EQ(changed.count(), 1) << col;
        // Text typed over column 3 marks the list changed but never reaches the cell, while the
        // same text in column 2 is stored.
        EXPECT_EQ(f.g().cells(col, 1), col == 2 ? "8" : "") << col;
    }
}

// ---------------------------------------------------------------- row commands

TEST(PartsGridRows, DeleteInsideAFullGridKeeps31Rows) {
    Fixture f;
    f.fillRow(30, {"", "最後", "", "", "", "", "", "", "", "", ""});
    f.fillRow(5, {"", "消す", "", "", "", "", "", "", "", "", ""});
    f.fillRow(6, {"", "次", "", "", "", "", "", "", "", "", ""});
    f.g().setCurrentCell(2, 5);
    QSignalSpy changed(&f.g(), &PartsGrid::listChanged);
    // Removes row 5 and moves the rows below up by one, so the former row 6 is now 5 and row 30 is
    // now 29. As the grid may not fall below kMinRows, an empty row with the number 30 fills the
    // end.
    f.g().N36Click();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f.g().RowCount(), PartsGrid::kMinRows);
    EXPECT_EQ(f.g().cells(2, 5), "次");
    EXPECT_EQ(f.g().cells(2, 29), "最後");
    EXPECT_EQ(f.g().cells(2, 30), "");
    EXPECT_EQ(f.g().cells(0, 30), "30");
}

// There is nothing below the last row to move up, so a delete there clears the cells and leaves
// both the number and the row count alone.
TEST(PartsGridRows, DeleteOnTheLastRowEmptiesItAndKeepsItsNumber) {
    Fixture f;
    f.g().setCurrentCell(2, 30);
    f.g().N35Click(); // 32 rows
    ASSERT_EQ(f.g().RowCount(), 32);
    f.fillRow(31, {"A", "品", "8", "形", "1", "個", "10", "5", "10", "5", "50"});
    f.g().setCurrentCell(2, 31);
    f.g().N36Click();
    // Only the number survives; each of the other eleven cells was filled before, so one that was
    // missed would be seen.
    EXPECT_EQ(f.row(31), QStringList({"31", "", "", "", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(f.g().RowCount(), 32);
    // Inside the longer grid a delete shrinks it again.
    f.g().setCurrentCell(2, 3);
    // The grid is at 32 rows, one above the minimum, so this delete really takes a row away.
    f.g().N36Click();
    EXPECT_EQ(f.g().RowCount(), 31);
}

TEST(PartsGridRows, InsertMovesRowsDownAndRenumbers) {
    Fixture f;
    f.fillRow(3, {"", "三", "", "", "", "", "", "", "", "", ""});
    f.fillRow(4, {"", "四", "", "", "", "", "", "", "", "", ""});
    f.g().setCurrentCell(2, 3);
    QSignalSpy changed(&f.g(), &PartsGrid::listChanged);
    // The new row takes the place of the current one: row 3 becomes empty and the old rows 3 and 4
    // go to 4 and 5. The numbers in column 0 do not travel with the rows but are written anew.
    f.g().N35Click();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f.g().RowCount(), PartsGrid::kMinRows + 1);
    EXPECT_EQ(f.g().cells(2, 3), "");
    EXPECT_EQ(f.g().cells(2, 4), "三");
    EXPECT_EQ(f.g().cells(2, 5), "四");
    for (int r = 1; r < f.g().RowCount(); ++r)
        EXPECT_EQ(f.g().cells(0, r), QString::number(r));
}

// The item holds a comma and quotation marks, the characters that would split or end a field in
// comma-separated text, so the round trip holds only if copying and pasting treat them alike.
TEST(PartsGridRows, CopyAndPasteRoundTrip) {
    Fixture f;
    const QStringList cells = {"A",    "品, \"名\"", "",     "10 x 20", "2", "個",
                               "1500", "900",        "3000", "1800",    "0"};
    f.fillRow(4, cells);
    f.g().setCurrentCell(2, 4);
    QSignalSpy changed(&f.g(), &PartsGrid::listChanged);
    f.g().N37Click();
    // Copying only reads the row, so the list must not count as changed.
    EXPECT_EQ(changed.count(), 0);
    f.g().setCurrentCell(2, 9);
    f.g().N38Click();
    EXPECT_EQ(changed.count(), 1);
    QStringList expected = QStringList{"9"} + cells;
    // The copied rate is "0", but 900 / 1500 gives 60. The pasted row also keeps its own number 9
    // and does not take over the 4 of its source.
    expected[11] = "60"; // the rate is computed again
    EXPECT_EQ(f.row(9), expected);
}

// The first clipboard field is a row number and is dropped, so the 7 does not replace the 2.
// Fields after the twelfth are ignored, and cells for which the text has no field are emptied.
TEST(PartsGridRows, PasteOfLongerAndShorterTexts) {
    struct Case {
        const char* name;
        const char* clipboard;
        QStringList row;
    };
    const Case cases[] = {
        {"more than twelve fields",
         "7,A,品,,形,1,個,100,50,100,50,50,extra,more",
         {"2", "A", "品", "", "形", "1", "個", "100", "50", "100", "50", "50"}},
        {"fewer fields", "7,,ナット", {"2", "", "ナット", "", "", "", "", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Fills every cell with old content, so that anything the paste fails to overwrite or
        // empty shows up.
        f.fillRow(2, {"X", "old", "8", "old", "9", "old", "9", "9", "9", "9", "9"});
        f.g().setCurrentCell(2, 2);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
        f.g().N38Click();
        EXPECT_EQ(f.row(2), c.row);
    }
}

TEST(PartsGridRows, SortOrdersByItemAndRemovesRowsWithoutItemAndShape) {
    // The user's collation; the C locale's compares code units.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    // Puts the C locale back when the test ends, also when a check leaves it early, as the default
    // locale applies to the whole process and would affect later tests. It is declared before the
    // fixture, so it runs after the grid is gone.
    struct Restore {
        ~Restore() { QLocale::setDefault(QLocale::c()); }
    } restore;
    Fixture f;
    f.fillRow(1, {"", "ねじ", "", "", "", "", "", "", "", "", ""});
    f.fillRow(2, {"", "", "", "", "", "", "500", "", "", "", ""}); // a price alone
    f.fillRow(4, {"", "Bolt", "", "", "", "", "", "", "", "", ""});
    f.fillRow(5, {"", "", "", "M6", "", "", "", "", "", "", ""});
    f.fillRow(6, {"", "anchor", "", "", "", "", "", "", "", "", ""});
    QSignalSpy changed(&f.g(), &PartsGrid::listChanged);
    // Sorts by the item and drops rows that have neither item nor shape, such as row 2 with only a
    // price. A shape alone is enough to keep a row; its empty item sorts before the others. The
    // collation puts "anchor" before "Bolt", which a comparison of code units would turn round, as
    // capitals come first there.
    f.g().N82Click();
    EXPECT_EQ(changed.count(), 1);
    QStringList items, shapes;
    for (int r = 1; r <= 5; ++r) {
        items << f.g().cells(2, r);
        shapes << f.g().cells(4, r);
    }
    EXPECT_EQ(items, QStringList({"", "anchor", "Bolt", "ねじ", ""}));
    EXPECT_EQ(shapes[0], "M6");
    // Looks through all rows for the removed price, since it could have been moved elsewhere
    // instead of dropped. The numbers have to run on without a gap after the sort.
    for (int r = 1; r < f.g().RowCount(); ++r) {
        EXPECT_NE(f.g().cells(7, r), "500") << r;
        EXPECT_EQ(f.g().cells(0, r), QString::number(r));
    }
    EXPECT_EQ(f.g().RowCount(), PartsGrid::kMinRows);
}

TEST(PartsGridRows, SortOfAnEmptyListChangesNothing) {
    Fixture f;
    // The copy starts at row 0, so the captions are compared as well and must not be sorted in
    // among the rows.
    QList<QStringList> before;
    for (int r = 0; r < f.g().RowCount(); ++r)
        before << f.row(r);
    f.g().N82Click();
    for (int r = 0; r < f.g().RowCount(); ++r)
        EXPECT_EQ(f.row(r), before[r]);
    EXPECT_EQ(f.g().RowCount(), PartsGrid::kMinRows);
}

TEST(PartsGridRows, DeleteAllAsksTwice) {
    // Each list is one run through the questions: 7 declines and 6 agrees. Only the run with two
    // 6s deletes.
    const QList<QList<int>> answers = {{7}, {6, 7}, {6, 6}};
    for (const QList<int>& a : answers) {
        Fixture f;
        f.g().setCurrentCell(2, 30);
        // Two inserts bring the grid to 33 rows, so the test can see that deleting all also takes
        // it back to kMinRows, and that a refusal leaves the size alone.
        f.g().N35Click();
        f.g().N35Click(); // 33 rows
        f.fillRow(3, {"", "品", "", "", "", "", "", "", "", "", ""});
        f.g().setCurrentCell(2, 7);
        QSignalSpy changed(&f.g(), &PartsGrid::listChanged);
        ScriptedDialogs dialogs(a);
        f.g().N65Click();
        const bool done = a == QList<int>{6, 6};
        // One message for each answer: a refusal at the first question must not lead to the
        // second.
        EXPECT_EQ(dialogs.messages().size(), a.size());
        EXPECT_EQ(dialogs.messages().first(), "表示している部品を全行一括削除します。");
        EXPECT_EQ(changed.count(), done ? 1 : 0);
        EXPECT_EQ(f.g().cells(2, 3), done ? "" : "品");
        EXPECT_EQ(f.g().RowCount(), done ? PartsGrid::kMinRows : 33);
        if (done) {
            EXPECT_EQ(f.g().Row(), 1);
            EXPECT_EQ(dialogs.messages()[1], "本当に削除してよろしいですか？");
        }
    }
}

TEST(PartsGridRows, DeleteFromTheCurrentRowAsksTwice) {
    // The same three runs as for deleting all: declined at once, declined at the second question,
    // and agreed twice.
    const QList<QList<int>> answers = {{7}, {6, 7}, {6, 6}};
    for (const QList<int>& a : answers) {
        Fixture f;
        for (int r = 1; r <= 8; ++r)
            f.fillRow(r, {"", "品" + QString::number(r), "", "", "", "", "", "", "", "", ""});
        f.g().setCurrentCell(2, 5);
        QSignalSpy changed(&f.g(), &PartsGrid::listChanged);
        ScriptedDialogs dialogs(a);
        f.g().N1Click();
        const bool done = a == QList<int>{6, 6};
        // The first question names the row it starts from, here the current row 5, so the user can
        // see what will go.
        EXPECT_EQ(dialogs.messages().first(), "5 行目から以下を一括削除します。\r\n\r\nよろしいですか？");
        if (a.size() > 1) {
            EXPECT_EQ(dialogs.messages()[1], "本当に、削除しますか？");
        }
        EXPECT_EQ(changed.count(), done ? 1 : 0);
        // The row just above the current one must stay in all three runs; the delete starts with
        // the current row itself.
        EXPECT_EQ(f.g().cells(2, 4), "品4");
        EXPECT_EQ(f.g().cells(2, 5), done ? "" : "品5");
        EXPECT_EQ(f.g().cells(2, 8), done ? "" : "品8");
        // The rows are emptied but not taken out: the number 8 is still there, the current row
        // stays at 5 and the grid keeps its size.
        EXPECT_EQ(f.g().cells(0, 8), "8");
        EXPECT_EQ(f.g().Row(), 5);
        EXPECT_EQ(f.g().RowCount(), PartsGrid::kMinRows);
    }
}

TEST(PartsGridRows, ARowMovedByItsNumberIsRenumberedButNotAChange) {
    Fixture f;
    f.fillRow(1, {"", "一", "", "", "", "", "", "", "", "", ""});
    f.fillRow(3, {"", "三", "", "", "", "", "", "", "", "", ""});
    QSignalSpy changed(&f.g(), &PartsGrid::listChanged);
    QWidget* vp = f.g().viewport();
    const int x = f.g().columnViewportPosition(0) + 5;
    // The view does not count the caption row, so view row 0 is grid row 1 and view row 2 is grid
    // row 3. The offset of 5 puts the point inside the cell and not on its edge.
    const int y1 = f.g().rowViewportPosition(0) + 5, y3 = f.g().rowViewportPosition(2) + 5;
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(x, y1), vp->mapToGlobal(QPointF(x, y1)),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(x, y3), vp->mapToGlobal(QPointF(x, y3)),
                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &up);
    // Row 1 was dropped on row 3, so the rows in between move up by one: the old row 3 is now 2.
    // The numbers follow the new positions.
    EXPECT_EQ(f.g().cells(2, 3), "一");
    EXPECT_EQ(f.g().cells(2, 2), "三");
    EXPECT_EQ(f.g().cells(0, 3), "3");
    EXPECT_EQ(changed.count(), 0);
}

// ---------------------------------------------------------------- width preset

TEST(PartsGridWidthPreset, RoundTripKeepsWideWidths) {
    Fixture f;
    // The widths cover the special cases: 1024 is very wide, -1 stands for a hidden column, and
    // the others differ from the defaults, so a value that was not read back cannot pass by
    // chance.
    f.g().setColWidth(2, 1024);
    f.g().setColWidth(4, -1);
    f.g().setColWidth(6, 41);
    f.g().setColWidth(7, 77);
    f.g().setColWidth(8, 66);
    f.g().setColWidth(11, 45);
    {
        // The block ends the first dialog script before the second one further down is set up. It
        // needs two answers, one for the question and one for the message that the widths were
        // stored.
        ScriptedDialogs dialogs({6, 6});
        f.g().N46Click();
        EXPECT_EQ(
            dialogs.messages(),
            QStringList({"現在表示の部品セル幅設定を保存します。\r\nよろしいですか？", "登録しました。"}));
    }
    const auto lines = testing_support::fileLines(f.main.folder + "SEL_WIDTH3.ixi");
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, QStringList({"[品名幅]=1024", "[寸法幅]=-1", "[単位幅]=41", "[単価幅]=77",
                                   "[原単価幅]=66", "[原価率幅]=45"}));
    // Goes back to the defaults, so the widths found after loading can only have come from the
    // file.
    f.g().setDefaultWidths();
    ASSERT_NE(f.g().colWidth(2), 1024);
    // Loading asks its question but shows no message when it is done, so one answer is enough.
    ScriptedDialogs dialogs({6});
    f.g().N48Click();
    EXPECT_EQ(dialogs.messages(),
              QStringList({"部品グリッドセル幅設定を読み込みます。\r\nよろしいですか？"}));
    EXPECT_EQ(f.g().colWidth(2), 1024);
    EXPECT_EQ(f.g().colWidth(4), -1);
    EXPECT_EQ(f.g().colWidth(6), 41);
    EXPECT_EQ(f.g().colWidth(7), 77);
    EXPECT_EQ(f.g().colWidth(8), 66);
    EXPECT_EQ(f.g().colWidth(11), 45);
    // The slip's shape box follows the hidden shape column, and the slip
    // takes the keys.
    EXPECT_FALSE(f.main.shapeShown);
    EXPECT_EQ(f.main.focus, QStringList{"name"});
}

TEST(PartsGridWidthPreset, AFailedWriteIsReportedNotRegistered) {
    Fixture f;
    // A folder in the file's place: nothing can be written there.
    ASSERT_TRUE(QDir().mkpath(f.main.folder + "SEL_WIDTH3.ixi/held"));
    // The 6 agrees to the saving, the 1 closes the message about the failure.
    ScriptedDialogs dialogs({6, 1});
    f.g().N46Click();
    const QStringList shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], "現在表示の部品セル幅設定を保存します。\r\nよろしいですか？");
    // Not registered, the file named with why.
    EXPECT_TRUE(shown[1].startsWith("登録できませんでした。\r\n\r\nファイル [ " + f.main.folder +
                                    "SEL_WIDTH3.ixi ] を保存できませんでした。\r\n"))
        << shown[1].toStdString();
    EXPECT_TRUE(QFileInfo(f.main.folder + "SEL_WIDTH3.ixi/held").isDir());
}

// A write the disk refuses is said with its cause; the old file stays.
TEST(PartsGridWidthPreset, AWriteTheDiskRefusesNamesItsCause) {
    for (const int error : {ENOSPC, EROFS, EIO}) {
        SCOPED_TRACE(error);
        Fixture f;
        // Known content in the old file, which a failed save must leave byte for byte as it was.
        testing_support::writeBytes(f.main.folder + "SEL_WIDTH3.ixi", "[W2]=100\r\n");
        ScriptedDialogs dialogs({6, 1});
        // Makes only the write step fail with the chosen error; for other file operations the hook
        // returns 0, which means no fault.
        platform::setFileFaultHook(
            [error](platform::FileOp op) { return op == platform::FileOp::Write ? error : 0; });
        f.g().N46Click();
        // Removed before the checks, because a failing ASSERT leaves the test at once and the hook
        // would go on failing writes in later tests.
        platform::setFileFaultHook({});
        ASSERT_EQ(dialogs.messages().size(), 2);
        // The same words come from errnoWords, so the test ties the message to the error that was
        // raised and not to one fixed wording.
        EXPECT_EQ(dialogs.messages()[1], "登録できませんでした。\r\n\r\nファイル [ " + f.main.folder +
                                             "SEL_WIDTH3.ixi ] を保存できませんでした。\r\n" +
                                             platform::errnoWords(error, true));
        EXPECT_EQ(testing_support::readBytes(f.main.folder + "SEL_WIDTH3.ixi"), "[W2]=100\r\n");
    }
}

TEST(PartsGridWidthPreset, ValuesThatAreNoNumberTakeTheDefaults) {
    Fixture f;
    platform::writeLinesCp932(f.main.folder + "SEL_WIDTH3.ixi",
                              {"[品名幅]=abc", "[単位幅]=", "[原価率幅]=x"});
    // 50 differs from the default unit width of 35, so the test can tell a width that was kept
    // from one that was reset.
    f.g().setColWidth(6, 50);
    ScriptedDialogs dialogs({6});
    f.g().N48Click();
    // Text that is no number gives the preset's own default, here 225, not the 226 a new grid
    // starts with. An entry with nothing after the equals sign leaves the width as it is, so the
    // unit column stays at 50.
    EXPECT_EQ(f.g().colWidth(2), 225);
    EXPECT_EQ(f.g().colWidth(6), 50);
    EXPECT_EQ(f.g().colWidth(11), 39);
}

TEST(PartsGridLayout, CaptionsAndDefaultWidths) {
    for (bool shown : {true, false}) {
        Fixture f(shown);
        // -1 marks the hidden columns: kind, tax mark, quantity, amount and cost total are hidden
        // either way. Without the shape column the item column grows from 226 to 407 and takes up
        // its space.
        const int expected[] = {25, -1, shown ? 226 : 407, -1, shown ? 180 : -1, -1, 35, 60, 60, -1, -1, 39};
        for (int c = 0; c < PartsGrid::kColumns; ++c)
            EXPECT_EQ(f.g().colWidth(c), expected[c]) << c << " shown " << shown;
        EXPECT_EQ(f.g().RowCount(), PartsGrid::kMinRows);
        EXPECT_EQ(f.g().cells(0, 0), "№");
        EXPECT_EQ(f.g().cells(2, 0), "品名");
        EXPECT_EQ(f.g().cells(8, 0), "原単価");
        EXPECT_EQ(f.g().cells(0, 30), "30");
    }
}

TEST(PartsGridLayout, CaptionsFromThePrintSettings) {
    // The function writes the settings into the fake window's folder while the window is being
    // built, so the file is there before the grid looks for its captions. The unit has an empty
    // entry, which keeps the built-in caption.
    FakeSlipWindow main([](const QString& folder) {
        platform::writeLinesCp932(folder + "PRINT.ixi", {"[数量]=数", "[単位]=", "[単価]=売価"});
    });
    // The item caption comes from the main window and not from the file, and must be set before
    // the grid is built.
    main.captions[2] = "商品名";
    QWidget window;
    PartsGrid g(main, &window);
    EXPECT_EQ(g.cells(2, 0), "商品名");
    EXPECT_EQ(g.cells(5, 0), "数");
    EXPECT_EQ(g.cells(6, 0), "単位");
    EXPECT_EQ(g.cells(7, 0), "売価");
}

} // namespace

namespace {

// ---------------------------------------------------------------- drag arming

TEST(PartsGridDrag, AMoveOfMoreThanFivePixelsArmsTheGrid) {
    struct Case {
        const char* name;
        // Distance from the point of the press; negative values are to the left and up.
        int dx, dy;
        bool armed;
    };
    // Each direction is judged by itself and must exceed five pixels. Five left and five up is
    // about seven pixels in a straight line, yet it does not arm the grid.
    const Case cases[] = {
        {"five pixels right", 5, 0, false},  {"six pixels right", 6, 0, true}, {"six pixels up", 0, -6, true},
        {"five left and up", -5, -5, false}, {"diagonal", 8, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        QWidget* vp = f.g().viewport();
        // A point within the item column, away from the number column, where a press starts moving
        // a row instead. View row 4 is grid row 5.
        const QPointF at(f.g().columnViewportPosition(2) + 40, f.g().rowViewportPosition(4) + 8);
        QMouseEvent down(QEvent::MouseButtonPress, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(vp, &down);
        const QPointF to = at + QPointF(c.dx, c.dy);
        // As in a real move event, no button caused it, but the left one is reported as held.
        QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        EXPECT_EQ(f.g().dragArmed(), c.armed);
        // The slip's editors make way for the drag.
        EXPECT_EQ(f.main.editorHides, c.armed ? 1 : 0);
    }
}

TEST(PartsGridDrag, AnArmedGridDragsItsRowAtTheNextPress) {
    Fixture f;
    int drags = 0;
    // runDrag belongs to the class and not to one window, so the replacement would be seen by
    // other tests too. It is kept here to be put back at the end.
    const auto saved = mainwindow::SlipWindow::runDrag;
    // The replacement only counts the calls and checks that the grid itself is passed as the
    // source, so no real drag has to run.
    mainwindow::SlipWindow::runDrag = [&](QWidget* source) {
        EXPECT_EQ(source, &f.g());
        ++drags;
    };
    QWidget* vp = f.g().viewport();
    const QPointF at(f.g().columnViewportPosition(2) + 40, f.g().rowViewportPosition(4) + 8);
    // A move names no button as its cause, while a press or release names the left one. The last
    // argument gives the buttons still held after the event, which is none for a release.
    auto send = [&](QEvent::Type type, const QPointF& p, Qt::MouseButtons held) {
        QMouseEvent e(type, p, vp->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    };
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    // The first press only picks a row; a drag needs an armed grid.
    EXPECT_EQ(drags, 0);
    send(QEvent::MouseMove, at + QPointF(10, 0), Qt::LeftButton);
    // Letting go does not disarm the grid. Arming and dragging are two separate gestures, and the
    // second press starts the drag.
    send(QEvent::MouseButtonRelease, at + QPointF(10, 0), Qt::NoButton);
    ASSERT_TRUE(f.g().dragArmed());
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    EXPECT_EQ(drags, 1);
    // Wherever the drag ended, the next press picks a row again.
    EXPECT_FALSE(f.g().dragArmed());
    send(QEvent::MouseButtonRelease, at, Qt::NoButton);
    // View row 6 is grid row 7, a different row from the one dragged, so the check on the current
    // row shows that this press selected it.
    const QPointF below(at.x(), f.g().rowViewportPosition(6) + 8);
    send(QEvent::MouseButtonPress, below, Qt::LeftButton);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(f.g().Row(), 7);
    mainwindow::SlipWindow::runDrag = saved;
}

} // namespace

namespace {

// ---------------------------------------------------------------- drawing

TEST(PartsGridDrawing, AFigureThatIsNoNumberIsEmptiedWithoutAChange) {
    Fixture f;
    f.fillRow(2, {"", "品", "", "", "", "", "12a", "", "", "", ""});
    QSignalSpy changed(&f.g(), &PartsGrid::listChanged);
    // Painting the grid is what finds the price "12a" and empties it. Running the pending events
    // afterwards lets anything the painting has posted finish before the checks.
    f.g().grab();
    QApplication::processEvents();
    EXPECT_EQ(f.g().cells(7, 2), "");
    EXPECT_EQ(f.g().cells(2, 2), "品");
    // The list must not count as changed merely because it was drawn.
    EXPECT_EQ(changed.count(), 0);
}

TEST(PartsGridDrawing, TheSelectedRowShowsTheKeptColourOnlyWhileFocused) {
    Fixture f;
    mainwindow::GridColours& colours = mainwindow::gridColours();
    // The colours are shared by everything that draws with them, so a full copy is taken to
    // restore them at the end.
    const mainwindow::GridColours saved = colours;
    colours.colorBar = colours.colorBar2 = 0x123456;
    f.g().setCurrentCell(1, 3);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&f.g(), &out);
    // Losing the focus replaces only colorBar2 with the pale colour. colorBar keeps the chosen
    // one, and it is from there that colorBar2 is restored when the focus returns.
    EXPECT_EQ(colours.colorBar2, 0xFDFCC1);
    EXPECT_EQ(colours.colorBar, 0x123456);
    const QImage unfocused = f.g().viewport()->grab().toImage();
    // View row 2 is the current grid row 3, but column 2 is not the current column 1, so the test
    // sees the colour of the whole row. The cell is empty, so no letter covers the pixel at its
    // centre.
    const QRect cell = f.g().visualRect(f.g().model()->index(2, 2));
    EXPECT_EQ(unfocused.pixelColor(cell.center()), mainwindow::toQColor(0xFDFCC1));
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&f.g(), &in);
    EXPECT_EQ(colours.colorBar2, 0x123456);
    const QImage focused = f.g().viewport()->grab().toImage();
    EXPECT_EQ(focused.pixelColor(cell.center()), mainwindow::toQColor(0x123456));
    colours = saved;
}

} // namespace
