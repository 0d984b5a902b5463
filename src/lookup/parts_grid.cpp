// The parts grid's layout, modes, overlay editors, keys, drawing, wheel
// and drag arming.
#include "lookup/parts_grid.h"

#include "controls/aligned_edits.h"
#include "controls/list_window.h"
#include "controls/tsanumedit.h"
#include "mainwindow/cell_editor_panel.h"
#include "mainwindow/key_filter.h"
#include "mainwindow/main_settings.h"
#include "mainwindow/slip_window.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/settings_read.h"
#include "platform/ui_services.h"
#include "slip/money.h"

#include <QComboBox>
#include <QDropEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <stdexcept>

namespace lookup {

using mainwindow::gridColours;
using mainwindow::toQColor;

namespace {

// Quantity, unit price and unit cost: the columns edited through NumEdit2, and the inputs of the
// computed columns 9, 10 and 11. Those computed columns, like the row number in column 0, are in
// neither this set nor the text set, so SG2FocusedCell opens no editor on them.
bool isNumericColumn(int col) {
    return col == 5 || col == 7 || col == 8;
}

bool isTextColumn(int col) {
    return (col >= 1 && col <= 4) || col == 6;
}

// The selected row while the grid does not have the focus.
constexpr qint32 kUnfocusedBar = 0xFDFCC1;
constexpr qint32 kYellow = 0x00FFFF;

// The product of two cell texts cut at the decimal point; empty when a
// text is no number or the product does not fit.
std::optional<QString> cutProduct(const QString& a, const QString& b) {
    // For example "1.5" and "333" give 499.5, which is cut to 499. A blank text is not meant to
    // reach this point: the callers ask usable() first, so that a missing factor is not treated as
    // a bad one.
    const auto x = slip::floatFromText(a), y = slip::floatFromText(b);
    if (!x || !y) return std::nullopt;
    const auto whole = slip::truncFifteen(*x * *y);
    if (!whole) return std::nullopt;
    return QString::number(*whole);
}

// A lone minus counts as blank, so a product or rate that needs it is left out instead of being
// worked out from it.
bool usable(const QString& text) {
    return !text.isEmpty() && text != QLatin1String("-");
}

} // namespace

PartsGrid::PartsGrid(mainwindow::SlipWindow& main, QWidget* parent)
    : controls::StringGrid(kColumns, parent), main_(main) {
    setRowCount(kMinRows);
    // Taken before setDefaultWidths, which reads this copy. The widths therefore keep to the
    // layout the grid was created with, while shapeShown() asks the slip window each time for the
    // key moves.
    shapeAtCreation_ = main_.shapeColumnShown();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setShowGrid(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setRowMoving(true);
    viewport()->setAcceptDrops(true);
    setToolTip(QStringLiteral("Ｗクリック or スペースキーでデータグリッドへコピー"));
    resize(650, 458);
    QFont f = font();
    f.setPointSize(main_.slipGridFont().pointSize());
    setFont(f);
    setDefaultRowHeight(main_.slipRowHeight());
    setFixedColor(toQColor(gridColours().partsFixed));
    setCaptions();
    setDefaultWidths();
    renumber();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // The editors become children of the grid's parent when there is one, so they lie beside the
    // grid and not inside it. Focus in an editor is then not focus in the grid, which is why the
    // code below moves it explicitly.
    buildEditors(parent ? parent : this);
    buildMenus();

    OnDrawCell = [this](QPainter& canvas, int col, int row, const QRect& rect, DrawState state) {
        SG2DrawCell(canvas, col, row, rect, state);
    };
    // In edit mode the computed columns cannot be picked. Outside it whole rows are selected, so
    // each column is allowed.
    OnSelectCell = [this](int col, int /*row*/) { return !(editMode_ && col >= 9); };
    OnKeyDown = [this](QKeyEvent* event) { return SG2KeyDown(event); };
    OnRowMoved = [this](int, int) {
        // A move alone is no change of the list.
        dragArmed_ = false;
        // Column 0 shows the position and not an identity, so it is counted afresh after the rows
        // change places.
        renumber();
    };
    // Moves made while an overlay editor holds the focus are ignored here; the key and wheel code
    // that makes them places the editor itself.
    connect(this, &controls::StringGrid::currentCellChanged, this, [this] {
        if (hasFocus()) SG2FocusedCell();
    });
    // The bar colour is put back first, then the editor for the current cell is opened if edit
    // mode is on.
    connect(this, &controls::StringGrid::focusEntered, this, [this] {
        SG2Enter();
        SG2FocusedCell();
    });
    // itemChanged also comes from cells written by code. The state check lets only the table's
    // in-place editing through. The table counts rows from 0 below the captions, whereas the grid
    // counts the caption row as 0, hence the + 1.
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (state() == QAbstractItemView::EditingState) SG2SetEditText(item->column(), item->row() + 1);
    });
}

// Quantity, unit and unit price can be renamed in PRINT.ixi, each with its own fallback, and
// column 2 takes its caption from the slip. Column 3 has no caption. All of them go into row 0.
void PartsGrid::setCaptions() {
    const platform::SettingsRead print =
        platform::SettingsRead::of(platform::withTrailingSlash(main_.CALL_MYDOC_PATH()) + QStringLiteral("PRINT.ixi"));
    print.tellUnread();
    auto printKey = [&print](const char* key, const char* fallback) {
        return print.valueOr(QString::fromUtf8(key), QString::fromUtf8(fallback));
    };
    const QString captions[kColumns] = {QStringLiteral("№"),          QStringLiteral("類"),
                                        main_.slipCaption(2),         QString(),
                                        QStringLiteral("形状・寸法"), printKey("[数量]=", "数量"),
                                        printKey("[単位]=", "単位"),  printKey("[単価]=", "単価"),
                                        QStringLiteral("原単価"),     QStringLiteral("金額"),
                                        QStringLiteral("原価計"),     QStringLiteral("率")};
    for (int c = 0; c < kColumns; ++c)
        setCells(c, 0, captions[c]);
}

void PartsGrid::setDefaultWidths() {
    const bool shown = shapeAtCreation_;
    // Both layouts add up to the same width: 226 + 180 = 406 with the shape column, and 407 - 1 =
    // 406 without it. A change to one of these widths needs its counterpart changed too.
    const int widths[kColumns] = {25, -1, shown ? 226 : 407, -1, shown ? 180 : -1, -1, 35, 60, 60, -1,
                                  -1, 39};
    for (int c = 0; c < kColumns; ++c)
        setColWidth(c, widths[c]);
}

void PartsGrid::renumber() {
    for (int r = 1; r < RowCount(); ++r)
        setCells(0, r, QString::number(r));
}

bool PartsGrid::shapeShown() const {
    return main_.shapeColumnShown();
}

// ---------------------------------------------------------------- modes

void PartsGrid::setEditMode(bool on) {
    // Set before anything else, because the cell and focus changes below call SG2FocusedCell,
    // which must already see the new mode or it would open an editor while the mode is being left.
    editMode_ = on;
    if (on) {
        setSelectionBehavior(QAbstractItemView::SelectItems);
        // These triggers start the table's in-place editor, whose changes arrive at
        // SG2SetEditText. The overlay editors report to Edit2Change and NumEdit2Change instead.
        setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
        return;
    }
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    hideEditors();
    if (Row() >= 1) setCurrentCell(1, Row());
    if (window()->isVisible()) setFocus();
    viewport()->update();
}

void PartsGrid::ON1Click() {
    setEditMode(true);
}

void PartsGrid::OFF1Click() {
    setEditMode(false);
}

// ---------------------------------------------------------------- editors

void PartsGrid::buildEditors(QWidget* parent) {
    EditP2 = mainwindow::makeEditorPanel(parent);
    Edit2 = mainwindow::makeTextEditor(EditP2);
    NumP2 = mainwindow::makeEditorPanel(parent);
    NumEdit2 = mainwindow::makeNumericEditor(NumP2);
    for (QFrame* p : {EditP2, NumP2}) {
        QPalette pal = p->palette();
        pal.setColor(QPalette::Window, Qt::white);
        p->setPalette(pal);
    }

    connect(Edit2, &QLineEdit::textChanged, this, [this] { Edit2Change(); });
    connect(NumEdit2, &controls::TSaNumEdit::OnChange, this, [this] { NumEdit2Change(); });
    connect(NumEdit2, &controls::TSaNumEdit::OnExit, this, [this] { hidePanel(NumP2); });
    // Returning true swallows the event, so Edit2KeyDown decides key by key whether the line edit
    // still gets it.
    mainwindow::filterEvents(Edit2, [this](QObject*, QEvent* event) {
        switch (event->type()) {
        case QEvent::KeyPress:
            return Edit2KeyDown(static_cast<QKeyEvent*>(event));
        case QEvent::KeyRelease:
            // On release of Up the caret goes to the end of the text without selecting, after the
            // press has been dealt with.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Up) Edit2->end(false);
            return false;
        case QEvent::FocusOut: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // A context menu or a switch to another window takes the focus only for a while, so
            // the panel stays open for those two reasons.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) hidePanel(EditP2);
            return false;
        }
        case QEvent::Wheel:
            return FormMouseWheel(Edit2, static_cast<QWheelEvent*>(event)->angleDelta().y());
        default:
            return false;
        }
    });
    mainwindow::keepInputMethodOut(Edit2, mainwindow::keyboardText);
    mainwindow::keepInputMethodOut(NumEdit2);
    mainwindow::filterEvents(NumEdit2, [this](QObject*, QEvent* event) {
        if (event->type() == QEvent::Wheel)
            return FormMouseWheel(NumEdit2, static_cast<QWheelEvent*>(event)->angleDelta().y());
        if (event->type() != QEvent::KeyPress) return false;
        return NumEdit2KeyDown(static_cast<QKeyEvent*>(event));
    });
    // Tab, clicks and pre-edits as in every editable grid.
    addCellEditor(Edit2);
    addCellEditor(NumEdit2);
    OnEditCell = [this] { SG2FocusedCell(); };
}

void PartsGrid::hidePanel(QFrame* panel) {
    if (!panel || panel->isHidden()) return;
    // The window's own focus widget is asked, which is remembered even while the window is not the
    // active one.
    QWidget* holder = window()->focusWidget();
    const bool held = holder && panel->isAncestorOf(holder);
    // The grid takes the focus that the hidden editor gives up, without
    // opening an editor again on the same cell.
    parking_ = true;
    // The focus is moved before the panel is hidden, since Qt passes on the focus of a widget that
    // disappears. If something outside the panel holds it, the focus is left where it is.
    if (held) setFocus(Qt::OtherFocusReason);
    panel->hide();
    if (held) setFocus(Qt::OtherFocusReason);
    parking_ = false;
}

void PartsGrid::hideEditors() {
    hidePanel(EditP2);
    hidePanel(NumP2);
}

// The other editor's panel is hidden through hidePanel: hidden while it
// holds the focus, it would hand the focus on to another control.
void PartsGrid::INP_EDIT2() {
    hidePanel(NumP2);
    mainwindow::showTextEditor(this, EditP2, Edit2);
}

void PartsGrid::INP_NUMERIC2() {
    hidePanel(EditP2);
    mainwindow::showNumericEditor(this, NumP2, NumEdit2);
}

void PartsGrid::SG2FocusedCell() {
    // Nothing opens outside edit mode, while hidePanel hands the focus over, or while the table's
    // in-place editor is at work on a cell.
    if (!editMode_ || parking_ || state() == QAbstractItemView::EditingState) return;
    const int col = Col(), row = Row();
    if (row < 1) return;
    if (isTextColumn(col)) {
        INP_EDIT2();
        if (window()->isVisible()) Edit2->setFocus();
    } else if (isNumericColumn(col)) {
        INP_NUMERIC2();
        if (window()->isVisible()) NumEdit2->setFocus();
    }
}

// Typed text goes into the cell at once, so there is no separate step to confirm it. Text equal to
// the cell's marks no change, and a hidden panel is ignored because its text belongs to no current
// edit.
void PartsGrid::Edit2Change() {
    const int col = Col(), row = Row();
    if (row < 1 || EditP2->isHidden()) return;
    const QString text = Edit2->text();
    if (cells(col, row) != text) {
        changed();
        if (col == 1 || col == 2 || col == 4 || col == 6) setCells(col, row, text);
    }
    // A column may have the width -1, which is raised to 0 before the panel is fitted to the
    // column and the text.
    mainwindow::fitTextEditor(EditP2, Edit2, std::max(0, colWidth(col)),
                              QFontMetrics(window()->font()).horizontalAdvance(text));
}

void PartsGrid::NumEdit2Change() {
    const int col = Col(), row = Row();
    if (row < 1 || NumP2->isHidden() || !isNumericColumn(col)) return;
    const QString text = NumEdit2->Text();
    if (cells(col, row) != text) {
        changed();
        setCells(col, row, text);
    }
    // The rate depends on columns 7 and 8 alone, so typing a quantity works it out again with the
    // same result.
    SG2_GENKARITU(row);
}

// ---------------------------------------------------------------- keys

void PartsGrid::moveToCell(int col, int row) {
    // Giving the grid the focus first takes it from the editor that was open; the editor for the
    // new cell is opened afterwards.
    setCurrentCell(col, row);
    setFocus();
    // The same cell again opens no editor by itself.
    SG2FocusedCell();
}

// RowCount() includes the caption row. With RowCount() at 5 the rows are 1 to 4; the new one is
// row 5, and RowCount() - 1 is its number.
void PartsGrid::appendRow() {
    setRowCount(RowCount() + 1);
    setCells(0, RowCount() - 1, QString::number(RowCount() - 1));
}

bool PartsGrid::Edit2KeyDown(QKeyEvent* event) {
    const int col = Col(), row = Row();
    if (row < 1) return false;
    const int key = event->key();
    // A negative target means the key is no line move and goes on to the code below. 0 swallows
    // the key without moving, and a positive value is the row to go to.
    if (const int target = mainwindow::editorLineTarget(key, row, RowCount() - 1); target >= 0) {
        if (target > 0) {
            setCurrentCell(col, target);
            // The grid lacks the focus here, so currentCellChanged opens nothing and the editor
            // must be placed on the new row by hand.
            INP_EDIT2();
        }
        return true;
    }
    const QString text = Edit2->text();
    // With a selection its start counts as the caret. If all of "abc" is selected the caret is 0,
    // so Left leaves the cell at once, while Right stays in the editor because 0 is not 3.
    const int caret = Edit2->hasSelectedText() ? Edit2->selectionStart() : Edit2->cursorPosition();
    // The steps pass over column 3, and over column 4 when the shape column is not shown: 1 to 2,
    // 2 to 4 or 6, 4 to 6, 6 to 7.
    auto forward = [&] {
        if (col == 2)
            moveToCell(shapeShown() ? 4 : 6, row);
        else if (col == 4)
            moveToCell(6, row);
        else
            moveToCell(col + 1, row);
    };
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        forward();
        return true;
    case Qt::Key_Right:
        if (caret != text.size()) return false;
        forward();
        return true;
    case Qt::Key_Left:
        if (caret != 0) return false;
        // Left from either of the first two text columns goes to the unit cost of the row above,
        // so 2 in row 5 leads to 8 in row 4. In row 1 the key is swallowed and nothing moves.
        if (col == 1 || col == 2) {
            if (row > 1) moveToCell(8, row - 1);
        } else if (col == 4) {
            moveToCell(2, row);
        } else if (col == 6) {
            moveToCell(shapeShown() ? 4 : 2, row);
        } else {
            moveToCell(col - 1, row);
        }
        return true;
    default:
        return false;
    }
}

bool PartsGrid::NumEdit2KeyDown(QKeyEvent* event) {
    const int col = Col(), row = Row();
    if (row < 1 || !isNumericColumn(col)) return false;
    const int key = event->key();
    const int last = RowCount() - 1;
    if (const int target = mainwindow::editorLineTarget(key, row, last); target >= 0) {
        if (target > 0) {
            setCurrentCell(col, target);
            INP_NUMERIC2();
        }
        return true;
    }
    // Stores the text before the cell is left. It marks no change itself, as typing has already
    // passed through NumEdit2Change, which does.
    auto write = [&] { setCells(col, row, NumEdit2->Text()); };
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right:
        write();
        // 5 leads to 6 and 7 to 8. From 8, Enter goes to column 2 of the next row and adds a row
        // when it stands on the last one. Right goes there only if that row exists; otherwise the
        // grid takes the focus and the current cell stays.
        if (col != 8) {
            moveToCell(col + 1, row);
        } else if (key != Qt::Key_Right) {
            if (row == last) appendRow();
            moveToCell(2, row + 1);
        } else if (row < last) {
            moveToCell(2, row + 1);
        } else {
            setFocus();
        }
        return true;
    case Qt::Key_Left:
        // Unlike in the text editor, Left and Right leave a numeric cell wherever the caret
        // stands.
        write();
        if (col == 5)
            moveToCell(shapeShown() ? 4 : 2, row);
        else
            moveToCell(col - 1, row);
        return true;
    case Qt::Key_Delete:
        NumEdit2->SetText(QString());
        // Asked before the cell is emptied, so that Delete on an empty cell marks no change.
        if (!cells(col, row).isEmpty()) changed();
        setCells(col, row, QString());
        SG2_GENKARITU(row);
        return true;
    default:
        return false;
    }
}

// Keys that reach the grid itself and not an overlay editor. True ends the handling; false lets
// the grid make its own move from the current cell, which may have just been changed here.
bool PartsGrid::SG2KeyDown(QKeyEvent* event) {
    const int col = Col(), row = Row();
    if (row < 1) return false;
    if (editMode_ && tabToCell(event)) return true;
    const bool shown = shapeShown();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Column 11 can be current only outside edit mode, where the computed columns may be
        // picked. From both columns Enter starts the next row at column 2.
        if (col == 8 || col == 11) {
            if (row == RowCount() - 1) appendRow();
            setCurrentCell(2, row + 1);
            return true;
        }
        int next = col + 1;
        // Columns 3 and 5 have the default width -1, so Enter goes from 2 to 4 and from 4 to 6.
        if (next == 3 || next == 5) ++next;
        setCurrentCell(next, row);
        return true;
    }
    case Qt::Key_Left:
        // The grid's own move follows; these steps skip the columns that
        // hold nothing to pick.
        if (col == 4 && shown) setCurrentCell(3, row);
        if (col == 6 && !shown) setCurrentCell(4, row);
        return false;
    case Qt::Key_Right:
        // With the shape column shown, 2 becomes 3 and the grid's own step to the right then ends
        // on 4. Left from 4 works the same way in reverse and ends on 2.
        if (col == 2) setCurrentCell(shown ? 3 : 4, row);
        return false;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- the grid's own cell editing

void PartsGrid::SG2SetEditText(int col, int row) {
    // Works out the amount, the cost total and the rate after an in-place edit. The amount and
    // cost total are written only when both were accepted. Quantity 3, price 200 and cost 150 give
    // 600, 450 and a rate of 75. A blank factor gives a blank result, which also clears an older
    // figure.
    changed();
    if (!isNumericColumn(col) || row < 1) return;
    const QString edited = cells(col, row);
    const QString qty = cells(5, row), price = cells(7, row), cost = cells(8, row);
    bool refused = false;
    QString amount, costTotal;
    if (usable(qty) && usable(price)) {
        const auto p = cutProduct(qty, price);
        refused = !p;
        if (p) amount = *p;
    } else if (!edited.isEmpty() && !slip::MOJITOKAZU(edited)) {
        refused = true;
    }
    if (!refused && usable(qty) && usable(cost)) {
        const auto p = cutProduct(qty, cost);
        refused = !p;
        if (p) costTotal = *p;
    }
    if (!refused) {
        setCells(9, row, amount);
        setCells(10, row, costTotal);
        QString rate;
        if (usable(price) && usable(cost)) {
            const auto p = slip::floatFromText(price), c = slip::floatFromText(cost);
            // A price of 0 has no rate. It yields no value instead of a division by zero, and the
            // entry is refused.
            const auto r = p && c && *p != 0 ? slip::fifteenDigits(*c / *p * 100) : std::nullopt;
            refused = !r;
            if (r) rate = slip::cutOneDecimal(*r);
        }
        if (!refused) {
            setCells(11, row, rate);
            return;
        }
    }
    platform::beep();
    platform::showNotice(QStringLiteral("数字を入力してください。"));
    // The amount and cost total may already have been written when it was the rate that was
    // refused, so they are emptied together with the edited cell.
    setCells(col, row, QString());
    setCells(9, row, QString());
    setCells(10, row, QString());
}

// There are three outcomes: an empty text blanks the rate when a value is no number or is "0", no
// value tells the caller to leave the rate cell as it is, and any other text is the new rate.
std::optional<QString> PartsGrid::costRate(const QString& price, const QString& cost) {
    if (!slip::MOJITOKAZU(price) || !slip::MOJITOKAZU(cost)) return QString();
    if (cost == QLatin1String("0") || price == QLatin1String("0")) return QString();
    if (!slip::floatFromText(price) || !slip::floatFromText(cost)) return std::nullopt;
    return slip::WARIZAN(cost, price);
}

void PartsGrid::SG2_GENKARITU(int row) {
    if (const auto rate = costRate(cells(7, row), cells(8, row))) setCells(11, row, *rate);
}

// ---------------------------------------------------------------- drawing

void PartsGrid::SG2DrawCell(QPainter& canvas, int col, int row, const QRect& rect, DrawState state) {
    const mainwindow::GridColours& colours = gridColours();
    if (state.fixed) {
        canvas.setBrush(fixedColor());
        canvas.setPen(toQColor(colours.partsFixedFont));
        mainwindow::SlipWindow::CENTERYOSE(canvas, rect, cells(col, row));
        return;
    }
    QColor back = Qt::white;
    if (row % 2 == 0) back = toQColor(colours.partsStripe);
    canvas.fillRect(rect, back);
    // In edit mode the bar marks the selected cells; otherwise it covers the whole current row,
    // whichever of its cells is being drawn.
    const bool selected = editMode_ ? state.selected : row == Row();
    if (selected) controls::drawRowBar(canvas, rect, toQColor(colours.colorBar2), 4);
    const bool focused = state.focused && editMode_;
    if (focused) back = toQColor(kYellow);
    // The alignment helpers fill with the brush first; over a selected
    // cell the bar stays.
    canvas.setBrush(selected && !focused ? QColor(Qt::transparent) : back);
    // columnFont starts at column 1, so column 4 uses entry 3. Column 0 has no entry and must stay
    // outside the range.
    if (col >= 1 && col <= 11) canvas.setPen(toQColor(colours.columnFont[col - 1]));

    try {
        // The emptying of a cell that throws is queued until the painting is over, so no cell
        // changes while it is being drawn. With the grid as its context, the queued call is
        // dropped if the grid is destroyed first.
        main_.drawColumnText(canvas, col, rect, cells(col, row));
    } catch (const std::invalid_argument&) {
        // Not a number: the cell is emptied, which is no change of the list.
        QMetaObject::invokeMethod(
            this, [this, col, row] { setCells(col, row, QString()); }, Qt::QueuedConnection);
    }
}

void PartsGrid::SG2Enter() {
    // colorBar2 is the colour the bar is drawn in, and colorBar keeps the focused colour while the
    // grid is without focus. Both live in the colours shared through gridColours(), not in the
    // grid.
    gridColours().colorBar2 = gridColours().colorBar;
    viewport()->update();
}

void PartsGrid::SG2Exit() {
    gridColours().colorBar = gridColours().colorBar2;
    gridColours().colorBar2 = kUnfocusedBar;
    viewport()->update();
}

void PartsGrid::focusOutEvent(QFocusEvent* event) {
    controls::StringGrid::focusOutEvent(event);
    // Its own editors and menus are still the grid.
    if (parking_ || event->reason() == Qt::PopupFocusReason) return;
    // SG2Exit must not run twice in a row: the second run would save the unfocused colour as
    // colorBar, and SG2Enter could no longer bring the focused one back.
    if (gridColours().colorBar2 != kUnfocusedBar) SG2Exit();
}

// ---------------------------------------------------------------- wheel

bool PartsGrid::FormMouseWheel(QWidget* over, int delta) {
    // A wheel turn over a combo box is swallowed, so it changes neither the row nor the choice in
    // the box.
    if (!over || qobject_cast<QComboBox*>(over)) return true;
    const bool moves =
        qobject_cast<controls::StringGrid*>(over) || qobject_cast<controls::TSaNumEdit*>(over) ||
        qobject_cast<controls::TLeftEdit*>(over) || qobject_cast<QFrame*>(over) || over == viewport();
    if (!moves) return true;
    const int row = Row();
    if (row < 1) return true;
    int target = row;
    // One event moves one row, however large the delta is. At the first or last row the target
    // stays the current row, and the editor is simply placed there again.
    if (delta < 0) {
        if (row < RowCount() - 1) target = row + 1;
    } else if (row > 1) {
        target = row - 1;
    }
    setCurrentCell(Col(), target);
    const int col = editMode_ ? Col() : 1;
    if (isNumericColumn(col))
        INP_NUMERIC2();
    else
        INP_EDIT2();
    return true;
}

// The base class does not see the event, so the wheel moves the current row and the view is not
// scrolled directly.
void PartsGrid::wheelEvent(QWheelEvent* event) {
    FormMouseWheel(this, event->angleDelta().y());
    event->accept();
}

// ---------------------------------------------------------------- drag arming

void PartsGrid::mousePressEvent(QMouseEvent* event) {
    pressPoint_ = event->position().toPoint() + viewport()->pos();
    // Dragging a part takes two gestures: a pull of more than 5 pixels arms the grid in
    // mouseMoveEvent, and the next left press starts the drag. That press is kept from the base
    // class, so it does not pick another cell.
    if (dragArmed_ && event->button() == Qt::LeftButton) {
        mainwindow::SlipWindow::runDrag(this);
        // Dropped on the slip or given up: the next press picks a part again.
        dragArmed_ = false;
        return;
    }
    controls::StringGrid::mousePressEvent(event);
}

void PartsGrid::mouseMoveEvent(QMouseEvent* event) {
    // In the grid's own coordinates, caption row included.
    const QPoint at = event->position().toPoint() + viewport()->pos();
    // The number column and the caption row are excluded, so a pull that begins to register there
    // stays with the grid's own handling.
    if ((event->buttons() & Qt::LeftButton) && !dragArmed_ && at.x() > colWidth(0) &&
        at.y() > defaultRowHeight() + 1) {
        // Counts the directions in which the pull went past 5 pixels. From (100, 100) to (110, 92)
        // it is right and up, so 2 beeps. Opposite directions exclude each other, so the count is
        // at most 2.
        const int exceeded = int(at.x() > pressPoint_.x() + 5) + int(at.x() < pressPoint_.x() - 5) +
                             int(at.y() > pressPoint_.y() + 5) + int(at.y() < pressPoint_.y() - 5);
        if (exceeded > 0) {
            for (int i = 0; i < exceeded; ++i)
                platform::beep();
            dragArmed_ = true;
            main_.hideCellEditors();
            return;
        }
    }
    controls::StringGrid::mouseMoveEvent(event);
}

// ---------------------------------------------------------------- parts into the slip

void PartsGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // A handler that returns true uses up the double click. Otherwise the base class gets it,
    // which in edit mode can start in-place editing.
    if (OnDblClick && OnDblClick()) return;
    controls::StringGrid::mouseDoubleClickEvent(event);
}

void PartsGrid::keyReleaseEvent(QKeyEvent* event) {
    controls::StringGrid::keyReleaseEvent(event);
    // Called after the base class, so the handler sees the grid as the key has left it.
    if (OnKeyUp) OnKeyUp();
}

void PartsGrid::dragEnterEvent(QDragEnterEvent* event) {
    event->acceptProposedAction();
}

void PartsGrid::dragMoveEvent(QDragMoveEvent* event) {
    event->acceptProposedAction();
}

void PartsGrid::dropEvent(QDropEvent* event) {
    // The base class is left out, so the table does not insert or move items by itself; what a
    // drop does is up to OnDragDrop.
    if (OnDragDrop) OnDragDrop(event->position().toPoint());
    event->acceptProposedAction();
}

} // namespace lookup
