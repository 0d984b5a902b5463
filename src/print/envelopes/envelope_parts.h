#pragma once
// What the envelopes and the label share inside this folder.
#include "print/company_block.h"
#include "print/envelopes/envelopes.h"

#include <QString>

namespace platform {
class Canvas;
}

namespace print {

class PrintIni;

namespace envelope_parts {

// Without name 1 and address line 1 the envelope may be a window envelope:
// the user is asked. True for a window envelope (sender block only).
bool windowEnvelope(const Addressee& to);

// The addressee's font: "ＭＳ 明朝", 14 points, black, regular.
void addresseeFont(platform::Canvas& canvas);

// "[封筒自社名]=" is "印刷しない": the envelopes leave out the sender block.
bool senderLeftOut(const PrintIni& ini);

// The envelopes' sender block, in "[封筒自社名色]=" (blue by default).
CompanyBlock senderBlock(const BlockFrame& frame);

// Draws text with its top left corner at (x, y). A text that would run
// past rightPx is narrowed, then set smaller, by the canvas's fitting rule
// down to its floor; the font is as it was afterwards. The height of the
// text as drawn.
int fittedText(platform::Canvas& canvas, int x, int y, const QString& text, int rightPx);

} // namespace envelope_parts
} // namespace print
