/*
 * Passes the path apart from the arguments, so spaces cannot split it.
 */
#include "platform/programlauncher.h"

#include <QProcess>

namespace dotwren {

bool DetachedLauncher::start(const QString &path)
{
    return QProcess::startDetached(path, {});
}

} // namespace dotwren
