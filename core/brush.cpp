#include "core/brush.h"

#include "core/editorsurfaces.h"

#include <QString>

#include <cmath>

namespace dotwren {

int cellOf(double canvasCoordinate)
{
    return int(std::floor(canvasCoordinate / EditorSurfaces::CellPitch));
}

bool paintStep(EditorSurfaces &s, MouseButtons buttons, QPointF pos, Color left, Color right, BrushSize size)
{
    if (!buttons)
        return false;
    const int cx = cellOf(pos.x());
    const int cy = cellOf(pos.y());
    const Color color = slotColorFor(buttons, left, right);

    // The cell under the pointer is the brush's top-left cell; it grows right and down.
    const int cells = size == BrushSize::Thick ? 2 : 1;
    for (int r = cy; r < cy + cells; ++r)
        for (int c = cx; c < cx + cells; ++c)
            s.PicEdit.fillBox(cellRects(c, r).canvasSquare, color);
    for (int r = cy; r < cy + cells; ++r)
        for (int c = cx; c < cx + cells; ++c)
            s.picMonitor.setPixel(c, r, color);
    // A block's four pixels get one colour, so one fill gives the same result
    // as four single writes and reports one rectangle to repaint instead of four.
    for (int r = cy; r < cy + cells; ++r)
        for (int c = cx; c < cx + cells; ++c)
            s.PicMon_L.fillBox(cellRects(c, r).previewBlock, color);
    return true;
}

QString cellReadout(QPointF pos)
{
    const int cx = cellOf(pos.x());
    const int cy = cellOf(pos.y());
    const int last = EditorSurfaces::ImageCells - 1;
    if (cx < 0 || cx > last || cy < 0 || cy > last)
        return {};
    return QStringLiteral("(%1,%2)").arg(cx).arg(cy);
}

} // namespace dotwren
