/*
 * Draws on small in-memory images through a PainterCanvas, sometimes with a QuarterTurnCanvas laid
 * over it, and checks pixels, ink bounds and measured sizes against the rules of Windows drawing.
 * A drawing test makes a white image, puts a QPainter on it and a canvas on the painter, sets
 * font, pen and brush as plain fields and then draws. Painting has to be finished, by end() or by
 * leaving a block, before the pixels are read. Where glyph shapes decide the result the limits are
 * ranges; where geometry alone decides it they are exact.
 */
#include "platform/canvas.h"

#include "ink.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <gtest/gtest.h>

namespace {

// A grey value under 128 counts as ink, so the paler edge pixels of smoothed glyphs are left out
// and a thicker stroke shows as more dark pixels.
int inkCount(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++n;
    return n;
}

// The fill is needed because a QImage made from a size starts with undefined pixels. RGB32 has no
// transparency, so pixel() gives values that can be compared directly with qRgb().
QImage blank(int w = 800, int h = 300) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

TEST(CanvasFonts, WindowsFacesResolveToIpaFonts) {
    // The last entry writes the P before the space; it has to lead to the same proportional font
    // as the usual spelling.
    const QList<QPair<QString, QString>> faces = {
        {QStringLiteral("ＭＳ Ｐゴシック"), "IPAPGothic"}, {QStringLiteral("ＭＳ ゴシック"), "IPAGothic"},
        {QStringLiteral("ＭＳ 明朝"), "IPAMincho"},        {QStringLiteral("ＭＳ Ｐ明朝"), "IPAPMincho"},
        {QStringLiteral("MS UI Gothic"), "IPAPGothic"},    {QStringLiteral("ＭＳＰ ゴシック"), "IPAPGothic"},
    };
    for (const auto& [face, ipa] : faces) {
        platform::CanvasFont font;
        font.name = face;
        // QFontInfo tells the family really matched, not the one asked for, so the IPA fonts must
        // be installed. The face is tried through the canvas's qtFont and as a plain QFont, since
        // both ways must end at the same substitute.
        EXPECT_EQ(QFontInfo(platform::qtFont(font)).family(), ipa) << face.toStdString();
        EXPECT_EQ(QFontInfo(QFont(face)).family(), ipa) << face.toStdString();
    }
}

// The height is minus points times ppi over 72, rounded: 11 points at 600 ppi are 91.67, hence
// -92. Reading the size back must undo that rounding: 92 * 72 / 600 = 11.04 gives 11 again.
TEST(CanvasFonts, PointSizesBecomeDevicePixels) {
    struct Case {
        int ppi, points, height, sizeBack;
    };
    // The sign carries meaning: a negative height is that of the characters, a positive one that
    // of the whole cell. A size of -10 at 600 ppi therefore gives +83, and 83 * 72 / 600 = 9.96
    // reads back as -10.
    const Case cases[] = {
        {600, 9, -75, 9}, {600, 11, -92, 11}, {600, 12, -100, 12}, {96, 10, -13, 10},
        {96, 9, -12, 9},  {300, 7, -29, 7},   {600, 0, 0, 0},      {600, -10, 83, -10},
    };
    for (const Case& c : cases) {
        QImage image = blank();
        QPainter painter(&image);
        platform::PainterCanvas canvas(painter, c.ppi);
        canvas.setFontSize(c.points);
        EXPECT_EQ(canvas.font.height, c.height) << c.ppi << " " << c.points;
        EXPECT_EQ(canvas.fontSize(), c.sizeBack) << c.ppi << " " << c.points;
    }
}

// Measurements are kept by font and text: each font keeps its own, and a
// text measured again measures the same as one that is measured afresh.
TEST(CanvasFonts, MeasurementsKeptPerFontAndText) {
    QImage image = blank();
    QPainter painter(&image);
    platform::PainterCanvas canvas(painter, 600);
    const QString figure = QStringLiteral("1,234,567");
    // The second row differs from the first in size only, the third from the first in face only,
    // and the fourth from the third in italic only. A store of widths that left one of these out
    // of its key could hand back another font's width.
    const struct {
        const char* face;
        int size;
        bool italic;
    } fonts[] = {{"ＭＳ ゴシック", 10, false},
                 {"ＭＳ ゴシック", 20, false},
                 {"ＭＳ Ｐ明朝", 10, false},
                 {"ＭＳ Ｐ明朝", 10, true}};
    QList<int> widths;
    for (const auto& f : fonts) {
        canvas.font.name = QString::fromUtf8(f.face);
        canvas.font.italic = f.italic;
        canvas.setFontSize(f.size);
        widths << canvas.textWidth(figure);
        EXPECT_EQ(canvas.textWidth(figure), widths.back()) << f.face;
        // Metrics made anew show that the kept width is the right one, not merely the same wrong
        // one given twice.
        const QFontMetricsF fresh(platform::qtFont(canvas.font));
        EXPECT_EQ(widths.back(), qRound(fresh.horizontalAdvance(figure))) << f.face;
    }
    // Double the size is double the width only to within about two percent, because each size is
    // rounded to whole pixels by itself: 10 points become 83 pixels and 20 points 167, not 166.
    EXPECT_NEAR(widths[1], 2 * widths[0], widths[0] / 50);
    EXPECT_NE(widths[0], widths[2]);
    // The yen sign of the layouts is measured as drawn.
    canvas.font.italic = false;
    // Japanese Windows fonts show code 0x5C, the backslash, as a yen sign, so an amount written
    // either way must come out at one width.
    EXPECT_EQ(canvas.textWidth(QStringLiteral("\\1")), canvas.textWidth(QStringLiteral("¥1")));
}

TEST(CanvasFonts, TextHeightFollowsTheFontHeight) {
    QImage image = blank();
    QPainter painter(&image);
    platform::PainterCanvas canvas(painter, 600);
    canvas.font.name = QStringLiteral("ＭＳ ゴシック");
    canvas.setFontSize(11); // 92 pixels of character height
    const int h = canvas.textHeight(QStringLiteral("請求書"));
    // The line height adds room above and below the characters to their 92 pixels, but no more
    // than half as much again, which makes 138.
    EXPECT_GE(h, 92);
    EXPECT_LE(h, 92 * 3 / 2);
    // A positive height is the cell: the same cell gives the same text height.
    canvas.font.height = h;
    EXPECT_NEAR(canvas.textHeight(QStringLiteral("請求書")), h, 2);
    // The fixed-pitch face: a full-width character is one em wide.
    canvas.setFontSize(11);
    // setFontSize puts the height back to -92 in place of the positive cell height set above;
    // three full-width characters then come to about 276 pixels.
    EXPECT_NEAR(canvas.textWidth(QStringLiteral("請求書")), 3 * 92, 3);
    // Qt takes no font pixel size of 0, so this height needs handling of its own. The test asks
    // only that the width is not negative and that drawing returns.
    canvas.font.height = 0; // a size shrunk to nothing still measures and draws
    EXPECT_GE(canvas.textWidth(QStringLiteral("請求書")), 0);
    canvas.textOut(10, 10, QStringLiteral("請求書"));
}

// The point given to textOut is the top left corner of the text cell, not a point on the baseline
// as with QPainter::drawText. With characters of 40 pixels, three of them must end by 100 + 120 +
// 2 = 222.
TEST(CanvasText, TextStandsBelowAndRightOfItsPoint) {
    QImage image = blank();
    {
        QPainter painter(&image);
        platform::PainterCanvas canvas(painter, 96);
        canvas.font.name = QStringLiteral("ＭＳ ゴシック");
        canvas.font.height = -40;
        canvas.brush.style = platform::BrushStyle::Clear;
        canvas.textOut(100, 50, QStringLiteral("納品書"));
    }
    const QRect ink = ink::bounds(image, qRgb(255, 255, 255));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 100);
    EXPECT_LE(ink.left(), 110);
    EXPECT_GE(ink.top(), 50);
    EXPECT_LE(ink.bottom(), 50 + 60);
    EXPECT_LE(ink.right(), 100 + 3 * 40 + 2);
}

TEST(CanvasText, BoldIsVisiblyThickerThanRegular) {
    auto draw = [](bool bold) {
        QImage image = blank(1200, 300);
        QPainter painter(&image);
        platform::PainterCanvas canvas(painter, 600);
        canvas.font.name = QStringLiteral("ＭＳ ゴシック");
        canvas.setFontSize(11);
        canvas.font.bold = bold;
        canvas.textOut(20, 20, QStringLiteral("株式会社見本商事"));
        // The return value is made before the local painter is destroyed, so painting is ended by
        // hand first.
        painter.end();
        return image;
    };
    const int regular = inkCount(draw(false));
    const int bold = inkCount(draw(true));
    // Fewer than 1000 dark pixels would mean that hardly anything was drawn, and the comparison of
    // weights would prove nothing. Above that, bold needs over 15 percent more ink: for 2000
    // regular pixels, more than 2300.
    ASSERT_GT(regular, 1000);
    EXPECT_GT(bold, regular * 115 / 100);
}

TEST(CanvasText, AnOpaqueBrushBlanksTheTextCell) {
    for (const bool opaque : {true, false}) {
        QImage image = blank();
        QPainter painter(&image);
        platform::PainterCanvas canvas(painter, 96);
        // The page is made black first, so white at the edge of the cell can come only from the
        // text's own background. fillRect paints with the brush as it stands, so the brush may
        // turn white only after it.
        canvas.brush.color = Qt::black;
        canvas.fillRect(0, 0, 800, 300);
        canvas.brush.color = Qt::white;
        canvas.brush.style = opaque ? platform::BrushStyle::Solid : platform::BrushStyle::Clear;
        canvas.font.height = -30;
        canvas.textOut(100, 100, QStringLiteral("控"));
        painter.end();
        // A point of the cell that no glyph covers (left edge of the cell).
        EXPECT_EQ(image.pixel(100, 101) == qRgb(255, 255, 255), opaque) << opaque;
    }
}

// Corners (10, 20) and (50, 60) cover columns 10 to 49 and rows 20 to 59. A QRect made from two
// points includes both, hence 49 and 59 in the check. The outline lies within these bounds, so
// (10, 30) shows the pen and (30, 40) the brush.
TEST(CanvasShapes, RectanglesCoverTheirCornersRightAndBottomExcluded) {
    QImage image = blank(100, 100);
    {
        QPainter painter(&image);
        platform::PainterCanvas canvas(painter, 96);
        canvas.brush.color = Qt::red;
        canvas.rectangle(10, 20, 50, 60);
    }
    EXPECT_EQ(ink::bounds(image, qRgb(255, 255, 255)), QRect(QPoint(10, 20), QPoint(49, 59)));
    EXPECT_EQ(image.pixel(10, 30), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(30, 40), qRgb(255, 0, 0));
}

TEST(CanvasShapes, HatchAndPictureBrushesFillWhatTheyCover) {
    QImage tile(4, 4, QImage::Format_RGB32);
    tile.fill(Qt::blue);
    const struct {
        platform::CanvasBrush brush;
        // A hatch covers only part of the area, and how much depends on how its lines are drawn,
        // so 10 to 90 percent is accepted. The pattern row has a white brush colour with a blue
        // tile: full blue shows that the tile is painted and the colour is not.
        int minBlue, maxBlue; // share of blue pixels inside, percent
    } cases[] = {
        {{Qt::blue, platform::BrushStyle::DiagCross, {}}, 10, 90},
        {{Qt::white, platform::BrushStyle::Pattern, tile}, 100, 100},
        {{Qt::blue, platform::BrushStyle::Solid, {}}, 100, 100},
    };
    for (const auto& c : cases) {
        QImage image = blank(100, 100);
        {
            QPainter painter(&image);
            platform::PainterCanvas canvas(painter, 96);
            canvas.pen.style = platform::PenStyle::Clear;
            canvas.brush = c.brush;
            canvas.roundRect(10, 10, 90, 90, 0, 0);
        }
        // Looks at the square from 20 to 79, ten pixels inside the shape, which is 3600 pixels.
        // The division rounds down, so a lower limit of 100 still fails when a single pixel is not
        // blue.
        int blue = 0;
        for (int y = 20; y < 80; ++y)
            for (int x = 20; x < 80; ++x)
                blue += image.pixel(x, y) == qRgb(0, 0, 255);
        EXPECT_GE(blue * 100 / 3600, c.minBlue) << int(c.brush.style);
        EXPECT_LE(blue * 100 / 3600, c.maxBlue) << int(c.brush.style);
        EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
    }
    // Texts over a hatch let it show: only a solid brush blanks their cell.
    QImage image = blank();
    QPainter painter(&image);
    platform::PainterCanvas canvas(painter, 96);
    canvas.brush = {Qt::black, platform::BrushStyle::Solid, {}};
    canvas.fillRect(0, 0, 800, 300);
    canvas.brush = {Qt::white, platform::BrushStyle::DiagCross, {}};
    canvas.font.height = -30;
    canvas.textOut(100, 100, QStringLiteral("控"));
    painter.end();
    // A solid white brush turns this same point white in AnOpaqueBrushBlanksTheTextCell; here the
    // black of the page has to remain.
    EXPECT_EQ(image.pixel(100, 101), qRgb(0, 0, 0));
}

TEST(CanvasShapes, DottedPensDotOnlyWhenOnePixelWide) {
    // Counts the white pixels along the line, leaving out its ends. Windows draws a styled pen
    // wider than one pixel as a solid line, so width 4 must leave no gap, while width 1 must leave
    // over 100 among 580 pixels.
    auto gapsAlong = [](int width) {
        QImage image = blank(600, 40);
        QPainter painter(&image);
        platform::PainterCanvas canvas(painter, 600);
        canvas.pen.width = width;
        canvas.pen.style = platform::PenStyle::Dot;
        canvas.moveTo(0, 20);
        canvas.lineTo(599, 20);
        painter.end();
        int gaps = 0;
        for (int x = 10; x < 590; ++x)
            if (image.pixel(x, 20) == qRgb(255, 255, 255)) ++gaps;
        return gaps;
    };
    EXPECT_GT(gapsAlong(1), 100);
    EXPECT_EQ(gapsAlong(4), 0);
}

TEST(CanvasShapes, ADottedLineStaysDottedOnAReducedView) {
    // A 600-dpi page shown at a tenth of its size, as the preview does: the
    // dots must stay short, not turn into dashes of many screen pixels.
    QImage image = blank(600, 40);
    QPainter painter(&image);
    painter.scale(0.1, 0.1);
    platform::PainterCanvas canvas(painter, 600);
    canvas.pen.style = platform::PenStyle::Dot;
    canvas.moveTo(0, 200);
    canvas.lineTo(5990, 200);
    painter.end();
    // Row 20 is where y = 200 lands at a tenth of the size. The limit of 200 lets paler, smoothed
    // dots count as ink too. run starts again at each gap, so longestRun is the longest dash, and
    // the count of inked pixels rules out a line that has faded away.
    int longestRun = 0, run = 0, inked = 0;
    for (int x = 0; x < 599; ++x) {
        const bool ink = qGray(image.pixel(x, 20)) < 200;
        inked += ink;
        run = ink ? run + 1 : 0;
        longestRun = std::max(longestRun, run);
    }
    EXPECT_GT(inked, 100);
    EXPECT_LE(longestRun, 3);
}

// A Windows colour value keeps red in its lowest byte, then green, then blue, the reverse of Qt's
// order: 4227327 is 0x4080FF, which is red 255, green 128 and blue 64.
TEST(CanvasColours, WindowsColourValues) {
    EXPECT_EQ(platform::colorFromRef(4227327), QColor(255, 128, 64));
    EXPECT_EQ(platform::colorFromRef(8388608), QColor(0, 0, 128));
    EXPECT_EQ(platform::colorFromRef(32768), QColor(0, 128, 0));
    EXPECT_EQ(platform::colorRef(QColor(255, 128, 64)), 4227327u);
}

// Escapement counts tenths of a degree counter-clockwise, so 900 is a quarter turn. Three
// characters of 40 pixels then reach up from y = 300 to about 180.
TEST(CanvasText, AnEscapementOf900RunsTheTextUpFromItsPoint) {
    QImage image = blank(300, 400);
    {
        QPainter painter(&image);
        platform::PainterCanvas canvas(painter, 96);
        canvas.font.name = QStringLiteral("ＭＳ ゴシック");
        canvas.font.height = -40;
        canvas.font.escapement = 900;
        canvas.brush.style = platform::BrushStyle::Clear;
        canvas.textOut(100, 300, QStringLiteral("納品書"));
    }
    // The cell lies right of the point and the text rises from it.
    const QRect ink = ink::bounds(image, qRgb(255, 255, 255));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 100);
    EXPECT_LE(ink.right(), 100 + 60);
    EXPECT_LE(ink.bottom(), 300);
    EXPECT_GE(ink.bottom(), 300 - 10);
    EXPECT_GE(ink.top(), 300 - 3 * 40 - 2);
    // A row of three characters is much longer than it is thick, so this shows that the line
    // itself was turned and not only moved.
    EXPECT_GT(ink.height(), 2 * ink.width());
}

namespace {

// Shapes, a picture and a text of every kind the layouts draw, on a page
// 200 wide and 100 high.
void drawScene(platform::Canvas& c, bool withText) {
    c.pen.width = 1;
    c.brush.color = Qt::red;
    c.rectangle(10, 20, 50, 60);
    c.brush.color = Qt::green;
    c.fillRect(60, 70, 90, 95);
    c.pen.color = Qt::blue;
    c.pen.width = 3;
    c.moveTo(5, 85);
    c.lineTo(55, 85);
    // Two colours side by side show which way a picture was turned; a single colour would look the
    // same either way.
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 255));
    picture.setPixel(1, 0, qRgb(0, 255, 255));
    c.stretchDraw(QRect(120, 10, 40, 20), picture);
    // Glyphs drawn turned need not match upright ones pixel for pixel, so the exact comparison
    // goes without text and TextTurnsWithTheDrawing compares bounds.
    if (withText) {
        c.font.name = QStringLiteral("ＭＳ ゴシック");
        c.font.height = -20;
        c.font.color = Qt::black;
        c.brush.style = platform::BrushStyle::Clear;
        c.textOut(100, 50, QStringLiteral("控控"));
    }
}

} // namespace

TEST(CanvasTurn, ADrawingTurnedAQuarterIsThePictureTurnedCounterClockwise) {
    QImage across = blank(200, 100);
    {
        QPainter painter(&across);
        platform::PainterCanvas canvas(painter, 96);
        drawScene(canvas, false);
    }
    QImage upright = blank(100, 200);
    {
        QPainter painter(&upright);
        platform::PainterCanvas page(painter, 96);
        // The 200 is the slip's width, which becomes the page's height. Slip column x lands on
        // page row 199 - x, so another number would shift the whole drawing up or down.
        platform::QuarterTurnCanvas turned(page, 200);
        drawScene(turned, false);
    }
    // The slip's top left corner goes to the page's bottom left: the red
    // square (10, 20) - (50, 60) covers x 20 to 59 and y 150 to 189.
    EXPECT_EQ(ink::bounds(upright, QRect(0, 100, 70, 100), qRgb(255, 255, 255)),
              QRect(QPoint(20, 150), QPoint(59, 189)));
    EXPECT_EQ(upright.pixel(40, 170), qRgb(255, 0, 0));
    // The picture's right half (cyan) stands above its left half (magenta).
    EXPECT_EQ(upright.pixel(20, 50), qRgb(0, 255, 255));
    // The picture covers slip columns 120 to 159. Its left half, 120 to 139, lands on page rows 60
    // to 79 and its right half on rows 40 to 59.
    EXPECT_EQ(upright.pixel(20, 70), qRgb(255, 0, 255));
    // With y running downwards, a rotation by -90 is counter-clockwise. Comparing every pixel also
    // catches edges off by one, since the excluded right edge of a shape becomes its top edge when
    // turned.
    const QImage expected = across.transformed(QTransform().rotate(-90));
    ASSERT_EQ(expected.size(), upright.size());
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (expected.pixel(x, y) != upright.pixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
}

TEST(CanvasTurn, TextTurnsWithTheDrawing) {
    const auto textInk = [](bool turn) {
        QImage image = turn ? blank(100, 200) : blank(200, 100);
        QPainter painter(&image);
        platform::PainterCanvas page(painter, 96);
        if (turn) {
            platform::QuarterTurnCanvas turned(page, 200);
            drawScene(turned, true);
        } else {
            drawScene(page, true);
        }
        painter.end();
        // Each area holds the text and none of the scene's other shapes. Slip columns 95 to 154
        // become page rows 45 to 104, and slip rows 45 to 79 become page columns 45 to 79.
        return ink::bounds(image, turn ? QRect(45, 45, 35, 61) : QRect(95, 45, 60, 35), qRgb(255, 255, 255));
    };
    const QRect across = textInk(false), upright = textInk(true);
    ASSERT_FALSE(across.isEmpty());
    // (x, y) on the slip is (y, 200 - x) on the page.
    EXPECT_NEAR(upright.left(), across.top(), 2);
    EXPECT_NEAR(upright.right(), across.bottom(), 2);
    // right() is the last column inside the rectangle, hence the extra 1: ink ending at slip
    // column 140 starts at page row 59.
    EXPECT_NEAR(upright.top(), 200 - across.right() - 1, 2);
    EXPECT_NEAR(upright.bottom(), 200 - across.left() - 1, 2);
}

TEST(CanvasTurn, TheDrawingStateGoesOnOnThePage) {
    QImage image = blank(100, 200);
    QPainter painter(&image);
    platform::PainterCanvas page(painter, 600);
    page.font.name = QStringLiteral("ＭＳ 明朝");
    page.pen.width = 4;
    {
        platform::QuarterTurnCanvas turned(page, 200);
        // It starts where the page stands, upright for its own drawing.
        EXPECT_EQ(turned.font.name, QStringLiteral("ＭＳ 明朝"));
        EXPECT_EQ(turned.font.escapement, 0);
        EXPECT_EQ(turned.pen.width, 4);
        turned.setFontSize(18);
        turned.font.color = Qt::blue;
        turned.textOut(10, 10, QStringLiteral("請求書"));
        // The turn reaches the page as an escapement on its own font, so the page's font is not
        // upright while the turned canvas draws.
        EXPECT_EQ(page.font.escapement, 900);
        // Widths are the slip's own, whichever way it is drawn.
        EXPECT_EQ(turned.textWidth(QStringLiteral("請求書")), page.textWidth(QStringLiteral("請求書")));
    }
    // Size and colour set through the turned canvas stay on the page after it is gone, but the
    // escapement must not, or the page's next text would run upwards.
    EXPECT_EQ(page.fontSize(), 18);
    EXPECT_EQ(page.font.color, QColor(Qt::blue));
    EXPECT_EQ(page.font.escapement, 0);
}
