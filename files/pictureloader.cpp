#include "files/pictureloader.h"

#include "core/color.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QList>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>

namespace dotwren {

namespace {

LoadedPicture failure(const QString &reason)
{
    return {QImage(), reason};
}

const uchar *bytesOf(const QByteArray &a)
{
    return reinterpret_cast<const uchar *>(a.constData());
}

bool exceedsAllocationLimit(QSize size)
{
    const int limitMegabytes = QImageReader::allocationLimit();
    if (limitMegabytes <= 0 || !size.isValid())
        return false;
    return qint64(size.width()) * size.height() * 4 > qint64(limitMegabytes) * 1024 * 1024;
}

int clampedDimension(qint64 v)
{
    return int(std::clamp<qint64>(v, 0, INT_MAX));
}

// One image of an icon or cursor file, with the size Qt's reader will give it.
struct IconEntry
{
    QSize size;
    int bitCount = 0;
    bool png = false;
    quint32 offset = 0;
};

std::optional<QList<IconEntry>> readIconDirectory(QFile &file)
{
    if (!file.seek(0))
        return std::nullopt;
    const QByteArray head = file.read(6);
    if (head.size() != 6)
        return std::nullopt;
    const int count = qFromLittleEndian<quint16>(bytesOf(head) + 4);
    const QByteArray directory = file.read(qint64(count) * 16);
    if (count == 0 || directory.size() != count * 16)
        return std::nullopt;

    static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
    QList<IconEntry> entries;
    for (int i = 0; i < count; ++i) {
        const uchar *d = bytesOf(directory) + i * 16;
        const int dirWidth = d[0], dirHeight = d[1];
        const int dirBitCount = qFromLittleEndian<quint16>(d + 6);
        IconEntry entry;
        entry.offset = qFromLittleEndian<quint32>(d + 12);
        entry.size = QSize(dirWidth ? dirWidth : 256, dirHeight ? dirHeight : 256);
        entry.bitCount = dirBitCount;
        if (!file.seek(entry.offset))
            return std::nullopt;
        const QByteArray header = file.read(40);
        if (header.startsWith(pngSignature) && header.size() >= 24) {
            entry.png = true;
            entry.size = QSize(qFromBigEndian<qint32>(bytesOf(header) + 16), qFromBigEndian<qint32>(bytesOf(header) + 20));
            if (entry.bitCount == 0)
                entry.bitCount = 32;
        } else if (header.size() == 40) {
            // A 0 in the directory stands for a width or height taken from the
            // bitmap header, which can claim anything.
            const qint64 biWidth = qFromLittleEndian<qint32>(bytesOf(header) + 4);
            const qint64 biHeight = qFromLittleEndian<qint32>(bytesOf(header) + 8);
            const int biBitCount = qFromLittleEndian<quint16>(bytesOf(header) + 14);
            entry.size = QSize(dirWidth ? dirWidth : clampedDimension(biWidth),
                               dirHeight ? dirHeight : clampedDimension(biHeight / 2));
            if (biBitCount != 0)
                entry.bitCount = biBitCount;
        }
        entries.append(entry);
    }
    return entries;
}

int chooseIconEntry(const QList<IconEntry> &entries)
{
    int chosen = -1;
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].size != QSize(32, 32))
            continue;
        if (chosen < 0 || entries[i].bitCount > entries[chosen].bitCount)
            chosen = i;
    }
    return chosen < 0 ? 0 : chosen;
}

// Qt's bitmap reader fills missing rows with whatever it has rather than
// failing, so a cut-off file is caught from its header.
bool bitmapIsTruncated(QFile &file)
{
    if (!file.seek(0))
        return false;
    const QByteArray h = file.read(34);
    if (h.size() < 26)
        return false;
    const uchar *d = bytesOf(h);
    const qint64 pixelOffset = qFromLittleEndian<quint32>(d + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(d + 14);
    qint64 width = 0, height = 0;
    int bitCount = 0;
    quint32 compression = 0;
    if (headerSize == 12) {
        width = qFromLittleEndian<quint16>(d + 18);
        height = qFromLittleEndian<quint16>(d + 20);
        bitCount = qFromLittleEndian<quint16>(d + 24);
    } else if (headerSize >= 40 && h.size() >= 34) {
        width = qFromLittleEndian<qint32>(d + 18);
        height = std::abs(qint64(qFromLittleEndian<qint32>(d + 22)));
        bitCount = qFromLittleEndian<quint16>(d + 28);
        compression = qFromLittleEndian<quint32>(d + 30);
    } else {
        return false;
    }
    // Run-length coded pixels have no fixed size to check against.
    if (compression != 0 && compression != 3 && compression != 6)
        return false;
    const qint64 rowSize = (width * bitCount + 31) / 32 * 4;
    return file.size() < pixelOffset + rowSize * height;
}

// The 24-bit images of an icon keep their transparency only in the AND mask,
// which Qt's reader does not apply to them.
QImage applyAndMask(const QImage &image, QFile &file, const IconEntry &entry)
{
    const int w = image.width(), h = image.height();
    const qint64 colorRowSize = (qint64(w) * 24 + 31) / 32 * 4;
    const qint64 maskRowSize = (qint64(w) + 31) / 32 * 4;
    if (!file.seek(entry.offset + 40 + colorRowSize * h))
        return image;
    const QByteArray mask = file.read(maskRowSize * h);
    if (mask.size() != maskRowSize * h)
        return image;
    QImage masked = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        const uchar *bits = bytesOf(mask) + (h - 1 - y) * maskRowSize;
        QRgb *line = reinterpret_cast<QRgb *>(masked.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (bits[x >> 3] & (0x80 >> (x & 7)))
                line[x] &= RGB_MASK;
        }
    }
    return masked;
}

QImage opaqueOverTransparentColor(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage out(argb.size(), QImage::Format_RGB32);
    const QRgb transparent = toQRgb(TransparentColor);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            line[x] = qAlpha(in[x]) < 128 ? transparent : (in[x] | 0xFF000000u);
    }
    return out;
}

QString tooLargeReason(QSize size)
{
    return QStringLiteral("画像が大きすぎて開けません（%1 × %2 ピクセル）。").arg(size.width()).arg(size.height());
}

} // namespace

LoadedPicture loadPicture(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return failure(QStringLiteral("ファイルが見つかりません。"));
    if (info.isDir())
        return failure(QStringLiteral("フォルダなので開けません。"));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("ファイルを読み込めません（%1）。").arg(file.errorString()));
    if (file.size() == 0)
        return failure(QStringLiteral("ファイルが空です。"));

    // A second handle for looking into headers, so the reader's position is
    // left alone.
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("ファイルを読み込めません（%1）。").arg(probe.errorString()));

    QImageReader reader(&file);
    if (!reader.canRead())
        return failure(QStringLiteral("画像のファイルではないか、読めない形式です。"));
    const QByteArray format = reader.format();

    QSize size = reader.size();
    std::optional<IconEntry> iconEntry;
    if (format == "ico") {
        const auto entries = readIconDirectory(probe);
        if (!entries)
            return failure(QStringLiteral("アイコンのファイルが壊れています。"));
        const int index = chooseIconEntry(*entries);
        if (!reader.jumpToImage(index))
            return failure(QStringLiteral("アイコンのファイルが壊れています。"));
        iconEntry = entries->at(index);
        size = iconEntry->size;
    }
    if (exceedsAllocationLimit(size))
        return failure(tooLargeReason(size));
    if (format == "bmp" && bitmapIsTruncated(probe))
        return failure(QStringLiteral("ファイルが途中で切れています。"));

    QImage image = reader.read();
    if (image.isNull())
        return failure(QStringLiteral("画像のデータが壊れているか、途中で切れています。"));
    // For readers that could not tell the size beforehand.
    if (exceedsAllocationLimit(image.size()))
        return failure(tooLargeReason(image.size()));
    if (iconEntry && !iconEntry->png && iconEntry->bitCount == 24)
        image = applyAndMask(image, probe, *iconEntry);
    return {opaqueOverTransparentColor(image), QString()};
}

} // namespace dotwren
