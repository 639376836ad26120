#include "core/gradient.h"

#include <algorithm>
#include <cmath>

namespace dotwren {

QImage bandGradient(QSize size, const std::function<Color(int band)> &bandColor)
{
    QImage image(size, QImage::Format_RGB32);
    const int h = size.height();
    auto rowOf = [h](int unit) { return int(std::lround(double(unit) * h / 512.0)); };
    for (int j = 0; j < 256; ++j) {
        const QRgb rgb = toQRgb(bandColor(j));
        const int top = rowOf(2 * j);
        const int end = std::max(rowOf(2 * j + 2), top + 1); // a band always shows at least one row
        for (int y = top; y < end && y < h; ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            std::fill(line, line + size.width(), rgb);
        }
    }
    return image;
}

} // namespace dotwren
