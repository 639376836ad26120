#include "formats/bandconvert.h"

#include <algorithm>

namespace dotwren {

namespace {

// Below the 2 x 65536 pixels at which Qt starts to share the work out.
constexpr qint64 BandPixels = 65536;

} // namespace

bool forEachConvertedBand(const QImage &image, QImage::Format format,
                          const std::function<void(int firstRow, const QImage &band)> &take)
{
    const int width = std::max(image.width(), 1);
    const int rows = int(std::max<qint64>(1, BandPixels / width));
    // The loader reads a pixel whose top byte is 0 as one the reader never
    // wrote; read as 32-bit pixels without alpha, all would be opaque.
    const QImage::Format sourceFormat = image.format() == QImage::Format_RGB32 ? QImage::Format_ARGB32 : image.format();
    const uchar *bits = image.constBits();
    for (int top = 0; top < image.height(); top += rows) {
        const int n = std::min(rows, image.height() - top);
        // The band's own rows, not a copy of them.
        QImage source(bits + top * image.bytesPerLine(), image.width(), n, image.bytesPerLine(), sourceFormat);
        source.setColorTable(image.colorTable());
        const QImage band = source.convertToFormat(format);
        if (band.isNull())
            return false;
        take(top, band);
    }
    return true;
}

} // namespace dotwren
