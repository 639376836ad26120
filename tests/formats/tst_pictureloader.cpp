/*
 * Tests loadPicture with files built byte by byte: bitmaps, icons, GIFs, PNGs and JPEGs that are
 * whole, cut short, damaged or absurdly large. The helpers build the bytes and the expected
 * picture; each data function lists rows, and its test writes the bytes to a shared temporary
 * folder, loads them and compares the pixels or the reason for refusal. Transparent and missing
 * pixels are expected as TransparentColor, as loaded pictures are RGB32. Many tests load twice
 * over a heap filled with different bytes, so pixels the decoder never wrote make the two results
 * differ.
 */
#include "formats/fileformats.h"
#include "formats/icon.h"
#include "formats/pictureloader.h"
#include "support/filefixtures.h"
#include "support/heapscribble.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include <QScopeGuard>

#include <climits>
#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#endif

using namespace dotwren;
using namespace fixtures;

namespace {

// Loaded pictures have no alpha, so this one colour stands for transparent pixels and for pixels a
// damaged file does not hold.
const QRgb Grey = toQRgb(TransparentColor);

// The bytes are collected in memory through a QBuffer, which has to be open for writing before the
// image is saved to it.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A picture in one of Qt's formats, with alpha 0, 127, 128 and 255 on its
// first row.
QImage alphaSteps()
{
    // Alpha 127 and 128 lie on either side of the loader's limit: the first must turn transparent
    // and the second opaque.
    QImage image(8, 2, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 255));
    image.setPixel(0, 0, qRgba(255, 0, 0, 0));
    image.setPixel(1, 0, qRgba(255, 0, 0, 127));
    image.setPixel(2, 0, qRgba(255, 0, 0, 128));
    image.setPixel(3, 0, qRgba(0, 255, 0, 255));
    return image;
}

// Reads the file twice over a heap scribbled differently: a picture that shows
// memory the file never filled comes out different.
LoadedPicture loadTwice(const QString &path)
{
    heap::scribble(0x55);
    const LoadedPicture first = loadPicture(path);
    heap::scribble(0xAA);
    const LoadedPicture second = loadPicture(path);
    // Scribbling is switched off before the images are compared and before any test code runs on.
    heap::stopScribbling();
    if (first.image != second.image || first.reason != second.reason)
        qWarning("two reads of %s differ", qPrintable(path));
    // When the reads differ, the result is an empty picture with an empty reason. That fails tests
    // that expect a picture as well as those that look for a text in the reason, and the warning
    // above is then the only sign of the cause.
    return first.image == second.image && first.reason == second.reason ? first : LoadedPicture{};
}

// Every name a file of some format goes by: the extensions of each row and the
// names of the Qt readers it decodes, none, and a name that ends in ".".
QStringList everyFormatsSuffix()
{
    // The list starts with an empty string, which gives a name without any suffix. An empty
    // extension in a row gives the name that ends in ".".
    QStringList suffixes{QString()};
    for (const FileFormat &format : fileFormats()) {
        for (const QString &extension : format.extensions)
            suffixes << QLatin1Char('.') + extension;
        for (const QByteArray &name : format.reads)
            suffixes << QLatin1Char('.') + QString::fromLatin1(name);
    }
    // An extension and a reader often share a name, such as png, and would otherwise give two test
    // rows with the same title.
    suffixes.removeDuplicates();
    return suffixes;
}

// Builds an expected picture by asking `pixel` for the colour at each place. The alpha of the
// returned colour is of no account, as the image is RGB32.
QImage imageOf(int w, int h, const std::function<QRgb(int, int)> &pixel)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, pixel(x, y));
    return image;
}

// Overwrites four bytes, lowest first, and leaves the caller's array alone because `bytes` is a
// copy. The value 10000 is 0x2710 and is stored as 10 27 00 00. The four bytes from `at` on must
// already exist.
QByteArray withU32(QByteArray bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// An uncompressed 24- or 32-bit bitmap of `image` under an info header of
// `infoSize` bytes, its rows `gap` bytes after the headers; a 32-bit one
// carries a fourth byte that varies from pixel to pixel.
QByteArray directBitmap(const QImage &image, int bitCount, bool topDown, int infoSize = 40, int gap = 0)
{
    const int w = image.width(), h = image.height();
    // Rows are padded to a multiple of 4 bytes. A 24-bit row 3 pixels wide has 72 bits: (72 + 31)
    // / 32 * 4 = 12 bytes, 9 of pixels and 3 of padding.
    const int row = (w * bitCount + 31) / 32 * 4;
    const int offset = 14 + infoSize + gap;
    QByteArray out("BM");
    put32(out, quint32(offset + row * h));
    put32(out, 0);
    put32(out, quint32(offset));
    put32(out, quint32(infoSize));
    put32(out, quint32(w));
    // A negative height marks a bitmap whose rows run from top to bottom.
    put32(out, quint32(topDown ? -h : h));
    put16(out, 1);
    put16(out, quint16(bitCount));
    put32(out, 0);
    put32(out, quint32(row * h));
    // The fields written so far take 24 bytes of the info header. The rest is zeros: 16 bytes for
    // a header of 40, 100 for one of 124. `infoSize` must be at least 24.
    out.append(infoSize - 24, '\0');
    // The filler is not zero, so a reader that ignores the pixel offset and starts right after the
    // headers shows wrong colours.
    out.append(gap, '\x77');
    for (int r = 0; r < h; ++r) {
        // The loop counts rows as stored, and this finds the picture row each one holds: with h =
        // 3, bottom-up, r = 0 is y = 2.
        const int y = topDown ? r : h - 1 - r;
        QByteArray line;
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y);
            line.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p)));
            // Without compression or colour masks this byte has no meaning. As it varies, a reader
            // that took it for alpha would produce a different picture.
            if (bitCount == 32)
                line.append(char((x * 37 + y * 11) & 0xFF));
        }
        // The padding is filled with a non-zero byte, so pixels read from it by a wrong row length
        // do not pass for black.
        out.append(line).append(row - line.size(), '\x5a');
    }
    return out;
}

// What Dotwren makes of Qt's picture: alpha below 128 transparent, the rest
// opaque.
QImage asLoadedFromQt(const QByteArray &bytes, const QByteArray &format)
{
    // ARGB32 is not premultiplied, so the colours can be read and set as they are. If Qt cannot
    // decode the bytes, the image is null, the loops do nothing and the null result tells the
    // caller.
    QImage image = QImage::fromData(bytes, format.constData()).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            image.setPixel(x, y, qAlpha(p) < 128 ? Grey : p | 0xFF000000u);
        }
    return image.convertToFormat(QImage::Format_RGB32);
}

// A progressive JPEG by Qt's writer, its last scan repeated until it has
// `scans` of them. The repeats only refine what is there.
QByteArray progressiveJpeg(int scans)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(patternImage(64, 64));
    buffer.close();
    // Finds where each scan starts by its marker FF DA. Inside coded image data an FF byte is
    // followed by 00 or a restart marker, so pixel data does not look like a scan start.
    QList<qsizetype> starts;
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i)
        if (uchar(bytes[i]) == 0xFF && uchar(bytes[i + 1]) == 0xDA)
            starts.append(i);
    // An empty result means the wanted count cannot be made: the writer produced no scan, or
    // already more than `scans`.
    if (starts.isEmpty() || starts.size() > scans)
        return {};
    // From the last scan's marker up to the end marker, whose two bytes are left out here and put
    // back once at the end.
    const QByteArray last = bytes.mid(starts.last(), bytes.size() - 2 - starts.last());
    QByteArray out = bytes.left(bytes.size() - 2);
    // Only the missing scans are added: if the writer made 10 and 12 are wanted, two copies of the
    // last one follow.
    for (qsizetype i = starts.size(); i < scans; ++i)
        out += last;
    return out + QByteArray("\xFF\xD9", 2);
}

// One frame of a GIF built by gifOf().
struct GifFrame
{
    QRect rect;
    QList<QRgb> colours; ///< its own colours; none: the screen's
    // Called with coordinates counted from the frame's own corner, not the screen's. Results may
    // go beyond the colours there are, but must stay below the clear code, which is 4 for a table
    // of up to four colours.
    std::function<int(int x, int y)> index;
    bool interlaced = false;
    // A value below 0 writes no extension block, so the frame has no transparent index.
    int transparentIndex = -1;
};

// A GIF table has a power of two entries, 2 << sizeBits, and is filled up with black. Three
// colours with sizeBits 1 make four entries, the last one black.
void putColours(QByteArray &out, const QList<QRgb> &colours, int sizeBits)
{
    for (int i = 0; i < (2 << sizeBits); ++i) {
        const QRgb c = i < colours.size() ? colours[i] : qRgb(0, 0, 0);
        out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    }
}

// Gives the smallest size field whose table holds all the colours: 0 for none, one or two, 1 for
// three or four, 2 for five to eight.
int sizeBitsFor(const QList<QRgb> &colours)
{
    int bits = 0;
    while ((2 << bits) < colours.size())
        ++bits;
    return bits;
}

// A GIF of a screen and frames, coded without compression: a clear code
// before every two pixels keeps the codes at their first width.
QByteArray gifOf(QSize screen, const QList<QRgb> &screenColours, const QList<GifFrame> &frames)
{
    QByteArray out("GIF89a");
    put16(out, quint16(screen.width()));
    put16(out, quint16(screen.height()));
    const int screenBits = sizeBitsFor(screenColours);
    // The high bit announces a colour table for the screen, and the low bits give its size. The
    // two zeros after it are the background index and the pixel aspect ratio.
    out.append(char(screenColours.isEmpty() ? 0 : 0x80 | screenBits)).append('\0').append('\0');
    if (!screenColours.isEmpty())
        putColours(out, screenColours, screenBits);
    for (const GifFrame &f : frames) {
        // A graphic control extension of 4 data bytes: flags with the transparency bit set, a
        // delay of 0 and the index. It has to stand before the frame it applies to.
        if (f.transparentIndex >= 0)
            out.append("\x21\xF9\x04\x01\0\0", 6).append(char(f.transparentIndex)).append('\0');
        out.append(',');
        put16(out, quint16(f.rect.x()));
        put16(out, quint16(f.rect.y()));
        put16(out, quint16(f.rect.width()));
        put16(out, quint16(f.rect.height()));
        // The code width depends on the table in force, which is the screen's when the frame
        // brings none.
        const int bits = sizeBitsFor(f.colours.isEmpty() ? screenColours : f.colours);
        out.append(char((f.colours.isEmpty() ? 0 : 0x80 | bits) | (f.interlaced ? 0x40 : 0)));
        if (!f.colours.isEmpty())
            putColours(out, f.colours, bits);
        QList<int> rows;
        if (f.interlaced) {
            // An interlaced frame stores every 8th row from 0, every 8th from 4, every 4th from 2
            // and then the odd rows. Eleven rows come as 0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9.
            for (const auto &[start, step] : {std::pair(0, 8), std::pair(4, 8), std::pair(2, 4), std::pair(1, 2)})
                for (int y = start; y < f.rect.height(); y += step)
                    rows.append(y);
        } else {
            for (int y = 0; y < f.rect.height(); ++y)
                rows.append(y);
        }
        // The format allows no code size below 2, even for two colours. With four colours `bits`
        // is 1, so the minimum is 2, the clear code 4, the end code 5 and each code 3 bits wide.
        const int minimum = std::max(2, bits + 1);
        const int clear = 1 << minimum, width = minimum + 1;
        QByteArray codes;
        quint32 accumulator = 0;
        int held = 0;
        // Packs codes from the lowest bit up and passes on each full byte. The 3-bit codes 4, 1, 2
        // add up to 4 + 8 + 128 = 0x8C, which goes out at 8 bits and leaves one bit held.
        const auto put = [&](int code) {
            accumulator |= quint32(code) << held;
            for (held += width; held >= 8; held -= 8) {
                codes.append(char(accumulator & 0xFF));
                accumulator >>= 8;
            }
        };
        int n = 0;
        for (int y : rows)
            for (int x = 0; x < f.rect.width(); ++x) {
                // After a clear, the second pixel makes the decoder add one table entry, number 6
                // when the clear code is 4. Codes would grow to 4 bits only after entry 7, and the
                // next clear comes before that.
                if (n++ % 2 == 0)
                    put(clear);
                put(f.index(x, y));
            }
        put(clear + 1);
        // The bits left after the end code are fewer than 8 and go out as a last byte filled up
        // with zeros.
        if (held > 0)
            codes.append(char(accumulator & 0xFF));
        out.append(char(minimum));
        // Image data travels in blocks with a length byte in front, so a block holds at most 255
        // bytes. The block of length 0 below ends the frame.
        for (qsizetype at = 0; at < codes.size(); at += 255) {
            const QByteArray block = codes.mid(at, 255);
            out.append(char(block.size())).append(block);
        }
        out.append('\0');
    }
    return out.append(';');
}

// The CRC-32 that PNG requires, worked out bit by bit: it starts with all ones, uses the reflected
// polynomial and is inverted at the end. Empty input gives 0.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// The length counts the data alone, while the checksum covers type and data. PNG stores both with
// the highest byte first. An empty chunk such as IEND has length 0 but still carries a checksum.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray out;
    const quint32 length = quint32(data.size());
    out.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
    const QByteArray body = QByteArray(type) + data;
    const quint32 crc = crc32(body);
    return out + body + char(crc >> 24) + char(crc >> 16) + char(crc >> 8) + char(crc);
}

// A well-formed PNG of w x h whose pixel data holds only its first `rows`.
QByteArray pngWithRows(const QImage &image, int rows)
{
    // The header gives the full size of the image even when fewer rows follow. Chunks, checksums
    // and the compressed stream are all valid, so the missing rows are the only damage.
    QByteArray header;
    for (const int v : {image.width(), image.height()})
        header.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    header.append("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB
    QByteArray raw;
    // Each row takes 1 + 3 * width bytes before compression, 121 for a width of 40. `rows` must
    // not exceed the height of the image, as the pixels are read from it.
    for (int y = 0; y < rows; ++y) {
        raw.append('\0'); // no filter
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            raw.append(char(qRed(p))).append(char(qGreen(p))).append(char(qBlue(p)));
        }
    }
    const QByteArray zlib = qCompress(raw).mid(4); // without Qt's length in front
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlib)
        + pngChunk("IEND", {});
}

// Makes an icon image of a single colour, so a test can tell by one pixel which image was loaded.
// `value` is a palette index up to 8 bits and a colour above that; the tests pass bit count 0 for
// an image stored as PNG.
IconPicture filledIcon(int size, int bitCount, quint32 value)
{
    IconPicture p;
    p.width = p.height = size;
    p.bitCount = bitCount;
    // The value is captured by copy because the function is called after filledIcon() has
    // returned.
    p.value = [value](int, int) { return value; };
    return p;
}

} // namespace

// Qt Test pairs each test with the data function of the same name ending in _data and runs the
// test once for each row. The tests share nothing but the temporary folder.
class TestPictureLoader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void readsPictures_data();
    void readsPictures();
    void picturesAsQtReadsThem_data();
    void picturesAsQtReadsThem();
    void choosesAnIconImage_data();
    void choosesAnIconImage();
    void refusesBadInput_data();
    void refusesBadInput();
    void refusesAnUnreadableFile();
    void refusesWhatIsNotAFile_data();
    void refusesWhatIsNotAFile();
    void damagedFilesShowOnlyWhatTheyHold_data();
    void damagedFilesShowOnlyWhatTheyHold();
    void cutGifShowsOnlyWhatItHolds_data();
    void cutGifShowsOnlyWhatItHolds();
    void cutFilesShowOnlyWhatTheyHold_data();
    void cutFilesShowOnlyWhatTheyHold();
    void gifFirstFrameOnItsScreen_data();
    void gifFirstFrameOnItsScreen();
    void jpegScanLimit_data();
    void jpegScanLimit();
    void tellsBeforeALongDecode_data();
    void tellsBeforeALongDecode();

private:
    // One folder serves all tests and is removed together with this object. Files with the same
    // name are overwritten from row to row.
    QTemporaryDir m_dir;
};

// Qt Test calls this before the other slots. If it fails, they are not run, as without the folder
// each of them would fail for the wrong reason.
void TestPictureLoader::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestPictureLoader::readsPictures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QImage>("expected");

    QTest::newRow("bitmap 100x80, every colour exact")
        << bitmap24(patternImage(100, 80)) << "big.bmp" << patternImage(100, 80);

    {
        // 4-bit icon: a red square on a masked background.
        IconPicture p;
        // Index 12 is red. Pixels outside the square have index 0, black, so if the mask were
        // ignored the background would come out black instead of transparent.
        p.value = [](int x, int y) { return x >= 8 && x < 24 && y >= 8 && y < 24 ? 12u : 0u; };
        p.masked = [](int x, int y) { return !(x >= 8 && x < 24 && y >= 8 && y < 24); };
        QImage expected = filledImage(32, 32, TransparentColor);
        for (int y = 8; y < 24; ++y)
            for (int x = 8; x < 24; ++x)
                expected.setPixel(x, y, qRgb(255, 0, 0));
        QTest::newRow("4-bit icon, transparent background") << iconFile({p}) << "square.ico" << expected;
    }
    {
        // Masked pixels carry colour bits of their own, which must not show.
        IconPicture p;
        p.bitCount = 24;
        p.value = [](int x, int) { return x < 4 ? qRgb(0, 0, 0) : qRgb(0, 0, 255); };
        p.masked = [](int x, int) { return x < 4; };
        QImage expected = filledImage(32, 32, rgbColor(0, 0, 255));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 4; ++x)
                expected.setPixel(x, y, Grey);
        QTest::newRow("24-bit icon, mask applied") << iconFile({p}) << "mask24.ico" << expected;
    }
    {
        IconPicture p;
        p.bitCount = 32;
        // Qt premultiplies; full and empty channels survive that exactly.
        p.value = [](int x, int) { return qRgba(0, 255, 0, x < 16 ? 127 : 128); };
        // The left half has alpha 127 and is expected transparent, the right half has alpha 128
        // and is expected in full green.
        QImage expected = filledImage(32, 32, rgbColor(0, 255, 0));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 16; ++x)
                expected.setPixel(x, y, Grey);
        QTest::newRow("32-bit icon, alpha below 128 is transparent") << iconFile({p}) << "alpha.ico" << expected;
    }
    {
        QImage expected = filledImage(16, 16, rgbColor(255, 255, 0));
        QTest::newRow("16x16 icon keeps its size") << iconFile({filledIcon(16, 4, 14)}) << "small.ico" << expected;
    }
    {
        // Mirrors alphaSteps(): alpha 0 and 127 become the transparent colour, while 128 and 255
        // keep their colour without any blending.
        QImage expected(8, 2, QImage::Format_RGB32);
        expected.fill(qRgb(10, 20, 30));
        expected.setPixel(0, 0, Grey);
        expected.setPixel(1, 0, Grey);
        expected.setPixel(2, 0, qRgb(255, 0, 0));
        expected.setPixel(3, 0, qRgb(0, 255, 0));
        QTest::newRow("PNG with alpha, through all files") << encoded(alphaSteps(), "png") << "steps.png" << expected;
    }
    {
        // The first directory entry starts at byte 6 and its size field lies 8 bytes further on,
        // so the value at 14 is replaced. The picture must open all the same.
        IconPicture png = filledIcon(32, 0, qRgba(0, 128, 0, 255));
        // Only what a PNG image of its size can need is read.
        QTest::newRow("PNG image whose directory claims 4 GB")
            << withU32(iconFile({png}), 6 + 8, 0xFFFFFFFF) << "claims.ico" << filledImage(32, 32, rgbColor(0, 128, 0));
    }
    QTest::newRow("icon named .bmp: the content decides")
        << iconFile({filledIcon(32, 4, 9)}) << "really-an-icon.bmp" << filledImage(32, 32, rgbColor(0, 0, 255));
    QTest::newRow("bitmap with a header size Qt reads as the old 12-byte one")
        << oldHeaderBitmap(patternImage(20, 10), 20) << "old.bmp" << patternImage(20, 10);
    // A bitmap's file header is 14 bytes long; what remains starts with the info header.
    QTest::newRow("bitmap without its file header, named .dib")
        << bitmap24(patternImage(7, 5)).mid(14) << "headerless.dib" << patternImage(7, 5);
    QTest::newRow("icon of Dotwren's own writer") << encodeIcon(makeIcon(filledImage(32, 32, rgbColor(128, 0, 128))))
                                                  << "own.ico" << filledImage(32, 32, rgbColor(128, 0, 128));
    // Files longer than the loader's first read, which are decoded from the
    // file rather than from memory.
    QTest::newRow("bitmap 300x200, longer than the first read")
        << bitmap24(patternImage(300, 200)) << "long.bmp" << patternImage(300, 200);
    QTest::newRow("bitmap with its file header, named .dib")
        << bitmap24(patternImage(7, 5)) << "full.dib" << patternImage(7, 5);
    QTest::newRow("headerless bitmap 300x200, named .dib")
        << bitmap24(patternImage(300, 200)).mid(14) << "long.dib" << patternImage(300, 200);
    {
        // The greatest height that opens. One more row is refused in refusesBadInput_data(), so
        // the two rows together fix the limit.
        QImage tallest(1, 1000000, QImage::Format_RGB32);
        tallest.fill(qRgb(1, 2, 3));
        QTest::newRow("PNG of 1 x 1000000, as tall as the PNG library decodes")
            << pngWithRows(tallest, tallest.height()) << "tallest.png" << tallest;
    }
    QTest::newRow("PNG 700x500, longer than the first read")
        << encoded(patternImage(700, 500), "png") << "long.png" << patternImage(700, 500);

    // The content, never the name, picks the decoder.
    // A small first frame with colours of its own: Qt's GIF reader fills the
    // rest of the screen from memory the file never held.
    const QRect r(4, 3, 8, 6);
    // Four colours for the frame, none of them the screen's yellow, so a colour taken from the
    // wrong table is noticed.
    const QList<QRgb> own = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 0, 255)};
    const auto stripes = [](int x, int y) { return (x + 2 * y) % 4; };
    const QByteArray gif = gifOf({16, 12}, {qRgb(255, 255, 0)}, {{r, own, stripes}});
    // Around the frame the transparent colour is expected, not the screen's yellow. Frame pixels
    // are looked up from the frame's own corner, as gifOf() stores them.
    const QImage gifPicture = imageOf(
        16, 12, [&](int x, int y) { return r.contains(x, y) ? own[stripes(x - r.x(), y - r.y())] : Grey; });
    const QByteArray jpeg = encoded(patternImage(24, 16), "jpeg");
    // Each kind of content is tried under every suffix, so nearly all the names are misleading.
    // JPEG loses detail, so its expected picture is Qt's decoding rather than the pattern that was
    // encoded.
    const struct
    {
        const char *kind;
        QByteArray bytes;
        QImage expected;
    } contents[] = {
        {"GIF", gif, gifPicture},
        {"bitmap", bitmap24(patternImage(9, 7)), patternImage(9, 7)},
        {"icon", iconFile({filledIcon(32, 4, 9)}), filledImage(32, 32, rgbColor(0, 0, 255))},
        {"JPEG", jpeg, QImage::fromData(jpeg, "jpeg").convertToFormat(QImage::Format_RGB32)},
        {"PNG", encoded(patternImage(5, 4), "png"), patternImage(5, 4)},
    };
    for (const auto &content : contents)
        for (const QString &suffix : everyFormatsSuffix())
            QTest::addRow("%s named \"picture%s\"", content.kind, qPrintable(suffix))
                << content.bytes << QStringLiteral("picture") + suffix << content.expected;
}

void TestPictureLoader::readsPictures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QImage, expected);

    const QString path = m_dir.filePath(name);
    QVERIFY(writeBytes(path, bytes));
    const LoadedPicture loaded = loadTwice(path);
    QVERIFY2(loaded, qPrintable(loaded.reason));
    // A picture that opens must not carry a reason as well.
    QVERIFY(loaded.reason.isEmpty());
    QCOMPARE(loaded.image.format(), QImage::Format_RGB32);
    QVERIFY(loaded.opaque);
    // The size is compared first because a mismatch there says more than two images that merely
    // differ.
    QCOMPARE(loaded.image.size(), expected.size());
    QCOMPARE(loaded.image, expected.convertToFormat(QImage::Format_RGB32));
    // Rows of other content reuse the name.
    QFile::remove(path);
}

// These rows hold no expected picture: the test works it out with Qt from the same bytes and the
// suffix of the name.
void TestPictureLoader::picturesAsQtReadsThem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");

    // Widths 1 to 5 give every padding a row can have.
    for (const int bits : {24, 32})
        for (const bool topDown : {false, true})
            for (const int w : {1, 2, 3, 4, 5, 301})
                QTest::addRow("%d bits, %d wide, %s", bits, w, topDown ? "top-down" : "bottom-up")
                    << directBitmap(patternImage(w, 3), bits, topDown) << "direct.bmp";
    // The longer headers move the pixels to 14 + 108 = 122 and 14 + 124 = 138, and the gap moves
    // them to 14 + 40 + 10 = 64. A loader that assumed 54 would read the wrong bytes.
    for (const int bits : {24, 32}) {
        for (const int infoSize : {108, 124})
            QTest::addRow("%d bits, %d-byte header", bits, infoSize)
                << directBitmap(patternImage(9, 4), bits, false, infoSize) << "newer.bmp";
        QTest::addRow("%d bits, rows after a gap", bits)
            << directBitmap(patternImage(9, 4), bits, true, 40, 10) << "gap.bmp";
        QTest::addRow("%d bits, no file header, named .dib", bits)
            << directBitmap(patternImage(6, 5), bits, false).mid(14) << "headerless.dib";
        // Bands of rows are read one after another.
        QTest::addRow("%d bits, 700 x 300", bits) << directBitmap(patternImage(700, 300), bits, false) << "tall.bmp";
    }
    // Qt's JPEG reader gives opaque pixels, which the loader takes as they are.
    const QImage photo = patternImage(203, 101);
    QTest::newRow("JPEG") << encoded(photo, "jpeg") << "photo.jpg";
    QTest::newRow("JPEG, grey") << encoded(photo.convertToFormat(QImage::Format_Grayscale8), "jpeg") << "grey.jpg";
    // Twelve scans, so this stays a test of the pixels; the limit on scans has its own test.
    QTest::newRow("JPEG, progressive") << progressiveJpeg(12) << "progressive.jpg";
    // Two thirds of the file are kept in the row below. It still counts as a picture, and the
    // loader has to show the same pixels as Qt does.
    const QByteArray jpeg = encoded(photo, "jpeg");
    QTest::newRow("JPEG cut short") << jpeg.left(jpeg.size() * 2 / 3) << "cut.jpg";
    // Every depth of an icon's bitmap, a mask that takes pixels here and
    // there, 20 wide so that rows of mask and pixels end inside a byte.
    for (const int bits : {1, 4, 8, 24, 32}) {
        // At 20 pixels a 1-bit row fills 2.5 bytes and is padded to 4, so mistakes in handling the
        // last bits or the padding show.
        IconPicture p;
        p.width = p.height = 20;
        p.bitCount = bits;
        // Up to 8 bits the value is an index, kept below the number of colours by the remainder.
        // Above that it is a colour whose largest channel is 19 * 12 = 228.
        p.value = [bits](int x, int y) -> quint32 {
            if (bits <= 8)
                return quint32(x * 3 + y) % (1u << bits);
            // Qt premultiplies; alpha 0 and 255 survive that exactly.
            return qRgba(x * 12, y * 12, (x + y) * 6, (x + y) % 3 ? 255 : 0);
        };
        // Qt's reader (6.4.2) ignores the mask of a 24-bit image, which the
        // loader applies ("24-bit icon, mask applied").
        if (bits != 24)
            p.masked = [](int x, int y) { return (x * y) % 7 == 1; };
        QTest::addRow("%d-bit icon", bits) << iconFile({p}) << "depth.ico";
    }
}

// Pictures the decoders write whole give Qt's pixels, every one of them
// written (two reads over differently scribbled heaps agree).
void TestPictureLoader::picturesAsQtReadsThem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);

    const QString path = m_dir.filePath(name);
    QVERIFY(writeBytes(path, bytes));
    const LoadedPicture loaded = loadTwice(path);
    QVERIFY2(loaded, qPrintable(loaded.reason));
    const QString suffix = QFileInfo(name).suffix();
    // Qt's reader is named by the file's suffix, and jpg has to be turned into jpeg. The name
    // therefore matters for the expected picture, though the loader itself goes by the content.
    const QByteArray format = suffix == QLatin1String("jpg") ? QByteArray("jpeg") : suffix.toLatin1();
    const QImage expected = asLoadedFromQt(bytes, format);
    // If Qt cannot read the bytes there is nothing to compare with, and the row would be a mistake
    // in the test data.
    QVERIFY(!expected.isNull());
    QCOMPARE(loaded.image, expected);
}

// Each image in these icons has a single colour and the size or colour differs between candidates,
// so size and colour together tell which one was chosen. The order in iconFile() is part of the
// test.
void TestPictureLoader::choosesAnIconImage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRgb>("colour");

    const auto rgb = [](int i) { return paletteColor(i); };
    // The 48 x 48 image has more bits and still loses: size comes before depth. Among the two of
    // 32 x 32, 8 bits beat 4.
    QTest::newRow("32x32 of most colours among other sizes") << iconFile(
        {filledIcon(16, 4, 12), filledIcon(32, 4, 9), filledIcon(32, 8, 10), filledIcon(48, 32, qRgb(1, 2, 3))})
                                                             << QSize(32, 32) << rgb(10);
    QTest::newRow("true colour beats 16 colours")
        << iconFile({filledIcon(32, 4, 12), filledIcon(32, 24, qRgb(0, 0, 255))}) << QSize(32, 32) << qRgb(0, 0, 255);
    QTest::newRow("32-bit beats 24-bit") << iconFile(
        {filledIcon(32, 24, qRgb(0, 0, 255)), filledIcon(32, 32, qRgba(0, 255, 0, 255))})
                                         << QSize(32, 32) << qRgb(0, 255, 0);
    // Same size and same depth, so only the position in the directory can decide.
    QTest::newRow("a tie goes to the first")
        << iconFile({filledIcon(32, 4, 12), filledIcon(32, 4, 9)}) << QSize(32, 32) << rgb(12);
    {
        // It stands second in the file, so it can win over the 8-bit image only by its depth, not
        // by its position.
        IconPicture png = filledIcon(32, 0, qRgba(255, 0, 255, 255));
        QTest::newRow("PNG image counts as 32-bit")
            << iconFile({filledIcon(32, 8, 11), png}) << QSize(32, 32) << qRgb(255, 0, 255);
    }
    // The 16-bit image has the greatest depth but fails to decode, so 8 bits come next and win
    // over 4.
    QTest::newRow("32x32 that Qt cannot decode (16-bit): the next 32x32 by depth")
        << iconFile({filledIcon(32, 8, 11), filledIcon(32, 16, qRgb(255, 0, 0)), filledIcon(32, 4, 12)})
        << QSize(32, 32) << rgb(11);
    // Once 32 x 32 has failed, depth no longer decides: both others have 8 bits, and 48 x 48
    // stands first.
    QTest::newRow("no 32x32 decodes: the first other one")
        << iconFile({filledIcon(32, 16, qRgb(255, 0, 0)), filledIcon(48, 8, 13), filledIcon(16, 8, 14)})
        << QSize(48, 48) << rgb(13);
    {
        IconPicture cut = filledIcon(32, 8, 10);
        // The smaller image is first in the file, so cutting the end leaves it whole.
        QByteArray bytes = iconFile({filledIcon(16, 4, 9), cut});
        bytes.chop(64); // the 32x32 entry, last in the file, loses half its mask
        QTest::newRow("32x32 cut short: the other entry") << bytes << QSize(16, 16) << rgb(9);
    }
    // The second image has 32 bits against 8, yet the first is taken, as depth only ranks images
    // of 32 x 32.
    QTest::newRow("no 32x32: the first") << iconFile({filledIcon(48, 8, 13), filledIcon(16, 32, qRgba(1, 2, 3, 255))})
                                         << QSize(48, 48) << rgb(13);
}

void TestPictureLoader::choosesAnIconImage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(QRgb, colour);

    const QString path = m_dir.filePath(QStringLiteral("several.ico"));
    QVERIFY(writeBytes(path, bytes));
    const LoadedPicture loaded = loadTwice(path);
    QVERIFY2(loaded, qPrintable(loaded.reason));
    QCOMPARE(loaded.image.size(), size);
    // The image has one colour throughout, so two opposite corners are enough to identify it.
    QCOMPARE(loaded.image.pixel(0, 0), colour | 0xFF000000u);
    QCOMPARE(loaded.image.pixel(size.width() - 1, size.height() - 1), colour | 0xFF000000u);
}

// The bytes are written under the name, and the load has to fail with a message containing the
// given text. The rows tell apart files that are cut short, damaged and too large, because each
// has its own wording.
void TestPictureLoader::refusesBadInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Two names are special: an empty one stands for a path that does not exist and "/" for a
    // folder. The bytes of those rows are not used.
    QTest::addColumn<QString>("name");
    // Part of the message shown to the user. 途中で切れて says the file is cut off, 壊れて that it is
    // damaged, and 大きすぎて開けません that it is too large to open.
    QTest::addColumn<QString>("reason");

    const QByteArray bmp = bitmap24(patternImage(32, 32));
    const QByteArray ico = iconFile({filledIcon(32, 4, 12)});

    QTest::newRow("missing") << QByteArray() << ""
                             << "見つかりません";
    QTest::newRow("directory named x.ico") << QByteArray() << "/"
                                           << "フォルダ";
    QTest::newRow("empty") << QByteArray("") << "empty.ico"
                           << "空";
    QTest::newRow("text, not a picture") << QByteArray("just some words\n") << "words.ico"
                                         << "画像のファイルではない";
    QTest::newRow("bitmap cut in half") << bmp.left(bmp.size() / 2) << "half.bmp"
                                        << "途中で切れて";
    QTest::newRow("bitmap cut by one byte") << bmp.left(bmp.size() - 1) << "short.bmp"
                                            << "途中で切れて";
    // 54 bytes are the file header of 14 and the info header of 40, so no pixel is left.
    QTest::newRow("bitmap headers only") << bmp.left(54) << "headers.bmp"
                                         << "途中で切れて";
    {
        // This file is longer than the loader's first read, so the missing byte has to be noticed
        // from the length of the file rather than from what was read.
        const QByteArray longer = bitmap24(patternImage(300, 200));
        QTest::newRow("long bitmap cut by one byte") << longer.left(longer.size() - 1) << "longshort.bmp"
                                                     << "途中で切れて";
    }
    {
        // Far under the allocation limit, yet longer than the PNG library
        // decodes: too large, not damaged.
        QImage tall(1, 1000001, QImage::Format_RGB32);
        tall.fill(qRgb(1, 2, 3));
        QTest::newRow("PNG of 1 x 1000001")
            << pngWithRows(tall, tall.height()) << "tall.png"
            << "画像が大きすぎて開けません（1 × 1000001 ピクセル）。PNG は幅も高さも 1000000 ピクセルまでしか開けません。";
        // The same limit for the width, under a name that does not suggest a PNG.
        QImage wide(1000001, 1, QImage::Format_RGB32);
        wide.fill(qRgb(1, 2, 3));
        QTest::newRow("PNG of 1000001 x 1, named .bmp") << pngWithRows(wide, 1) << "wide.bmp"
                                                        << "画像が大きすぎて開けません（1000001 × 1 ピクセル）。";
    }
    QTest::newRow("icon cut in half") << ico.left(ico.size() / 2) << "half.ico"
                                      << "途中で切れて";
    // The mask of a 32 x 32 image takes 32 * 4 = 128 bytes at the end of the file. Half of it is
    // missing here, while the colour bits are complete.
    QTest::newRow("icon without its mask") << ico.left(ico.size() - 64) << "nomask.ico"
                                           << "途中で切れて";
    {
        // Byte 28 is the bit count: 14 bytes of file header and 14 into the info header.
        QByteArray bad = bmp;
        bad[28] = 7; // no such bit count
        QTest::newRow("bitmap with 7 bits per pixel") << bad << "bits.bmp"
                                                      << "壊れて";
    }
    {
        // Byte 4 is the low byte of the entry count. 200 entries would need 6 + 200 * 16 = 3206
        // bytes.
        QByteArray bad = ico;
        bad[4] = char(200); // 200 entries announced: more than the whole file
        QTest::newRow("icon directory longer than the file") << bad << "count.ico"
                                                             << "壊れて";
    }
    {
        // Bytes 18 to 21 are the image's offset, 12 bytes into the entry that starts at 6.
        // Changing two of them turns 22 into 0x100F0, or 65776.
        QByteArray bad = ico;
        bad[18] = char(0xF0); // image data far past the end
        bad[20] = 0x01;
        QTest::newRow("icon image beyond the end") << bad << "offset.ico"
                                                   << "壊れて";
    }
    {
        // Width and height are at bytes 18 and 22, lowest byte first, and 0x2710 is 10000. The
        // file has only a few kilobytes, so it is also too short, but the size has to be reported.
        QByteArray huge = bmp;
        huge[18] = 0x10; // 10000 x 10000: 400 MB as 32-bit pixels
        huge[19] = 0x27;
        huge[22] = 0x10;
        huge[23] = 0x27;
        QTest::newRow("bitmap claiming 10000x10000") << huge << "huge.bmp"
                                                     << "大きすぎて開けません（10000 × 10000";
    }
    {
        // A small image whose info header claims a width of 0x7FFF0000. It must be refused by that
        // number, before memory is asked for.
        IconPicture p = filledIcon(4, 24, qRgb(1, 2, 3));
        p.directoryWidth = 0; // width taken from the bitmap header
        p.headerWidthOverride = 0x7FFF0000;
        QTest::newRow("icon claiming an absurd width") << iconFile({p}) << "wide.ico"
                                                       << "大きすぎて開けません";
    }
    // Products of these overflowed 64 bits in the size checks.
    {
        // INT_MAX squared is about 4.6e18 and still fits a signed 64-bit number, but three or four
        // bytes a pixel take it beyond 9.2e18. A check that wraps round could take the size for a
        // small one.
        QByteArray huge = withU32(withU32(bmp, 18, INT_MAX), 22, INT_MAX);
        QTest::newRow("bitmap claiming INT_MAX x INT_MAX")
            << huge << "max.bmp" << QStringLiteral("大きすぎて開けません（%1 × %1").arg(INT_MAX);
        // Four bytes are written at the bit count, whose field has two. The other two are the low
        // half of the compression field and stay 0.
        QTest::newRow("bitmap claiming INT_MAX x INT_MAX, 32 bits") << withU32(huge, 28, 32) << "max32.bmp"
                                                                    << "大きすぎて開けません";
    }
    {
        IconPicture p = filledIcon(4, 32, qRgba(1, 2, 3, 255));
        p.directoryWidth = 0;
        p.headerWidthOverride = INT_MAX;
        QByteArray bytes = iconFile({p});
        // Byte 7 is the height in the directory entry, next to the width at byte 6; a 0 there
        // makes the info header decide.
        bytes[7] = 0; // height from the header too
        // The height field lies 8 bytes into the info header at 22. In an icon it counts the
        // colour rows and the mask rows together, so INT_MAX - 1, the largest even value, stands
        // for 1073741823 rows.
        bytes = withU32(bytes, 22 + 8, quint32(INT_MAX) - 1);
        QTest::newRow("icon claiming INT_MAX x INT_MAX") << bytes << "max.ico"
                                                         << "大きすぎて開けません";
    }
    // The rows of these start elsewhere than the header says, or Qt reads
    // the header otherwise than its size says, and each is 40 bytes short.
    QTest::newRow("bitmap with pixel offset 0, cut") << withU32(bmp, 10, 0).chopped(40) << "zero.bmp"
                                                     << "途中で切れて";
    // Offset 20 points into the info header, which ends at 54. The row must still be recognised as
    // cut, whatever place the offset names.
    QTest::newRow("bitmap with pixel offset pointing back, cut") << withU32(bmp, 10, 20).chopped(40) << "back.bmp"
                                                                 << "途中で切れて";
    QTest::newRow("bitmap read as the old header, cut")
        << oldHeaderBitmap(patternImage(32, 32), 20).chopped(40) << "old.bmp"
        << "途中で切れて";
    QTest::newRow("bitmap without file header, cut") << bmp.mid(14).chopped(40) << "cut.dib"
                                                     << "途中で切れて";
    {
        // The missing 64 bytes belong to the mask. The colours are complete, but without the mask
        // it is not known which pixels are transparent.
        IconPicture p = filledIcon(32, 24, qRgb(0, 0, 255));
        QTest::newRow("24-bit icon without its mask") << iconFile({p}).chopped(64) << "mask24.ico"
                                                      << "途中で切れて";
    }
    // Headers for which Qt's icon reader leaves pixels as the heap had them.
    QTest::newRow("4-bit icon whose colour count reads as negative")
        << withU32(ico, 22 + 32, 0xFFFF4000) << "negative.ico"
        << "壊れて";
    {
        // Its pixel data stops after 12 of its 30 rows.
        const QByteArray png = pngWithRows(patternImage(40, 30), 12);
        QTest::newRow("PNG whose data ends early") << png << "early.png"
                                                   << "壊れて";
        // The icon directory is written by hand: 6 bytes of header and one entry of 16, which
        // together make the offset 22 given at its end. The size is that of the shortened PNG, so
        // directory and file agree and only the PNG itself lacks data.
        QByteArray icon;
        put16(icon, 0);
        put16(icon, 1); // an icon
        put16(icon, 1); // of one image
        icon.append(char(40)).append(char(30)).append('\0').append('\0');
        put16(icon, 1);
        put16(icon, 32);
        put32(icon, quint32(png.size()));
        put32(icon, 22);
        QTest::newRow("icon of a PNG whose data ends early") << icon + png << "early.ico"
                                                             << "壊れて";
    }
    {
        QByteArray twoBits = ico;
        twoBits[22 + 14] = 2; // biBitCount: no reader for 2 bits a pixel
        QTest::newRow("icon of 2 bits a pixel") << twoBits << "two.ico"
                                                << "壊れて";
    }
}

void TestPictureLoader::refusesBadInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, reason);

    QString path;
    // The file system is prepared to match the name: nothing is created for the missing file, a
    // real folder for "/", and a file with the bytes otherwise.
    if (name.isEmpty()) {
        path = m_dir.filePath(QStringLiteral("not-there.ico"));
    } else if (name == QLatin1String("/")) {
        path = m_dir.filePath(QStringLiteral("x.ico"));
        QVERIFY(QDir().mkpath(path));
    } else {
        path = m_dir.filePath(name);
        QVERIFY(writeBytes(path, bytes));
    }
    // Loading twice also checks the refusal: if the two reasons differ, the returned reason is
    // empty and the last check fails.
    const LoadedPicture loaded = loadTwice(path);
    QVERIFY(!loaded);
    QVERIFY(loaded.image.isNull());
    QVERIFY2(loaded.reason.contains(reason), qPrintable(loaded.reason));
}

void TestPictureLoader::refusesAnUnreadableFile()
{
    const QString path = m_dir.filePath(QStringLiteral("locked.bmp"));
    QVERIFY(writeBytes(path, bitmap24(patternImage(4, 4))));
#ifdef _WIN32
    // Held by a program that shares it with no one.
    const HANDLE holder = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                                      GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    QVERIFY(holder != INVALID_HANDLE_VALUE);
    // The guard closes the handle when the function returns, which also covers a failed check,
    // since QVERIFY returns at once.
    const auto release = qScopeGuard([&] { CloseHandle(holder); });
#else
    // All permissions are taken away from the file, so opening it fails for an ordinary user.
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
#endif
    // Asks the system itself whether the file can be opened. Where it can, a refusal by the loader
    // cannot be expected, and the test is skipped.
    QFile probe(path);
    if (probe.open(QIODevice::ReadOnly))
        QSKIP("This user reads files whatever their permissions (root).");
    const LoadedPicture loaded = loadPicture(path);
    QVERIFY(!loaded);
    QVERIFY2(loaded.reason.contains(QStringLiteral("読み込めません")), qPrintable(loaded.reason));
}

void TestPictureLoader::refusesWhatIsNotAFile_data()
{
    QTest::addColumn<QString>("kind");
#ifdef _WIN32
    // Names of devices in any folder, and a pipe that would wait for a writer.
    QTest::newRow("NUL") << "NUL";
    QTest::newRow("CON in a folder") << "CON";
    QTest::newRow("COM1.ico in a folder") << "COM1.ico";
    QTest::newRow("pipe") << "pipe";
#else
    QTest::newRow("FIFO named .ico") << "fifo";
    QTest::newRow("link to a FIFO") << "link";
    QTest::newRow("device") << "device";
#endif
}

void TestPictureLoader::refusesWhatIsNotAFile()
{
    QFETCH(QString, kind);
#ifdef _WIN32
    QString path = m_dir.filePath(kind);
    HANDLE pipe = INVALID_HANDLE_VALUE;
    // This one is used without a folder, while CON and COM1.ico are looked up inside the temporary
    // folder.
    if (kind == QLatin1String("NUL"))
        path = kind;
    if (kind == QLatin1String("pipe")) {
        // The process number keeps test programs that run at the same time from using the same
        // pipe.
        path = QStringLiteral("\\\\.\\pipe\\dotwren-test-%1").arg(GetCurrentProcessId());
        pipe = CreateNamedPipeW(reinterpret_cast<const wchar_t *>(path.utf16()), PIPE_ACCESS_OUTBOUND,
                                PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
        QVERIFY(pipe != INVALID_HANDLE_VALUE);
    }
    // Closes the pipe however the test ends. For the other rows the handle was never opened and
    // stays invalid.
    const auto closePipe = qScopeGuard([&] {
        if (pipe != INVALID_HANDLE_VALUE)
            CloseHandle(pipe);
    });
#else
    // Opened, the FIFO would wait for a writer that never comes.
    const QString fifo = m_dir.filePath(QStringLiteral("waiting.ico"));
    // The pipe file is left in the folder from one row to the next, and mkfifo fails on a name
    // that exists, so it is made only once.
    if (!QFileInfo::exists(fifo))
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QString path = fifo;
    // The link must be refused for what it points to, as the link itself has an ordinary name.
    if (kind == QLatin1String("link")) {
        path = m_dir.filePath(QStringLiteral("to-fifo.bmp"));
        QVERIFY(QFile::exists(path) || QFile::link(fifo, path));
    } else if (kind == QLatin1String("device")) {
        path = QStringLiteral("/dev/zero"); // would never end
    }
#endif
    // The kind of file has to be checked before it is opened or read to its end. A loader that did
    // otherwise would hang here instead of failing a check.
    const LoadedPicture loaded = loadPicture(path);
    QVERIFY(!loaded);
    QVERIFY2(loaded.reason.contains(QStringLiteral("普通のファイルではない")), qPrintable(loaded.reason));
}

void TestPictureLoader::damagedFilesShowOnlyWhatTheyHold_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QImage>("expected");

    const auto colour = [](int i) { return paletteColor(i); };
    // A run is two bytes, a count and the value to repeat. A count of 0 starts a command instead:
    // 0 0 ends the row and 0 1 ends the bitmap.
    const auto run = [](int count, int index) { return QByteArray(1, char(count)) + char(index); };
    const QByteArray endOfLine("\0\0", 2), endOfBitmap("\0\1", 2);

    // Rows are coded bottom-up: the first five rows of the stream are y = 31..27.
    QByteArray fiveRows;
    for (int y = 31; y >= 27; --y)
        fiveRows += run(32, y % 16) + endOfLine;
    // The rows that the stream never reaches must be transparent, not colour 0 and not leftover
    // memory.
    const QImage bottomFive = imageOf(32, 32, [&](int, int y) { return y >= 27 ? colour(y % 16) : Grey; });
    QTest::newRow("run-length bitmap cut short") << runLengthBitmap(32, 32, 8, fiveRows) << "cut.bmp" << bottomFive;
    QTest::newRow("run-length bitmap ending early")
        << runLengthBitmap(32, 32, 8, fiveRows + endOfBitmap) << "early.bmp" << bottomFive;
    {
        // Four pixels, a jump of ten, four more: the gap and the rest hold nothing.
        const QByteArray stream = run(4, 9) + QByteArray("\0\2\12\0", 4) + run(4, 12) + endOfBitmap;
        // The stream starts in the bottom row, y = 31. The command 0 2 moves on by the next two
        // bytes, and \12 is octal for 10, so from x = 4 the position goes to 14 and the second run
        // covers 14 to 17.
        const QImage expected = imageOf(32, 32, [&](int x, int y) {
            if (y != 31)
                return Grey;
            return x < 4 ? colour(9) : x >= 14 && x < 18 ? colour(12) : Grey;
        });
        QTest::newRow("run-length bitmap with a jump") << runLengthBitmap(32, 32, 8, stream) << "jump.bmp" << expected;
    }
    {
        QByteArray stream;
        // In a 4-bit run the two halves of the byte take turns: 0x9C gives index 9 in even columns
        // and 12 in odd ones. Three rows are coded, y = 15 to 13.
        for (int y = 15; y >= 13; --y)
            stream += run(16, 0x9C) + endOfLine;
        const QImage expected = imageOf(16, 16, [&](int x, int y) { return y >= 13 ? colour(x % 2 ? 12 : 9) : Grey; });
        QTest::newRow("4-bit run-length bitmap cut short")
            << runLengthBitmap(16, 16, 4, stream) << "cut4.bmp" << expected;
    }
    {
        // The indexes go up to 3 but only 0 and 1 have a colour. Pixel (1, 0) is green, while (2,
        // 0) must come out transparent.
        const QList<QRgb> two = {qRgb(255, 0, 0), qRgb(0, 255, 0)};
        const QImage expected = imageOf(8, 8, [&](int x, int y) { return (x + y) % 4 < 2 ? two[(x + y) % 4] : Grey; });
        QTest::newRow("GIF with indexes beyond its colours")
            << gifFile(8, 8, two, [](int x, int y) { return (x + y) % 4; }) << "few.gif" << expected;
    }
}

// These files are opened and not refused: what they hold is shown and everything else is
// transparent.
void TestPictureLoader::damagedFilesShowOnlyWhatTheyHold()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QImage, expected);

    const QString path = m_dir.filePath(name);
    QVERIFY(writeBytes(path, bytes));
    const LoadedPicture loaded = loadTwice(path);
    QVERIFY2(loaded, qPrintable(loaded.reason));
    QCOMPARE(loaded.image, expected);
}

void TestPictureLoader::cutGifShowsOnlyWhatItHolds_data()
{
    QTest::addColumn<bool>("interlaced");
    // Row 0 is stored first when rows run top to bottom. Interlaced, 16 rows start with 0, 8, 4,
    // 12, so row 4 comes third. Row 15 is last in both orders.
    QTest::addColumn<int>("lastRowHeld"); ///< a row that shows its colours
    QTest::addColumn<int>("rowLost");     ///< a row that shows none of them
    // Cut in the middle of the pixel data: top to bottom, the top half
    // arrives; interlaced, the passes of every fourth row and some more.
    QTest::newRow("top to bottom") << false << 0 << 15;
    QTest::newRow("interlaced") << true << 4 << 15;
}

void TestPictureLoader::cutGifShowsOnlyWhatItHolds()
{
    QFETCH(bool, interlaced);
    QFETCH(int, lastRowHeld);
    QFETCH(int, rowLost);

    const QList<QRgb> colours = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 0, 255)};
    const auto index = [](int x, int y) { return (x * 3 + y) % 4; };
    // Interlaced, the file has 184 bytes, and 37 of them come before the codes. Half the file
    // keeps 92 - 37 = 55 bytes, or 440 bits. A row takes 8 * 9 = 72 bits, so six rows arrive: 0,
    // 8, 4, 12, 2 and 6.
    const QByteArray whole = interlaced ? gifOf({16, 16}, colours, {{QRect(0, 0, 16, 16), {}, index, true}})
                                        : gifFile(16, 16, colours, index);
    const QString path = m_dir.filePath(QStringLiteral("cut.gif"));
    QVERIFY(writeBytes(path, whole.left(whole.size() / 2)));
    const LoadedPicture loaded = loadTwice(path);
    QVERIFY2(loaded, qPrintable(loaded.reason));
    QCOMPARE(loaded.image.size(), QSize(16, 16));
    QCOMPARE(loaded.image.pixel(0, lastRowHeld), colours[index(0, lastRowHeld)]);
    QCOMPARE(loaded.image.pixel(15, rowLost), Grey);
    // How far the decoder gets is left open, but a pixel shows either its right colour or
    // transparency. Rows put in the wrong place would fail here.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb p = loaded.image.pixel(x, y);
            QVERIFY2(p == colours[index(x, y)] || p == Grey, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
        }
}

void TestPictureLoader::cutFilesShowOnlyWhatTheyHold_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QImage>("complete"); // what the whole file shows; null where that says nothing

    // Qt 6.4.2's readers of these returned what they had of a file cut
    // short, and the rest as the heap had it.
    const QImage colour = patternImage(64, 48);
    // Grey, indexed and one-bit pictures are listed beside the colour one because they are decoded
    // from rows of different depth.
    const struct
    {
        const char *kind;
        QImage picture;
        const char *format;
        bool exact; ///< what a cut file shows is the whole file's pixels or nothing
    } files[] = {
        {"PNG", colour, "png", true},
        {"PNG, grey", colour.convertToFormat(QImage::Format_Grayscale8), "png", true},
        {"PNG, 256 colours", colour.convertToFormat(QImage::Format_Indexed8), "png", true},
        {"PPM", colour, "ppm", true},
        {"PGM", colour.convertToFormat(QImage::Format_Grayscale8), "pgm", true},
        {"PBM", colour.convertToFormat(QImage::Format_Mono), "pbm", true},
        {"XPM", colour.convertToFormat(QImage::Format_Indexed8), "xpm", true},
        // A number cut short is read as the digits that are left.
        {"XBM", colour.convertToFormat(QImage::Format_Mono), "xbm", false},
        {"JPEG", colour, "jpeg", false},
    };
    for (const auto &f : files) {
        const QByteArray whole = encoded(f.picture, f.format);
        // The reference is Qt's reading of the whole file, since reducing a picture to fewer
        // colours changes it. A null image tells the test to compare only the two reads.
        const QImage complete = f.exact ? QImage::fromData(whole, f.format).convertToFormat(QImage::Format_RGB32)
                                        : QImage();
        const QString name = QStringLiteral("cut.") + QLatin1String(f.format);
        for (const int percent : {30, 60, 90})
            QTest::addRow("%s cut at %d%%", f.kind, percent)
                << whole.left(whole.size() * percent / 100) << name << complete;
        // The smallest possible cut, which may touch nothing but an end mark. The test allows such
        // a file to open or to be refused.
        QTest::addRow("%s without its last byte", f.kind) << whole.chopped(1) << name << complete;
    }
}

// Opened or refused alike on two reads, and what opens shows the picture's
// pixels or transparency, nothing else.
void TestPictureLoader::cutFilesShowOnlyWhatTheyHold()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QImage, complete);

    const QString path = m_dir.filePath(name);
    QVERIFY(writeBytes(path, bytes));
    // The steps of loadTwice() are written out here because either outcome is allowed. Comparing
    // the two results directly also reports what differed, instead of giving back an empty
    // picture.
    heap::scribble(0x55);
    const LoadedPicture first = loadPicture(path);
    heap::scribble(0xAA);
    const LoadedPicture second = loadPicture(path);
    heap::stopScribbling();
    QCOMPARE(second.reason, first.reason);
    QCOMPARE(second.image, first.image);
    // A refusal has no pixels to check, and without a reference the agreement of the two reads is
    // all that is asked.
    if (!first || complete.isNull())
        return;
    QCOMPARE(first.image.size(), complete.size());
    for (int y = 0; y < complete.height(); ++y)
        for (int x = 0; x < complete.width(); ++x) {
            const QRgb p = first.image.pixel(x, y);
            QVERIFY2(p == Grey || p == complete.pixel(x, y), qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
        }
}

void TestPictureLoader::gifFirstFrameOnItsScreen_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QImage>("expected");

    const QList<QRgb> screen = {qRgb(255, 255, 0), qRgb(0, 255, 255)};
    const QList<QRgb> own = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 0, 255)};
    const auto stripes = [](int x, int y) { return (x + 2 * y) % 4; };
    // Returns the function that imageOf() needs for a given frame. The inner one copies the
    // rectangle and the colours, because it is used after this call has ended. Outside the frame,
    // at the transparent index and at indexes without a colour it gives the transparent colour.
    const auto inFrame = [&](QRect r, const QList<QRgb> &colours, int transparent = -1) {
        return [=](int x, int y) {
            if (!r.contains(x, y))
                return Grey;
            // The pattern counts from the frame's corner: with the frame at (4, 3), screen pixel
            // (5, 3) is pixel (1, 0) of the frame and has index 1.
            const int i = stripes(x - r.x(), y - r.y());
            return i == transparent || i >= colours.size() ? Grey : colours[i];
        };
    };
    {
        // Qt 6.4.2 filled the rest of the screen from the frame's colours
        // before it had read them: memory the file never held.
        const QRect r(4, 3, 8, 6);
        QTest::newRow("frame smaller than the screen, with colours of its own")
            << gifOf({16, 12}, screen, {{r, own, stripes}}) << imageOf(16, 12, inFrame(r, own));
    }
    {
        // Eleven rows are not a multiple of 8, so the passes have different lengths: two rows,
        // one, three and five.
        const QRect r(0, 0, 7, 11);
        QTest::newRow("interlaced") << gifOf({7, 11}, own, {{r, {}, stripes, true}}) << imageOf(7, 11, inFrame(r, own));
    }
    {
        const QRect r(0, 0, 6, 6);
        QTest::newRow("transparent index")
            << gifOf({6, 6}, own, {{r, {}, stripes, false, 2}}) << imageOf(6, 6, inFrame(r, own, 2));
    }
    {
        const QRect r(0, 0, 6, 6);
        // A second frame over the whole screen in one colour of its own, which would cover the
        // first if it were drawn.
        const GifFrame second{r, {qRgb(1, 2, 3), qRgb(4, 5, 6)}, [](int, int) { return 1; }};
        QTest::newRow("only the first frame")
            << gifOf({6, 6}, own, {{r, {}, stripes}, second}) << imageOf(6, 6, inFrame(r, own));
    }
    {
        // Only 6 x 4 pixels of the frame lie on the screen. Its rows are still 10 pixels long in
        // the data, so the hidden part has to be decoded and dropped or the following rows would
        // shift.
        const QRect r(10, 8, 10, 10);
        QTest::newRow("frame reaching beyond the screen")
            << gifOf({16, 12}, own, {{r, {}, stripes}}) << imageOf(16, 12, inFrame(r, own));
    }
    {
        // The picture reaches to the far corner of the frame: 2 + 5 = 7 wide and 1 + 4 = 5 high.
        // The strip above and to the left of the frame is transparent.
        const QRect r(2, 1, 5, 4);
        QTest::newRow("screen of no size: the frame's")
            << gifOf({0, 0}, own, {{r, {}, stripes}}) << imageOf(7, 5, inFrame(r, own));
    }
    {
        // Neither screen nor frame has a table, so no index has a colour and the whole picture is
        // transparent.
        const QRect r(0, 0, 5, 5);
        QTest::newRow("no colours at all") << gifOf({5, 5}, {}, {{r, {}, stripes}}) << imageOf(5, 5, inFrame(r, {}));
    }
}

void TestPictureLoader::gifFirstFrameOnItsScreen()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QImage, expected);
    const QString path = m_dir.filePath(QStringLiteral("frames.gif"));
    QVERIFY(writeBytes(path, bytes));
    const LoadedPicture loaded = loadTwice(path);
    QVERIFY2(loaded, qPrintable(loaded.reason));
    QCOMPARE(loaded.image, expected);
}

void TestPictureLoader::jpegScanLimit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("scans");
    QTest::newRow("progressive, as Qt writes it") << progressiveJpeg(10) << 10;
    // This row and the next stand on both sides of the limit: exactly MaxJpegScans must open and
    // one more must be refused.
    QTest::newRow("as many scans as allowed") << progressiveJpeg(MaxJpegScans) << MaxJpegScans;
    QTest::newRow("one scan more") << progressiveJpeg(MaxJpegScans + 1) << MaxJpegScans + 1;
    QTest::newRow("two thousand scans") << progressiveJpeg(2000) << 2000;
    {
        // Scan markers in the payload of an application segment are not scans.
        QByteArray jpeg = progressiveJpeg(10);
        QByteArray payload;
        for (int i = 0; i < 200; ++i)
            payload += QByteArray("\xFF\xDA\x00\x02", 4);
        const QByteArray segment = QByteArray("\xFF\xE9", 2) + char((payload.size() + 2) >> 8)
            + char((payload.size() + 2) & 0xFF) + payload;
        // Position 2 is right behind the two-byte start marker, where a segment may stand.
        jpeg.insert(2, segment);
        QTest::newRow("scan markers inside an application segment") << jpeg << 10;
    }
}

void TestPictureLoader::jpegScanLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, scans);
    const bool opens = scans <= MaxJpegScans;
    // progressiveJpeg() returns nothing when it cannot make the wanted number of scans. Without
    // this check an empty file would be refused and look like a result.
    QVERIFY(!bytes.isEmpty());
    const QString path = m_dir.filePath(QStringLiteral("scans.jpg"));
    QVERIFY(writeBytes(path, bytes));
    const LoadedPicture loaded = loadPicture(path);
    QCOMPARE(bool(loaded), opens);
    if (opens)
        QCOMPARE(loaded.image.size(), QSize(64, 64));
    else // the message counts every scan, not only those read before the refusal
        QVERIFY2(loaded.reason.contains(QStringLiteral("スキャンが多すぎて"))
                     && loaded.reason.contains(QStringLiteral("（%1 個）").arg(scans)),
                 qPrintable(loaded.reason));
}

void TestPictureLoader::tellsBeforeALongDecode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    // How often the loader is to call back before it decodes: not at all for a small picture, once
    // for a large one.
    QTest::addColumn<int>("calls");
    QTest::newRow("32x32 icon") << iconFile({filledIcon(32, 4, 12)}) << "small.ico" << 0;
    QTest::newRow("32x32 bitmap") << bitmap24(patternImage(32, 32)) << "small.bmp" << 0;
    QTest::newRow("1024x1024 bitmap") << bitmap24(filledImage(1024, 1024, rgbColor(1, 2, 3))) << "large.bmp" << 1;
    QTest::newRow("1024x1024 PNG") << encoded(filledImage(1024, 1024, rgbColor(1, 2, 3)), "png") << "large.png" << 1;
    // The missing bytes have to be found before the callback, so no long wait is announced for a
    // file that is then refused.
    QTest::newRow("large but cut short: refused first")
        << bitmap24(filledImage(1024, 1024, rgbColor(1, 2, 3))).chopped(9) << "cut.bmp" << 0;
}

void TestPictureLoader::tellsBeforeALongDecode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(int, calls);
    const QString path = m_dir.filePath(name);
    QVERIFY(writeBytes(path, bytes));
    int told = 0;
    // The result of the load is not looked at; only the number of calls counts, so calling twice
    // for one picture fails as well.
    loadPicture(path, [&] { ++told; });
    QCOMPARE(told, calls);
}

QTEST_GUILESS_MAIN(TestPictureLoader)
#include "tst_pictureloader.moc"
