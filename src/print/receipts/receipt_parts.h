#pragma once
// What the receipt and the small receipt draw alike: the amount box with
// its fill, texts in a face, rules, the date line and the breakdown
// figures, which end at a right edge and are condensed rather than run into
// their caption.
#include "platform/canvas.h"
#include "print/print_frame.h"
#include "print/receipts/receipt_layouts.h"

#include <QColor>
#include <QString>

namespace print::receipt_parts {

// The printer step of a receipt run on its choice file: the dialog unless
// the request skips it, the choice written back after the dialog unless
// the request keeps the file; a file that cannot be written ends a printer
// run, not a preview.
PrinterStepOptions receiptPrinterStep(const ReceiptRequest& request, const PageSink& sink,
                                      const QString& choiceFile);

enum class BoxFill { White, Picture, Hatch };
// The customer copy: the picture when it is named, found and no hatch is
// asked for; else the hatch; else white.
BoxFill copyFill(const ReceiptLook& look);
// The stub: white when asked for or when the named picture is missing;
// else as the customer copy.
BoxFill stubFill(const ReceiptLook& look);

// Fills and frames the box (LU corners) with the current pen, then turns
// the brush white: solid after a picture (released), a white hatch after a
// hatch (texts then show it through), the colour alone after a white fill.
// A picture that could not be loaded fills white.
void drawAmountBox(platform::Canvas& canvas, const LogicalPage& page, const ReceiptLook& look, BoxFill fill,
                   double x1, double y1, double x2, double y2);

void setFont(platform::Canvas& canvas, const QString& face, int size, const QColor& colour);
void textAt(platform::Canvas& canvas, const LogicalPage& page, double x, double y, const QString& text);
void ruleAt(platform::Canvas& canvas, const LogicalPage& page, const QColor& colour, int width,
            platform::PenStyle style, double x1, double x2, double y);

// "№ " at (x, y) in colour, the number 100 further in black, "ＭＳ 明朝"
// 11, and the dotted rule under both, 450 long.
void drawNumberBlock(platform::Canvas& canvas, const LogicalPage& page, const QColor& colour,
                     const QString& number, double x, double y);
// "但し" at (x, y) in colour, the proviso 180 further in "ＭＳ Ｐ明朝" 11
// (shrunk to fitLU when given), and the solid rule under both.
void drawProvisoLine(platform::Canvas& canvas, const LogicalPage& page, const QColor& colour,
                     const QString& proviso, double x, double y, int ruleWidth, double fitLU = 0);

// Where the parts of a date line stand (LU): the era name, the 年 月 日
// labels, the closing phrase, the year or the era year, the month and the
// day by their number of digits.
struct DateLineX {
    double era, nen, tuki, hi, phrase, year, eraYear, month2, month1, day2, day1;
};
// Labels in colour, digits in black, "ＭＳ 明朝" 11; no digits without a date.
void drawDateLine(platform::Canvas& canvas, const LogicalPage& page, const ReceiptLook& look,
                  const ReceiptValue& value, const DateLineX& x, double y, const QColor& colour);

// A figure whose measured part ends at device x right, condensed by the
// one fitting rule when it would reach left of left; the font as it was
// afterwards.
void figureEndingAt(platform::Canvas& canvas, int left, int right, int y, const QString& text,
                    const QString& measured);

// The breakdown figures in "ＭＳ Ｐ明朝" 10, black, ending at rightLU, kept
// right of leftPx: the net amount on yNet, the tax (or "非課税") on yTax.
// A taxable net or tax of 0 is left out unless the tax always shows.
void drawBreakdownFigures(platform::Canvas& canvas, const LogicalPage& page, const ReceiptValue& value,
                          double rightLU, int leftPx, double yNet, double yTax, bool taxAlways);

} // namespace print::receipt_parts
