#pragma once
// What a drawing left on a picture: the bounds of the pixels that differ
// from the background, for tests that check where text ended up.
#include <QImage>
#include <QRect>
#include <algorithm>

namespace ink {

// The smallest rectangle within `area` holding every pixel that is not
// `background`; an empty rectangle when there is none.
inline QRect bounds(const QImage& image, const QRect& area, QRgb background) {
    int left = area.right() + 1, right = area.left() - 1, top = area.bottom() + 1, bottom = area.top() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < left) return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

inline QRect bounds(const QImage& image, QRgb background) {
    return bounds(image, image.rect(), background);
}

} // namespace ink
