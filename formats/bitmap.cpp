#include "formats/bitmap.h"

#include "core/imagememory.h"

#include "formats/bandconvert.h"
#include "formats/decodejob.h"
#include "formats/rowbands.h"
#include "storage/bytewriter.h"
#include "storage/checkedsize.h"
#include "storage/loadreasons.h"
#include "storage/outofmemory.h"
#include "storage/picturefile.h"

#include <QScopeGuard>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace dotwren {

namespace {

const uchar *at(QByteArrayView b, qsizetype offset)
{
    return reinterpret_cast<const uchar *>(b.data()) + offset;
}

// Each row is padded to four bytes.
qint64 rowBytesOf(const BitmapLayout &l)
{
    return (l.width * l.bitCount + 31) / 32 * 4;
}

// Qt's bitmap reader (6.4.2) writes into the image it is given when size and
// format match, so pixels it never reaches keep `fill` instead of what the
// heap held. `inPlace` tells whether it did.
LoadedPicture readBitmapInto(PictureFile &file, const QByteArray &kind, QSize size, QImage::Format format, uint fill,
                             bool &inPlace)
{
    inPlace = false;
    QImage image = zeroedImage(size, format);
    if (image.isNull())
        return {QImage(), outOfMemoryReason()};
    if (fill != 0)
        image.fill(fill);
    const uchar *ours = image.constBits();
    if (!file.reader(kind)->read(&image) || image.isNull()) {
        image = QImage();
        const bool memory = memoryRunsOutFor(size.width(), size.height());
        return {QImage(), memory ? outOfMemoryReason() : loadreason::damaged()};
    }
    inPlace = image.constBits() == ours;
    return {std::move(image), QString()};
}

// Pixels the reader never reaches stay 0, which in a 32-bit image is alpha 0:
// transparent, as the loader takes them.
LoadedPicture readBitmapFilled(PictureFile &file, const QByteArray &kind, QSize size, QImage::Format format,
                               uint fill = 0)
{
    bool inPlace = false;
    LoadedPicture read = readBitmapInto(file, kind, size, format, fill, inPlace);
    // The reader chose another format: once more with that one.
    if (!read.image.isNull() && !inPlace) {
        const QImage::Format chosen = read.image.format();
        read.image = QImage();
        read = readBitmapInto(file, kind, size, chosen, fill, inPlace);
    }
    if (!read.image.isNull() && !inPlace)
        return {QImage(), loadreason::damaged()};
    return read;
}

// A run-length bitmap may skip pixels, and Qt's reader (6.4.2) leaves those
// as it found them. Read twice over different fills, a pixel that comes out
// differently was never written: it becomes transparent.
LoadedPicture readRunLengthBitmap(PictureFile &file, const QByteArray &kind, QSize size)
{
    const LoadedPicture zeros = readBitmapFilled(file, kind, size, QImage::Format_Indexed8, 0x00);
    if (zeros.image.isNull())
        return {QImage(), zeros.reason};
    const LoadedPicture ones = readBitmapFilled(file, kind, size, QImage::Format_Indexed8, 0xFF);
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
    const std::optional<qint64> rows = checkedProduct(rowBytesOf(l), l.height);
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
    const qint64 rowBytes = rowBytesOf(l);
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

QByteArray bitmapSignature(QByteArrayView head)
{
    return head.startsWith("BM") ? QByteArray("bmp") : QByteArray();
}

LoadedPicture decodeBitmap(DecodeJob &job)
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
    return readBitmapFilled(file, job.format, size, expected);
}

namespace {

constexpr quint32 FileHeaderSize = 14;
constexpr quint32 InfoHeaderSize = 40;
constexpr quint32 PixelOffset = FileHeaderSize + InfoHeaderSize;

// Rows go to the file in pieces of about this size, so a big picture is never
// held twice in memory. Smaller pieces would stay in the core's cache, but
// each write call costs more than that gains.
constexpr qint64 PieceBytes = qint64(1) << 20;
// Encoding is bound by reading the picture from memory, and comes to about
// a third of the system's work of writing the bytes. A helper that encodes
// ahead while this thread writes costs a thread's start and a hand-over for
// every piece, and on a busy machine waits for a core; measured against a
// durable write of the same bytes it begins to pay at about 4096 x 2048.
constexpr qint64 HelperPixels = qint64(1) << 23;
// Pieces the helper may encode ahead of the writer.
constexpr int PieceSlots = 4;

// The picture as Format_RGB32, converted a band at a time so that no part of
// it depends on a thread that may not start. A null image for a picture that
// is not: there was no memory for the copy.
QImage rgb32Of(const QImage &picture)
{
    if (picture.format() == QImage::Format_RGB32 || picture.isNull())
        return picture;
    QImage out(picture.size(), QImage::Format_RGB32);
    if (out.isNull())
        return out;
    const size_t rowBytes = size_t(picture.width()) * 4;
    const bool converted = forEachConvertedBand(picture, QImage::Format_RGB32, [&](int top, const QImage &band) {
        for (int r = 0; r < band.height(); ++r)
            std::memcpy(out.scanLine(top + r), band.constScanLine(r), rowBytes);
    });
    return converted ? out : QImage();
}

struct Layout
{
    int width = 0;
    int height = 0;
    qint64 rowSize = 0; // 3 bytes a pixel, padded to a multiple of 4

    explicit Layout(const QImage &image)
        : width(image.width())
        , height(image.height())
        , rowSize((3 * qint64(width) + 3) / 4 * 4)
    {
    }
    qint64 pixelBytes() const { return rowSize * height; }
};

QByteArray headers(const Layout &l)
{
    const quint32 pixelBytes = quint32(l.pixelBytes());
    ByteWriter out(PixelOffset);

    // BITMAPFILEHEADER
    out.u8('B');                       // bfType, first letter
    out.u8('M');                       // bfType, second letter
    out.u32(PixelOffset + pixelBytes); // bfSize: the whole file
    out.u16(0);                        // bfReserved1
    out.u16(0);                        // bfReserved2
    out.u32(PixelOffset);              // bfOffBits: where the pixels start

    // BITMAPINFOHEADER
    out.u32(InfoHeaderSize);    // biSize
    out.u32(quint32(l.width));  // biWidth
    out.u32(quint32(l.height)); // biHeight: positive, so rows run bottom-up
    out.u16(1);                 // biPlanes
    out.u16(24);                // biBitCount
    out.u32(0);                 // biCompression: BI_RGB, none
    out.u32(pixelBytes);        // biSizeImage
    out.u32(0);                 // biXPelsPerMeter
    out.u32(0);                 // biYPelsPerMeter
    out.u32(0);                 // biClrUsed: no colour table
    out.u32(0);                 // biClrImportant
    return out.bytes();
}

// Four pixels make three whole little-endian words of blue, green, red.
// Returns the pixels encoded, a multiple of four.
int encodeFours(const QRgb *in, int w, uchar *o)
{
    int x = 0;
    for (; x + 4 <= w; x += 4, o += 12) {
        const quint32 p0 = in[x], p1 = in[x + 1], p2 = in[x + 2], p3 = in[x + 3];
        qToLittleEndian<quint32>((p0 & 0xFFFFFF) | (p1 << 24), o);
        qToLittleEndian<quint32>(((p1 >> 8) & 0xFFFF) | (p2 << 16), o + 4);
        qToLittleEndian<quint32>(((p2 >> 16) & 0xFF) | (p3 << 8), o + 8);
    }
    return x;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Sixteen pixels at a time: a shuffle drops the alpha byte of four pixels
// at once, and three stores take the 48 bytes of sixteen. About twice as
// quick as the words, which leaves the encoding bound by the memory.
__attribute__((target("ssse3"))) inline __m128i fourPixels(const QRgb *in, __m128i bgr)
{
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in)), bgr);
}

__attribute__((target("ssse3"))) int encodeSixteens(const QRgb *in, int w, uchar *o)
{
    const __m128i bgr = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    for (; x + 16 <= w; x += 16, o += 48) {
        const __m128i a = fourPixels(in + x, bgr), b = fourPixels(in + x + 4, bgr), c = fourPixels(in + x + 8, bgr),
                      d = fourPixels(in + x + 12, bgr);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 16), _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 32), _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    return x;
}

bool hasShuffles()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}
#endif

// File rows [first, first + count) (file row 0 is the bottom row of the
// picture) into `out`, rowSize bytes each.
void encodeRows(const QImage &image, const Layout &l, int first, int count, uchar *out)
{
    const int w = l.width;
#if defined(__x86_64__) && defined(__GNUC__)
    const bool shuffles = hasShuffles();
#endif
    for (int r = first; r < first + count; ++r, out += l.rowSize) {
        const QRgb *in = reinterpret_cast<const QRgb *>(image.constScanLine(l.height - 1 - r));
        uchar *o = out;
        int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
        if (shuffles)
            x = encodeSixteens(in, w, o);
#endif
        x += encodeFours(in + x, w - x, o + 3 * x);
        o += 3 * x;
        for (; x < w; ++x, o += 3) {
            o[0] = uchar(qBlue(in[x]));
            o[1] = uchar(qGreen(in[x]));
            o[2] = uchar(qRed(in[x]));
        }
        std::memset(o, 0, size_t(out + l.rowSize - o));
    }
}

// All rows into one buffer, in bands on several threads for a big picture.
void encodeAllRows(const QImage &image, const Layout &l, uchar *out)
{
    forEachRowBand(l.height, l.width,
                   [&](int first, int end) { encodeRows(image, l, first, end - first, out + l.rowSize * first); });
}

// Piece buffers kept from one save for the next. A fresh megabyte costs 256
// page faults, which take longer than encoding the megabyte.
class SpareBuffers
{
public:
    /// `count` buffers of at least `size` bytes. Throws std::bad_alloc.
    std::vector<QByteArray> take(int count, qsizetype size)
    {
        std::vector<QByteArray> buffers;
        buffers.reserve(size_t(count));
        {
            const std::lock_guard lock(m_mutex);
            while (buffers.size() < size_t(count) && !m_spare.empty()) {
                if (m_spare.back().size() >= size)
                    buffers.push_back(std::move(m_spare.back()));
                m_spare.pop_back();
            }
        }
        while (buffers.size() < size_t(count))
            buffers.emplace_back(size, Qt::Uninitialized);
        return buffers;
    }

    void giveBack(std::vector<QByteArray> &buffers) noexcept
    {
        const std::lock_guard lock(m_mutex);
        for (QByteArray &buffer : buffers) {
            if (m_spare.size() < MostKept && m_spare.capacity() > m_spare.size())
                m_spare.push_back(std::move(buffer));
        }
        buffers.clear();
    }

private:
    static constexpr size_t MostKept = PieceSlots;
    std::mutex m_mutex;
    std::vector<QByteArray> m_spare = [] {
        std::vector<QByteArray> v;
        v.reserve(MostKept);
        return v;
    }();
};

SpareBuffers &spareBuffers()
{
    static SpareBuffers buffers;
    return buffers;
}

// Encodes the rows piece by piece and writes them in order. For a big picture
// a helper thread encodes the pieces ahead of the one being written, at most
// `slots` of them; the calling thread encodes any piece the helper has not
// begun by the time it is due, so a helper that the system puts aside, or
// one that could not start, holds up nothing. Every buffer is taken before
// the first byte, so running out of memory ends the save before it.
class PieceWriter
{
public:
    PieceWriter(const QImage &image, const Layout &l)
        : m_image(image)
        , m_layout(l)
        , m_rowsPerPiece(int(std::clamp<qint64>(PieceBytes / std::max<qint64>(l.rowSize, 1), 1, l.height)))
        , m_pieces((l.height + m_rowsPerPiece - 1) / m_rowsPerPiece)
        , m_helped(m_pieces > 1 && qint64(l.width) * l.height >= HelperPixels)
        , m_slots(m_helped ? std::min(m_pieces, PieceSlots) : 1)
        , m_buffers(spareBuffers().take(m_slots, m_rowsPerPiece * m_layout.rowSize))
        , m_ready(size_t(m_slots), -1)
    {
    }
    ~PieceWriter() { spareBuffers().giveBack(m_buffers); }
    PieceWriter(const PieceWriter &) = delete;
    PieceWriter &operator=(const PieceWriter &) = delete;

    bool writeTo(const PieceSink &put)
    {
        std::optional<std::jthread> helper;
        // Runs before the helper is joined, however this ends.
        auto stopHelper = qScopeGuard([this] {
            {
                std::lock_guard lock(m_mutex);
                m_stop = true;
            }
            m_changed.notify_all();
        });
        if (m_helped) {
            try {
                helper.emplace([this] { encodeAhead(); });
            } catch (const std::system_error &) {
                // A thread limit, or no memory for a stack: this thread
                // encodes every piece.
            } catch (const std::bad_alloc &) {
            }
        }

        for (int piece = 0; piece < m_pieces; ++piece) {
            const size_t slot = size_t(piece % m_slots);
            int unclaimed = piece;
            if (m_next.compare_exchange_strong(unclaimed, piece + 1)) {
                encode(piece, m_buffers[slot]);
            } else {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_ready[slot] == piece; });
            }
            if (!put(m_buffers[slot].constData(), rowsIn(piece) * m_layout.rowSize))
                return false;
            if (helper) {
                {
                    std::lock_guard lock(m_mutex);
                    m_written = piece + 1;
                }
                m_changed.notify_all();
            }
        }
        return true;
    }

private:
    int rowsIn(int piece) const { return std::min(m_rowsPerPiece, m_layout.height - piece * m_rowsPerPiece); }

    void encode(int piece, QByteArray &buffer) const
    {
        encodeRows(m_image, m_layout, piece * m_rowsPerPiece, rowsIn(piece), reinterpret_cast<uchar *>(buffer.data()));
    }

    void encodeAhead()
    {
        for (;;) {
            int piece = 0;
            {
                // The slot is free once the piece that used it before is
                // written; the piece is taken only then, so the writer can
                // take it first.
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || m_next.load() < m_written + m_slots; });
                if (m_stop)
                    return;
                piece = m_next.load();
                if (piece >= m_pieces)
                    return;
                if (!m_next.compare_exchange_strong(piece, piece + 1))
                    continue;
            }
            const size_t slot = size_t(piece % m_slots);
            encode(piece, m_buffers[slot]);
            {
                std::lock_guard lock(m_mutex);
                m_ready[slot] = piece;
            }
            m_changed.notify_all();
        }
    }

    const QImage &m_image;
    const Layout m_layout;
    const int m_rowsPerPiece;
    const int m_pieces;
    const bool m_helped;
    const int m_slots;
    std::vector<QByteArray> m_buffers;

    std::atomic<int> m_next{0}; // the first piece that no thread has taken
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_ready; // which piece each slot holds, once the helper has encoded it
    int m_written = 0;
    bool m_stop = false;
};

} // namespace

QByteArray encodeBitmap(const QImage &raster)
{
    const QImage image = rgb32Of(raster);
    if (image.isNull() && !raster.isNull())
        throw std::bad_alloc();
    const Layout layout(image);
    QByteArray out(PixelOffset + layout.pixelBytes(), Qt::Uninitialized);
    std::memcpy(out.data(), headers(layout).constData(), PixelOffset);
    encodeAllRows(image, layout, reinterpret_cast<uchar *>(out.data()) + PixelOffset);
    return out;
}

WriteOutcome WriteBitmapFile(const QImage &raster, const QString &path)
{
    try {
        if (raster.isNull())
            return WriteOutcome::failure(emptyPictureReason());
        const QImage image = rgb32Of(raster);
        if (image.isNull())
            return WriteOutcome::failure(outOfMemoryReason());
        const Layout layout(image);
        return writeFileAtomically(path, PixelOffset + layout.pixelBytes(), [&](const PieceSink &put) {
            PieceWriter pieces(image, layout);
            const QByteArray head = headers(layout);
            return put(head.constData(), head.size()) && pieces.writeTo(put);
        });
    } catch (const std::bad_alloc &) {
        return WriteOutcome::failure(outOfMemoryReason());
    }
}

} // namespace dotwren
