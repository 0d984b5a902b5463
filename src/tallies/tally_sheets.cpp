/*
 * Lays out and draws the two tally sheets from tables of columns. salesListDesign and
 * itemTallyDesign build a Design; drawSheet completes it with the ini settings and hands
 * runSheetPages a callback that draws header, rules, captions and rows in that order. drawCell
 * picks font size and placement by a column's CellKind. The print functions go through the printer
 * step first, while the draw functions take a printable size and touch no printer. Row 0 of the
 * list is not printed as data, so the rows start at row 1, the grand total.
 */
#include "tallies/tally_sheets.h"

#include "platform/canvas.h"
#include "platform/printer_wrapper.h"
#include "platform/text_codec.h"
#include "print/page_sink.h"
#include "print/slip_blocks.h"
#include "tallies/tally_page.h"

#include <climits>
#include <cmath>
#include <vector>

namespace tallies {
namespace {

const QString kFace = QStringLiteral("ＭＳＰ ゴシック");
const QString kNote = QStringLiteral(
    "※明細金額は[ 税抜金額 ]但し[ 内税 ]の場合は[ 税込金額 ]です。総合計の金額は[ 税抜金額 ]　　[ 税区分 ]： "
    "外：外税　内：内税　一：一括課税　非：非課税");
const QString kDateFormat = QStringLiteral("yyyy年 MM月 dd日");
// The caption band ends at 330, where the first row band starts. These values must agree with the
// top, firstRule and rulePitch defaults of SheetRules, which place the lines around the texts.
constexpr int kCaptionTop = 250, kRowTop = 330, kRowPitch = 80;

// How a column's cell is drawn.
enum class CellKind {
    None,       // the span carries no text
    Centred,    // at size, centred in the cell span
    SlipNumber, // shrunk from 8 points to the limit, centred in the cell span
    Item,       // item (" / " shape), wrapped; the grand total's label centred in the cell span
    Wrapped,    // wrapped at x; one line centred in the cell span when it is set
    Figure,     // at 9 points, ending at edge
    Ratio,      // the rate as the grid shows it ("##0.0%") at 9 points, centred in the cell span
    TaxMark,    // the first character at 6 points, centred in the cell span
};

// One printed column, its positions in logical units before the design's offset. The tables below
// use designated initializers, which must follow the order of these fields, so moving a field here
// breaks them.
struct Column {
    int left = 0, right = 0; // span, the caption centred in it
    QString caption;
    CellKind kind = CellKind::None;
    int gridCol = 0;
    int size = 8;
    // Figure: the right edge; Item and Wrapped: the left edge of the text.
    int edge = 0;
    int limit = 0;
    // Where a centred text goes (the span when 0, 0).
    int cellLeft = 0, cellRight = 0;
    int captionSize = 9;
    // Wrapped: a text on one line is centred in the span.
    bool centreOneLine = false;
};

// The item's left edge on both sheets.
constexpr int kItemLeft = 620;

// The layout of one sheet. The offset moves the whole drawing, frame included: the sales list's
// frame from 100 to 4110 would pass the sheet width of 4066, and -70 brings it to 30 to 4040.
struct Design {
    QString title;
    int offset = 0;
    SheetRules rules;
    std::vector<Column> columns;
};

QString mainCaption(const SheetInput& in, int col) {
    return in.slipCaptions.value(col);
}

QString itemCaption(const SheetInput& in) {
    return in.shapeColumnShown ? mainCaption(in, 2) + QStringLiteral(" / ") + mainCaption(in, 4)
                               : mainCaption(in, 2);
}

QVector<SheetRules::Vertical> verticalsAt(std::initializer_list<int> xs) {
    QVector<SheetRules::Vertical> out;
    for (int x : xs)
        out.append({x, 2, false});
    return out;
}

Design salesListDesign(const SheetInput& in) {
    Design d;
    d.title = QStringLiteral("売 上 一 覧 表");
    d.offset = -70;
    d.rules.right = 4110;
    // The lines repeat the column borders of the table below and nothing ties the two, so a
    // changed left or right needs its vertical changed as well. The outer edges 100 and 4110 are
    // missing because the frame draws them.
    d.rules.verticals =
        verticalsAt({225, 455, 610, 1450, 1630, 1750, 2000, 2250, 2500, 2750, 3000, 3150, 3330, 3860, 3910});
    // Row 0 of the list supplies the caption of the rate column, or an empty one when the list has
    // no rows.
    const QString rate = in.list.rows.value(0).value(kRateCol);
    using K = CellKind;
    // The spans abut, each right being the next left. Wrapped texts start 10 units inside their
    // left line and their limit stops 5 short of the right one: the customer at 3340 + 515 = 3855
    // against 3860. Figures end 10 units before their line. Widening a column means moving these
    // values together.
    d.columns = {
        {.left = 100, .right = 225, .caption = "№", .kind = K::Centred, .gridCol = kNumberCol},
        {.left = 225,
         .right = 455,
         .caption = "日付",
         .kind = K::Centred,
         .gridCol = kDateCol,
         .cellLeft = 250,
         .cellRight = 430},
        {.left = 455, .right = 610, .caption = "請求№", .kind = K::SlipNumber, .gridCol = kSlipCol},
        {.left = 610,
         .right = 1450,
         .caption = itemCaption(in),
         .kind = K::Item,
         .gridCol = kItemCol,
         .limit = 825,
         .cellLeft = kItemLeft,
         .cellRight = 1460},
        {.left = 1450,
         .right = 1630,
         .caption = mainCaption(in, 5),
         .kind = K::Figure,
         .gridCol = kQtyCol,
         .edge = 1620},
        {.left = 1630,
         .right = 1750,
         .caption = mainCaption(in, 6),
         .kind = K::Wrapped,
         .gridCol = kUnitCol,
         .edge = 1640,
         .limit = 105,
         .centreOneLine = true},
        {.left = 1750,
         .right = 2000,
         .caption = mainCaption(in, 7),
         .kind = K::Figure,
         .gridCol = kPriceCol,
         .edge = 1990},
        {.left = 2000,
         .right = 2250,
         .caption = mainCaption(in, 8),
         .kind = K::Figure,
         .gridCol = kUnitCostCol,
         .edge = 2240},
        {.left = 2250,
         .right = 2500,
         .caption = mainCaption(in, 9),
         .kind = K::Figure,
         .gridCol = kAmountCol,
         .edge = 2490},
        {.left = 2500,
         .right = 2750,
         .caption = mainCaption(in, 10),
         .kind = K::Figure,
         .gridCol = kCostCol,
         .edge = 2740},
        {.left = 2750,
         .right = 3000,
         .caption = "粗　利",
         .kind = K::Figure,
         .gridCol = kMarginCol,
         .edge = 2990},
        {.left = 3000, .right = 3150, .caption = rate, .kind = K::Ratio, .gridCol = kRateCol},
        {.left = 3150, .right = 3330, .caption = "code", .kind = K::Centred, .gridCol = kCodeCol, .size = 9},
        {.left = 3330,
         .right = 3860,
         .caption = "顧　客　名",
         .kind = K::Wrapped,
         .gridCol = kCustomerCol,
         .edge = 3340,
         .limit = 515},
        {.left = 3860,
         .right = 3910,
         .caption = "税",
         .kind = K::TaxMark,
         .gridCol = kTaxCol,
         .captionSize = 7},
        {.left = 3910,
         .right = 4110,
         .caption = "担当者",
         .kind = K::Wrapped,
         .gridCol = kPersonCol,
         .edge = 3920,
         .limit = 185},
    };
    return d;
}

Design itemTallyDesign(const SheetInput& in) {
    Design d;
    d.title = QStringLiteral("商品別売上集計表");
    d.offset = -28;
    d.rules.right = 4010;
    // Six ruled spans have no entry in the table below and carry neither caption nor cell: 225 to
    // 455, 455 to 610, 2000 to 2250, 2250 to 2500, 3150 to 3330 and 3330 to 3960.
    d.rules.verticals =
        verticalsAt({225, 455, 610, 1700, 1880, 2000, 2250, 2500, 2750, 3000, 3150, 3330, 3960});
    // The rate column shows the rate under the rate's own caption.
    const QString rate = in.list.rows.value(0).value(kRateCol);
    using K = CellKind;
    d.columns = {
        {.left = 100, .right = 225, .caption = "№", .kind = K::Centred, .gridCol = kNumberCol},
        {.left = 610,
         .right = 1700,
         .caption = itemCaption(in),
         .kind = K::Item,
         .gridCol = kItemCol,
         .limit = 1075,
         .cellLeft = kItemLeft,
         .cellRight = 1710},
        {.left = 1700,
         .right = 1880,
         .caption = mainCaption(in, 5),
         .kind = K::Figure,
         .gridCol = kQtyCol,
         .edge = 1870},
        {.left = 1880,
         .right = 2000,
         .caption = mainCaption(in, 6),
         .kind = K::Wrapped,
         .gridCol = kUnitCol,
         .edge = 1890,
         .limit = 105,
         .centreOneLine = true},
        {.left = 2500,
         .right = 2750,
         .caption = mainCaption(in, 9),
         .kind = K::Figure,
         .gridCol = kAmountCol,
         .edge = 2740},
        {.left = 2750,
         .right = 3000,
         .caption = mainCaption(in, 10),
         .kind = K::Figure,
         .gridCol = kCostCol,
         .edge = 2990},
        {.left = 3000, .right = 3150, .caption = rate, .kind = K::Ratio, .gridCol = kRateCol},
        {.left = 3960,
         .right = 4010,
         .caption = "税",
         .kind = K::TaxMark,
         .gridCol = kTaxCol,
         .captionSize = 7},
    };
    return d;
}

// The first character of the cell as CP932 holds it in two bytes.
QString firstCharacter(const QString& cell) {
    // Cutting the CP932 bytes at two keeps one double-byte character whole, or two single-byte
    // ones: "ABC" gives "AB".
    return platform::fromCp932(platform::truncateCp932(platform::toCp932(cell), 2));
}

// Draws one cell of a grid row, looked up by gridCol. The caller has set the font's name and
// colour; the branches see to the size themselves, because an earlier cell may have left another
// one. A row too short for gridCol gives an empty text, and nothing is drawn.
void drawCell(platform::Canvas& c, const print::LogicalPage& page, const Band& band, const Column& col,
              const QStringList& row, bool grandTotal) {
    const QString text = row.value(col.gridCol);
    // Either bound being set selects the cell span. The sales list's date is thus centred between
    // 250 and 430, inside its lines at 225 and 455.
    const double left = col.cellLeft || col.cellRight ? col.cellLeft : col.left;
    const double right = col.cellLeft || col.cellRight ? col.cellRight : col.right;
    switch (col.kind) {
    case CellKind::None:
        return;
    case CellKind::Centred:
        c.setFontSize(col.size);
        fittedIn(c, page, band, left, right, text);
        return;
    case CellKind::SlipNumber:
        // Takes the column span, not the cell span; 148 units leave 7 of the 155 between 455 and
        // 610.
        shrunkIn(c, page, band, col.left, col.right, 148, 8, text);
        return;
    case CellKind::Item: {
        if (grandTotal) {
            c.setFontSize(8);
            centredIn(c, page, band, left, right, text);
            return;
        }
        const QString shape = row.value(kShapeCol);
        // The shape is joined on before wrapping, so the cut may fall inside it.
        const QString shown = shape.isEmpty() ? text : text + QStringLiteral(" / ") + shape;
        wrappedIn(c, page, band, {double(kItemLeft), double(col.limit), 8, 6, std::nullopt}, shown);
        return;
    }
    case CellKind::Wrapped: {
        Wrap w{double(col.edge), double(col.limit), 8, 6, std::nullopt};
        if (col.centreOneLine) w.centreSpan = std::make_pair(double(col.left), double(col.right));
        wrappedIn(c, page, band, w, text);
        return;
    }
    case CellKind::Figure:
        c.setFontSize(9);
        figureIn(c, page, band, col.left + print::kFigureGap, col.edge, sheetFigure(text));
        return;
    case CellKind::Ratio: {
        // The text the grid shows; a cell that is no number draws nothing.
        c.setFontSize(9);
        const std::optional<long double> rate = slip::floatFromText(text);
        if (rate && std::isfinite(double(*rate)))
            fittedIn(c, page, band, left, right, slip::percentText(double(*rate)));
        return;
    }
    case CellKind::TaxMark:
        c.setFontSize(6);
        centredIn(c, page, band, left, right, firstCharacter(text));
        return;
    }
}

void drawHeader(platform::Canvas& c, const print::LogicalPage& page, const Design& d, const SheetInput& in,
                int pageNo) {
    // Name and colour are set afresh on each page, because the rows of the page before left the
    // data colour on the font.
    c.font.name = kFace;
    c.font.color = Qt::black;
    c.setFontSize(16);
    print::textCentred(c, page, d.rules.left, d.rules.right, page.y(130), d.title);
    c.setFontSize(10);
    c.textOut(page.x(120), page.y(180),
              QStringLiteral("対象期間　") + in.periodStart.toString(kDateFormat) + QStringLiteral(" ～ ") +
                  in.periodEnd.toString(kDateFormat));
    c.textOut(page.x(3600), page.y(120), QStringLiteral("Page-") + QString::number(pageNo));
    c.textOut(page.x(3600), page.y(180), in.today.toString(kDateFormat));
    c.setFontSize(6);
    c.textOut(page.x(120), page.y(2825), kNote);
}

void drawCaptions(platform::Canvas& c, const print::LogicalPage& page, const Design& d) {
    const Band band{double(kCaptionTop), kRowTop - kCaptionTop};
    for (const Column& col : d.columns) {
        c.setFontSize(col.captionSize);
        centredIn(c, page, band, col.left, col.right, col.caption);
    }
}

bool drawSheet(print::PageSink& sink, const QSize& printable, const Design& design, const SheetInput& in) {
    Design d = design;
    d.rules.corner = in.ini.setting(QStringLiteral("[角丸]="), 0, 10000);
    d.rules.frameWidth = in.ini.setting(QStringLiteral("[枠太さ]="), 0, 1000);
    // The bold rule under the grand total and the person rows.
    if (in.list.fixedRows - 1 < d.rules.rules) d.rules.pageOneBold = in.list.fixedRows - 1;
    const print::LogicalPage page = sheetPage(printable, d.offset);
    const TallyRows& rows = in.list.rows;
    return runSheetPages(sink, sheetRowCount(in.list), kSheetRowsPerPage, INT_MAX,
                         [&](platform::Canvas& c, int pageNo, int first, int count) {
                             drawHeader(c, page, d, in, pageNo);
                             drawSheetRules(c, page, d.rules, pageNo == 1);
                             drawCaptions(c, page, d);
                             // Set after the captions, so that header and captions stay black and
                             // the rows take the ini's colour.
                             c.font.color = in.ini.color(QStringLiteral("[データ文字色]="), 0);
                             for (int k = 0; k < count; ++k) {
                                 // The callback's first counts printed rows from 0 while list rows
                                 // start at 1: page 2 begins with row 1 + 31 + 0 = 32. The index
                                 // stays inside the list because sheetRowCount is at most its size
                                 // less one.
                                 const int r = 1 + first + k;
                                 const Band band{double(kRowTop + kRowPitch * k), kRowPitch};
                                 c.font.name = kFace;
                                 c.setFontSize(8);
                                 for (const Column& col : d.columns)
                                     drawCell(c, page, band, col, rows.at(r), r == 1);
                             }
                         });
}

SheetOutcome printSheet(platform::PrinterWrapper& printer, print::PageSink& sink, QWidget* parent,
                        const Design& design, const SheetInput& input) {
    if (!sheetPrinterStep(printer, parent, sink.isPreview())) return SheetOutcome::Cancelled;
    // The row bands and the data text colour are the sheet's colours.
    if (printer.supportsColor()) printer.setColor(true);
    // Applied again for the colour, and ahead of pageSizePixels, so that the size is read from the
    // printer as the dialog and these settings left it.
    printer.applySettings();
    return drawSheet(sink, printer.pageSizePixels(), design, input) ? SheetOutcome::Printed
                                                                    : SheetOutcome::Refused;
}

} // namespace

// The index of the last filled row is also the count, as row 0 is left out. Scanning from the end
// keeps blank rows between filled ones: in a list of 41 rows with row 34 the last filled, 34 rows
// print on two pages, 31 and 3.
int sheetRowCount(const TallyList& list) {
    int last = 1;
    for (int r = int(list.rows.size()) - 1; r > 1; --r)
        if (!controls::rowIsEmpty(list.rows.at(r))) {
            last = r;
            break;
        }
    // Without a row 1 the result drops to 0, and for an empty list to -1, which runSheetPages
    // takes as no rows: one page with its header, frame and captions.
    return std::min<int>(last, int(list.rows.size()) - 1);
}

bool drawSalesListSheet(print::PageSink& sink, const QSize& printable, const SheetInput& input) {
    return drawSheet(sink, printable, salesListDesign(input), input);
}

bool drawItemTallySheet(print::PageSink& sink, const QSize& printable, const SheetInput& input) {
    return drawSheet(sink, printable, itemTallyDesign(input), input);
}

SheetOutcome printSalesListSheet(platform::PrinterWrapper& printer, print::PageSink& sink,
                                 QWidget* dialogParent, const SheetInput& input) {
    return printSheet(printer, sink, dialogParent, salesListDesign(input), input);
}

SheetOutcome printItemTallySheet(platform::PrinterWrapper& printer, print::PageSink& sink,
                                 QWidget* dialogParent, const SheetInput& input) {
    return printSheet(printer, sink, dialogParent, itemTallyDesign(input), input);
}

} // namespace tallies
