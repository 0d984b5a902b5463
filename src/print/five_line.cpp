/*
 * Draws one slip of up to five rows at the origin its page carries; the punch marks and the tear
 * line are separate calls. drawFiveLineSlip gathers the inputs, the derived widths and the stamp
 * shift in one Slip, which the header, frame, rows and totals then read. Colours and pens are set
 * on the shared canvas along the way, so a step that moves must bring its own settings.
 */
#include "print/five_line.h"

#include "platform/canvas.h"
#include "print/slip_blocks.h"
#include "slip/rows_tax.h"

#include <stdexcept>
#include <utility>

namespace print {
namespace {

void roundRect(platform::Canvas& canvas, const LogicalPage& page, const SheetRun& run, double x1, double y1,
               double x2, double y2) {
    print::roundRect(canvas, page, run.corner, x1, y1, x2, y2);
}

// Everything one slip draws from; the header and the table share it.
struct Slip {
    platform::Canvas& canvas;
    const LogicalPage& page;
    const PrintIni& ini;
    const SheetRun& run;
    const SlipSnapshot& slip;
    const SlipJob& job;
    int kind;
    QColor colour;
    bool lower;
    int sizeW;   // shape-and-size column width, LU
    int sizeWpx; // the same in device pixels
    // 120 when the A5 box is ticked and a kSeikyuu or kHikae slip has a bank or holder name, else
    // 0. It lifts the two stamp boxes from 1710-1910 to 1590-1790 and ends the dotted box at 1790
    // too, which leaves room for the bank lines at 1805.
    int stampShift;
};

void drawHeader(const Slip& s) {
    HeaderParams params;
    params.labelSize = s.lower ? 10 : 11;
    drawSlipHeader(s.canvas, s.page, s.ini, s.run, s.slip, s.job, params);
    drawKindPhrase(s.canvas, s.page, s.ini, s.kind, s.slip, 770);
}

// True when one total box is enough: non-taxable mode and kind 1 to 5. The labels and the outlines
// both ask this, so they stay in step.
bool nonTaxableOneBox(const Slip& s) {
    return s.slip.taxMode == slip::kHikazeiMode && s.kind >= 1 && s.kind <= 5;
}

void drawTableFrame(const Slip& s) {
    platform::Canvas& c = s.canvas;
    const LogicalPage& page = s.page;
    const PrintIni& ini = s.ini;
    const bool receipt = s.kind == kJuryou;

    TableGrid grid;
    grid.top = 830;
    grid.rows = 5;
    grid.corner = s.run.corner;
    grid.frameWidth = s.run.frameWidth;
    grid.receipt = receipt;
    grid.shapeColumn = s.sizeW > 0;
    grid.shapeW = s.sizeW;
    grid.shapeWpx = s.sizeWpx;
    drawTableRules(c, page, grid);
    drawTableColumns(c, page, grid);
    drawTableCaptions(c, page, ini, grid, s.colour);

    if (!receipt) {
        const auto label = [&](int y, const QString& text) { textRight(c, page, 2320, page.y(y), text); };
        if (nonTaxableOneBox(s)) {
            label(1590, QStringLiteral("合計金額"));
        } else {
            label(1590, QStringLiteral("税抜合計"));
            label(1710, s.slip.taxMode == slip::kUtizei && ini.isOne(QStringLiteral("[内税表示]="))
                            ? QStringLiteral("内税額")
                            : QStringLiteral("消費税額"));
            label(1830, QStringLiteral("税込合計"));
        }
    }

    c.font.color = dataColour(ini);
    c.pen.width = s.run.frameWidth;
    if (!receipt) {
        roundRect(c, page, s.run, 2340, 1550, 2700, 1670);
        if (!nonTaxableOneBox(s)) {
            roundRect(c, page, s.run, 2340, 1670, 2700, 1790);
            roundRect(c, page, s.run, 2340, 1790, 2700, 1910);
        }
    }
    c.pen.width = 2;
    roundRect(c, page, s.run, 1380, 1710 - s.stampShift, 1580, 1910 - s.stampShift);
    roundRect(c, page, s.run, 1620, 1710 - s.stampShift, 1820, 1910 - s.stampShift);
}

// Draws the rows of the slip's group.
void drawRows(const Slip& s) {
    // The last group may be short: with 7 grid rows and rowStart 5 the loop draws rows 5 and 6 at
    // 950 and 1070, then stops. The frame is still ruled for five rows.
    const int gridLast = s.slip.rows.rowCount() - 1;
    TableRow row;
    row.shapeW = s.sizeW;
    row.shapeWpx = s.sizeWpx;
    for (int i = 0; i < 5 && s.job.rowStart + i <= gridLast; ++i) {
        row.top = 950 + 120 * i;
        drawTableRow(s.canvas, s.page, s.ini, s.slip, s.kind, s.job.rowStart + i, row);
    }
}

// pageTotals is given the tax of the same five-row group that drawRows prints. The swap brings the
// third figure up to the first box, the one still outlined on a non-taxable slip of kind 1 to 5.
// On the lower slip a triangle zero is blanked only while the group's total is negative, with or
// without the yen mark before it.
TotalTexts totalTexts(const Slip& s) {
    const SlipSnapshot& snap = s.slip;
    const slip::RowsTax rows = slip::rowsTax(snap.rows, s.job.rowStart, s.job.rowStart + 4, snap.rateIndex,
                                             snap.taxMode, snap.hasuu, amountColumn(s.kind));
    TotalTexts t = pageTotals(snap, s.ini, s.kind, rows);
    // The boxes stand one under the other: a non-taxable slip has one.
    if (snap.taxMode == slip::kHikazeiMode) std::swap(t.box[0], t.box[2]);
    // The lower slip of a sheet leaves a zero return figure out.
    if (s.lower && rows.total < 0 && s.kind != kHatyuu)
        for (QString& box : t.box)
            if (box == kTriangle + QLatin1Char('0') || box == kYen + kTriangle + QLatin1Char('0'))
                box.clear();
    return t;
}

void drawTotals(const Slip& s) {
    platform::Canvas& c = s.canvas;
    const TotalTexts t = totalTexts(s);
    // Each figure starts 30 units below the top of its box: 1550, 1670 and 1790.
    const int ys[] = {1580, 1700, 1820};
    dataNumberFont(c, s.ini, 12);
    c.font.color = dataColour(s.ini);
    for (int b = 0; b < 3; ++b)
        figureRight(c, s.page, 2340 + kFigureGap, 2670, s.page.y(ys[b]), t.box[b]);
}

} // namespace

SheetRun readSheetRun(const PrintIni& ini) {
    SheetRun run;
    static_cast<SlipRun&>(run) = readSlipRun(ini);
    run.a5Mode = ini.isOne(QStringLiteral("[A5縦]=")) || ini.isOne(QStringLiteral("[A5横]="));
    run.a5Ticked = run.a5Mode;
    return run;
}

void drawFiveLineSlip(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                      const SheetRun& run, const SlipSnapshot& slip, const SlipJob& job) {
    const int kind = job.kind.digitValue();
    const bool banked = kind == kSeikyuu || kind == kHikae;
    const bool bankNamed = !run.accounts.bank.isEmpty() || !run.accounts.holder.isEmpty();
    const Slip s{canvas,
                 page,
                 ini,
                 run,
                 slip,
                 job,
                 kind,
                 kindColour(ini, kind),
                 job.position == 1,
                 run.shapeWidth(),
                 run.shapeWidthPx(page),
                 run.a5Ticked && banked && bankNamed ? 120 : 0};

    drawHeader(s);
    drawTableFrame(s);
    drawRows(s);

    canvas.pen.width = 1;
    canvas.pen.style = platform::PenStyle::Dot;
    roundRect(canvas, page, run, 250, 1580, 1300, 1910 - s.stampShift);

    if (kind != kJuryou && kind != kIrai) drawTotals(s);

    if (banked) {
        canvas.font.color = s.colour;
        drawBankLines(canvas, page, ini, run.accounts, 260, run.a5Ticked ? 1805 : 1920);
    }
}

void drawPunchMark(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                   const SheetRun& run, int position) {
    // In A5 mode the mark stands at half the page height, on an A4 sheet at a quarter. With a
    // height of 7016 the A4 marks come to 1754 for the upper slip and 5262 for the lower.
    if (position == 0)
        drawPunchLine(canvas, page, ini, run.a5Mode ? page.pageHeight / 2 : page.pageHeight / 4,
                      QStringLiteral("[パンチ穴位置]="));
    else
        drawPunchLine(canvas, page, ini, truncInt(page.pageHeight * 3.0L / 4),
                      QStringLiteral("[パンチ穴位置2]="));
}

void drawTearLine(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini) {
    canvas.pen = platform::CanvasPen{Qt::black, 1, platform::PenStyle::Dot};
    const int tearY = page.mmY(ini.decimal(QStringLiteral("[切取位置]="), 0, -1000, 1000));
    // Taken from the scale and not from page.y, so the slip's origin does not move the line up or
    // down; 2033 is half of the 4066-unit A4 height.
    const int y = truncInt(page.yScale * 2033.0L + tearY);
    canvas.moveTo(page.x(0), y);
    canvas.lineTo(page.x(200), y);
    canvas.moveTo(page.x(2678), y);
    canvas.lineTo(page.x(2878), y);
}

} // namespace print
