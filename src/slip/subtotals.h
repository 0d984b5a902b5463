#pragma once
// Category subtotals of a printed slip. Lines carry an optional kind mark;
// "@", "\" and "#" steer numbering, any other text names a category. The
// printout shows a "計" row after each run of one category, built here in a
// copy of the slip's lines so that the slip itself stays as it is.
#include "slip/slip_compute.h"

#include <QStringList>
#include <QVector>

namespace slip {

// The slip's rows as plain text, row 0 the captions: what a print layout is
// handed in place of the grid on screen.
class SlipTable : public SlipCells {
public:
    explicit SlipTable(int colCount = 1, int rowCount = 1);
    // Every row of cells (row 0 included), columns 0 to colCount - 1.
    SlipTable(const SlipCells& from, int colCount);

    int rowCount() const override { return static_cast<int>(rows_.size()); }
    int colCount() const { return cols_; }
    // A cell outside the table is empty.
    QString cell(int col, int row) const override;
    void setCell(int col, int row, const QString& text) override;
    // An empty row at index; the rows from index on move down by one and
    // keep their texts, line numbers included.
    void insertRow(int index);

private:
    int cols_;
    QVector<QStringList> rows_;
};

// Some line has a category mark.
bool RUI_CHK(const SlipCells& lines);

// Inserts the subtotal rows ("計" in the kind column, the run's amount sum in
// the amount column) into table, a copy of the slip's rows, walking lines 1
// to lastRow: the grid's last row with text in columns 1 to 10. Lines without
// a mark or with "@" count into the category before them; the first "\" or
// "#" line ends the subtotals.
void SYOKEI_MAKE(SlipTable& table, int lastRow);

} // namespace slip
