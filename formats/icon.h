#pragma once

#include "core/color.h"
#include "core/icondirectory.h"
#include "formats/pictureloader.h"
#include "storage/bytesource.h"
#include "storage/savefile.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>
#include <optional>

namespace dotwren {

struct DecodeJob;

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
LoadedPicture decodeIconEntry(const ByteSource &source, const IconEntry &entry,
                              const std::function<void(bool isLong)> &beforeDecode = {});

/// "ico" or "cur" for a file that starts with an icon's or a cursor's directory.
QByteArray iconSignature(QByteArrayView head);

/// The image candidateOrder() puts first, or the first of the others that
/// can be read.
LoadedPicture decodeIcon(DecodeJob &job);

/// A 32 x 32 icon of the sixteen standard colours with a transparency mask,
/// rows top to bottom.
struct IndexedIcon
{
    static constexpr int Size = 32;

    std::array<quint8, Size * Size> colorIndex{}; ///< index into StandardColors
    std::array<bool, Size * Size> transparent{};  ///< mask bit: true shows what lies beneath

    int indexAt(int x, int y) const { return colorIndex[std::size_t(y * Size + x)]; }
    bool isTransparent(int x, int y) const { return transparent[std::size_t(y * Size + x)]; }
};

/// The standard colour that looks most like `c`: `c`'s own index when it is
/// one of the sixteen, otherwise the nearest in CIELAB. Index 7 is a candidate
/// like any other, so near-greys can come out as opaque light grey.
int nearestStandardColorIndex(Color c);

/// Makes the icon of `image`: a pixel of exactly TransparentColor is masked
/// (colour index 0), every other pixel becomes its nearest standard colour.
/// Only the top-left 32 x 32 pixels count; those a smaller image lacks are
/// masked. Keeps nothing between calls. Throws std::bad_alloc when there is
/// no memory for the corner's conversion.
IndexedIcon makeIcon(const QImage &image);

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
