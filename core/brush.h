#pragma once

#include "core/color.h"

#include <QFlags>
#include <QPointF>

namespace dotwren {

struct EditorSurfaces;

/// A mouse button as the brush counts it.
enum class MouseButton { Left = 1, Right = 2, Middle = 4 };
/// The buttons of an event: the one a press or release names, or those a
/// move finds held. Their sum is the value the slot rule looks at.
Q_DECLARE_FLAGS(MouseButtons, MouseButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(MouseButtons)

/// One cell or a block of 2 x 2 cells, growing right and down.
enum class BrushSize { Thin, Thick };

/// The canvas cell under a canvas position; floors, so -0.5 lies in cell -1.
int cellOf(double canvasCoordinate);

/// Exactly the left button picks the left colour; any other value, including
/// several buttons held together, picks the right one.
constexpr Color slotColorFor(MouseButtons buttons, Color left, Color right)
{
    return buttons == MouseButton::Left ? left : right;
}

/// Paints the cell under `pos` (and with the thick brush the three cells
/// right of and below it) into all three surfaces. Returns false, having done
/// nothing, when no button is held.
bool paintStep(EditorSurfaces &surfaces, MouseButtons buttons, QPointF pos, Color left, Color right, BrushSize size);

/// The readout for the cell under `pos`, "(cx,cy)", or an empty string when
/// the cell lies outside the 32 x 32 grid.
QString cellReadout(QPointF pos);

} // namespace dotwren

Q_DECLARE_METATYPE(dotwren::MouseButtons)
Q_DECLARE_METATYPE(dotwren::BrushSize)
