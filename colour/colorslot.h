#pragma once

#include "core/brush.h"
#include "core/color.h"

#include <QPointF>

namespace dotwren {

class Surface;

/// One of the two painting colours. A slot has no storage of its own: it is
/// the back colour of its swatch, PicLeft or PicRight.
enum class ColorSlot { Left, Right };

/// The slot a press with `button` writes. It is the brush's own rule, so a
/// colour picked with a button is the colour that button then paints with.
constexpr ColorSlot slotFor(MouseButtons button)
{
    constexpr Color left = rgbColor(0, 0, 0);
    constexpr Color right = rgbColor(255, 255, 255);
    return slotColorFor(button, left, right) == left ? ColorSlot::Left : ColorSlot::Right;
}

/// Stores `c` in the slot chosen by `button`: the back colour of `picLeft` or of `picRight`.
void storeInSlot(MouseButtons button, Color c, Surface &picLeft, Surface &picRight);

/// The eraser's press: the slot chosen by `button` becomes TransparentColor.
void eraseSlot(MouseButtons button, Surface &picLeft, Surface &picRight);

/// The colour of the palette pixel under `pos`, in the palette's own
/// coordinates (fractions are floored); none outside the palette.
std::optional<Color> colorUnder(const Surface &palette, QPointF pos);

/// A press on a palette: the colour under `pos` goes into the slot chosen by
/// `button`. Outside the palette there is no colour to take; then nothing
/// changes and the result is false.
bool pickInto(MouseButtons button, const Surface &palette, QPointF pos, Surface &picLeft, Surface &picRight);

} // namespace dotwren
