/*
 * Judges a picture by its dimensions alone: whether its 32-bit pixels would exceed Qt's allocation
 * limit, and whether its decoding counts as long.
 */
#include "files/checkedsize.h"

#include "files/pictureloader.h"

#include <QImageReader>

namespace dotwren {

qint64 allocationLimitBytes()
{
    return qint64(QImageReader::allocationLimit()) * 1024 * 1024;
}

bool exceedsAllocationLimit(qint64 width, qint64 height)
{
    // Qt takes a limit of 0 as no limit.
    if (allocationLimitBytes() <= 0 || width <= 0 || height <= 0)
        return false;
    const std::optional<qint64> pixels = checkedProduct(width, height);
    const std::optional<qint64> bytes = pixels ? checkedProduct(*pixels, 4) : std::nullopt;
    return !bytes || *bytes > allocationLimitBytes();
}

bool takesLong(qint64 width, qint64 height)
{
    const std::optional<qint64> pixels = checkedProduct(width, height);
    // An unknown size or an overflowing product counts as long.
    return width <= 0 || height <= 0 || !pixels || *pixels >= LongDecodePixels;
}

} // namespace dotwren
