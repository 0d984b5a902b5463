#pragma once
// The bare peer of a recorded page: its texts, lines and boxes drawn
// straight with QPainter, without the page replay's fonts, brushes and
// clipping rules.
#include "platform/canvas.h"
#include "preview/page_recorder.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

// Draws the operations of page onto device, scaled to its width.
inline void paintBare(const preview::RecordedPage& page, QPaintDevice& device, QPainter& painter) {
    const qreal scale = double(device.width()) / page.size().width();
    painter.scale(scale, scale);
    for (const preview::PageOp& op : page.ops()) {
        if (const auto* t = std::get_if<preview::TextOp>(&op)) {
            painter.setFont(platform::qtFont(t->font));
            painter.setPen(t->font.color);
            painter.drawText(t->at, t->text);
        } else if (const auto* l = std::get_if<preview::LineOp>(&op)) {
            painter.setPen(QPen(l->pen.color, l->pen.width));
            painter.drawLine(l->from, l->to);
        } else if (const auto* r = std::get_if<preview::RectOp>(&op)) {
            painter.setPen(QPen(r->pen.color, r->pen.width));
            painter.setBrush(platform::qtBrush(r->brush));
            painter.drawRoundedRect(r->rect, r->corner.width() / 2.0, r->corner.height() / 2.0);
        }
    }
}

// The same onto a white picture of size.
inline QImage paintBare(const preview::RecordedPage& page, const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBare(page, image, painter);
    return image;
}
