#include "files/pictureloader.h"

#include "core/color.h"
#include "core/icondirectory.h"
#include "files/rowbands.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QList>
#include <QScopeGuard>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace dotwren {

namespace {

LoadedPicture failure(QString reason)
{
    return {QImage(), std::move(reason)};
}

QString damaged()
{
    return QStringLiteral("画像のデータが壊れているか、途中で切れています。");
}
QString cutShort()
{
    return QStringLiteral("ファイルが途中で切れています。");
}
QString iconDamaged()
{
    return QStringLiteral("アイコンのファイルが壊れています。");
}
QString notAPicture()
{
    return QStringLiteral("画像のファイルではないか、読めない形式です。");
}

QString tooLarge(qint64 width, qint64 height)
{
    return QStringLiteral("画像が大きすぎて開けません（%1 × %2 ピクセル）。").arg(width).arg(height);
}

QString unreadable(int error)
{
    return QStringLiteral("ファイルを読み込めません（%1）。").arg(qt_error_string(error));
}

// Headers can claim anything, so their products are checked.
std::optional<qint64> product(qint64 a, qint64 b)
{
    qint64 r;
    if (__builtin_mul_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

std::optional<qint64> sum(qint64 a, qint64 b)
{
    qint64 r;
    if (__builtin_add_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

qint64 allocationLimitBytes()
{
    return qint64(QImageReader::allocationLimit()) * 1024 * 1024;
}

// As 32-bit pixels, which is what the image becomes.
bool exceedsAllocationLimit(qint64 width, qint64 height)
{
    if (allocationLimitBytes() <= 0 || width <= 0 || height <= 0)
        return false;
    const std::optional<qint64> pixels = product(width, height);
    const std::optional<qint64> bytes = pixels ? product(*pixels, 4) : std::nullopt;
    return !bytes || *bytes > allocationLimitBytes();
}

bool takesLong(qint64 width, qint64 height)
{
    const std::optional<qint64> pixels = product(width, height);
    return width <= 0 || height <= 0 || !pixels || *pixels >= LongDecodePixels;
}

const uchar *at(QByteArrayView b, qsizetype offset)
{
    return reinterpret_cast<const uchar *>(b.data()) + offset;
}

// Tells the caller once, however many images are tried.
class LongDecodeNotice
{
public:
    explicit LongDecodeNotice(const BeforeLongDecode &hook)
        : m_hook(hook)
    {
    }
    void before(bool isLong)
    {
        if (isLong && !m_told && m_hook) {
            m_told = true;
            m_hook();
        }
    }

private:
    const BeforeLongDecode &m_hook;
    bool m_told = false;
};

// Reads up to `size` bytes from `offset` on, whatever the descriptor's
// position; fewer where the file ends first.
std::optional<qint64> readRange(int fd, qint64 offset, char *out, qint64 size, QString &reason)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = unreadable(errno);
            return std::nullopt;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// Every header the checks look at lies well within this many bytes.
constexpr qint64 HeadBytes = 64 * 1024;

/// The file being opened. Its first bytes hold every header the checks read;
/// formats whose checks need all of the file read it whole, and the rest are
/// decoded straight from the open file, so a big picture is not held in
/// memory as its file's bytes as well as its pixels.
class PictureFile
{
public:
    PictureFile(int fd, qint64 size)
        : m_fd(fd)
        , m_size(size)
    {
    }

    bool readHead(QString &reason) { return readPrefix(std::min(m_size, HeadBytes), reason); }
    bool readWhole(QString &reason)
    {
        m_whole = readPrefix(m_size, reason);
        return m_whole;
    }

    /// The head, or the whole file once it has been read.
    QByteArrayView bytes() const { return m_bytes; }
    qint64 size() const { return m_size; }

    /// A reader over the bytes in memory once the file has been read whole,
    /// else over the file from its start. One at a time: they share the file.
    std::unique_ptr<QImageReader> reader(const QByteArray &format = {})
    {
        m_buffer.close();
        m_file.close();
        QIODevice *device = &m_buffer;
        if (m_whole) {
            m_buffer.setData(m_bytes);
            m_buffer.open(QIODevice::ReadOnly);
        } else {
            if (!m_file.open(m_fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || !m_file.seek(0))
                return std::make_unique<QImageReader>();
            device = &m_file;
        }
        return std::make_unique<QImageReader>(device, format);
    }

private:
    bool readPrefix(qint64 length, QString &reason)
    {
        if (m_bytes.size() >= length)
            return true;
        QByteArray bytes(qsizetype(length), Qt::Uninitialized);
        const std::optional<qint64> read = readRange(m_fd, 0, bytes.data(), length, reason);
        if (!read)
            return false;
        // Shorter than it was a moment ago: what is there is the file now.
        if (*read < length)
            m_size = *read;
        bytes.truncate(qsizetype(*read));
        m_bytes = std::move(bytes);
        return true;
    }

    int m_fd;
    qint64 m_size;
    QByteArray m_bytes;
    bool m_whole = false;
    QFile m_file;
    QBuffer m_buffer;
};

// --- Bitmaps ---------------------------------------------------------------

// The numbers of a bitmap's headers, taken apart the way Qt's reader does it, so
// the checks see what the reader will use: any header size but the four it
// knows is read as the old 12-byte header, and the pixel rows start at the
// offset only when that lies beyond the colour table, else right after it.
struct BitmapLayout
{
    qint64 width = 0;
    qint64 height = 0; // rows, whichever way they run
    int bitCount = 0;
    quint32 compression = 0;
    quint32 alphaMask = 0;
    qint64 pixelStart = 0;

    bool runLength() const { return compression == 1 || compression == 2; }
};

// `b` is the file's beginning, long enough for any headers; `fileSize` the
// size of all of it.
std::optional<BitmapLayout> bitmapLayout(QByteArrayView b, qint64 fileSize, bool withFileHeader)
{
    // A .dib file is the same without the 14-byte file header.
    const qint64 fileHeader = withFileHeader ? 14 : 0;
    if (b.size() < fileHeader + 4)
        return std::nullopt;
    const qint64 h = fileHeader - 14; // shifts the offsets below, which count the file header
    const quint32 infoSize = qFromLittleEndian<quint32>(at(b, fileHeader)); // biSize
    BitmapLayout l;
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

// Qt's reader fills missing rows with whatever memory held rather than
// failing, so a file cut short is caught here.
bool rowsCutShort(const BitmapLayout &l, qint64 fileSize)
{
    if (l.runLength())
        return false;
    const qint64 rowSize = (l.width * l.bitCount + 31) / 32 * 4;
    const std::optional<qint64> rows = product(rowSize, l.height);
    const std::optional<qint64> end = rows ? sum(l.pixelStart, *rows) : std::nullopt;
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

struct FilledRead
{
    QImage image;
    bool inPlace = false;
};

// An image whose pixels all start as 0. Memory from calloc() comes zeroed,
// for a big picture straight from the system, with no pass over it.
QImage zeroedImage(QSize size, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const std::optional<qint64> bits = product(size.width(), depth);
    const qint64 bytesPerLine = bits ? (*bits + 31) / 32 * 4 : 0;
    const std::optional<qint64> bytes = product(bytesPerLine, size.height());
    if (size.isEmpty() || !bytes || *bytes > INT_MAX)
        return QImage();
    void *data = std::calloc(size_t(*bytes), 1);
    if (!data)
        return QImage();
    return QImage(static_cast<uchar *>(data), size.width(), size.height(), qsizetype(bytesPerLine), format, std::free,
                  data);
}

// Qt's bitmap reader writes into the image it is given when size and format
// match, so pixels it never reaches keep `fill` instead of what the heap held.
std::optional<FilledRead> readBitmapInto(PictureFile &file, const QByteArray &kind, QSize size, QImage::Format format,
                                         uint fill)
{
    QImage image = zeroedImage(size, format);
    if (image.isNull())
        return std::nullopt;
    if (fill != 0)
        image.fill(fill);
    const uchar *ours = image.constBits();
    if (!file.reader(kind)->read(&image) || image.isNull())
        return std::nullopt;
    const bool inPlace = image.constBits() == ours;
    return FilledRead{std::move(image), inPlace};
}

// Pixels the reader never reaches stay 0, which in a 32-bit image is alpha 0:
// transparent, as opaqueOverTransparentColor() takes them.
std::optional<QImage> readBitmapFilled(PictureFile &file, const QByteArray &kind, QSize size, QImage::Format format,
                                       uint fill = 0)
{
    std::optional<FilledRead> read = readBitmapInto(file, kind, size, format, fill);
    // The reader chose another format: once more with that one.
    if (read && !read->inPlace)
        read = readBitmapInto(file, kind, size, read->image.format(), fill);
    if (!read || !read->inPlace)
        return std::nullopt;
    return std::move(read->image);
}

// A run-length bitmap may skip pixels, and Qt's reader leaves those as it
// found them. Read twice over different fills, a pixel that comes out
// differently was never written: it becomes transparent.
std::optional<QImage> readRunLengthBitmap(PictureFile &file, const QByteArray &kind, QSize size)
{
    const std::optional<QImage> zeros = readBitmapFilled(file, kind, size, QImage::Format_Indexed8, 0x00);
    if (!zeros)
        return std::nullopt;
    const std::optional<QImage> ones = readBitmapFilled(file, kind, size, QImage::Format_Indexed8, 0xFF);
    if (!ones || ones->format() != QImage::Format_Indexed8 || zeros->format() != QImage::Format_Indexed8)
        return std::nullopt;
    QImage out = zeros->convertToFormat(QImage::Format_ARGB32);
    if (out.isNull())
        return std::nullopt;
    for (int y = 0; y < out.height(); ++y) {
        const uchar *a = zeros->constScanLine(y);
        const uchar *b = ones->constScanLine(y);
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if (a[x] != b[x])
                line[x] = 0;
        }
    }
    return out;
}

// --- Icons -----------------------------------------------------------------

// One image of an icon or cursor file, with the size Qt's reader will give it.
struct IconEntry
{
    int index = 0;
    qint64 width = 0;
    qint64 height = 0;
    int bitCount = 0;
    bool png = false;
    quint32 offset = 0;
    /// Qt's icon reader makes its own image and fills only the pixels that the
    /// headers lead it to; for some headers it leaves them as the heap had them.
    bool fillsEveryPixel = true;
};

// Qt's icon reader takes the depth from the bitmap header, else the directory,
// and the colour count from the header, as a signed number. At a depth it has
// no reader for, it reads no pixels at all; with a colour count of 0 or less
// at 1, 4 or 8 bits it makes a 32-bit image and, at 4 bits, writes one byte of
// each pixel's four.
bool iconReaderFillsEveryPixel(int bitCount, quint32 coloursUsed)
{
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return false;
    if (bitCount > 8)
        return true;
    const qint32 colours = coloursUsed ? qint32(coloursUsed) : 1 << bitCount;
    return colours > 0 && colours <= 256;
}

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

// The 32 x 32 images by greatest depth (ties in file order), then the others in
// file order: the first is the one to show, the rest are tried in turn when it
// cannot be read.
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

// The 24-bit images of an icon keep their transparency only in the AND mask,
// which Qt's reader does not apply to them.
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

// `file` has been read whole.
std::optional<QImage> readIconFile(PictureFile &file, const QByteArray &format, LongDecodeNotice &notice,
                                   QString &reason)
{
    const QByteArrayView bytes = file.bytes();
    const std::optional<IconDirectory> directory = readIconDirectory(bytes);
    if (!directory) {
        reason = iconDamaged();
        return std::nullopt;
    }
    for (const IconEntry &entry : candidateOrder(describeIconEntries(*directory, bytes))) {
        QString why;
        if (!entry.fillsEveryPixel) {
            why = damaged();
        } else if (exceedsAllocationLimit(entry.width, entry.height)) {
            why = tooLarge(entry.width, entry.height);
        } else {
            notice.before(takesLong(entry.width, entry.height));
            const std::unique_ptr<QImageReader> reader = file.reader(format);
            QImage image;
            if (!reader->jumpToImage(entry.index) || !reader->read(&image) || image.isNull())
                why = damaged();
            else if (exceedsAllocationLimit(image.width(), image.height()))
                why = tooLarge(image.width(), image.height());
            else if (!entry.png && entry.bitCount == 24 && !applyAndMask(image, bytes, entry))
                why = damaged();
            else
                return image;
        }
        if (reason.isEmpty())
            reason = why;
    }
    return std::nullopt;
}

// --- JPEG ------------------------------------------------------------------

// Walks the marker segments, skipping each scan's coded data, and counts the
// scans (SOS markers).
int jpegScanCount(QByteArrayView b)
{
    const qsizetype size = b.size();
    if (size < 4 || *at(b, 0) != 0xFF || *at(b, 1) != 0xD8)
        return 0;
    int scans = 0;
    qsizetype pos = 2;
    while (pos + 1 < size) {
        if (*at(b, pos) != 0xFF) {
            ++pos;
            continue;
        }
        const uchar marker = *at(b, pos + 1);
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xD9) // end of image
            break;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (pos + 3 >= size)
            break;
        const int length = qFromBigEndian<quint16>(at(b, pos + 2));
        if (length < 2)
            break;
        pos += 2 + length;
        if (marker != 0xDA)
            continue;
        ++scans;
        // Coded data runs to the next marker that is neither a stuffed zero
        // nor a restart.
        while (pos + 1 < size) {
            const void *ff = std::memchr(at(b, pos), 0xFF, size_t(size - pos - 1));
            if (!ff) {
                pos = size;
                break;
            }
            pos = reinterpret_cast<const uchar *>(ff) - at(b, 0);
            const uchar next = *at(b, pos + 1);
            if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7))
                break;
            pos += 2;
        }
    }
    return scans;
}

// --- Every format ----------------------------------------------------------

// In place where Qt allows, so a large picture is not held twice. The readers
// write opaque pixels even into 32-bit images without alpha; one with alpha 0
// there was never written (Qt's GIF reader clears the screen to 0 and gives
// indexes beyond the colour table no colour), so it counts as transparent too.
QImage opaqueOverTransparentColor(QImage image)
{
    if (image.format() == QImage::Format_RGB32)
        image.reinterpretAsFormat(QImage::Format_ARGB32);
    else if (image.format() != QImage::Format_ARGB32)
        image.convertTo(QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    const QRgb transparent = toQRgb(TransparentColor);
    const int width = image.width();
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    forEachRowBand(image.height(), width, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(bits + y * stride);
            for (int x = 0; x < width; ++x)
                line[x] = qAlpha(line[x]) < 128 ? transparent : (line[x] | 0xFF000000u);
        }
    });
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

// `suffix` is the extension of the file's name, which picks the reader
// first, as it does for a file.
LoadedPicture decodePicture(PictureFile &file, const QString &suffix, const BeforeLongDecode &beforeLongDecode)
{
    LongDecodeNotice notice(beforeLongDecode);
    QString reason;
    if (!file.readHead(reason))
        return failure(reason);
    if (file.size() == 0)
        return failure(QStringLiteral("ファイルが空です。"));

    // As for a file: the reader its extension names, if that one can read it,
    // else whichever the content suggests.
    std::unique_ptr<QImageReader> reader;
    QByteArray named = suffix.toLower().toLatin1();
    // Qt takes every .dib for a bitmap without its file header, but most such
    // files carry the header.
    if (named == "dib" && file.bytes().startsWith("BM"))
        named = "bmp";
    if (!named.isEmpty()) {
        reader = file.reader(named);
        if (!reader->canRead())
            reader.reset();
    }
    if (!reader) {
        reader = file.reader();
        if (!reader->canRead())
            return failure(notAPicture());
    }
    const QByteArray format = reader->format();

    QImage image;
    if (format == "ico" || format == "cur") {
        reader.reset();
        if (!file.readWhole(reason))
            return failure(reason);
        std::optional<QImage> icon = readIconFile(file, format, notice, reason);
        if (!icon)
            return failure(reason);
        image = std::move(*icon);
    } else if (format == "bmp" || format == "dib") {
        const std::optional<BitmapLayout> layout = bitmapLayout(file.bytes(), file.size(), format == "bmp");
        if (!layout)
            return failure(damaged());
        if (exceedsAllocationLimit(layout->width, layout->height))
            return failure(tooLarge(layout->width, layout->height));
        if (rowsCutShort(*layout, file.size()))
            return failure(cutShort());
        notice.before(takesLong(layout->width, layout->height));
        const QSize size(int(layout->width), int(layout->height));
        const QImage::Format said = reader->imageFormat();
        const QImage::Format expected = said != QImage::Format_Invalid ? said : expectedFormat(*layout);
        reader.reset();
        // Run-length rows are read twice over, so those come from memory.
        if (layout->runLength() && !file.readWhole(reason))
            return failure(reason);
        std::optional<QImage> bitmap = layout->runLength() ? readRunLengthBitmap(file, format, size)
                                                           : readBitmapFilled(file, format, size, expected);
        if (!bitmap)
            return failure(damaged());
        image = std::move(*bitmap);
    } else {
        if (format == "jpeg" || format == "jpg") {
            reader.reset();
            if (!file.readWhole(reason))
                return failure(reason);
            const int scans = jpegScanCount(file.bytes());
            if (scans > MaxJpegScans)
                return failure(QStringLiteral("JPEG のスキャンが多すぎて開けません（%1 個）。").arg(scans));
            reader = file.reader(format);
        }
        const QSize size = reader->size();
        if (exceedsAllocationLimit(size.width(), size.height()))
            return failure(tooLarge(size.width(), size.height()));
        notice.before(takesLong(size.width(), size.height()));
        if (!reader->read(&image) || image.isNull())
            return failure(damaged());
    }
    // For readers that could not tell the size beforehand.
    if (exceedsAllocationLimit(image.width(), image.height()))
        return failure(tooLarge(image.width(), image.height()));
    return {opaqueOverTransparentColor(std::move(image)), QString()};
}

} // namespace

LoadedPicture loadPicture(const QString &path, const BeforeLongDecode &beforeLongDecode)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR || name.isEmpty())
            return failure(QStringLiteral("ファイルが見つかりません。"));
        if (errno == ENAMETOOLONG)
            return failure(QStringLiteral("名前が長すぎます。"));
        return failure(unreadable(errno));
    }
    if (S_ISDIR(st.st_mode))
        return failure(QStringLiteral("フォルダなので開けません。"));
    // A FIFO would wait for a writer, a device may never end.
    const QString special = QStringLiteral("デバイスや FIFO など、普通のファイルではないので開けません。");
    if (!S_ISREG(st.st_mode))
        return failure(special);

    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return failure(unreadable(errno));
    const auto closeLater = qScopeGuard([fd] { ::close(fd); });
    if (::fstat(fd, &st) != 0)
        return failure(unreadable(errno));
    if (!S_ISREG(st.st_mode))
        return failure(special);
    if (st.st_size == 0)
        return failure(QStringLiteral("ファイルが空です。"));
    // No picture within the allocation limit needs a file much larger than
    // its 32-bit pixels, and some formats are read into memory whole.
    const qint64 limit = allocationLimitBytes();
    if (limit > 0 && st.st_size > 2 * limit) {
        return failure(QStringLiteral("ファイルが大きすぎて開けません（%1 MB）。").arg(st.st_size / (1024 * 1024)));
    }

    PictureFile file(fd, st.st_size);
    return decodePicture(file, QFileInfo(path).suffix(), beforeLongDecode);
}

} // namespace dotwren
