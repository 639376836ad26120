#pragma once

#include <QImage>

#include <functional>

namespace dotwren {

/// Calls `take(firstRow, band)` for `image` converted to `format`, a band of
/// rows at a time, top to bottom. Qt 6.4.2 splits a conversion of 2 x 65536
/// pixels or more over its global thread pool and waits for every part, for
/// ever when a pool thread cannot start; a band is small enough for Qt to
/// convert it on the calling thread. The top byte of 32-bit pixels without
/// alpha is read as alpha all the same. False when memory for a band runs out.
bool forEachConvertedBand(const QImage &image, QImage::Format format,
                          const std::function<void(int firstRow, const QImage &band)> &take);

} // namespace dotwren
