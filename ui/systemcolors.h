#pragma once

#include "core/color.h"

#include <QFont>

class QApplication;

namespace dotwren {

/// The desktop's colours the controls use, read from the application palette.
Color systemWindowColor();
Color systemShadowColor();
Color systemWindowTextColor();

/// A proportional Japanese face at `points`: the first of the faces that fit
/// the windows' layout which this desktop has, else the application font.
QFont proportionalJapaneseFont(int points);

/// Application-wide set-up shared by the program and its widget tests: on
/// Qt's own default style the button-shadow grey becomes the classic
/// (128, 128, 128) the mouse drawing's shadows are made for.
void prepareApplication(QApplication &app);

} // namespace dotwren
