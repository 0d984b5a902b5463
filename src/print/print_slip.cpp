/*
 * Takes a print request from its settings to finished pages. The printer step comes first and may
 * end the run with a result; only then is the page measured, the slips planned and the cells
 * checked, so that bad input stops the run before a document opens. Drawing goes to a PageSink,
 * which runOnSink makes from either the printer or the preview recorder, so the same layout code
 * serves both. Every ending is reported as a LayoutResult, and standard exceptions thrown while
 * drawing are turned into a failed one.
 */
#include "platform/canvas.h"
#include "platform/folders.h"
#include "platform/ui_services.h"
#include "print/five_line.h"
#include "print/layout_job.h"
#include "print/page_sink.h"
#include "print/print_frame.h"
#include "print/print_ini.h"
#include "print/slip_layout.h"
#include "slip/money.h"

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

namespace print {
namespace {

LayoutResult failed(const QString& error) {
    LayoutResult r;
    r.outcome = LayoutOutcome::Failed;
    r.error = error;
    return r;
}

// The text is decoded as UTF-8, so exceptions thrown by drawing code should carry UTF-8 messages.
QString jobError(const std::exception& e) {
    return QStringLiteral("印刷中にエラーが発生したため、中止しました。\r\n\r\n") +
           QString::fromUtf8(e.what());
}

// Printed when job gives true, Failed when it gives false (the document
// could not begin) or throws.
LayoutResult runJob(const std::function<bool()>& job) {
    try {
        if (!job()) return failed(QStringLiteral("印刷を開始できませんでした。"));
    } catch (const std::exception& e) {
        return failed(jobError(e));
    }
    LayoutResult result;
    result.outcome = LayoutOutcome::Printed;
    return result;
}

} // namespace

// Returns a null string when every filled number cell in the range can be printed, otherwise the
// message for the first bad one, going row by row. Row 0 is never looked at, and the range is cut
// to the grid: with 8 rows in the grid, a request for 1 to 10 checks 1 to 7.
QString badNumberMessage(const SlipSnapshot& slip, int firstRow, int lastRow) {
    using slip::SlipCells;
    static constexpr int kNumberColumns[] = {SlipCells::skazu, SlipCells::tanka, SlipCells::gentan,
                                             SlipCells::skin, SlipCells::genka};
    const int last = std::min(lastRow, slip.rows.rowCount() - 1);
    for (int row = std::max(1, firstRow); row <= last; ++row) {
        for (const int col : kNumberColumns) {
            const QString text = slip.rows.cell(col, row);
            if (text.isEmpty()) continue;
            // The quantity column skazu needs only to be a finite number; the other four columns
            // must also convert to money.
            const auto value = slip::floatFromText(text);
            // Amounts are added up as money: a value beyond its range is as
            // unprintable as a word.
            const bool ok = value && std::isfinite(static_cast<double>(*value)) &&
                            (col == SlipCells::skazu || slip::moneyFromFloat(*value).has_value());
            // The cell text goes in with the last arg call, so a percent sign typed by the user is
            // not taken for a placeholder.
            if (!ok)
                return QStringLiteral("%1行目の「%2」は数値ではないため、印刷を中止しました。")
                    .arg(row)
                    .arg(text);
        }
    }
    return QString();
}

// The caller fills in the choice file, orientation and paper; the four flags set here overwrite
// whatever it put in them. With noPrnDialog set, a first preview still shows the dialog while a
// printer run does not, and a followUp request shows none in either case.
std::optional<LayoutResult> layoutPrinterStep(platform::PrinterWrapper& printer, const PageSink& sink,
                                              const PrintRequest& request, PrinterStepOptions step) {
    const bool preview = sink.isPreview();
    // The preview always asks and always keeps the choice; continuous
    // printing asks for its first customer only.
    step.showDialog = !request.followUp && (preview || !request.noPrnDialog);
    step.rewriteFile = step.showDialog;
    step.fileErrorEndsRun = !preview;
    step.preview = preview;
    return printerStep(printer, request, step);
}

// An empty optional means the printer is settled and the run goes on; a value is the final result,
// which the caller must return without drawing.
std::optional<LayoutResult> printerStep(platform::PrinterWrapper& printer, const PrintRequest& request,
                                        const PrinterStepOptions& step) {
    switch (PrinterSetup(printer, request.settingsFolder, step, request.dialogParent)) {
    case PrinterStepResult::Cancelled:
        return LayoutResult{};
    case PrinterStepResult::FileError:
        return failed(QStringLiteral("プリンタの設定ファイル「%1」に書き込めません。").arg(step.choiceFile));
    case PrinterStepResult::Ok:
        break;
    }
    // Called on success only, so a cancelled dialog or a file error never triggers the callback.
    if (request.printerSettled) request.printerSettled();
    return std::nullopt;
}

LayoutResult runLayoutSlips(PageSink& sink, const SlipSnapshot& slip, const std::vector<SlipJob>& slips,
                            int rowsPerSlip,
                            const std::function<void(platform::Canvas&, const SlipJob&)>& drawSlip) {
    if (!slips.empty()) {
        // The check covers everything up to the end of the last slip, so slips must be in
        // ascending row order. With 5 rows per slip and a last slip starting at row 6, rows 1 to
        // 10 are checked.
        const QString bad = badNumberMessage(slip, 1, slips.back().rowStart + rowsPerSlip - 1);
        if (!bad.isEmpty()) return failed(bad);
    }
    return runJob([&] { return runSlips(sink, slips, drawSlip); });
}

PrintRequest windowPrintRequest(const QString& settingsFolder, QWidget* window) {
    PrintRequest request;
    request.settingsFolder = settingsFolder;
    // A modal window that is already open becomes the dialog's parent, because a dialog parented
    // to the window behind it could end up covered or blocked.
    QWidget* modal = QApplication::activeModalWidget();
    request.dialogParent = modal ? modal : window;
    // The wait cursor set here is taken back by runOnSink once the run is over.
    request.printerSettled = [] { platform::setWaitCursor(); };
    return request;
}

// A non-null recorder selects the preview, and appending matters only then. The sink lives inside
// the try block, so it is destroyed before the cursor is restored. The catch handles what is
// thrown outside runJob, such as while reading settings or in the printer step.
LayoutResult runOnSink(platform::PrinterWrapper& printer, preview::TPrintPreview* recorder, bool appending,
                       const SinkRun& run) {
    LayoutResult result;
    try {
        if (recorder) {
            RecorderSink sink(*recorder, appending);
            result = run(printer, sink);
        } else {
            PrinterSink sink(printer);
            result = run(printer, sink);
        }
    } catch (const std::exception& e) {
        result = failed(QString::fromLocal8Bit(e.what()));
    }
    platform::restoreCursor();
    return result;
}

LayoutResult runDocument(PageSink& sink, const std::function<void()>& draw) {
    return runJob([&] { return drawDocument(sink, draw); });
}

LayoutResult printSheets(platform::PrinterWrapper& printer, PageSink& sink, const LayoutRequest& request,
                         const SheetParams& params, const SheetSlipDrawer& drawSlip) {
    const SlipSnapshot& slip = request.slip;
    const PrintIni ini =
        PrintIni::load(platform::withTrailingSlash(request.settingsFolder) + QStringLiteral("PRINT.ixi"));
    const bool a5Mode = ini.isOne(QStringLiteral("[A5縦]=")) || ini.isOne(QStringLiteral("[A5横]="));

    PrinterStepOptions step;
    step.choiceFile = a5Mode ? kPrint7File : kPrint24File;
    // [A5縦] decides alone: when both A5 settings are on, the start orientation is still Landscape.
    step.startOrientation = a5Mode && ini.isOne(QStringLiteral("[A5縦]="))
                                ? platform::PageOrientation::Landscape
                                : platform::PageOrientation::Portrait;
    if (a5Mode) step.startPaper = QPageSize(QPageSize::A5);
    if (const auto ended = layoutPrinterStep(printer, sink, request, step)) return *ended;

    // The page size may be read only after the printer step, since the dialog can change paper and
    // orientation.
    const RunPage onPaper = runPage(printer.pageSizePixels(), a5Mode);
    const LogicalPage& page = onPaper.page;
    SheetRun run = readSheetRun(ini);
    run.a5Mode = a5Mode;
    // The A5 box of the slip can ask for one slip per page even when the paper is not in A5 mode,
    // which is why a5Ticked is kept apart from a5Mode.
    run.a5Ticked = a5Mode || (params.sharesA5Box && slip.a5);

    const int slipX = page.mmX(ini.number(QStringLiteral("[5/7xBase]="), 0, -1000, 1000));
    const int upperY = page.mmY(ini.number(QStringLiteral("[5/7yBase1]="), 0, -1000, 1000));
    // The lower slip is placed from the page's own top, so moving the upper slip by [5/7yBase1]
    // leaves it where it is.
    const int lowerY = truncInt(static_cast<long double>(page.yScale) * params.lowerSlipTop +
                                page.mmY(ini.number(QStringLiteral("[5/7yBase2]="), 0, -1000, 1000)));

    SequenceParams sequence;
    sequence.kindCodes = slip.kindCodes();
    sequence.rowsPerSlip = params.rowsPerSlip;
    sequence.slipsPerPage = run.a5Ticked ? 1 : 2;
    sequence.lastRow = slip.lastRow;
    sequence.gridLastRow = slip.rows.rowCount() - 1;
    LayoutResult result = runLayoutSlips(sink, slip, planSlips(sequence), sequence.rowsPerSlip,
                                         [&](platform::Canvas& pageCanvas, const SlipJob& job) {
                                             // Declared outside the condition because canvas
                                             // refers to it until the slip is drawn. A new turned
                                             // canvas is made for each slip.
                                             std::optional<platform::QuarterTurnCanvas> across;
                                             if (onPaper.turned)
                                                 across.emplace(pageCanvas, onPaper.deviceHeight);
                                             platform::Canvas& canvas = across ? *across : pageCanvas;
                                             LogicalPage at = page;
                                             at.xBase = slipX;
                                             at.yBase = job.position == 0 ? upperY : lowerY;
                                             drawSlip(canvas, at, ini, run, job);
                                             drawPunchMark(canvas, at, ini, run, job.position);
                                             // Drawn with the upper slip only, so a sheet with two
                                             // slips gets one tear line.
                                             if (job.position == 0 && !run.a5Ticked)
                                                 drawTearLine(canvas, at, ini);
                                         });
    // Set only after a successful run, so a cancelled or failed one does not report the box as
    // ticked.
    if (result.outcome == LayoutOutcome::Printed) result.tickA5 = a5Mode && params.sharesA5Box;
    return result;
}

LayoutResult printFiveLine(platform::PrinterWrapper& printer, PageSink& sink, const LayoutRequest& request) {
    return printSheets(
        printer, sink, request, SheetParams{},
        [&](platform::Canvas& canvas, const LogicalPage& at, const PrintIni& ini, const SheetRun& run,
            const SlipJob& job) { drawFiveLineSlip(canvas, at, ini, run, request.slip, job); });
}

} // namespace print
