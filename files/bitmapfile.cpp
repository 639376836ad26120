#include "files/bitmapfile.h"

#include "core/surface.h"
#include "files/bytewriter.h"

namespace dotwren {

namespace {

constexpr quint32 FileHeaderSize = 14;
constexpr quint32 InfoHeaderSize = 40;

} // namespace

QByteArray encodeBitmap(const QImage &raster)
{
    const QImage image = raster.convertToFormat(QImage::Format_RGB32);
    const quint32 width = quint32(image.width());
    const quint32 height = quint32(image.height());
    const quint32 rowSize = (3 * width + 3) / 4 * 4;
    const quint32 pixelBytes = rowSize * height;
    const quint32 pixelOffset = FileHeaderSize + InfoHeaderSize;

    ByteWriter out(qsizetype(pixelOffset) + pixelBytes);

    // BITMAPFILEHEADER
    out.u8('B');                       // bfType, first letter
    out.u8('M');                       // bfType, second letter
    out.u32(pixelOffset + pixelBytes); // bfSize: the whole file
    out.u16(0);                        // bfReserved1
    out.u16(0);                        // bfReserved2
    out.u32(pixelOffset);              // bfOffBits: where the pixels start

    // BITMAPINFOHEADER
    out.u32(InfoHeaderSize); // biSize
    out.u32(width);          // biWidth
    out.u32(height);         // biHeight: positive, so rows run bottom-up
    out.u16(1);              // biPlanes
    out.u16(24);             // biBitCount
    out.u32(0);              // biCompression: BI_RGB, none
    out.u32(pixelBytes);     // biSizeImage
    out.u32(0);              // biXPelsPerMeter
    out.u32(0);              // biYPelsPerMeter
    out.u32(0);              // biClrUsed: no colour table
    out.u32(0);              // biClrImportant

    const quint32 padding = rowSize - 3 * width;
    for (int y = image.height() - 1; y >= 0; --y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            out.u8(quint8(qBlue(line[x])));
            out.u8(quint8(qGreen(line[x])));
            out.u8(quint8(qRed(line[x])));
        }
        out.zeros(padding);
    }
    return out.bytes();
}

WriteOutcome WriteBitmapFile(const Surface &surface, const QString &path)
{
    return writeFileAtomically(path, encodeBitmap(surface.raster()));
}

} // namespace dotwren
