#pragma once

class QPoint;
class QRect;
class QScreen;
class QSize;
class QWidget;

namespace dotwren {

/// Places a top-level window so that its frame, title bar included, is
/// centred on the available area of `screen` (by default its own). Call it
/// when the window is first shown. A window manager tells the frame only once
/// the window is mapped, and a slow machine may hand the window its size
/// late: until the window system has confirmed where the window is and it is
/// on the screen, the window is centred again whenever its frame or its size
/// turns out to be another. A move alone is never undone, and a window that
/// is maximised, full screen, minimised or hidden is left where it is.
void centreOnScreen(QWidget *window, QScreen *screen = nullptr);

/// Where the top-left corner of a frame of `frame` goes on `area`: centred,
/// except that along a side where it is larger than the area it starts where
/// the area does, so that its title bar can be reached.
QPoint framePosition(const QSize &frame, const QRect &area);

} // namespace dotwren
