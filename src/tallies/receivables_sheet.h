#pragma once
// The receivables sheet "売掛管理表" of the annual tally on the page engine:
// for a chosen fiscal month, the balance carried into the three months
// that end with it and each month's sales with their tax, receipts and
// balance, one row per printable grid row, 21 rows a page, the grand
// total first.
#include "tallies/annual_tally.h"
#include "tallies/tally_sheets.h"

#include <QDate>
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

namespace platform {
class PrinterWrapper;
}
namespace print {
class PageSink;
}

namespace tallies {

inline constexpr int kReceivablesRowsPerPage = 21;
inline constexpr int kReceivablesMaxPages = 999;

// The grid column just left of the printed window for fiscal month n
// (1..12): the window is columns P+3 to P+15, the chosen month's block
// last. For months 1 and 2 it reaches below column 4; those columns print
// blank.
int printWindowColumn(int fiscalMonth);

struct ReceivablesInput {
    // The grid as it stands (captions, grand total, customers): its rows
    // and each cell's text.
    int rowCount = 0;
    std::function<QString(int row, int col)> cell;
    // The sheet of these rows, which it keeps.
    void setRows(GridRows rows);
    void setRows(AnnualGrid rows);
    int prnCol = 1;
    QString monthItem; // the chosen month's item, "10月"
    QDate today;
};

// The grid column that printed column i (1..10) shows on its upper line,
// and on its lower line (the tax below a month's sales), -1 for none.
int upperColumn(int prnCol, int i);
int lowerColumn(int prnCol, int i);

// The grid rows printed, in order: from row 1 on, every row with a cell of
// the window that is neither empty nor exactly "0".
QVector<int> printedRows(const ReceivablesInput& in);

// A cell as the sheet prints it: whole yen grouped by three, a negative
// amount as "▲" and its absolute value; "" for an empty cell or one that
// is no number.
QString receivablesFigure(const QString& cell);

// The pages drawn on the sink for a printable area of that size; false
// when the sink refused to begin.
bool drawReceivablesSheet(print::PageSink& sink, const QSize& printable, const ReceivablesInput& in);
// The printer step (landscape, setup dialog), then the pages.
SheetOutcome printReceivablesSheet(platform::PrinterWrapper& printer, print::PageSink& sink,
                                   QWidget* dialogParent, const ReceivablesInput& in);

} // namespace tallies
