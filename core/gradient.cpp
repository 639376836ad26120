/*
 * Draws 256 colour bands down a given height, into a new image or straight onto a painter. Both
 * ways take their rows from bandRows and go from band 0 up, so overlapping bands come out alike.
 */
#include "core/gradient.h"

#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace dotwren {

namespace {

// Rows [top, end) of band j at height h.
struct Rows
{
    int top;
    int end;
};

Rows bandRows(int j, int h)
{
    // At h = 100 band 1 spans units 2 to 4: 0.39 rounds to row 0 and 0.78 to end 1, so it paints
    // over band 0 in row 0.
    auto rowOf = [h](int unit) { return int(std::lround(double(unit) * h / 512.0)); };
    const int top = rowOf(2 * j);
    // A band always shows at least one row.
    return {top, std::min(std::max(rowOf(2 * j + 2), top + 1), h)};
}

} // namespace

QImage bandGradient(QSize size, const std::function<Color(int band)> &bandColor)
{
    QImage image(size, QImage::Format_RGB32);
    for (int j = 0; j < 256; ++j) {
        const QRgb rgb = toQRgb(bandColor(j));
        const Rows rows = bandRows(j, size.height());
        for (int y = rows.top; y < rows.end; ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            std::fill(line, line + size.width(), rgb);
        }
    }
    return image;
}

void paintBandGradient(QPainter &painter, const QRect &dirty, QSize size,
                       const std::function<Color(int band)> &bandColor)
{
    for (int j = 0; j < 256; ++j) {
        const Rows rows = bandRows(j, size.height());
        // rows.end is exclusive but bottom() is inclusive, hence the unlike comparisons.
        if (rows.end <= dirty.top() || rows.top > dirty.bottom())
            continue;
        painter.fillRect(QRect(0, rows.top, size.width(), rows.end - rows.top), QColor::fromRgb(toQRgb(bandColor(j))));
    }
}

} // namespace dotwren
