#pragma once
// The two printed sheets of the period tally on the page engine: the
// sales list "売 上 一 覧 表" (also of the per-person tally) and the item
// tally "商品別売上集計表", 31 rows a page, the grand total first.
#include "print/print_ini.h"
#include "tallies/sales_tally.h"

#include <QDate>
#include <QSize>
#include <QStringList>

class QWidget;

namespace platform {
class PrinterWrapper;
}
namespace print {
class PageSink;
}

namespace tallies {

inline constexpr int kSheetRowsPerPage = 31;

struct SheetInput {
    // The list as its grid holds it.
    TallyList list;
    // The period pickers as they stand when printing, and today.
    QDate periodStart, periodEnd, today;
    // Row 0 of the main slip grid, and whether its shape column shows.
    QStringList slipCaptions;
    bool shapeColumnShown = true;
    print::PrintIni ini;
};

// The rows printed: the grand total and every row after it down to the
// last row that holds something.
int sheetRowCount(const TallyList& list);

// The pages drawn on the sink for a printable area of that size; false
// when the sink refused to begin.
bool drawSalesListSheet(print::PageSink& sink, const QSize& printable, const SheetInput& input);
bool drawItemTallySheet(print::PageSink& sink, const QSize& printable, const SheetInput& input);

enum class SheetOutcome { Printed, Cancelled, Refused };
// The printer step, then the pages on the sink (the printer's or the
// recorder's) at the printer's page size. Whatever the drawing throws
// passes on, the document aborted.
SheetOutcome printSalesListSheet(platform::PrinterWrapper& printer, print::PageSink& sink,
                                 QWidget* dialogParent, const SheetInput& input);
SheetOutcome printItemTallySheet(platform::PrinterWrapper& printer, print::PageSink& sink,
                                 QWidget* dialogParent, const SheetInput& input);

} // namespace tallies
