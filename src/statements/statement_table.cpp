// The statement's detail table: the ruled frame with its caption row and
// 31 rows on page 1 or 41 on the later pages, filled from the statement's
// rows (lines, each slip's tax row and its total row).
#include "platform/canvas.h"
#include "slip/rows_tax.h"
#include "statements/statement_layout.h"

#include <stdexcept>

namespace statements::layout {
namespace {

using print::LogicalPage;
using print::truncInt;

// Both kinds of page end exactly on kBottom. On page 1 the first row starts at 1310 + 100 = 1410,
// and 1410 + 31 * 80 = 3890; on a later page it starts at 510 + 100 = 610, and 610 + 41 * 80 =
// 3890. Pitch, tops, caption height and row counts must change together, or the last row misses
// the frame.
constexpr int kPitch = 80; // LU per row
constexpr double kBottom = 3890;
const QString kTotalLabel = QStringLiteral("伝票小計");

// A quantity or price cell as printed; a cell that is no number stays
// empty, as a date that is none does.
QString figureOf(const QString& cell, int decimals) {
    try {
        return print::formatCellNumber(cell, decimals);
    } catch (const std::invalid_argument&) {
        return QString();
    }
}

void drawRules(platform::Canvas& c, const StatementRun& run, const StatementSheet& sheet,
               const LogicalPage& at, double top, int rows, double firstRow, const QColor& colour) {
    c.pen = platform::CanvasPen{colour, run.frameWidth, platform::PenStyle::Solid};
    print::roundRect(c, at, run.corner, 180, top, 2770, kBottom);
    for (int i = 0; i < rows; ++i) {
        if (i == 1) c.pen = platform::CanvasPen{colour, 1, platform::PenStyle::Dot};
        print::hLine(c, at, 180, 2770, firstRow + kPitch * i);
    }
    if (run.shapePx != 0 && sheet.shapeShown) {
        c.pen = platform::CanvasPen{colour, 1, platform::PenStyle::Dot};
        // The shape column is measured in pixels, so its width comes off after 1720 LU is scaled,
        // and the sum is truncated once at the end.
        print::vLine(c, at, truncInt(1720 * (long double)at.xScale + at.xBase - run.shapePx), top, kBottom);
    }
    c.pen = platform::CanvasPen{colour, 2, platform::PenStyle::Solid};
    for (const int x : {330, 560, 1720, 1954, 2110, 2440})
        print::vLine(c, at, at.x(x), top, kBottom);
}

void drawCaptions(platform::Canvas& c, const print::PrintIni& ini, const StatementRun& run,
                  const LogicalPage& at, double top, const QColor& colour) {
    c.font.color = colour;
    applyFace(c, fixedFace(ini));
    c.setFontSize(10);
    const int y = rowTextY(c, at, top, 100);
    print::textCentred(c, at, 180, 330, y, QStringLiteral("日付"));
    print::textCentred(c, at, 330, 550, y, QStringLiteral("伝票№"));
    const QString itemKey = QStringLiteral("[品名の変更]=");
    if (run.shapePx != 0) {
        const long double xs = at.xScale;
        const QString item = ini.textOr(itemKey, QStringLiteral("品　　 　　　名"));
        // Centres the caption between 630 LU and the left edge of the shape column. With xs 0.5,
        // shapePx 145 and a text 100 wide: (545 - 145 - 100) / 2 = 150, plus 315, gives 465 pixels
        // from xBase.
        c.textOut(truncInt((1090 * xs - run.shapePx - c.textWidth(item)) / 2 + 630 * xs + at.xBase), y, item);
        const QString shape = ini.textOr(QStringLiteral("[形状]="), QStringLiteral("形状・寸法"));
        // Dividing by 2.0L keeps a half pixel until the final truncation.
        c.textOut(truncInt((run.shapePx - c.textWidth(shape)) / 2.0L + 1720 * xs - run.shapePx + at.xBase), y,
                  shape);
    } else {
        print::textCentred(c, at, 630, 1720, y, ini.textOr(itemKey, QStringLiteral("品　　  　　　　　名")));
    }
    print::textCentred(c, at, 1720, 1954, y, ini.textOr(QStringLiteral("[数量]="), QStringLiteral("数 量")));
    print::textCentred(c, at, 1954, 2110, y, ini.textOr(QStringLiteral("[単位]="), QStringLiteral("単位")));
    print::textCentred(c, at, 2110, 2440, y, ini.textOr(QStringLiteral("[単価]="), QStringLiteral("単　価")));
    print::textCentred(c, at, 2440, 2770, y, ini.textOr(QStringLiteral("[金額]="), QStringLiteral("金　額")));
}

// The data font of figures or of texts.
void numberFont(platform::Canvas& c, const StatementRun& run) {
    applyFace(c, run.numberFace);
    c.setFontSize(run.numberSize);
}

void textFont(platform::Canvas& c, const StatementRun& run) {
    applyFace(c, run.textFace);
    c.setFontSize(run.textSize);
}

void drawRow(platform::Canvas& c, const StatementRun& run, const StatementSheet& sheet, const LogicalPage& at,
             const StatementRow& row, double top) {
    const auto& cell = row.cells;
    // Measures the text in the canvas's current font, so it must be called after the font is set
    // and fitToWidth has run; earlier, it would centre the text for a different size.
    const auto centredY = [&](const QString& text) {
        return at.y(top + print::rowCentre(at, c.textHeight(text), kPitch));
    };

    c.font.name = print::kPGothic;
    if (!cell[kDate].isEmpty()) {
        numberFont(c, run);
        const QString date = tableDate(cell[kDate]);
        print::fitToWidth(c, date, at.w(137));
        if (!date.isEmpty()) print::textCentred(c, at, 185, 325, centredY(date), date);
    }
    // Fitting the date works on the canvas font, so face and size are set again here; otherwise a
    // long date would change how the slip number prints.
    numberFont(c, run);
    const QString& number = cell[kSlipNumber];
    print::fitToWidth(c, number, at.w(210));
    if (!number.isEmpty()) print::textCentred(c, at, 335, 545, centredY(number), number);

    applyFace(c, run.textFace);
    const bool shapeShown = run.shapePx > 0 && sheet.shapeShown;
    print::ColumnFit item;
    item.left = 560;
    // A row with no shape text lets its item name run on to the quantity rule: 1720 - 560 = 1160.
    // With a shape text and a shapeLU of 300, the name gets 860.
    item.width = !cell[kShape].isEmpty() && sheet.shapeShown ? 1720 - run.shapeLU - 560 : 1160;
    item.rowTop = top;
    item.shrinkMargin = 20;
    item.startSize = run.textSize;
    item.minSize = 6;
    item.rowPitch = kPitch;
    item.wrapTop1 = 7;
    item.wrapTop2 = 42;
    item.fitSecondLine = true;
    // The slip total's label is drawn on paper and in the preview alike.
    if (!cell[kItem].isEmpty()) print::drawColumnFit(c, at, cell[kItem], item);
    if (shapeShown && !cell[kShape].isEmpty()) {
        // Shares the item's row, sizes and wrapping. Its place and width are given in pixels
        // instead, so that it meets the divider drawn by drawRules.
        print::ColumnFit shape = item;
        shape.left = 1720;
        shape.leftShiftPx = run.shapePx;
        shape.width = 0;
        shape.widthPx = run.shapePx;
        shape.indent = false;
        print::drawColumnFit(c, at, cell[kShape], shape);
    }

    numberFont(c, run);
    // Negative quantities end where the others do, clear of the rule.
    const QString qty = figureOf(cell[kQuantity], 3);
    print::figureRight(c, at, 1720 + print::kFigureGap, 1940, centredY(qty), qty);

    const bool total = row.kind == RowKind::SlipTotal;
    // Only the label and the amount of a total row take the total colour. It is set back to
    // dataColour before the price and again after the amount, because the next row starts with
    // whatever colour this one leaves.
    if (total) c.font.color = run.totalColour;
    textFont(c, run);
    if (total) {
        // The label takes the place of the unit and spreads over the price column, from 2100 to
        // 2450, less a gap at both ends.
        print::fitToWidth(c, kTotalLabel, at.w(2450 - 2100 - 2 * print::kFigureGap));
        print::textCentred(c, at, 2100, 2450, centredY(kTotalLabel), kTotalLabel);
    } else if (!cell[kUnit].isEmpty()) {
        print::fitToWidth(c, cell[kUnit], at.w(140));
        print::textCentred(c, at, 1954, 2100, centredY(cell[kUnit]), cell[kUnit]);
    }

    c.font.color = run.dataColour;
    numberFont(c, run);
    const QString price = figureOf(cell[kPrice], 2);
    print::figureRight(c, at, 2110 + print::kFigureGap, 2420, centredY(price), price);
    if (!cell[kAmount].isEmpty()) {
        // A cell that yields no amount prints nothing, while a total row still keeps its label.
        if (const std::optional<slip::Money> amount = slip::amountOfCell(cell[kAmount])) {
            if (total) c.font.color = run.totalColour;
            const QString text = print::formatLineAmount(*amount);
            print::figureRight(c, at, 2440 + print::kFigureGap, 2750, centredY(text), text);
            c.font.color = run.dataColour;
        }
    }
}

} // namespace

void drawTable(platform::Canvas& c, const print::PrintIni& ini, const StatementRun& run,
               const StatementSheet& sheet, const StatementPage& page, const LogicalPage& at,
               const QColor& colour) {
    const bool first = page.number == 1;
    const double top = first ? 1310 : 510;
    const double firstRow = top + 100;
    drawRules(c, run, sheet, at, top, page.rows, firstRow, colour);
    drawCaptions(c, ini, run, at, top, colour);

    c.pen.width = run.frameWidth;
    // drawCaptions leaves the font in the rule colour, and drawRow expects dataColour on entry.
    c.font.color = run.dataColour;
    c.setFontSize(11);
    const QVector<StatementRow>& rows = sheet.statement.rows;
    for (int i = 0; i < page.rows; ++i) {
        // page.firstRow counts from 1, hence rows[r - 1]. With 10 statement rows on page 1, r
        // reaches 11 at i = 10 and the loop stops; the other 21 rows stay ruled but empty.
        const int r = page.firstRow + i;
        if (r > rows.size()) break;
        drawRow(c, run, sheet, at, rows[r - 1], firstRow + kPitch * i);
    }
}

} // namespace statements::layout
