#pragma once
// The sender block of every layout: the logo, two free lines, the company
// name, branch, postal code, two address lines, telephone and fax, each at
// a fixed position moved by its own millimetre offsets in "PRINT.ixi". The
// layouts differ only in where the block stands and how its units become
// device pixels, its colour, which of its lines belong to it, the faces set
// before it and how the narrower free line is spread.
#include "print/print_frame.h"
#include "print/print_ini.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace platform {
class Canvas;
}

namespace print {

inline const QString kGothic = QStringLiteral("ＭＳ ゴシック");
inline const QString kMincho = QStringLiteral("ＭＳ 明朝");

// Font sizes read from the settings are held to this range.
inline constexpr int kMinFontSize = 1, kMaxFontSize = 200;

// A font size from a setting, held to a sane range.
int fontSizeSetting(const PrintIni& ini, const QString& key, int fallback);
// The same for a key of kIniDefaults, with its default.
int fontSizeSetting(const PrintIni& ini, const QString& key);
// Millimetre offsets of a block, held so that a wild value cannot throw the
// text far off the page arithmetic.
int offsetMm(const PrintIni& ini, const QString& key);
// The same for the window-envelope shifts of kIniDefaults.
int windowOffsetMm(const PrintIni& ini, const QString& key);

struct CompanyTexts {
    QString name, branch, zip, address, address2, tel;
    int nameSize = 15;
    QString fax = {};
};
CompanyTexts readCompanyTexts(const PrintIni& ini);

// How the block's units become device pixels: a fixed position and a
// whole-millimetre offset stand at origin + (fixed / divisor + mm x
// unitsPerMm) x scale, truncated toward zero.
struct BlockFrame {
    long double xScale = 1, yScale = 1;
    int x = 0, y = 0; // origin, device pixels
    long double divisor = 1;
    int unitsPerMm = kUnitsPerMm;

    // A logical page: its scales, its slip origin as the block's origin.
    static BlockFrame onPage(const LogicalPage& page);
    // The layouts drawn in tenths of a millimetre from the printable
    // area's corner: scale = pixels per inch / 254, fixed positions (given
    // in logical units) divided by 1.4, 10 units to the millimetre.
    static BlockFrame tenthMm(int dpiX, int dpiY, int x = 0, int y = 0);

    int px(long double fixed, int mm) const;
    int py(long double fixed, int mm) const;
};

// Fixed positions of the block's lines, logical units before the offsets.
struct BlockPositions {
    QPointF logo{1700, 200}, text1{1700, 280}, text2{1700, 320};
    QPointF name{1700, 360}, branch{1700, 440}, zip{1700, 500}, address{1700, 560}, address2{1700, 620},
        tel{1700, 680}, fax{1700, 740};
};

// How the narrower of the two free lines is widened to the other's width:
// character by character after each one's own advance, or at one pitch
// taken from the width of a full-width character.
enum class FreeLineSpread { None, ByAdvance, ByPitch };

// How one free line is drawn: whole at its place, character by character
// at the offsets from its place, or not at all (a pitch too narrow for
// full-width characters).
struct FreeLineDraw {
    enum Kind { Whole, Spread, LeftOut };
    Kind kind = Whole;
    QStringList chars;
    QList<int> offsets;
};
using TextMeasure = std::function<int(const QString&)>;
// The two free lines as drawn, measured in the free-line font. A line to be
// spread that has a single character is drawn whole.
std::array<FreeLineDraw, 2> planFreeLines(const QString& text1, const QString& text2, FreeLineSpread spread,
                                          const TextMeasure& measure);

struct CompanyBlock {
    BlockFrame frame;
    BlockPositions positions;
    // The colour of every text of the block: the value of colourKey in
    // "PRINT.ixi" (a key of kIniDefaults), else colourDefault (a colour
    // value, red in the low byte).
    QString colourKey;
    quint32 colourDefault = 0;
    bool logo = true;
    bool fax = true;
    FreeLineSpread freeLines = FreeLineSpread::ByAdvance;
    // Faces set before the free lines and before the company name; empty
    // keeps the face the layout left.
    QString freeLineFace;
    QString nameFace = kGothic;

    // The whole block: logo, colour, free lines, name and the other lines.
    // Leaves the last line's font, regular.
    void draw(platform::Canvas& canvas, const PrintIni& ini, const CompanyTexts& texts,
              const QImage& logoPicture) const;

    // Its parts, for layouts that set the colour themselves.
    // The logo at its own size; nothing for an empty picture.
    void drawLogo(platform::Canvas& canvas, const PrintIni& ini, const QImage& picture) const;
    void drawFreeLines(platform::Canvas& canvas, const PrintIni& ini) const;
    // The company name (bold) and the lines below it, each also when empty.
    void drawLines(platform::Canvas& canvas, const PrintIni& ini, const CompanyTexts& texts) const;
};

} // namespace print
