/*
 * Parses the address tolerantly, then leaves the choice of program to Qt.
 */
#include "platform/linkopener.h"

#include <QDesktopServices>
#include <QUrl>

namespace dotwren {

void DesktopLinkOpener::open(const QString &address)
{
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

} // namespace dotwren
