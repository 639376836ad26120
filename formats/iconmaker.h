#pragma once

#include "core/color.h"

#include <QImage>

#include <array>

namespace dotwren {

/// A 32 x 32 icon of the sixteen standard colours with a transparency mask,
/// rows top to bottom.
struct IndexedIcon
{
    static constexpr int Size = 32;

    std::array<quint8, Size * Size> colorIndex{}; ///< index into StandardColors
    std::array<bool, Size * Size> transparent{};  ///< mask bit: true shows what lies beneath

    int indexAt(int x, int y) const { return colorIndex[std::size_t(y * Size + x)]; }
    bool isTransparent(int x, int y) const { return transparent[std::size_t(y * Size + x)]; }
};

/// The standard colour that looks most like `c`: `c`'s own index when it is
/// one of the sixteen, otherwise the nearest in CIELAB. Index 7 is a candidate
/// like any other, so near-greys can come out as opaque light grey.
int nearestStandardColorIndex(Color c);

/// Makes the icon of `image`: a pixel of exactly TransparentColor is masked
/// (colour index 0), every other pixel becomes its nearest standard colour.
/// Only the top-left 32 x 32 pixels count; those a smaller image lacks are
/// masked. Keeps nothing between calls. Throws std::bad_alloc when there is
/// no memory for the corner's conversion.
IndexedIcon makeIcon(const QImage &image);

} // namespace dotwren
