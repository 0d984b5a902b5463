#pragma once
// The steps every slip layout run takes around its drawing: the printer step
// and its outcomes, the check of the cells before anything is printed, and
// the run of the planned slips with its failures as a result.
#include "print/print_frame.h"
#include "print/slip_layout.h"

#include <functional>
#include <optional>
#include <vector>

namespace preview {
class TPrintPreview;
}

namespace print {

class PageSink;

// The printer step as the line layouts take it: the printer routine asks
// only outside continuous printing and then keeps the choice; the preview
// always asks and keeps it, and goes on when the file cannot be written.
// The result to return when the run ends here, nullopt when it goes on.
std::optional<LayoutResult> layoutPrinterStep(platform::PrinterWrapper& printer, const PageSink& sink,
                                              const PrintRequest& request, PrinterStepOptions step);
// The printer step with the options as they are: Cancelled when the dialog
// was cancelled, Failed when the choice file could not be written, nullopt
// (after printerSettled) when the run goes on.
std::optional<LayoutResult> printerStep(platform::PrinterWrapper& printer, const PrintRequest& request,
                                        const PrinterStepOptions& step);

// Checks the cells of the planned slips' rows, then draws them. A cell that
// is not a number fails the run before the document begins.
// A document on the sink: begun, drawn by draw, ended. Whatever draw throws
// abandons the document (so that the next one can begin) and fails the run
// with its message.
LayoutResult runDocument(PageSink& sink, const std::function<void()>& draw);

// What a window asks of a run: its settings folder, the dialog over the
// preview window while one is open (the preview's print button), else over
// the window, and the busy cursor once the printer is settled.
PrintRequest windowPrintRequest(const QString& settingsFolder, QWidget* window);

// A layout run on the printer, or recorded into recorder when one is
// given (after the pages it holds when appending). Whatever the run throws
// fails it with its text. The cursor is the normal one afterwards.
using SinkRun = std::function<LayoutResult(platform::PrinterWrapper&, PageSink&)>;
LayoutResult runOnSink(platform::PrinterWrapper& printer, preview::TPrintPreview* recorder, bool appending,
                       const SinkRun& run);

LayoutResult runLayoutSlips(PageSink& sink, const SlipSnapshot& slip, const std::vector<SlipJob>& slips,
                            int rowsPerSlip,
                            const std::function<void(platform::Canvas&, const SlipJob&)>& drawSlip);

} // namespace print
