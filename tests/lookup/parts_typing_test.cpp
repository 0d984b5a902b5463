// What is typed into the parts grid's cells in edit mode stays in the cell
// it was typed in, on screen and in the saved list: cells reached by a
// click, a Tab or an Enter, and a composition that a click interrupts. The
// window is shown and active offscreen and driven by mouse and key events.
#include "controls/aligned_edits.h"
#include "controls/tsanumedit.h"
#include "lookup/fake_slip_window.h"
#include "lookup/parts_grid.h"
#include "lookup/tfbuhin.h"
#include "platform/text_codec.h"
#include "test_support.h"

#include <QApplication>
#include <QFrame>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>
#include <QToolButton>
#include <memory>

using lookup::PartsGrid;
using lookup::TFBUHIN;
using lookup_fixture::FakeSlipWindow;
using testing_support::readBytes;

namespace {

// The parts window on list 1-1, shown, active and in edit mode.
struct EditingWindow {
    FakeSlipWindow main;
    std::unique_ptr<TFBUHIN> parts;
    bool active = false;

    EditingWindow() {
        parts = std::make_unique<TFBUHIN>(main);
        parts->lockClock.sleepMs = [](int) {};
        parts->show();
        parts->activateWindow();
        active = QTest::qWaitForWindowActive(parts.get());
        parts->FormActivate();
        grid().ON1Click();
    }
    PartsGrid& grid() const { return *parts->SG2; }

    // A press and release over the middle of the cell.
    void click(int col, int row) const {
        const QPoint centre = grid().cellRect(col, row).center() - grid().viewport()->pos();
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    }
    static void key(int key) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key(key));
    }
    // Letters and digits key by key; anything else committed by the input
    // method, as a Japanese text arrives.
    static void type(const QString& text) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        bool latin = true;
        for (const QChar c : text)
            latin = latin && c.unicode() < 0x80;
        if (latin) {
            QTest::keyClicks(target, text);
            return;
        }
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(target, &commit);
    }
    static void compose(const QString& preedit) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QInputMethodEvent event(preedit, {});
        QApplication::sendEvent(target, &event);
    }
    // Leaves the list, which writes it, and gives its file's bytes.
    QByteArray saved() const {
        parts->BUHIN_BTN[1]->click();
        return readBytes(main.folder + "BUHIN1_1.LST");
    }
    QStringList texts(int row, const QList<int>& cols) const {
        QStringList out;
        for (const int c : cols)
            out << grid().cells(c, row);
        return out;
    }
};

QByteArray cp932Lines(const QStringList& lines) {
    return platform::toCp932(lines.join("\r\n") + "\r\n");
}

const QList<int> kTyped = {2, 4, 6, 7, 8}; // item, shape, unit, price, cost

TEST(PartsTyping, FiveCellsHoldWhatWasTypedIntoThem) {
    struct Case {
        const char* name;
        // Moves on from the cell just typed to the next one.
        std::function<void(EditingWindow&, int nextCol)> next;
    };
    const Case cases[] = {
        {"a click on the next cell", [](EditingWindow& w, int col) { w.click(col, 2); }},
        {"Tab", [](EditingWindow&, int) { EditingWindow::key(Qt::Key_Tab); }},
        {"Enter", [](EditingWindow&, int) { EditingWindow::key(Qt::Key_Return); }},
    };
    const QStringList typed = {"六角ボルト", "M8x30", "本", "120", "80"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditingWindow w;
        ASSERT_TRUE(w.active);
        w.click(2, 2);
        for (int i = 0; i < typed.size(); ++i) {
            if (i > 0) c.next(w, kTyped[i]);
            ASSERT_EQ(QPoint(w.grid().Col(), w.grid().Row()), QPoint(kTyped[i], 2)) << i;
            // The editor of the cell has the focus, whatever else the
            // window holds (its buttons).
            const bool numeric = kTyped[i] >= 7;
            ASSERT_TRUE(numeric ? w.grid().NumEdit2->hasFocus() : w.grid().Edit2->hasFocus()) << i;
            EditingWindow::type(typed[i]);
        }
        EXPECT_EQ(w.texts(2, kTyped), typed);
        EXPECT_EQ(w.grid().cells(11, 2), "66.6");
        EXPECT_EQ(w.saved(), cp932Lines({"1,,,,,,,,,,,", "2,,六角ボルト,,M8x30,,本,120,80,,,66.6"}));
    }
}

TEST(PartsTyping, AClickOnAnotherCellOpensItWithItsOwnText) {
    EditingWindow w;
    ASSERT_TRUE(w.active);
    w.grid().setCells(6, 2, "個");
    w.click(2, 2);
    EditingWindow::type("abc");
    w.click(4, 2);
    EXPECT_EQ(w.grid().Edit2->text(), "");
    EditingWindow::type("xyz");
    w.click(6, 2);
    EXPECT_EQ(w.grid().Edit2->text(), "個");
    EXPECT_EQ(w.texts(2, {2, 4, 6}), QStringList({"abc", "xyz", "個"}));
    // The editor lies over the cell it types into.
    EXPECT_EQ(w.grid().EditP2->geometry().topLeft(), w.grid().pos() + w.grid().cellRect(6, 2).topLeft());
    EXPECT_EQ(w.saved(), cp932Lines({"1,,,,,,,,,,,", "2,,abc,,xyz,,個,,,,,"}));
}

TEST(PartsTyping, ANumberCellClickedTakesTheTypedFigureInPlaceOfItsValue) {
    EditingWindow w;
    ASSERT_TRUE(w.active);
    w.grid().setCells(7, 2, "300");
    w.grid().setCells(8, 2, "50");
    w.click(7, 2);
    EditingWindow::type("120");
    w.click(8, 2);
    ASSERT_TRUE(w.grid().NumEdit2->hasFocus());
    EditingWindow::type("80");
    EXPECT_EQ(w.texts(2, {7, 8, 11}), QStringList({"120", "80", "66.6"}));
}

TEST(PartsTyping, ACompositionAClickInterruptsStaysInItsCell) {
    EditingWindow w;
    ASSERT_TRUE(w.active);
    w.click(2, 2);
    EditingWindow::type("六角");
    EditingWindow::compose("ぼると");
    w.click(4, 2);
    EXPECT_EQ(w.grid().cells(2, 2), "六角ぼると");
    EXPECT_EQ(w.grid().Edit2->text(), "");
    EditingWindow::type("M8");
    // A composition under way when a Tab comes is ended in its cell too.
    EditingWindow::compose("ほん");
    EditingWindow::key(Qt::Key_Tab);
    EXPECT_EQ(w.grid().Col(), 6);
    EXPECT_EQ(w.texts(2, {2, 4, 6}), QStringList({"六角ぼると", "M8ほん", ""}));
    EXPECT_EQ(w.saved(), cp932Lines({"1,,,,,,,,,,,", "2,,六角ぼると,,M8ほん,,,,,,,"}));
}

TEST(PartsTyping, TabAtTheCostGoesOnToTheNextLineAndShiftTabComesBack) {
    EditingWindow w;
    ASSERT_TRUE(w.active);
    w.click(8, 2);
    EditingWindow::key(Qt::Key_Tab);
    EXPECT_EQ(QPoint(w.grid().Col(), w.grid().Row()), QPoint(2, 3));
    EXPECT_TRUE(w.grid().Edit2->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QPoint(w.grid().Col(), w.grid().Row()), QPoint(8, 2));
    EXPECT_TRUE(w.grid().NumEdit2->hasFocus());
}

} // namespace
