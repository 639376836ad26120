#pragma once

class QWidget;

namespace dotwren {

/// Keeps a window of fixed size out of the maximised and full-screen states:
/// whenever the desktop reports it in one, it asks to be taken out again.
/// On Wayland, where Qt's own title bar offers maximise on every window, the
/// compositor demands the screen's size of a maximised window, and one that
/// keeps its own breaks the protocol and loses its connection: there the
/// window takes the size it is given for the moment, and returns to its own
/// once the compositor has let it go. Some window managers on X11 maximise a
/// window whatever its size hints say. On Windows the window gets a fixed
/// border, without the sizing one.
void guardFixedSize(QWidget *window);

} // namespace dotwren
