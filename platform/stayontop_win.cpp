#include "platform/stayontop.h"

#include <QWidget>

#include <windows.h>

namespace dotwren {

void setStaysOnTop(QWidget *window, bool onTop)
{
    if (!window || !window->isWindow())
        return;
    // The system keeps the window where it is; what it answers changes nothing
    // the user could act on.
    SetWindowPos(reinterpret_cast<HWND>(window->winId()), onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE);
}

} // namespace dotwren
