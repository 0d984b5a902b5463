// The long No. 3 envelope: in 0.1 mm from the printable corner, the
// addressee lines one below the other by their own heights, the printer
// kept in "PRINTF.ixi".
#include "platform/canvas.h"
#include "platform/folders.h"
#include "platform/printer_wrapper.h"
#include "print/envelopes/envelope_parts.h"
#include "print/envelopes/envelopes.h"
#include "print/layout_job.h"
#include "print/page_sink.h"
#include "print/print_ini.h"
#include "print/slip_blocks.h"

namespace print {
namespace {

const QString kZipMark = QStringLiteral("〒");

void drawAddressee(platform::Canvas& canvas, const TenthMmPage& page, int rightPx, const Addressee& to) {
    const int gap = page.h(20);
    int h = page.h(200);
    const auto line = [&](double x, const QString& text) {
        return envelope_parts::fittedText(canvas, page.x(x), page.yBase + h, text, rightPx);
    };
    // The postal code's row is kept when there is none, so that the address
    // stands where it always does.
    if (!to.yubin.isEmpty())
        h += line(400, kZipMark + to.yubin) + gap;
    else
        h += canvas.textHeight(kZipMark) + gap;
    h += line(400, to.add1) + gap;
    const int add2Height = line(450, to.add2);
    const std::vector<NameLine> names = nameLines(to);
    if (names.empty()) return;
    h += add2Height + gap;
    const int nameHeight = line(400, names[0].text);
    if (names.size() < 2) return;
    h += nameHeight + gap;
    line(450, names[1].text);
}

} // namespace

LayoutResult printLongEnvelope(platform::PrinterWrapper& printer, PageSink& sink,
                               const EnvelopeRequest& request) {
    const bool window = envelope_parts::windowEnvelope(request.to);
    PrinterStepOptions step;
    step.choiceFile = QStringLiteral("PRINTF.ixi");
    step.keyPrefix = QStringLiteral("封筒");
    step.startOrientation.reset();
    step.fileTurnsLandscapeOnly = true;
    if (const auto ended = layoutPrinterStep(printer, sink, request, step)) return *ended;

    const PrintIni ini =
        PrintIni::load(platform::withTrailingSlash(request.settingsFolder) + QStringLiteral("PRINT.ixi"));
    const int dpi = printer.resolution();
    TenthMmPage page = makeTenthMmPage(dpi, dpi);
    page.xBase =
        truncInt(10.0 * offsetMm(ini, QStringLiteral("[封筒宛先x位置]=")) * page.xScale + page.w(-40));
    page.yBase = page.h(10.0 * offsetMm(ini, QStringLiteral("[封筒宛先y位置]=")));
    // The sender block moves across with the addressee, not down with it.
    const int senderX = page.xBase + page.w(10.0 * offsetMm(ini, QStringLiteral("[封筒自社名x位置]="))) +
                        page.w(window ? 300 : 550);
    const int senderY = page.h(10.0 * offsetMm(ini, QStringLiteral("[封筒自社名y位置]="))) + page.h(450);
    const int rightPx = printer.pageSizePixels().width();

    return runDocument(sink, [&] {
        platform::Canvas& canvas = sink.canvas();
        envelope_parts::addresseeFont(canvas);
        if (!window) drawAddressee(canvas, page, rightPx, request.to);
        if (envelope_parts::senderLeftOut(ini)) return;
        canvas.font.name = kGothic;
        envelope_parts::senderBlock(BlockFrame::tenthMm(dpi, dpi, senderX, senderY))
            .draw(canvas, ini, readCompanyTexts(ini), request.logo);
    });
}

} // namespace print
