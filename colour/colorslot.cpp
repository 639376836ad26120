/*
 * Looks up the palette colour under a position.
 */
#include "colour/colorslot.h"

#include "core/surface.h"

#include <cmath>

namespace dotwren {

std::optional<Color> colorUnder(const Surface &palette, QPointF pos)
{
    // A cast alone would turn -0.5 into 0, inside the palette.
    return palette.readPixel(int(std::floor(pos.x())), int(std::floor(pos.y())));
}

} // namespace dotwren
