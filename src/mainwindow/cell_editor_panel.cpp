/*
 * Builds the framed panels and the text and numeric editors that lie over a grid's current cell,
 * then places, fills and shows them. Both show functions go through placeEditor first and stop
 * when it refuses the cell, so a panel is filled and raised only over a valid one. The grid's
 * current column picks the input mode or the number of decimals.
 */
#include "mainwindow/cell_editor_panel.h"

#include "controls/aligned_edits.h"
#include "controls/string_grid.h"
#include "controls/tsanumedit.h"
#include "mainwindow/main_settings.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QInputMethod>

namespace mainwindow {
namespace {

const char* const kEditorHint = "右クリックでサブメニュー";

// Panel over the cell, in the coordinates of the grid's parent.
QRect panelRect(const controls::StringGrid* grid, int col, int row) {
    // The cell rectangle is relative to the grid, so the grid's position is added; the panel must
    // therefore be a child of the grid's own parent. The height is the default row height,
    // whatever the cell's own.
    const QRect cell = grid->cellRect(col, row);
    return QRect(grid->pos() + cell.topLeft(), QSize(cell.width(), grid->defaultRowHeight()));
}

void paintFocusColour(QFrame* panel, QWidget* editor) {
    const QColor colour = toQColor(gridColours().focus);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, colour);
    panel->setPalette(p);
    // The numeric editor takes its background through its own setter, any other editor through its
    // palette.
    if (auto* num = qobject_cast<controls::TSaNumEdit*>(editor)) {
        num->SetColor(colour);
    } else {
        QPalette e = editor->palette();
        e.setColor(QPalette::Base, colour);
        editor->setPalette(e);
    }
}

} // namespace

QFrame* makeEditorPanel(QWidget* parent) {
    auto* p = new QFrame(parent);
    p->setFrameStyle(QFrame::Box | QFrame::Plain);
    p->setLineWidth(1);
    p->setAutoFillBackground(true);
    p->resize(129, 20);
    p->hide();
    return p;
}

controls::TLeftEdit* makeTextEditor(QFrame* panel) {
    auto* edit = new controls::TLeftEdit(panel);
    edit->setGeometry(1, 3, 121, 18);
    edit->setFrame(false);
    edit->setToolTip(QString::fromUtf8(kEditorHint));
    // The editor raises customContextMenuRequested instead of opening Qt's built-in menu, so the
    // menu the hint promises has to be connected by the owner.
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    return edit;
}

controls::TSaNumEdit* makeNumericEditor(QFrame* panel) {
    auto* num = new controls::TSaNumEdit(panel);
    num->SetAutoSize(false);
    num->SetBorderStyle(controls::bsNone);
    num->setGeometry(1, 1, 121, 16);
    num->SetDecimalLength(2);
    num->SetErrorBeep(false);
    num->setAttribute(Qt::WA_InputMethodEnabled, false);
    num->setCursor(Qt::IBeamCursor);
    num->setToolTip(QString::fromUtf8(kEditorHint));
    return num;
}

bool placeEditor(controls::StringGrid* grid, QFrame* panel, QWidget* editor, int editorTop,
                 int heightShrink) {
    const int col = grid->Col(), row = grid->Row();
    // Row 0 is refused along with negative positions, before anything is painted or moved.
    if (row < 1 || col < 0) return false;
    paintFocusColour(panel, editor);
    editor->setFont(grid->font());
    const QRect rect = panelRect(grid, col, row);
    panel->setGeometry(rect);
    // The panel's frame takes one pixel on each side: a cell 100 wide gives an editor 98 wide at x
    // 1.
    editor->setGeometry(1, editorTop, rect.width() - 2, grid->defaultRowHeight() - heightShrink);
    return true;
}

void showTextEditor(controls::StringGrid* grid, QFrame* panel, controls::TLeftEdit* edit) {
    if (!placeEditor(grid, panel, edit, 3, 2)) return;
    const int col = grid->Col(), row = grid->Row();
    const QString text = grid->cells(col, row);
    edit->setText(text);
    const int textWidth = QFontMetrics(grid->font()).horizontalAdvance(text);
    // The width is measured in the grid's font, which placeEditor has just given the editor. In a
    // 100 wide cell, a text of 150 makes the panel 172 and the editor 170.
    if (edit->width() < textWidth) {
        panel->resize(textWidth + 22, panel->height());
        edit->resize(textWidth + 20, edit->height());
    }
    // The kind mark takes plain letters; everything else may be Japanese.
    if (col == 1) {
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->setInputMethodHints(Qt::ImhLatinOnly);
        edit->selectAll();
    } else {
        edit->setAttribute(Qt::WA_InputMethodEnabled, true);
        edit->setInputMethodHints(Qt::ImhNone);
        edit->end(false);
    }
    // An editor that keeps the focus from one cell to the next gets no focus event, so the input
    // method is told to read the new state here.
    if (edit->hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImHints);
    panel->show();
    panel->raise();
}

void showNumericEditor(controls::StringGrid* grid, QFrame* panel, controls::TSaNumEdit* edit) {
    if (!placeEditor(grid, panel, edit, 1, 4)) return;
    const int col = grid->Col(), row = grid->Row();
    edit->SetDecimalLength(col == 5 ? 3 : 2);
    edit->SetText(grid->cells(col, row));
    panel->show();
    panel->raise();
}

void fitTextEditor(QFrame* panel, controls::TLeftEdit* edit, int cellWidth, int textWidth) {
    if (cellWidth < textWidth) {
        panel->resize(textWidth + 22, panel->height());
        edit->resize(textWidth + 20, edit->height());
    } else {
        // Going back to the cell's width lets the panel shrink again once a long text has been
        // shortened.
        panel->resize(cellWidth, panel->height());
        edit->resize(cellWidth - 2, edit->height());
    }
}

int editorLineTarget(int key, int row, int last) {
    switch (key) {
    case Qt::Key_Up:
        // Rows start at 1, so 0 can stand for no move.
        return row > 1 ? row - 1 : 0;
    case Qt::Key_Down:
        return row < last ? row + 1 : 0;
    case Qt::Key_PageDown:
        // The page keys clamp to the ends: with last 30, Page Down from 10 gives 30 and Page Up
        // gives 1. Already at the end, they return the same row, not 0.
        return std::min(row + 23, last);
    case Qt::Key_PageUp:
        return std::max(row - 23, 1);
    default:
        return -1;
    }
}

} // namespace mainwindow
