#pragma once
// Running a slip layout: what the caller hands in and what comes back.
#include "print/slip_snapshot.h"

#include <QString>
#include <functional>

class QWidget;

namespace platform {
class PrinterWrapper;
}

namespace print {

class PageSink;

// What every layout run is told besides what it draws.
struct PrintRequest {
    QString settingsFolder;
    // Continuous printing after its first customer: the printer routines
    // skip their setup dialog (the preview routines never do).
    bool noPrnDialog = false;
    // A job that follows another one of the same command (the order kinds
    // after Form No. 2): the printer was chosen a moment ago, so no dialog
    // is shown and the choice file stays as that job left it.
    bool followUp = false;
    QWidget* dialogParent = nullptr;
    // Called once the printer is settled, before anything is drawn (the
    // window shows its busy cursor from here, not over the dialog).
    std::function<void()> printerSettled;
};

struct LayoutRequest : PrintRequest {
    SlipSnapshot slip;
};

enum class LayoutOutcome {
    Printed,   // the job was drawn and ended
    Cancelled, // the setup dialog was cancelled: nothing drawn, nothing written
    Failed     // the job could not be drawn; error says why
};

struct LayoutResult {
    LayoutOutcome outcome = LayoutOutcome::Cancelled;
    // The run printed on A5 pages and ticked the A5 box.
    bool tickA5 = false;
    QString error;
};

// The 5-line layout: two slips per A4 sheet or one per A5 page, printed
// (PrinterSink) or recorded for the preview (RecorderSink).
LayoutResult printFiveLine(platform::PrinterWrapper& printer, PageSink& sink, const LayoutRequest& request);

// The 24-line (rows 24) or 36-line (rows 36) layout: one slip per A4 page,
// printed or recorded for the preview. The 36-line question is the
// caller's, before the call.
LayoutResult printLineLayout(platform::PrinterWrapper& printer, PageSink& sink, const LayoutRequest& request,
                             int rows);

// The 7-line layout: two slips per A4 sheet with tear marks, or one per A5
// page ("[A5縦]=" or "[A5横]=" is 1) in "PRINT7.ixi"; printed or recorded
// for the preview. The A5 box of the window plays no part and is not ticked.
LayoutResult printSevenLine(platform::PrinterWrapper& printer, PageSink& sink, const LayoutRequest& request);

// Form No. 2 of the ticked kinds 1 to 4, from rows: the slip's rows, or
// its rows with the category subtotal rows. The setup dialog is shown on
// every run; Cancelled when it is cancelled (nothing drawn). Refused
// (Failed, nothing asked) when none of the kinds 1 to 4 is ticked.
LayoutResult printFormTwo(platform::PrinterWrapper& printer, PageSink& sink, const LayoutRequest& request,
                          const slip::SlipTable& rows);

// The first cell of the rows the job prints that must hold a number and
// does not (quantity, price, cost, amount, cost total), as a message for the
// user; "" when every one is a number or empty. Checked before a job starts
// so that no half-printed job is left.
QString badNumberMessage(const SlipSnapshot& slip, int firstRow, int lastRow);

} // namespace print
