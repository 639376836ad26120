/*
 * Checks the 766-byte icon that the writer makes of a picture, both as raw bytes and as readers
 * see it. Test pictures go through makeIcon, which reduces them to a 32 x 32 grid of colour
 * indexes and transparency flags, and encodeIcon, which turns that grid into bytes. Two helpers
 * look up a pixel's index and mask bit at fixed offsets, so a shifted or flipped layout shows
 * without a reader. Other tests go through WriteIconFile and Qt's reader, loadPicture or the
 * separate steps of the icon reader. The test object holds no state, so no test depends on
 * another.
 */
#include "formats/icon.h"
#include "formats/pictureloader.h"
#include "support/filefixtures.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

using namespace dotwren;
using namespace fixtures;

namespace {

// Everything before the colour bits, as the format lays it out.
const QByteArray IconHeader = QByteArray::fromHex(
    // ICONDIR
    "0000"
    "0100"
    "0100"
    // ICONDIRENTRY: 32 x 32, 16 colours, 1 plane, 4 bits, 744 bytes at 22
    "20"
    "20"
    "10"
    "00"
    "0100"
    "0400"
    "e8020000"
    "16000000"
    // BITMAPINFOHEADER: 40, 32 x 64, 1 plane, 4 bits, none, 640 bytes
    "28000000"
    "20000000"
    "40000000"
    "0100"
    "0400"
    "00000000"
    "80020000"
    "00000000"
    "00000000"
    "00000000"
    "00000000"
    // colour table, blue green red 0
    "00000000"
    "80000000"
    "00800000"
    "80800000"
    "00008000"
    "80008000"
    "00808000"
    "c0c0c000"
    "80808000"
    "ff000000"
    "00ff0000"
    "ffff0000"
    "0000ff00"
    "ff00ff00"
    "00ffff00"
    "ffffff00");

// The headers and the colour table take 6 + 16 + 40 + 64 = 126 bytes. The colour bits are 32 rows
// of 16 bytes, so the mask starts at 126 + 512 = 638.
constexpr int ColourBits = 126;
constexpr int MaskBits = 638;

// Rows are stored bottom-up, two pixels to a byte with the even column in the high half. Pixel (0,
// 0) is therefore the high half of byte 126 + 31 * 16 = 622.
int indexInFile(const QByteArray &ico, int x, int y)
{
    const quint8 b = byteAt(ico, ColourBits + (31 - y) * 16 + x / 2);
    return x % 2 ? b & 0x0F : b >> 4;
}

// A set bit means transparent. The leftmost pixel of a byte is its highest bit, and a row takes 4
// bytes: pixel (9, 31) is bit 0x40 of byte 638 + 0 + 1 = 639.
bool maskedInFile(const QByteArray &ico, int x, int y)
{
    return byteAt(ico, MaskBits + (31 - y) * 4 + x / 8) & (0x80 >> (x % 8));
}

// The fill is the colour that stands for transparency, so a pixel becomes opaque only when a test
// gives it another colour.
QImage blankImage(int w = 32, int h = 32)
{
    return filledImage(w, h, TransparentColor);
}

} // namespace

class TestIconFile : public QObject
{
    Q_OBJECT
private slots:
    void blankIconByteForByte();
    void standardColoursKeepTheirIndex_data();
    void standardColoursKeepTheirIndex();
    void topLeftPixelLocation();
    void nearestStandardColour_data();
    void nearestStandardColour();
    void offColoursStayOpaque_data();
    void offColoursStayOpaque();
    void otherImageSizes_data();
    void otherImageSizes();
    void earlierCallsLeaveNoTrace();
    void qtReadsWhatWeWrite();
    void ourReaderTakesEveryIndexBack();
    void writesExactly766Bytes();
};

void TestIconFile::blankIconByteForByte()
{
    // A transparent pixel has index 0 as well as a set mask bit, hence zeros for all the colour
    // bits and ones for the mask: 126 + 512 + 128 = 766.
    QByteArray expected = IconHeader;
    expected.append(512, '\0');
    expected.append(128, char(0xFF));
    QCOMPARE(expected.size(), IconFileSize);

    const QByteArray ico = encodeIcon(makeIcon(blankImage()));
    QCOMPARE(ico.size(), IconFileSize);
    QCOMPARE(ico.toHex(), expected.toHex());
}

void TestIconFile::standardColoursKeepTheirIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QPoint>("at");
    for (int i = 0; i < 16; ++i) {
        // Index 7 is light grey, the transparent colour itself. A pixel of it is masked and stored
        // as index 0, so it cannot keep its index.
        if (i == 7)
            continue;
        // Alternate odd and even columns so both nibbles of a byte are covered.
        QTest::addRow("colour %d", i) << i << QPoint(2 * i + (i % 2), 31 - i);
    }
}

void TestIconFile::standardColoursKeepTheirIndex()
{
    QFETCH(int, index);
    QFETCH(QPoint, at);
    QImage image = blankImage();
    image.setPixel(at, toQRgb(StandardColors[std::size_t(index)]));
    QCOMPARE(nearestStandardColorIndex(StandardColors[std::size_t(index)]), index);

    const QByteArray ico = encodeIcon(makeIcon(image));
    // Drawing may change only colour and mask bits; the headers and the table stay those of the
    // blank icon.
    QCOMPARE(ico.left(IconHeader.size()).toHex(), IconHeader.toHex());
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The other 1023 pixels are checked too, which catches a write that spills into the
            // neighbour sharing its byte.
            const bool here = QPoint(x, y) == at;
            QCOMPARE(maskedInFile(ico, x, y), !here);
            QCOMPARE(indexInFile(ico, x, y), here ? index : 0);
        }
    }
}

void TestIconFile::topLeftPixelLocation()
{
    QImage image = blankImage();
    image.setPixel(0, 0, toQRgb(rgbColor(255, 0, 0)));
    image.setPixel(1, 0, toQRgb(rgbColor(0, 0, 128)));
    const QByteArray ico = encodeIcon(makeIcon(image));
    QCOMPARE(byteAt(ico, 622), quint8(0xC1)); // red (12) high, navy (1) low
    QCOMPARE(byteAt(ico, 762), quint8(0x3F)); // two opaque pixels at the top bits
    // The last mask byte covers columns 24 to 31 of the top row, all still transparent.
    QCOMPARE(byteAt(ico, 765), quint8(0xFF));
}

void TestIconFile::nearestStandardColour_data()
{
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("index");

    QTest::newRow("palette sky blue to light grey") << 166 << 202 << 240 << 7;
    QTest::newRow("near grey to light grey") << 200 << 200 << 200 << 7;
    QTest::newRow("one below light grey") << 191 << 191 << 191 << 7;
    // Plain squared distance would choose olive here: 127 * 127 = 16129 against 128 * 128 = 16384
    // for red. The row holds the search to a different measure.
    QTest::newRow("orange to red, not olive") << 255 << 128 << 0 << 12;
    // Black and green are both 64 away, so plain distance with the first index winning a tie would
    // give 0.
    QTest::newRow("dark green to green, not black") << 0 << 64 << 0 << 2;
    // By plain squared distance purple is nearer, 53 * 53 + 2 * 2 = 2813 against 75 * 75 + 2 * 2 =
    // 5629 for navy.
    QTest::newRow("indigo to navy") << 75 << 0 << 130 << 1;
    QTest::newRow("almost white") << 250 << 250 << 250 << 15;
    QTest::newRow("almost black") << 1 << 1 << 1 << 0;
    QTest::newRow("almost red") << 254 << 0 << 0 << 12;
    QTest::newRow("dark red to maroon") << 100 << 0 << 0 << 4;
    QTest::newRow("teal-ish to cyan") << 0 << 200 << 200 << 11;
    QTest::newRow("mid grey") << 140 << 140 << 140 << 8;
    QTest::newRow("purple") << 180 << 0 << 180 << 5;
}

void TestIconFile::nearestStandardColour()
{
    QFETCH(int, r);
    QFETCH(int, g);
    QFETCH(int, b);
    QFETCH(int, index);
    QCOMPARE(nearestStandardColorIndex(rgbColor(r, g, b)), index);
}

// Three of these colours are stored as index 7 yet are not exactly light grey. Transparency has to
// be decided from the original colour, before the index is chosen, or they would vanish.
void TestIconFile::offColoursStayOpaque_data()
{
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("index");
    QTest::newRow("(200, 200, 200)") << 200 << 200 << 200 << 7;
    QTest::newRow("(166, 202, 240)") << 166 << 202 << 240 << 7;
    QTest::newRow("(193, 192, 192)") << 193 << 192 << 192 << 7;
    QTest::newRow("(255, 128, 0)") << 255 << 128 << 0 << 12;
}

void TestIconFile::offColoursStayOpaque()
{
    QFETCH(int, r);
    QFETCH(int, g);
    QFETCH(int, b);
    QFETCH(int, index);
    QImage image = blankImage();
    image.setPixel(5, 9, toQRgb(rgbColor(r, g, b)));
    const QByteArray ico = encodeIcon(makeIcon(image));
    QVERIFY(!maskedInFile(ico, 5, 9));
    QCOMPARE(indexInFile(ico, 5, 9), index);
    // The left neighbour shares both the colour byte and the mask byte with the drawn pixel.
    QVERIFY(maskedInFile(ico, 4, 9));
}

void TestIconFile::otherImageSizes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("16x16 opened icon") << QSize(16, 16);
    QTest::newRow("40x40, cut to the top left") << QSize(40, 40);
    QTest::newRow("100x8, wide and low") << QSize(100, 8);
    QTest::newRow("1x1") << QSize(1, 1);
    QTest::newRow("no image at all") << QSize(0, 0);
}

void TestIconFile::otherImageSizes()
{
    QFETCH(QSize, size);
    // Standard colours everywhere, so each pixel's expected index is known.
    QImage image;
    // An empty size leaves the image null, which must give a wholly transparent icon. The indexes
    // otherwise run from 8 to 14 and so avoid 7, which would turn transparent.
    if (!size.isEmpty()) {
        image = QImage(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, toQRgb(StandardColors[std::size_t((x + y) % 7 + 8)]));
    }
    const IndexedIcon icon = makeIcon(image);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool inside = x < size.width() && y < size.height();
            QCOMPARE(icon.isTransparent(x, y), !inside);
            QCOMPARE(icon.indexAt(x, y), inside ? (x + y) % 7 + 8 : 0);
        }
    }
    QCOMPARE(encodeIcon(icon).size(), IconFileSize);
}

void TestIconFile::earlierCallsLeaveNoTrace()
{
    // Encoding the blank picture before and after icons full of colour shows up any pixel data
    // kept from one call to the next.
    const QByteArray blank = encodeIcon(makeIcon(blankImage()));
    for (int i = 0; i < 3; ++i)
        makeIcon(patternImage(32, 32));
    QCOMPARE(encodeIcon(makeIcon(blankImage())), blank);
}

void TestIconFile::qtReadsWhatWeWrite()
{
    QImage image = blankImage();
    for (int i = 0; i < 16; ++i)
        image.setPixel(i, i, toQRgb(StandardColors[std::size_t(i)]));
    // This pixel is rounded to index 7 but stays opaque, unlike the pixel (7, 7) of the diagonal,
    // which is exactly light grey.
    image.setPixel(20, 3, toQRgb(rgbColor(200, 200, 200)));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("round.ico"));
    const WriteOutcome outcome = WriteIconFile(image, path);
    QVERIFY2(outcome.written, qPrintable(outcome.reason));

    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("ico"));
    const QImage back = reader.read().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(back.size(), QSize(32, 32));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb p = back.pixel(x, y);
            if (x == y && x < 16 && x != 7) {
                QCOMPARE(qAlpha(p), 255);
                QCOMPARE(fromQRgb(p), StandardColors[std::size_t(x)]);
            } else if (x == 20 && y == 3) {
                QCOMPARE(qAlpha(p), 255);
                QCOMPARE(fromQRgb(p), TransparentColor);
            } else {
                QCOMPARE(qAlpha(p), 0);
            }
        }
    }

    // Open gives back the very image saved, transparency as TransparentColor.
    QImage expected = image;
    // The rounded pixel comes back as light grey, the same colour as transparency, so a loaded
    // picture no longer tells the two apart.
    expected.setPixel(20, 3, toQRgb(TransparentColor));
    const LoadedPicture loaded = loadPicture(path);
    QVERIFY2(loaded, qPrintable(loaded.reason));
    QCOMPARE(loaded.image, expected);
}

// The writer's directory, colours and mask as the icon reader takes them
// apart, without Qt: every index in every position, and the mask apart from
// light grey, which is opaque.
void TestIconFile::ourReaderTakesEveryIndexBack()
{
    // The grid is filled directly rather than by makeIcon, which allows an opaque index 7: at (7,
    // 0) the index is 7, and 49 % 5 = 4 leaves the pixel unmasked.
    IndexedIcon icon;
    for (int y = 0; y < IndexedIcon::Size; ++y) {
        for (int x = 0; x < IndexedIcon::Size; ++x) {
            const std::size_t at = std::size_t(y * IndexedIcon::Size + x);
            icon.colorIndex[at] = quint8((x + 3 * y) % 16);
            icon.transparent[at] = (x * 7 + y) % 5 == 0;
        }
    }
    const QByteArray bytes = encodeIcon(icon);
    const ByteArraySource source(bytes);
    QString reason;
    const std::optional<IconDirectory> directory = loadIconDirectory(source, reason);
    QVERIFY2(directory, qPrintable(reason));
    const QList<IconEntry> entries = describeIconEntries(*directory, source, reason);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].bitCount, 4);
    const LoadedPicture read = decodeIconEntry(source, entries[0]);
    QVERIFY2(read, qPrintable(read.reason));
    QCOMPARE(read.image.size(), QSize(32, 32));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb p = read.image.pixel(x, y);
            if (icon.isTransparent(x, y)) {
                QCOMPARE(qAlpha(p), 0);
            } else {
                QCOMPARE(qAlpha(p), 255);
                QCOMPARE(fromQRgb(p), StandardColors[std::size_t(icon.indexAt(x, y))]);
            }
        }
    }
}

void TestIconFile::writesExactly766Bytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("named.bmp"));
    // A longer file already has the name, so a writer that did not cut it would leave 5000 bytes.
    // The .bmp ending must not change what is written either.
    QVERIFY(writeBytes(path, QByteArray(5000, 'x')));
    QVERIFY(WriteIconFile(patternImage(50, 50), path).written);
    const QByteArray written = readBytes(path);
    QCOMPARE(written.size(), IconFileSize);
    QCOMPARE(written, encodeIcon(makeIcon(patternImage(50, 50))));
}

// Pictures are handled as QImage only, so no GUI application is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestIconFile)
#include "tst_iconfile.moc"
