#include "formats/iconfile.h"

#include "storage/bytewriter.h"
#include "storage/outofmemory.h"

#include <new>

namespace dotwren {

namespace {

constexpr int Side = IndexedIcon::Size;
constexpr quint32 DirectorySize = 6 + 16;
constexpr quint32 InfoHeaderSize = 40;
constexpr quint32 ColorTableSize = 16 * 4;
constexpr quint32 ColorRowSize = Side / 2; // two pixels a byte; already a multiple of 4
constexpr quint32 MaskRowSize = Side / 8;  // eight pixels a byte; already a multiple of 4
constexpr quint32 BitsSize = (ColorRowSize + MaskRowSize) * Side;
constexpr quint32 ImageDataSize = InfoHeaderSize + ColorTableSize + BitsSize;

static_assert(DirectorySize + ImageDataSize == IconFileSize);

} // namespace

QByteArray encodeIcon(const IndexedIcon &icon)
{
    ByteWriter out(IconFileSize);

    // ICONDIR
    out.u16(0); // idReserved
    out.u16(1); // idType: 1 = icon
    out.u16(1); // idCount

    // ICONDIRENTRY
    out.u8(Side);           // bWidth
    out.u8(Side);           // bHeight
    out.u8(16);             // bColorCount
    out.u8(0);              // bReserved
    out.u16(1);             // wPlanes
    out.u16(4);             // wBitCount
    out.u32(ImageDataSize); // dwBytesInRes
    out.u32(DirectorySize); // dwImageOffset

    // BITMAPINFOHEADER
    out.u32(InfoHeaderSize); // biSize
    out.u32(Side);           // biWidth
    out.u32(2 * Side);       // biHeight: colour rows and mask rows together
    out.u16(1);              // biPlanes
    out.u16(4);              // biBitCount
    out.u32(0);              // biCompression: BI_RGB, none
    out.u32(BitsSize);       // biSizeImage
    out.u32(0);              // biXPelsPerMeter
    out.u32(0);              // biYPelsPerMeter
    out.u32(0);              // biClrUsed: 0 means all sixteen
    out.u32(0);              // biClrImportant

    // RGBQUAD table
    for (const Color c : StandardColors) {
        out.u8(quint8(blueOf(c)));  // rgbBlue
        out.u8(quint8(greenOf(c))); // rgbGreen
        out.u8(quint8(redOf(c)));   // rgbRed
        out.u8(0);                  // rgbReserved
    }

    // Colour bits, bottom row first, left pixel in the high nibble.
    for (int y = Side - 1; y >= 0; --y) {
        for (int x = 0; x < Side; x += 2)
            out.u8(quint8((icon.indexAt(x, y) << 4) | icon.indexAt(x + 1, y)));
    }

    // AND mask, bottom row first, leftmost pixel in the top bit; 1 is transparent.
    for (int y = Side - 1; y >= 0; --y) {
        for (int x = 0; x < Side; x += 8) {
            quint8 bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                if (icon.isTransparent(x + bit, y))
                    bits |= quint8(0x80 >> bit);
            }
            out.u8(bits);
        }
    }
    return out.bytes();
}

WriteOutcome WriteIconFile(const QImage &image, const QString &path)
{
    try {
        if (image.isNull() || image.width() <= 0 || image.height() <= 0)
            return WriteOutcome::failure(emptyPictureReason());
        return writeFileAtomically(path, encodeIcon(makeIcon(image)));
    } catch (const std::bad_alloc &) {
        return WriteOutcome::failure(outOfMemoryReason());
    }
}

} // namespace dotwren
