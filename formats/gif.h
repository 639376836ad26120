#pragma once

#include "formats/pictureloader.h"
#include "storage/bytesource.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <functional>

namespace dotwren {

struct DecodeJob;

/// The first frame of a GIF on its screen, as opaque RGB32 pixels, decoded
/// by giflib into an image Dotwren fills itself: pixels outside the frame, of
/// its transparent index or of an index beyond its colours are
/// TransparentColor, and so are the rows of a frame that ends early. A screen of
/// no size takes the frame's. Refuses, before anything is decoded, a screen
/// or frame that would exceed the allocation limit. `beforeDecode` is told
/// whether the decode will take long.
LoadedPicture decodeGifFrame(const ByteSource &source, const std::function<void(bool isLong)> &beforeDecode = {});

/// "gif" for a file that starts with either GIF version.
QByteArray gifSignature(QByteArrayView head);

LoadedPicture decodeGif(DecodeJob &job);

} // namespace dotwren
