#include "ui/titlebar.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#ifdef DOTWREN_HAVE_XCB
#include "platform/x11atoms.h"

#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <array>
#include <vector>
#endif

namespace dotwren {

namespace {

#ifdef DOTWREN_HAVE_XCB

// The Motif window manager hints, as window managers still read them.
constexpr quint32 MwmHintsFunctions = 1, MwmHintsDecorations = 2;
constexpr quint32 MwmFuncMove = 4, MwmFuncMinimize = 8, MwmFuncClose = 32;
constexpr quint32 MwmDecorBorder = 2, MwmDecorTitle = 8, MwmDecorMenu = 16, MwmDecorMinimize = 32;

void writeMotifHints(xcb_connection_t *c, xcb_window_t window, TitleBarButtons buttons)
{
    const xcb_atom_t hints = internAtom(c, "_MOTIF_WM_HINTS");
    if (hints == XCB_ATOM_NONE)
        return;
    const bool minimise = buttons == TitleBarButtons::MinimiseAndClose;
    // Flags, functions, decorations, input mode, status.
    const std::array<quint32, 5> values = {
        MwmHintsFunctions | MwmHintsDecorations,
        MwmFuncMove | MwmFuncClose | (minimise ? MwmFuncMinimize : 0),
        MwmDecorBorder | MwmDecorTitle | MwmDecorMenu | (minimise ? MwmDecorMinimize : 0),
        0,
        0,
    };
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, hints, hints, 32, quint32(values.size()), values.data());
}

/// Not a transient of its owner, which a window manager would minimise along
/// with it; listed neither on the task bar nor in a pager.
void standAlone(xcb_connection_t *c, xcb_window_t window)
{
    const xcb_atom_t state = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skipPager = internAtom(c, "_NET_WM_STATE_SKIP_PAGER");
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE || skipPager == XCB_ATOM_NONE)
        return;
    // The window is not mapped yet: its state is still its own to write, and
    // Qt adds its own to what it finds there.
    std::vector<xcb_atom_t> atoms = atomsOf(c, window, state);
    for (xcb_atom_t a : {skipTaskbar, skipPager})
        if (std::find(atoms.begin(), atoms.end(), a) == atoms.end())
            atoms.push_back(a);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, quint32(atoms.size()),
                        atoms.data());
}

#endif

/// Writes the hints whenever the window is about to be mapped: Qt rewrites
/// its own whenever the native window is made anew.
class TitleBarRequest : public QObject
{
public:
    TitleBarRequest(QWidget *window, TitleBarButtons buttons, Owner owner)
        : QObject(window)
        , m_widget(window)
        , m_buttons(buttons)
        , m_owner(owner)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A widget hears of its showing before its native window is mapped.
        if (watched == m_widget && event->type() == QEvent::Show && !event->spontaneous())
            apply();
        return false;
    }

private:
    void apply()
    {
        QWindow *handle = m_widget->windowHandle();
        if (!handle)
            return;
        if (m_owner == Owner::GoesAlone)
            handle->setTransientParent(nullptr);
#ifdef DOTWREN_HAVE_XCB
        const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t *c = x11 ? x11->connection() : nullptr;
        if (!c)
            return;
        const auto id = xcb_window_t(handle->winId());
        writeMotifHints(c, id, m_buttons);
        if (m_owner == Owner::GoesAlone)
            standAlone(c, id);
        xcb_flush(c);
#endif
    }

    QWidget *m_widget;
    TitleBarButtons m_buttons;
    Owner m_owner;
};

} // namespace

void askForTitleBar(QWidget *window, TitleBarButtons buttons, Owner owner)
{
    new TitleBarRequest(window, buttons, owner);
}

} // namespace dotwren
