/*
 * Checks the bundled pictures and cursors on two levels: as Qt decodes them, and as raw bytes of
 * the icon and cursor formats. Helpers in the unnamed namespace load a file, read little-endian
 * fields and classify pixels, and the tests compare the results with fixed values and with each
 * other. The test class holds no data, so each test loads its own pictures and their order does
 * not matter. A slot ending in `_data` supplies rows, and the slot of the matching name runs once
 * per row. The arrow cursor has a relative path, which ties the run to its working directory.
 */
#include "core/color.h"
#include "core/icondirectory.h"
#include "formats/pointerfile.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <optional>

using namespace dotwren;

namespace {

// The prefix `:/` sends these paths to Qt's resource system, so they resolve in any working
// directory.
const QString ProgramIcon = QStringLiteral(":/pictures/program.ico");
const QString ProgramPng = QStringLiteral(":/pictures/program.png");
const QString ThickBrush = QStringLiteral(":/pictures/thickbrush.png");
const QString MouseBody = QStringLiteral(":/pictures/mousebody.png");
const QString Eraser = QStringLiteral(":/pictures/eraser.png");
const QString Face = QStringLiteral(":/pictures/face.png");
const QString Hand = QStringLiteral(":/pictures/hand.cur");

// An unreadable file comes back as an empty array, just like an empty one. Callers notice it by
// the size: programIconFile wants 766 bytes, and readMonoCursor wants an image block that fits.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Reads at any byte offset, aligned or not, but without a range check: the caller must know that
// the whole field lies inside the array.
quint16 u16(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 u32(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
// The signed form is for bitmap width and height, which the format stores as signed numbers.
qint32 i32(const QByteArray &b, int at)
{
    return qFromLittleEndian<qint32>(b.constData() + at);
}

// One common format lets indexed, monochrome and 32-bit pictures be compared pixel by pixel, alpha
// included. A picture that fails to load stays null through the conversion.
QImage argbOf(const QString &path)
{
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

bool isClear(QRgb p)
{
    return qAlpha(p) == 0;
}
// The alpha test matters: a transparent pixel often has colour 0 as well, and it must not count as
// black.
bool isBlack(QRgb p)
{
    return qAlpha(p) == 255 && (p & 0xFFFFFF) == 0;
}

int clearCount(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += isClear(image.pixel(x, y));
    return n;
}

/// Smallest rectangle holding every opaque black pixel inside `region`.
QRect blackBounds(const QImage &image, const QRect &region)
{
    // A default QRect is null and adds nothing to a union, so the first black pixel sets the
    // bounds. If none is found the null rectangle is returned, which equals no expected one.
    QRect bounds;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (isBlack(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

/// One 32 x 32 monochrome image of a cursor file, split into its parts.
struct MonoCursor
{
    QPoint hotSpot;
    quint8 entryColours = 0;
    quint16 bitCount = 0;
    // Counts both bit planes, one stacked on the other, so a cursor 32 rows high has 64 here.
    qint32 dibHeight = 0;
    QByteArray xorBits; // bottom row first, 4 bytes a row
    QByteArray andBits;

    // Rows are stored bottom up and the leftmost pixel is the highest bit of its byte. For x = 10,
    // y = 30 this reads byte (31 - 30) * 4 + 1 = 5 and shifts it by 7 - 2 = 5. Both coordinates
    // must be within 0 to 31.
    bool bit(const QByteArray &bits, int x, int y) const
    {
        const char byte = bits.at((31 - y) * 4 + x / 8);
        return (uchar(byte) >> (7 - x % 8)) & 1;
    }
    bool masked(int x, int y) const { return bit(andBits, x, y); }
    bool white(int x, int y) const { return bit(xorBits, x, y); }
};

// Gives nothing unless the file is a cursor with a single 32 x 32 entry whose data lies inside the
// file. The plane sizes used below hold for that size alone.
std::optional<MonoCursor> readMonoCursor(const QByteArray &b)
{
    const std::optional<IconDirectory> directory = readIconDirectory(b);
    if (!directory || directory->type != IconDirectory::Cursor || directory->entries.size() != 1)
        return std::nullopt;
    const IconDirectoryEntry &entry = directory->entries.first();
    if (entry.width != 32 || entry.height != 32)
        return std::nullopt;
    // The sum is made in 64 bits so that a large offset cannot wrap round and pass. The least size
    // is a 40-byte header, two palette entries of 4 bytes and two planes of 32 * 4 = 128 bytes; it
    // also covers the header fields read below.
    if (qint64(entry.imageOffset) + entry.bytesInRes > b.size() || entry.bytesInRes < 40 + 8 + 256)
        return std::nullopt;
    MonoCursor c;
    c.entryColours = quint8(entry.colourCount);
    c.hotSpot = entry.hotSpot();
    const int dib = int(entry.imageOffset);
    c.dibHeight = i32(b, dib + 8);
    c.bitCount = u16(b, dib + 14);
    // The header begins with its own size, and the 8 bytes after it are the two palette entries.
    // With a 40-byte header at offset 22 the planes start at 22 + 40 + 8 = 70.
    const int bits = dib + int(u32(b, dib)) + 8;
    c.xorBits = b.mid(bits, 128);
    c.andBits = b.mid(bits + 128, 128);
    return c;
}

} // namespace

// Qt Test finds the private slots through the meta-object, so a test runs once it is declared
// here, with no other list to extend.
class TestPictures : public QObject
{
    Q_OBJECT
private slots:
    void readsAtItsSize_data();
    void readsAtItsSize();
    void transparentPixels_data();
    void transparentPixels();
    void corners_data();
    void corners();
    void colourTables_data();
    void colourTables();
    void lettering_data();
    void lettering();
    void eraserFaceIsTheTransparentColour();
    void programIconFile();
    void programPngMatchesTheIcon();
    void cursorFiles_data();
    void cursorFiles();
    void handPointsUpFromItsCuff();
    void pointerFileIsWhereTheProgramLooks();
};

void TestPictures::readsAtItsSize_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");

    QTest::newRow("program icon") << ProgramIcon << QByteArray("ico") << QSize(32, 32);
    QTest::newRow("program png") << ProgramPng << QByteArray("png") << QSize(32, 32);
    QTest::newRow("thick brush") << ThickBrush << QByteArray("png") << QSize(16, 16);
    QTest::newRow("mouse body") << MouseBody << QByteArray("png") << QSize(40, 49);
    QTest::newRow("eraser") << Eraser << QByteArray("png") << QSize(50, 20);
    QTest::newRow("face") << Face << QByteArray("png") << QSize(32, 32);
    QTest::newRow("hand") << Hand << QByteArray("cur") << QSize(32, 32);
    // This one is read from disk, not from the resources.
    QTest::newRow("arrow") << QStringLiteral("private/Lgbarrow.cur") << QByteArray("cur") << QSize(32, 32);
}

void TestPictures::readsAtItsSize()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);

    QImageReader reader(path, format);
    QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
    // Icon and cursor files can hold several images. A second size added to one of them would fail
    // here.
    QCOMPARE(reader.imageCount(), 1);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), size);
}

void TestPictures::transparentPixels_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("clear");

    // Of 32 * 32 = 1024 pixels 486 are clear, leaving 538 shown. programIconFile reaches the same
    // 486 by counting mask bits in the file.
    QTest::newRow("program icon") << ProgramIcon << 486;
    QTest::newRow("program png") << ProgramPng << 486;
    QTest::newRow("face") << Face << 177;
    // Together with corners(), which finds all four corners clear, this count means that no other
    // pixel of the mouse is clear.
    QTest::newRow("mouse body") << MouseBody << 4;
    QTest::newRow("eraser") << Eraser << 0;
}

void TestPictures::transparentPixels()
{
    QFETCH(QString, path);
    QFETCH(int, clear);

    const QImage image = argbOf(path);
    QVERIFY(!image.isNull());
    // Only alpha 0 enters this count, so a half-blended pixel would go unnoticed without the loop
    // that follows.
    QCOMPARE(clearCount(image), clear);
    // Each pixel is either shown or not; nothing is blended at the edges.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(image.pixel(x, y));
            QVERIFY2(a == 0 || a == 255, qPrintable(QStringLiteral("alpha %1 at (%2, %3)").arg(a).arg(x).arg(y)));
        }
}

void TestPictures::corners_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("topLeft");
    QTest::addColumn<bool>("topRight");
    QTest::addColumn<bool>("bottomLeft");
    QTest::addColumn<bool>("bottomRight");

    // true: the corner is transparent.
    QTest::newRow("program icon, cord to two corners") << ProgramIcon << true << false << false << true;
    QTest::newRow("thick brush, handle to the top right") << ThickBrush << true << false << true << true;
    QTest::newRow("mouse body") << MouseBody << true << true << true << true;
    QTest::newRow("eraser") << Eraser << false << false << false << false;
    QTest::newRow("face") << Face << true << true << true << true;
}

void TestPictures::corners()
{
    QFETCH(QString, path);
    QFETCH(bool, topLeft);
    QFETCH(bool, topRight);
    QFETCH(bool, bottomLeft);
    QFETCH(bool, bottomRight);

    const QImage image = argbOf(path);
    // The last column and row are one less than the size; for the 40 x 49 mouse that is (39, 48).
    const int r = image.width() - 1;
    const int b = image.height() - 1;
    QCOMPARE(isClear(image.pixel(0, 0)), topLeft);
    QCOMPARE(isClear(image.pixel(r, 0)), topRight);
    QCOMPARE(isClear(image.pixel(0, b)), bottomLeft);
    QCOMPARE(isClear(image.pixel(r, b)), bottomRight);
}

void TestPictures::colourTables_data()
{
    QTest::addColumn<QString>("path");
    // Both limits are inclusive, so equal ones demand an exact table size.
    QTest::addColumn<int>("minEntries");
    QTest::addColumn<int>("maxEntries");
    QTest::addColumn<int>("usedEntries"); // -1: any
    QTest::addColumn<bool>("greys");
    QTest::addColumn<bool>("hasClearEntry");
    QTest::addColumn<QRgb>("clearEntry");

    QTest::newRow("thick brush") << ThickBrush << 2 << 64 << -1 << false << true << qRgb(190, 191, 189);
    QTest::newRow("mouse body") << MouseBody << 16 << 16 << -1 << true << true << qRgb(255, 255, 255);
    // Without a clear entry the last column is not compared, so its value has no effect.
    QTest::newRow("eraser") << Eraser << 16 << 16 << -1 << true << false << QRgb(0);
    // The table has 8 colours but the pixels use 6 of them, so dropping unused entries from the
    // file would break this row.
    QTest::newRow("face") << Face << 8 << 8 << 6 << false << true << qRgb(192, 192, 192);
}

void TestPictures::colourTables()
{
    QFETCH(QString, path);
    QFETCH(int, minEntries);
    QFETCH(int, maxEntries);
    QFETCH(int, usedEntries);
    QFETCH(bool, greys);
    QFETCH(bool, hasClearEntry);
    QFETCH(QRgb, clearEntry);

    // Loaded without argbOf, because the conversion to 32 bits would discard the colour table
    // under test.
    const QImage image(path);
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    const QList<QRgb> table = image.colorTable();
    QVERIFY2(table.size() >= minEntries && table.size() <= maxEntries, qPrintable(QString::number(table.size())));

    // Gathers the colours of the transparent entries with their alpha set to 255, since qRgb()
    // yields opaque values. So 0x00C0C0C0 becomes 0xFFC0C0C0, which equals qRgb(192, 192, 192).
    QList<QRgb> clear;
    for (QRgb c : table) {
        if (qAlpha(c) == 0)
            clear << (c | 0xFF000000u);
        else
            QCOMPARE(qAlpha(c), 255);
        // Applies to the transparent entry too; the mouse's is white, which passes as a grey.
        if (greys)
            QVERIFY(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c));
    }
    // Comparing whole lists also demands that there is exactly one transparent entry: a second,
    // even of the same colour, fails.
    if (hasClearEntry)
        QCOMPARE(clear, QList<QRgb>{clearEntry});
    else
        QVERIFY(clear.isEmpty());

    if (usedEntries >= 0) {
        // One flag per table entry, set when a pixel refers to it. Two entries of equal colour
        // therefore count separately.
        QList<bool> used(table.size(), false);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                used[image.pixelIndex(x, y)] = true;
        QCOMPARE(int(std::count(used.cbegin(), used.cend(), true)), usedEntries);
    }
}

void TestPictures::lettering_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QRect>("black");

    // Both words stay clear of the borders and, for the mouse, of the swatches over rows 0 to 19.
    QTest::newRow("mouse") << MouseBody << QRect(0, 0, 40, 49) << QRect(QPoint(2, 38), QPoint(36, 42));
    QTest::newRow("Erazer") << Eraser << QRect(0, 0, 50, 20) << QRect(QPoint(12, 6), QPoint(45, 12));
    // Above the lower-case letters only the capital E reaches.
    QTest::newRow("E above x-height") << Eraser << QRect(0, 0, 50, 8) << QRect(QPoint(12, 6), QPoint(16, 7));
}

void TestPictures::lettering()
{
    QFETCH(QString, path);
    QFETCH(QRect, region);
    QFETCH(QRect, black);

    QCOMPARE(blackBounds(argbOf(path), region), black);
}

void TestPictures::eraserFaceIsTheTransparentColour()
{
    // The face is opaque in the picture, yet painted in the colour that the program calls
    // TransparentColor.
    const QImage image = argbOf(Eraser);
    // The face right of the end cap and inside the raised edges.
    int face = 0;
    for (int y = 2; y <= 17; ++y)
        for (int x = 10; x <= 47; ++x) {
            const QRgb p = image.pixel(x, y);
            // Black pixels are the lettering on the face, so they are left out of the colour
            // check.
            if (isBlack(p))
                continue;
            QCOMPARE(qAlpha(p), 255);
            QCOMPARE(fromQRgb(p), TransparentColor);
            ++face;
        }
    // The area is 16 rows by 38 columns, 608 pixels, and more than 304 of them must be face.
    // Otherwise a mostly black picture could pass by having its pixels skipped.
    QVERIFY(face > 16 * 38 / 2);
    // The end cap is darker than the face it ends.
    for (int y = 1; y <= 17; ++y)
        for (int x = 1; x <= 8; ++x)
            QVERIFY(qGray(image.pixel(x, y)) < 192);
}

// Walks the file by fixed offsets: 6 bytes of directory header, a 16-byte entry, a bitmap header
// of 40 at 22, the palette of 64 at 62, colour rows of 512 at 126 and the mask of 128 at 638,
// which ends at 766.
void TestPictures::programIconFile()
{
    const QByteArray b = bytesOf(ProgramIcon);
    // Must come first: a mismatch leaves the test, so the reads below stay inside the array.
    QCOMPARE(b.size(), 766);

    QCOMPARE(u16(b, 0), 0);
    QCOMPARE(u16(b, 2), 1);
    QCOMPARE(u16(b, 4), 1);
    QCOMPARE(quint8(b[6]), 32);
    QCOMPARE(quint8(b[7]), 32);
    QCOMPARE(quint8(b[8]), 16);
    QCOMPARE(u16(b, 10), 1);
    QCOMPARE(u16(b, 12), 4);
    // The image block is the rest of the file after the directory: 766 - 22 = 744 bytes, starting
    // at offset 22.
    QCOMPARE(u32(b, 14), 744u);
    QCOMPARE(u32(b, 18), 22u);
    QCOMPARE(u32(b, 22), 40u);
    QCOMPARE(i32(b, 26), 32);
    // Twice the visible height, because the colour rows and the mask rows are counted together.
    QCOMPARE(i32(b, 30), 64);
    QCOMPARE(u16(b, 34), 1);
    QCOMPARE(u16(b, 36), 4);
    QCOMPARE(u32(b, 38), 0u);
    // Colour and mask bytes together: 512 + 128.
    QCOMPARE(u32(b, 42), 640u);

    for (int i = 0; i < 16; ++i) {
        const int at = 62 + 4 * i;
        // Palette entries are stored as blue, green, red and a zero byte, hence the reversed
        // offsets.
        const Color c = rgbColor(quint8(b[at + 2]), quint8(b[at + 1]), quint8(b[at]));
        QCOMPARE(c, StandardColors[i]);
        QCOMPARE(quint8(b[at + 3]), 0);
    }

    // Every masked pixel has colour index 0, so none inverts the desktop; every
    // shown pixel reads back as the standard colour of its index.
    const QImage image = argbOf(ProgramIcon);
    int masked = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Both planes store the bottom row first, so y = 31 on screen is row 0 in the file.
            const int row = 31 - y;
            const bool mask = (quint8(b[638 + row * 4 + x / 8]) >> (7 - x % 8)) & 1;
            // Each byte holds two pixels, the left one in the high half. For x = 5, y = 31 this is
            // byte 126 + 2 = 128, and the odd x takes its low half.
            const quint8 pair = quint8(b[126 + row * 16 + x / 2]);
            const int index = x % 2 ? pair & 0x0F : pair >> 4;
            if (mask) {
                ++masked;
                QCOMPARE(index, 0);
                QVERIFY(isClear(image.pixel(x, y)));
            } else {
                QCOMPARE(qAlpha(image.pixel(x, y)), 255);
                QCOMPARE(fromQRgb(image.pixel(x, y)), StandardColors[index]);
            }
        }
    QCOMPARE(masked, 486);
}

void TestPictures::programPngMatchesTheIcon()
{
    const QImage icon = argbOf(ProgramIcon);
    const QImage png = argbOf(ProgramPng);
    // Equal sizes are settled first, since the loop uses the icon's coordinates in both images.
    QCOMPARE(png.size(), icon.size());
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb a = icon.pixel(x, y);
            const QRgb p = png.pixel(x, y);
            QCOMPARE(qAlpha(p), qAlpha(a));
            // The colour of a transparent pixel is not seen and may differ between the two files,
            // so it is not compared.
            if (qAlpha(a))
                QCOMPARE(p, a);
        }
}

void TestPictures::cursorFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QPoint>("hotSpot");

    QTest::newRow("hand") << Hand << QPoint(13, 9);
    QTest::newRow("arrow") << QStringLiteral("private/Lgbarrow.cur") << QPoint(0, 0);
}

void TestPictures::cursorFiles()
{
    QFETCH(QString, path);
    QFETCH(QPoint, hotSpot);

    const auto cursor = readMonoCursor(bytesOf(path));
    // Has to precede the uses of `cursor->`, as an empty optional must not be dereferenced.
    QVERIFY(cursor);
    QCOMPARE(cursor->hotSpot, hotSpot);
    QCOMPARE(cursor->entryColours, 2);
    QCOMPARE(cursor->bitCount, 1);
    QCOMPARE(cursor->dibHeight, 64);

    // From here Qt's reading of the same file is held against the raw planes.
    const QImage image = argbOf(path);
    QCOMPARE(image.size(), QSize(32, 32));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // A masked white bit would invert the screen, which Qt shows as clear.
            if (cursor->masked(x, y))
                QVERIFY2(!cursor->white(x, y), qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
            const QRgb p = image.pixel(x, y);
            QCOMPARE(isClear(p), cursor->masked(x, y));
            if (!isClear(p))
                QCOMPARE(p, cursor->white(x, y) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        }

    // The hot spot is on the pointer, at its topmost row.
    QVERIFY(!isClear(image.pixel(hotSpot)));
    // For the arrow the hot spot is in row 0 and this loop has nothing to do; for the hand it
    // covers rows 0 to 8.
    for (int y = 0; y < hotSpot.y(); ++y)
        for (int x = 0; x < 32; ++x)
            QVERIFY(isClear(image.pixel(x, y)));
}

void TestPictures::handPointsUpFromItsCuff()
{
    const QImage image = argbOf(Hand);
    // Lists the columns of the pixels shown in row y, in ascending order, which lets first() and
    // last() serve as the edges of the shape.
    auto shownIn = [&](int y) {
        QList<int> xs;
        for (int x = 0; x < 32; ++x)
            if (!isClear(image.pixel(x, y)))
                xs << x;
        return xs;
    };

    // The fingertip: the top row of the hand is columns 12 and 13 of row 9.
    QCOMPARE(shownIn(9), (QList<int>{12, 13}));

    // The cuff: the three lowest rows of the pointer, solid black, 13 pixels wide.
    int bottom = 31;
    // Climbs from the last row to the lowest one with a shown pixel; an entirely clear image ends
    // at -1.
    while (bottom >= 0 && shownIn(bottom).isEmpty())
        --bottom;
    // The wrist row read below is bottom - 3, so 12 keeps it at row 9, the fingertip, or lower.
    QVERIFY(bottom >= 12);
    const QList<int> cuff = shownIn(bottom);
    QCOMPARE(cuff.size(), 13);
    // Thirteen distinct ascending columns that span 12 have no gap between them.
    QCOMPARE(cuff.last() - cuff.first(), 12);
    for (int y = bottom - 2; y <= bottom; ++y) {
        QCOMPARE(shownIn(y), cuff);
        for (int x : cuff)
            QVERIFY(isBlack(image.pixel(x, y)));
    }
    // Right above the cuff the hand is white inside its outline.
    const QList<int> wrist = shownIn(bottom - 3);
    // At least three pixels are needed for one to lie between the two outline pixels.
    QVERIFY(wrist.size() > 2);
    QVERIFY(isBlack(image.pixel(wrist.first(), bottom - 3)));
    QCOMPARE(image.pixel(wrist.first() + 1, bottom - 3), qRgb(255, 255, 255));
}

void TestPictures::pointerFileIsWhereTheProgramLooks()
{
    // The working directory is the repository root, as it is for a user who
    // starts the program from there.
    const auto picture = readCursorFile(pointerFilePath());
    QVERIFY(picture);
    QCOMPARE(picture->image.size(), QSize(32, 32));
    QCOMPARE(picture->hotSpot, QPoint(0, 0));

    // The hand goes through the program's own reader here and must give the hot spot that
    // cursorFiles() finds in the raw bytes.
    const auto hand = readCursorFile(Hand);
    QVERIFY(hand);
    QCOMPARE(hand->hotSpot, QPoint(13, 9));
}

// QImage works without a GUI application object, so the tests need no display.
QTEST_GUILESS_MAIN(TestPictures)
#include "tst_pictures.moc"
