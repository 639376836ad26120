#pragma once

#include <QtGlobal>

#include <optional>

namespace dotwren {

// Headers can claim anything, so what is computed from them is checked.

inline std::optional<qint64> checkedProduct(qint64 a, qint64 b)
{
    qint64 r;
    if (__builtin_mul_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

inline std::optional<qint64> checkedSum(qint64 a, qint64 b)
{
    qint64 r;
    if (__builtin_add_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

/// QImageReader::allocationLimit() in bytes; 0 or less for none.
qint64 allocationLimitBytes();

/// Whether a picture of this size would exceed the allocation limit as
/// 32-bit pixels, which is what every opened picture becomes.
bool exceedsAllocationLimit(qint64 width, qint64 height);

/// Whether memory for a picture of this size, and twice as much again for
/// what decoding it takes beside it, can be had now. When a reader fails on a
/// picture within the limits, this tells a lack of memory from damage.
bool memoryRunsOutFor(qint64 width, qint64 height);

/// Pictures of at least this many pixels take long enough to decode that the
/// pointer shows it.
inline constexpr qint64 LongDecodePixels = 1 << 20;

/// Whether decoding this many pixels takes long enough for the user to notice
/// (LongDecodePixels); a size that cannot be told counts as long.
bool takesLong(qint64 width, qint64 height);

} // namespace dotwren
