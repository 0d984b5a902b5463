#pragma once
// The drawing surface of every print layout: GDI-like operations in device
// pixels, with font sizes in points turned into pixels by the device's
// resolution. A layout draws once; the surface behind it is a printer or
// picture (PainterCanvas), a recorded page, or a metafile file.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <algorithm>
#include <cstdlib>

class QPainter;

namespace platform {

// Windows colour values keep red in the low byte and blue in the high byte.
QColor colorFromRef(quint32 ref);
quint32 colorRef(const QColor& color);

// Maps the Windows face names the program asks for ("ＭＳ ゴシック", ...) to the
// IPA fonts, so that every window, canvas and printer font finds a Japanese
// face. Safe to call more than once.
void installFontSubstitutions();

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Clear };
// DiagCross: a diagonal cross hatch in the brush colour over what lies
// below; Pattern: the brush's picture, tiled from the page's corner. Texts
// get an opaque background only from a solid brush.
enum class BrushStyle { Solid, Clear, DiagCross, Pattern };

struct CanvasFont {
    QString name = QStringLiteral("MS UI Gothic");
    // Pixels: negative for the character height, positive for the cell
    // height (character plus internal leading).
    int height = -12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color = Qt::black;
    // Horizontal scale of the glyphs: below 1 a figure is drawn condensed
    // to fit its box, at the same height.
    qreal widthScale = 1;
    // Direction of the text in tenths of a degree counter-clockwise: 900
    // runs the text upwards from its point, the cell lying to the right of
    // the point.
    int escapement = 0;
    bool operator==(const CanvasFont&) const = default;
};

// The one fitting rule of figures, on screen and on paper: the horizontal
// scale at which something `width` pixels wide fits into `room` pixels, 1
// when it fits as it is.
qreal fitScale(qreal width, qreal room);
// Paper never condenses a figure below this scale; a figure that still
// does not fit is set smaller.
inline constexpr qreal kMinWidthScale = 0.55;

// The text as the paper shows it: the "\" of the layouts is the yen sign of
// the Japanese code page and is drawn as the yen character.
QString drawnText(const QString& text);

struct CanvasPen {
    QColor color = Qt::black;
    int width = 1;
    PenStyle style = PenStyle::Solid;
    bool operator==(const CanvasPen&) const = default;
};

struct CanvasBrush {
    QColor color = Qt::white;
    BrushStyle style = BrushStyle::Solid;
    QImage pattern = {}; // the picture of a Pattern brush
    bool operator==(const CanvasBrush&) const = default;
};

// The Qt brush that fills with a canvas brush.
QBrush qtBrush(const CanvasBrush& brush);

// The Qt font that draws a canvas font: the face (through the substitutions),
// the pixel size; never bold, since the IPA faces have none and the canvas
// draws boldness itself.
QFont qtFont(const CanvasFont& font);

class Canvas {
public:
    // pixelsPerInch: the device's vertical resolution, used for point sizes.
    explicit Canvas(int pixelsPerInch);
    virtual ~Canvas() = default;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int pixelsPerInch() const { return ppi_; }

    // The drawing state; every operation uses it as it stands at the call.
    CanvasFont font;
    CanvasPen pen;
    CanvasBrush brush;

    // Points to pixels: height = -(size x ppi / 72), rounded half away from zero.
    void setFontSize(int points);
    int fontSize() const;
    // Font, pen and brush of another canvas (a new page continues the last).
    void copyStateFrom(const Canvas& other);

    // The width drawn, in the current font and its width scale.
    int textWidth(const QString& text) const;
    // Fits text into roomPx device pixels by the fitting rule: condensed
    // down to kMinWidthScale, then a point smaller at a time, never below
    // two points. Sets the font's width scale and size; the width reached.
    int fitText(const QString& text, int roomPx);
    int textHeight(const QString& text) const;

    // Text with its top-left corner at (x, y); an opaque brush fills the
    // text's cell behind it.
    virtual void textOut(int x, int y, const QString& text) = 0;
    void moveTo(int x, int y) { penPos_ = QPoint(x, y); }
    void lineTo(int x, int y);
    QPoint penPos() const { return penPos_; }
    // Rectangles take the corners (x1, y1) - (x2, y2), right and bottom
    // excluded, outlined with the pen and filled with the brush.
    void rectangle(int x1, int y1, int x2, int y2) { drawRect(corners(x1, y1, x2, y2), QSize()); }
    // (w, h): width and height of the ellipse that rounds each corner.
    void roundRect(int x1, int y1, int x2, int y2, int w, int h) {
        drawRect(corners(x1, y1, x2, y2), QSize(std::max(0, w), std::max(0, h)));
    }
    // The brush only, no outline.
    void fillRect(int x1, int y1, int x2, int y2) { fill(corners(x1, y1, x2, y2)); }
    // target: left, top, width and height in device pixels.
    virtual void stretchDraw(const QRect& target, const QImage& image) = 0;
    void draw(int x, int y, const QImage& image) { stretchDraw(QRect(QPoint(x, y), image.size()), image); }

    // The area between two corners, whichever way round they are given.
    static QRect corners(int x1, int y1, int x2, int y2) {
        return QRect(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1));
    }

protected:
    virtual void line(const QPoint& from, const QPoint& to) = 0;
    // r spans the covered pixels; an empty corner draws square corners.
    virtual void drawRect(const QRect& r, const QSize& corner) = 0;
    virtual void fill(const QRect& r) = 0;

private:
    int ppi_;
    QPoint penPos_;
};

// Draws on a QPainter (printer page, picture, screen). The painter may carry
// a scale: a page recorded in printer pixels is replayed at any size.
class PainterCanvas : public Canvas {
public:
    PainterCanvas(QPainter& painter, int pixelsPerInch);

    void textOut(int x, int y, const QString& text) override;
    void stretchDraw(const QRect& target, const QImage& image) override;

protected:
    void line(const QPoint& from, const QPoint& to) override;
    void drawRect(const QRect& r, const QSize& corner) override;
    void fill(const QRect& r) override;

private:
    void applyPen();
    void applyBrush();
    QPainter& painter_;
};

// Puts a drawing made for a page lying across onto a page standing up,
// turned a quarter counter-clockwise (the drawing's top runs along the
// page's left edge), as a printer puts a landscape page on upright paper.
// The drawing's frame is the page's height wide and the page's width high.
// It starts from the target's drawing state and leaves its own there when
// it goes, so that the next page continues from it.
class QuarterTurnCanvas : public Canvas {
public:
    // pageHeight: the height of the target's page in its pixels.
    QuarterTurnCanvas(Canvas& target, int pageHeight);
    ~QuarterTurnCanvas() override;

    void textOut(int x, int y, const QString& text) override;
    void stretchDraw(const QRect& target, const QImage& image) override;

protected:
    void line(const QPoint& from, const QPoint& to) override;
    void drawRect(const QRect& r, const QSize& corner) override;
    void fill(const QRect& r) override;

private:
    QPoint turned(const QPoint& p) const { return QPoint(p.y(), pageHeight_ - p.x()); }
    QRect turned(const QRect& r) const;
    void passState();

    Canvas& target_;
    int pageHeight_;
};

} // namespace platform
