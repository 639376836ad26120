#include "platform/stayontop.h"

#include <QGuiApplication>
#include <QRect>
#include <QWidget>

#ifdef DOTWREN_HAVE_XCB
#include "platform/x11atoms.h"

#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#endif

namespace dotwren {

namespace {

#ifdef DOTWREN_HAVE_XCB

// Fields of the _NET_WM_STATE client message of the Extended Window Manager Hints.
constexpr quint32 NetWmStateRemove = 0;
constexpr quint32 NetWmStateAdd = 1;
constexpr quint32 SourceApplication = 1;

xcb_window_t rootOf(xcb_connection_t *c, xcb_window_t window)
{
    xcb_get_geometry_reply_t *reply = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!reply)
        return XCB_WINDOW_NONE;
    const xcb_window_t root = reply->root;
    std::free(reply);
    return root;
}

/// A mapped window's state belongs to the window manager: ask it.
void askWindowManager(xcb_connection_t *c, xcb_window_t window, xcb_atom_t state, xcb_atom_t above, bool onTop)
{
    const xcb_window_t root = rootOf(c, window);
    if (root == XCB_WINDOW_NONE)
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = state;
    event.data.data32[0] = onTop ? NetWmStateAdd : NetWmStateRemove;
    event.data.data32[1] = above;
    event.data.data32[2] = 0;
    event.data.data32[3] = SourceApplication;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
}

/// An unmapped window keeps its own state property, read by the window manager when it is mapped.
void editStateProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t state, xcb_atom_t above, bool onTop)
{
    std::vector<xcb_atom_t> atoms = atomsOf(c, window, state);
    std::erase(atoms, above);
    if (onTop)
        atoms.push_back(above);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, quint32(atoms.size()),
                        atoms.data());
}

/// False when this is not an X11 session or the window has no native window
/// yet; then the flag serves, as nothing would have to be recreated.
bool switchOnX11(QWidget *window, bool onTop)
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c || !window->testAttribute(Qt::WA_WState_Created))
        return false;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t state = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t above = internAtom(c, "_NET_WM_STATE_ABOVE");
    if (state == XCB_ATOM_NONE || above == XCB_ATOM_NONE)
        return true;
    if (window->isVisible())
        askWindowManager(c, id, state, above, onTop);
    else
        editStateProperty(c, id, state, above, onTop);
    xcb_flush(c);
    return true;
}

#endif

void switchFlag(QWidget *window, bool onTop)
{
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Changing a window flag hides the window and may give it a new native window.
    const bool visible = window->isVisible();
    const QRect geometry = window->geometry();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible) {
        window->setGeometry(geometry);
        window->show();
    }
}

} // namespace

void setStaysOnTop(QWidget *window, bool onTop)
{
    if (!window || !window->isWindow())
        return;
    // Wayland lets no program keep its window above others: the flag would
    // only make the window anew, wherever the compositor puts it then.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
#ifdef DOTWREN_HAVE_XCB
    if (switchOnX11(window, onTop))
        return;
#endif
    switchFlag(window, onTop);
}

} // namespace dotwren
