/*
 * Draws single lines of text into a limited width, either squeezed sideways through a painter
 * transform that lasts as long as one object, or cut off by a clip rectangle.
 */
#include "controls/fitted_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QtMath>

namespace controls {

CondensedPainting::CondensedPainting(QPainter& painter, qreal anchorX, qreal scale) : painter_(painter) {
    painter_.save();
    if (scale == 1) return;
    // The last call acts on a point first: it is moved by the anchor, scaled, then moved back.
    // With anchor 10 and scale 0.5, x = 30 becomes 20, then 10, then 20.
    painter_.translate(anchorX, 0);
    painter_.scale(scale, 1);
    painter_.translate(-anchorX, 0);
}

CondensedPainting::~CondensedPainting() {
    painter_.restore();
}

void drawFittedText(QPainter& painter, const QRect& room, Qt::Alignment alignment, const QString& text) {
    if (text.isEmpty()) return;
    const QFontMetricsF metrics(painter.font(), painter.device());
    const int width = qCeil(metrics.horizontalAdvance(text));
    const qreal scale = fitScale(width, room.width());
    int x = room.left();
    // Alignment counts just for text that fits; condensed text fills the room from its left edge.
    if (scale == 1) {
        if (alignment & Qt::AlignRight)
            x = room.left() + room.width() - width;
        else if (alignment & Qt::AlignHCenter)
            x = room.left() + (room.width() - width) / 2;
    }
    const CondensedPainting condensed(painter, x, scale);
    painter.drawText(QRectF(x, room.top(), width + 1, metrics.height() + 1),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
}

void drawClippedText(QPainter& painter, const QRect& rect, int x, int y, const QString& text) {
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    // The box is far larger than a cell, so the clip alone decides where the text ends.
    painter.drawText(QRect(x, y, 100000, 100000), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter.restore();
}

} // namespace controls
