#pragma once

// Builders for the picture files the tests open, written byte by byte so they
// do not depend on the writers under test.

#include "core/color.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <functional>

namespace fixtures {

inline quint16 le16(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(bytes.constData()) + at);
}

inline quint32 le32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(bytes.constData()) + at);
}

inline quint8 byteAt(const QByteArray &bytes, qsizetype at)
{
    return quint8(bytes.at(at));
}

inline void put16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF)).append(char(v >> 8));
}

inline void put32(QByteArray &out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// Every name in `folder`, hidden and system ones too, sorted.
inline QStringList listing(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

/// Pixels of the test images: a different colour at nearly every pixel.
inline QRgb patternPixel(int x, int y)
{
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

/// 24-bit pixel rows, bottom row first, each padded with zeros to `rowSize`.
inline void appendRows24(QByteArray &out, const QImage &image, int rowSize)
{
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            out.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p)));
        }
        out.append(rowSize - 3 * image.width(), '\0');
    }
}

/// One image of an icon file. `bitCount` 1, 4 or 8 stores palette indexes (the
/// palette starts with the sixteen standard colours, then greys); 16, 24 and 32
/// store `value` as ARGB; 0 stores the image as PNG.
struct IconPicture
{
    int width = 32;
    int height = 32;
    int bitCount = 4;
    std::function<quint32(int x, int y)> value;
    std::function<bool(int x, int y)> masked = [](int, int) { return false; };
    int directoryWidth = -1;        // -1: the real width
    qint32 headerWidthOverride = 0; // 0: the real width
};

inline QRgb paletteColor(int i)
{
    if (i < 16)
        return dotwren::toQRgb(dotwren::StandardColors[std::size_t(i)]);
    return qRgb(i, i, i);
}

/// A bitmap file up to its pixels: the file and info headers of a w x h
/// bitmap of `bitCount` bits a pixel, coded by `compression` (0 none, 1 RLE8,
/// 2 RLE4) in `pixelBytes`, and for 8 bits or fewer the palette of
/// paletteColor() for every index.
inline QByteArray bitmapHeaders(int w, int h, int bitCount, quint32 compression, quint32 pixelBytes)
{
    const int colours = bitCount <= 8 ? 1 << bitCount : 0;
    QByteArray out("BM");
    put32(out, quint32(54 + 4 * colours) + pixelBytes);
    put32(out, 0);
    put32(out, quint32(54 + 4 * colours));
    put32(out, 40);
    put32(out, quint32(w));
    put32(out, quint32(h));
    put16(out, 1);
    put16(out, quint16(bitCount));
    put32(out, compression);
    put32(out, pixelBytes);
    for (int i = 0; i < 4; ++i)
        put32(out, 0);
    for (int i = 0; i < colours; ++i) {
        const QRgb c = paletteColor(i);
        out.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
    }
    return out;
}

/// An uncompressed bitmap file, 24 bits per pixel, rows bottom-up.
inline QByteArray bitmap24(const QImage &image)
{
    const int w = image.width(), h = image.height();
    const int row = (3 * w + 3) / 4 * 4;
    QByteArray out = bitmapHeaders(w, h, 24, 0, quint32(row * h));
    appendRows24(out, image, row);
    return out;
}

inline QByteArray iconImageData(const IconPicture &p)
{
    QByteArray out;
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
    const int colors = p.bitCount <= 8 ? 1 << p.bitCount : 0;
    const int colorRow = (p.width * p.bitCount + 31) / 32 * 4;
    const int maskRow = (p.width + 31) / 32 * 4;
    put32(out, 40);
    put32(out, quint32(p.headerWidthOverride ? p.headerWidthOverride : p.width));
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
        QByteArray row(colorRow, '\0');
        for (int x = 0; x < p.width; ++x) {
            const quint32 v = p.value(x, y);
            if (p.bitCount == 1)
                row[x / 8] = char(row[x / 8] | char((v & 1) << (7 - x % 8)));
            else if (p.bitCount == 4)
                row[x / 2] = char(row[x / 2] | char((v & 0xF) << (x % 2 ? 0 : 4)));
            else if (p.bitCount == 8)
                row[x] = char(v);
            else if (p.bitCount == 16) {
                // 5 bits a channel, which Qt's icon reader does not decode
                const quint16 v555 = quint16(((qRed(v) >> 3) << 10) | ((qGreen(v) >> 3) << 5) | (qBlue(v) >> 3));
                row[2 * x] = char(v555 & 0xFF);
                row[2 * x + 1] = char(v555 >> 8);
            } else {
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
            if (p.masked(x, y))
                row[x / 8] = char(row[x / 8] | char(0x80 >> (x % 8)));
        }
        out.append(row);
    }
    return out;
}

inline QByteArray iconFile(const QList<IconPicture> &pictures)
{
    QList<QByteArray> data;
    for (const IconPicture &p : pictures)
        data.append(iconImageData(p));
    QByteArray out;
    put16(out, 0);
    put16(out, 1);
    put16(out, quint16(pictures.size()));
    quint32 offset = quint32(6 + 16 * pictures.size());
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const IconPicture &p = pictures[i];
        const int dirWidth = p.directoryWidth >= 0 ? p.directoryWidth : p.width;
        out.append(char(dirWidth & 0xFF)).append(char(p.height & 0xFF));
        out.append(char(p.bitCount == 4 ? 16 : 0)).append('\0');
        put16(out, 1);
        put16(out, quint16(p.bitCount ? p.bitCount : 32));
        put32(out, quint32(data[i].size()));
        put32(out, offset);
        offset += quint32(data[i].size());
    }
    for (const QByteArray &d : data)
        out.append(d);
    return out;
}

/// A 24-bit bitmap whose info header has the old 12-byte layout (16-bit width
/// and height) but claims to be `infoSize` bytes long; the pixels follow it.
inline QByteArray oldHeaderBitmap(const QImage &image, quint32 infoSize)
{
    const int w = image.width(), h = image.height();
    const int row = (3 * w + 3) / 4 * 4;
    QByteArray out("BM");
    put32(out, quint32(14 + infoSize + row * h));
    put32(out, 0);
    put32(out, 14 + infoSize);
    put32(out, infoSize);
    put16(out, quint16(w));
    put16(out, quint16(h));
    put16(out, 1);
    put16(out, 24);
    out.append(int(infoSize) - 12, '\0');
    appendRows24(out, image, row);
    return out;
}

/// A bitmap of 8 (RLE8) or 4 (RLE4) bits a pixel whose pixels are the coded
/// `stream`, with the palette of paletteColor() for every index.
inline QByteArray runLengthBitmap(int w, int h, int bitCount, const QByteArray &stream)
{
    return bitmapHeaders(w, h, bitCount, bitCount == 8 ? 1 : 2, quint32(stream.size())) + stream;
}

/// A GIF of one w x h image, its global colour table holding `colours`
/// (2, 4, ... 256 entries as the format allows: the count is rounded up and
/// padded with black unless `tableEntries` says how many the file holds) and
/// its pixels the indexes `index(x, y)`.
inline QByteArray gifFile(int w, int h, const QList<QRgb> &colours, const std::function<int(int, int)> &index,
                          int tableEntries = -1)
{
    int sizeBits = 0;
    while ((2 << sizeBits) < colours.size())
        ++sizeBits;
    const int declared = 2 << sizeBits;
    const int written = tableEntries < 0 ? declared : tableEntries;
    QByteArray out("GIF89a");
    put16(out, quint16(w));
    put16(out, quint16(h));
    out.append(char(0x80 | sizeBits)).append('\0').append('\0');
    for (int i = 0; i < written; ++i) {
        const QRgb c = i < colours.size() ? colours[i] : qRgb(0, 0, 0);
        out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    }
    out.append(',');
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(w));
    put16(out, quint16(h));
    out.append('\0');

    // LZW without compression: a clear code before every two pixels keeps the
    // codes at their first width.
    const int minimum = std::max(2, sizeBits + 1);
    const int clear = 1 << minimum, end = clear + 1, width = minimum + 1;
    QByteArray codes;
    quint32 accumulator = 0;
    int bits = 0;
    auto put = [&](int code) {
        accumulator |= quint32(code) << bits;
        bits += width;
        while (bits >= 8) {
            codes.append(char(accumulator & 0xFF));
            accumulator >>= 8;
            bits -= 8;
        }
    };
    for (int i = 0; i < w * h; ++i) {
        if (i % 2 == 0)
            put(clear);
        put(index(i % w, i / w));
    }
    put(end);
    if (bits > 0)
        codes.append(char(accumulator & 0xFF));
    out.append(char(minimum));
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        out.append(char(block.size())).append(block);
    }
    out.append('\0').append(';');
    return out;
}

} // namespace fixtures
