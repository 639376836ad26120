/*
 * Turns an icon file into one 32-bit QImage. The directory is read first, then each entry is
 * described from the first bytes of its own image, and the entries are tried with 32 x 32 ones in
 * front until one decodes. PNG images go to QImageReader, while bitmaps are unpacked here by
 * offset arithmetic. That unpacking checks no bounds, so the depth, size and length checks made
 * while describing an entry and before decoding it must come first.
 */
#include "files/iconformat.h"

#include "core/imagememory.h"

#include "files/checkedsize.h"
#include "files/loadreasons.h"
#include "files/outofmemory.h"
#include "files/picturefile.h"
#include "files/pictureformat.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <climits>

namespace dotwren {

namespace {

constexpr qint64 DirectoryHeaderSize = 6; // ICONDIR without its entries
constexpr qint64 DirectoryEntrySize = 16; // ICONDIRENTRY
// BITMAPINFOHEADER. The colours follow it whatever size it claims, as Qt's
// icon reader (6.4.2) takes them.
constexpr qint64 BitmapHeaderSize = 40;

// Checks no bounds: the caller must already know that `offset` and what it reads there lie inside
// `b`.
const uchar *at(QByteArrayView b, qsizetype offset)
{
    return reinterpret_cast<const uchar *>(b.data()) + offset;
}

// Above 8 bits a pixel there is no table to count. Otherwise 0 used colours means a full table: 4
// bits give 16, while a stated 10 stays 10.
qint64 colourCount(int bitCount, quint32 coloursUsed)
{
    return bitCount > 8 ? 0 : coloursUsed ? qint64(coloursUsed) : qint64(1) << bitCount;
}

// 16 bits a pixel is left out, as Qt's icon reader (6.4.2) leaves it out.
bool decodableBitmap(int bitCount, quint32 coloursUsed)
{
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return false;
    const qint64 colours = colourCount(bitCount, coloursUsed);
    // The 256 cap matches the fixed colour array in decodeBitmapImage, which is filled without a
    // further check.
    return bitCount > 8 || (colours > 0 && colours <= 256);
}

// Rows are padded to whole 4-byte units: 33 pixels of 1 bit give (33 + 31) / 32 * 4 = 8 bytes.
qint64 rowBytes(qint64 width, int bitCount)
{
    return (width * bitCount + 31) / 32 * 4;
}

// Header, colours, pixel rows and the mask's rows.
std::optional<qint64> bitmapImageBytes(qint64 w, qint64 h, int bitCount, quint32 coloursUsed)
{
    // With both sides within int, the row sizes below cannot overflow 64 bits; only their product
    // with the height needs the checked multiplication.
    if (w <= 0 || h <= 0 || w > INT_MAX || h > INT_MAX)
        return std::nullopt;
    // For 32 x 32 at 4 bits: (16 + 4) * 32 = 640 bytes of rows, and 40 + 64 for header and colours
    // make 744.
    const std::optional<qint64> rows = checkedProduct(rowBytes(w, bitCount) + rowBytes(w, 1), h);
    return rows ? checkedSum(*rows, BitmapHeaderSize + 4 * colourCount(bitCount, coloursUsed)) : std::nullopt;
}

// What a PNG image of w x h can take at most: 8 bytes a pixel and one a row,
// the deflate blocks and chunks around them. Only a hostile directory claims
// more, and that much is not read.
qint64 pngImageBytesAtMost(qint64 w, qint64 h)
{
    // A limit of zero or less is replaced by 1 GiB, so that the result is bounded in any case.
    const qint64 limit = allocationLimitBytes() > 0 ? allocationLimitBytes() : qint64(1) << 30;
    if (w <= 0 || h <= 0 || w > INT_MAX || h > INT_MAX)
        return limit;
    const std::optional<qint64> raw = checkedProduct(w * 8 + 1, h);
    if (!raw || *raw >= limit)
        return limit;
    // For 256 x 256, raw is 2049 * 256 = 524544; a 64th of it and 1 MiB on top give 1581316 bytes.
    return std::min(*raw + *raw / 64 + (1 << 20), limit);
}

// `bytes` hold all of the image; its size and depth have been checked.
IconImage decodeBitmapImage(QByteArrayView bytes, const IconEntry &entry)
{
    const int w = int(entry.width), h = int(entry.height);
    const int bits = entry.bitCount;
    QImage image = zeroedImage(QSize(w, h), QImage::Format_ARGB32);
    if (image.isNull())
        return {QImage(), outOfMemoryReason()};
    // Only the first `count` colours are set, so an index must be compared with `count` before it
    // is looked up.
    QRgb colours[256];
    const qint64 count = colourCount(bits, entry.coloursUsed);
    for (qint64 i = 0; i < count; ++i) {
        const uchar *c = at(bytes, BitmapHeaderSize + 4 * i); // RGBQUAD
        colours[i] = qRgb(c[2], c[1], c[0]);
    }
    const qint64 pixelsStart = BitmapHeaderSize + 4 * count;
    // The mask follows the pixel rows directly. For 32 x 32 at 4 bits with 16 colours, pixels
    // start at 104 and the mask at 104 + 512 = 616.
    const qint64 maskStart = pixelsStart + rowBytes(w, bits) * h;
    uchar *out = image.bits();
    for (int y = 0; y < h; ++y) {
        // Rows run bottom-up.
        const uchar *row = at(bytes, pixelsStart + rowBytes(w, bits) * (h - 1 - y));
        const uchar *mask = at(bytes, maskStart + rowBytes(w, 1) * (h - 1 - y));
        QRgb *line = reinterpret_cast<QRgb *>(out + y * image.bytesPerLine());
        for (int x = 0; x < w; ++x) {
            QRgb p;
            if (bits == 32) {
                line[x] = qRgba(row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]);
                continue; // its alpha is its mask
            }
            if (bits == 24) {
                p = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
            } else {
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 5 is the low half of
                // byte 2; at 1 bit, x = 10 is byte 1 shifted right by 5.
                const int index = bits == 8 ? row[x]
                    : bits == 4             ? (row[x >> 1] >> (x & 1 ? 0 : 4)) & 0x0F
                                            : (row[x >> 3] >> (7 - (x & 7))) & 1;
                // An index past the stored colours becomes opaque black.
                p = index < count ? colours[index] : qRgb(0, 0, 0);
            }
            // A set mask bit clears the alpha and keeps the colour beneath.
            line[x] = mask[x >> 3] & (0x80 >> (x & 7)) ? p & RGB_MASK : p;
        }
    }
    return {std::move(image), QString()};
}

IconImage decodePngImage(const QByteArray &bytes, const IconEntry &entry)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        image = QImage();
        // The cause of the failure is judged from the entry's size, not from the reader's own
        // error.
        const bool memory = memoryRunsOutFor(entry.width, entry.height);
        return {QImage(), memory ? outOfMemoryReason() : loadreason::damaged()};
    }
    if (exceedsAllocationLimit(image.width(), image.height()))
        return {QImage(), loadreason::tooLarge(image.width(), image.height())};
    return {std::move(image), QString()};
}

} // namespace

std::optional<IconDirectory> loadIconDirectory(const ByteSource &source, QString &reason)
{
    char header[DirectoryHeaderSize];
    const std::optional<qint64> got = source.readAt(0, header, DirectoryHeaderSize, reason);
    if (!got)
        return std::nullopt;
    // A file shorter than the header counts as having no entries, which leaves the verdict to
    // readIconDirectory.
    const quint16 count = *got == DirectoryHeaderSize ? qFromLittleEndian<quint16>(header + 4) : 0; // idCount
    // The second read starts at 0 again, so header and entries lie together: 3 entries take 6 + 48
    // = 54 bytes. The 16-bit count keeps this to about 1 MiB.
    QByteArray bytes(qsizetype(DirectoryHeaderSize + count * DirectoryEntrySize), Qt::Uninitialized);
    const std::optional<qint64> read = source.readAt(0, bytes.data(), bytes.size(), reason);
    if (!read)
        return std::nullopt;
    // Drops the uninitialized tail when the file ends inside the directory.
    bytes.truncate(qsizetype(*read));
    std::optional<IconDirectory> directory = readIconDirectory(bytes);
    if (!directory)
        reason = loadreason::iconDamaged();
    return directory;
}

QList<IconEntry> describeIconEntries(const IconDirectory &directory, const ByteSource &source, QString &reason)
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
        char bytes[BitmapHeaderSize];
        const std::optional<qint64> read = source.readAt(d.imageOffset, bytes, BitmapHeaderSize, reason);
        // One failed read gives up the whole list, with `reason` set; a read that is merely short
        // goes on to the size tests below.
        if (!read)
            return {};
        const QByteArrayView header(bytes, qsizetype(*read));
        // 24 bytes reach just past the width and height, which a PNG holds at 16 and 20 and which
        // replace the directory's.
        if (header.size() >= 24 && header.first(8) == pngSignature) {
            e.png = true;
            e.width = qFromBigEndian<qint32>(at(header, 16));
            e.height = qFromBigEndian<qint32>(at(header, 20));
            if (e.bitCount == 0)
                e.bitCount = 32;
            // The directory's length is believed only up to what an image of this size could need.
            e.bytes = std::min<qint64>(d.bytesInRes, pngImageBytesAtMost(e.width, e.height));
        } else if (header.size() >= BitmapHeaderSize) {
            // A 0 in the directory stands for a width or height taken from the
            // bitmap header, which can claim anything.
            const qint64 biWidth = qFromLittleEndian<qint32>(at(header, 4));
            const qint64 biHeight = qFromLittleEndian<qint32>(at(header, 8));
            const int biBitCount = qFromLittleEndian<quint16>(at(header, 14));
            e.coloursUsed = qFromLittleEndian<quint32>(at(header, 32)); // biClrUsed
            if (d.width == 0)
                e.width = biWidth;
            // The bitmap's height counts colour and mask rows together, so 64 means an icon 32
            // high.
            if (d.height == 0)
                e.height = biHeight / 2;
            if (biBitCount != 0)
                e.bitCount = biBitCount;
            e.decodable = decodableBitmap(e.bitCount, e.coloursUsed);
            // Impossible or overflowing sizes become 0 bytes, which decodeIconEntry refuses.
            e.bytes = bitmapImageBytes(e.width, e.height, e.bitCount, e.coloursUsed).value_or(0);
        } else {
            // Not even a whole header: cut short, whatever it was.
            e.bytes = BitmapHeaderSize;
        }
        entries.append(e);
    }
    return entries;
}

QList<IconEntry> candidateOrder(QList<IconEntry> entries)
{
    // Among 32 x 32 entries the deeper comes first; all others compare equal and keep their
    // directory order. So 16 x 16, 32 x 32 at 4 bits, 32 x 32 at 32 bits becomes the 32-bit one,
    // the 4-bit one, then 16 x 16.
    std::stable_sort(entries.begin(), entries.end(), [](const IconEntry &a, const IconEntry &b) {
        const bool a32 = a.width == 32 && a.height == 32, b32 = b.width == 32 && b.height == 32;
        if (a32 != b32)
            return a32;
        return a32 && a.bitCount > b.bitCount;
    });
    return entries;
}

IconImage decodeIconEntry(const ByteSource &source, const IconEntry &entry,
                          const std::function<void(bool isLong)> &beforeDecode)
{
    if (!entry.png && !entry.decodable)
        return {QImage(), loadreason::damaged()};
    if (exceedsAllocationLimit(entry.width, entry.height))
        return {QImage(), loadreason::tooLarge(entry.width, entry.height)};
    if (entry.bytes <= 0 || entry.offset >= source.size())
        return {QImage(), loadreason::damaged()};
    // A bitmap must be there in full, because its rows are reached by computed offsets. A PNG may
    // have fewer bytes than its entry claims, and the PNG reader decides whether they suffice.
    if (!entry.png && source.size() - entry.offset < entry.bytes)
        return {QImage(), loadreason::cutShort()};

    // This image alone: neither the other images nor whatever follows them
    // in the file are read.
    const qint64 taken = std::min<qint64>(entry.bytes, source.size() - entry.offset);
    QByteArray bytes(qsizetype(taken), Qt::Uninitialized);
    QString reason;
    const std::optional<qint64> read = source.readAt(entry.offset, bytes.data(), taken, reason);
    if (!read)
        return {QImage(), reason};
    if (*read < taken && !entry.png)
        return {QImage(), loadreason::cutShort()};
    bytes.truncate(qsizetype(*read));

    // Told only once the bytes are in hand, so an entry refused above gives no notice.
    if (beforeDecode)
        beforeDecode(takesLong(entry.width, entry.height));
    return entry.png ? decodePngImage(bytes, entry) : decodeBitmapImage(bytes, entry);
}

Decoded decodeIcon(DecodeJob &job)
{
    job.reader.reset();
    QString reason;
    const std::optional<IconDirectory> directory = loadIconDirectory(job.file, reason);
    if (!directory)
        return {QImage(), reason};
    const QList<IconEntry> entries = describeIconEntries(*directory, job.file, reason);
    if (entries.isEmpty())
        return {QImage(), reason};
    for (const IconEntry &entry : candidateOrder(entries)) {
        IconImage icon = decodeIconEntry(job.file, entry, [&](bool isLong) { job.notice.before(isLong); });
        if (!icon.image.isNull())
            return {std::move(icon.image), QString()};
        // Keeps the first failure, that of the most preferred entry, as the reason reported if
        // none decodes.
        if (reason.isEmpty())
            reason = icon.reason;
    }
    return {QImage(), reason};
}

} // namespace dotwren
