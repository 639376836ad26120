#pragma once

class QScreen;
class QWidget;

namespace dotwren {

/// Places a top-level window so that its frame, title bar included, is
/// centred on the available area of `screen` (by default its own). Call it when the window is first
/// shown. A window manager tells the frame only once the window is mapped,
/// so until then the frame Qt knows is the client area alone; the window is
/// centred again, once, when the frame turns out to be another size. Without
/// a window manager nothing more happens.
void centreOnScreen(QWidget *window, QScreen *screen = nullptr);

} // namespace dotwren
