#include "formats/bitmapformat.h"

#include "core/imagememory.h"

#include "formats/bandconvert.h"
#include "formats/pictureformat.h"
#include "storage/checkedsize.h"
#include "storage/loadreasons.h"
#include "storage/outofmemory.h"
#include "storage/picturefile.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

namespace dotwren {

namespace {

const uchar *at(QByteArrayView b, qsizetype offset)
{
    return reinterpret_cast<const uchar *>(b.data()) + offset;
}

struct FilledRead
{
    QImage image;
    bool inPlace = false;
    QString reason; ///< when there is no image
};

// Qt's bitmap reader (6.4.2) writes into the image it is given when size and
// format match, so pixels it never reaches keep `fill` instead of what the
// heap held.
FilledRead readBitmapInto(PictureFile &file, const QByteArray &kind, QSize size, QImage::Format format, uint fill)
{
    QImage image = zeroedImage(size, format);
    if (image.isNull())
        return {QImage(), false, outOfMemoryReason()};
    if (fill != 0)
        image.fill(fill);
    const uchar *ours = image.constBits();
    if (!file.reader(kind)->read(&image) || image.isNull()) {
        image = QImage();
        const bool memory = memoryRunsOutFor(size.width(), size.height());
        return {QImage(), false, memory ? outOfMemoryReason() : loadreason::damaged()};
    }
    const bool inPlace = image.constBits() == ours;
    return {std::move(image), inPlace, QString()};
}

// Pixels the reader never reaches stay 0, which in a 32-bit image is alpha 0:
// transparent, as the loader takes them.
FilledRead readBitmapFilled(PictureFile &file, const QByteArray &kind, QSize size, QImage::Format format, uint fill = 0)
{
    FilledRead read = readBitmapInto(file, kind, size, format, fill);
    // The reader chose another format: once more with that one.
    if (!read.image.isNull() && !read.inPlace) {
        const QImage::Format chosen = read.image.format();
        read.image = QImage();
        read = readBitmapInto(file, kind, size, chosen, fill);
    }
    if (!read.image.isNull() && !read.inPlace)
        return {QImage(), false, loadreason::damaged()};
    return read;
}

// A run-length bitmap may skip pixels, and Qt's reader (6.4.2) leaves those
// as it found them. Read twice over different fills, a pixel that comes out
// differently was never written: it becomes transparent.
Decoded readRunLengthBitmap(PictureFile &file, const QByteArray &kind, QSize size)
{
    const FilledRead zeros = readBitmapFilled(file, kind, size, QImage::Format_Indexed8, 0x00);
    if (zeros.image.isNull())
        return {QImage(), zeros.reason};
    const FilledRead ones = readBitmapFilled(file, kind, size, QImage::Format_Indexed8, 0xFF);
    if (ones.image.isNull())
        return {QImage(), ones.reason};
    if (ones.image.format() != QImage::Format_Indexed8 || zeros.image.format() != QImage::Format_Indexed8)
        return {QImage(), loadreason::damaged()};
    QImage out = zeroedImage(size, QImage::Format_ARGB32);
    if (out.isNull())
        return {QImage(), outOfMemoryReason()};
    uchar *outBits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    const bool converted = forEachConvertedBand(zeros.image, QImage::Format_ARGB32, [&](int top, const QImage &band) {
        for (int r = 0; r < band.height(); ++r) {
            const uchar *a = zeros.image.constScanLine(top + r);
            const uchar *b = ones.image.constScanLine(top + r);
            const QRgb *from = reinterpret_cast<const QRgb *>(band.constScanLine(r));
            QRgb *line = reinterpret_cast<QRgb *>(outBits + (top + r) * stride);
            for (int x = 0; x < band.width(); ++x)
                line[x] = a[x] != b[x] ? 0 : from[x];
        }
    });
    if (!converted)
        return {QImage(), outOfMemoryReason()};
    return {std::move(out), QString()};
}

} // namespace

std::optional<BitmapLayout> bitmapLayout(QByteArrayView b, qint64 fileSize, bool withFileHeader)
{
    const qint64 fileHeader = withFileHeader ? 14 : 0;
    if (b.size() < fileHeader + 4)
        return std::nullopt;
    const qint64 h = fileHeader - 14; // shifts the offsets below, which count the file header
    const quint32 infoSize = qFromLittleEndian<quint32>(at(b, fileHeader)); // biSize
    BitmapLayout l;
    l.infoSize = infoSize;
    int planes = 0;
    quint32 coloursUsed = 0;
    quint32 sizeImage = 0;
    if (infoSize == 40 || infoSize == 64 || infoSize == 108 || infoSize == 124) {
        if (b.size() < fileHeader + qint64(infoSize))
            return std::nullopt;
        l.width = qFromLittleEndian<qint32>(at(b, h + 18));
        const qint32 height = qFromLittleEndian<qint32>(at(b, h + 22));
        if (height == INT_MIN)
            return std::nullopt;
        l.height = std::abs(qint64(height));
        l.topDown = height < 0;
        planes = qFromLittleEndian<quint16>(at(b, h + 26));
        l.bitCount = qFromLittleEndian<quint16>(at(b, h + 28));
        l.compression = qFromLittleEndian<quint32>(at(b, h + 30));
        sizeImage = qFromLittleEndian<quint32>(at(b, h + 34));
        coloursUsed = qFromLittleEndian<quint32>(at(b, h + 46));
        if (infoSize >= 108)
            l.alphaMask = qFromLittleEndian<quint32>(at(b, h + 66));
    } else {
        if (b.size() < fileHeader + 12)
            return std::nullopt;
        l.width = qFromLittleEndian<qint16>(at(b, h + 18));
        l.height = std::abs(qint64(qFromLittleEndian<qint16>(at(b, h + 20))));
        planes = qFromLittleEndian<quint16>(at(b, h + 22));
        l.bitCount = qFromLittleEndian<quint16>(at(b, h + 24));
    }

    const int n = l.bitCount;
    const quint32 c = l.compression;
    if (!(n == 1 || n == 4 || n == 8 || n == 16 || n == 24 || n == 32) || planes != 1 || c > 3)
        return std::nullopt;
    if (!(c == 0 || (n == 4 && c == 2) || (n == 8 && c == 1) || ((n == 16 || n == 32) && c == 3)))
        return std::nullopt;
    if (l.width <= 0 || l.height == 0)
        return std::nullopt;

    const qint64 colours = n <= 8 ? (coloursUsed ? qint64(coloursUsed) : qint64(1) << n) : 0;
    if (colours > 256)
        return std::nullopt;
    const qint64 masks = c == 3 && infoSize < 108 ? 12 : 0;
    const qint64 headersEnd = fileHeader + infoSize + masks + colours * (infoSize == 12 ? 3 : 4);
    qint64 pixelOffset = 0;
    if (withFileHeader)
        pixelOffset = qFromLittleEndian<quint32>(at(b, 10)); // bfOffBits
    else if (sizeImage > 0 && sizeImage < fileSize)
        pixelOffset = fileSize - sizeImage; // the rows end the file
    else
        pixelOffset = infoSize + ((n == 16 || n == 32) && c == 3 ? 12 : 0);
    l.pixelStart = std::max(headersEnd, pixelOffset);
    return l;
}

// Qt's reader (6.4.2) fills missing rows with whatever memory held rather
// than failing, so a file cut short is caught here.
bool rowsCutShort(const BitmapLayout &l, qint64 fileSize)
{
    if (l.runLength())
        return false;
    const qint64 rowSize = (l.width * l.bitCount + 31) / 32 * 4;
    const std::optional<qint64> rows = checkedProduct(rowSize, l.height);
    const std::optional<qint64> end = rows ? checkedSum(l.pixelStart, *rows) : std::nullopt;
    return !end || fileSize < *end;
}

QImage::Format expectedFormat(const BitmapLayout &l)
{
    if (l.bitCount == 1)
        return QImage::Format_Mono;
    if (l.bitCount <= 8)
        return QImage::Format_Indexed8;
    return l.compression == 3 && l.alphaMask ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

bool readsRowsDirectly(const BitmapLayout &l)
{
    return l.compression == 0 && (l.bitCount == 24 || l.bitCount == 32) && l.infoSize >= 40;
}

namespace {

// Blue, green and red bytes; a pixel's load takes the next one too, which
// the alpha replaces.
void opaqueFrom24(const uchar *from, QRgb *to, int width)
{
    for (int x = 0; x < width; ++x)
        to[x] = qFromLittleEndian<quint32>(from + 3 * x) | 0xFF000000u;
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels a shuffle, which is what lets a big picture open at memory
// speed. Each load takes 16 bytes for 12: up to 4 past the row's last pixel.
__attribute__((target("ssse3"))) void opaqueFrom24Shuffled(const uchar *from, QRgb *to, int width)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i bgr = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + x), _mm_or_si128(_mm_shuffle_epi8(bgr, spread), alpha));
    }
    opaqueFrom24(from + 3 * x, to + x, width - x);
}

auto rowsFrom24()
{
    return __builtin_cpu_supports("ssse3") ? opaqueFrom24Shuffled : opaqueFrom24;
}
#else
auto rowsFrom24()
{
    return opaqueFrom24;
}
#endif

// The fourth byte is not alpha in an uncompressed bitmap.
void opaqueFrom32(const uchar *from, QRgb *to, int width)
{
    for (int x = 0; x < width; ++x)
        to[x] = qFromLittleEndian<quint32>(from + 4 * x) | 0xFF000000u;
}

// Rows read at a time: small enough to stay in the cache between the read
// and the conversion.
constexpr qint64 BandBytes = 128 * 1024;

} // namespace

QImage readRowsDirectly(const ByteSource &source, const BitmapLayout &l, QString &reason)
{
    const int width = int(l.width), height = int(l.height);
    const qint64 rowBytes = (l.width * l.bitCount + 31) / 32 * 4;
    // Every pixel is written below, or the picture is dropped.
    QImage image = unzeroedImage(QSize(width, height), QImage::Format_RGB32);
    if (image.isNull()) {
        reason = outOfMemoryReason();
        return QImage();
    }
    const qint64 bandRows = std::clamp<qint64>(BandBytes / rowBytes, 1, height);
    // Room for the last pixels' loads of bytes past their row.
    QByteArray band(qsizetype(bandRows * rowBytes + 4), Qt::Uninitialized);
    const auto convert = l.bitCount == 24 ? rowsFrom24() : opaqueFrom32;
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (qint64 first = 0; first < height; first += bandRows) {
        const qint64 rows = std::min<qint64>(bandRows, height - first);
        const qint64 wanted = rows * rowBytes;
        const std::optional<qint64> read = source.readAt(l.pixelStart + first * rowBytes, band.data(), wanted, reason);
        if (!read)
            return QImage();
        if (*read < wanted) {
            reason = loadreason::cutShort();
            return QImage();
        }
        const uchar *from = reinterpret_cast<const uchar *>(band.constData());
        for (qint64 r = 0; r < rows; ++r) {
            const qint64 y = l.topDown ? first + r : height - 1 - (first + r);
            convert(from + r * rowBytes, reinterpret_cast<QRgb *>(bits + y * stride), width);
        }
    }
    return image;
}

Decoded decodeBitmap(DecodeJob &job)
{
    PictureFile &file = job.file;
    const std::optional<BitmapLayout> layout = bitmapLayout(file.head(), file.size(), job.format == "bmp");
    if (!layout)
        return {QImage(), loadreason::damaged()};
    if (exceedsAllocationLimit(layout->width, layout->height))
        return {QImage(), loadreason::tooLarge(layout->width, layout->height)};
    if (rowsCutShort(*layout, file.size()))
        return {QImage(), loadreason::cutShort()};
    job.notice.before(takesLong(layout->width, layout->height));
    const QSize size(int(layout->width), int(layout->height));
    const QImage::Format said = job.reader->imageFormat();
    const QImage::Format expected = said != QImage::Format_Invalid ? said : expectedFormat(*layout);
    job.reader.reset();
    if (readsRowsDirectly(*layout)) {
        QString reason;
        QImage image = readRowsDirectly(file, *layout, reason);
        const bool opaque = !image.isNull();
        return {std::move(image), reason, opaque};
    }
    if (layout->runLength())
        return readRunLengthBitmap(file, job.format, size);
    FilledRead read = readBitmapFilled(file, job.format, size, expected);
    return {std::move(read.image), read.reason};
}

} // namespace dotwren
