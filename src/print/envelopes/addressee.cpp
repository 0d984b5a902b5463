/*
 * Gives the envelopes and the label their common pieces: the name lines, the window question, the
 * addressee's font, the sender block's start values and text held to a width. An envelope layout
 * asks about the window first, since the answer decides whether the addressee is drawn. Only then
 * does it set the font and draw. Nothing here keeps state between calls.
 */
#include "platform/canvas.h"
#include "platform/dialog_hook.h"
#include "print/envelopes/envelope_parts.h"
#include "print/envelopes/envelopes.h"
#include "print/print_ini.h"

namespace print {

namespace {
const QString kIdeoSpace = QStringLiteral("　");
} // namespace

bool honorificBlank(const QString& keisyou) {
    return keisyou.isEmpty() || keisyou == QStringLiteral(" ") || keisyou == kIdeoSpace;
}

std::vector<NameLine> nameLines(const Addressee& to) {
    if (!to.name2.isEmpty()) return {{to.name1, false}, {to.name2 + kIdeoSpace + to.keisyou, true}};
    if (!to.name1.isEmpty()) return {{to.name1 + kIdeoSpace + to.keisyou, false}};
    return {};
}

namespace envelope_parts {

bool windowEnvelope(const Addressee& to) {
    return to.name1.isEmpty() && to.add1.isEmpty() &&
           platform::askYesNo(
               QStringLiteral("窓付き封筒ですか？\r\n\r\n\r\n通常の封筒の場合は「いいえ」を選択"));
}

void addresseeFont(platform::Canvas& canvas) {
    canvas.font.name = kMincho;
    canvas.setFontSize(14);
    canvas.font.color = Qt::black;
    canvas.font.bold = false;
}

bool senderLeftOut(const PrintIni& ini) {
    return ini.text(QStringLiteral("[封筒自社名]=")) == QStringLiteral("印刷しない");
}

CompanyBlock senderBlock(const BlockFrame& frame) {
    CompanyBlock block;
    block.frame = frame;
    block.colourKey = QStringLiteral("[封筒自社名色]=");
    return block;
}

int fittedText(platform::Canvas& canvas, int x, int y, const QString& text, int rightPx) {
    const platform::CanvasFont keep = canvas.font;
    if (canvas.textWidth(text) > rightPx - x) canvas.fitText(text, rightPx - x);
    canvas.textOut(x, y, text);
    // Measured before the font is put back, since fitting may have set it smaller; the long
    // envelope stacks its next line by this height.
    const int height = canvas.textHeight(text);
    canvas.font = keep;
    return height;
}

} // namespace envelope_parts
} // namespace print
