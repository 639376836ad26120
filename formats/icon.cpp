#include "formats/icon.h"

#include "core/imagememory.h"

#include "formats/decodejob.h"
#include "storage/bytewriter.h"
#include "storage/checkedsize.h"
#include "storage/loadreasons.h"
#include "storage/outofmemory.h"
#include "storage/picturefile.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <limits>
#include <new>

namespace dotwren {

namespace {

constexpr qint64 DirectoryHeaderSize = 6; // ICONDIR without its entries
constexpr qint64 DirectoryEntrySize = 16; // ICONDIRENTRY
// BITMAPINFOHEADER. The colours follow it whatever size it claims, as Qt's
// icon reader (6.4.2) takes them.
constexpr qint64 BitmapHeaderSize = 40;

const uchar *at(QByteArrayView b, qsizetype offset)
{
    return reinterpret_cast<const uchar *>(b.data()) + offset;
}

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
    return bitCount > 8 || (colours > 0 && colours <= 256);
}

qint64 rowBytes(qint64 width, int bitCount)
{
    return (width * bitCount + 31) / 32 * 4;
}

// Header, colours, pixel rows and the mask's rows.
std::optional<qint64> bitmapImageBytes(qint64 w, qint64 h, int bitCount, quint32 coloursUsed)
{
    if (w <= 0 || h <= 0 || w > INT_MAX || h > INT_MAX)
        return std::nullopt;
    const std::optional<qint64> rows = checkedProduct(rowBytes(w, bitCount) + rowBytes(w, 1), h);
    return rows ? checkedSum(*rows, BitmapHeaderSize + 4 * colourCount(bitCount, coloursUsed)) : std::nullopt;
}

// What a PNG image of w x h can take at most: 8 bytes a pixel and one a row,
// the deflate blocks and chunks around them. Only a hostile directory claims
// more, and that much is not read.
qint64 pngImageBytesAtMost(qint64 w, qint64 h)
{
    const qint64 limit = allocationLimitBytes() > 0 ? allocationLimitBytes() : qint64(1) << 30;
    if (w <= 0 || h <= 0 || w > INT_MAX || h > INT_MAX)
        return limit;
    const std::optional<qint64> raw = checkedProduct(w * 8 + 1, h);
    if (!raw || *raw >= limit)
        return limit;
    return std::min(*raw + *raw / 64 + (1 << 20), limit);
}

// One row of each depth, bottom-up in the file, into ARGB32 pixels; masked
// pixels keep their colour with alpha 0. 32-bit rows carry their own alpha
// and ignore the mask.
void bitmapRow32(const uchar *row, const uchar *, const QRgb *, QRgb *line, int w)
{
    for (int x = 0; x < w; ++x)
        line[x] = qFromLittleEndian<quint32>(row + 4 * x); // blue, green, red, alpha
}

inline QRgb masked(const uchar *mask, int x, QRgb p)
{
    return (mask[x >> 3] << (x & 7)) & 0x80 ? p & RGB_MASK : p;
}

// Each load takes the byte after the pixel too, which the alpha replaces.
void bitmapRow24(const uchar *row, const uchar *mask, const QRgb *, QRgb *line, int w)
{
    for (int x = 0; x < w; ++x)
        line[x] = masked(mask, x, qFromLittleEndian<quint32>(row + 3 * x) | 0xFF000000u);
}

void bitmapRow8(const uchar *row, const uchar *mask, const QRgb *colours, QRgb *line, int w)
{
    for (int x = 0; x < w; ++x)
        line[x] = masked(mask, x, colours[row[x]]);
}

void bitmapRow4(const uchar *row, const uchar *mask, const QRgb *colours, QRgb *line, int w)
{
    for (int x = 0; x < w; ++x)
        line[x] = masked(mask, x, colours[(row[x >> 1] >> (x & 1 ? 0 : 4)) & 0x0F]);
}

void bitmapRow1(const uchar *row, const uchar *mask, const QRgb *colours, QRgb *line, int w)
{
    for (int x = 0; x < w; ++x)
        line[x] = masked(mask, x, colours[(row[x >> 3] >> (7 - (x & 7))) & 1]);
}

// Rows read at a time, so that they are still in the cache when converted.
constexpr qint64 BandBytes = 128 * 1024;

// Read from the entry a band of rows at a time; its size and depth have
// been checked, and that the file held all of it. Every pixel is written,
// or the image is dropped: a file that shrinks while it is read shows none
// of it.
LoadedPicture decodeBitmapImage(const ByteSource &source, const IconEntry &entry)
{
    const int w = int(entry.width), h = int(entry.height);
    const int bits = entry.bitCount;
    const qint64 count = colourCount(bits, entry.coloursUsed);
    QString reason;
    const auto readFully = [&](qint64 offset, char *out, qint64 length) {
        const std::optional<qint64> n = source.readAt(entry.offset + offset, out, length, reason);
        if (n && *n < length)
            reason = loadreason::cutShort();
        return n && *n == length;
    };
    QRgb colours[256];
    std::fill(std::begin(colours), std::end(colours), qRgb(0, 0, 0)); // an index beyond them: black
    if (count > 0) {
        uchar table[4 * 256];
        if (!readFully(BitmapHeaderSize, reinterpret_cast<char *>(table), 4 * count))
            return {QImage(), reason};
        for (qint64 i = 0; i < count; ++i)
            colours[i] = qRgb(table[4 * i + 2], table[4 * i + 1], table[4 * i]); // RGBQUAD
    }
    QImage image = unzeroedImage(QSize(w, h), QImage::Format_ARGB32);
    if (image.isNull())
        return {QImage(), outOfMemoryReason()};

    const auto convert = bits == 32 ? bitmapRow32
        : bits == 24                ? bitmapRow24
        : bits == 8                 ? bitmapRow8
        : bits == 4                 ? bitmapRow4
                                    : bitmapRow1;
    const qint64 pixelRow = rowBytes(w, bits), maskRow = bits == 32 ? 0 : rowBytes(w, 1);
    const qint64 pixelsStart = BitmapHeaderSize + 4 * count;
    const qint64 maskStart = pixelsStart + pixelRow * h;
    const qint64 bandRows = std::clamp<qint64>(BandBytes / (pixelRow + maskRow), 1, h);
    // Room for the last 24-bit pixel's load of a byte past its row.
    QByteArray band(qsizetype(bandRows * (pixelRow + maskRow) + 4), Qt::Uninitialized);
    char *pixels = band.data(), *mask = band.data() + bandRows * pixelRow;
    uchar *out = image.bits();
    for (qint64 first = 0; first < h; first += bandRows) {
        const qint64 rows = std::min<qint64>(bandRows, h - first);
        if (!readFully(pixelsStart + first * pixelRow, pixels, rows * pixelRow)
            || (maskRow > 0 && !readFully(maskStart + first * maskRow, mask, rows * maskRow)))
            return {QImage(), reason};
        for (qint64 r = 0; r < rows; ++r) {
            // Rows run bottom-up.
            QRgb *line = reinterpret_cast<QRgb *>(out + (h - 1 - (first + r)) * image.bytesPerLine());
            convert(reinterpret_cast<const uchar *>(pixels + r * pixelRow),
                    reinterpret_cast<const uchar *>(mask + r * maskRow), colours, line, w);
        }
    }
    return {std::move(image), QString()};
}

LoadedPicture decodePngImage(const QByteArray &bytes, const IconEntry &entry)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        image = QImage();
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
    const quint16 count = *got == DirectoryHeaderSize ? qFromLittleEndian<quint16>(header + 4) : 0; // idCount
    QByteArray bytes(qsizetype(DirectoryHeaderSize + count * DirectoryEntrySize), Qt::Uninitialized);
    const std::optional<qint64> read = source.readAt(0, bytes.data(), bytes.size(), reason);
    if (!read)
        return std::nullopt;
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
        if (!read)
            return {};
        const QByteArrayView header(bytes, qsizetype(*read));
        if (header.size() >= 24 && header.first(8) == pngSignature) {
            e.png = true;
            e.width = qFromBigEndian<qint32>(at(header, 16));
            e.height = qFromBigEndian<qint32>(at(header, 20));
            if (e.bitCount == 0)
                e.bitCount = 32;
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
            if (d.height == 0)
                e.height = biHeight / 2;
            if (biBitCount != 0)
                e.bitCount = biBitCount;
            e.decodable = decodableBitmap(e.bitCount, e.coloursUsed);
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
    std::stable_sort(entries.begin(), entries.end(), [](const IconEntry &a, const IconEntry &b) {
        const bool a32 = a.width == 32 && a.height == 32, b32 = b.width == 32 && b.height == 32;
        if (a32 != b32)
            return a32;
        return a32 && a.bitCount > b.bitCount;
    });
    return entries;
}

LoadedPicture decodeIconEntry(const ByteSource &source, const IconEntry &entry,
                              const std::function<void(bool isLong)> &beforeDecode)
{
    if (!entry.png && !entry.decodable)
        return {QImage(), loadreason::damaged()};
    if (exceedsAllocationLimit(entry.width, entry.height))
        return {QImage(), loadreason::tooLarge(entry.width, entry.height)};
    if (entry.bytes <= 0 || entry.offset >= source.size())
        return {QImage(), loadreason::damaged()};
    if (!entry.png && source.size() - entry.offset < entry.bytes)
        return {QImage(), loadreason::cutShort()};

    // This image alone: neither the other images nor whatever follows them
    // in the file are read.
    if (!entry.png) {
        if (beforeDecode)
            beforeDecode(takesLong(entry.width, entry.height));
        return decodeBitmapImage(source, entry);
    }
    const qint64 taken = std::min<qint64>(entry.bytes, source.size() - entry.offset);
    QByteArray bytes(qsizetype(taken), Qt::Uninitialized);
    QString reason;
    const std::optional<qint64> read = source.readAt(entry.offset, bytes.data(), taken, reason);
    if (!read)
        return {QImage(), reason};
    bytes.truncate(qsizetype(*read));

    if (beforeDecode)
        beforeDecode(takesLong(entry.width, entry.height));
    return decodePngImage(bytes, entry);
}

QByteArray iconSignature(QByteArrayView head)
{
    // Reserved 0, then type 1 (icon) or 2 (cursor).
    if (head.size() >= 4 && head[0] == 0 && head[1] == 0 && (head[2] == 1 || head[2] == 2) && head[3] == 0)
        return head[2] == 1 ? "ico" : "cur";
    return {};
}

LoadedPicture decodeIcon(DecodeJob &job)
{
    QString reason;
    const std::optional<IconDirectory> directory = loadIconDirectory(job.file, reason);
    if (!directory)
        return {QImage(), reason};
    const QList<IconEntry> entries = describeIconEntries(*directory, job.file, reason);
    if (entries.isEmpty())
        return {QImage(), reason};
    for (const IconEntry &entry : candidateOrder(entries)) {
        LoadedPicture icon = decodeIconEntry(job.file, entry, [&](bool isLong) { job.notice.before(isLong); });
        if (!icon.image.isNull())
            return {std::move(icon.image), QString()};
        if (reason.isEmpty())
            reason = icon.reason;
    }
    return {QImage(), reason};
}

namespace {

struct Lab
{
    double l, a, b;
};

double linearFromSrgb(int component)
{
    const double v = component / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double labCurve(double t)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
}

// sRGB under D65 to CIE L*a*b*.
Lab labOf(Color c)
{
    const double r = linearFromSrgb(redOf(c));
    const double g = linearFromSrgb(greenOf(c));
    const double b = linearFromSrgb(blueOf(c));
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const double fx = labCurve(x), fy = labCurve(y), fz = labCurve(z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

const std::array<Lab, 16> &standardLabs()
{
    static const std::array<Lab, 16> labs = [] {
        std::array<Lab, 16> out{};
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = labOf(StandardColors[i]);
        return out;
    }();
    return labs;
}

} // namespace

// The distance is CIE76, Euclidean in CIELAB: it weighs lightness and hue
// roughly as the eye does, where plain RGB distance turns orange (255, 128, 0)
// olive instead of red. Good enough for sixteen well-spread colours; ties go
// to the lower index.
int nearestStandardColorIndex(Color c)
{
    for (std::size_t i = 0; i < StandardColors.size(); ++i) {
        if (StandardColors[i] == c)
            return int(i);
    }
    const Lab target = labOf(c);
    const auto &labs = standardLabs();
    int best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < labs.size(); ++i) {
        const double dl = labs[i].l - target.l, da = labs[i].a - target.a, db = labs[i].b - target.b;
        const double d = dl * dl + da * da + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best;
}

IndexedIcon makeIcon(const QImage &image)
{
    IndexedIcon icon;
    icon.transparent.fill(true);
    const int width = std::min(image.width(), IndexedIcon::Size);
    const int height = std::min(image.height(), IndexedIcon::Size);
    // Only the corner is converted: a conversion of a whole big picture would
    // take its size in memory again, and Qt would split it over its thread
    // pool, whose threads may not start.
    const QImage rgb = image.format() == QImage::Format_RGB32
        ? image
        : image.copy(0, 0, width, height).convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull() && width > 0 && height > 0)
        throw std::bad_alloc();
    for (int y = 0; y < height; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const Color c = fromQRgb(line[x]);
            const std::size_t at = std::size_t(y * IndexedIcon::Size + x);
            if (c == TransparentColor)
                continue;
            icon.transparent[at] = false;
            icon.colorIndex[at] = quint8(nearestStandardColorIndex(c));
        }
    }
    return icon;
}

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
