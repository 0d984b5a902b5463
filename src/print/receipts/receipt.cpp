// The receipt: a customer copy in the upper half of an A4 sheet and its
// stub below the cut marks, or the two on two A5 pages lying across.
#include "platform/canvas.h"
#include "platform/folders.h"
#include "platform/printer_wrapper.h"
#include "print/five_line.h"
#include "print/layout_job.h"
#include "print/page_sink.h"
#include "print/receipts/receipt_layouts.h"
#include "print/receipts/receipt_parts.h"
#include "print/slip_blocks.h"

#include <functional>
#include <optional>

namespace print {

using namespace receipt_parts;

namespace {

// The values follow the field order of DateLineX. Two-digit numbers start further left than single
// ones so that both stay close to their label: "12" starts at 890 and "5" at 910, before the month
// label at 950.
const DateLineX kDateLine{600, 800, 950, 1090, 1200, 680, 730, 890, 910, 1030, 1060};

// The sender block of a copy: from 140 units left of the receipt's shift
// and 930 below the copy's top, in the copy's colour, with the logo, the
// fax and the free lines (spread by advance on the customer copy, at a
// pitch on the stub).
CompanyBlock receiptCompanyBlock(const LogicalPage& page, bool stub, const ReceiptForm& form) {
    CompanyBlock block;
    block.frame = BlockFrame::onPage(page);
    block.frame.x = page.xBase + page.w(-140);
    block.frame.y = page.yBase + page.h(930);
    block.colourKey = stub ? QStringLiteral("[領収証控色]=") : QStringLiteral("[領収証色]=");
    block.freeLines = stub ? FreeLineSpread::ByPitch : form.copyFreeLines;
    block.freeLineFace = kMincho;
    block.nameFace = kGothic;
    return block;
}

} // namespace

ReceiptOrigins receiptOrigins(const LogicalPage& page, const PrintIni& ini) {
    ReceiptOrigins o;
    o.x = page.mmX(ini.number(QStringLiteral("[領収証xBase]="), 0, -1000, 1000));
    o.copyY = page.mmY(ini.number(QStringLiteral("[領収証yBase1]="), 0, -1000, 1000));
    // Measured from the top of the page, not from copyY, so the two vertical settings move their
    // copies independently. With a yScale of 1.5 and no offset the stub starts at 3015.
    o.stubY = truncInt(2010 * (long double)page.yScale +
                       page.mmY(ini.number(QStringLiteral("[領収証yBase2]="), 0, -1000, 1000)));
    return o;
}

// Everything is placed relative to the page's origin, so the caller chooses the copy's position
// through xBase and yBase. Form elements take the copy's colour, filled-in data is black.
void drawReceiptCopy(platform::Canvas& c, const LogicalPage& page, const PrintIni& ini,
                     const ReceiptLook& look, const ReceiptValue& v, bool stub) {
    const QColor colour = stub ? look.stubColour : look.copyColour;
    // The pen must be set before the box, which is framed with whatever pen is current.
    c.pen = platform::CanvasPen{colour, look.frameWidth, platform::PenStyle::Solid};
    drawAmountBox(c, page, look, stub ? stubFill(look) : copyFill(look), 250, 270, 2700, 1790);

    setFont(c, kMincho, 20, colour);
    // The first three positions are the customer copy's, the last three the stub's, which sit
    // further left to leave room for the mark at 1750. For the stub, i = 0 picks index 3, which is
    // 1000.
    const double titleX[] = {1135, 1425, 1715, 1000, 1300, 1600};
    const QString title[] = {QStringLiteral("領"), QStringLiteral("収"), QStringLiteral("証")};
    for (int i = 0; i < 3; ++i)
        textAt(c, page, titleX[stub ? i + 3 : i], 400, title[i]);
    if (stub) textAt(c, page, 1750, 400, QStringLiteral("(控)"));

    if (!v.name.isEmpty()) {
        setFont(c, kPMincho, 15, Qt::black);
        textAt(c, page, 400, 620, stub ? v.stubAddressee() : v.addressee());
    }
    ruleAt(c, page, colour, 1, platform::PenStyle::Dot, 400, 1800, 710);
    // An amount of 0 prints no figure, leaving the box blank.
    if (v.amount != 0) {
        setFont(c, kPMincho, 20, Qt::black);
        figureLeft(c, page, 800, 2700 - kFigureGap, page.y(800), receiptAmountText(v));
    }

    drawNumberBlock(c, page, colour, v.number, 2100, 370);
    drawProvisoLine(c, page, colour, v.proviso, 620, 970, 3);

    drawDateLine(c, page, look, v, kDateLine, 1080, colour);

    if (look.breakdown) {
        setFont(c, kMincho, 10, colour);
        textAt(c, page, 620, 1400, QStringLiteral("<内　訳>"));
        const QString net = QStringLiteral("税抜金額"), tax = QStringLiteral("消費税額");
        textAt(c, page, 620, 1460, net);
        textAt(c, page, 620, 1520, tax);
        // Measured while the caption font is still set, because drawBreakdownFigures switches to
        // another face. The wider caption plus a gap becomes the left limit that the figures are
        // condensed to respect.
        const int captionEnd =
            page.x(620) + std::max(c.textWidth(net), c.textWidth(tax)) + page.w(kFigureGap);
        drawBreakdownFigures(c, page, v, 1100, captionEnd, 1460, 1520, false);
    }

    // The breakdown leaves a different face behind than the date line does, so the face is set
    // again to be the same with or without a breakdown.
    c.font.name = kMincho;
    receiptCompanyBlock(page, stub, v.form).draw(c, ini, look.company, v.logo);
}

void drawReceipt(PageSink& sink, const RunPage& onPaper, const PrintIni& ini, const ReceiptLook& look,
                 const ReceiptValue& value, bool withStub) {
    const ReceiptOrigins origins = receiptOrigins(onPaper.page, ini);
    LogicalPage at = onPaper.page;
    at.xBase = origins.x;
    at.yBase = origins.copyY;
    // Asks the sink for its canvas on every call, so drawing after newPage goes to the current
    // page. The turned canvas lasts only for that one call.
    const auto onPage = [&](const std::function<void(platform::Canvas&)>& draw) {
        std::optional<platform::QuarterTurnCanvas> across;
        platform::Canvas& pageCanvas = sink.canvas();
        if (onPaper.turned) across.emplace(pageCanvas, onPaper.deviceHeight);
        draw(across ? *across : pageCanvas);
    };
    onPage([&](platform::Canvas& c) { drawReceiptCopy(c, at, ini, look, value, false); });
    if (!withStub) return;
    if (onPaper.a5) {
        sink.newPage();
        // The origin is unchanged, so the stub takes the same place on its own page as the
        // customer copy had on the first.
        onPage([&](platform::Canvas& c) { drawReceiptCopy(c, at, ini, look, value, true); });
        return;
    }
    onPage([&](platform::Canvas& c) {
        // The tear line is drawn from the customer copy's origin, so it must come before yBase
        // moves to the stub.
        drawTearLine(c, at, ini);
        at.yBase = origins.stubY;
        drawReceiptCopy(c, at, ini, look, value, true);
    });
}

LayoutResult printReceipt(platform::PrinterWrapper& printer, PageSink& sink, const ReceiptRequest& request) {
    const QString folder = platform::withTrailingSlash(request.settingsFolder);
    const PrintIni ini = PrintIni::load(folder + QStringLiteral("PRINT.ixi"));
    const bool a5 = ini.isOne(QStringLiteral("[A5縦]=")) || ini.isOne(QStringLiteral("[A5横]="));

    // Each paper keeps its own printer choice, so an A4 receipt never
    // starts from the paper or orientation an A5 job left.
    PrinterStepOptions step = receiptPrinterStep(request, sink, a5 ? kPrint7File : kPrint24File);
    step.startOrientation = a5 && ini.isOne(QStringLiteral("[A5縦]=")) ? platform::PageOrientation::Landscape
                                                                       : platform::PageOrientation::Portrait;
    step.startPaper = QPageSize(a5 ? QPageSize::A5 : QPageSize::A4);
    // Calls printerStep directly, since layoutPrinterStep would replace the flags that
    // receiptPrinterStep has just set.
    if (const auto ended = printerStep(printer, request, step)) return *ended;

    const RunPage onPaper = runPage(printer.pageSizePixels(), a5);
    // A copy, because completeValue fills it in while the request stays constant.
    ReceiptValue value = request.value;
    if (request.completeValue && !request.completeValue(value)) return LayoutResult{};
    // Read after the value is complete, so a run cancelled there shows no notice about the
    // picture.
    const ReceiptLook look = readReceiptLook(ini, request.settingsFolder);
    // The second settings file is opened only for a printer run that honours the switch. Any text
    // other than exactly "0" keeps the stub.
    const bool withStub =
        sink.isPreview() || !request.honoursStubSwitch ||
        PrintIni::load(folder + QStringLiteral("RYOSYUU_PDF.ixi")).text(QStringLiteral("[領収証控え]=")) !=
            QLatin1String("0");
    LayoutResult result = runDocument(sink, [&] { drawReceipt(sink, onPaper, ini, look, value, withStub); });
    result.tickA5 = a5 && result.outcome == LayoutOutcome::Printed;
    return result;
}

} // namespace print
