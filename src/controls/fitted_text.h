#pragma once
// Figures must never lose digits to a narrow cell or field: a text wider
// than the room it is given is drawn condensed (narrower glyphs, same
// height) until it fits, instead of being cut at the edge.
#include "platform/canvas.h"

#include <QRect>
#include <QString>
#include <Qt>

class QPainter;

namespace controls {

// The horizontal scale at which something `width` pixels wide fits into
// `room` pixels: 1 when it fits as it is. The paper uses the same rule.
using platform::fitScale;

// While it lives, the painter draws condensed towards anchorX: a point at
// anchorX + d is drawn at anchorX + d * scale. A scale of 1 changes nothing.
class CondensedPainting {
public:
    CondensedPainting(QPainter& painter, qreal anchorX, qreal scale);
    ~CondensedPainting();
    CondensedPainting(const CondensedPainting&) = delete;
    CondensedPainting& operator=(const CondensedPainting&) = delete;

private:
    QPainter& painter_;
};

// One line of text in the painter's font with its top at room.top(),
// placed left, right or centred (alignment) between room's left and right
// edges at its natural width; a text wider than the room is condensed to
// the room's width.
void drawFittedText(QPainter& painter, const QRect& room, Qt::Alignment alignment, const QString& text);

// One line of text with its top-left corner at (x, y), cut at the edges
// of rect.
void drawClippedText(QPainter& painter, const QRect& rect, int x, int y, const QString& text);

} // namespace controls
