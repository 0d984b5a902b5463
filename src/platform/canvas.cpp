#include "platform/canvas.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <QVector>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace platform {

QColor colorFromRef(quint32 ref) {
    return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

quint32 colorRef(const QColor& color) {
    return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

void installFontSubstitutions() {
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
        QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
        QFont::insertSubstitution(QStringLiteral("ＭＳ 明朝"), QStringLiteral("IPAMincho"));
        QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("IPAPMincho"));
        QFont::insertSubstitution(QStringLiteral("MS UI Gothic"), QStringLiteral("IPAPGothic"));
        QFont::insertSubstitution(QStringLiteral("ＭＳＰ ゴシック"), QStringLiteral("IPAPGothic"));
    });
}

namespace {

// a x b / c on a 64-bit product, rounded half away from zero; -1 when c is 0.
int mulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const long long p = (long long)a * b;
    const long long q = (std::llabs(p) + std::llabs((long long)c) / 2) / std::llabs((long long)c);
    return int((p < 0) != (c < 0) ? -q : q);
}

QFont baseFont(const CanvasFont& font) {
    installFontSubstitutions();
    QFont f(font.name);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    return f;
}

// The boldness drawn over the regular glyphs, in pixels of the font.
qreal boldStroke(const QFont& f) {
    return std::max<qreal>(1.0, f.pixelSize() / 24.0);
}

} // namespace

QFont qtFont(const CanvasFont& font) {
    QFont f = baseFont(font);
    int pixels = std::abs(font.height);
    if (font.height > 0) {
        // A positive height is the whole cell; the em is the smaller part of it.
        f.setPixelSize(100);
        const QFontMetricsF m(f);
        const qreal cell = m.ascent() + m.descent();
        if (cell > 0) pixels = qRound(font.height * 100.0 / cell);
    }
    f.setPixelSize(std::max(1, pixels));
    return f;
}

namespace {

QString fontKey(const CanvasFont& font) {
    return font.name + QLatin1Char('\x1f') + QString::number(font.height) +
           QLatin1Char(font.italic ? 'i' : '-') + QLatin1Char(font.underline ? 'u' : '-') +
           QLatin1Char(font.strikeOut ? 's' : '-');
}

// The metrics of the fonts measured and the advances of the texts measured
// in them, kept: a layout measures the same few fonts thousands of times
// and a page repeats its figures, units and captions, while making a font's
// metrics and shaping a text cost more than the drawing. They go with the
// application, before the fonts they refer to.
struct Measured {
    QHash<QString, QFont> fonts;
    QHash<QString, QFontMetricsF> metrics;
    QHash<QString, qreal> advances;
};
Measured* measured = nullptr;

Measured& measuredNow() {
    if (!measured) {
        measured = new Measured;
        qAddPostRoutine([] {
            delete measured;
            measured = nullptr;
        });
    }
    return *measured;
}

// The font of a key made once: a positive height is measured to be made.
QFont fontOf(const QString& key, const CanvasFont& font) {
    QHash<QString, QFont>& kept = measuredNow().fonts;
    auto found = kept.constFind(key);
    if (found != kept.constEnd()) return *found;
    // A document uses few fonts; a run through many sizes only refills it.
    if (kept.size() >= 512) kept.clear();
    return *kept.insert(key, qtFont(font));
}

const QFontMetricsF& metricsOf(const QString& key, const CanvasFont& font) {
    QHash<QString, QFontMetricsF>& kept = measuredNow().metrics;
    auto found = kept.constFind(key);
    if (found != kept.constEnd()) return *found;
    if (kept.size() >= 512) kept.clear();
    return *kept.insert(key, QFontMetricsF(fontOf(key, font)));
}

qreal advanceOf(const CanvasFont& font, const QString& text) {
    QHash<QString, qreal>& kept = measuredNow().advances;
    const QString fk = fontKey(font);
    const QString key = fk + QLatin1Char('\x1e') + text;
    auto found = kept.constFind(key);
    if (found != kept.constEnd()) return *found;
    if (kept.size() >= 20000) kept.clear();
    return *kept.insert(key, metricsOf(fk, font).horizontalAdvance(drawnText(text)));
}

} // namespace

Canvas::Canvas(int pixelsPerInch) : ppi_(pixelsPerInch > 0 ? pixelsPerInch : 96) {}

void Canvas::setFontSize(int points) {
    font.height = -mulDiv(points, ppi_, 72);
}

int Canvas::fontSize() const {
    return -mulDiv(font.height, 72, ppi_);
}

void Canvas::copyStateFrom(const Canvas& other) {
    font = other.font;
    pen = other.pen;
    brush = other.brush;
}

qreal fitScale(qreal width, qreal room) {
    if (width <= room || width <= 0) return 1;
    return room > 0 ? room / width : 0;
}

QString drawnText(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\\'), QChar(0x00A5));
    return out;
}

int Canvas::textWidth(const QString& text) const {
    return qRound(advanceOf(font, text) * font.widthScale);
}

int Canvas::fitText(const QString& text, int roomPx) {
    font.widthScale = 1;
    const auto natural = [&] { return advanceOf(font, text); };
    qreal width = natural();
    int size = fontSize();
    while (fitScale(width, roomPx) < kMinWidthScale && size > 2) {
        setFontSize(--size);
        width = natural();
    }
    font.widthScale = std::max(kMinWidthScale, fitScale(width, roomPx));
    return textWidth(text);
}

int Canvas::textHeight(const QString&) const {
    const QFontMetricsF& m = metricsOf(fontKey(font), font);
    return qRound(m.ascent() + m.descent());
}

void Canvas::lineTo(int x, int y) {
    line(penPos_, QPoint(x, y));
    penPos_ = QPoint(x, y);
}

PainterCanvas::PainterCanvas(QPainter& painter, int pixelsPerInch)
    : Canvas(pixelsPerInch), painter_(painter) {}

void PainterCanvas::applyPen() {
    if (pen.style == PenStyle::Clear) {
        painter_.setPen(Qt::NoPen);
        return;
    }
    QPen p(pen.color);
    p.setWidth(std::max(1, pen.width));
    // A pen thinner than one device pixel after scaling still shows: a line
    // is never drawn thinner than a pixel.
    const qreal scale = std::sqrt(std::abs(painter_.worldTransform().determinant()));
    if (p.widthF() * scale < 1.0) p.setCosmetic(true), p.setWidth(1);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    // Styled pens exist only one pixel wide; wider ones draw solid. The
    // pattern keeps its length on paper whatever the resolution.
    if (pen.width <= 1 && pen.style != PenStyle::Solid) {
        const qreal u = std::max<qreal>(1.0, pixelsPerInch() / 96.0);
        QVector<qreal> pattern;
        switch (pen.style) {
        case PenStyle::Dash:
            pattern = {18 * u, 6 * u};
            break;
        case PenStyle::Dot:
            pattern = {3 * u, 3 * u};
            break;
        case PenStyle::DashDot:
            pattern = {9 * u, 6 * u, 3 * u, 6 * u};
            break;
        case PenStyle::DashDotDot:
            pattern = {9 * u, 3 * u, 3 * u, 3 * u, 3 * u, 3 * u};
            break;
        default:
            break;
        }
        // A pen made one screen pixel wide by a reduced view measures its
        // pattern in screen pixels: shrink the pattern with the page, or a
        // dotted line on a preview turns into long dashes.
        if (p.isCosmetic())
            for (qreal& v : pattern)
                v = std::max<qreal>(1.0, v * scale);
        p.setCapStyle(Qt::FlatCap);
        p.setDashPattern(pattern);
    }
    painter_.setPen(p);
}

QBrush qtBrush(const CanvasBrush& brush) {
    switch (brush.style) {
    case BrushStyle::Clear:
        return QBrush(Qt::NoBrush);
    case BrushStyle::DiagCross:
        return QBrush(brush.color, Qt::DiagCrossPattern);
    case BrushStyle::Pattern:
        if (!brush.pattern.isNull()) return QBrush(brush.pattern);
        break;
    case BrushStyle::Solid:
        break;
    }
    return QBrush(brush.color);
}

void PainterCanvas::applyBrush() {
    painter_.setBrush(qtBrush(brush));
}

void PainterCanvas::textOut(int x, int y, const QString& given) {
    if (given.isEmpty()) return;
    const QString text = drawnText(given);
    // Set up once per font, not per text: a page draws thousands of texts
    // in a few fonts.
    const QString key = fontKey(font);
    const QFont f = fontOf(key, font);
    const QFontMetricsF m = metricsOf(key, font);
    // Only a turned or condensed text needs the painter's state kept whole;
    // else its pen and font are put back, which leaves a PDF page without
    // a saved and restored state around every text.
    const bool transformed = font.escapement != 0 || font.widthScale != 1;
    const QPen penBefore = painter_.pen();
    const QFont fontBefore = painter_.font();
    if (transformed) painter_.save();
    // A condensed text is drawn narrower towards its left edge.
    if (font.escapement != 0) {
        painter_.translate(x, y);
        painter_.rotate(-font.escapement / 10.0);
        painter_.translate(-x, -y);
    }
    if (font.widthScale != 1) {
        painter_.translate(x, 0);
        painter_.scale(font.widthScale, 1);
        painter_.translate(-x, 0);
    }
    if (brush.style == BrushStyle::Solid)
        painter_.fillRect(QRectF(x, y, m.horizontalAdvance(text), m.ascent() + m.descent()), brush.color);
    const QPointF baseline(x, y + m.ascent());
    painter_.setFont(f);
    painter_.setPen(font.color);
    painter_.drawText(baseline, text);
    if (font.bold) {
        // The faces have no bold: widen the glyphs by stroking their
        // outlines, which stays visible on paper and in PDF files.
        QPainterPath outline;
        outline.addText(baseline, f, text);
        QPen stroke(font.color, boldStroke(f));
        stroke.setJoinStyle(Qt::RoundJoin);
        painter_.strokePath(outline, stroke);
    }
    if (transformed) painter_.restore();
    painter_.setPen(penBefore);
    painter_.setFont(fontBefore);
}

void PainterCanvas::line(const QPoint& from, const QPoint& to) {
    if (pen.style == PenStyle::Clear) return;
    applyPen();
    painter_.drawLine(from, to);
}

void PainterCanvas::drawRect(const QRect& r, const QSize& corner) {
    applyPen();
    applyBrush();
    // The outline runs on the first and last covered pixels.
    const QRect outline(r.topLeft(), QSize(r.width() - 1, r.height() - 1));
    if (corner.isEmpty())
        painter_.drawRect(outline);
    else
        painter_.drawRoundedRect(outline, corner.width() / 2.0, corner.height() / 2.0);
}

void PainterCanvas::fill(const QRect& r) {
    if (brush.style == BrushStyle::Clear) return;
    painter_.fillRect(r, qtBrush(brush));
}

void PainterCanvas::stretchDraw(const QRect& target, const QImage& image) {
    if (image.isNull()) return;
    painter_.drawImage(target, image);
}

QuarterTurnCanvas::QuarterTurnCanvas(Canvas& target, int pageHeight)
    : Canvas(target.pixelsPerInch()), target_(target), pageHeight_(pageHeight) {
    copyStateFrom(target);
    font.escapement = 0;
}

QuarterTurnCanvas::~QuarterTurnCanvas() {
    target_.copyStateFrom(*this);
}

QRect QuarterTurnCanvas::turned(const QRect& r) const {
    // The corner (x, y) and the far corner (x + w, y + h) trade places.
    return QRect(r.y(), pageHeight_ - r.x() - r.width(), r.height(), r.width());
}

void QuarterTurnCanvas::passState() {
    target_.copyStateFrom(*this);
    target_.font.escapement = (font.escapement + 900) % 3600;
}

void QuarterTurnCanvas::textOut(int x, int y, const QString& text) {
    passState();
    const QPoint at = turned(QPoint(x, y));
    target_.textOut(at.x(), at.y(), text);
}

void QuarterTurnCanvas::stretchDraw(const QRect& target, const QImage& image) {
    if (image.isNull()) return;
    // Negative: a quarter counter-clockwise on a page whose y runs down.
    target_.stretchDraw(turned(target), image.transformed(QTransform().rotate(-90)));
}

void QuarterTurnCanvas::line(const QPoint& from, const QPoint& to) {
    passState();
    const QPoint a = turned(from), b = turned(to);
    target_.moveTo(a.x(), a.y());
    target_.lineTo(b.x(), b.y());
}

void QuarterTurnCanvas::drawRect(const QRect& r, const QSize& corner) {
    passState();
    const QRect t = turned(r);
    const int x2 = t.x() + t.width(), y2 = t.y() + t.height();
    if (corner.isEmpty())
        target_.rectangle(t.x(), t.y(), x2, y2);
    else
        target_.roundRect(t.x(), t.y(), x2, y2, corner.height(), corner.width());
}

void QuarterTurnCanvas::fill(const QRect& r) {
    passState();
    const QRect t = turned(r);
    target_.fillRect(t.x(), t.y(), t.x() + t.width(), t.y() + t.height());
}

} // namespace platform
