#pragma once

class QApplication;

namespace dotwren {

/// Application-wide set-up shared by the program and its widget tests: no
/// settings kept between runs (keepNoSettings), the application's name, the
/// Japanese face for every window and, on Qt's own default style,
/// (128, 128, 128) as the button-shadow grey that the mouse drawing's shadows
/// are drawn in.
void prepareApplication(QApplication &app);

/// Whatever Qt would store in the user's settings (its file dialog's
/// history and layout) goes to a folder of this run's own instead.
void keepNoSettings();

} // namespace dotwren
