#include "files/iconformat.h"

#include "files/checkedsize.h"
#include "files/loadreasons.h"
#include "files/picturefile.h"
#include "files/pictureformat.h"

#include <QtEndian>

#include <algorithm>

namespace dotwren {

namespace {

const uchar *at(QByteArrayView b, qsizetype offset)
{
    return reinterpret_cast<const uchar *>(b.data()) + offset;
}

// Qt's icon reader (6.4.2) takes the depth from the bitmap header, else the
// directory, and the colour count from the header, as a signed number. At a
// depth it has no reader for, it reads no pixels at all; with a colour count
// of 0 or less at 1, 4 or 8 bits it makes a 32-bit image and, at 4 bits,
// writes one byte of each pixel's four.
bool iconReaderFillsEveryPixel(int bitCount, quint32 coloursUsed)
{
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return false;
    if (bitCount > 8)
        return true;
    const qint32 colours = coloursUsed ? qint32(coloursUsed) : 1 << bitCount;
    return colours > 0 && colours <= 256;
}

// The 24-bit images of an icon keep their transparency only in the AND mask,
// which Qt's reader (6.4.2) does not apply to them.
bool applyAndMask(QImage &image, QByteArrayView bytes, const IconEntry &entry)
{
    const qint64 w = image.width(), h = image.height();
    const qint64 colourRowSize = (w * 24 + 31) / 32 * 4;
    const qint64 maskRowSize = (w + 31) / 32 * 4;
    const qint64 maskStart = qint64(entry.offset) + 40 + colourRowSize * h;
    if (maskStart + maskRowSize * h > bytes.size())
        return false;
    image.convertTo(QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        const uchar *bits = at(bytes, maskStart + (h - 1 - y) * maskRowSize);
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (bits[x >> 3] & (0x80 >> (x & 7)))
                line[x] &= RGB_MASK;
        }
    }
    return true;
}

} // namespace

QList<IconEntry> describeIconEntries(const IconDirectory &directory, QByteArrayView bytes)
{
    static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
    QList<IconEntry> entries;
    for (int i = 0; i < directory.entries.size(); ++i) {
        const IconDirectoryEntry &d = directory.entries[i];
        IconEntry e;
        e.index = i;
        e.offset = d.imageOffset;
        e.width = d.width ? d.width : 256;
        e.height = d.height ? d.height : 256;
        e.bitCount = d.bitCount;
        const QByteArrayView header = qint64(d.imageOffset) < bytes.size() ? bytes.sliced(d.imageOffset)
                                                                           : QByteArrayView();
        if (header.size() >= 24 && header.first(8) == pngSignature) {
            e.png = true;
            e.width = qFromBigEndian<qint32>(at(header, 16));
            e.height = qFromBigEndian<qint32>(at(header, 20));
            if (e.bitCount == 0)
                e.bitCount = 32;
        } else if (header.size() >= 40) {
            // A 0 in the directory stands for a width or height taken from the
            // bitmap header, which can claim anything.
            const qint64 biWidth = qFromLittleEndian<qint32>(at(header, 4));
            const qint64 biHeight = qFromLittleEndian<qint32>(at(header, 8));
            const int biBitCount = qFromLittleEndian<quint16>(at(header, 14));
            const quint32 biClrUsed = qFromLittleEndian<quint32>(at(header, 32));
            if (d.width == 0)
                e.width = biWidth;
            if (d.height == 0)
                e.height = biHeight / 2;
            if (biBitCount != 0)
                e.bitCount = biBitCount;
            e.fillsEveryPixel = iconReaderFillsEveryPixel(e.bitCount, biClrUsed);
        }
        entries.append(e);
    }
    return entries;
}

QList<IconEntry> candidateOrder(QList<IconEntry> entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const IconEntry &a, const IconEntry &b) {
        const bool a32 = a.width == 32 && a.height == 32, b32 = b.width == 32 && b.height == 32;
        if (a32 != b32)
            return a32;
        return a32 && a.bitCount > b.bitCount;
    });
    return entries;
}

Decoded decodeIcon(DecodeJob &job)
{
    PictureFile &file = job.file;
    job.reader.reset();
    QString reason;
    if (!file.readWhole(reason))
        return {QImage(), reason};
    const QByteArrayView bytes = file.bytes();
    const std::optional<IconDirectory> directory = readIconDirectory(bytes);
    if (!directory)
        return {QImage(), loadreason::iconDamaged()};
    for (const IconEntry &entry : candidateOrder(describeIconEntries(*directory, bytes))) {
        QString why;
        if (!entry.fillsEveryPixel) {
            why = loadreason::damaged();
        } else if (exceedsAllocationLimit(entry.width, entry.height)) {
            why = loadreason::tooLarge(entry.width, entry.height);
        } else {
            job.notice.before(takesLong(entry.width, entry.height));
            const std::unique_ptr<QImageReader> reader = file.reader(job.format);
            QImage image;
            if (!reader->jumpToImage(entry.index) || !reader->read(&image) || image.isNull())
                why = loadreason::damaged();
            else if (exceedsAllocationLimit(image.width(), image.height()))
                why = loadreason::tooLarge(image.width(), image.height());
            else if (!entry.png && entry.bitCount == 24 && !applyAndMask(image, bytes, entry))
                why = loadreason::damaged();
            else
                return {std::move(image), QString()};
        }
        if (reason.isEmpty())
            reason = why;
    }
    return {QImage(), reason};
}

} // namespace dotwren
