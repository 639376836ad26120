#pragma once

#include <QByteArrayView>

namespace dotwren {

/// The number of scans (SOS markers) in a JPEG stream, found by walking its
/// marker segments and skipping each scan's coded data; 0 for what does not
/// start like a JPEG.
int jpegScanCount(QByteArrayView bytes);

} // namespace dotwren
