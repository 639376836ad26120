/*
 * Paints the sixteen-colour palette through a table of indices into StandardColors, and stops the
 * build if that table offers the transparent colour.
 */
#include "colour/palette16.h"

#include "colour/palettegrid.h"

namespace dotwren {

namespace {
constexpr bool offersTransparent()
{
    for (int index : Palette16Table)
        if (StandardColors[size_t(index)] == TransparentColor)
            return true;
    return false;
}
static_assert(!offersTransparent(), "the eraser is the only source of the transparent colour");
} // namespace

void DrawPalette16(Surface &picColorBox)
{
    // Cell 2 holds index 12, so it shows StandardColors[12].
    drawPaletteGrid(picColorBox, 8, 2, PaletteCellWidth, Palette16CellHeight,
                    [](int k) { return StandardColors[size_t(Palette16Table[size_t(k)])]; });
}

} // namespace dotwren
