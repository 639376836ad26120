#pragma once

class QWidget;

namespace dotwren {

/// Keeps the top-level `window` above every window that is not itself kept on
/// top, or returns it to the normal stacking order. The native window stays
/// the same one, where it is and as large as it is. If the desktop does not
/// follow the request, nothing is reported and the stacking stays as it was.
///
/// On Windows this is SetWindowPos with HWND_TOPMOST or HWND_NOTOPMOST; on X11
/// the window manager is asked through _NET_WM_STATE_ABOVE; on Wayland, which
/// has no such request, nothing happens; elsewhere Qt's stays-on-top flag is
/// switched and the window's geometry kept.
void setStaysOnTop(QWidget *window, bool onTop);

} // namespace dotwren
