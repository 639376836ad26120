#pragma once

#include "formats/iconmaker.h"
#include "storage/savefile.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace dotwren {

/// Size of every icon file written: one 32 x 32 image of 4 bits per pixel.
inline constexpr int IconFileSize = 766;

/// The icon as an icon file: directory, one entry, a 4-bit bitmap with the
/// sixteen standard colours and its AND mask.
QByteArray encodeIcon(const IndexedIcon &icon);

/// Makes the icon of `image` (see makeIcon) and writes it to `path`,
/// replacing any file there. An empty image is refused, and a save that runs
/// out of memory fails with outOfMemoryReason(), leaving any old file as it was.
WriteOutcome WriteIconFile(const QImage &image, const QString &path);

} // namespace dotwren
