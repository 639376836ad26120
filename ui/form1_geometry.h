#pragma once

#include "core/color.h"
#include "core/editorsurfaces.h"
#include "ui/borders.h"
#include "ui/controltable.h"

#include <QRect>
#include <QSize>

#include <array>

namespace dotwren::form1geometry {

/// Inner area of the main window, below the menu bar.
inline constexpr QSize ClientSize(598, 429);

/// What a control is.
enum class Kind {
    Picture,  ///< a picture box, SurfaceView: a surface of its own, or one of the image surfaces
    CheckBox, ///< QCheckBox
    Button,   ///< QPushButton
    Label,    ///< QLabel
    Readout,  ///< ReadoutLabel
};

/// Where a control's back colour comes from: a fixed colour, the desktop's
/// window colour, its button-shadow colour, or what a colour slot of the
/// editor holds when the control is made.
enum class Back { Fixed, SystemWindow, SystemShadow, LeftSlot, RightSlot, None };

struct Control
{
    const char *name;
    const char *container; ///< "form1" or a control above; positions are relative to its inner area
    Kind kind;
    QRect rect;
    Border border;
    Back back;
    Color color;                              ///< with Back::Fixed
    const char *caption = nullptr;            ///< UTF-8, where the control has a fixed one
    Surface EditorSurfaces::*shows = nullptr; ///< the image surface a picture box shows
};

inline constexpr Color PanelBlue = rgbColor(192, 192, 255);
inline constexpr Color FrameGreen = rgbColor(128, 255, 128);
inline constexpr Color RulerGreen = rgbColor(0, 255, 0);

/// A picture box showing the image surface `shows`, whose size it takes.
constexpr Control imageView(const char *name, const char *container, QPoint pos, Border border,
                            Surface EditorSurfaces::*shows, QSize surfaceSize)
{
    const QRect rect(pos, outerSize(surfaceSize, border));
    return {name, container, Kind::Picture, rect, border, Back::Fixed, TransparentColor, nullptr, shows};
}

/// Every control, grouped by container and within each container topmost
/// first. The window is built by walking this table.
inline constexpr std::array Controls = {
    Control{"ChkFuto", "form1", Kind::CheckBox, QRect(492, 172, 53, 17), Border::None, Back::Fixed, PanelBlue, "太筆"},
    Control{"cmd256", "form1", Kind::Button, QRect(468, 392, 81, 21), Border::None, Back::None, {}, "256色 パレット"},
    Control{"Picture10", "form1", Kind::Picture, QRect(472, 172, 21, 17), Border::None, Back::Fixed, PanelBlue},
    Control{"Picture4", "form1", Kind::Picture, QRect(468, 88, 77, 77), Border::Sunken, Back::Fixed, FrameGreen},
    Control{"PicRight", "form1", Kind::Picture, QRect(508, 308, 21, 33), Border::Flat, Back::RightSlot, {}},
    Control{"PicLeft", "form1", Kind::Picture, QRect(488, 308, 21, 33), Border::Flat, Back::LeftSlot, {}},
    Control{"PicMouse", "form1", Kind::Picture, QRect(488, 320, 41, 49), Border::Flat, Back::SystemWindow, {}},
    imageView("PicEdit", "form1", QPoint(20, 20), Border::Sunken, &EditorSurfaces::PicEdit, EditorSurfaces::CanvasSize),
    Control{"Frame1", "form1", Kind::Picture, QRect(428, 196, 159, 47), Border::None, Back::Fixed, PanelBlue},
    Control{"Picture3", "form1", Kind::Picture, QRect(484, 36, 45, 45), Border::Sunken, Back::Fixed, FrameGreen},
    Control{"PicBack", "form1", Kind::Picture, QRect(10, 10, 407, 407), Border::Sunken, Back::Fixed, RulerGreen},
    Control{"Picture5", "form1", Kind::Picture, QRect(456, 28, 101, 355), Border::None, Back::Fixed, PanelBlue},
    // The labels are drawn on the window itself, under every other control.
    Control{"LblPoint", "form1", Kind::Readout, QRect(456, 12, 101, 13), Border::None, Back::None, {}, "MousePoint"},
    Control{"LblMe", "form1", Kind::Label, QRect(460, 392, 97, 29), Border::None, Back::None, {}},

    imageView("PicMon_L", "Picture4", QPoint(4, 4), Border::None, &EditorSurfaces::PicMon_L,
              EditorSurfaces::PreviewSize),
    imageView("picMonitor", "Picture3", QPoint(4, 4), Border::None, &EditorSurfaces::picMonitor,
              EditorSurfaces::ImageSize),

    Control{"Picture8", "Frame1", Kind::Picture, QRect(8, 4, 19, 19), Border::None, Back::Fixed, PanelBlue},
    Control{"picColorBox", "Frame1", Kind::Picture, QRect(8, 4, 143, 39), Border::None, Back::Fixed, TransparentColor},

    Control{"PicErazer", "Picture5", Kind::Picture, QRect(28, 224, 50, 20), Border::None, Back::Fixed,
            TransparentColor},
    Control{"Picture6", "Picture5", Kind::Picture, QRect(50, 260, 5, 21), Border::Flat, Back::SystemWindow, {}},
    Control{"Picture1", "Picture5", Kind::Picture, QRect(36, 284, 41, 61), Border::None, Back::SystemShadow, {}},
    Control{"Picture7", "Picture5", Kind::Picture, QRect(52, 264, 5, 21), Border::None, Back::SystemShadow, {}},
    Control{"Picture9", "Picture5", Kind::Picture, QRect(32, 228, 49, 19), Border::None, Back::SystemShadow, {}},
};

/// Each control's container, checked while compiling: see controltable::containers().
inline constexpr auto Containers = controltable::containers(Controls, "form1");

using ControlSet = controltable::ControlSet<Controls, Containers>;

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
constexpr int rulerLineWidth(int index)
{
    return index % 4 == 3 ? 2 : 1;
}

/// Line63 on Picture8: continues the palette's first grid line over the cover patch.
inline constexpr int Line63X = 18;

} // namespace dotwren::form1geometry
