/*
 * A text grid on top of QTableWidget in which the caption counts as row 0, so the table's row r is
 * row r + 1 to callers and handlers. Cell texts come either from stored items or, while rowTexts_
 * is set, from a function asked for each cell; cells() hides the difference. Table cells, captions
 * and frozen panes are all painted by paintCell, which ends in the owner's OnDrawCell. Keys and
 * mouse ask maySelect before the current cell moves, and text still being composed is committed
 * before it does. Frozen panes are three further views laid over the grid that share its model and
 * selection and follow its scroll bars.
 */
#include "controls/string_grid.h"
#include "controls/comma_text.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <utility>

namespace controls {

// Paints table cells through the grid so that owners draw them as the
// caption cells are drawn.
class StringGridDelegate : public QStyledItemDelegate {
public:
    explicit StringGridDelegate(StringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Column 0 is fixed and not shown as selected. Selection and focus are read from the grid
        // and not from the option, so a frozen pane, which takes no focus itself, paints its cells
        // just as the grid does.
        StringGrid::DrawState state;
        state.fixed = index.column() < 1;
        state.selected = !state.fixed && index == grid_->currentIndex();
        state.focused = state.selected && grid_->hasFocus();
        grid_->paintCell(*painter, option.rect, index.column(), index.row() + 1,
                         grid_->cells(index.column(), index.row() + 1), state);
    }

private:
    StringGrid* grid_;
};

// The caption row: fixed cells with the grid's own look.
class StringGridHeader : public QHeaderView {
public:
    explicit StringGridHeader(StringGrid* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        if (!rect.isValid()) return;
        StringGrid::DrawState state;
        state.fixed = true;
        grid_->paintCell(*painter, rect, logicalIndex, 0, grid_->cells(logicalIndex, 0), state);
        // The table draws the lines between its cells; the caption row
        // draws its own.
        QStyleOptionViewItem opt;
        opt.initFrom(grid_);
        // The style hands the line colour over as an int that holds a QRgb, hence the cast back.
        const QColor line = QColor::fromRgba(
            static_cast<QRgb>(grid_->style()->styleHint(QStyle::SH_Table_GridLineColor, &opt, grid_)));
        painter->save();
        painter->setPen(line);
        painter->drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
        painter->drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
        painter->restore();
    }

private:
    StringGrid* grid_;
};

StringGrid::StringGrid(int colCount, QWidget* parent) : QTableWidget(parent) {
    setHorizontalHeader(new StringGridHeader(this));
    setItemDelegate(new StringGridDelegate(this));
    setColumnCount(colCount);
    for (int c = 0; c < colCount; ++c)
        setHorizontalHeaderItem(c, new QTableWidgetItem());
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Without this the style's own minimum would stretch very low rows.
    verticalHeader()->setMinimumSectionSize(1);
    // Heights and widths given to this class leave out the grid line, while Qt's sections include
    // it. That is the one pixel added or taken off throughout: a row height of 19 makes a section
    // of 20.
    verticalHeader()->setDefaultSectionSize(defaultRowHeight_ + 1);
    horizontalHeader()->setFixedHeight(defaultRowHeight_ + 1);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    // The view opens no editor of its own; editing goes through OnEditCell, called after a click
    // or a change of cell.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void StringGrid::setRowCount(int rowsIncludingCaption) {
    // Both 0 and 1 leave the caption alone with no data rows.
    QTableWidget::setRowCount(std::max(0, rowsIncludingCaption - 1));
}

// Reads a text by column and row, the caption being row 0. A place outside the grid or a cell
// without an item reads as empty, and the range test keeps the text function from being asked for
// a cell that does not exist.
QString StringGrid::cells(int col, int row) const {
    if (row == 0) {
        const QTableWidgetItem* h = horizontalHeaderItem(col);
        return h ? h->text() : QString();
    }
    if (rowTexts_)
        return row >= 1 && row < RowCount() && col >= 0 && col < columnCount() ? rowTexts_(col, row)
                                                                               : QString();
    const QTableWidgetItem* it = item(row - 1, col);
    return it ? it->text() : QString();
}

void StringGrid::setCells(int col, int row, const QString& text) {
    if (col < 0 || col >= columnCount()) return;
    if (row == 0) {
        // A caller may have replaced or taken the caption item.
        if (!horizontalHeaderItem(col)) setHorizontalHeaderItem(col, new QTableWidgetItem());
        horizontalHeaderItem(col)->setText(text);
        return;
    }
    // rowCount() leaves out the caption, so it is itself the last valid row number here. While
    // texts are asked for, a write is dropped without notice.
    if (row < 1 || row > rowCount() || rowTexts_) return;
    QTableWidgetItem* it = item(row - 1, col);
    if (!it) {
        // A missing item already reads as empty, so empty cells cost no item.
        if (text.isEmpty()) return;
        it = new QTableWidgetItem();
        it->setText(text);
        setItem(row - 1, col, it);
        return;
    }
    it->setText(text);
}

// Goes back to stored items and fills all data rows in one pass; the captions are not touched. The
// function is called for each cell, with rows counted from 1.
void StringGrid::setAllCells(int rowsIncludingCaption, const std::function<QString(int col, int row)>& text) {
    rowTexts_ = nullptr;
    // The row count changes before the signals are blocked: the headers and the frozen panes learn
    // of new or removed rows from the model's signals.
    setRowCount(rowsIncludingCaption);
    {
        const QuietCells quiet(*this);
        const int columns = columnCount();
        for (int r = 0; r < rowCount(); ++r) {
            for (int c = 0; c < columns; ++c) {
                QString t = text(c, r + 1);
                // Cells are reused: a list shown again costs no new items.
                if (QTableWidgetItem* it = item(r, c)) {
                    if (it->text() != t) it->setText(t);
                } else if (!t.isEmpty()) {
                    setItem(r, c, new QTableWidgetItem(std::move(t)));
                }
            }
        }
    }
}

StringGrid::QuietCells::~QuietCells() {
    gridSignals_.unblock();
    modelSignals_.unblock();
    // The changes made under the block told the view nothing, so it is asked for one repaint once
    // the signals run again.
    grid_.viewport()->update();
}

// Makes the grid ask for its texts instead of storing them. Calling it again with another function
// swaps the source; an empty function leads back to stored items, which are blank by then.
void StringGrid::setRowTexts(int rowsIncludingCaption, std::function<QString(int col, int row)> text) {
    // While texts are asked for, rows hold no cells.
    if (!rowTexts_) clearContents();
    rowTexts_ = std::move(text);
    setRowCount(rowsIncludingCaption);
    // New texts with an unchanged row count raise no signal, so the repaint has to be asked for.
    viewport()->update();
}

// Takes all columns, column 0 and hidden ones included, so that a value's position in the line is
// its column number.
QString StringGrid::commaText(int row) const {
    QStringList cells;
    for (int c = 0; c < columnCount(); ++c)
        cells << this->cells(c, row);
    return joinCommaText(cells);
}

// Gives the width without the line, or -1 for a hidden column. Both can be passed to setColWidth
// again: 80 pixels in Qt read as 79 here and are set as 80.
int StringGrid::colWidth(int col) const {
    return isColumnHidden(col) ? -1 : columnWidth(col) - 1;
}

void StringGrid::setColWidth(int col, int width) {
    if (width < 0) {
        setColumnHidden(col, true);
        syncFrozenPanes();
        return;
    }
    setColumnHidden(col, false);
    setColumnWidth(col, width + 1);
    syncFrozenPanes();
}

void StringGrid::setDefaultRowHeight(int h) {
    defaultRowHeight_ = h;
    verticalHeader()->setDefaultSectionSize(h + 1);
    horizontalHeader()->setFixedHeight(h + 1);
    // Gives the rows already present the new height too, those with a height of their own
    // included.
    for (int r = 0; r < rowCount(); ++r)
        setRowHeight(r, h + 1);
    syncFrozenPanes();
}

// Without a handler all cells may be selected. The handler gets the column first and the row
// counted with the caption.
bool StringGrid::maySelect(int col, int row) const {
    return !OnSelectCell || OnSelectCell(col, row);
}

// Takes the column first, unlike the base class. The caption, cells outside the grid and cells the
// owner refuses leave the current cell as it is.
void StringGrid::setCurrentCell(int col, int row) {
    if (row < 1 || row > rowCount() || col < 0 || col >= columnCount()) return;
    if (!maySelect(col, row)) return;
    // Composed text belongs to the cell being left, so it is committed before the move. A refused
    // move or one to the same cell leaves the composition open.
    if (col != Col() || row != Row()) commitPreedit();
    QTableWidget::setCurrentCell(row - 1, col);
}

// Finds the cell a tab step leads to without moving there. The walk skips column 0, hidden columns
// and refused cells and wraps at the row's end: with 4 columns, a step forward from column 3 of
// row 2 tries column 1 of row 3.
QPoint StringGrid::tabCell(bool forward) const {
    const QPoint current(Col(), Row());
    if (current.y() < 1) return current;
    const int step = forward ? 1 : -1;
    int col = current.x(), row = current.y();
    for (;;) {
        col += step;
        if (col >= columnCount()) {
            col = 1;
            ++row;
        } else if (col < 1) {
            col = columnCount() - 1;
            --row;
        }
        // Running past the first or last data row ends the search; getting the current cell back
        // means there is nowhere to go.
        if (row < 1 || row >= RowCount()) return current;
        if (!isColumnHidden(col) && maySelect(col, row)) return QPoint(col, row);
    }
}

// The rectangle is in the coordinates of the grid itself, not of its viewport, and leaves out the
// line on the right and at the bottom. Scrolling is taken into account, so it holds until the grid
// scrolls or its columns change.
QRect StringGrid::cellRect(int col, int row) const {
    // A hidden column has width 0, which would otherwise give -1.
    const int w = std::max(0, columnWidth(col) - 1);
    if (row == 0) {
        const QHeaderView* h = horizontalHeader();
        return QRect(h->x() + h->sectionViewportPosition(col), h->y(), w, defaultRowHeight_);
    }
    const QRect r = visualRect(model()->index(row - 1, col));
    return QRect(viewport()->pos() + r.topLeft(), QSize(w, std::max(0, r.height() - 1)));
}

// Moves the texts of one data row and shifts the rows between by one place; row heights stay where
// they are. While texts are asked for, setCells drops the writes, so the new order must then come
// from the owner's data.
void StringGrid::moveRow(int from, int to) {
    if (from == to || from < 1 || to < 1 || from >= RowCount() || to >= RowCount()) return;
    const int step = from < to ? 1 : -1;
    QStringList moving;
    for (int c = 0; c < columnCount(); ++c)
        moving << cells(c, from);
    // Walks from the gap towards the target, so each row is read before it is overwritten. Moving
    // row 2 to 5 copies 3 to 2, 4 to 3 and 5 to 4; the saved texts then go into row 5.
    for (int r = from; r != to; r += step)
        for (int c = 0; c < columnCount(); ++c)
            setCells(c, r, cells(c, r + step));
    for (int c = 0; c < columnCount(); ++c)
        setCells(c, to, moving[c]);
}

void StringGrid::setFixedColor(const QColor& c) {
    fixedColor_ = c;
    viewport()->update();
    // The caption row has a viewport of its own, which the repaint above does not reach.
    horizontalHeader()->viewport()->update();
}

void StringGrid::paintCell(QPainter& painter, const QRect& sectionRect, int col, int row, const QString& text,
                           DrawState state) const {
    // Leaves the last pixel column and row of the section to the grid lines.
    const QRect rect = sectionRect.adjusted(0, 0, -1, -1);
    QColor back = palette().color(QPalette::Base);
    QColor fore = palette().color(QPalette::Text);
    // Fixed is tested first, so a fixed cell keeps its colour whatever else its state says.
    if (state.fixed) {
        back = fixedColor_;
    } else if (state.selected) {
        back = palette().color(QPalette::Highlight);
        fore = palette().color(QPalette::HighlightedText);
    }
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.fillRect(rect, back);
    painter.setFont(font());
    painter.setPen(fore);
    painter.drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    // The owner draws over the finished cell, with the clip, font and pen still set and the
    // background as brush, so that it can blank the cell and draw anew. The restore below undoes
    // whatever it changes on the painter.
    if (OnDrawCell) {
        painter.setBrush(back);
        OnDrawCell(painter, col, row, rect, state);
    }
    painter.restore();
}

void StringGrid::keyPressEvent(QKeyEvent* event) {
    // The owner sees each key first and ends its handling by returning true. Printable characters
    // have to be used here, since they go no further below.
    if (OnKeyDown && OnKeyDown(event)) {
        event->accept();
        return;
    }
    // The view copies what its model holds; texts asked for are not there.
    if (rowTexts_ && event->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(cells(Col(), Row()));
        event->accept();
        return;
    }
    // Typed characters never search the cells.
    if (!event->text().isEmpty() && event->text().at(0).isPrint()) return;
    QTableWidget::keyPressEvent(event);
}

void StringGrid::inputMethodEvent(QInputMethodEvent* event) {
    const bool typed = !event->commitString().isEmpty() || !event->preeditString().isEmpty();
    // The handler gets no text, just word that an input method is at work, and the event ends
    // here. While the view's own editor is open, or when the event carries no text, the base class
    // handles it.
    if (typed && OnInputMethodKey && state() != QAbstractItemView::EditingState) {
        OnInputMethodKey();
        event->accept();
        return;
    }
    QTableWidget::inputMethodEvent(event);
}

void StringGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // Both marks of an earlier press are cleared first; a press then sets at most one of them, and
    // the release acts on it.
    dragFromRow_ = 0;
    clickPressed_ = false;
    if (!index.isValid()) return;
    if (index.column() < 1) {
        // The number column is never current; with row moving on it is
        // the handle by which a line is dragged.
        if (rowMoving_ && event->button() == Qt::LeftButton) dragFromRow_ = index.row() + 1;
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    if (!maySelect(index.column(), index.row() + 1)) return;
    // The base class moves the current cell, so the text composed in the old one has to be
    // committed before it runs.
    commitPreedit();
    // Tells the release that its press was on a cell that may be selected; without it, a release
    // after a refused press could open an editor.
    clickPressed_ = true;
    QTableWidget::mousePressEvent(event);
}

void StringGrid::mouseMoveEvent(QMouseEvent* event) {
    // While a line is dragged just the cursor changes; the rows move at the release.
    if (dragFromRow_ > 0) {
        setCursor(Qt::SizeVerCursor);
        return;
    }
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    // Dragging across column 0 or a refused cell leaves the current cell where it was.
    if (!index.isValid() || index.column() < 1 || !maySelect(index.column(), index.row() + 1)) return;
    QTableWidget::mouseMoveEvent(event);
}

void StringGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (dragFromRow_ > 0) {
        const int from = dragFromRow_;
        dragFromRow_ = 0;
        unsetCursor();
        const int y = event->position().toPoint().y();
        int target = rowAt(y);
        // A release above the rows counts as the topmost visible row, one below them as the last
        // row. With 10 data rows, letting go underneath gives target 9 and so row 10. A grid
        // without rows leaves -1, which the test below rejects.
        if (target < 0) target = y < 0 ? rowAt(0) : rowCount() - 1;
        const int to = target + 1;
        if (target >= 0 && to != from) {
            moveRow(from, to);
            // Called after the texts have moved, with both row numbers counted from the caption.
            if (OnRowMoved) OnRowMoved(from, to);
        }
    } else {
        QTableWidget::mouseReleaseEvent(event);
        // A click on a cell opens its editor also when it was current
        // already and no editor was open.
        if (std::exchange(clickPressed_, false) && event->button() == Qt::LeftButton && OnEditCell &&
            indexAt(event->position().toPoint()) == currentIndex())
            OnEditCell();
    }
    if (OnMouseUp) OnMouseUp(event);
}

// Decides where a cursor key or Tab leads. A target in column 0 or one the owner refuses is
// answered with the present index, so the key does nothing. The composition is committed first
// even if the cell then stays the same.
QModelIndex StringGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    commitPreedit();
    const QModelIndex target = QTableWidget::moveCursor(action, modifiers);
    if (!target.isValid()) return target;
    if (target.column() < 1 || !maySelect(target.column(), target.row() + 1)) return currentIndex();
    return target;
}

void StringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableWidget::currentChanged(current, previous);
    // Going from one cell to another ends editor mode; the first cell to become current after none
    // does not.
    if (previous.isValid() && current != previous) editorMode_ = false;
    // Sent before an editor is opened for the new cell, so listeners have already dealt with the
    // change by then.
    if (current.isValid()) emit currentCellChanged(current.column(), current.row() + 1);
    // An editor left over the cell before would type into this one.
    if (current.isValid() && current != previous && OnEditCell && editorFocused()) OnEditCell();
}

void StringGrid::focusInEvent(QFocusEvent* event) {
    QTableWidget::focusInEvent(event);
    emit focusEntered();
}

// ---------------------------------------------------------------- frozen panes

QTableView* StringGrid::makeFrozenPane(bool withHeader) {
    // Builds one overlay view as a child of the grid. Sharing the model and the selection model
    // gives all views one current cell, and without focus of its own the pane leaves the keys to
    // the grid.
    auto* pane = new QTableView(this);
    pane->setModel(model());
    pane->setSelectionModel(selectionModel());
    pane->setItemDelegate(new StringGridDelegate(this));
    pane->setFocusPolicy(Qt::NoFocus);
    pane->setFrameStyle(QFrame::NoFrame);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid's scroll values are passed on unchanged, so both sides must count in pixels and not
    // in rows or columns.
    pane->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    pane->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    pane->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A pane goes where the grid's scroll bars take it, never after the
    // current cell by itself: the top pane's lines past the frozen ones
    // lie below its edge and are never scrolled into it.
    pane->setAutoScroll(false);
    pane->verticalHeader()->hide();
    pane->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    pane->verticalHeader()->setMinimumSectionSize(1);
    auto* header = new StringGridHeader(this);
    pane->setHorizontalHeader(header);
    header->setMinimumSectionSize(1);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setVisible(withHeader);
    // The grid handles the pane's clicks and wheel turns in eventFilter.
    pane->viewport()->installEventFilter(this);
    pane->setContextMenuPolicy(Qt::NoContextMenu);
    pane->show();
    return pane;
}

void StringGrid::freezePanes(int cols, int rows) {
    // Columns are counted with column 0, rows without the caption: 2 and 1 hold columns 0 and 1
    // and the first data row. Zero or less freezes nothing in that direction.
    frozenCols_ = std::max(0, cols);
    frozenRows_ = std::max(0, rows);
    // The panes and their connections are made once; later calls change just the counts, so no
    // connection is doubled.
    if (!frozenLeft_) {
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        viewport()->installEventFilter(this);
        frozenLeft_ = makeFrozenPane(true);
        frozenTop_ = makeFrozenPane(false);
        // Made last so that it lies on top of the other two where they overlap.
        frozenCorner_ = makeFrozenPane(true);
        // The left pane goes up and down with the grid, the top one across.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, frozenLeft_->verticalScrollBar(),
                &QScrollBar::setValue);
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, frozenTop_->horizontalScrollBar(),
                &QScrollBar::setValue);
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { syncFrozenPanes(); });
        connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { syncFrozenPanes(); });
        connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] { syncFrozenPanes(); });
    }
    syncFrozenPanes();
}

// Adds up whole sections, lines included, since the result is used as the panes' width. The count
// may exceed the columns there are, hence the min.
int StringGrid::frozenWidth() const {
    int w = 0;
    for (int c = 0; c < std::min(frozenCols_, columnCount()); ++c)
        if (!isColumnHidden(c)) w += columnWidth(c);
    return w;
}

int StringGrid::frozenHeight() const {
    int h = 0;
    for (int r = 0; r < std::min(frozenRows_, rowCount()); ++r)
        h += rowHeight(r);
    return h;
}

// Brings column widths, hidden columns and row heights of the panes in line with the grid, then
// places the panes anew, as their size depends on those. Before the first freezePanes it does
// nothing, so the setters can call it freely.
void StringGrid::syncFrozenPanes() {
    if (!frozenLeft_) return;
    const int cols = columnCount();
    for (QTableView* pane : {frozenLeft_, frozenTop_, frozenCorner_}) {
        pane->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
        pane->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
        for (int c = 0; c < cols; ++c) {
            // The top pane keeps all columns because it scrolls sideways with the grid; the left
            // and corner panes show just the frozen ones.
            const bool part = pane == frozenTop_ || c < frozenCols_;
            pane->setColumnHidden(c, !part || isColumnHidden(c));
            if (part) pane->setColumnWidth(c, columnWidth(c));
        }
        // Only lines whose height differs are handed on: a header places
        // every line again after each change, so a change per line of a
        // long list would cost the square of its length.
        QHeaderView* lines = pane->verticalHeader();
        for (int r = 0; r < rowCount(); ++r)
            if (lines->sectionSize(r) != rowHeight(r)) lines->resizeSection(r, rowHeight(r));
    }
    updateGeometries();
}

void StringGrid::updateGeometries() {
    // The base class goes first: it places the viewport and the header from which the panes are
    // measured.
    QTableWidget::updateGeometries();
    if (!frozenLeft_) return;
    const QRect vp = viewport()->geometry();
    const int header = horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0;
    const int w = frozenWidth(), h = frozenHeight();
    // The left and corner panes start higher by the caption's height, since they show a caption of
    // their own; the top pane starts below the caption.
    frozenLeft_->setGeometry(vp.left(), vp.top() - header, w, vp.height() + header);
    frozenTop_->setGeometry(vp.left(), vp.top(), vp.width(), h);
    frozenCorner_->setGeometry(vp.left(), vp.top() - header, w, h + header);
    frozenLeft_->setVisible(w > 0);
    frozenTop_->setVisible(h > 0);
    frozenCorner_->setVisible(w > 0 && h > 0);
    // The connections pass on changes alone. A pane whose scroll range has just changed may have
    // fallen behind, so the values are set again.
    frozenLeft_->verticalScrollBar()->setValue(verticalScrollBar()->value());
    frozenTop_->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
}

void StringGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // The base class counts the area under the panes as visible, so its result is corrected below.
    QTableWidget::scrollTo(index, hint);
    if (!frozenLeft_ || !index.isValid()) return;
    // A cell that came to lie under a frozen pane is scrolled out from under it.
    const QRect cell = visualRect(index);
    // With 120 pixels frozen and the cell at 50, the bar goes back by 70 and the cell starts at
    // 120. Frozen columns are left out, as their own pane shows them.
    if (index.column() >= frozenCols_ && cell.left() < frozenWidth())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (frozenWidth() - cell.left()));
    if (index.row() >= frozenRows_ && cell.top() < frozenHeight())
        verticalScrollBar()->setValue(verticalScrollBar()->value() - (frozenHeight() - cell.top()));
}

bool StringGrid::eventFilter(QObject* watched, QEvent* event) {
    // Texts asked for change without a signal: the panes are drawn again
    // whenever the grid is.
    if (watched == viewport() && event->type() == QEvent::Paint && frozenLeft_) {
        for (QTableView* pane : {frozenLeft_, frozenTop_, frozenCorner_})
            pane->viewport()->update();
        return false;
    }
    for (QTableView* pane : {frozenLeft_, frozenTop_, frozenCorner_}) {
        // The panes are null until the first freezePanes, and events can be filtered before that.
        if (!pane || watched != pane->viewport()) continue;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = pane->indexAt(mouse->position().toPoint());
            if (mouse->button() == Qt::LeftButton && index.isValid()) {
                // A click in the left pane changes just the row, one in the top pane just the
                // column, and one in the corner moves nothing; each gives the grid the focus.
                // setCurrentCell still asks the owner.
                if (pane == frozenLeft_)
                    setCurrentCell(Col(), index.row() + 1);
                else if (pane == frozenTop_)
                    setCurrentCell(index.column(), Row());
                setFocus();
            }
            // The panes raise no menu themselves; the position is turned into the grid's viewport
            // coordinates, which receivers of this signal expect from a scroll area.
            if (mouse->button() == Qt::RightButton && contextMenuPolicy() == Qt::CustomContextMenu)
                emit customContextMenuRequested(viewport()->mapFromGlobal(mouse->globalPosition().toPoint()));
            // Keeps the pane from handling the press itself, which would move the shared current
            // cell past the checks.
            return true;
        }
        case QEvent::Wheel:
            // The grid scrolls instead, and the panes follow through their scroll bar connections.
            QApplication::sendEvent(viewport(), event);
            return true;
        default:
            return false;
        }
    }
    return QTableWidget::eventFilter(watched, event);
}

} // namespace controls
