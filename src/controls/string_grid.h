#pragma once
// A grid of text cells addressed as (column, row) with one fixed caption
// row 0 and one fixed column 0, the shape every list grid of the program
// has. Row 0 is shown as the horizontal header; rows 1.. are table rows.
#include <QTableWidget>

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

    // A width of -1 hides the column, as the grids always did.
    int colWidth(int col) const;
    void setColWidth(int col, int width);

    int defaultRowHeight() const { return defaultRowHeight_; }
    void setDefaultRowHeight(int h);

    // Current cell; row counts from the caption row (first line is 1).
    int Row() const { return currentRow() + 1; }
    int Col() const { return currentColumn(); }
    void setCurrentCell(int col, int row);

private:
    int defaultRowHeight_ = 20;
};

} // namespace controls
