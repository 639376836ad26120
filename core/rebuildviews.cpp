#include "core/rebuildviews.h"

#include "core/editorsurfaces.h"

namespace dotwren {

void RebuildViews(EditorSurfaces &s)
{
    const int n = EditorSurfaces::ImageCells;
    const int p = EditorSurfaces::CellPitch;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            Color c = s.picMonitor.readPixel(j, i);
            // A smaller image has no pixel here; show the cell as empty.
            if (c == NoColor)
                c = TransparentColor;
            s.PicEdit.fillBox(p * j + 1, p * i + 1, p * j + p - 1, p * i + p - 1, c);
            // 3 x 3 on purpose: the next block paints over the overlap, and the
            // last column and row of the preview keep the colours of image column and row 31.
            s.PicMon_L.fillBox(2 * j, 2 * i, 2 * j + 2, 2 * i + 2, c);
        }
    }
}

} // namespace dotwren
