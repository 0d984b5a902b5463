/*
 * Prints slips with a body of seven rows by giving the shared slip routines their measures and
 * sheet parameters. The printing function reads the order note once and hands printSheets a
 * callback, which draws head and body through the shared code and then adds the note.
 */
#include "print/seven_line.h"

#include "platform/canvas.h"
#include "platform/folders.h"
#include "print/slip_blocks.h"
#include "print/slip_layout.h"

namespace print {
namespace {

SlipBodyLayout makeLayout7() {
    SlipBodyLayout l;
    l.rowsPerSlip = 7;
    l.gridTop = 830;
    l.phraseY = 770;
    // The bank lines start just under the grid, beside the totals band.
    l.bankY = 1795;
    return l;
}

// The order form's own text, left of the totals boxes.
void drawOrderNote(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini, int kind,
                   const QString& note) {
    // Font and pen are set for whatever kind is drawn, though the note appears on the order form
    // alone; later drawing on this canvas starts from the dotted pen of width 1.
    canvas.setFontSize(11);
    canvas.font.color = kindColour(ini, kHatyuu);
    applyFixedFontName(canvas, ini);
    if (kind == kHatyuu && !note.isEmpty()) canvas.textOut(page.x(250), page.y(1820), note);
    canvas.pen.width = 1;
    canvas.pen.style = platform::PenStyle::Dot;
}

} // namespace

const SlipBodyLayout& slipBodyLayout7() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const SlipBodyLayout layout = makeLayout7();
    return layout;
}

void drawSevenLineSlip(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                       const SlipRun& run, const SlipSnapshot& slip, const SlipJob& job,
                       const QString& orderNote) {
    // No margin file in this layout: the settings folder is not read.
    drawSlipHeadAndBody(canvas, page, ini, run, slip, job, slipBodyLayout7(), QString());
    // digitValue gives -1 for a character that is no digit, and no note is printed then.
    drawOrderNote(canvas, page, ini, job.kind.digitValue(), orderNote);
}

LayoutResult printSevenLine(platform::PrinterWrapper& printer, PageSink& sink, const LayoutRequest& request) {
    SheetParams params;
    params.rowsPerSlip = slipBodyLayout7().rowsPerSlip;
    params.lowerSlipTop = 2010;
    params.sharesA5Box = false;
    const QString note =
        PrintIni::load(platform::withTrailingSlash(request.settingsFolder) + QStringLiteral("HATTYU.ixi"))
            .text(QStringLiteral("[発注書]="));
    // The callback holds note and request by reference, so it may run only while this function is
    // active.
    return printSheets(
        printer, sink, request, params,
        [&](platform::Canvas& canvas, const LogicalPage& at, const PrintIni& ini, const SheetRun& run,
            const SlipJob& job) { drawSevenLineSlip(canvas, at, ini, run, request.slip, job, note); });
}

} // namespace print
