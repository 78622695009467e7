#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace pole::test {

// How many pixels inside a box of page units are dark (each of red, green and
// blue below 128), on a page bitmap with the given pixels per unit; the box's
// edge pixels are left out.
inline int darkPixels(const QImage& page, const QRectF& box, double pixelsPerUnit) {
    const double s = pixelsPerUnit;
    const int left = static_cast<int>(std::ceil(box.left() * s)) + 1;
    const int right = static_cast<int>(std::floor(box.right() * s)) - 1;
    const int top = static_cast<int>(std::ceil(box.top() * s)) + 1;
    const int bottom = static_cast<int>(std::floor(box.bottom() * s)) - 1;
    int dark = 0;
    for (int y = std::max(top, 0); y <= std::min(bottom, page.height() - 1); ++y) {
        for (int x = std::max(left, 0); x <= std::min(right, page.width() - 1); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() < 128 && c.green() < 128 && c.blue() < 128) ++dark;
        }
    }
    return dark;
}

}  // namespace pole::test
