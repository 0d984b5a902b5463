#pragma once
// A grid of text cells addressed as (column, row) with one fixed caption
// row 0 and one fixed column 0, the shape every list grid of the program
// has. Row 0 is shown as the horizontal header; rows 1.. are table rows.
//
// Widths and heights are those of the cell interiors; the grid line of one
// pixel lies to the right of and below each cell, outside these sizes.
#include <QColor>
#include <QPointer>
#include <QSignalBlocker>
#include <QTableWidget>
#include <functional>

class QPainter;

namespace controls {

class StringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit StringGrid(int colCount, QWidget* parent = nullptr);

    // Rows including the caption row 0.
    int RowCount() const { return rowCount() + 1; }
    void setRowCount(int rowsIncludingCaption);
    int ColCount() const { return columnCount(); }

    QString cells(int col, int row) const;
    void setCells(int col, int row, const QString& text);
    // Gives the grid rowsIncludingCaption rows and every cell of rows 1..
    // the text text(col, row) returns, telling the view once at the end
    // rather than once per cell: the fill of a long list. A cell that
    // exists keeps all but its text.
    void setAllCells(int rowsIncludingCaption, const std::function<QString(int col, int row)>& text);

    // While one lives, cell texts change without a signal to the grid's
    // handlers or its view; the view is repainted once at its end. The
    // rows must not change meanwhile.
    class QuietCells {
    public:
        explicit QuietCells(StringGrid& grid)
            : grid_(grid), gridSignals_(&grid), modelSignals_(grid.model()) {}
        ~QuietCells();
        QuietCells(const QuietCells&) = delete;
        QuietCells& operator=(const QuietCells&) = delete;

    private:
        StringGrid& grid_;
        QSignalBlocker gridSignals_;
        QSignalBlocker modelSignals_;
    };

    // Gives the grid rowsIncludingCaption rows whose texts are not kept in
    // cells but asked of text(col, row) whenever they are drawn or read:
    // a long read-only list costs nothing per cell. The cells of rows 1..
    // are emptied and setCells on them does nothing until setAllCells (or
    // setRowTexts with no function) ends this.
    void setRowTexts(int rowsIncludingCaption, std::function<QString(int col, int row)> text);

    // The row's cells joined by commas; a cell holding a blank, a control
    // character, a comma or a double quote is quoted (quotes doubled).
    QString commaText(int row) const;

    // A width of -1 hides the column.
    int colWidth(int col) const;
    void setColWidth(int col, int width);

    int defaultRowHeight() const { return defaultRowHeight_; }
    void setDefaultRowHeight(int h);

    // Current cell; row counts from the caption row (first line is 1).
    // Setting it asks OnSelectCell first, as a click or a key does.
    int Row() const { return currentRow() + 1; }
    int Col() const { return currentColumn(); }
    void setCurrentCell(int col, int row);

    // The cell that Tab (forward) or Shift+Tab reaches from the current
    // cell: the next shown column that may become current, going on to the
    // next line after the last column; the current cell at either end.
    QPoint tabCell(bool forward) const;

    // The editors an owner lays over the current cell to type into it. What
    // is typed stays where it is typed, in every editable grid alike: a
    // pre-edit the input method still holds is committed into the editor,
    // so into the cell it was typed in, before the current cell moves and
    // when the focus leaves the editor; Tab and Shift+Tab in an editor go on
    // to the next cell (tabToCell); and whenever the current cell moves
    // while an editor has the focus, and after a click on a cell, OnEditCell
    // opens the editor of the current cell with that cell's own text.
    void addCellEditor(QWidget* editor);
    bool editorFocused() const;
    // Commits the pre-edit of every editor that holds one.
    void commitPreedit();
    // Tab or Shift+Tab (no Ctrl or Alt): the current cell moves to tabCell
    // and the grid takes the focus, where its owner opens the editor of the
    // new cell. False for any other key.
    bool tabToCell(QKeyEvent* event);
    std::function<void()> OnEditCell;

    // The interior of a cell in the grid's own coordinates (frame and
    // caption row included), scrolled as shown.
    QRect cellRect(int col, int row) const;

    // Moves line `from` to `to`; the lines between shift by one.
    void moveRow(int from, int to);

    QColor fixedColor() const { return fixedColor_; }
    void setFixedColor(const QColor& c);

    // The editor-mode flag: set by the owner, cleared whenever the current
    // cell moves from one cell to another.
    bool editorMode() const { return editorMode_; }
    void setEditorMode(bool on) { editorMode_ = on; }

    // Lines may be dragged to another place by their number cell.
    void setRowMoving(bool on) { rowMoving_ = on; }

    // Columns 0 .. cols-1 and lines 1 .. rows stay in place while the grid
    // scrolls, drawn over the cells that scroll under them (the grid then
    // scrolls by pixels). A click on a frozen cell moves the current cell
    // along its line (frozen columns) or its column (frozen lines).
    void freezePanes(int cols, int rows);
    // Scrolls a cell into view, out from under the frozen panes too.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    struct DrawState {
        bool selected = false; // the current cell
        bool focused = false;  // the current cell while the grid has focus
        bool fixed = false;    // caption row or number column
    };
    // Called after the default drawing of each cell, with the painter's
    // brush set to the cell's background, its pen to the text colour and
    // its font to the grid's; rect is the cell interior.
    std::function<void(QPainter& canvas, int col, int row, const QRect& rect, DrawState state)> OnDrawCell;
    // May a cell become current? Refusal keeps the current cell.
    std::function<bool(int col, int row)> OnSelectCell;
    // Runs before the grid's own key handling; true consumes the key.
    std::function<bool(QKeyEvent* event)> OnKeyDown;
    std::function<void(QMouseEvent* event)> OnMouseUp;
    // A key the input method took (text committed or being composed) while
    // no cell editor of the grid's own is open: the input method's stand-in
    // for the key that was pressed. The event is consumed.
    std::function<void()> OnInputMethodKey;
    // After a line was dragged from one row to another.
    std::function<void(int from, int to)> OnRowMoved;

signals:
    void currentCellChanged(int col, int row);
    // After the grid has taken the focus.
    void focusEntered();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void updateGeometries() override;

private:
    friend class StringGridDelegate;
    friend class StringGridHeader;
    class EditorWatch;
    QList<QPointer<EditorWatch>> editors_;
    // The press that a release ends on a cell is a click (not a line drag).
    bool clickPressed_ = false;
    bool maySelect(int col, int row) const;
    void paintCell(QPainter& painter, const QRect& sectionRect, int col, int row, const QString& text,
                   DrawState state) const;

    std::function<QString(int col, int row)> rowTexts_;
    int defaultRowHeight_ = 20;
    QColor fixedColor_ = QColor(0xC0, 0xC0, 0xC0);
    bool editorMode_ = false;
    bool rowMoving_ = false;
    int dragFromRow_ = 0; // 0: no line being dragged
    // The frozen panes: columns on the left, lines on top, their corner.
    int frozenCols_ = 0, frozenRows_ = 0;
    QTableView *frozenLeft_ = nullptr, *frozenTop_ = nullptr, *frozenCorner_ = nullptr;
    void syncFrozenPanes();
    QTableView* makeFrozenPane(bool withHeader);
    int frozenWidth() const;
    int frozenHeight() const;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace controls
