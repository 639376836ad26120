#pragma once

#include "core/color.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>

namespace dotwren::frmaboutgeometry {

/// Inner area of the About window; the window cannot be resized.
inline constexpr QSize ClientSize(388, 359);

/// Point size of the window's face, and of the credit's bold face.
inline constexpr int FontPoints = 9;
inline constexpr int CreditFontPoints = 12;

inline constexpr QRect Picture4(16, 16, 36, 36);
inline constexpr QRect lblTitle(60, 16, 267, 24);
inline constexpr QRect lblVersion(64, 40, 267, 15);
inline constexpr QRect lblDescription(64, 56, 267, 14);
inline constexpr QRect Label4(24, 72, 329, 89);
inline constexpr QRect cmdOK(283, 175, 92, 23);
inline constexpr QRect picIcon(16, 184, 36, 36);
inline constexpr QRect Label6(60, 196, 197, 13);
inline constexpr QRect cmdSysInfo(284, 205, 92, 23);
inline constexpr QRect Label2(24, 240, 81, 13);
/// Label1 takes the size of its text.
inline constexpr QPoint Label1(108, 240);
inline constexpr QRect Label5(24, 260, 81, 13);
inline constexpr QRect LblMail(108, 260, 129, 17);
inline constexpr QRect Label3(152, 284, 225, 13);
inline constexpr QRect Picture1(56, 320, 281, 25);

/// The pictures in Picture4 and picIcon are shown at this size.
inline constexpr QSize PictureSize(32, 32);

/// The etched rules: each a line of Line1 drawn on the window, under the controls.
struct Rule
{
    const char *name;
    QRect rect;
    Color color;
};

inline constexpr std::array Rules = {
    Rule{"Line1(1)", QRect(6, 163, 372, 1), rgbColor(128, 128, 128)},
    Rule{"Line1(0)", QRect(6, 164, 372, 2), rgbColor(255, 255, 255)},
    Rule{"Line1(2)", QRect(8, 304, 371, 1), rgbColor(255, 255, 255)},
    Rule{"Line1(3)", QRect(8, 305, 371, 2), rgbColor(192, 192, 192)},
};

inline constexpr Color LinkColor = rgbColor(0, 0, 255);
inline constexpr Color CreditColor = rgbColor(0, 255, 0);
inline constexpr Color StripColor = rgbColor(0, 0, 0);

/// A control that the window places from this table.
struct Control
{
    const char *name;
    QRect rect;
};

/// Every control of fixed size, from top to bottom.
inline constexpr std::array Controls = {
    Control{"Picture4", Picture4},     Control{"lblTitle", lblTitle},     Control{"lblVersion", lblVersion},
    Control{"lblDescription", lblDescription}, Control{"Label4", Label4}, Control{"cmdOK", cmdOK},
    Control{"picIcon", picIcon},       Control{"Label6", Label6},         Control{"cmdSysInfo", cmdSysInfo},
    Control{"Label2", Label2},         Control{"Label5", Label5},         Control{"LblMail", LblMail},
    Control{"Label3", Label3},         Control{"Picture1", Picture1},
};

} // namespace dotwren::frmaboutgeometry
