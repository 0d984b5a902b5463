#pragma once
// Drawing blocks that every slip layout shares: the kind table, the kind
// title, the slip-number text, the fitted item text, the free texts, the
// company block, the bank lines, and the number formats of the cells and
// totals. The layouts differ only in the parameters they pass.
#include "print/print_frame.h"
#include "print/print_ini.h"
#include "print/slip_snapshot.h"

#include <QColor>
#include <QString>

namespace platform {
class Canvas;
}

namespace print {

inline const QString kGothic = QStringLiteral("ＭＳ ゴシック");
inline const QString kPGothic = QStringLiteral("ＭＳＰ ゴシック");

// Font sizes read from the settings are held to this range.
inline constexpr int kMinFontSize = 1, kMaxFontSize = 200;

struct SlipKindInfo {
    QString titleKey;
    QString defaultTitle; // empty for kinds 5 and 6: their box caption
    QString colourKey;
    quint32 defaultColour;
};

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
// A font size from a setting, held to a sane range.
int fontSizeSetting(const PrintIni& ini, const QString& key, int fallback);

// The kind title in the fixed-text font at 18 points and the kind colour,
// centred over the address frame, or in window-envelope mode between the
// moved frame's right edge (frameXpx device pixels right of LU 1490) and
// LU 2180, a little higher.
void drawKindTitle(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini, int code,
                   const SlipSnapshot& slip, bool windowMode, int frameXpx);

// The own number when there is one, else prefix + slip number; from the
// second row group on "-" and the group's number follow.
QString slipNumberText(const SlipSnapshot& slip, const QString& prefix, int groupNo);

// An item text fitted to its column, in the canvas's current face: leading
// "　" indent the text and narrow the column, the size shrinks to fit, and
// below 8 points the text is split over two lines at 8 points.
struct ColumnFit {
    double left = 0;     // the column's left edge, LU
    int leftShiftPx = 0; // device pixels taken off the left edge
    double width = 0;    // LU
    int widthPx = 0;     // device pixels added to the width
    double rowTop = 0;   // LU
    int shrinkMargin = 30;
    int startSize = 10;
    bool indent = true;
};
void drawColumnFit(platform::Canvas& canvas, const LogicalPage& page, const QString& text,
                   const ColumnFit& fit);

// Vertical offset (LU) that centres a text of height px in a row of 120 LU.
int rowCentre(const LogicalPage& page, int heightPx);

// TEXT1 and TEXT2 in their font; when both are set and differ in width,
// the narrower one is spread over the wider one's width.
void drawFreeTexts(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini);

struct CompanyTexts {
    QString name, branch, zip, address, address2, tel;
    int nameSize = 15;
};
// The issuer: name (bold), branch, postal code, addresses, telephone, fax
// each at its own offsets, in the current font colour.
void drawCompanyBlock(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                      const CompanyTexts& company);

struct BankAccounts {
    QString bank, account, holder, bank2, account2, holder2;
};
// The bank lines of invoices and slip copies, from (x, y) LU downward,
// smaller when they are long or wide; the caller sets the colour.
void drawBankLines(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                   const BankAccounts& accounts, double x, double y);

// Amounts as the totals print them: whole numbers with thousands
// separators, half away from zero, padded on the left with blanks to width.
QString formatAmount(slip::Money value, int width = 0);
// A quantity ("###,##0.###", decimals 3) or price (2) cell: a negative
// value prints as "▲" and its absolute value. "" for an empty cell; throws
// std::invalid_argument for a cell that is no number.
QString formatCellNumber(const QString& cell, int decimals);

} // namespace print
