#pragma once

namespace dotwren {

struct EditorSurfaces;

/// Repaints every cell of PicEdit and every block of PicMon_L from the top-left
/// 32 x 32 pixels of picMonitor, after the image was replaced wholesale.
/// Cells that a smaller image does not cover are painted TransparentColor.
/// The views' watchers are told once of each view, when all is painted.
void RebuildViews(EditorSurfaces &surfaces);

} // namespace dotwren
