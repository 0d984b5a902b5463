// Lines and cells of the slip through the clipboard, lines dragged between
// the slip and the parts window, and the list windows' row sorts.
#include "controls/aligned_edits.h"
#include "controls/comma_text.h"
#include "controls/grid_sort.h"
#include "controls/string_grid.h"
#include "controls/tsanumedit.h"
#include "mainwindow/key_filter.h"
#include "mainwindow/main_settings.h"
#include "mainwindow/tmirusoka.h"
#include "platform/picture_format.h"

#include <QAction>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

namespace mainwindow {
namespace {

QString clipboardText() {
    return QGuiApplication::clipboard()->text();
}

void setClipboardText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

// Tells which columns are edited as text in Edit1; N41Click() takes NumEdit1 for the others.
bool isTextEditorColumn(int col) {
    return (col >= 1 && col <= 4) || col == 6;
}

} // namespace

// A replaceable function, so the drag can be run in another way without touching the code that
// starts it. It must return only when the drag is over, because the callers reset their drag mode
// straight after it.
std::function<void(QWidget* source)> SlipWindow::runDrag = [](QWidget* source) {
    // The drop targets read the lines from the grids themselves.
    auto* drag = new QDrag(source);
    // Qt does not start a drag without a mime data object, so an empty one is set.
    drag->setMimeData(new QMimeData);
    drag->exec(Qt::CopyAction);
};

// ---------------------------------------------------------------- lines

void TMIRUSOKA::N5Click() {
    // Lines of the slip count from 1. With no line current, nothing is copied and the clipboard
    // keeps its content.
    if (SG1->Row() < 1) return;
    setClipboardText(SG1->commaText(SG1->Row()));
}

// The same copy as N5Click(), but the cell editor is opened again afterwards.
void TMIRUSOKA::N16Click() {
    N5Click();
    reopenShowingEditor();
}

// Replaces the current line with the clipboard's comma text, the form N5Click() puts there.
// N6Click() and N15Click() differ only in whether the editor is reopened.
void TMIRUSOKA::pasteLine(bool reopenEditor) {
    const int row = SG1->Row();
    if (row < 1) return;
    // Emptying comes first because the clipboard may hold fewer values than there are columns:
    // with 3 values, columns 0 to 2 are filled and the rest stay empty. Surplus values are
    // dropped.
    for (int c = 0; c < SG1->ColCount(); ++c)
        SG1->setCells(c, row, QString());
    const QStringList values = controls::splitCommaText(clipboardText());
    for (int c = 0; c < std::min<int>(values.size(), SG1->ColCount()); ++c)
        SG1->setCells(c, row, values.at(c));
    // The pasted line takes this line's number.
    SG1->setCells(0, row, QString::number(row));
    if (reopenEditor) reopenShowingEditor();
    Keisan();
}

void TMIRUSOKA::N6Click() {
    pasteLine(false);
}

void TMIRUSOKA::N15Click() {
    pasteLine(true);
}

// ---------------------------------------------------------------- cells

void TMIRUSOKA::N7Click() {
    if (SG1->Row() < 1 || SG1->Col() < 0) return;
    setClipboardText(SG1->cells(SG1->Col(), SG1->Row()));
    reopenShowingEditor();
}

void TMIRUSOKA::N9Click() {
    if (SG1->Row() < 1 || SG1->Col() < 0) return;
    // The text goes in as it is, without splitting: a whole line copied by N5Click() would land in
    // this one cell with its commas.
    SG1->setCells(SG1->Col(), SG1->Row(), clipboardText());
    reopenShowingEditor();
    Keisan();
}

void TMIRUSOKA::N12Click() {
    const int col = SG1->Col(), row = SG1->Row();
    if (row < 1 || col < 0) return;
    // The copy must precede the clearing, or the clipboard would receive an empty text.
    setClipboardText(SG1->cells(col, row));
    SG1->setCells(col, row, QString());
    reopenShowingEditor();
    Keisan();
}

void TMIRUSOKA::N61Click() {
    const int col = SG1->Col(), row = SG1->Row();
    if (row < 1) return;
    if (SG1->cells(2, row).isEmpty() && SG1->cells(4, row).isEmpty()) return;
    if (col != 2 && col != 4) return;
    // An empty title is replaced without asking. Otherwise only the answer 6 goes on; any other
    // result leaves the title alone.
    if (!TITLE->text().isEmpty() &&
        DIALOG_CALL(QStringLiteral("確認"), QStringLiteral("現在のタイトルを置き換えますか？"),
                    QStringLiteral("はい(Y)"), QStringLiteral("いいえ(N)"), 0) != 6)
        return;
    TITLE->setText(SG1->cells(col, row));
}

void TMIRUSOKA::PopupMenu5Popup() {
    const int col = SG1->Col(), row = SG1->Row();
    // Stricter than the test in N61Click(): the current cell itself must hold text, so the command
    // is offered only where there is something to take over.
    N61->setVisible(row >= 1 && ((col == 2 && !SG1->cells(2, row).isEmpty()) ||
                                 (col == 4 && !SG1->cells(4, row).isEmpty())));
}

// ---------------------------------------------------------------- drag and drop

void TMIRUSOKA::N40Click() {
    // Only arms the drag mode. The drag itself starts at the next left press on the grid, in the
    // filter that buildRowClipboard() installs.
    SG1DragAuto = true;
    hideEditorPanel(EditP);
}

void TMIRUSOKA::N41Click() {
    // Arms the editor that belongs to the current column as well as the grid, so a left press on
    // either one starts the drag.
    if (isTextEditorColumn(SG1->Col()))
        Edit1DragAuto = true;
    else
        NumEdit1DragAuto = true;
    SG1DragAuto = true;
    hideEditorPanel(EditP);
}

void TMIRUSOKA::SG1StartDrag() {
    partsWindow.whenShown(partsWindow.bringToFront);
}

controls::StringGrid* TMIRUSOKA::partsGrid() const {
    // partsWindow.grid is a function that may be unset; the result is then null, and callers have
    // to check for that.
    return partsWindow.grid ? partsWindow.grid() : nullptr;
}

void TMIRUSOKA::SG1EndDrag() {
    SG1DragAuto = false;
}

void TMIRUSOKA::SG1DragDrop(const QPoint& pos) {
    if (!partsWindow.isShown()) return;
    // A line of the slip dropped back on the slip.
    if (SG1DragAuto) {
        SG1DragAuto = false;
        return;
    }
    // pos counts from the grid's own corner, while rowAt() and columnAt() expect viewport
    // coordinates.
    const QPoint at = pos - SG1->viewport()->pos();
    if (!SG1->viewport()->rect().contains(at)) return;
    const int index = SG1->rowAt(at.y());
    if (index < 0 || SG1->columnAt(at.x()) < 0) return;
    if (!DRAG_DROP(partsGrid(), index + 1)) return;
    // Moves on to the next line so that parts can be dropped one after another; on the last line
    // the selection stays.
    if (SG1->Row() >= 1 && SG1->Row() + 1 < SG1->RowCount()) SG1->setCurrentCell(SG1->Col(), SG1->Row() + 1);
}

// Puts the current part into the slip around the given line and returns whether it did. The cells
// are collected before the slip is changed, so a blank part leaves it untouched.
bool TMIRUSOKA::DRAG_DROP(controls::StringGrid* grid, int row) {
    if (!grid || row < 1 || grid->Row() < 1) return false;
    // What a dropped part brings: the price and cost as they are.
    LineCells cells;
    for (int c : {2, 4, 6, 7, 8})
        cells.append({c, grid->cells(c, grid->Row())});
    if (holdsNothing(cells)) return false;
    int target = row;
    if (INS_MODE) {
        SG1_INSERT(row);
    } else {
        target = row + 1;
        if (target > SG1->RowCount() - 1) {
            appendNumberedRow();
            // Read again from the grid, since the row count has changed with the append.
            target = SG1->RowCount() - 1;
        } else if (!KARA_CHK2(SG1, target)) {
            SG1_INSERT(target);
        }
    }
    for (const auto& [c, text] : cells)
        SG1->setCells(c, target, text);
    // No quantity yet: nothing to compute.
    EDIT_FLG = true;
    return true;
}

QString TMIRUSOKA::KAZU_CHECK(const QString& text) {
    if (const auto whole = parseWholeNumber(text)) return *whole != 0 ? text : QString();
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) && value != 0 ? text : QString();
}

// Collects what SG2_to_SG1() takes over. Unlike DRAG_DROP() it includes column 3 and passes
// columns 7 and 8 through KAZU_CHECK(), so a zero there arrives as an empty cell. Without a
// current part the list is empty.
LineCells TMIRUSOKA::currentPartCells() const {
    const controls::StringGrid* grid = partsGrid();
    if (!grid || grid->Row() < 1) return {};
    const int part = grid->Row();
    LineCells cells;
    for (int c : {2, 3, 4, 6})
        cells.append({c, grid->cells(c, part)});
    for (int c : {7, 8})
        cells.append({c, KAZU_CHECK(platform::trimBlanks(grid->cells(c, part)))});
    return cells;
}

bool TMIRUSOKA::holdsNothing(const LineCells& cells) {
    // Cells of blanks alone count as empty, and so does a list without cells, for which all_of()
    // is true.
    return std::all_of(cells.begin(), cells.end(),
                       [](const auto& cell) { return platform::trimBlanks(cell.second).isEmpty(); });
}

void TMIRUSOKA::SG2_to_SG1() {
    const int row = SG1->Row();
    if (row < 1) return;
    const LineCells cells = currentPartCells();
    if (cells.isEmpty()) return;
    // Overwrites the current line in place, with no insertion. An empty cell of the part also
    // clears the slip's cell; columns not in the list keep their content.
    for (const auto& [c, text] : cells)
        SG1->setCells(c, row, text);
    Keisan();
    SET_EDIT();
}

// ---------------------------------------------------------------- creation

void TMIRUSOKA::addWidthPresetItems(QMenu* menu) {
    // The captions are narrow literals, which is why they are converted with fromUtf8() below.
    const std::pair<const char*, void (TMIRUSOKA::*)()> items[] = {
        {"セル幅設定１保存", &TMIRUSOKA::N25Click},
        {"セル幅設定２保存(起動時用)", &TMIRUSOKA::N26Click},
        {"セル幅設定１呼び出し", &TMIRUSOKA::N27Click},
        {"セル幅設定２呼び出し(起動時用)", &TMIRUSOKA::N28Click},
        {"セル幅設定既定値呼び出し", &TMIRUSOKA::SpeedButton22Click},
    };
    for (const auto& [caption, handler] : items)
        connect(menu->addAction(QString::fromUtf8(caption)), &QAction::triggered, this, handler);
}

// Builds the grid's context menu and installs the filters that start and receive drags. SG1, Edit1
// and NumEdit1 must exist by then. A second call would install a second set of filters.
void TMIRUSOKA::buildRowClipboard() {
    PopupMenu1 = new QMenu(this);
    auto add = [this](const QString& caption, const std::function<void()>& handler) {
        QAction* a = PopupMenu1->addAction(caption);
        // An entry without a handler is shown greyed out.
        if (handler)
            connect(a, &QAction::triggered, this, handler);
        else
            a->setEnabled(false);
        return a;
    };
    add(QStringLiteral("ドラッグモード"), [this] { N40Click(); });
    // The grid holds no typed text that could be undone.
    add(QStringLiteral("元に戻す"), nullptr)->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Backspace));
    PopupMenu1->addSeparator();
    add(QStringLiteral("行複写"), [this] { N5Click(); });
    add(QStringLiteral("行貼り付け"), [this] { N6Click(); });
    PopupMenu1->addSeparator();
    add(QStringLiteral("行挿入"), [this] { INS_SG1(); });
    add(QStringLiteral("行削除"), [this] { DEL_SG1(); });
    PopupMenu1->addSeparator();
    addWidthPresetItems(PopupMenu1);
    PopupMenu1->addSeparator();
    // Listed, with no command: choosing it does nothing.
    PopupMenu1->addAction(QStringLiteral("TXT出力"));
    PopupMenu1->addSeparator();
    add(QStringLiteral("最新版のダウンロード"), [this] { N3Click(); });
    SG1->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area Qt reports this position in viewport coordinates, so it is the viewport
    // that maps it to the screen.
    connect(SG1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->exec(SG1->viewport()->mapToGlobal(pos)); });

    // A left press on a control in drag mode drags the current line out.
    auto dragOut = [this](QWidget* source, bool& mode, bool fromGrid) {
        if (fromGrid) SG1StartDrag();
        // Blocks until the drop is done, so SG1DragAuto is still set while SG1DragDrop() runs;
        // that is how it recognises a slip line dropped back on the slip. Resetting the mode
        // earlier would break this.
        runDrag(source);
        if (fromGrid)
            SG1EndDrag();
        else
            mode = false;
    };
    auto isLeftPress = [](QEvent* event) {
        return event->type() == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    };
    SG1->setAcceptDrops(true);
    // The filter sits on the viewport because that is where a scroll area receives mouse and drop
    // events. The helpers are captured by value, as the filter outlives this function.
    filterEvents(SG1->viewport(), [this, dragOut, isLeftPress](QObject*, QEvent* event) {
        switch (event->type()) {
        // Both must be accepted, or Qt delivers no drop.
        case QEvent::DragEnter:
        case QEvent::DragMove:
            static_cast<QDropEvent*>(event)->acceptProposedAction();
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // Adds the viewport's offset, which SG1DragDrop() takes off again, because it expects
            // grid coordinates.
            SG1DragDrop(drop->position().toPoint() + SG1->viewport()->pos());
            drop->acceptProposedAction();
            return true;
        }
        default:
            if (!SG1DragAuto || !isLeftPress(event)) return false;
            dragOut(SG1, SG1DragAuto, true);
            // Swallowing the press keeps the grid from selecting the line under the mouse, so the
            // current line is the one dragged.
            return true;
        }
    });
    filterEvents(Edit1, [this, dragOut, isLeftPress](QObject*, QEvent* event) {
        if (isLeftPress(event) && Edit1DragAuto) {
            dragOut(Edit1, Edit1DragAuto, false);
            return true;
        }
        // Shift held while the button drags over the text: the line goes.
        if (event->type() == QEvent::MouseMove) {
            const auto* move = static_cast<QMouseEvent*>(event);
            // buttons() gives the buttons held down; button() names none during a move.
            if ((move->buttons() & Qt::LeftButton) && (move->modifiers() & Qt::ShiftModifier)) {
                // Sets the mode itself, so this gesture needs no menu command first, and the drop
                // code treats it as a drag from the grid.
                SG1DragAuto = true;
                dragOut(SG1, SG1DragAuto, true);
                return true;
            }
        }
        return false;
    });
    filterEvents(NumEdit1, [this, dragOut, isLeftPress](QObject*, QEvent* event) {
        // Reacts in drag mode only; there is no Shift gesture here as there is on Edit1.
        if (!isLeftPress(event) || !NumEdit1DragAuto) return false;
        dragOut(NumEdit1, NumEdit1DragAuto, false);
        return true;
    });
}

} // namespace mainwindow
