#pragma once

#include "core/color.h"

#include <array>

namespace dotwren {

class Surface;

/// The sixteen-colour palette, 2 rows of 8 cells: cell k = 8 * row + column
/// holds StandardColors[Palette16Table[k]]. Cells 0 and 1 are both white; cell 0
/// lies under the cover patch. TransparentColor (standard colour 7) is left out:
/// only the eraser offers it.
inline constexpr std::array<int, 16> Palette16Table = {15, 15, 12, 14, 10, 11, 9, 13, 0, 8, 4, 6, 2, 3, 1, 5};

/// Paints the sixteen-colour grid over the whole of `picColorBox` (143 x 39):
/// black lines at x = 0, 18, 35, 53, 71, 89, 106, 124, 142 and y = 0, 19, 38.
void DrawPalette16(Surface &picColorBox);

} // namespace dotwren
