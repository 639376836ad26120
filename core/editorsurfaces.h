#pragma once

#include "core/surface.h"

namespace dotwren {

/// The image and its two magnified views. The image is the raster of picMonitor;
/// PicEdit shows each pixel as a 12-pixel cell and PicMon_L as a 2 x 2 block.
struct EditorSurfaces
{
    static constexpr int ImageCells = 32;
    static constexpr int CellPitch = 12;
    static constexpr int PreviewPitch = 2;

    Surface PicEdit{QSize(384, 384), TransparentColor, Surface::Sizing::Fixed};
    Surface picMonitor{QSize(32, 32), TransparentColor, Surface::Sizing::AutoSize};
    // One column and row more than the 64 x 64 the image needs; a thick brush
    // just past the edge still reaches them.
    Surface PicMon_L{QSize(65, 65), TransparentColor, Surface::Sizing::AutoSize};
};

} // namespace dotwren
