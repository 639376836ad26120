/*
 * Paints FullPaletteTable as a 16 x 16 grid of square cells, entry k in cell k, after a
 * compile-time check of its colours.
 */
#include "colour/palette256.h"

#include <algorithm>

namespace dotwren {

static_assert(std::find(FullPaletteTable.begin(), FullPaletteTable.end(), TransparentColor) == FullPaletteTable.end(),
              "the eraser is the only source of the transparent colour");

void DrawPalette256(Surface &PicColor256)
{
    drawPaletteGrid(PicColor256, 16, 16, PaletteCellWidth, PaletteCellWidth,
                    [](int k) { return FullPaletteTable[size_t(k)]; });
}

} // namespace dotwren
