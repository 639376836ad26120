#pragma once

#include "core/icondirectory.h"
#include "storage/bytesource.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace dotwren {

/// One image of an icon or cursor file: where it lies and what it holds.
struct IconEntry
{
    int index = 0;
    /// From the directory, or from the image's header where the directory
    /// says 0; as the image's header claims them, so anything.
    qint64 width = 0;
    qint64 height = 0;
    int bitCount = 0;
    quint32 coloursUsed = 0; ///< biClrUsed of a bitmap image
    bool png = false;
    quint32 offset = 0;
    /// How many bytes from `offset` on the image takes: header, colours,
    /// pixels and mask of a bitmap image; what the directory says of a PNG
    /// image, but no more than a PNG image of its size can need.
    qint64 bytes = 0;
    /// A bitmap image of a depth and colour count that can be decoded: 1, 4
    /// or 8 bits a pixel with 1 to 256 colours, or 24 or 32 bits.
    bool decodable = true;
};

/// The directory at the start of `source`, read whole however long it is;
/// nothing (with `reason` set) when it is not an icon's or cursor's.
std::optional<IconDirectory> loadIconDirectory(const ByteSource &source, QString &reason);

/// Every entry of `directory`, its size and depth taken from its image's own
/// header where `source` holds that.
QList<IconEntry> describeIconEntries(const IconDirectory &directory, const ByteSource &source, QString &reason);

/// The 32 x 32 images by greatest depth (ties in file order), then the others
/// in file order: the first is the one to show, the rest are tried in turn
/// when it cannot be read.
QList<IconEntry> candidateOrder(QList<IconEntry> entries);

/// One image, a bitmap image as 32-bit pixels with alpha and a PNG image as
/// Qt's reader gives it, or why there is none. Only that
/// image's bytes are read into memory, and what would exceed the allocation
/// limit or lies beyond the end of the file is refused before it is decoded.
/// Pixels the AND mask marks are transparent, except in 32-bit images, whose
/// alpha says it; indexes beyond the colours are opaque black.
/// `beforeDecode` is told whether the decode will take long.
struct IconImage
{
    QImage image;
    QString reason;
};
IconImage decodeIconEntry(const ByteSource &source, const IconEntry &entry,
                          const std::function<void(bool isLong)> &beforeDecode = {});

} // namespace dotwren
