/*
 * Lets QFileInfo decide, so a link to a file counts and a dangling one does not.
 */
#include "platform/fileprobe.h"

#include <QFileInfo>

namespace dotwren {

bool LocalFileProbe::isRegularFile(const QString &path) const
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && !info.isHidden();
}

} // namespace dotwren
