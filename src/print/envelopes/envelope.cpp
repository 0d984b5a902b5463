// The envelope fed lying across: the addressee at fixed places of a
// 4066 x 2878 page and the sender block below and right of it.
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

// The page lying across.
constexpr int kPageWidth = kLogicalHeightA4, kPageHeight = kLogicalWidth;

void drawAddressee(platform::Canvas& canvas, const LogicalPage& page, const Addressee& to) {
    const auto line = [&](double x, double y, const QString& text) {
        envelope_parts::fittedText(canvas, page.x(x), page.y(y), text, page.pageWidth);
    };
    if (!to.yubin.isEmpty()) line(850, 1410, QStringLiteral("〒") + to.yubin);
    line(850, 1500, to.add1);
    line(900, 1600, to.add2);
    const std::vector<NameLine> names = nameLines(to);
    if (names.size() == 2) {
        line(850, 1720, names[0].text);
        line(900, 1840, names[1].text);
    } else if (names.size() == 1) {
        line(850, 1680, names[0].text);
    }
}

} // namespace

LayoutResult printEnvelope(platform::PrinterWrapper& printer, PageSink& sink,
                           const EnvelopeRequest& request) {
    const bool window = envelope_parts::windowEnvelope(request.to);
    PrinterStepOptions step;
    step.startOrientation = platform::PageOrientation::Landscape;
    if (const auto ended = layoutPrinterStep(printer, sink, request, step)) return *ended;

    const PrintIni ini =
        PrintIni::load(platform::withTrailingSlash(request.settingsFolder) + QStringLiteral("PRINT.ixi"));
    // A sheet the user turned to portrait in the dialog is still taken as
    // the page lying across, scaled to that sheet.
    LogicalPage page = makeLogicalPage(printer.pageSizePixels(), kPageHeight, kPageWidth);
    page.xBase = page.w(kUnitsPerMm * offsetMm(ini, QStringLiteral("[封筒宛先x位置]=")) - 56);
    page.yBase = page.h(kUnitsPerMm * offsetMm(ini, QStringLiteral("[封筒宛先y位置]=")));

    LogicalPage sender = page;
    sender.yBase = page.h(kUnitsPerMm * offsetMm(ini, QStringLiteral("[封筒自社名y位置]="))) + page.h(1960);
    sender.xBase =
        page.w((window ? 350 : 770) + kUnitsPerMm * offsetMm(ini, QStringLiteral("[封筒自社名x位置]=")));

    return runDocument(sink, [&] {
        platform::Canvas& canvas = sink.canvas();
        envelope_parts::addresseeFont(canvas);
        if (!window) drawAddressee(canvas, page, request.to);
        if (envelope_parts::senderLeftOut(ini)) return;
        // The company name in the addressee's face unless one is set.
        CompanyBlock block = envelope_parts::senderBlock(BlockFrame::onPage(sender));
        block.fax = false;
        block.freeLines = FreeLineSpread::None;
        block.nameFace.clear();
        block.draw(canvas, ini, readCompanyTexts(ini), request.logo);
    });
}

} // namespace print
