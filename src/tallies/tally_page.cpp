/*
 * Turns logical sheet units into device pixels, draws texts, frames and rules with them, and walks
 * a document page by page over a sink. sheetPage makes the LogicalPage that the drawing functions
 * take. Text helpers measure a text's height to centre it in its band, so the font has to be set
 * before centredIn, fittedIn, leftIn or figureIn. Font and pen changes outlast a call unless the
 * function puts them back, as fittedIn does and shrunkIn does not. runSheetPages leaves the
 * content of a page to its callback.
 */
#include "tallies/tally_page.h"

#include "platform/canvas.h"
#include "platform/printer_wrapper.h"
#include "platform/ui_services.h"
#include "print/page_sink.h"
#include "print/slip_blocks.h"
#include "slip/money.h"

#include <algorithm>
#include <cmath>

namespace tallies {

// The two scales are independent, so a printable area of other proportions stretches the sheet. On
// one 2033 pixels wide xScale is 0.5, and an offset of -70 units becomes an xBase of -35 pixels.
print::LogicalPage sheetPage(const QSize& printable, int offsetUnits) {
    print::LogicalPage page;
    page.pageWidth = printable.width();
    page.pageHeight = printable.height();
    page.xScale = float(page.pageWidth) / float(kSheetWidth);
    page.yScale = float(page.pageHeight) / float(kSheetHeight);
    page.xBase = print::truncInt((long double)offsetUnits * page.xScale);
    return page;
}

bool sheetPrinterStep(platform::PrinterWrapper& printer, QWidget* dialogParent, bool preview) {
    printer.setOrientation(platform::PageOrientation::Landscape);
    printer.applySettings();
    if (!printer.setupDialog(dialogParent,
                             preview ? platform::DialogFor::Preview : platform::DialogFor::Output))
        return false;
    // The window under the dialog is drawn again before the pages are made.
    platform::processMessages();
    return true;
}

QString sheetFigure(const QString& cell) {
    if (cell.isEmpty()) return QString();
    const std::optional<long double> v = slip::floatFromText(cell);
    // Finiteness is tested after narrowing to double, because a huge long double can become
    // infinite there and the formatter gets a double.
    if (!v || !std::isfinite(double(*v))) return QString();
    return slip::formatDecimal(double(*v), 3);
}

int textTopIn(const print::LogicalPage& page, const Band& band, int heightPx) {
    return page.y(band.top + print::rowCentre(page, heightPx, band.pitch));
}

void centredIn(platform::Canvas& canvas, const print::LogicalPage& page, const Band& band, double left,
               double right, const QString& text) {
    if (text.isEmpty()) return;
    print::textCentred(canvas, page, left, right, textTopIn(page, band, canvas.textHeight(text)), text);
}

void fittedIn(platform::Canvas& canvas, const print::LogicalPage& page, const Band& band, double left,
              double right, const QString& text) {
    if (text.isEmpty()) return;
    const platform::CanvasFont before = canvas.font;
    // The room is the difference of the two device edges, the same edges the text is then centred
    // between. Fitting may change the font, hence the copy taken before.
    canvas.fitText(text, page.x(right) - page.x(left));
    centredIn(canvas, page, band, left, right, text);
    canvas.font = before;
}

void leftIn(platform::Canvas& canvas, const print::LogicalPage& page, const Band& band, double x,
            const QString& text) {
    if (text.isEmpty()) return;
    canvas.textOut(page.x(x), textTopIn(page, band, canvas.textHeight(text)), text);
}

void figureIn(platform::Canvas& canvas, const print::LogicalPage& page, const Band& band, double left,
              double right, const QString& figure) {
    if (figure.isEmpty()) return;
    print::figureRight(canvas, page, left, right, textTopIn(page, band, canvas.textHeight(figure)), figure);
}

void shrunkIn(platform::Canvas& canvas, const print::LogicalPage& page, const Band& band, double left,
              double right, double limit, int startSize, const QString& text) {
    if (text.isEmpty()) return;
    // The size reached by the shrinking stays on the canvas, so the next text needs its own
    // setFontSize.
    canvas.setFontSize(startSize);
    print::fitToWidth(canvas, text, page.w(limit));
    centredIn(canvas, page, band, left, right, text);
}

std::optional<int> wrapPoint(const platform::Canvas& canvas, const QString& text, int limitPx) {
    if (canvas.textWidth(text) < limitPx) return std::nullopt;
    // Whole characters: a surrogate pair is one.
    qsizetype end = 0;
    while (end < text.size()) {
        const qsizetype start = end;
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        // The cut is the start of the character that reaches the limit: with ten characters of 10
        // pixels and a limit of 100, the tenth brings the width to 100 and the cut is 9. A first
        // character too wide by itself gives 0.
        if (canvas.textWidth(text.left(end)) >= limitPx) return int(start);
    }
    return std::nullopt;
}

void wrappedIn(platform::Canvas& canvas, const print::LogicalPage& page, const Band& band, const Wrap& wrap,
               const QString& text) {
    if (text.isEmpty()) return;
    const int limit = page.w(wrap.limit);
    const auto oneLine = [&] {
        if (wrap.centreSpan)
            centredIn(canvas, page, band, wrap.centreSpan->first, wrap.centreSpan->second, text);
        else
            leftIn(canvas, page, band, wrap.x, text);
    };
    canvas.setFontSize(wrap.size);
    if (canvas.textWidth(text) <= limit) {
        oneLine();
        return;
    }
    canvas.setFontSize(wrap.smallSize);
    const std::optional<int> cut = wrapPoint(canvas, text, limit);
    if (!cut) {
        oneLine();
        return;
    }
    const QString first = text.left(*cut);
    QString second = text.mid(*cut);
    // At most 100 characters, a surrogate pair counting as one.
    qsizetype units = 0;
    for (int n = 0; n < 100 && units < second.size(); ++n)
        units += second.at(units).isHighSurrogate() && units + 1 < second.size() ? 2 : 1;
    second.truncate(units);
    const int h = canvas.textHeight(text);
    const int top = textTopIn(page, band, 2 * h);
    // Both lines are placed as one block 2 * h high. firstTop is the block's top in logical units,
    // needed because the second line's top is added up in units before it goes to pixels.
    const double firstTop = band.top + print::rowCentre(page, 2 * h, band.pitch);
    canvas.textOut(page.x(wrap.x), top, first);
    // The first line's pixel height goes back to units: 15 pixels at a yScale of 0.5 are 30 units.
    const double below = std::trunc(canvas.textHeight(first) / (long double)page.yScale);
    const platform::CanvasFont before = canvas.font;
    if (wrap.fitSecondLine && canvas.textWidth(second) > limit) canvas.fitText(second, limit);
    canvas.textOut(page.x(wrap.x), page.y(firstTop + below), second);
    canvas.font = before;
}

void drawSheetRules(platform::Canvas& canvas, const print::LogicalPage& page, const SheetRules& rules,
                    bool firstPage) {
    const platform::CanvasPen bold{Qt::black, rules.frameWidth, platform::PenStyle::Solid};
    canvas.pen = bold;
    // The frame goes first: it is filled with the brush and would cover rules drawn earlier.
    print::roundRect(canvas, page, rules.corner, rules.left, rules.top, rules.right, rules.bottom);
    for (int i = 0; i < rules.rules; ++i) {
        const bool isBold = rules.boldRules.contains(i) || (firstPage && rules.pageOneBold == i);
        canvas.pen = isBold ? bold : platform::CanvasPen{Qt::black, 1, platform::PenStyle::Dot};
        // With the default values rule 30 lies at 330 + 80 * 30 = 2730, and the frame's bottom at
        // 2810 closes the 31st band.
        print::hLine(canvas, page, rules.left, rules.right, rules.firstRule + double(rules.rulePitch) * i);
    }
    for (const SheetRules::Vertical& v : rules.verticals) {
        canvas.pen = {Qt::black, v.width, v.dotted ? platform::PenStyle::Dot : platform::PenStyle::Solid};
        print::vLine(canvas, page, page.x(v.x), rules.top, rules.bottom);
    }
    canvas.pen = bold;
}

bool runSheetPages(print::PageSink& sink, int rowCount, int rowsPerPage, int maxPages,
                   const PageDrawing& drawPage) {
    const int perPage = std::max(1, rowsPerPage);
    // Rounds up: 63 rows at 31 a page give (63 + 30) / 31 = 3 pages, the last starting at row 62
    // with one row. A zero or negative count still gives one page, whose callback gets 0 rows.
    // Rows beyond maxPages are not drawn.
    const int needed = std::max(1, (std::max(0, rowCount) + perPage - 1) / perPage);
    const int pages = std::min(needed, std::max(1, maxPages));
    try {
        if (!sink.beginDoc()) return false;
        for (int p = 1; p <= pages; ++p) {
            if (p > 1) sink.newPage();
            const int first = (p - 1) * perPage;
            drawPage(sink.canvas(), p, first, std::clamp(rowCount - first, 0, perPage));
        }
        sink.endDoc();
    } catch (...) {
        sink.abortDoc();
        throw;
    }
    return true;
}

} // namespace tallies
