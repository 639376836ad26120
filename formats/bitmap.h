#pragma once

#include "formats/pictureloader.h"
#include "storage/bytesource.h"
#include "storage/savefile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace dotwren {

struct DecodeJob;

/// The numbers of a bitmap's headers, taken apart the way Qt's reader does it
/// (measured on Qt 6.4.2), so the checks see what the reader will use: any
/// header size but the four it knows is read as the old 12-byte header, and
/// the pixel rows start at the offset only when that lies beyond the colour
/// table, else right after it.
struct BitmapLayout
{
    qint64 width = 0;
    qint64 height = 0; ///< rows, whichever way they run
    int bitCount = 0;
    quint32 compression = 0;
    quint32 alphaMask = 0;
    qint64 pixelStart = 0;
    quint32 infoSize = 0; ///< the size the info header claims
    bool topDown = false; ///< rows stored from the top, as a negative height says

    bool runLength() const { return compression == 1 || compression == 2; }
};

/// `head` is the file's beginning, long enough for any headers, `fileSize`
/// the size of all of it; a .dib file may lack the 14-byte file header.
/// Nothing when the headers are not those of a bitmap Qt can read.
std::optional<BitmapLayout> bitmapLayout(QByteArrayView head, qint64 fileSize, bool withFileHeader);

/// Whether a file of `fileSize` bytes ends before the last pixel row that
/// `layout` announces. Run-length rows have no length to check.
bool rowsCutShort(const BitmapLayout &layout, qint64 fileSize);

/// The image format Qt's reader gives a bitmap of this layout.
QImage::Format expectedFormat(const BitmapLayout &layout);

/// Whether readRowsDirectly() takes bitmaps of this layout: uncompressed 24-
/// and 32-bit rows under a header of 40 bytes or more, which Qt's reader
/// gives as opaque RGB32 pixels.
bool readsRowsDirectly(const BitmapLayout &layout);

/// The pixels of such a bitmap read from `source` straight into the picture,
/// opaque RGB32, exactly as Qt's reader gives them. A null image, with
/// `reason` set, when memory runs out or the source ends before the last
/// row (a file that shrinks while it is read): no picture is shown in part.
QImage readRowsDirectly(const ByteSource &source, const BitmapLayout &layout, QString &reason);

/// "bmp" for a file that starts with a bitmap's file header; a file without
/// one (a .dib) has no signature.
QByteArray bitmapSignature(QByteArrayView head);

/// Reads a bitmap through Qt's reader, or straight from the file for
/// uncompressed 24- and 32-bit rows; "dib" is one without the file header.
LoadedPicture decodeBitmap(DecodeJob &job);

/// The raster as a 24-bit bitmap file: every pixel's colour exact, rows
/// bottom-up and padded to four bytes. Alpha is not stored. Throws
/// std::bad_alloc when memory runs out.
QByteArray encodeBitmap(const QImage &raster);

/// Writes `raster` whole, at its size, to `path` as a 24-bit bitmap,
/// replacing any file there. An empty (null) raster is refused, and a save
/// that runs out of memory fails with outOfMemoryReason(), leaving any old
/// file as it was.
WriteOutcome WriteBitmapFile(const QImage &raster, const QString &path);

} // namespace dotwren
