#include "tallies/tally_sheets.h"

#include "platform/canvas.h"
#include "platform/printer_wrapper.h"
#include "platform/text_codec.h"
#include "print/page_sink.h"
#include "print/slip_blocks.h"
#include "tallies/tally_page.h"

#include <climits>
#include <vector>

namespace tallies {
namespace {

const QString kFace = QStringLiteral("ＭＳＰ ゴシック");
const QString kNote = QStringLiteral(
    "※明細金額は[ 税抜金額 ]但し[ 内税 ]の場合は[ 税込金額 ]です。総合計の金額は[ 税抜金額 ]　　[ 税区分 ]： "
    "外：外税　内：内税　一：一括課税　非：非課税");
const QString kDateFormat = QStringLiteral("yyyy年 MM月 dd日");
constexpr int kCaptionTop = 250, kRowTop = 330, kRowPitch = 80;

// How a column's cell is drawn.
enum class CellKind {
    None,       // the span carries no text
    Centred,    // at size, centred in the cell span
    SlipNumber, // shrunk from 8 points to the limit, centred in the cell span
    Item,       // item (" / " shape), wrapped; the grand total's label centred in the cell span
    Wrapped,    // wrapped at x; one line centred in the cell span when it is set
    Figure,     // at 9 points, ending at edge
    Ratio,      // the rate and "%" at 9 points, centred in the cell span
    TaxMark,    // the first character at 6 points, centred in the cell span
};

struct Column {
    int left = 0, right = 0; // span, the caption centred in it
    QString caption;
    int captionSize = 9;
    CellKind kind = CellKind::None;
    int gridCol = 0;
    int size = 8;
    // Figure: the right edge; Item and Wrapped: the left edge of the text.
    int edge = 0;
    int limit = 0;
    // Where a centred text goes (the span when 0, 0).
    int cellLeft = 0, cellRight = 0;
};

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

Column figure(int left, int right, const QString& caption, int gridCol, int edge) {
    Column c{left, right, caption};
    c.kind = CellKind::Figure;
    c.gridCol = gridCol;
    c.size = 9;
    c.edge = edge;
    return c;
}

Column wrapped(int left, int right, const QString& caption, int gridCol, int x, int limit, bool centredLine) {
    Column c{left, right, caption};
    c.kind = CellKind::Wrapped;
    c.gridCol = gridCol;
    c.edge = x;
    c.limit = limit;
    if (centredLine) {
        c.cellLeft = left;
        c.cellRight = right;
    }
    return c;
}

Column simple(int left, int right, const QString& caption, CellKind kind, int gridCol, int size,
              int cellLeft = 0, int cellRight = 0) {
    Column c{left, right, caption};
    c.kind = kind;
    c.gridCol = gridCol;
    c.size = size;
    c.cellLeft = cellLeft;
    c.cellRight = cellRight;
    return c;
}

Column item(int left, int right, const QString& caption, int limit, int totalRight) {
    Column c{left, right, caption};
    c.kind = CellKind::Item;
    c.gridCol = kItemCol;
    c.edge = 620;
    c.limit = limit;
    c.cellLeft = 620;
    c.cellRight = totalRight;
    return c;
}

Column taxMark(int left, int right) {
    Column c = simple(left, right, QStringLiteral("税"), CellKind::TaxMark, kTaxCol, 6);
    c.captionSize = 7;
    return c;
}

Design salesListDesign(const SheetInput& in) {
    Design d;
    d.title = QStringLiteral("売 上 一 覧 表");
    d.offset = -70;
    d.rules.right = 4110;
    d.rules.verticals =
        verticalsAt({225, 455, 610, 1450, 1630, 1750, 2000, 2250, 2500, 2750, 3000, 3150, 3330, 3860, 3910});
    const QString rate = in.list.rows.value(0).value(kRateCol);
    d.columns = {
        simple(100, 225, QStringLiteral("№"), CellKind::Centred, kNumberCol, 8),
        simple(225, 455, QStringLiteral("日付"), CellKind::Centred, kDateCol, 8, 250, 430),
        simple(455, 610, QStringLiteral("請求№"), CellKind::SlipNumber, kSlipCol, 8),
        item(610, 1450, itemCaption(in), 825, 1460),
        figure(1450, 1630, mainCaption(in, 5), kQtyCol, 1620),
        wrapped(1630, 1750, mainCaption(in, 6), kUnitCol, 1640, 105, true),
        figure(1750, 2000, mainCaption(in, 7), kPriceCol, 1990),
        figure(2000, 2250, mainCaption(in, 8), kUnitCostCol, 2240),
        figure(2250, 2500, mainCaption(in, 9), kAmountCol, 2490),
        figure(2500, 2750, mainCaption(in, 10), kCostCol, 2740),
        figure(2750, 3000, QStringLiteral("粗　利"), kMarginCol, 2990),
        simple(3000, 3150, rate, CellKind::Ratio, kRateCol, 9),
        simple(3150, 3330, QStringLiteral("code"), CellKind::Centred, kCodeCol, 9),
        wrapped(3330, 3860, QStringLiteral("顧　客　名"), kCustomerCol, 3340, 515, false),
        taxMark(3860, 3910),
        wrapped(3910, 4110, QStringLiteral("担当者"), kPersonCol, 3920, 185, false),
    };
    return d;
}

Design itemTallyDesign(const SheetInput& in) {
    Design d;
    d.title = QStringLiteral("商品別売上集計表");
    d.offset = -28;
    d.rules.right = 4010;
    d.rules.verticals =
        verticalsAt({225, 455, 610, 1700, 1880, 2000, 2250, 2500, 2750, 3000, 3150, 3330, 3960});
    // The rate column shows the rate under the rate's own caption.
    const QString rate = in.list.rows.value(0).value(kRateCol);
    d.columns = {
        simple(100, 225, QStringLiteral("№"), CellKind::Centred, kNumberCol, 8),
        item(610, 1700, itemCaption(in), 1075, 1710),
        figure(1700, 1880, mainCaption(in, 5), kQtyCol, 1870),
        wrapped(1880, 2000, mainCaption(in, 6), kUnitCol, 1890, 105, true),
        figure(2500, 2750, mainCaption(in, 9), kAmountCol, 2740),
        figure(2750, 3000, mainCaption(in, 10), kCostCol, 2990),
        simple(3000, 3150, rate, CellKind::Ratio, kRateCol, 9),
        taxMark(3960, 4010),
    };
    return d;
}

// The first character of the cell as CP932 holds it in two bytes.
QString firstCharacter(const QString& cell) {
    return platform::fromCp932(platform::truncateCp932(platform::toCp932(cell), 2));
}

void drawCell(platform::Canvas& c, const print::LogicalPage& page, const Band& band, const Column& col,
              const QStringList& row, bool grandTotal) {
    const QString text = row.value(col.gridCol);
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
        shrunkIn(c, page, band, col.left, col.right, 148, 8, text);
        return;
    case CellKind::Item: {
        if (grandTotal) {
            c.setFontSize(8);
            centredIn(c, page, band, left, right, text);
            return;
        }
        const QString shape = row.value(kShapeCol);
        const QString shown = shape.isEmpty() ? text : text + QStringLiteral(" / ") + shape;
        wrappedIn(c, page, band, {double(col.edge), double(col.limit), 8, 6, std::nullopt}, shown);
        return;
    }
    case CellKind::Wrapped: {
        Wrap w{double(col.edge), double(col.limit), 8, 6, std::nullopt};
        if (col.cellLeft || col.cellRight) w.centreSpan = std::make_pair(left, right);
        wrappedIn(c, page, band, w, text);
        return;
    }
    case CellKind::Figure:
        c.setFontSize(9);
        figureIn(c, page, band, col.left + print::kFigureGap, col.edge, sheetFigure(text));
        return;
    case CellKind::Ratio:
        c.setFontSize(9);
        if (!text.isEmpty()) fittedIn(c, page, band, left, right, text + QLatin1Char('%'));
        return;
    case CellKind::TaxMark:
        c.setFontSize(6);
        centredIn(c, page, band, left, right, firstCharacter(text));
        return;
    }
}

void drawHeader(platform::Canvas& c, const print::LogicalPage& page, const Design& d, const SheetInput& in,
                int pageNo) {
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
    d.rules.corner = in.ini.number(QStringLiteral("[角丸]="), 30, 0, 10000);
    d.rules.frameWidth = in.ini.number(QStringLiteral("[枠太さ]="), 8, 0, 1000);
    // The bold rule under the grand total and the person rows.
    if (in.list.fixedRows - 1 < d.rules.rules) d.rules.pageOneBold = in.list.fixedRows - 1;
    const print::LogicalPage page = sheetPage(printable, d.offset);
    const TallyRows& rows = in.list.rows;
    return runSheetPages(sink, sheetRowCount(in.list), kSheetRowsPerPage, INT_MAX,
                         [&](platform::Canvas& c, int pageNo, int first, int count) {
                             drawHeader(c, page, d, in, pageNo);
                             drawSheetRules(c, page, d.rules, pageNo == 1);
                             drawCaptions(c, page, d);
                             c.font.color = in.ini.color(QStringLiteral("[データ文字色]="), 0);
                             for (int k = 0; k < count; ++k) {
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
    if (!sheetPrinterStep(printer, parent)) return SheetOutcome::Cancelled;
    return drawSheet(sink, printer.pageSizePixels(), design, input) ? SheetOutcome::Printed
                                                                    : SheetOutcome::Refused;
}

} // namespace

int sheetRowCount(const TallyList& list) {
    int last = 1;
    for (int r = int(list.rows.size()) - 1; r > 1; --r)
        if (!controls::rowIsEmpty(list.rows.at(r))) {
            last = r;
            break;
        }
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
