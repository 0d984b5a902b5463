#pragma once
// The page engine of the tally sheets: a landscape page of 4066 x 2878
// logical units scaled across and down to the printable area, a frame with
// ruled row bands, texts placed in a band (centred, figures at a right
// edge, shrunk to a width, wrapped onto two lines), and the run of pages
// over a sink. No widget: the sheets hand it plain texts.
#include "print/print_frame.h"

#include <QSize>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class QWidget;

namespace platform {
class Canvas;
class PrinterWrapper;
} // namespace platform
namespace print {
class PageSink;
}

namespace tallies {

inline constexpr int kSheetWidth = 4066;
inline constexpr int kSheetHeight = 2878;

// Logical units to device pixels on a printable area of that size, the
// whole drawing moved offsetUnits across (truncated to whole pixels).
print::LogicalPage sheetPage(const QSize& printable, int offsetUnits = 0);

// The printer step of the sheets: landscape, then the setup dialog; false
// when it was not confirmed. No printer choice is read or kept.
bool sheetPrinterStep(platform::PrinterWrapper& printer, QWidget* dialogParent, bool preview);

// A figure of a cell as the sheets print it: digits grouped by three, at
// most three decimals (rounded), a negative value as "▲" and its absolute
// value; "" for an empty cell or one that is no number.
QString sheetFigure(const QString& cell);

// A row band: its top and height in logical units.
struct Band {
    double top = 0;
    int pitch = 80;
};
// Device y of the top of a text heightPx high centred in the band.
int textTopIn(const print::LogicalPage& page, const Band& band, int heightPx);

// Texts in a band, each centred vertically by its height in the canvas's
// font as it stands.
// Centred between left and right.
void centredIn(platform::Canvas& canvas, const print::LogicalPage& page, const Band& band, double left,
               double right, const QString& text);
// The same, drawn narrower by the one fitting rule when it is wider than
// the span; the font is as it was afterwards.
void fittedIn(platform::Canvas& canvas, const print::LogicalPage& page, const Band& band, double left,
              double right, const QString& text);
// Left edge at x.
void leftIn(platform::Canvas& canvas, const print::LogicalPage& page, const Band& band, double x,
            const QString& text);
// A figure ending at right, fitted into the room from left by the one
// fitting rule.
void figureIn(platform::Canvas& canvas, const print::LogicalPage& page, const Band& band, double left,
              double right, const QString& figure);
// Shrunk a point at a time from startSize until it is at most limit units
// wide, never below 2 points, and centred between left and right.
void shrunkIn(platform::Canvas& canvas, const print::LogicalPage& page, const Band& band, double left,
              double right, double limit, int startSize, const QString& text);

// A text that may take two lines: at size when it is at most limit units
// wide, else at smallSize, on one line when it fits there, otherwise cut
// at the first character that makes it reach the limit, the rest (at most
// 100 characters) on a second line below. One line goes at x, or centred
// in centreSpan when one is given; two lines always start at x.
struct Wrap {
    double x = 0;
    double limit = 0;
    int size = 8;
    int smallSize = 6;
    std::optional<std::pair<double, double>> centreSpan;
    // The second line drawn narrower by the fitting rule when it is wider
    // than the limit, so that it never runs into the next column.
    bool fitSecondLine = false;
};
void wrappedIn(platform::Canvas& canvas, const print::LogicalPage& page, const Band& band, const Wrap& wrap,
               const QString& text);
// Where a text is cut for two lines of at most limit device pixels:
// the first line's length in characters (whole characters), or nothing
// when it fits on one.
std::optional<int> wrapPoint(const platform::Canvas& canvas, const QString& text, int limitPx);

// The frame and the rules of a sheet.
struct SheetRules {
    int left = 100, top = 250, right = 4110, bottom = 2810; // frame, logical units
    int corner = 30;                                        // device pixels
    int frameWidth = 8;                                     // device pixels, also of the bold rules
    // Horizontal rules from left to right at firstRule + pitch * i.
    int firstRule = 330, rulePitch = 80, rules = 31;
    QVector<int> boldRules = {0};   // bold on every page
    std::optional<int> pageOneBold; // bold on the first page as well
    struct Vertical {
        int x = 0;
        int width = 2;
        bool dotted = false;
    };
    QVector<Vertical> verticals; // from top to bottom
};
// The frame (filled with the canvas brush), then the rules; the pen is
// left at the frame's.
void drawSheetRules(platform::Canvas& canvas, const print::LogicalPage& page, const SheetRules& rules,
                    bool firstPage);

// Draws rowCount rows rowsPerPage to a page (at least one page, at most
// maxPages): begins the document, starts a page for each further page,
// ends it. drawPage gets the canvas, the 1-based page number, the page's
// first row and its row count. Whatever it throws aborts the document
// and passes on. False when the sink refused to begin.
using PageDrawing = std::function<void(platform::Canvas& canvas, int page, int firstRow, int rows)>;
bool runSheetPages(print::PageSink& sink, int rowCount, int rowsPerPage, int maxPages,
                   const PageDrawing& drawPage);

} // namespace tallies
