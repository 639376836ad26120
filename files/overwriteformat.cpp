#include "files/overwriteformat.h"

#include <QFileInfo>

namespace dotwren {

OverwriteFormat overwriteFormatFor(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return OverwriteFormat::NoName;
    if (name.mid(dot + 1).compare(QLatin1String("ico"), Qt::CaseInsensitive) == 0)
        return OverwriteFormat::Icon;
    return OverwriteFormat::Bitmap;
}

} // namespace dotwren
