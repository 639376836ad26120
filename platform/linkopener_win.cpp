#include "platform/linkopener.h"

#include <windows.h>

namespace dotwren {

void DesktopLinkOpener::open(const QString &address)
{
    // The shell decides what "open" means for the address; what it answers is
    // of no use to the user, who sees the browser or mail program appear or not.
    const QByteArray file = address.toLocal8Bit();
    ShellExecuteA(GetDesktopWindow(), "open", file.constData(), nullptr, "", SW_SHOW);
}

} // namespace dotwren
