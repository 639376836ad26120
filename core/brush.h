#pragma once

#include "core/color.h"

#include <QPointF>

namespace dotwren {

struct EditorSurfaces;

/// Mouse button values as the brush sees them: a press or release names one,
/// a move passes the sum of those held.
namespace MouseButtons {
inline constexpr int Left = 1;
inline constexpr int Right = 2;
inline constexpr int Middle = 4;
} // namespace MouseButtons

/// The canvas cell under a canvas position; floors, so -0.5 lies in cell -1.
int cellOf(double canvasCoordinate);

/// Exactly the left button picks the left colour; any other value, including
/// several buttons held together, picks the right one.
constexpr Color slotColorFor(int buttons, Color left, Color right)
{
    return buttons == MouseButtons::Left ? left : right;
}

/// Paints the cell under `pos` (and with `thick` the three cells right of and
/// below it) into all three surfaces. Returns false, having done nothing, when
/// no button is held.
bool paintStep(EditorSurfaces &surfaces, int buttons, QPointF pos, Color left, Color right, bool thick);

/// The readout for the cell under `pos`, "(cx,cy)", or an empty string when
/// the cell lies outside the 32 x 32 grid.
QString cellReadout(QPointF pos);

} // namespace dotwren
