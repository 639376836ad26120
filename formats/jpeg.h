#pragma once

#include "formats/pictureloader.h"
#include "storage/bytesource.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace dotwren {

struct DecodeJob;

/// The number of scans (SOS markers) in a JPEG stream, found by walking its
/// marker segments and skipping each scan's coded data; 0 for what does not
/// start like a JPEG. Reads the source a block at a time, so a file of any
/// length takes no more memory than that; nothing when reading fails.
std::optional<int> jpegScanCount(const ByteSource &source, QString &reason);

/// The same for bytes in memory.
int jpegScanCount(QByteArrayView bytes);

/// "jpeg" for a file that starts with a JPEG's start of image.
QByteArray jpegSignature(QByteArrayView head);

/// Reads through Qt's reader, counting the scans as it reads the file, and
/// refuses more than MaxJpegScans.
LoadedPicture decodeJpeg(DecodeJob &job);

} // namespace dotwren
