#pragma once

#include "core/color.h"
#include "ui/borders.h"

#include <QRect>
#include <QSize>

#include <array>

namespace dotwren::form1geometry {

/// Inner area of the main window, below the menu bar.
inline constexpr QSize ClientSize(598, 429);

/// Where a control's back colour comes from: a fixed colour, the desktop's
/// window colour or its button-shadow colour.
enum class Back { Fixed, SystemWindow, SystemShadow, None };

struct Control
{
    const char *name;
    const char *container; ///< objectName of the parent; positions are relative to its inner area
    QRect rect;
    Border border;
    Back back;
    Color color; ///< with Back::Fixed
};

inline constexpr Color PanelBlue = rgbColor(192, 192, 255);
inline constexpr Color FrameGreen = rgbColor(128, 255, 128);
inline constexpr Color RulerGreen = rgbColor(0, 255, 0);

/// Every control, grouped by container and within each container topmost first.
inline constexpr std::array Controls = {
    Control{"ChkFuto", "form1", QRect(492, 172, 53, 17), Border::None, Back::Fixed, PanelBlue},
    Control{"cmd256", "form1", QRect(468, 392, 81, 21), Border::None, Back::None, 0},
    Control{"Picture10", "form1", QRect(472, 172, 21, 17), Border::None, Back::Fixed, PanelBlue},
    Control{"Picture4", "form1", QRect(468, 88, 77, 77), Border::Sunken, Back::Fixed, FrameGreen},
    Control{"PicRight", "form1", QRect(508, 308, 21, 33), Border::Flat, Back::Fixed, TransparentColor},
    Control{"PicLeft", "form1", QRect(488, 308, 21, 33), Border::Flat, Back::Fixed, rgbColor(0, 0, 0)},
    Control{"PicMouse", "form1", QRect(488, 320, 41, 49), Border::Flat, Back::SystemWindow, 0},
    Control{"PicEdit", "form1", QRect(20, 20, 388, 388), Border::Sunken, Back::Fixed, TransparentColor},
    Control{"Frame1", "form1", QRect(428, 196, 159, 47), Border::None, Back::Fixed, PanelBlue},
    Control{"Picture3", "form1", QRect(484, 36, 45, 45), Border::Sunken, Back::Fixed, FrameGreen},
    Control{"PicBack", "form1", QRect(10, 10, 407, 407), Border::Sunken, Back::Fixed, RulerGreen},
    Control{"Picture5", "form1", QRect(456, 28, 101, 355), Border::None, Back::Fixed, PanelBlue},
    // The labels are drawn on the window itself, under every other control.
    Control{"LblPoint", "form1", QRect(456, 12, 101, 13), Border::None, Back::None, 0},
    Control{"LblMe", "form1", QRect(460, 392, 97, 29), Border::None, Back::None, 0},

    Control{"PicMon_L", "Picture4", QRect(4, 4, 65, 65), Border::None, Back::Fixed, TransparentColor},
    Control{"picMonitor", "Picture3", QRect(4, 4, 32, 32), Border::None, Back::Fixed, TransparentColor},

    Control{"Picture8", "Frame1", QRect(8, 4, 19, 19), Border::None, Back::Fixed, PanelBlue},
    Control{"picColorBox", "Frame1", QRect(8, 4, 143, 39), Border::None, Back::Fixed, TransparentColor},

    Control{"PicErazer", "Picture5", QRect(28, 224, 50, 20), Border::None, Back::Fixed, TransparentColor},
    Control{"Picture6", "Picture5", QRect(50, 260, 5, 21), Border::Flat, Back::SystemWindow, 0},
    Control{"Picture1", "Picture5", QRect(36, 284, 41, 61), Border::None, Back::SystemShadow, 0},
    Control{"Picture7", "Picture5", QRect(52, 264, 5, 21), Border::None, Back::SystemShadow, 0},
    Control{"Picture9", "Picture5", QRect(32, 228, 49, 19), Border::None, Back::SystemShadow, 0},
};

/// The ruler ticks on PicBack's inner area, near the canvas's cell boundaries
/// (not exactly on the 12-pixel pitch). Lines at every fourth position are 2 px wide.
inline constexpr std::array<int, 31> RulerX = {20,  32,  44,  57,  69,  81,  93,  105, 117, 130, 142,
                                               154, 166, 178, 190, 203, 215, 227, 239, 251, 263, 275,
                                               288, 300, 312, 324, 336, 348, 360, 373, 385};
inline constexpr std::array<int, 31> RulerY = {20,  32,  44,  57,  69,  80,  93,  105, 117, 130, 142,
                                               154, 166, 178, 190, 203, 215, 227, 239, 251, 263, 275,
                                               288, 300, 312, 324, 336, 348, 361, 373, 385};
inline constexpr int RulerStart = 4;
inline constexpr int RulerEnd = 401;
constexpr int rulerLineWidth(int index) { return index % 4 == 3 ? 2 : 1; }

/// Line63 on Picture8: continues the palette's first grid line over the cover patch.
inline constexpr int Line63X = 18;

} // namespace dotwren::form1geometry
