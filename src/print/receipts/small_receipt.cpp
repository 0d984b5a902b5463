// The small receipt: one third of an A4 sheet, the stub headed
// "領　収　証(控)" on the left, the receipt proper in a rounded amount box on
// the right.
#include "platform/canvas.h"
#include "platform/folders.h"
#include "platform/printer_wrapper.h"
#include "print/layout_job.h"
#include "print/page_sink.h"
#include "print/receipts/receipt_layouts.h"
#include "print/receipts/receipt_parts.h"
#include "print/slip_blocks.h"
#include "slip/era.h"

#include <algorithm>

namespace print {

using namespace receipt_parts;

namespace {

const DateLineX kDateLine{960, 1170, 1300, 1430, 1520, 1040, 1100, 1240, 1260, 1370, 1400};
// The stub is 800 units wide; its figures keep clear of the separator at 770.
constexpr double kStubWidth = 800, kStubFigureRoom = 740;

// A text centred in the stub, top at device y.
void stubCentred(platform::Canvas& c, const LogicalPage& page, int y, const QString& text) {
    // Measures with the font now set, so face and size must be chosen first. At a scale of 2 a
    // text 600 pixels wide starts at (1600 - 600) / 2 = 500. A text wider than the stub gets a
    // negative start, which is why the addressee, the amount and the proviso are shrunk
    // beforehand.
    c.textOut(truncInt((kStubWidth * (long double)page.xScale - c.textWidth(text)) / 2), y, text);
}

// The caller must have ruled out a slip without a date, since month and day are taken from the
// date unchecked. For 3 May 2019 the calendar form gives "令和 1年 5月 3日"; the other era form joins
// the value's own texts, and without era printing the western year is used.
QString stubDate(const ReceiptLook& look, const ReceiptValue& v) {
    const QString monthDay = QStringLiteral(" %1月 %2日").arg(v.date.month()).arg(v.date.day());
    if (look.era && v.form.stubEraFromCalendar) {
        const slip::EraYear era = slip::japaneseEra(v.date);
        return era.name + QStringLiteral(" %1年").arg(era.year) + monthDay;
    }
    if (look.era) return v.eraName + v.eraYear + QStringLiteral(" 年") + monthDay;
    return QString::number(v.date.year()) + QStringLiteral("年") + monthDay;
}

// The stub separator, dotted black at 770.
void drawStubSeparator(platform::Canvas& c, const LogicalPage& page) {
    // The pen is replaced and not put back. The separator therefore comes after the amount box,
    // which is drawn with the pen set for its frame.
    c.pen = platform::CanvasPen{Qt::black, 1, platform::PenStyle::Dot};
    vLine(c, page, page.x(770), 0, 1350);
}

// The breakdown of the stub and of the receipt, in the data face.
void drawBreakdown(platform::Canvas& c, const LogicalPage& page, const ReceiptLook& look,
                   const ReceiptValue& v) {
    const QString face = look.dataFace.isEmpty() ? kMincho : look.dataFace;
    const QColor colour = look.copyColour;
    // Captions take the copy's colour and figures the data colour, so the font colour changes
    // between the two within the stub.
    setFont(c, face, 9, colour);
    const QString taxable = QStringLiteral("課税対象額");
    textRight(c, page, 340, page.y(1060), taxable);
    textRight(c, page, 340, page.y(1120), QStringLiteral("消費税"));
    c.font.color = look.dataColour;
    // The stub's captions end at 340; the figures get the room from a gap beyond that up to 620,
    // well clear of the separator.
    const int stubLeft = page.x(340) + page.w(kFigureGap), stubRight = page.x(620);
    const QString net = yenText(v.net);
    figureEndingAt(c, stubLeft, stubRight, page.y(1060), net, net);
    const QString tax =
        v.nonTaxable && v.form.stubMarksNonTaxable ? QStringLiteral("非課税") : yenText(v.tax);
    figureEndingAt(c, stubLeft, stubRight, page.y(1120), tax, tax);

    setFont(c, face, 10, colour);
    textAt(c, page, 970, 1000, QStringLiteral("<内　訳>"));
    textAt(c, page, 970, 1060, taxable);
    const QString taxCaption = QStringLiteral("消費税額");
    textAt(c, page, 970, 1120, taxCaption);
    // The wider of the two captions sets the left bound for both figures. It has to be measured
    // after the size has gone to 10, since the stub's 9 would give too small a width.
    const int captionEnd =
        page.x(970) + std::max(c.textWidth(taxable), c.textWidth(taxCaption)) + page.w(kFigureGap);
    drawBreakdownFigures(c, page, v, 1500, captionEnd, 1060, 1120, true);
}

// The compact sender block: 140 units left, 930 below the receipt's top,
// no logo, free lines or fax, in the face the receipt set before it; the
// company name also heads the stub's foot, shrunk to the stub.
void drawCompany(platform::Canvas& c, const LogicalPage& page, const PrintIni& ini, const ReceiptLook& look) {
    CompanyBlock block;
    block.frame = BlockFrame::onPage(page);
    block.frame.x = page.w(-140);
    block.frame.y = page.yBase + page.h(930);
    block.positions.name = {1900, -90};
    block.positions.branch = {1900, -10};
    block.positions.zip = {1900, 50};
    block.positions.address = {1900, 110};
    block.positions.address2 = {1900, 170};
    block.positions.tel = {1900, 230};
    block.logo = block.fax = false;
    block.freeLines = FreeLineSpread::None;
    // With no name face of its own the block draws in the font it finds on the canvas, so that
    // font must be set up before block.draw.
    block.nameFace.clear();
    block.colourKey = QStringLiteral("[領収証色]=");

    setFont(c, kMincho, 10, look.copyColour);
    const QString face = ini.text(QStringLiteral("[社名FONT]="));
    if (!face.isEmpty()) c.font.name = face;
    c.font.bold = true;
    // Fitted after face and weight are set, because both change the measured width.
    fitToWidth(c, look.company.name, page.w(kStubWidth));
    // The -90 repeats the y of positions.name above; the two have to change together if both
    // company names are to stay level.
    stubCentred(c, page, block.frame.py(-90, offsetMm(ini, QStringLiteral("[社名TOP]="))), look.company.name);

    // The stub's name changed face and weight; both are put back before the sender block takes
    // over the canvas font.
    c.font.name = kMincho;
    c.font.bold = false;
    block.draw(c, ini, look.company, QImage());
}

} // namespace

// Draws the box first because its fill would cover whatever was already there, then the stub and
// the receipt side by side, item by item. Each item sets the font it needs; the form in the value
// decides the points in which slip and statement differ.
void drawSmallReceipt(platform::Canvas& c, const LogicalPage& page, const PrintIni& ini,
                      const ReceiptLook& look, const ReceiptValue& v, int physicalOffsetY) {
    const QColor colour = look.copyColour;
    // Without a picture the frame is drawn white: only the fill shows.
    const BoxFill fill = copyFill(look);
    c.pen = platform::CanvasPen{fill == BoxFill::Picture ? colour : QColor(Qt::white), look.frameWidth,
                                platform::PenStyle::Solid};
    drawAmountBox(c, page, look, fill, 820, 0, 2878, 1355 - physicalOffsetY);

    if (!v.form.smallSeparatorLast) drawStubSeparator(c, page);

    setFont(c, kMincho, 12, colour);
    stubCentred(c, page, page.y(130), QStringLiteral("領　収　証(控)"));
    setFont(c, kMincho, 20, colour);
    textAt(c, page, 1485, 130, QStringLiteral("領"));
    textAt(c, page, 1775, 130, QStringLiteral("収"));
    textAt(c, page, 2065, 130, QStringLiteral("証"));

    // An empty name prints no honorific either, while the dotted rule below is still drawn.
    if (!v.name.isEmpty()) {
        const QString addressee = v.addressee();
        setFont(c, kPMincho, 9, Qt::black);
        fitToWidth(c, addressee, page.w(kStubWidth));
        stubCentred(c, page, page.y(320), addressee);
        // The fit for the stub may have shrunk the font, so the receipt's size is set afresh and
        // fitted to its own, wider room of 1400.
        setFont(c, kPMincho, 15, Qt::black);
        fitToWidth(c, addressee, page.w(1400));
        textAt(c, page, 950, 320, addressee);
    }
    ruleAt(c, page, colour, 1, platform::PenStyle::Dot, 950, 2350, 410);

    // A zero amount leaves both amount lines blank. A negative one is printed.
    if (v.amount != 0) {
        const QString amount = receiptAmountText(v);
        setFont(c, kPMincho, 12, Qt::black);
        // The font is kept so that nothing fitText changes for the stub carries over to the larger
        // figure on the receipt.
        const platform::CanvasFont before = c.font;
        c.fitText(amount, page.w(kStubFigureRoom));
        stubCentred(c, page, page.y(470), amount);
        c.font = before;
        setFont(c, kPMincho, 20, Qt::black);
        figureLeft(c, page, 1200, 2878 - kFigureGap, page.y(v.form.smallAmountY), amount);
    }

    setFont(c, kMincho, 9, Qt::black);
    stubCentred(c, page, page.y(220), QStringLiteral("№ ") + v.number);
    drawNumberBlock(c, page, colour, v.number, 2300, 100);

    setFont(c, kPMincho, 7, Qt::black);
    // Starting from 7 the size may fall to 2, where the shrinking stops. The room is 770 for a
    // slip and 700 for a statement by the form's values.
    fitToWidth(c, v.proviso, page.w(v.form.smallStubProvisoRoom));
    stubCentred(c, page, page.y(620), v.proviso);
    drawProvisoLine(c, page, colour, v.proviso, 970, 620, 2, 1200);

    // The receipt's date line is drawn even for a slip without a date; the stub's date is left out
    // then.
    drawDateLine(c, page, look, v, kDateLine, 710, colour);
    if (!v.noDate) {
        setFont(c, kMincho, 9, Qt::black);
        stubCentred(c, page, page.y(710), stubDate(look, v));
    }

    if (look.breakdown) drawBreakdown(c, page, look, v);
    if (v.form.smallSeparatorLast) drawStubSeparator(c, page);

    ruleAt(c, page, Qt::black, 1, platform::PenStyle::Dot, 0, 200, 1355);
    if (v.form.smallRightCutMark) ruleAt(c, page, Qt::black, 1, platform::PenStyle::Dot, 2678, 2878, 1355);

    drawCompany(c, page, ini, look);
}

// Settles printer, page and value before the document starts, so that an early return prints
// nothing from this layout. A result from the printer step ends the job and is passed on
// unchanged.
LayoutResult printSmallReceipt(platform::PrinterWrapper& printer, PageSink& sink,
                               const ReceiptRequest& request) {
    const PrintIni ini =
        PrintIni::load(platform::withTrailingSlash(request.settingsFolder) + QStringLiteral("PRINT.ixi"));
    PrinterStepOptions step = receiptPrinterStep(request, sink, kPrint24File);
    step.startPaper = QPageSize(QPageSize::A4);
    if (const auto ended = printerStep(printer, request, step)) return *ended;

    // Page size and top offset are read after the printer step, so they belong to the printer and
    // paper as that step left them.
    LogicalPage page = makeLogicalPage(printer.pageSizePixels(), kLogicalHeightA4);
    // Moving yBase shifts what is placed through page.y, and the sender block as well, since its
    // frame is built from yBase.
    page.yBase = page.mmY(ini.number(QStringLiteral("[s領収証y位置]="), 0, -1000, 1000));
    const int physicalOffsetY = printerPageInfo(printer).OffsetTopPx;
    // A copy, because completeValue may change the value and the request is const.
    ReceiptValue value = request.value;
    // An unset callback leaves the value as requested. One that returns false ends the job with an
    // empty result before runDocument is reached.
    if (request.completeValue && !request.completeValue(value)) return LayoutResult{};
    const ReceiptLook look = readReceiptLook(ini, request.settingsFolder);
    return runDocument(sink,
                       [&] { drawSmallReceipt(sink.canvas(), page, ini, look, value, physicalOffsetY); });
}

} // namespace print
