#pragma once
// A 600-dpi A4 printer with unprintable margins, and a small scene drawn the
// same way on any canvas.
#include "platform/canvas.h"
#include "preview/page_recorder.h"

namespace preview_test {

inline preview::PrinterPageInfo a4At600() {
    preview::PrinterPageInfo info;
    info.DpiX = info.DpiY = 600;
    info.PaperWidthPx = 4961;
    info.PaperHeightPx = 7016;
    info.OffsetLeftPx = 118;
    info.OffsetTopPx = 100;
    info.PrintableWidthPx = 4725;
    info.PrintableHeightPx = 6800;
    return info;
}

inline void drawScene(platform::Canvas& canvas) {
    canvas.font.name = QStringLiteral("ＭＳ ゴシック");
    canvas.setFontSize(20);
    canvas.textOut(300, 200, QStringLiteral("納　品　書"));
    canvas.pen.width = 8;
    canvas.pen.color = platform::colorFromRef(32768);
    canvas.roundRect(250, 830, 2700, 1550, 30, 30);
    canvas.pen.width = 2;
    canvas.moveTo(250, 950);
    canvas.lineTo(2700, 950);
    canvas.font.bold = true;
    canvas.setFontSize(11);
    canvas.textOut(1700, 360, QStringLiteral("株式会社見本商事"));
}

} // namespace preview_test
