#pragma once

#include "core/color.h"

#include <array>
#include <cstddef>
#include <functional>

namespace dotwren {

class Surface;

/// A colour written #RRGGBB, as the palette tables list them.
constexpr Color rrggbb(quint32 value)
{
    return rgbColor(int(value >> 16), int(value >> 8), int(value));
}

/// A table of #RRGGBB values as Colors.
template<std::size_t N>
constexpr std::array<Color, N> rrggbbTable(const std::array<quint32, N> &values)
{
    std::array<Color, N> colors{};
    for (std::size_t i = 0; i < N; ++i)
        colors[i] = rrggbb(values[i]);
    return colors;
}

/// A length of num / den pixels, kept exact so that rounding is too.
struct PixelFraction
{
    int num;
    int den;
};

/// The side of a palette cell, shared by both palettes: the sixteen-colour
/// box's height, 39 px, over 2.2.
inline constexpr PixelFraction PaletteCellWidth{195, 11};
/// The sixteen-colour box draws in units that are not square (15 across,
/// about 14.1 down per pixel), so its cells come out 117/110 as tall as wide.
inline constexpr PixelFraction Palette16CellHeight{195 * 117, 11 * 110};

/// Edge `k` of a run of cells of side `side`: k sides, rounded to the nearest pixel.
constexpr int cellEdge(int k, PixelFraction side)
{
    return (2 * k * side.num + side.den) / (2 * side.den);
}

/// Paints `columns` x `rows` cells, row by row and left to right: each filled
/// with colorOf(k), k = columns * row + column, then outlined in black on all
/// four edges. A cell's outline redraws the edge its fill took from the cell
/// before, so every grid line ends up black.
void drawPaletteGrid(Surface &surface, int columns, int rows, PixelFraction cellWidth, PixelFraction cellHeight,
                     const std::function<Color(int k)> &colorOf);

} // namespace dotwren
