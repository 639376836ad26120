#pragma once

#include "core/color.h"
#include "ui/controltable.h"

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

/// What a control is.
enum class Kind {
    Picture,      ///< a picture box, SurfaceView with a sunken border
    Label,        ///< QLabel
    WrappedLabel, ///< WrapAnywhereLabel
    Link,         ///< QLabel that opens its link when clicked
    Button,       ///< QPushButton
};

/// Whether a control keeps the size of its row or takes the size of its text.
enum class Sizing { Fixed, ToText };

struct Control
{
    const char *name;
    Kind kind;
    QRect rect;
    const char *caption = nullptr; ///< UTF-8, where the control has a fixed one
    Sizing sizing = Sizing::Fixed;
};

/// Every control, from top to bottom. The window is built by walking this
/// table; the credit inside Picture1 is placed by the load step.
inline constexpr std::array Controls = {
    Control{"Picture4", Kind::Picture, QRect(16, 16, 36, 36)},
    Control{"lblTitle", Kind::Label, QRect(60, 16, 267, 24)},
    Control{"lblVersion", Kind::Label, QRect(64, 40, 267, 15)},
    Control{"lblDescription", Kind::Label, QRect(64, 56, 267, 14), "ｱﾌﾟﾘｹｰｼｮﾝの説明"},
    Control{"Label4", Kind::WrappedLabel, QRect(24, 72, 329, 89)},
    Control{"cmdOK", Kind::Button, QRect(283, 175, 92, 23), "OK"},
    Control{"picIcon", Kind::Picture, QRect(16, 184, 36, 36)},
    Control{"Label6", Kind::Label, QRect(60, 196, 197, 13)},
    Control{"cmdSysInfo", Kind::Button, QRect(284, 205, 92, 23), "ｼｽﾃﾑ情報(&S)..."},
    Control{"Label2", Kind::Label, QRect(24, 240, 81, 13)},
    Control{"Label1", Kind::Link, QRect(108, 240, 0, 0), nullptr, Sizing::ToText},
    Control{"Label5", Kind::Label, QRect(24, 260, 81, 13), "     E-Mail     :"},
    Control{"LblMail", Kind::Link, QRect(108, 260, 129, 17)},
    Control{"Label3", Kind::Label, QRect(152, 284, 225, 13)},
    Control{"Picture1", Kind::Picture, QRect(56, 320, 281, 25)},
};

/// Every control stands on the window itself; checked while compiling.
inline constexpr auto Containers = controltable::containers(Controls, "frmAbout");

using ControlSet = controltable::ControlSet<Controls, Containers>;

} // namespace dotwren::frmaboutgeometry
