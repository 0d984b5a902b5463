/*
 * Builds fixed sample input for each kind of print and wraps each print call in one common
 * signature, so a test can loop over unlike prints. A run takes a printer, a sink and a settings
 * folder, builds its request afresh from that folder, and hands back a LayoutResult. Nothing is
 * kept between runs here, so two runs of one case differ only through the printer, the sink and
 * the files in the folder. Slips, statement and receipts carry the folder in their request, while
 * the tally sheet gets its settings already loaded.
 */
#pragma once
// The prints of the program as a table of runs on a printer and a sink,
// each reading its settings from one folder: the slip layouts, the
// statement, the receipts and a tally sheet.
#include "print/layout_job.h"
#include "print/print_fixture.h"
#include "print/receipt_fixture.h"
#include "print/receipts/receipt_layouts.h"
#include "print/slip_layout.h"
#include "statements/statement_print_fixture.h"
#include "tallies/sheet_fixture.h"
#include "tallies/tally_sheets.h"

#include <functional>

namespace every_print {

using Run =
    std::function<print::LayoutResult(platform::PrinterWrapper&, print::PageSink&, const QString& folder)>;

// Folds the tally sheet's own outcome into the result type the other prints return. Whatever is
// not Printed becomes Cancelled, and no other field of the result is filled in, so a caller learns
// only whether the sheet was printed.
inline print::LayoutResult sheetResult(tallies::SheetOutcome outcome) {
    print::LayoutResult r;
    r.outcome = outcome == tallies::SheetOutcome::Printed ? print::LayoutOutcome::Printed
                                                          : print::LayoutOutcome::Cancelled;
    return r;
}

// Three lines fit even the 5-line slip, so one request serves the slip cases of both tables.
inline print::LayoutRequest slipRequest(const QString& folder) {
    print::LayoutRequest r;
    r.slip = print_fixture::baseSlip(print_fixture::linesOf(3));
    r.settingsFolder = folder;
    return r;
}

inline tallies::SheetInput tallyInput(const QString& folder) {
    tallies::TallyList list;
    // A full-width row of empty strings, copied for the other two; the indexes up to 9 set below
    // need kTallyColumns to be at least 10.
    const QStringList empty(tallies::kTallyColumns, QString());
    QStringList total = empty, line = empty;
    total[3] = tallies::kGrandTotalLabel;
    total[9] = "1234567";
    line[0] = "1";
    line[3] = "六角ボルト";
    line[9] = "1234567";
    // Blank row first, then the total, then the one line it sums: both hold 1234567 in column 9.
    list.rows << empty << total << line;
    tallies::SheetInput in = sheet_fixture::inputOf(list);
    // The name is appended as it stands, so the folder must end in a separator. The file is read
    // here, before the print call starts, so it must be in place by then.
    in.ini = print::PrintIni::load(folder + "PRINT.ixi");
    return in;
}

// The name is a bare pointer that is not owned; the tables below use string literals, which last
// for the whole program.
struct PrintCase {
    const char* name;
    Run run;
};

inline print::LayoutResult lineLayout(platform::PrinterWrapper& p, print::PageSink& sink,
                                      const QString& folder) {
    return print::printLineLayout(p, sink, slipRequest(folder), 24);
}

inline print::LayoutResult statement(platform::PrinterWrapper& p, print::PageSink& sink,
                                     const QString& folder) {
    print::PrintRequest request;
    request.settingsFolder = folder;
    using namespace statement_print_fixture;
    return statements::printStatement(p, sink, request, sheetOf(sampleStatement()));
}

inline print::ReceiptRequest receiptRequest(const QString& folder) {
    print::ReceiptRequest request;
    request.settingsFolder = folder;
    request.value = receipt_fixture::receiptValue();
    return request;
}

inline print::LayoutResult receipt(platform::PrinterWrapper& p, print::PageSink& sink,
                                   const QString& folder) {
    return print::printReceipt(p, sink, receiptRequest(folder));
}

inline print::LayoutResult tallySheet(platform::PrinterWrapper& p, print::PageSink& sink,
                                      const QString& folder) {
    return sheetResult(tallies::printSalesListSheet(p, sink, nullptr, tallyInput(folder)));
}

// One of each kind of print.
inline const PrintCase kFourKinds[] = {
    {"24-line slip", lineLayout},
    {"statement", statement},
    {"receipt", receipt},
    {"tally sheet", tallySheet},
};

// Every layout that reads "PRINT.ixi".
inline const PrintCase kEveryLayout[] = {
    {"24-line slip", lineLayout},
    {"36-line slip",
     [](platform::PrinterWrapper& p, print::PageSink& sink, const QString& folder) {
         return print::printLineLayout(p, sink, slipRequest(folder), 36);
     }},
    {"5-line slip", [](platform::PrinterWrapper& p, print::PageSink& sink,
                       const QString& folder) { return print::printFiveLine(p, sink, slipRequest(folder)); }},
    {"7-line slip",
     [](platform::PrinterWrapper& p, print::PageSink& sink, const QString& folder) {
         return print::printSevenLine(p, sink, slipRequest(folder));
     }},
    {"Form No. 2",
     [](platform::PrinterWrapper& p, print::PageSink& sink, const QString& folder) {
         // Held in a local so that the rows passed beside the request come from that same
         // request's slip.
         const print::LayoutRequest request = slipRequest(folder);
         return print::printFormTwo(p, sink, request, request.slip.rows);
     }},
    {"statement", statement},
    {"receipt", receipt},
    {"small receipt",
     [](platform::PrinterWrapper& p, print::PageSink& sink, const QString& folder) {
         return print::printSmallReceipt(p, sink, receiptRequest(folder));
     }},
    {"tally sheet", tallySheet},
};

} // namespace every_print
