#pragma once
// The in-place editors laid over a grid's current cell: a panel holding a
// text editor or a numeric editor. The slip grid and the parts grid open,
// size and move them alike.
class QFrame;
class QWidget;

namespace controls {
class StringGrid;
class TLeftEdit;
class TSaNumEdit;
} // namespace controls

namespace mainwindow {

// A hidden white panel with a single border.
QFrame* makeEditorPanel(QWidget* parent);
// The borderless editors inside a panel, with the editors' menu hint.
controls::TLeftEdit* makeTextEditor(QFrame* panel);
controls::TSaNumEdit* makeNumericEditor(QFrame* panel);

// Lays the panel over the grid's current cell with the editor inside it,
// in the focus colour and the grid's font; false when no line is current.
bool placeEditor(controls::StringGrid* grid, QFrame* panel, QWidget* editor, int editorTop, int heightShrink);

// Opens the text editor on the grid's current cell: the cell's text, the
// panel widened to a longer text, the caret at the end; in the kind column
// (1) plain letters only and the text selected.
void showTextEditor(controls::StringGrid* grid, QFrame* panel, controls::TLeftEdit* edit);
// Opens the numeric editor: 3 decimals for the quantity (column 5), else 2.
void showNumericEditor(controls::StringGrid* grid, QFrame* panel, controls::TSaNumEdit* edit);

// Sizes the text editor's panel to a text textWidth wide in a cell
// cellWidth wide: the cell's width, or the text's with room to spare.
void fitTextEditor(QFrame* panel, controls::TLeftEdit* edit, int cellWidth, int textWidth);

// The line that Up, Down, Page Up (23 lines) and Page Down reach from row
// in a grid whose last line is last: 0 when the key moves nowhere, -1 when
// it is none of them.
int editorLineTarget(int key, int row, int last);

} // namespace mainwindow
