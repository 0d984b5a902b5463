// The string grid's cell editors: whichever way the current cell moves on
// (a click, Tab, a move by the program), what was typed and what was still
// being composed stays in the cell it was typed in, and the editor opens on
// the new cell with that cell's own text.
#include "controls/string_grid.h"
#include "test_support.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

using controls::StringGrid;

// A shown, active window whose grid has one text editor opened over the
// current cell, as the program's windows lay theirs; a button beside it is
// where a Tab would go if the grid let it.
struct EditedGrid {
    QWidget window;
    StringGrid* grid = new StringGrid(5, &window);
    QLineEdit* editor = new QLineEdit(&window);
    QPushButton* button = new QPushButton(QStringLiteral("b"), &window);
    bool active = false;
    bool openOnFocus = true;

    EditedGrid() {
        window.resize(500, 300);
        grid->setGeometry(0, 0, 500, 250);
        button->setGeometry(0, 260, 80, 30);
        grid->setRowCount(5);
        for (int c = 0; c < 5; ++c)
            grid->setColWidth(c, 80);
        grid->setColWidth(3, -1);
        grid->setCells(2, 1, QStringLiteral("own"));
        editor->hide();
        QObject::connect(editor, &QLineEdit::textChanged, [this](const QString& text) {
            if (editor->isVisible()) grid->setCells(grid->Col(), grid->Row(), text);
        });
        QObject::connect(grid, &StringGrid::focusEntered, [this] {
            if (openOnFocus) open();
        });
        grid->OnEditCell = [this] { open(); };
        grid->addCellEditor(editor);
        window.show();
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
    }
    void open() const {
        if (grid->Row() < 1) return;
        const QRect cell = grid->cellRect(grid->Col(), grid->Row());
        editor->setGeometry(QRect(grid->pos() + cell.topLeft(), cell.size()));
        editor->setText(grid->cells(grid->Col(), grid->Row()));
        editor->show();
        editor->setFocus();
    }
    void click(int col, int row) const {
        const QPoint centre = grid->cellRect(col, row).center() - grid->viewport()->pos();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    }
    QPoint current() const { return {grid->Col(), grid->Row()}; }
};

void compose(QWidget* target, const QString& preedit) {
    QInputMethodEvent event(preedit, {});
    QApplication::sendEvent(target, &event);
}

struct Move {
    const char* name;
    std::function<void(EditedGrid&)> toColumnTwo; // from column 1 of line 1
};

const Move kMoves[] = {
    {"a click", [](EditedGrid& g) { g.click(2, 1); }},
    {"Tab", [](EditedGrid& g) { QTest::keyClick(g.editor, Qt::Key_Tab); }},
    {"a move by the program", [](EditedGrid& g) { g.grid->setCurrentCell(2, 1); }},
};

TEST(StringGridCellEditing, TypedAndComposedTextStaysInItsCell) {
    for (const bool composing : {false, true}) {
        for (const Move& m : kMoves) {
            SCOPED_TRACE(std::string(m.name) + (composing ? ", composing" : ""));
            EditedGrid g;
            ASSERT_TRUE(g.active);
            g.click(1, 1);
            ASSERT_TRUE(g.editor->hasFocus());
            QTest::keyClicks(g.editor, QStringLiteral("ab"));
            if (composing) compose(g.editor, QStringLiteral("かな"));
            m.toColumnTwo(g);
            ASSERT_EQ(g.current(), QPoint(2, 1));
            EXPECT_EQ(g.grid->cells(1, 1), composing ? QStringLiteral("abかな") : QStringLiteral("ab"));
            // The editor is over the new cell, holding its own text.
            EXPECT_TRUE(g.editor->hasFocus());
            EXPECT_EQ(g.editor->text(), "own");
            EXPECT_EQ(g.editor->pos(), g.grid->pos() + g.grid->cellRect(2, 1).topLeft());
            QTest::keyClicks(g.editor, QStringLiteral("X"));
            EXPECT_EQ(g.grid->cells(2, 1), "ownX");
            EXPECT_EQ(g.grid->cells(1, 1), composing ? QStringLiteral("abかな") : QStringLiteral("ab"));
        }
    }
}

TEST(StringGridCellEditing, TabGoesThroughTheShownCellsAndNeverLeavesTheGrid) {
    EditedGrid g;
    ASSERT_TRUE(g.active);
    g.click(2, 1);
    const QPoint forward[] = {{4, 1}, {1, 2}, {2, 2}};
    for (const QPoint& cell : forward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(g.current(), cell);
        EXPECT_TRUE(g.editor->hasFocus());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(g.current(), QPoint(4, 1));
    // At the last cell Tab stays where it is.
    g.click(4, 4);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(g.current(), QPoint(4, 4));
    EXPECT_TRUE(g.editor->hasFocus());
    EXPECT_FALSE(g.button->hasFocus());
}

TEST(StringGridCellEditing, AClickOnTheCurrentCellOpensItsEditor) {
    EditedGrid g;
    ASSERT_TRUE(g.active);
    g.click(2, 3);
    // The editor was put away; the grid holds the focus.
    g.openOnFocus = false;
    g.grid->setFocus();
    g.editor->hide();
    ASSERT_TRUE(g.grid->hasFocus());
    g.click(2, 3);
    EXPECT_TRUE(g.editor->isVisible());
    EXPECT_TRUE(g.editor->hasFocus());
}

} // namespace
