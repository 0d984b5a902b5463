/*
 * Turns the print settings into a ReceiptLook and supplies the drawing pieces from which a receipt
 * is put together. Positions come in layout units and are converted through the LogicalPage,
 * except in figureEndingAt, which takes device pixels. The pieces share the canvas and mostly
 * leave their font, pen and brush on it, so a caller has to set what it needs before drawing its
 * own text or lines. The look is read once per run and then only passed along, with copyFill and
 * stubFill deriving each box's fill from it.
 */
#include "print/receipts/receipt_parts.h"

#include "platform/dialog_hook.h"
#include "print/company_block.h"
#include "print/logo.h"
#include "print/page_sink.h"
#include "print/slip_blocks.h"

namespace print {

ReceiptLook readReceiptLook(const PrintIni& ini, const QString& settingsFolder) {
    ReceiptLook look;
    look.copyColour = ini.settingColor(QStringLiteral("[領収証色]="));
    look.stubColour = ini.settingColor(QStringLiteral("[領収証控色]="));
    look.corner = ini.setting(QStringLiteral("[角丸]="), 0, 1000);
    look.frameWidth = ini.setting(QStringLiteral("[枠太さ]="), 0, 200);
    const QString picture = ini.text(QStringLiteral("[領収証BMP]="));
    look.pictureNamed = !picture.isEmpty();
    // A picture that could not be looked at is said; the receipt prints
    // as without one.
    const platform::Found<QImage> read = lookLogo(settingsFolder, picture);
    if (read.failed()) platform::showNotice(logoNotice(read.cause()));
    look.pictureFound = read.found();
    look.picture = read.valueOrDefaults(QImage());
    look.crossHatch = ini.isOne(QStringLiteral("[クロス模様]="));
    look.hatchColour = ini.settingColor(QStringLiteral("[模様色]="));
    look.stubPlain = ini.isOne(QStringLiteral("[領収証控え模様なし]="));
    look.era = ini.isOne(QStringLiteral("[年号印刷]="));
    // The setting switches the breakdown off, so it prints unless the value is one.
    look.breakdown = !ini.isOne(QStringLiteral("[RYO_UTIWAKE_NON]="));
    look.dataFace = ini.text(QStringLiteral("[ﾃﾞｰﾀ数値ﾌｫﾝﾄFONT]="));
    look.dataColour = dataColour(ini);
    look.company = readCompanyTexts(ini);
    return look;
}

namespace receipt_parts {

// Unlike layoutPrinterStep, this follows noPrnDialog in the preview too and does not look at
// followUp.
PrinterStepOptions receiptPrinterStep(const ReceiptRequest& request, const PageSink& sink,
                                      const QString& choiceFile) {
    PrinterStepOptions step;
    step.choiceFile = choiceFile;
    step.showDialog = !request.noPrnDialog;
    step.rewriteFile = step.showDialog;
    step.keepFile = request.keepChoiceFile;
    step.fileErrorEndsRun = !sink.isPreview();
    step.preview = sink.isPreview();
    return step;
}

BoxFill copyFill(const ReceiptLook& look) {
    // The hatch wins over a picture: with both set, the customer copy is hatched.
    if (look.pictureFound && !look.crossHatch) return BoxFill::Picture;
    return look.crossHatch ? BoxFill::Hatch : BoxFill::White;
}

BoxFill stubFill(const ReceiptLook& look) {
    // A named picture that is missing makes the stub white even with the hatch on, while the
    // customer copy is then hatched.
    if (look.stubPlain || (look.pictureNamed && !look.pictureFound)) return BoxFill::White;
    return copyFill(look);
}

void drawAmountBox(platform::Canvas& c, const LogicalPage& page, const ReceiptLook& look, BoxFill fill,
                   double x1, double y1, double x2, double y2) {
    // A picture can be found and still fail to load, so the image itself is tested before it
    // becomes a brush pattern.
    if (fill == BoxFill::Picture && look.picture.isNull()) fill = BoxFill::White;
    switch (fill) {
    case BoxFill::Picture:
        c.brush = platform::CanvasBrush{Qt::white, platform::BrushStyle::Pattern, look.picture};
        break;
    case BoxFill::Hatch:
        c.brush = platform::CanvasBrush{look.hatchColour, platform::BrushStyle::DiagCross};
        break;
    case BoxFill::White:
        c.brush.color = Qt::white;
        break;
    }
    roundRect(c, page, look.corner, x1, y1, x2, y2);
    // The default brush drops the pattern and its image, so later fills and texts do not pick up
    // the picture.
    if (fill == BoxFill::Picture) c.brush = platform::CanvasBrush{};
    c.brush.color = Qt::white;
}

// Bold and width scale are reset as well, so text drawn after a condensed or bold piece starts
// from the plain face.
void setFont(platform::Canvas& c, const QString& face, int size, const QColor& colour) {
    c.font.name = face;
    c.font.bold = false;
    c.font.widthScale = 1;
    c.setFontSize(size);
    c.font.color = colour;
}

void textAt(platform::Canvas& c, const LogicalPage& page, double x, double y, const QString& text) {
    c.textOut(page.x(x), page.y(y), text);
}

// The pen stays as set here, so a frame drawn afterwards needs its own pen first.
void ruleAt(platform::Canvas& c, const LogicalPage& page, const QColor& colour, int width,
            platform::PenStyle style, double x1, double x2, double y) {
    c.pen = platform::CanvasPen{colour, width, style};
    hLine(c, page, x1, x2, y);
}

void drawNumberBlock(platform::Canvas& c, const LogicalPage& page, const QColor& colour,
                     const QString& number, double x, double y) {
    setFont(c, kMincho, 11, colour);
    textAt(c, page, x, y, QStringLiteral("№ "));
    c.font.color = Qt::black;
    textAt(c, page, x + 100, y, number);
    ruleAt(c, page, colour, 1, platform::PenStyle::Dot, x, x + 450, y + 60);
}

// With x = 620 and y = 970 the caption stands at 620, the proviso at 800, and the rule runs from
// 600 to 2000 at height 1040. A fitLU of 0 means the proviso is not shrunk, however long it is.
void drawProvisoLine(platform::Canvas& c, const LogicalPage& page, const QColor& colour,
                     const QString& proviso, double x, double y, int ruleWidth, double fitLU) {
    setFont(c, kMincho, 11, colour);
    textAt(c, page, x, y, QStringLiteral("但し"));
    setFont(c, kPMincho, 11, Qt::black);
    // Comes after the font is set, since the fit depends on the face and size in use.
    if (fitLU > 0) fitToWidth(c, proviso, page.w(fitLU));
    textAt(c, page, x + 180, y, proviso);
    ruleAt(c, page, colour, ruleWidth, platform::PenStyle::Solid, x - 20, x + 1380, y + 70);
}

void drawDateLine(platform::Canvas& c, const LogicalPage& page, const ReceiptLook& look,
                  const ReceiptValue& v, const DateLineX& x, double y, const QColor& colour) {
    setFont(c, kMincho, 11, colour);
    if (look.era) textAt(c, page, x.era, y, v.eraName);
    textAt(c, page, x.nen, y, QStringLiteral("年"));
    textAt(c, page, x.tuki, y, QStringLiteral("月"));
    textAt(c, page, x.hi, y, QStringLiteral("日"));
    textAt(c, page, x.phrase, y, QStringLiteral("上記正に領収いたしました"));
    // The labels, and the era name if used, are already drawn, so an undated receipt keeps them
    // with blanks between.
    if (v.noDate) return;
    c.font.color = Qt::black;
    if (look.era)
        textAt(c, page, x.eraYear, y, v.eraYear);
    else
        textAt(c, page, x.year, y, QString::number(v.date.year()));
    const QString month = QString::number(v.date.month());
    // The digit count picks the start: month 12 uses month2, month 5 uses month1. The day below
    // works the same way.
    textAt(c, page, month.size() == 2 ? x.month2 : x.month1, y, month);
    const QString day = QString::number(v.date.day());
    textAt(c, page, day.size() == 2 ? x.day2 : x.day1, y, day);
}

// Only the measured part is aligned and fitted; whatever text has beyond it runs past right. If
// measured is 200 pixels wide and right is 1000, the text starts at 800, and a text 230 wide ends
// at 1030.
void figureEndingAt(platform::Canvas& c, int left, int right, int y, const QString& text,
                    const QString& measured) {
    const platform::CanvasFont before = c.font;
    c.fitText(measured, right - left);
    c.textOut(right - c.textWidth(measured), y, text);
    // Restoring the font keeps the condensing of one long figure from carrying over to the next.
    c.font = before;
}

void drawBreakdownFigures(platform::Canvas& c, const LogicalPage& page, const ReceiptValue& v, double rightLU,
                          int leftPx, double yNet, double yTax, bool taxAlways) {
    setFont(c, kPMincho, 10, Qt::black);
    const int right = page.x(rightLU);
    const auto figure = [&](double y, slip::Money amount, bool wholeMeasured) {
        const QString text = yenText(amount);
        // In the taxable case the grouped digits alone are aligned, so net and tax line up by
        // their digits. The non-taxable case aligns the whole text, matching the word printed
        // beneath it.
        figureEndingAt(c, leftPx, right, page.y(y), text, wholeMeasured ? text : slip::formatGrouped(amount));
    };
    // A non-taxable receipt prints its net even when it is 0, and puts the word where the tax
    // would be, regardless of taxAlways.
    if (v.nonTaxable) {
        figure(yNet, v.net, true);
        const QString none = QStringLiteral("非課税");
        figureEndingAt(c, leftPx, right, page.y(yTax), none, none);
        return;
    }
    if (v.net != 0) figure(yNet, v.net, false);
    // The taxed flag decides here, not the amount, and taxAlways overrides it.
    if (taxAlways || v.taxed) figure(yTax, v.tax, false);
}

} // namespace receipt_parts
} // namespace print
