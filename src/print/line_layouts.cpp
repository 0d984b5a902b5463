/*
 * Draws slips of 24 or 36 lines, one to an A4 page, and runs the whole print. printLineLayout
 * picks the SlipBodyLayout, settles the printer, plans the slips and lets runLayoutSlips draw them
 * through drawLineSlip. drawSlipHeadAndBody draws the head from the slip origin, shifts the origin
 * by the margin file and gathers what the body needs in a Body. From there the order counts: grid,
 * captions and boxes, rows, and then the totals, which need the last row that drawRows returns.
 */
#include "print/line_layout.h"

#include "platform/canvas.h"
#include "platform/folders.h"
#include "print/layout_job.h"
#include "print/page_sink.h"
#include "print/slip_layout.h"
#include "slip/rows_tax.h"

#include <stdexcept>

namespace print {
namespace {

// The defaults of SlipBodyLayout already describe the 24-line slip, so just the margin file is
// filled in. A changed default therefore changes this layout, and the 36-line one wherever that
// does not set its own value.
SlipBodyLayout makeLayout24() {
    SlipBodyLayout l;
    l.marginFile = QStringLiteral("24GYO_YOHAKU.ixi");
    l.marginKey = QStringLiteral("[24行伝票余白調整値]=");
    return l;
}

SlipBodyLayout makeLayout36() {
    SlipBodyLayout l;
    l.rowsPerSlip = 36;
    // 36 rows of 80 take the same 2880 units as 24 rows of 120, so both grids end at 850 + 120 +
    // 2880 = 3850, and the default bankY of 3860 fits both.
    l.rowPitch = 80;
    l.minDataFontSize = 6;
    l.wrapTop1 = 7;
    l.wrapTop2 = 42;
    l.dottedInnerRows = true;
    l.rateRowNeedsTax10 = false;
    l.rateRowLineEveryKind = true;
    l.titleRateSuffix = false;
    l.marginFile = QStringLiteral("36GYO_YOHAKU.ixi");
    l.marginKey = QStringLiteral("[36行伝票余白調整値]=");
    return l;
}

// What one body draws from.
struct Body {
    // The references must outlive the Body, which lives for one drawSlipHeadAndBody call.
    platform::Canvas& canvas;
    const LogicalPage& page; // yBase is the body origin
    const PrintIni& ini;
    const SlipRun& run;
    const SlipSnapshot& slip;
    const SlipJob& job;
    const SlipBodyLayout& layout;
    int kind;
    QColor colour;
    int shapeW;   // LU
    int shapeWpx; // device pixels
};

bool lastRowSetApart(const Body& b) {
    return b.slip.keigen && (!b.layout.rateRowNeedsTax10 || b.slip.totals.TAX10 != 0);
}

TableGrid tableGrid(const Body& b) {
    const SlipBodyLayout& l = b.layout;
    TableGrid grid;
    grid.top = l.gridTop;
    grid.rows = l.rowsPerSlip;
    grid.pitch = l.rowPitch;
    grid.corner = b.run.corner;
    grid.frameWidth = b.run.frameWidth;
    // Without dotted rows both fields keep the defaults of TableGrid.
    if (l.dottedInnerRows) {
        grid.innerRuleWidth = 1;
        grid.innerRulesDotted = true;
    }
    grid.lastRowOpen = lastRowSetApart(b);
    grid.receipt = b.kind == kJuryou;
    grid.shapeColumn = b.shapeWpx != 0;
    grid.shapeW = b.shapeW;
    grid.shapeWpx = b.shapeWpx;
    return grid;
}

void drawGrid(const Body& b, const TableGrid& grid) {
    platform::Canvas& c = b.canvas;
    drawTableRules(c, b.page, grid);
    // The line over a last row set apart runs across the stamp column too.
    if (grid.lastRowOpen) {
        if (b.layout.rateRowLineEveryKind) {
            // Set outright, because the dotted pen of the row rules may still be the current one.
            c.pen.width = b.run.frameWidth;
            c.pen.style = platform::PenStyle::Solid;
            hLine(c, b.page, 250, 2700, grid.ruleY(grid.rows - 1));
        } else if (grid.receipt) {
            // Takes the pen as drawTableRules leaves it, so nothing that changes the pen may come
            // between the two.
            hLine(c, b.page, 250, 2700, grid.ruleY(grid.rows - 1));
        }
    }
    drawTableColumns(c, b.page, grid);
}

// Draws the table captions and, except on the receipt, the total boxes below the grid. The boxes
// come in pairs, a narrow one for the caption and a wide one for the figure that drawTotals adds
// later.
void drawCaptionsAndBoxes(const Body& b, const TableGrid& grid) {
    platform::Canvas& c = b.canvas;
    const LogicalPage& page = b.page;
    const PrintIni& ini = b.ini;
    const SlipBodyLayout& l = b.layout;

    drawTableCaptions(c, page, ini, grid, b.colour);
    if (grid.receipt) return;

    c.pen.width = b.run.frameWidth;
    const int top = l.gridBottom();
    const auto box = [&](int x1, int x2) { roundRect(c, page, b.run.corner, x1, top, x2, top + 120); };
    const auto label = [&](int x, const char16_t* upper, const char16_t* lower) {
        c.textOut(page.x(x), page.y(top + 8), QString::fromUtf16(upper));
        c.textOut(page.x(x), page.y(top + 58), QString::fromUtf16(lower));
    };
    // A tax-free slip of a kind below kIrai has just a total, so it gets the rightmost pair alone;
    // kinds from kIrai on keep the three pairs.
    const bool oneBox = b.slip.taxMode == slip::kHikazeiMode && b.kind < kIrai;
    if (!oneBox) {
        box(1340, 1440);
        box(1440, 1790);
        box(1790, 1890);
        box(1890, 2240);
    }
    box(2240, 2340);
    box(2340, 2700);
    if (oneBox) {
        label(2260, u"合", u"計");
        return;
    }
    label(1360, u"税", u"抜");
    if (b.slip.taxMode == slip::kUtizei && ini.isOne(QStringLiteral("[内税表示]=")))
        label(1810, u"内", u"税");
    else
        label(1810, u"税", u"額");
    if (ini.isOne(QStringLiteral("[合計印刷]=")))
        label(2260, u"合", u"計");
    else
        label(2260, u"税", u"込");
}

// The rows of the slip's group; the last grid row drawn.
int drawRows(const Body& b) {
    const SlipBodyLayout& l = b.layout;
    const int gridLast = b.slip.rows.rowCount() - 1;
    b.canvas.font.color = dataColour(b.ini);
    TableRow row;
    row.pitch = l.rowPitch;
    row.minSize = l.minDataFontSize;
    row.wrapTop1 = l.wrapTop1;
    row.wrapTop2 = l.wrapTop2;
    row.shapeW = b.shapeW;
    row.shapeWpx = b.shapeWpx;
    // Starts one before the first row, so a slip without a row in the grid returns rowStart - 1
    // and drawTotals gets an empty range.
    int last = b.job.rowStart - 1;
    // Stops at a full page or at the end of the table: rowStart 25 with 24 rows per slip and a
    // grid ending at row 30 draws rows 25 to 30 and returns 30.
    for (int i = 0; i < l.rowsPerSlip && b.job.rowStart + i <= gridLast; ++i) {
        last = b.job.rowStart + i;
        row.top = l.firstRowTop() + double(i) * l.rowPitch;
        drawTableRow(b.canvas, b.page, b.ini, b.slip, b.kind, last, row);
    }
    return last;
}

// Sums the rows of this page alone, from rowStart to the row drawRows returned, in the amount
// column of the kind. pageTotals turns that sum and the slip into the three box texts.
void drawTotals(const Body& b, int lastRow) {
    platform::Canvas& c = b.canvas;
    const SlipSnapshot& snap = b.slip;
    const slip::RowsTax rows = slip::rowsTax(snap.rows, b.job.rowStart, lastRow, snap.rateIndex, snap.taxMode,
                                             snap.hasuu, amountColumn(b.kind));
    const TotalTexts t = pageTotals(snap, b.ini, b.kind, rows);
    dataNumberFont(c, b.ini, 12);
    c.font.color = dataColour(b.ini);
    // Each figure stays inside its box, right of the box's caption.
    const int lefts[] = {1440, 1890, 2340};
    // Each value lies 30 units inside the right edge of its box, 1790, 2240 and 2700. The edges
    // are plain numbers in drawCaptionsAndBoxes, so both places have to change together.
    const int rights[] = {1760, 2210, 2670};
    const int y = b.page.y(b.layout.gridBottom() + 30);
    for (int i = 0; i < 3; ++i)
        figureRight(c, b.page, lefts[i] + kFigureGap, rights[i], y, t.box[i]);
}

} // namespace

LogicalPage a4SlipPage(const QSize& pageSize, const PrintIni& ini) {
    LogicalPage page = makeLogicalPage(pageSize, kLogicalHeightA4);
    // The settings are in millimetres and are converted by the page itself, so makeLogicalPage has
    // to come first.
    page.xBase = page.mmX(ini.number(QStringLiteral("[24/36xBase]="), 0, -1000, 1000));
    page.yBase = page.mmY(ini.number(QStringLiteral("[24/36yBase]="), 0, -1000, 1000));
    return page;
}

const SlipBodyLayout& slipBodyLayout24() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const SlipBodyLayout layout = makeLayout24();
    return layout;
}

const SlipBodyLayout& slipBodyLayout36() {
    static const SlipBodyLayout layout = makeLayout36();
    return layout;
}

void drawSlipHeadAndBody(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                         const SlipRun& run, const SlipSnapshot& slip, const SlipJob& job,
                         const SlipBodyLayout& layout, const QString& settingsFolder) {
    const int kind = job.kind.digitValue();
    HeaderParams head;
    head.labelSize = 10;
    head.rateSuffix = layout.titleRateSuffix;
    drawSlipHeader(canvas, page, ini, run, slip, job, head);

    // Works on a copy, so the margin file moves the body while the head and the punch line stay at
    // the slip origin.
    LogicalPage body = page;
    if (!layout.marginFile.isEmpty())
        body.yBase = bodyShift(page, settingsFolder, layout.marginFile, layout.marginKey);
    drawKindPhrase(canvas, body, ini, kind, slip, layout.phraseY);

    const Body b{canvas,
                 body,
                 ini,
                 run,
                 slip,
                 job,
                 layout,
                 kind,
                 kindColour(ini, kind),
                 run.shapeWidth(),
                 run.shapeWidthPx(body)};
    const TableGrid grid = tableGrid(b);
    drawGrid(b, grid);
    drawCaptionsAndBoxes(b, grid);
    const int lastRow = drawRows(b);
    // This is the pen the header promises to the caller, so drawing added after this point has to
    // leave it as it is.
    canvas.pen.width = 1;
    canvas.pen.style = platform::PenStyle::Dot;
    if (pricedKind(kind)) drawTotals(b, lastRow);

    if (kind == kSeikyuu || kind == kHikae) {
        // The rows and totals before this use the data colour, so the kind's colour has to be set
        // again.
        canvas.font.color = b.colour;
        drawBankLines(canvas, body, ini, run.accounts, 250, layout.bankY);
    }
}

void drawLineSlip(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini, const SlipRun& run,
                  const SlipSnapshot& slip, const SlipJob& job, const SlipBodyLayout& layout,
                  const QString& settingsFolder) {
    drawSlipHeadAndBody(canvas, page, ini, run, slip, job, layout, settingsFolder);
    // Placed from page and not from the shifted body, so the mark stays at half the page height
    // whatever the margin file says.
    drawPunchLine(canvas, page, ini, page.pageHeight / 2, QStringLiteral("[パンチ穴位置3]="));
}

LayoutResult printLineLayout(platform::PrinterWrapper& printer, PageSink& sink, const LayoutRequest& request,
                             int rows) {
    // A row count other than 36 gives the 24-line layout.
    const SlipBodyLayout& layout = rows == 36 ? slipBodyLayout36() : slipBodyLayout24();
    const SlipSnapshot& slip = request.slip;
    const PrintIni ini =
        PrintIni::load(platform::withTrailingSlash(request.settingsFolder) + QStringLiteral("PRINT.ixi"));

    PrinterStepOptions step;
    // Both line counts and Form No. 2 name the same choice file, so they share one stored printer
    // choice.
    step.choiceFile = kPrint24File;
    step.startOrientation = platform::PageOrientation::Portrait;
    // A result here means the run is over, cancelled or failed, before a slip is planned or drawn.
    if (const auto ended = layoutPrinterStep(printer, sink, request, step)) return *ended;

    const LogicalPage page = a4SlipPage(printer.pageSizePixels(), ini);
    const SlipRun run = readSlipRun(ini);

    SequenceParams params;
    params.kindCodes = slip.kindCodes();
    params.rowsPerSlip = layout.rowsPerSlip;
    params.slipsPerPage = 1;
    params.lastRow = slip.lastRow;
    params.gridLastRow = slip.rows.rowCount() - 1;
    // The lambda refers to locals of this function, so the drawing has to be finished when
    // runLayoutSlips returns.
    return runLayoutSlips(sink, slip, planSlips(params), layout.rowsPerSlip,
                          [&](platform::Canvas& canvas, const SlipJob& job) {
                              drawLineSlip(canvas, page, ini, run, slip, job, layout, request.settingsFolder);
                          });
}

} // namespace print
