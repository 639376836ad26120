/*
 * Checks the 24-bit bitmap encoder against offsets, sizes and colours worked out here, then the
 * file writer against that encoder and Qt's reader. Header, pixel order and padding are checked on
 * encoded bytes in memory. The file tests place a picture on a Surface, save its raster and
 * compare the file with a fresh encoding of the same raster. Slots ending in _data supply the rows
 * that Qt Test feeds, one at a time, to the slot of the same name. The rows of the surface test
 * depend on their order, since a small save has to follow large ones.
 */
#include "core/surface.h"
#include "formats/bitmap.h"
#include "support/filefixtures.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

using namespace dotwren;
using namespace fixtures;

class TestBitmapFile : public QObject
{
    Q_OBJECT
private slots:
    void headerFields_data();
    void headerFields();
    void smallFileByteForByte();
    void everyPixelAndPadding_data();
    void everyPixelAndPadding();
    void writesTheSurfaceRaster_data();
    void writesTheSurfaceRaster();
    void replacesALargerFile();
};

void TestBitmapFile::headerFields_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("rowSize");
    QTest::addColumn<int>("fileSize");

    // A row takes three bytes a pixel, rounded up to a multiple of four, and the file adds 54
    // bytes of headers. For 15 x 15 that is 45, rounded up to 48, and 54 + 15 * 48 = 774.
    QTest::newRow("32x32, no padding") << QSize(32, 32) << 96 << 3126;
    QTest::newRow("15x15, three padding bytes") << QSize(15, 15) << 48 << 774;
    QTest::newRow("100x80") << QSize(100, 80) << 300 << 24054;
    QTest::newRow("1x1, one padding byte") << QSize(1, 1) << 4 << 58;
    QTest::newRow("2x3, two padding bytes") << QSize(2, 3) << 8 << 78;
    QTest::newRow("16x16, no padding") << QSize(16, 16) << 48 << 822;
}

void TestBitmapFile::headerFields()
{
    QFETCH(QSize, size);
    QFETCH(int, rowSize);
    QFETCH(int, fileSize);

    const QByteArray bmp = encodeBitmap(patternImage(size.width(), size.height()));
    // The length comes first: a failed comparison leaves the slot, so the reads below stay inside
    // the array.
    QCOMPARE(bmp.size(), fileSize);
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    QCOMPARE(le32(bmp, 2), quint32(fileSize));
    QCOMPARE(le16(bmp, 6), quint16(0));
    QCOMPARE(le16(bmp, 8), quint16(0));
    // Pixels start after the 14-byte file header and the 40-byte info header.
    QCOMPARE(le32(bmp, 10), quint32(54));
    QCOMPARE(le32(bmp, 14), quint32(40));
    QCOMPARE(le32(bmp, 18), quint32(size.width()));
    // A positive height means the bottom row is stored first, which the pixel test below relies
    // on.
    QCOMPARE(le32(bmp, 22), quint32(size.height()));
    QCOMPARE(le16(bmp, 26), quint16(1));
    QCOMPARE(le16(bmp, 28), quint16(24));
    QCOMPARE(le32(bmp, 30), quint32(0));
    QCOMPARE(le32(bmp, 34), quint32(rowSize * size.height()));
    // The last four header fields, at 38, 42, 46 and 50: two resolutions and two colour counts,
    // all left at zero.
    for (int at = 38; at < 54; at += 4)
        QCOMPARE(le32(bmp, at), quint32(0));
}

void TestBitmapFile::smallFileByteForByte()
{
    // Two by two is enough to show row order, channel order and padding at once. Each row is 6
    // bytes plus 2 of padding, so the pixels take 16 bytes (0x10) and the file 70 (0x46).
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, toQRgb(rgbColor(255, 0, 0)));
    image.setPixel(1, 0, toQRgb(rgbColor(166, 202, 240)));
    image.setPixel(0, 1, toQRgb(rgbColor(0, 0, 255)));
    image.setPixel(1, 1, toQRgb(TransparentColor));

    // One string for each header field, low byte first, then the rows from the bottom up with each
    // pixel as blue, green, red.
    const QByteArray expected = QByteArray::fromHex("424d"
                                                    "46000000"
                                                    "0000"
                                                    "0000"
                                                    "36000000"
                                                    "28000000"
                                                    "02000000"
                                                    "02000000"
                                                    "0100"
                                                    "1800"
                                                    "00000000"
                                                    "10000000"
                                                    "00000000"
                                                    "00000000"
                                                    "00000000"
                                                    "00000000"
                                                    // bottom row: blue, light grey, two padding bytes
                                                    "ff0000"
                                                    "c0c0c0"
                                                    "0000"
                                                    // top row: red, (166, 202, 240) exact
                                                    "0000ff"
                                                    "f0caa6"
                                                    "0000");
    // Compared as hex so that a failure prints readable digits.
    QCOMPARE(encodeBitmap(image).toHex(), expected.toHex());
}

void TestBitmapFile::everyPixelAndPadding_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("32x32") << QSize(32, 32);
    QTest::newRow("15x15") << QSize(15, 15);
    QTest::newRow("100x80") << QSize(100, 80);
    QTest::newRow("3x7") << QSize(3, 7);
    QTest::newRow("5x2, one pixel past a group of four") << QSize(5, 2);
    // Sixteen pixels at a time where the processor can, then fours, then ones.
    QTest::newRow("17x3, one pixel past a group of sixteen") << QSize(17, 3);
    QTest::newRow("47x2, sixteens, fours and three pixels") << QSize(47, 2);
    // Big enough to be encoded in bands on several threads.
    QTest::newRow("1501x1003, bands and padding") << QSize(1501, 1003);
}

void TestBitmapFile::everyPixelAndPadding()
{
    QFETCH(QSize, size);
    const int w = size.width(), h = size.height();
    const QByteArray bmp = encodeBitmap(patternImage(w, h));
    // Integer division does the rounding: 17 pixels are 51 bytes, and (51 + 3) / 4 * 4 = 52.
    const int row = (3 * w + 3) / 4 * 4;
    for (int y = 0; y < h; ++y) {
        // Picture row h - 1 sits right after the headers and row 0 at the end of the file.
        const int start = 54 + (h - 1 - y) * row;
        for (int x = 0; x < w; ++x) {
            const QRgb p = patternPixel(x, y);
            const int at = start + 3 * x;
            // A plain test, with the message built only on failure, because the largest picture
            // has about 1.5 million pixels.
            if (byteAt(bmp, at) != qBlue(p) || byteAt(bmp, at + 1) != qGreen(p) || byteAt(bmp, at + 2) != qRed(p))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) stored wrongly").arg(x).arg(y)));
        }
        // Runs from the end of the pixels to the end of the row: one byte for width 17, none when
        // the width is a multiple of four.
        for (int at = start + 3 * w; at < start + row; ++at)
            QCOMPARE(byteAt(bmp, at), quint8(0));
    }
}

void TestBitmapFile::writesTheSurfaceRaster_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("32x32") << QSize(32, 32);
    QTest::newRow("100x80 after an open") << QSize(100, 80);
    QTest::newRow("15x15") << QSize(15, 15);
    // Written in pieces of about a megabyte while further rows are encoded.
    QTest::newRow("701x600, two pieces") << QSize(701, 600);
    QTest::newRow("1999x1201, many pieces") << QSize(1999, 1201);
    QTest::newRow("4096x2048, a helper thread encoding ahead") << QSize(4096, 2048);
    // The rows run in this order: the buffers kept from the bigger saves.
    QTest::newRow("31x7, after bigger saves") << QSize(31, 7);
}

void TestBitmapFile::writesTheSurfaceRaster()
{
    QFETCH(QSize, size);
    // The surface starts at 32 x 32 and has to take the size of the picture placed on it, which
    // the size check on the file read back confirms.
    Surface picMonitor(QSize(32, 32), TransparentColor, Surface::Sizing::AutoSize);
    picMonitor.placePicture(patternImage(size.width(), size.height()));
    // An edit made after placing, so the saved raster is more than the placed picture. The point
    // (1, 2) lies inside even the 31 x 7 row.
    picMonitor.setPixel(1, 2, rgbColor(166, 202, 240));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("image.bmp"));
    const WriteOutcome outcome = WriteBitmapFile(picMonitor.raster(), path);
    QVERIFY2(outcome.written, qPrintable(outcome.reason));
    QVERIFY(outcome.reason.isEmpty());

    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("bmp"));
    // QImage equality also compares the pixel format, so the picture read back is brought to RGB32
    // before it is compared with the raster.
    const QImage back = reader.read().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(back.size(), size);
    QCOMPARE(back, picMonitor.raster());
    // Checks the edit by its own value, since the comparison above would also pass if the raster
    // had lost it.
    QCOMPARE(fromQRgb(back.pixel(1, 2)), rgbColor(166, 202, 240));
    // Whether written whole or in pieces, the file holds what the encoder makes.
    QCOMPARE(readBytes(path), encodeBitmap(picMonitor.raster()));
}

void TestBitmapFile::replacesALargerFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.bmp"));
    // The new file is 3126 bytes, so a writer that did not drop the old content would leave
    // thousands of x bytes behind it.
    QVERIFY(writeBytes(path, QByteArray(10000, 'x')));
    Surface picMonitor(QSize(32, 32), TransparentColor, Surface::Sizing::AutoSize);
    QVERIFY(WriteBitmapFile(picMonitor.raster(), path).written);
    QCOMPARE(readBytes(path), encodeBitmap(picMonitor.raster()));
}

QTEST_GUILESS_MAIN(TestBitmapFile)
#include "tst_bitmapfile.moc"
