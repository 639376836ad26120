#pragma once

// The program's side of a test on an X server: the ids of its windows, and
// waiting until it has heard what the window manager answered.

#include "support/x11server.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRect>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstdlib>

namespace x11test {

inline xcb_window_t idOf(QWidget *window)
{
    return xcb_window_t(window->winId());
}

struct ServerFrame
{
    QRect frame;
    bool framed; ///< a window manager has told its frame extents
};

/// A window's frame on the screen as the X server has it: its client area
/// alone until a window manager has told the extents of its frame.
inline ServerFrame frameOnServer(xcb_window_t w)
{
    const Server s;
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(s.c, xcb_get_geometry(s.c, w), nullptr);
    xcb_translate_coordinates_reply_t *origin = xcb_translate_coordinates_reply(
        s.c, xcb_translate_coordinates(s.c, w, s.root(), 0, 0), nullptr);
    QRect client;
    if (geometry && origin)
        client = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    std::free(geometry);
    std::free(origin);
    // Left, right, top, bottom.
    const std::vector<uint32_t> extents = s.property(w, "_NET_FRAME_EXTENTS");
    if (extents.size() != 4)
        return {client, false};
    return {client.adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3])), true};
}

/// Whether the window's _NET_WM_STATE, as the server holds it, has the atom `name`.
inline bool stateHolds(QWidget *window, const char *name)
{
    const Server s;
    const std::vector<uint32_t> atoms = s.property(idOf(window), "_NET_WM_STATE");
    return std::find(atoms.begin(), atoms.end(), s.atom(name)) != atoms.end();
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
