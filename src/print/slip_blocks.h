#pragma once
// Drawing blocks that every slip layout shares: the kind table, the kind
// title, the slip-number text, the fitted item text, the free texts, the
// company block, the bank lines, and the number formats of the cells and
// totals. The layouts differ only in the parameters they pass.
#include "print/company_block.h"
#include "print/print_frame.h"
#include "print/print_ini.h"
#include "print/slip_snapshot.h"
#include "slip/rows_tax.h"

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

namespace platform {
class Canvas;
}

namespace print {

inline const QString kPGothic = QStringLiteral("ＭＳＰ ゴシック");
inline const QString kPMincho = QStringLiteral("ＭＳ Ｐ明朝");
// A negative figure prints as this mark and its absolute value; totals
// carry the yen sign as the slips' fonts show it.
inline const QString kTriangle = slip::kNegativeMark;
inline const QString kYen = QStringLiteral("\\");

struct SlipKindInfo {
    QString titleKey;
    QString defaultTitle; // empty for kinds 5 and 6: their box caption
    QString colourKey;    // its default is in kIniDefaults
};

// The transfer accounts printed on invoices and slip copies.
struct BankAccounts {
    QString bank, account, holder, bank2, account2, holder2;
};

// The settings a slip run reads once, before its first slip.
struct SlipRun {
    // Window-envelope mode and its offsets in logical units (0 when off).
    bool windowMode = false;
    int frameX = 0, frameY = 0, textY = 0;
    QString numberPrefix;
    CompanyTexts company;
    BankAccounts accounts;
    int corner = 30;    // device pixels
    int frameWidth = 8; // device pixels
    double shapeWidthMm = 0;
    // The shape column's width in LU and in device pixels, each from the
    // millimetres (the pixels are not the scaled LU).
    int shapeWidth() const { return truncInt(shapeWidthMm * kUnitsPerMm); }
    int shapeWidthPx(const LogicalPage& page) const { return page.mmX(shapeWidthMm); }
};
SlipRun readSlipRun(const PrintIni& ini);
// The two transfer accounts, "[振込先]=" to "[名義2]=".
BankAccounts readBankAccounts(const PrintIni& ini);

// Kind codes 1 to 6; any other code reads as kind 1.
const SlipKindInfo& slipKindInfo(int code);
QColor kindColour(const PrintIni& ini, int code);
// The title key's value, else the default title (the box caption for 5, 6).
QString kindTitle(const PrintIni& ini, int code, const SlipSnapshot& slip);
// The phrase above the table, "" when the kind has none (kinds 5 and 6
// follow their box caption).
QString kindPhrase(int code, const SlipSnapshot& slip);

// Font name of the fixed texts: keeps the current one when the setting is
// empty.
void applyFixedFontName(platform::Canvas& canvas, const PrintIni& ini);

// The data fonts of the rows and totals: the numeric face and size, the
// text face and size, and their colour.
void dataNumberFont(platform::Canvas& canvas, const PrintIni& ini, int fallbackSize);
QString dataTextFace(const PrintIni& ini);
int dataTextSize(const PrintIni& ini);
QColor dataColour(const PrintIni& ini);

// Placing texts and lines at logical positions.
// A text whose right edge is at LU right, top at device y.
void textRight(platform::Canvas& canvas, const LogicalPage& page, double right, int y, const QString& text);
// A figure whose right edge is at LU right, kept inside the room that
// starts at LU left: a figure wider than the room is drawn condensed (then
// smaller) by the canvas's fitting rule, never over the line or caption
// beside it. Leading blanks of a padded figure do not count. The font is
// as it was afterwards.
void figureRight(platform::Canvas& canvas, const LogicalPage& page, double left, double right, int y,
                 const QString& text);
// The same for a figure whose left edge is at LU left and whose room ends
// at LU right; the width drawn, in device pixels.
int figureLeft(platform::Canvas& canvas, const LogicalPage& page, double left, double right, int y,
               const QString& text);
// Room kept between a figure and the rule or box edge beside it, LU.
inline constexpr int kFigureGap = 16;
// A text centred between LU left and right, top at device y.
void textCentred(platform::Canvas& canvas, const LogicalPage& page, double left, double right, int y,
                 const QString& text);
// A rounded rectangle whose corners are corner device pixels (not scaled).
void roundRect(platform::Canvas& canvas, const LogicalPage& page, int corner, double x1, double y1, double x2,
               double y2);
void hLine(platform::Canvas& canvas, const LogicalPage& page, double x1, double x2, double y);
// A vertical line at device x.
void vLine(platform::Canvas& canvas, const LogicalPage& page, int x, double y1, double y2);

// The kind title in the fixed-text font at 18 points and the kind colour,
// centred over the address frame, or in window-envelope mode between the
// moved frame's right edge (frameXpx device pixels right of LU 1490) and
// LU 2180, a little higher.
// suffix follows the title in the normal placement only.
void drawKindTitle(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini, int code,
                   const SlipSnapshot& slip, bool windowMode, int frameXpx, const QString& suffix = {});

// The title suffix of a slip whose taxed lines are all at the reduced rate
// (kinds 1 to 5), "" otherwise.
QString reducedRateSuffix(int code, const SlipSnapshot& slip);

struct HeaderParams {
    int labelSize = 11;      // "伝票№" and the date captions
    bool rateSuffix = false; // the title may carry the reduced-rate suffix
    bool groupNumber = true; // the number carries "-" and the group from group 2 on
};
// The slip's head down to the issuer: kind title, address frame, number
// and date, customer block, logo, free texts and company block. Leaves the
// fixed-text font at 9 points in the kind colour, and the frame pen.
void drawSlipHeader(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                    const SlipRun& run, const SlipSnapshot& slip, const SlipJob& job,
                    const HeaderParams& params);
// The addressee of a slip or statement: the postal code ("〒" before one
// of up to 8 bytes), the addresses and the names, the honorific after three
// blanks; four lines with a second name, three without. line draws a text
// at its fixed position in logical units.
struct CustomerLines {
    QString zip, add1, add2, name1, name2, honorific;
};
void drawCustomerLines(const CustomerLines& texts,
                       const std::function<void(int x, int y, const QString&)>& line);

// The kind's phrase at (300, y) unless "[下記]=" is 1.
void drawKindPhrase(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini, int code,
                    const SlipSnapshot& slip, double y);

// Device y where the body starts: 4 mm below the slip origin, or the
// margin that marginKey of the margin file sets (a value that is no number
// counts as 0).
int bodyShift(const LogicalPage& page, const QString& settingsFolder, const QString& marginFile,
              const QString& marginKey);

// The own number when there is one, else prefix + slip number; from the
// second row group on "-" and the group's number follow.
QString slipNumberText(const SlipSnapshot& slip, const QString& prefix, int groupNo);

// Shrinks the canvas font a point at a time until text is at most limit
// device pixels wide, never below 2 points (a smaller start size is kept);
// the size reached.
int fitToWidth(platform::Canvas& canvas, const QString& text, int limit);

// An item text fitted to its column, in the canvas's current face: leading
// "　" indent the text and narrow the column, the size shrinks to fit, and
// below minSize the text is split over two lines at minSize.
struct ColumnFit {
    double left = 0;     // the column's left edge, LU
    int leftShiftPx = 0; // device pixels taken off the left edge
    double width = 0;    // LU
    int widthPx = 0;     // device pixels added to the width
    double rowTop = 0;   // LU
    int shrinkMargin = 30;
    int startSize = 10;
    bool indent = true;
    int minSize = 8;
    int rowPitch = 120;               // LU, the one-line text is centred in it
    int wrapTop1 = 15, wrapTop2 = 65; // LU below the row top
    // A second line still wider than the column is drawn narrower to fit
    // it (else it runs on past the column).
    bool fitSecondLine = false;
};
void drawColumnFit(platform::Canvas& canvas, const LogicalPage& page, const QString& text,
                   const ColumnFit& fit);

// The columns of a slip table (LU): the line layouts' by default.
struct TableColumns {
    int itemWidth = 1350;  // from 250, the shape column included
    int shapeRight = 1600; // the shape column ends here
    int qtyRight = 1834;   // right edge of the quantity
    int unitLeft = 1854, unitRight = 2000;
    int priceLeft = 2000, priceRight = 2340; // the unit price column
    int priceTextRight = 2320, amountTextRight = 2670;
};

// The frame of a slip table: a rounded box from 250 to 2700, the caption
// row 120 high, then rows a pitch apart with a rule above each, and the
// column lines. The caller sets the pen of the box (the frame pen, in the
// kind colour) before drawing it.
struct TableGrid {
    TableColumns columns;
    double top = 0; // LU, top of the box and of the caption row
    int rows = 5;
    int pitch = 120;                 // LU
    int corner = 30, frameWidth = 8; // device pixels
    // The rule under the caption row takes the frame width; the others
    // this width, dotted or in the style then current.
    int innerRuleWidth = 2;
    bool innerRulesDotted = false;
    // The column lines in a pen of this width; else in the pen the rules
    // leave, or the frame width after a shape line.
    std::optional<int> columnPenWidth;
    // A last row set apart has no column lines.
    bool lastRowOpen = false;
    // The receipt: rules after the first stop at the stamp column, which
    // has no price line.
    bool receipt = false;
    // The shape column left of columns.shapeRight, shapeW LU or shapeWpx
    // device pixels wide. Its dotted edge stands shapeWpx left of the
    // column's right edge, or at the logical position shapeRight - shapeW
    // when shapeEdgeInUnits.
    bool shapeColumn = false;
    int shapeW = 0, shapeWpx = 0;
    bool shapeEdgeInUnits = false;

    double ruleY(int i) const { return top + 120 + double(i) * pitch; }
    double bottom() const { return ruleY(rows); }
};
// The box and the row rules (one under the caption row, one above every
// row after the first).
void drawTableRules(platform::Canvas& canvas, const LogicalPage& page, const TableGrid& grid);
// The shape column's dotted edge and the column lines.
void drawTableColumns(platform::Canvas& canvas, const LogicalPage& page, const TableGrid& grid);
// The captions of the table's columns at 11 points in colour, each the
// value of its key in "PRINT.ixi" when set; the receipt's stamp column is
// "受　領　印". Keeps the current font name.
void drawTableCaptions(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                       const TableGrid& grid, const QColor& colour);

// Where one grid row of a slip table goes and how its texts are fitted.
struct TableRow {
    double top = 0;  // LU
    int pitch = 120; // LU
    int minSize = 8; // item and shape texts below it are split
    int wrapTop1 = 15, wrapTop2 = 65;
    int shapeW = 0, shapeWpx = 0; // the shape column's width, LU and device pixels
    TableColumns columns;
    // A row whose kind mark is "計" is a category subtotal: its amount and
    // the label "-小計-" in the price column come in blue.
    bool subtotals = false;
};
// Draws grid row r for a slip of the kind: item, shape, quantity, unit and,
// by kind, price and amount (order forms their cost columns). Throws
// std::invalid_argument for a number cell that is no number.
void drawTableRow(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                  const SlipSnapshot& slip, int kind, int r, const TableRow& row);
// Kinds whose rows carry prices and amounts, and the column of the amount.
bool pricedKind(int kind);
int amountColumn(int kind);

// Vertical offset (LU) that centres a text of height px in a row of pitch LU.
int rowCentre(const LogicalPage& page, int heightPx, int pitch = 120);

// TEXT1 and TEXT2 in their font; when both are set and differ in width,
// the narrower one is spread over the wider one's width.
void drawFreeTexts(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini);

// The issuer: name (bold), branch, postal code, addresses, telephone, fax
// each at its own offsets, in the current font colour.
void drawCompanyBlock(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                      const CompanyTexts& company);

// How the accounts are laid out: the line layouts give the account and
// its holder lines of their own, smaller when they are long or wide; Form
// No. 2 gives one line per account at 9 points in the caption font; the
// statement one line per account, bank, number and then holder, in the
// caption font at 9 points (8 with a second account), the second line only
// when one of its texts is set.
enum class BankStyle { LineLayout, FormTwo, Statement };
// The bank lines of invoices and slip copies, from (x, y) LU downward; the
// caller sets the colour. A second account line with neither bank nor
// number is left out.
void drawBankLines(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                   const BankAccounts& accounts, double x, double y, BankStyle style = BankStyle::LineLayout);

// The punch mark: a short dotted line at the page's left edge, device y
// baseY moved by offsetKey millimetres, when "[パンチ穴線]=" is 1. Leaves a
// dotted pen of width 1 either way.
void drawPunchLine(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini, int baseY,
                   const QString& offsetKey);

// The three totals figures of a page (tax-excluded, tax, total); an empty
// text is not drawn. Every layout takes them from the rows the page prints:
// their sum and their per-rate tax, so that the figures add up; a return
// page carries the sign on the same figures. Order forms print the order
// amounts of the whole slip.
struct TotalTexts {
    QString box[3];
};
TotalTexts pageTotals(const SlipSnapshot& slip, const PrintIni& ini, int kind, const slip::RowsTax& rows);
// The same figures as money: internal tax is inside the rows' sum, external
// tax comes on top of it, a non-taxable slip has no tax; net + tax = gross.
struct PageFigures {
    slip::Money net = 0, tax = 0, gross = 0;
};
PageFigures pageFigures(const SlipSnapshot& slip, const slip::RowsTax& rows);

// Amounts as the totals print them: whole numbers with thousands
// separators, half away from zero, padded on the left with blanks to width.
QString formatAmount(slip::Money value, int width = 0);
// A line amount: padded to 10 when positive, "▲" and the absolute value
// when negative.
QString formatLineAmount(slip::Money value);
// A quantity ("###,##0.###", decimals 3) or price (2) cell: a negative
// value prints as "▲" and its absolute value. "" for an empty cell; throws
// std::invalid_argument for a cell that is no number.
QString formatCellNumber(const QString& cell, int decimals);

} // namespace print
