#pragma once

#include "core/color.h"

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

struct Control
{
    const char *name;
    QRect rect;
};

/// Every control of the window, topmost first.
inline constexpr std::array Controls = {
    Control{"ChkMae", ChkMae},
    Control{"PicColor256", PicColor256},
};

} // namespace dotwren::frm256geometry
