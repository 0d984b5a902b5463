// Parts into the slip and slip lines back into a parts list, with a real
// main window and a real parts window linked as the program links them.
#include "controls/string_grid.h"
#include "controls/tsanumedit.h"
#include "lookup/parts_grid.h"
#include "lookup/tfbuhin.h"
#include "mainwindow/grid_fixture.h"
#include "platform/text_codec.h"
#include "slip/money.h"
#include "test_support.h"

#include <QApplication>
#include <QDropEvent>
#include <QFrame>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <vector>

using grid_fixture::ActiveWindow;
using lookup::PartsGrid;
using lookup::TFBUHIN;
using testing_support::readBytes;

namespace {

using Grid = controls::StringGrid;

// A part: kind, item, tax mark, shape, quantity, unit, price, cost, amount,
// cost total, rate (columns 1 to 11).
const QStringList kPart = {"", "ボルト", "8", "M8x40", "7", "本", "250", "180", "1750", "1260", "72"};

// The fixture each test builds: a main window and a parts window linked to each other, with kPart
// on row 2 of the parts list. Tests rely on row 1 and the rows from 3 on starting out empty.
struct Linked {
    ActiveWindow w;
    lookup::PartsWindowHolder holder;

    Linked() {
        // The order matters: the link comes first, then create(), and after that parts() is used,
        // which dereferences holder.current without a check.
        lookup::linkPartsWindow(w->partsWindow, *w.w, holder);
        w->partsWindow.create();
        if (parts().KIDOU_FLG) parts().FormActivate();
        // Index 0 of kPart goes to column 1, because column 0 holds the row number; so "ボルト" at
        // index 1 lands in item column 2.
        for (int c = 0; c < kPart.size(); ++c)
            sg2()->setCells(c + 1, 2, kPart[c]);
        sg2()->setCurrentCell(1, 2);
        QApplication::processEvents();
    }
    // The destructor body runs before the members are destroyed, so the main window lets go of the
    // parts window while both still exist. After that holder goes before w, in reverse order of
    // declaration.
    ~Linked() { w->partsWindow = {}; }
    TFBUHIN& parts() const { return *holder.current; }
    PartsGrid* sg2() const { return parts().SG2; }
    Grid* sg1() const { return w.grid(); }
    // A slip of 30 lines, the named ones holding their text as item.
    void slip(const QMap<int, QString>& lines, int current) const {
        Grid* g = sg1();
        g->setRowCount(31);
        for (int r = 1; r < 31; ++r) {
            g->setCells(0, r, QString::number(r));
            for (int c = 1; c < g->ColCount(); ++c)
                g->setCells(c, r, QString());
        }
        for (auto it = lines.begin(); it != lines.end(); ++it)
            g->setCells(2, it.key(), it.value());
        w->NAME1->setFocus();
        g->setCurrentCell(2, current);
    }
    // Back to the parts grid, as a user clicking into it.
    void toParts() const {
        // A copy in automatic mode hides the parts window, so it has to be shown before it can be
        // activated and take the focus.
        parts().show();
        parts().activateWindow();
        sg2()->setFocus();
        // The activation and what it hands on run their course.
        QTest::qWait(20);
    }
};

// The active window once the activations under way are done (expected
// when it comes to that).
QWidget* activeOnceSettled(QWidget* expected) {
    (void)QTest::qWaitFor([expected] { return QApplication::activeWindow() == expected; }, 2000);
    // The outcome of the wait is dropped and the real active window returned, so that after 2000
    // ms without success the caller's comparison fails on the window that is in front.
    return QApplication::activeWindow();
}

// Sends a press and then a double click straight to the viewport. No release follows, since a
// release on the parts grid has an effect of its own: it ends COPY_FLG. Tests that need one call
// release().
void doubleClick(PartsGrid* g, int row) {
    // cellRect() is taken in the grid's coordinates and mouse events in the viewport's, hence the
    // subtraction of the viewport's position.
    const QPoint at = g->cellRect(2, row).center() - g->viewport()->pos();
    QMouseEvent press(QEvent::MouseButtonPress, at, g->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g->viewport(), &press);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, g->viewport()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g->viewport(), &dbl);
}

void release(PartsGrid* g, int row) {
    const QPoint at = g->cellRect(2, row).center() - g->viewport()->pos();
    // The left button is the one that changed, but it is no longer held, so the set of held
    // buttons is empty.
    QMouseEvent up(QEvent::MouseButtonRelease, at, g->viewport()->mapToGlobal(at), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(g->viewport(), &up);
}

// Sends the press without a release, because a key release in the parts grid hands the focus back
// to the slip while COPY_FLG is set. The tests send that release themselves where they mean to
// check it.
void key(QWidget* target, int k, const QString& text = QString()) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(target, &e);
}

enum class By { DoubleClick, Enter, Space, InputMethod };

// Copies a part in one of the four ways a user can. The double click is fixed to row 2, while the
// other three go to the grid as keys and act on its current row, so the caller has to set that row
// first.
void copy(Linked& f, By by) {
    switch (by) {
    case By::DoubleClick:
        doubleClick(f.sg2(), 2);
        break;
    case By::Enter:
        key(f.sg2(), Qt::Key_Return, "\r");
        break;
    case By::Space:
        key(f.sg2(), Qt::Key_Space, " ");
        break;
    case By::InputMethod: {
        // Space under the input method: a full-width blank committed.
        QInputMethodEvent e;
        // A committed full-width blank counts as the copy key. Other committed text, such as
        // "ぼると", must copy nothing.
        e.setCommitString(QStringLiteral("　"));
        QApplication::sendEvent(f.sg2(), &e);
        break;
    }
    }
    // Gives work queued by the copy, such as a change of focus, a chance to run before the caller
    // looks at the result.
    QApplication::processEvents();
}

// ---------------------------------------------------------------- placement

struct PlaceCase {
    const char* what;
    bool insertMode;
    By by;
    // Line number to item text, as slip() takes it; lines not named are empty.
    QMap<int, QString> lines;
    int current;
    // The line the part must land on, which must also be the current line afterwards.
    int target;
    // Counts the header row too: 31 means no line was added, 32 one inserted line.
    int rowCount;
    // Where the lines that were there are afterwards.
    QMap<int, QString> after;
};

TEST(PartsToSlip, TargetLineByModeMethodAndSlip) {
    const QMap<int, QString> filled3 = {{1, "一"}, {2, "二"}, {3, "三"}, {4, "四"}};
    const QMap<int, QString> empty5 = {{1, "一"}, {2, "二"}, {3, "三"}, {4, "四"}, {6, "六"}};
    const QMap<int, QString> last = {{29, "前"}, {30, "末"}};
    const PlaceCase cases[] = {
        {"empty first line, next row, double click", false, By::DoubleClick, {}, 1, 1, 31, {}},
        {"empty first line, insert, double click", true, By::DoubleClick, {}, 1, 1, 31, {}},
        {"empty first line, next row, Enter", false, By::Enter, {}, 1, 1, 31, {}},
        {"empty first line, insert, Space", true, By::Space, {}, 1, 1, 31, {}},
        {"filled line 3, next row, double click",
         false,
         By::DoubleClick,
         filled3,
         3,
         4,
         32,
         {{3, "三"}, {5, "四"}}},
        {"filled line 3, insert, double click",
         true,
         By::DoubleClick,
         filled3,
         3,
         3,
         32,
         {{4, "三"}, {5, "四"}}},
        {"filled line 3, next row, Enter inserts",
         false,
         By::Enter,
         filled3,
         3,
         3,
         32,
         {{4, "三"}, {5, "四"}}},
        {"filled line 3, next row, Space inserts",
         false,
         By::Space,
         filled3,
         3,
         3,
         32,
         {{4, "三"}, {5, "四"}}},
        {"filled line 3, next row, input-method key inserts",
         false,
         By::InputMethod,
         filled3,
         3,
         3,
         32,
         {{4, "三"}, {5, "四"}}},
        {"filled line 3, insert, Enter", true, By::Enter, filled3, 3, 3, 32, {{4, "三"}, {5, "四"}}},
        {"empty line 5, next row, double click",
         false,
         By::DoubleClick,
         empty5,
         5,
         5,
         31,
         {{4, "四"}, {6, "六"}}},
        {"empty line 5, insert, double click",
         true,
         By::DoubleClick,
         empty5,
         5,
         5,
         32,
         {{4, "四"}, {7, "六"}}},
        {"empty line 5, next row, Space", false, By::Space, empty5, 5, 5, 32, {{4, "四"}, {7, "六"}}},
        {"last line, next row: ten more lines",
         false,
         By::DoubleClick,
         last,
         30,
         31,
         42,
         {{29, "前"}, {30, "末"}}},
        {"last line, insert", true, By::DoubleClick, last, 30, 30, 32, {{29, "前"}, {31, "末"}}},
        {"last line, next row, Enter", false, By::Enter, last, 30, 30, 32, {{29, "前"}, {31, "末"}}},
    };
    // One pair of windows serves all the cases, so each case sets the mode, the slip, the focus
    // and the edited mark afresh.
    Linked f;
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        f.w->INS_MODE = c.insertMode;
        f.slip(c.lines, c.current);
        f.toParts();
        // Cleared after the slip has been filled, so that the mark found set further down can come
        // from nothing but the copy.
        f.w->EDIT_FLG = false;
        copy(f, c.by);
        Grid* g = f.sg1();
        // Stops the test on a wrong count, since the checks below read cells by row number.
        ASSERT_EQ(g->RowCount(), c.rowCount);
        EXPECT_EQ(g->Row(), c.target);
        // Column 5 is the quantity, the one value the user still has to supply.
        EXPECT_EQ(g->Col(), 5);
        EXPECT_EQ(g->cells(2, c.target), "ボルト");
        EXPECT_EQ(g->cells(3, c.target), "8");
        EXPECT_EQ(g->cells(4, c.target), "M8x40");
        // The part's own quantity 7, amount 1750 and cost total 1260 stay behind; the other
        // columns keep their positions.
        EXPECT_EQ(g->cells(6, c.target), "本");
        EXPECT_EQ(g->cells(7, c.target), "250");
        EXPECT_EQ(g->cells(8, c.target), "180");
        // No quantity: nothing to compute on the line yet.
        for (int col : {1, 5, 9, 10})
            EXPECT_EQ(g->cells(col, c.target), "") << col;
        for (auto it = c.after.begin(); it != c.after.end(); ++it)
            EXPECT_EQ(g->cells(2, it.key()), it.value()) << it.key();
        // Inserting shifts lines, so column 0 must be numbered again without a gap or a repeat.
        for (int r = 1; r < g->RowCount(); ++r)
            ASSERT_EQ(g->cells(0, r), QString::number(r));
        EXPECT_TRUE(f.w->EDIT_FLG);
        EXPECT_TRUE(f.parts().isVisible());
        // The quantity is typed next, in the slip.
        EXPECT_EQ(activeOnceSettled(f.w.w.get()), f.w.w.get());
        EXPECT_EQ(f.w->focusWidget(), f.w->NumEdit1);
        EXPECT_TRUE(f.w->NumP->isVisible());
    }
}

// ---------------------------------------------------------------- empty parts and typing

QStringList cellsOf(const Grid* g) {
    // Flattens the grid row by row, header row and number column included, so two states can be
    // compared with one ==.
    QStringList cells;
    for (int r = 0; r < g->RowCount(); ++r)
        for (int c = 0; c < g->ColCount(); ++c)
            cells << g->cells(c, r);
    return cells;
}

// Every cell of the slip, the count of its rows, its total and its edited mark.
struct SlipState {
    // The row count is held by the length of this list: even an added blank row makes two states
    // differ.
    QStringList cells;
    // In units of 1/kMoneyScale, as the main window keeps it, not in whole currency units.
    qint64 total = 0;
    bool edited = false;
    bool operator==(const SlipState&) const = default;
};

SlipState slipState(const Linked& f) {
    SlipState s;
    s.cells = cellsOf(f.sg1());
    s.total = f.w->totals.KINGAKU_KEI;
    s.edited = f.w->EDIT_FLG;
    return s;
}

// A slip of two computed lines, its first line current, and the parts
// grid holding the keys.
void twoComputedLines(Linked& f) {
    f.slip({{1, "一"}, {2, "二"}}, 1);
    // Each line is 3 × 1000 = 3000, so the two lines make the 6000 checked at the end.
    for (int r : {1, 2}) {
        f.sg1()->setCells(5, r, "3");
        f.sg1()->setCells(7, r, "1000");
    }
    // Computed before the mark is cleared, so both the total and the mark are settled when a test
    // takes its snapshot.
    f.w->Keisan();
    f.w->EDIT_FLG = false;
    f.toParts();
    // An ASSERT leaves just this function, and it needs a void return type; the calling test goes
    // on.
    ASSERT_EQ(f.w->totals.KINGAKU_KEI, 6000 * slip::kMoneyScale);
}

TEST(PartsToSlip, AnEmptyPartRowLeavesTheSlipAsItWasAndKeepsTheKeys) {
    Linked f;
    // With PIN off the parts window is not hidden by a copy, so the focus can be expected to stay
    // in it.
    f.w->PIN = false;
    // Row 3 holds nothing; a row of blanks and a zero price is no part either.
    f.sg2()->setCells(2, 4, "  ");
    f.sg2()->setCells(7, 4, "0");
    struct Case {
        bool insertMode;
        int partRow;
        By by;
    };
    // Ten cases: both modes times the four ways on empty row 3, then two on row 4 with its blanks
    // and zero price.
    std::vector<Case> cases;
    for (bool insertMode : {false, true})
        for (By by : {By::DoubleClick, By::Enter, By::Space, By::InputMethod})
            cases.push_back({insertMode, 3, by});
    cases.push_back({false, 4, By::DoubleClick});
    cases.push_back({true, 4, By::Enter});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "insert " << c.insertMode << ", part row " << c.partRow << ", by "
                                        << static_cast<int>(c.by));
        f.w->INS_MODE = c.insertMode;
        twoComputedLines(f);
        // The keys copy the current row, so the empty row has to be made current before the
        // snapshot is taken.
        f.sg2()->setCurrentCell(1, c.partRow);
        const SlipState before = slipState(f);
        // copy() would double-click row 2, which holds a real part, so the double click is sent
        // here with the case's own row.
        if (c.by == By::DoubleClick)
            doubleClick(f.sg2(), c.partRow);
        else
            copy(f, c.by);
        // Waits rather than checking at once, so that a late change of focus would still be
        // caught.
        QTest::qWait(20);
        EXPECT_EQ(slipState(f), before);
        EXPECT_EQ(f.sg2()->Row(), c.partRow);
        EXPECT_FALSE(f.parts().COPY_FLG);
        EXPECT_EQ(QApplication::focusWidget(), f.sg2());
    }
    // A part dragged from an empty row onto the slip brings nothing either.
    twoComputedLines(f);
    f.sg2()->setCurrentCell(1, 3);
    const SlipState before = slipState(f);
    f.w->SG1DragDrop(f.sg1()->cellRect(2, 1).center());
    EXPECT_EQ(slipState(f), before);
    EXPECT_EQ(f.sg1()->Row(), 1);
}

TEST(PartsToSlip, TextTypedWhileRowsArePickedNeverReachesTheSlip) {
    Linked f;
    f.w->PIN = false;
    twoComputedLines(f);
    // The part on row 2 is a real one: only the copy keys copy it.
    const SlipState before = slipState(f);
    const QStringList partsBefore = cellsOf(f.sg2());
    // Checks after each stroke that the grid kept the focus and showed its hint. The hint is then
    // hidden, so the next stroke has to bring it up again to pass.
    auto typed = [&f](const char* what) {
        SCOPED_TRACE(what);
        QTest::qWait(20);
        EXPECT_EQ(QApplication::focusWidget(), f.sg2());
        EXPECT_EQ(QToolTip::text(), TFBUHIN::kRowModeHint);
        QToolTip::hideText();
    };
    key(f.sg2(), Qt::Key_A, "a");
    typed("a letter");
    key(f.sg2(), Qt::Key_3, "3");
    typed("a digit");
    // Text still being composed arrives as a preedit string with nothing committed, and must be
    // refused just like finished text.
    QInputMethodEvent composing(QStringLiteral("ぼ"), {});
    QApplication::sendEvent(f.sg2(), &composing);
    typed("text being composed");
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("ぼると"));
    QApplication::sendEvent(f.sg2(), &committed);
    typed("text committed");
    EXPECT_EQ(slipState(f), before);
    // The typed text must not end up in the parts list either, nor mark that list as changed
    // through HENKOU_FLG.
    EXPECT_EQ(cellsOf(f.sg2()), partsBefore);
    EXPECT_FALSE(f.parts().COPY_FLG);
    EXPECT_FALSE(f.parts().HENKOU_FLG);
}

// ---------------------------------------------------------------- prices

TEST(PartsToSlip, PricesThatAreNoNonZeroNumberArriveEmptyAndTheSlipIsComputed) {
    // Pairs of the text in the parts list and the text that arrives. Zero in any spelling and
    // "1,200" with its comma arrive empty, " 1200 " loses its blanks, and "12.5" keeps its
    // fraction.
    const std::pair<const char*, const char*> cases[] = {{"0", ""},    {"1,200", ""},      {"", ""},
                                                         {"0.00", ""}, {" 1200 ", "1200"}, {"12.5", "12.5"}};
    Linked f;
    for (const auto& [price, arrives] : cases) {
        SCOPED_TRACE(price);
        f.sg2()->setCells(7, 2, QString::fromUtf8(price));
        f.sg2()->setCells(8, 2, QString::fromUtf8(price));
        f.slip({{1, "既存"}}, 1);
        // A line whose amount the last computation has not seen.
        f.sg1()->setCells(5, 1, "2");
        f.sg1()->setCells(7, 1, "300");
        f.toParts();
        copy(f, By::Enter);
        EXPECT_EQ(f.sg1()->cells(7, 1), QString::fromUtf8(arrives));
        EXPECT_EQ(f.sg1()->cells(8, 1), QString::fromUtf8(arrives));
        EXPECT_EQ(f.sg1()->cells(9, 2), "600");
        // The new line has no quantity and adds nothing, so the total is the old line's 2 × 300 =
        // 600 alone.
        EXPECT_EQ(f.w->totals.KINGAKU_KEI, 600 * slip::kMoneyScale);
    }
}

// ---------------------------------------------------------------- focus and modes

TEST(PartsToSlip, FocusGoesBackToTheSlipWhileAPartWasJustCopied) {
    Linked f;
    f.w->PIN = false;
    f.slip({}, 1);
    f.toParts();
    copy(f, By::Space);
    // While this flag is set, the parts window passes the focus on to the slip's quantity editor
    // instead of keeping it.
    EXPECT_TRUE(f.parts().COPY_FLG);
    // The parts window activated again hands the focus straight back.
    f.toParts();
    EXPECT_EQ(activeOnceSettled(f.w.w.get()), f.w.w.get());
    EXPECT_EQ(f.w->focusWidget(), f.w->NumEdit1);
    EXPECT_TRUE(f.parts().COPY_FLG);
    // Already in the parts window: a key released there hands it back.
    f.parts().COPY_FLG = false;
    // The flag was cleared just before, as otherwise this activation would be handed straight back
    // and the parts window could not become active.
    f.toParts();
    ASSERT_EQ(activeOnceSettled(&f.parts()), &f.parts());
    f.parts().COPY_FLG = true;
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(f.sg2(), &up);
    QApplication::processEvents();
    EXPECT_EQ(activeOnceSettled(f.w.w.get()), f.w.w.get());
    // A key release leaves the flag set, in contrast to the mouse release checked next.
    EXPECT_TRUE(f.parts().COPY_FLG);
    // A mouse release does too, and ends it.
    f.parts().COPY_FLG = false;
    f.toParts();
    f.parts().COPY_FLG = true;
    release(f.sg2(), 3);
    QApplication::processEvents();
    EXPECT_EQ(activeOnceSettled(f.w.w.get()), f.w.w.get());
    EXPECT_FALSE(f.parts().COPY_FLG);
    // Without a copy the parts window keeps the focus.
    f.toParts();
    release(f.sg2(), 3);
    QKeyEvent up2(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(f.sg2(), &up2);
    QApplication::processEvents();
    EXPECT_EQ(activeOnceSettled(&f.parts()), &f.parts());

    // The main window's editors end it as well.
    copy(f, By::DoubleClick);
    EXPECT_TRUE(f.parts().COPY_FLG);
    ASSERT_EQ(f.w->focusWidget(), f.w->NumEdit1);
    key(f.w->NumEdit1, Qt::Key_3, "3");
    EXPECT_EQ(f.sg1()->cells(5, 2), "3");
    EXPECT_FALSE(f.parts().COPY_FLG);
}

TEST(PartsToSlip, ModeButtonsTurnTheMainWindowsFlagsOver) {
    Linked f;
    // The flags are read before the clicks, so the checks hold whatever state the windows start
    // in.
    const bool pin = f.w->PIN, ins = f.w->INS_MODE;
    f.parts().AUTOBTN->click();
    EXPECT_EQ(f.w->PIN, !pin);
    f.parts().INSBTN->click();
    EXPECT_EQ(f.w->INS_MODE, !ins);
    struct Shown {
        bool on;
        const char *autoCaption, *autoHint, *insCaption, *insHint;
    };
    for (const Shown& s : {Shown{true, "入", "自動表示モードです。", "挿", "現在、挿入モードです。"},
                           Shown{false, "切", "通常表示モードです。", "次", "現在、次行モードです。"}}) {
        // A click turns the flag over, so it is sent just where the flag differs from the wanted
        // state.
        if (f.w->PIN != s.on) f.parts().AUTOBTN->click();
        if (f.w->INS_MODE != s.on) f.parts().INSBTN->click();
        EXPECT_EQ(f.parts().AUTOBTN->text(), QString::fromUtf8(s.autoCaption));
        EXPECT_EQ(f.parts().AUTOBTN->toolTip(), QString::fromUtf8(s.autoHint));
        EXPECT_EQ(f.parts().INSBTN->text(), QString::fromUtf8(s.insCaption));
        EXPECT_EQ(f.parts().INSBTN->toolTip(), QString::fromUtf8(s.insHint));
    }
}

TEST(PartsToSlip, AutomaticModeHidesTheWindowAndTheItemColumnBringsItBack) {
    for (By by : {By::DoubleClick, By::Enter}) {
        SCOPED_TRACE(by == By::Enter ? "Enter" : "double click");
        // A fresh pair of windows for each way, since the copy leaves the parts window hidden and
        // the slip changed.
        Linked f;
        if (!f.w->PIN) f.parts().AUTOBTN->click();
        f.w->INS_MODE = false;
        f.slip({{1, "一"}}, 1);
        f.toParts();
        copy(f, by);
        EXPECT_FALSE(f.parts().isVisible());
        // A key inserts at the current line, a double click here goes below.
        const int line = by == By::Enter ? 1 : 2;
        EXPECT_EQ(f.sg1()->cells(2, line), "ボルト");
        EXPECT_EQ(f.w->focusWidget(), f.w->NumEdit1);
        // The cursor reaches the item column of the next line.
        grid_fixture::arrive(f.w, 2, line + 1);
        QApplication::processEvents();
        EXPECT_TRUE(f.parts().isVisible());
        // The flag has to be off by now, or the returning window would give the focus away again.
        EXPECT_FALSE(f.parts().COPY_FLG);
        // The parts grid takes the keys in place of the slip's own item editor, so the two must
        // not be open together.
        EXPECT_FALSE(f.w->EditP->isVisible());
        EXPECT_EQ(f.parts().focusWidget(), f.sg2());
    }
}

TEST(PartsToSlip, AMinimisedWindowStaysMinimisedAndTheItemIsTyped) {
    Linked f;
    if (!f.w->PIN) f.parts().AUTOBTN->click();
    f.parts().showMinimized();
    QApplication::processEvents();
    // Checked first, because the rest of the test depends on the minimising having been noticed.
    ASSERT_TRUE(f.parts().MIN_FLG);
    f.w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.w.w.get()));
    f.slip({{1, "一"}}, 1);
    grid_fixture::arrive(f.w, 2, 2);
    QApplication::processEvents();
    EXPECT_TRUE(f.parts().isMinimized());
    // Automatic mode is on, yet the minimised window is left alone and the slip opens its item
    // editor, so the user can type the item by hand.
    EXPECT_TRUE(f.w->EditP->isVisible());
    EXPECT_EQ(f.w->focusWidget(), f.w->Edit1);
}

TEST(PartsToSlip, InEditModeADoubleClickCopiesNothing) {
    Linked f;
    f.slip({}, 1);
    f.sg2()->setEditMode(true);
    f.sg2()->setCurrentCell(11, 2);
    f.toParts();
    doubleClick(f.sg2(), 2);
    EXPECT_EQ(f.sg1()->cells(2, 1), "");
    EXPECT_FALSE(f.parts().COPY_FLG);
}

// ---------------------------------------------------------------- slip lines onto the parts grid

void dropOn(PartsGrid* g, int row) {
    // The drag carries no data. Whether a drop adds a line is decided by the drag flags of the
    // main window and the grid's own armed state.
    QMimeData mime;
    const QPoint at = g->cellRect(2, row).center() - g->viewport()->pos();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g->viewport(), &enter);
    // The grid accepts the drag on entering even where the drop then adds nothing, so refusal has
    // to be checked by the result.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g->viewport(), &drop);
}

QStringList partRow(const PartsGrid* g, int row) {
    QStringList cells;
    // Takes in column 0 as well, so a comparison covers the row number along with the part's
    // eleven values.
    for (int c = 0; c < PartsGrid::kColumns; ++c)
        cells << g->cells(c, row);
    return cells;
}

TEST(SlipLineToParts, ADroppedLineBecomesAPartWithoutItsQuantity) {
    Linked f;
    // Reset first, so the flag checked after the drop does not stem from filling the list in the
    // fixture.
    f.parts().HENKOU_FLG = false;
    f.sg2()->setCells(2, 4, "ナット");
    const int rows = f.sg2()->RowCount();
    f.slip({}, 1);
    const QStringList line = {"2", "1", "配線", "8", "VVF 2.0", "3", "m", "200", "120", "600", "360", "60"};
    for (int c = 0; c < line.size(); ++c)
        f.sg1()->setCells(c, 2, line[c]);
    f.sg1()->setCurrentCell(2, 2);
    // Marks a drag from the slip as under way; the drop must switch both marks off again.
    f.w->SG1DragAuto = f.w->Edit1DragAuto = true;
    dropOn(f.sg2(), 4);
    EXPECT_EQ(f.sg2()->RowCount(), rows + 1);
    // Kind, tax mark, quantity, amount and cost total are emptied, while item, shape, unit, price,
    // cost and rate are kept. The row takes its number 4 from the parts list, not the 2 it had in
    // the slip.
    EXPECT_EQ(partRow(f.sg2(), 4),
              (QStringList{"4", "", "配線", "", "VVF 2.0", "", "m", "200", "120", "", "", "60"}));
    // The part that was on row 4 is pushed down to row 5 and renumbered, not overwritten.
    EXPECT_EQ(partRow(f.sg2(), 5).mid(0, 3), (QStringList{"5", "", "ナット"}));
    EXPECT_EQ(partRow(f.sg2(), 2).at(2), "ボルト");
    EXPECT_TRUE(f.parts().HENKOU_FLG);
    EXPECT_FALSE(f.w->anyDragModeOn());

    // Written when the user switches to another list.
    f.parts().BUHIN_BTN[1]->click();
    const QByteArray file = readBytes(f.w.folder + "BUHIN1_1.LST");
    // The file is in code page 932 with CRLF line ends. Empty rows 1 and 3 are written with their
    // number, so positions are kept, and the shape is quoted because it contains a blank.
    EXPECT_EQ(file, platform::toCp932("1,,,,,,,,,,,\r\n"
                                      "2,,ボルト,8,M8x40,7,本,250,180,1750,1260,72\r\n"
                                      "3,,,,,,,,,,,\r\n"
                                      "4,,配線,,\"VVF 2.0\",,m,200,120,,,60\r\n"
                                      "5,,ナット,,,,,,,,,\r\n"));
}

TEST(SlipLineToParts, NothingIsAddedWithoutADragFromTheSlip) {
    Linked f;
    f.slip({{1, "配線"}}, 1);
    const int rows = f.sg2()->RowCount();
    const QStringList before = partRow(f.sg2(), 2);
    // No drag under way.
    dropOn(f.sg2(), 2);
    // A part of the grid itself dragged back onto it.
    f.w->SG1DragAuto = true;
    const QPoint from = f.sg2()->cellRect(2, 2).center() - f.sg2()->viewport()->pos();
    QMouseEvent press(QEvent::MouseButtonPress, from, f.sg2()->viewport()->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.sg2()->viewport(), &press);
    // Moving 12 pixels with the left button held on the picked row arms the grid's own drag.
    QMouseEvent move(QEvent::MouseMove, from + QPoint(0, 12), f.sg2()->viewport()->mapToGlobal(from),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.sg2()->viewport(), &move);
    ASSERT_TRUE(f.sg2()->dragArmed());
    dropOn(f.sg2(), 3);
    // The drop ends the armed state even though it added nothing.
    EXPECT_FALSE(f.sg2()->dragArmed());
    EXPECT_EQ(f.sg2()->RowCount(), rows);
    EXPECT_EQ(partRow(f.sg2(), 2), before);
    EXPECT_EQ(f.sg2()->cells(2, 3), "");
}

TEST(PartToSlipByDrag, ThePartGoesBelowTheDropLineAndTheGridPicksAgain) {
    Linked f;
    f.w->INS_MODE = false;
    f.slip({{1, "一"}}, 1);
    // runDrag is a static hook shared by the whole program, so the old one is kept and put back
    // after the drag.
    const auto saved = mainwindow::TMIRUSOKA::runDrag;
    // The pointer lets go over the slip's first line.
    mainwindow::TMIRUSOKA::runDrag = [&f](QWidget*) { f.w->SG1DragDrop(f.sg1()->cellRect(2, 1).center()); };
    QWidget* vp = f.sg2()->viewport();
    const QPoint at = f.sg2()->cellRect(2, 2).center() - vp->pos();
    auto send = [vp](QEvent::Type type, const QPoint& p, Qt::MouseButtons held) {
        // A move has no button that changed, so the button is NoButton while the held buttons are
        // still passed on.
        QMouseEvent e(type, p, vp->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    };
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    send(QEvent::MouseMove, at + QPoint(10, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at + QPoint(10, 0), Qt::NoButton);
    // The drag stays armed after the button is released; it is the next press that carries it out.
    ASSERT_TRUE(f.sg2()->dragArmed());
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    mainwindow::TMIRUSOKA::runDrag = saved;
    EXPECT_EQ(f.sg1()->cells(2, 2), "ボルト");
    EXPECT_EQ(f.sg1()->cells(7, 2), "250");
    EXPECT_EQ(f.sg1()->cells(5, 2), "");
    // Once the drag is over the grid must be disarmed, so that the next press picks a row again.
    EXPECT_FALSE(f.sg2()->dragArmed());
}

} // namespace
