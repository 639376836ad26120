#pragma once

#include "core/brush.h"
#include "core/color.h"

#include <QPointF>

#include <optional>

namespace dotwren {

class Surface;

/// One of the two painting colours, held by EditorState and shown as the
/// back colour of its swatch, PicLeft or PicRight.
enum class ColorSlot { Left, Right };

/// The slot a press with `button` writes. It is the brush's own rule, so a
/// colour picked with a button is the colour that button then paints with.
constexpr ColorSlot slotFor(MouseButtons button)
{
    constexpr Color left = rgbColor(0, 0, 0);
    constexpr Color right = rgbColor(255, 255, 255);
    return slotColorFor(button, left, right) == left ? ColorSlot::Left : ColorSlot::Right;
}

/// The colour of the palette pixel under `pos`, in the palette's own
/// coordinates (fractions are floored); none outside the palette.
std::optional<Color> colorUnder(const Surface &palette, QPointF pos);

} // namespace dotwren
