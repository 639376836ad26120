#include "core/rebuildviews.h"

#include "core/editorsurfaces.h"

namespace dotwren {

void RebuildViews(EditorSurfaces &s)
{
    const int n = EditorSurfaces::ImageCells;
    // The views hear of the rebuild once, when it is done, not of each of its
    // 2048 boxes: a view repaints once.
    const Surface::Batch canvas(s.PicEdit), preview(s.PicMon_L);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // A smaller image has no pixel here; show the cell as empty.
            const Color c = s.picMonitor.readPixel(j, i).value_or(TransparentColor);
            const CellRects at = cellRects(j, i);
            s.PicEdit.fillBox(at.canvasSquare, c);
            // One wider and taller on purpose: the next block paints over the overlap,
            // and the last column and row of the preview keep the colours of image
            // column and row 31.
            s.PicMon_L.fillBox(at.previewBlock.adjusted(0, 0, 1, 1), c);
        }
    }
}

} // namespace dotwren
