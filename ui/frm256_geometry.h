#pragma once

#include "core/color.h"
#include "ui/controltable.h"

#include <QRect>
#include <QSize>

#include <array>

namespace dotwren::frm256geometry {

/// Inner area of the palette window; the window cannot be resized.
inline constexpr QSize ClientSize(303, 317);

inline constexpr QRect ChkMae(100, 296, 105, 17);
inline constexpr QRect PicColor256(8, 6, 285, 285);

inline constexpr Color ChkMaeBack = rgbColor(0, 0, 0);
inline constexpr Color ChkMaeText = rgbColor(255, 255, 255);

/// What a control is.
enum class Kind {
    Picture,  ///< a picture box, SurfaceView with a surface of its own
    CheckBox, ///< QCheckBox
};

struct Control
{
    const char *name;
    Kind kind;
    QRect rect;
    const char *caption = nullptr; ///< UTF-8
};

/// Every control of the window, topmost first. The window is built by walking this table.
inline constexpr std::array Controls = {
    Control{"ChkMae", Kind::CheckBox, ChkMae, "常に手前に表示"},
    Control{"PicColor256", Kind::Picture, PicColor256},
};

/// Every control stands on the window itself; checked while compiling.
inline constexpr auto Containers = controltable::containers(Controls, "frm256");

using ControlSet = controltable::ControlSet<Controls, Containers>;

} // namespace dotwren::frm256geometry
