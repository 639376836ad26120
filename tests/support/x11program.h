#pragma once

// The program's side of a test on an X server: the ids of its windows, and
// waiting until it has heard what the window manager answered.

#include "support/x11server.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

namespace x11test {

inline xcb_window_t idOf(QWidget *window)
{
    return xcb_window_t(window->winId());
}

/// Lets the window manager deal with all that reached the server before,
/// then the program with what the manager sent it.
inline bool settled(int timeoutMs = Patience)
{
    if (!windowManagerCaughtUp(timeoutMs))
        return false;
    roundTrip(qApp->nativeInterface<QNativeInterface::QX11Application>()->connection());
    QCoreApplication::processEvents();
    return true;
}

} // namespace x11test
