#pragma once
// The billing statement with details, "合計請求明細書": every sheet in a
// main copy and a "(控)" copy, page 1 with the heading, the address frame,
// the period box and the six summary amounts, every page with the ruled
// table of the statement's rows, and at the foot the bank lines (page 1)
// or the company name. One drawing for the printer, the preview and the
// page export; it reads the statement sheet and "PRINT.ixi", never the
// window.
#include "print/company_block.h"
#include "print/print_frame.h"
#include "print/print_ini.h"
#include "print/slip_blocks.h"
#include "print/slip_layout.h"
#include "statements/statement_print.h"

#include <QColor>
#include <QSize>
#include <QString>

namespace platform {
class Canvas;
class PrinterWrapper;
} // namespace platform
namespace print {
class PageSink;
}

namespace statements {

// The settings of a statement run, read once before its first page, and
// what the run works out from the sheet.
struct StatementRun {
    // The A4 page's scales; xBase is the horizontal offset of the whole
    // page, yBase unused (each page sets its origin).
    print::LogicalPage page;
    int yBase = 0; // device pixels
    bool era = false;
    // Window-envelope mode: the address frame's and the customer block's
    // shifts, device pixels (0 otherwise).
    bool windowMode = false;
    int frameX = 0, frameY = 0, textY = 0;
    int corner = 30, frameWidth = 8; // device pixels
    // The shape column's width in device pixels and in logical units.
    int shapePx = 0, shapeLU = 0;
    QColor mainColour, copyColour, dataColour, totalColour;
    // The data fonts of the table's rows (read once: a row draws many
    // texts): the face and size of figures and of texts.
    QString numberFace, textFace;
    int numberSize = 12, textSize = 10;
    print::CompanyTexts company;
    print::BankAccounts accounts;
    QString periodText, paymentText;
    int sheets = 1;
    int lastRow = 0;
};
StatementRun readStatementRun(const print::PrintIni& ini, const QSize& pageSize, const StatementSheet& sheet);

// One page of the document on its canvas.
void drawStatementPage(platform::Canvas& canvas, const print::PrintIni& ini, const StatementRun& run,
                       const StatementSheet& sheet, const StatementPage& page);
// Every page of the document into a begun document, a new page before
// each but the first.
void drawStatement(print::PageSink& sink, const print::PrintIni& ini, const StatementRun& run,
                   const StatementSheet& sheet);

// The statement run once its number is known: portrait, the printer's
// setup dialog (no choice file), then the document. Cancelled when the
// dialog was cancelled (nothing drawn).
print::LayoutResult printStatement(platform::PrinterWrapper& printer, print::PageSink& sink,
                                   const print::PrintRequest& request, const StatementSheet& sheet);

// Parts of the page, for the table (statement_table.cpp).
namespace layout {
// The face set when the setting names one (else the face in effect stays).
void applyFace(platform::Canvas& canvas, const QString& face);
QString fixedFace(const print::PrintIni& ini);
// Device y of a text top in a row of pitch LU whose top is at LU top,
// the text centred by the height of "票" in the current font.
int rowTextY(platform::Canvas& canvas, const print::LogicalPage& at, double top, int pitch);
// The table of the page: frame, rules, captions and the rows.
void drawTable(platform::Canvas& canvas, const print::PrintIni& ini, const StatementRun& run,
               const StatementSheet& sheet, const StatementPage& page, const print::LogicalPage& at,
               const QColor& colour);
} // namespace layout

} // namespace statements
