/*
 * Maps a file name's extension to the kind of file the overwrite save writes, with fixed
 * extensions compared in any case.
 */
#include "files/overwriteformat.h"

#include <QFileInfo>

namespace dotwren {

OverwriteFormat overwriteFormatFor(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return OverwriteFormat::NoName;
    const QStringView extension = QStringView(name).mid(dot + 1);
    auto is = [&](const char *e) { return extension.compare(QLatin1String(e), Qt::CaseInsensitive) == 0; };
    if (is("ico"))
        return OverwriteFormat::Icon;
    // "photo." has a dot but an empty extension, so it counts as a bitmap, not as NoName.
    if (extension.isEmpty() || is("bmp") || is("dib"))
        return OverwriteFormat::Bitmap;
    return OverwriteFormat::Unsupported;
}

} // namespace dotwren
