#include "print/print_frame.h"

#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/printer_choice.h"
#include "print/page_sink.h"

#include <algorithm>

namespace print {

LogicalPage makeLogicalPage(const QSize& pageSize, int logicalHeight, int logicalWidth) {
    LogicalPage page;
    page.pageWidth = pageSize.width();
    page.pageHeight = pageSize.height();
    page.xScale = float(page.pageWidth) / float(logicalWidth);
    page.yScale = float(page.pageHeight) / float(logicalHeight);
    return page;
}

TenthMmPage makeTenthMmPage(int dpiX, int dpiY) {
    TenthMmPage page;
    page.xScale = double(dpiX) / 254.0;
    page.yScale = double(dpiY) / 254.0;
    return page;
}

RunPage runPage(const QSize& device, bool a5Mode) {
    RunPage run;
    run.a5 = a5Mode;
    run.turned = a5Mode && device.height() > device.width();
    run.deviceHeight = device.height();
    run.page = makeLogicalPage(run.turned ? device.transposed() : device,
                               a5Mode ? kLogicalHeightA5 : kLogicalHeightA4);
    return run;
}

namespace {

platform::DialogFor dialogFor(const PrinterStepOptions& options) {
    return options.preview ? platform::DialogFor::Preview : platform::DialogFor::Output;
}

} // namespace

PrinterStepResult PrinterSetup(platform::PrinterWrapper& printer, const QString& settingsFolder,
                               const PrinterStepOptions& options, QWidget* dialogParent) {
    const bool keepsChoice = !options.choiceFile.isEmpty();
    const QString path = platform::withTrailingSlash(settingsFolder) + options.choiceFile;
    if (options.startOrientation) printer.setOrientation(*options.startOrientation);
    if (!keepsChoice) {
        printer.applySettings();
        return options.showDialog && !printer.setupDialog(dialogParent, dialogFor(options))
                   ? PrinterStepResult::Cancelled
                   : PrinterStepResult::Ok;
    }
    // Without a choice file the run starts from its own orientation and
    // paper, not from the defaults of an empty file.
    // Every key of the file comes from one read of it. One that could not
    // be read is no first run: its choice is not replaced by the run's own;
    // the failure is said once, and what stood in for it is not written.
    const platform::SettingsRead file = platform::SettingsRead::of(path);
    file.tellUnread();
    const bool firstRun = file.absent() || file.refused();
    platform::PrinterChoice choice = platform::printerChoiceFrom(file, options.keyPrefix);
    if ((firstRun && options.startOrientation) ||
        (options.fileTurnsLandscapeOnly && choice.orientation != platform::PageOrientation::Landscape))
        choice.orientation = printer.orientation();
    const platform::ChoiceOutcome outcome = platform::applyPrinterChoice(printer, choice);
    if (firstRun && options.startPaper) {
        const QList<QPageSize> sizes = printer.paperSizes();
        for (qsizetype i = 0; i < sizes.size(); ++i)
            if (sizes.at(i).isEquivalentTo(*options.startPaper)) {
                printer.setPaperSizeIndex(int(i));
                printer.applySettings();
                break;
            }
    }
    // A printer that has gone must be chosen again, also where the dialog
    // is normally skipped: printing on whatever is the default now would
    // send the slips somewhere the user did not choose.
    const bool dialog = options.showDialog || outcome == platform::ChoiceOutcome::PrinterGone;
    if (dialog && !printer.setupDialog(dialogParent, dialogFor(options))) return PrinterStepResult::Cancelled;
    if (!options.keepFile && (options.rewriteFile || dialog) && !file.unread()) {
        if (!platform::writePrinterChoice(path, platform::currentPrinterChoice(printer), options.keyPrefix,
                                          file.origin()) &&
            options.fileErrorEndsRun)
            return PrinterStepResult::FileError;
    }
    return PrinterStepResult::Ok;
}

std::vector<SlipJob> planSlips(const SequenceParams& p) {
    std::vector<SlipJob> slips;
    const int perSlip = std::max(1, p.rowsPerSlip);
    const int perPage = std::max(1, p.slipsPerPage);
    if (p.kindCodes.isEmpty() || p.gridLastRow < 1) return slips;
    // The group that holds the last line is the last group; rows beyond the
    // grid hold nothing, so no group starts there.
    const int lastLine = std::clamp(p.lastRow, 0, p.gridLastRow);
    int slot = 0;
    for (int rowStart = 1, group = 1; rowStart <= p.gridLastRow; rowStart += perSlip, ++group) {
        for (const QChar kind : p.kindCodes) {
            SlipJob job;
            job.kind = kind;
            job.rowStart = rowStart;
            job.groupNo = group;
            job.position = slot % perPage;
            job.page = slot / perPage;
            slips.push_back(job);
            ++slot;
        }
        if (rowStart + perSlip > lastLine) break;
    }
    return slips;
}

bool drawDocument(PageSink& sink, const std::function<void()>& draw) {
    try {
        // Opening the document can fail half-way too (the recorder asks the
        // printer for the first page): it must be undone like any other step.
        if (!sink.beginDoc()) return false;
        draw();
        sink.endDoc();
    } catch (...) {
        sink.abortDoc();
        throw;
    }
    return true;
}

bool runSlips(PageSink& sink, const std::vector<SlipJob>& slips,
              const std::function<void(platform::Canvas&, const SlipJob&)>& drawSlip) {
    return drawDocument(sink, [&] {
        int page = 0;
        for (const SlipJob& job : slips) {
            if (job.page != page) {
                sink.newPage();
                page = job.page;
            }
            drawSlip(sink.canvas(), job);
        }
    });
}

} // namespace print
