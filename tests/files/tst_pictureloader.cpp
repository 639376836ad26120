/*
 * Writes picture files into a temporary directory, opens them with loadPicture and checks either
 * the resulting pixels or the reason for refusal. The data functions build the bytes with the
 * fixture builders, with Qt's PNG writer or with Dotwren's own icon encoder, and the matching test
 * runs once per row. Successful loads must yield an opaque RGB32 image in which transparent pixels
 * have become TransparentColor. Refused files must yield a null picture and a message containing
 * the row's Japanese fragment. The rows share one directory, so file names matter.
 */
#include "files/iconfile.h"
#include "files/pictureloader.h"
#include "filefixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

using namespace dotwren;
using namespace fixtures;

namespace {

// The colour expected wherever a source pixel was masked or had alpha below 128.
const QRgb Grey = toQRgb(TransparentColor);

// The result of save is not checked: if Qt cannot write the format, the row's bytes stay
// incomplete and the load fails later.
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
    // ARGB32 keeps the colour of a pixel with alpha 0 as it is set. The red under alpha 0 and 127
    // would show up if the loader merely dropped the alpha channel.
    QImage image(8, 2, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 255));
    image.setPixel(0, 0, qRgba(255, 0, 0, 0));
    image.setPixel(1, 0, qRgba(255, 0, 0, 127));
    image.setPixel(2, 0, qRgba(255, 0, 0, 128));
    image.setPixel(3, 0, qRgba(0, 255, 0, 255));
    return image;
}

// The meaning of value follows bitCount: a palette index for 4 and 8, an ARGB colour for 0, 24 and
// 32. The lambda copies it because the picture outlives this call.
IconPicture filledIcon(int size, int bitCount, quint32 value)
{
    IconPicture p;
    p.width = p.height = size;
    p.bitCount = bitCount;
    p.value = [value](int, int) { return value; };
    return p;
}

} // namespace

class TestPictureLoader : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before the other tests; if it fails, they are not run.
    void initTestCase();

    void readsPictures_data();
    void readsPictures();
    void choosesAnIconImage_data();
    void choosesAnIconImage();
    void refusesBadInput_data();
    void refusesBadInput();
    void refusesAnUnreadableFile();

private:
    // Lives as long as the test object and is removed with its contents when that object is
    // destroyed.
    QTemporaryDir m_dir;
};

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
        // Index 12 is the red expected below. The square covers 8 to 23 in both directions, and
        // the mask is its exact complement.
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
        // The masked columns are black, which differs from Grey, so ignoring the mask would fail
        // the comparison.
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
        // Columns 0 to 15 have alpha 127 and turn grey; from column 16 on alpha is 128 and the
        // green stays, fully opaque. No mask bit is set, so alpha alone decides.
        QImage expected = filledImage(32, 32, rgbColor(0, 255, 0));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 16; ++x)
                expected.setPixel(x, y, Grey);
        QTest::newRow("32-bit icon, alpha below 128 is transparent") << iconFile({p}) << "alpha.ico" << expected;
    }
    {
        // Index 14 is yellow. The size check in readsPictures would fail if the loader scaled
        // icons to 32x32.
        QImage expected = filledImage(16, 16, rgbColor(255, 255, 0));
        QTest::newRow("16x16 icon keeps its size") << iconFile({filledIcon(16, 4, 14)}) << "small.ico" << expected;
    }
    {
        // Of the four alpha steps, 0 and 127 become grey while 128 and 255 keep their colour
        // without any blending.
        QImage expected(8, 2, QImage::Format_RGB32);
        expected.fill(qRgb(10, 20, 30));
        expected.setPixel(0, 0, Grey);
        expected.setPixel(1, 0, Grey);
        expected.setPixel(2, 0, qRgb(255, 0, 0));
        expected.setPixel(3, 0, qRgb(0, 255, 0));
        QTest::newRow("PNG with alpha, through all files") << encoded(alphaSteps(), "png") << "steps.png" << expected;
    }
    QTest::newRow("icon named .bmp: the content decides")
        << iconFile({filledIcon(32, 4, 9)}) << "really-an-icon.bmp" << filledImage(32, 32, rgbColor(0, 0, 255));
    // Ties the reader to the writer: what encodeIcon produces must load back with the same pixels.
    QTest::newRow("icon of Dotwren's own writer")
        << encodeIcon(makeIcon(filledImage(32, 32, rgbColor(128, 0, 128)))) << "own.ico"
        << filledImage(32, 32, rgbColor(128, 0, 128));
}

void TestPictureLoader::readsPictures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QImage, expected);

    const QString path = m_dir.filePath(name);
    QVERIFY(writeBytes(path, bytes));
    const LoadedPicture loaded = loadPicture(path);
    // The loader's reason is printed on failure, which tells why a row was refused.
    QVERIFY2(loaded, qPrintable(loaded.reason));
    QVERIFY(loaded.reason.isEmpty());
    QCOMPARE(loaded.picture.format(), QImage::Format_RGB32);
    QCOMPARE(loaded.picture.size(), expected.size());
    // QImage equality also compares the format, so the expected image is brought to the format
    // already checked above.
    QCOMPARE(loaded.picture, expected.convertToFormat(QImage::Format_RGB32));
}

// Each candidate has its own single colour, so the colour of the loaded picture tells which one
// was chosen.
void TestPictureLoader::choosesAnIconImage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRgb>("colour");

    const auto rgb = [](int i) { return paletteColor(i); };
    // Size goes before depth: the 48x48 image has 32 bits but loses to the 32x32 images, and of
    // those the 8-bit one with index 10 beats the 4-bit one.
    QTest::newRow("32x32 of most colours among other sizes")
        << iconFile({filledIcon(16, 4, 12), filledIcon(32, 4, 9), filledIcon(32, 8, 10), filledIcon(48, 32, qRgb(1, 2, 3))})
        << QSize(32, 32) << rgb(10);
    QTest::newRow("true colour beats 16 colours")
        << iconFile({filledIcon(32, 4, 12), filledIcon(32, 24, qRgb(0, 0, 255))}) << QSize(32, 32) << qRgb(0, 0, 255);
    QTest::newRow("32-bit beats 24-bit")
        << iconFile({filledIcon(32, 24, qRgb(0, 0, 255)), filledIcon(32, 32, qRgba(0, 255, 0, 255))})
        << QSize(32, 32) << qRgb(0, 255, 0);
    QTest::newRow("a tie goes to the first")
        << iconFile({filledIcon(32, 4, 12), filledIcon(32, 4, 9)}) << QSize(32, 32) << rgb(12);
    {
        // A bit count of 0 makes a PNG block, listed in the directory as 32-bit; it stands second,
        // so it can win only by depth and not by order.
        IconPicture png = filledIcon(32, 0, qRgba(255, 0, 255, 255));
        QTest::newRow("PNG image counts as 32-bit")
            << iconFile({filledIcon(32, 8, 11), png}) << QSize(32, 32) << qRgb(255, 0, 255);
    }
    // Without a 32x32 image depth no longer counts: the first image has 8 bits and is taken
    // although the second has 32.
    QTest::newRow("no 32x32: the first")
        << iconFile({filledIcon(48, 8, 13), filledIcon(16, 32, qRgba(1, 2, 3, 255))}) << QSize(48, 48) << rgb(13);
}

void TestPictureLoader::choosesAnIconImage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(QRgb, colour);

    const QString path = m_dir.filePath(QStringLiteral("several.ico"));
    // Every row reuses this name; writeBytes truncates the file left by the row before.
    QVERIFY(writeBytes(path, bytes));
    const LoadedPicture loaded = loadPicture(path);
    QVERIFY2(loaded, qPrintable(loaded.reason));
    QCOMPARE(loaded.picture.size(), size);
    // Pixels of an RGB32 image read back with alpha 255, so the same alpha is forced on the
    // expected colour.
    QCOMPARE(loaded.picture.pixel(0, 0), colour | 0xFF000000u);
    // The opposite corner shows that the image was filled to its last row and column.
    QCOMPARE(loaded.picture.pixel(size.width() - 1, size.height() - 1), colour | 0xFF000000u);
}

// The third column is only a part of the message, so the wording around it may change without
// breaking a row. Damage is made by cutting or patching otherwise valid files, which keeps each
// row to one defect.
void TestPictureLoader::refusesBadInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");

    const QByteArray bmp = bitmap24(patternImage(32, 32));
    const QByteArray ico = iconFile({filledIcon(32, 4, 12)});

    // An empty name and a slash are markers that refusesBadInput turns into special paths; the
    // bytes of these two rows are not written.
    QTest::newRow("missing") << QByteArray() << "" << "見つかりません";
    QTest::newRow("directory named x.ico") << QByteArray() << "/" << "フォルダ";
    QTest::newRow("empty") << QByteArray("") << "empty.ico" << "空";
    QTest::newRow("text, not a picture") << QByteArray("just some words\n") << "words.ico" << "画像のファイルではない";
    // The whole file has 3126 bytes. Half of it keeps the headers and 15 full rows of 96 bytes, so
    // only the pixel data is short.
    QTest::newRow("bitmap cut in half") << bmp.left(bmp.size() / 2) << "half.bmp" << "途中で切れて";
    QTest::newRow("bitmap cut by one byte") << bmp.left(bmp.size() - 1) << "short.bmp" << "途中で切れて";
    QTest::newRow("bitmap headers only") << bmp.left(54) << "headers.bmp" << "途中で切れて";
    QTest::newRow("icon cut in half") << ico.left(ico.size() / 2) << "half.ico" << "途中で切れて";
    // The mask is 32 rows of 4 bytes at the end of the file. Dropping 64 bytes loses 16 of those
    // rows and leaves the colour data complete.
    QTest::newRow("icon without its mask") << ico.left(ico.size() - 64) << "nomask.ico" << "途中で切れて";
    {
        QByteArray bad = bmp;
        // Byte 28 is the low byte of the bitmap's bit count.
        bad[28] = 7; // no such bit count
        QTest::newRow("bitmap with 7 bits per pixel") << bad << "bits.bmp" << "壊れて";
    }
    {
        QByteArray bad = ico;
        // Bytes 4 and 5 hold the entry count. 200 entries would need 3206 bytes with the header,
        // and the file has 766.
        bad[4] = char(200); // 200 entries announced: more than the whole file
        QTest::newRow("icon directory longer than the file") << bad << "count.ico" << "壊れて";
    }
    {
        QByteArray bad = ico;
        // The entry's data offset starts at byte 18. The two patched bytes turn 22 into 0x100F0,
        // which is 65776.
        bad[18] = char(0xF0); // image data far past the end
        bad[20] = 0x01;
        QTest::newRow("icon image beyond the end") << bad << "offset.ico" << "壊れて";
    }
    {
        QByteArray huge = bmp;
        // Width and height start at bytes 18 and 22; 10 27 is 0x2710, or 10000. The file keeps its
        // small size, so the refusal has to name the claimed dimensions, as the expected text
        // shows.
        huge[18] = 0x10; // 10000 x 10000: 400 MB as 32-bit pixels
        huge[19] = 0x27;
        huge[22] = 0x10;
        huge[23] = 0x27;
        QTest::newRow("bitmap claiming 10000x10000") << huge << "huge.bmp" << "大きすぎて開けません（10000 × 10000";
    }
    {
        IconPicture p = filledIcon(4, 24, qRgb(1, 2, 3));
        p.directoryWidth = 0; // width taken from the bitmap header
        // About 2.1 thousand million pixels wide, while the stored rows are those of a 4x4
        // picture. Such a width overflows 32-bit arithmetic once multiplied by the bytes per
        // pixel.
        p.headerWidthOverride = 0x7FFF0000;
        QTest::newRow("icon claiming an absurd width") << iconFile({p}) << "wide.ico" << "大きすぎて開けません";
    }
}

void TestPictureLoader::refusesBadInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, reason);

    QString path;
    if (name.isEmpty()) {
        path = m_dir.filePath(QStringLiteral("not-there.ico"));
    } else if (name == QLatin1String("/")) {
        path = m_dir.filePath(QStringLiteral("x.ico"));
        // Creates a directory where the name suggests an icon, so the loader meets a path that
        // exists but is no file.
        QVERIFY(QDir().mkpath(path));
    } else {
        path = m_dir.filePath(name);
        QVERIFY(writeBytes(path, bytes));
    }
    const LoadedPicture loaded = loadPicture(path);
    QVERIFY(!loaded);
    // A refusal must not hand over a partly read picture along with its reason.
    QVERIFY(loaded.picture.isNull());
    QVERIFY2(loaded.reason.contains(reason), qPrintable(loaded.reason));
}

void TestPictureLoader::refusesAnUnreadableFile()
{
    const QString path = m_dir.filePath(QStringLiteral("locked.bmp"));
    QVERIFY(writeBytes(path, bitmap24(patternImage(4, 4))));
    // An empty set of permissions takes reading away from the owner too.
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    // Tries the file directly, because an account that ignores permissions would load it and the
    // refusal could not be observed.
    QFile probe(path);
    if (probe.open(QIODevice::ReadOnly))
        QSKIP("This user reads files whatever their permissions (root).");
    const LoadedPicture loaded = loadPicture(path);
    QVERIFY(!loaded);
    QVERIFY2(loaded.reason.contains(QStringLiteral("読み込めません")), qPrintable(loaded.reason));
}

// Runs under QCoreApplication; QImage needs no GUI application, so no display is required.
QTEST_GUILESS_MAIN(TestPictureLoader)
#include "tst_pictureloader.moc"
