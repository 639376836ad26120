#pragma once

#include "core/color.h"

class QApplication;

namespace dotwren {

/// The desktop's colours the controls use, read from the application palette.
Color systemWindowColor();
Color systemShadowColor();
Color systemWindowTextColor();

/// Application-wide set-up shared by the program and its widget tests: on
/// Qt's own default style the button-shadow grey becomes the classic
/// (128, 128, 128) the mouse drawing's shadows are made for.
void prepareApplication(QApplication &app);

} // namespace dotwren
