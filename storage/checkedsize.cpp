#include "storage/checkedsize.h"

#include <QImageReader>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace dotwren {

qint64 allocationLimitBytes()
{
    return qint64(QImageReader::allocationLimit()) * 1024 * 1024;
}

bool exceedsAllocationLimit(qint64 width, qint64 height)
{
    const qint64 limit = allocationLimitBytes();
    if (limit <= 0 || width <= 0 || height <= 0)
        return false;
    const std::optional<qint64> pixels = checkedProduct(width, height);
    const std::optional<qint64> bytes = pixels ? checkedProduct(*pixels, 4) : std::nullopt;
    return !bytes || *bytes > limit;
}

bool memoryRunsOutFor(qint64 width, qint64 height)
{
    const std::optional<qint64> pixels = checkedProduct(std::max<qint64>(width, 1), std::max<qint64>(height, 1));
    const std::optional<qint64> bytes = pixels ? checkedProduct(*pixels, 3 * 4) : std::nullopt;
    if (!bytes || quint64(*bytes) > std::numeric_limits<size_t>::max())
        return true;
    // Taken and given back at once: a big block is only an address range
    // until it is written, so this costs next to nothing.
    void *block = std::malloc(size_t(*bytes));
    const bool ranOut = block == nullptr;
    std::free(block);
    return ranOut;
}

bool takesLong(qint64 width, qint64 height)
{
    const std::optional<qint64> pixels = checkedProduct(width, height);
    return width <= 0 || height <= 0 || !pixels || *pixels >= LongDecodePixels;
}

} // namespace dotwren
