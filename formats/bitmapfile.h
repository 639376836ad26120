#pragma once

#include "storage/savefile.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace dotwren {

class Surface;

/// The raster as a 24-bit bitmap file: every pixel's colour exact, rows
/// bottom-up and padded to four bytes. Alpha is not stored. Throws
/// std::bad_alloc when memory runs out.
QByteArray encodeBitmap(const QImage &raster);

/// Writes the raster of `surface` (background and drawings, at its current
/// size) to `path` as a 24-bit bitmap, replacing any file there. An empty
/// raster is refused, and a save that runs out of memory fails with
/// outOfMemoryReason(), leaving any old file as it was.
WriteOutcome WriteBitmapFile(const Surface &surface, const QString &path);

} // namespace dotwren
