#include "colour/palettepicture.h"

#include "core/surface.h"

#include <QPoint>
#include <QRect>

#include <initializer_list>
#include <optional>

namespace dotwren {

namespace {

/// The pixels of cell k between its grid lines, in picture coordinates.
QRect cellInside(int k)
{
    const int c = k % 16;
    const int r = k / 16;
    return QRect(QPoint(cellEdge(c, PaletteCellWidth) + 1, cellEdge(r, PaletteCellWidth) + 1),
                 QPoint(cellEdge(c + 1, PaletteCellWidth) - 1, cellEdge(r + 1, PaletteCellWidth) - 1));
}

template<typename Rule>
void paintWhere(Surface &s, int k, Color c, Rule rule)
{
    const QRect inside = cellInside(k);
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (rule(x, y))
                s.setPixel(x, y, c);
}

/// The position of rank `rank` in a dispersed-dot order over a 32 x 32 tile:
/// the first n positions of it are spread evenly over any block of the tile.
/// Each pair of rank bits, from the top, holds one bit of x ^ y and of y, from
/// the lowest bit up.
QPoint dispersedPosition(int rank)
{
    int x = 0, y = 0;
    for (int bit = 0; bit < 5; ++bit) {
        const int pair = rank >> (2 * (4 - bit));
        const int yBit = pair & 1;
        const int xBit = ((pair >> 1) & 1) ^ yBit;
        x |= xBit << bit;
        y |= yBit << bit;
    }
    return QPoint(x, y);
}

struct Share
{
    Color color;
    int pixels;
};

/// Gives each colour its number of pixels of cell k, in dispersed-dot order
/// from the cell's own corner; pixels left over keep the cell's colour.
void spread(Surface &s, int k, std::initializer_list<Share> shares)
{
    const QRect inside = cellInside(k);
    // A cell is smaller than the tile: its pixels in order are the tile's
    // positions in order that fall inside it.
    int rank = 0;
    auto nextInside = [&]() -> std::optional<QPoint> {
        while (rank < 32 * 32) {
            const QPoint p = dispersedPosition(rank++);
            if (p.x() < inside.width() && p.y() < inside.height())
                return inside.topLeft() + p;
        }
        return std::nullopt;
    };
    for (const Share &share : shares) {
        for (int i = 0; i < share.pixels; ++i) {
            const std::optional<QPoint> p = nextInside();
            if (!p)
                return;
            s.setPixel(p->x(), p->y(), share.color);
        }
    }
}

bool odd(int v)
{
    return (v & 1) != 0;
}

} // namespace

QImage palettePicture()
{
    Surface s(QSize(PalettePictureSide, PalettePictureSide), rgbColor(0, 0, 0));
    drawPalettePicture(s);
    return s.raster();
}

void drawPalettePicture(Surface &s)
{
    drawPaletteGrid(s, 16, 16, PaletteCellWidth, PaletteCellWidth,
                    [](int k) { return PalettePictureTable[size_t(k)]; });

    for (const CellDither &d : PalettePictureDither)
        paintWhere(s, d.cell, d.second, [](int x, int y) { return odd(x) && !odd(y); });

    paintWhere(s, 16, rrggbb(0x002000), [](int x, int y) { return odd(x) && odd(y); });
    paintWhere(s, 16, rrggbb(0x202000), [](int x, int y) { return !odd(x) && !odd(y); });
    paintWhere(s, 20, rrggbb(0x404040), [](int x, int y) { return !odd(x) && !odd(y); });
    paintWhere(s, 20, rrggbb(0x204000), [](int x, int y) { return odd(x) && odd(y); });
    spread(s, 27, {{rrggbb(0xC0FFFF), 32}});
    paintWhere(s, 229, rrggbb(0xFFFF40), [](int x, int y) { return !odd(x) && !odd(y); });
    spread(s, 233, {{rrggbb(0x800000), 100}});
    spread(s, 242, {{rrggbb(0xC0C0FF), 64}, {rrggbb(0xFFFFFF), 108}});
}

} // namespace dotwren
