#include "colour/palettegrid.h"

#include "core/surface.h"

namespace dotwren {

void drawPaletteGrid(Surface &surface, int columns, int rows, PixelFraction cellWidth, PixelFraction cellHeight,
                     const std::function<Color(int k)> &colorOf)
{
    for (int r = 0; r < rows; ++r) {
        const int top = cellEdge(r, cellHeight);
        const int bottom = cellEdge(r + 1, cellHeight);
        for (int c = 0; c < columns; ++c)
            surface.fillBox(cellEdge(c, cellWidth), top, cellEdge(c + 1, cellWidth), bottom, colorOf(columns * r + c));
    }
    // Every cell's outline, drawn after all the fills: each edge ends up black
    // just as when each cell is outlined right after its own fill, in far
    // fewer strokes.
    const Color black = rgbColor(0, 0, 0);
    const int right = cellEdge(columns, cellWidth);
    const int bottom = cellEdge(rows, cellHeight);
    for (int r = 0; r <= rows; ++r)
        surface.fillBox(0, cellEdge(r, cellHeight), right, cellEdge(r, cellHeight), black);
    for (int c = 0; c <= columns; ++c)
        surface.fillBox(cellEdge(c, cellWidth), 0, cellEdge(c, cellWidth), bottom, black);
}

} // namespace dotwren
