#include "colour/colorslot.h"

#include "core/surface.h"

#include <cmath>

namespace dotwren {

void storeInSlot(MouseButtons button, Color c, Surface &picLeft, Surface &picRight)
{
    Surface &swatch = slotFor(button) == ColorSlot::Left ? picLeft : picRight;
    swatch.setBackColor(c);
}

void eraseSlot(MouseButtons button, Surface &picLeft, Surface &picRight)
{
    storeInSlot(button, TransparentColor, picLeft, picRight);
}

std::optional<Color> colorUnder(const Surface &palette, QPointF pos)
{
    return palette.readPixel(int(std::floor(pos.x())), int(std::floor(pos.y())));
}

bool pickInto(MouseButtons button, const Surface &palette, QPointF pos, Surface &picLeft, Surface &picRight)
{
    const std::optional<Color> c = colorUnder(palette, pos);
    if (!c)
        return false;
    storeInSlot(button, *c, picLeft, picRight);
    return true;
}

} // namespace dotwren
