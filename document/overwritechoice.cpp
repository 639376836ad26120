/*
 * Maps a path to the format an overwrite save may use, by matching the name's extension against
 * the formats marked for overwriting.
 */
#include "document/overwritechoice.h"

#include "formats/fileformats.h"

#include <QFileInfo>

namespace dotwren {

OverwriteChoice overwriteChoiceFor(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {OverwriteChoice::Kind::NoName};
    // "photo.old.BMP" has dot at 9 and gives "BMP"; "photo." gives an empty extension, not NoName.
    const QStringView extension = QStringView(name).mid(dot + 1);
    for (const FileFormat &format : fileFormats()) {
        if (!format.overwrite)
            continue;
        for (const QString &e : format.extensions)
            if (extension.compare(e, Qt::CaseInsensitive) == 0)
                return {OverwriteChoice::Kind::Write, &format};
    }
    return {OverwriteChoice::Kind::Unsupported};
}

} // namespace dotwren
