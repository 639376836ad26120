#include "colour/palettegrid.h"

#include "core/surface.h"

namespace dotwren {

void drawPaletteGrid(Surface &surface, int columns, int rows, PixelFraction cellWidth, PixelFraction cellHeight,
                     const std::function<Color(int k)> &colorOf)
{
    const Color black = rgbColor(0, 0, 0);
    for (int r = 0; r < rows; ++r) {
        const int top = cellEdge(r, cellHeight);
        const int bottom = cellEdge(r + 1, cellHeight);
        for (int c = 0; c < columns; ++c) {
            const int left = cellEdge(c, cellWidth);
            const int right = cellEdge(c + 1, cellWidth);
            surface.fillBox(left, top, right, bottom, colorOf(columns * r + c));
            surface.outlineBox(left, top, right, bottom, black);
        }
    }
}

} // namespace dotwren
