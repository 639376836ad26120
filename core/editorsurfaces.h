#pragma once

#include "core/surface.h"

#include <QRect>

namespace dotwren {

/// The image and its two magnified views. The image is the raster of picMonitor;
/// PicEdit shows each pixel as a 12-pixel cell and PicMon_L as a 2 x 2 block.
/// A plain holder: whoever owns it keeps the three in agreement.
struct EditorSurfaces
{
    static constexpr int ImageCells = 32;
    static constexpr int CellPitch = 12;
    static constexpr int PreviewPitch = 2;

    static constexpr int CanvasSide = ImageCells * CellPitch;
    // One column and row more than the image needs; a thick brush just past
    // the edge still reaches them.
    static constexpr int PreviewSide = ImageCells * PreviewPitch + 1;

    /// The sizes the three surfaces start with.
    static constexpr QSize CanvasSize{CanvasSide, CanvasSide};
    static constexpr QSize ImageSize{ImageCells, ImageCells};
    static constexpr QSize PreviewSize{PreviewSide, PreviewSide};

    Surface PicEdit{CanvasSize, TransparentColor, Surface::Sizing::Fixed};
    Surface picMonitor{ImageSize, TransparentColor, Surface::Sizing::AutoSize};
    Surface PicMon_L{PreviewSize, TransparentColor, Surface::Sizing::AutoSize};
};

/// Where one image pixel shows on the two views.
struct CellRects
{
    /// On PicEdit: the cell without its first column and row, which stay the
    /// back colour and form the grid between cells.
    QRect canvasSquare;
    /// On PicMon_L.
    QRect previewBlock;
};

/// For image pixel (x, y); also for pixels outside the image, whose rectangles
/// the surfaces clip.
constexpr CellRects cellRects(int x, int y)
{
    constexpr int cell = EditorSurfaces::CellPitch;
    constexpr int block = EditorSurfaces::PreviewPitch;
    return {QRect(cell * x + 1, cell * y + 1, cell - 1, cell - 1), QRect(block * x, block * y, block, block)};
}

} // namespace dotwren
