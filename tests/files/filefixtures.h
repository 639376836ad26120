/*
 * Assembles bitmap and icon files in memory and supplies the pixel patterns they are compared
 * with. The put helpers append header fields in little-endian order, and the le helpers read such
 * fields back from finished bytes. For an icon, iconFile turns each IconPicture into its data
 * block through iconImageData, then writes a directory whose sizes and offsets come from those
 * blocks. Some IconPicture fields make the directory or the header disagree with the real pixels,
 * so that a test can produce inconsistent files.
 */
#pragma once

// Builders for the picture files the tests open, written byte by byte so they
// do not depend on the writers under test.

#include "core/color.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QString>
#include <QtEndian>

#include <functional>

namespace fixtures {

// The caller must keep at + 2 within the array, because the raw pointer read has no bounds check.
// Bytes 34 12 read as 0x1234.
inline quint16 le16(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(bytes.constData()) + at);
}

// Needs four readable bytes from at, again without a check.
inline quint32 le32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(bytes.constData()) + at);
}

inline quint8 byteAt(const QByteArray &bytes, qsizetype at)
{
    return quint8(bytes.at(at));
}

// Low byte first: 0x2710 is stored as 10 27.
inline void put16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF)).append(char(v >> 8));
}

inline void put32(QByteArray &out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

// True only if the file opened and write took every byte. Opening with WriteOnly truncates, so an
// existing file of that name is replaced.
inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened and an empty file both give an empty array.
inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// Pixels of the test images: a different colour at nearly every pixel.
inline QRgb patternPixel(int x, int y)
{
    // The mask wraps each channel at 256. Pixel (1, 2) gives red 9, green 13 and blue 13, so
    // swapped axes or channels and shifted rows show up in a comparison.
    return qRgb((x * 7 + y) & 0xFF, (y * 5 + 3 * x) & 0xFF, (x * y + 11) & 0xFF);
}

inline QImage patternImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, patternPixel(x, y));
    return image;
}

inline QImage filledImage(int w, int h, dotwren::Color c)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(dotwren::toQRgb(c));
    return image;
}

/// An uncompressed bitmap file, 24 bits per pixel, rows bottom-up.
inline QByteArray bitmap24(const QImage &image)
{
    const int w = image.width(), h = image.height();
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16, while
    // a width of 100 fills its 300 bytes exactly.
    const int row = (3 * w + 3) / 4 * 4;
    QByteArray out("BM");
    // The pixels start after 54 bytes, the 14-byte file header plus the 40-byte information
    // header. Several tests patch these fields by byte position, so their order and widths must
    // stay.
    put32(out, quint32(54 + row * h));
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, quint32(w));
    put32(out, quint32(h));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, quint32(row * h));
    for (int i = 0; i < 4; ++i)
        put32(out, 0);
    // The positive height in the header means that the bottom row is stored first.
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y);
            out.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p)));
        }
        out.append(row - 3 * w, '\0');
    }
    return out;
}

/// One image of an icon file. `bitCount` 4 or 8 stores palette indexes (the
/// palette starts with the sixteen standard colours, then greys); 24 and 32
/// store `value` as ARGB; 0 stores the image as PNG.
struct IconPicture
{
    int width = 32;
    int height = 32;
    int bitCount = 4;
    // Has no default and must be set before the picture is encoded, since calling an empty
    // std::function throws.
    std::function<quint32(int x, int y)> value;
    // True sets the pixel's mask bit. A PNG image has no mask, so this is ignored when bitCount is
    // 0.
    std::function<bool(int x, int y)> masked = [](int, int) { return false; };
    // Changes only the directory entry. Zero is a real value here, which is why -1 marks the field
    // as unset.
    int directoryWidth = -1;          // -1: the real width
    // Changes only the width in the bitmap header; rows are still laid out by width.
    qint32 headerWidthOverride = 0;   // 0: the real width
};

inline QRgb paletteColor(int i)
{
    if (i < 16)
        return dotwren::toQRgb(dotwren::StandardColors[std::size_t(i)]);
    return qRgb(i, i, i);
}

inline QByteArray iconImageData(const IconPicture &p)
{
    QByteArray out;
    // A PNG block is the complete PNG stream, with no bitmap header, palette or mask around it.
    if (p.bitCount == 0) {
        QImage image(p.width, p.height, QImage::Format_ARGB32);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                image.setPixel(x, y, p.value(x, y));
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "png");
        return out;
    }
    // Sixteen palette entries for 4 bits, 256 for 8, none for true colour.
    const int colors = p.bitCount <= 8 ? 1 << p.bitCount : 0;
    // Bits are rounded up to whole 32-bit units. A 32-pixel row at 4 bits takes 16 bytes, and its
    // mask row below takes 4.
    const int colorRow = (p.width * p.bitCount + 31) / 32 * 4;
    const int maskRow = (p.width + 31) / 32 * 4;
    put32(out, 40);
    put32(out, quint32(p.headerWidthOverride ? p.headerWidthOverride : p.width));
    // The header height counts the colour rows and the mask rows together, so a 32-pixel icon
    // states 64.
    put32(out, quint32(2 * p.height));
    put16(out, 1);
    put16(out, quint16(p.bitCount));
    put32(out, 0);
    put32(out, quint32((colorRow + maskRow) * p.height));
    for (int i = 0; i < 4; ++i)
        put32(out, 0);
    for (int i = 0; i < colors; ++i) {
        const QRgb c = paletteColor(i);
        out.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
    }
    for (int y = p.height - 1; y >= 0; --y) {
        // Starting from zeros lets the 4-bit case OR its halves in and leaves the padding zero.
        QByteArray row(colorRow, '\0');
        for (int x = 0; x < p.width; ++x) {
            const quint32 v = p.value(x, y);
            // Two pixels share a byte, the even x in the high half: x = 5 goes to the low half of
            // byte 2.
            if (p.bitCount == 4)
                row[x / 2] = char(row[x / 2] | char((v & 0xF) << (x % 2 ? 0 : 4)));
            else if (p.bitCount == 8)
                row[x] = char(v);
            else {
                const int at = x * p.bitCount / 8;
                row[at] = char(qBlue(v));
                row[at + 1] = char(qGreen(v));
                row[at + 2] = char(qRed(v));
                if (p.bitCount == 32)
                    row[at + 3] = char(qAlpha(v));
            }
        }
        out.append(row);
    }
    for (int y = p.height - 1; y >= 0; --y) {
        QByteArray row(maskRow, '\0');
        for (int x = 0; x < p.width; ++x) {
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
            if (p.masked(x, y))
                row[x / 8] = char(row[x / 8] | char(0x80 >> (x % 8)));
        }
        out.append(row);
    }
    return out;
}

inline QByteArray iconFile(const QList<IconPicture> &pictures)
{
    // The blocks are encoded first because the directory, which precedes them in the file, needs
    // their sizes.
    QList<QByteArray> data;
    for (const IconPicture &p : pictures)
        data.append(iconImageData(p));
    QByteArray out;
    put16(out, 0);
    put16(out, 1);
    put16(out, quint16(pictures.size()));
    // The first block follows the 6-byte header and 16 bytes per entry. With two 32x32 4-bit
    // pictures the offsets are 38 and 782, each block being 744 bytes.
    quint32 offset = quint32(6 + 16 * pictures.size());
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const IconPicture &p = pictures[i];
        const int dirWidth = p.directoryWidth >= 0 ? p.directoryWidth : p.width;
        // Each dimension has one byte, so 256 is stored as 0.
        out.append(char(dirWidth & 0xFF)).append(char(p.height & 0xFF));
        out.append(char(p.bitCount == 4 ? 16 : 0)).append('\0');
        put16(out, 1);
        // A PNG picture is entered as 32 bits, which lets it compete with bitmaps on colour depth.
        put16(out, quint16(p.bitCount ? p.bitCount : 32));
        put32(out, quint32(data[i].size()));
        put32(out, offset);
        offset += quint32(data[i].size());
    }
    for (const QByteArray &d : data)
        out.append(d);
    return out;
}

} // namespace fixtures
