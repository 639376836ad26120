#include "core/gradient.h"

#include <QPainter>
#include <QTest>

using namespace dotwren;

namespace {

// The first row of each band, sixteen bands a line, written out rather than
// computed here: the boundary above band j lies j / 256 of the way down and
// takes the row nearest to it; at exactly half a row (band 128 of both, at
// 214.5 and 158.5) the lower one.
// clang-format off
const QList<int> MainWindowBandTops = { // 429 rows
      0,   2,   3,   5,   7,   8,  10,  12,  13,  15,  17,  18,  20,  22,  23,  25,
     27,  28,  30,  32,  34,  35,  37,  39,  40,  42,  44,  45,  47,  49,  50,  52,
     54,  55,  57,  59,  60,  62,  64,  65,  67,  69,  70,  72,  74,  75,  77,  79,
     80,  82,  84,  85,  87,  89,  90,  92,  94,  96,  97,  99, 101, 102, 104, 106,
    107, 109, 111, 112, 114, 116, 117, 119, 121, 122, 124, 126, 127, 129, 131, 132,
    134, 136, 137, 139, 141, 142, 144, 146, 147, 149, 151, 152, 154, 156, 158, 159,
    161, 163, 164, 166, 168, 169, 171, 173, 174, 176, 178, 179, 181, 183, 184, 186,
    188, 189, 191, 193, 194, 196, 198, 199, 201, 203, 204, 206, 208, 209, 211, 213,
    215, 216, 218, 220, 221, 223, 225, 226, 228, 230, 231, 233, 235, 236, 238, 240,
    241, 243, 245, 246, 248, 250, 251, 253, 255, 256, 258, 260, 261, 263, 265, 266,
    268, 270, 271, 273, 275, 277, 278, 280, 282, 283, 285, 287, 288, 290, 292, 293,
    295, 297, 298, 300, 302, 303, 305, 307, 308, 310, 312, 313, 315, 317, 318, 320,
    322, 323, 325, 327, 328, 330, 332, 333, 335, 337, 339, 340, 342, 344, 345, 347,
    349, 350, 352, 354, 355, 357, 359, 360, 362, 364, 365, 367, 369, 370, 372, 374,
    375, 377, 379, 380, 382, 384, 385, 387, 389, 390, 392, 394, 395, 397, 399, 401,
    402, 404, 406, 407, 409, 411, 412, 414, 416, 417, 419, 421, 422, 424, 426, 427,
};
const QList<int> PaletteWindowBandTops = { // 317 rows
      0,   1,   2,   4,   5,   6,   7,   9,  10,  11,  12,  14,  15,  16,  17,  19,
     20,  21,  22,  24,  25,  26,  27,  28,  30,  31,  32,  33,  35,  36,  37,  38,
     40,  41,  42,  43,  45,  46,  47,  48,  50,  51,  52,  53,  54,  56,  57,  58,
     59,  61,  62,  63,  64,  66,  67,  68,  69,  71,  72,  73,  74,  76,  77,  78,
     79,  80,  82,  83,  84,  85,  87,  88,  89,  90,  92,  93,  94,  95,  97,  98,
     99, 100, 102, 103, 104, 105, 106, 108, 109, 110, 111, 113, 114, 115, 116, 118,
    119, 120, 121, 123, 124, 125, 126, 128, 129, 130, 131, 132, 134, 135, 136, 137,
    139, 140, 141, 142, 144, 145, 146, 147, 149, 150, 151, 152, 154, 155, 156, 157,
    159, 160, 161, 162, 163, 165, 166, 167, 168, 170, 171, 172, 173, 175, 176, 177,
    178, 180, 181, 182, 183, 185, 186, 187, 188, 189, 191, 192, 193, 194, 196, 197,
    198, 199, 201, 202, 203, 204, 206, 207, 208, 209, 211, 212, 213, 214, 215, 217,
    218, 219, 220, 222, 223, 224, 225, 227, 228, 229, 230, 232, 233, 234, 235, 237,
    238, 239, 240, 241, 243, 244, 245, 246, 248, 249, 250, 251, 253, 254, 255, 256,
    258, 259, 260, 261, 263, 264, 265, 266, 267, 269, 270, 271, 272, 274, 275, 276,
    277, 279, 280, 281, 282, 284, 285, 286, 287, 289, 290, 291, 292, 293, 295, 296,
    297, 298, 300, 301, 302, 303, 305, 306, 307, 308, 310, 311, 312, 313, 315, 316,
};
// clang-format on

} // namespace

class TestGradient : public QObject
{
    Q_OBJECT
private slots:
    void gradientBands_data();
    void gradientBands();
    void paintedGradientMatchesTheImage_data();
    void paintedGradientMatchesTheImage();
};

void TestGradient::gradientBands_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<int>>("firstRows"); // the band of rows 0, 1, 2 ..., worked out by hand
    QTest::addColumn<QList<int>>("bandTops");
    // 429 / 256 = 1.68 rows a band: the boundaries nearest rows 2, 3, 5, 7.
    QTest::newRow("main window") << QSize(598, 429) << QList<int>{0, 0, 1, 2, 2, 3, 3, 4} << MainWindowBandTops;
    // 317 / 256 = 1.24 rows a band: the boundaries nearest rows 1, 2, 4, 5, 6, 7, 9.
    QTest::newRow("palette window") << QSize(303, 317) << QList<int>{0, 1, 2, 2, 3, 4, 5, 6, 6, 7}
                                    << PaletteWindowBandTops;
}

void TestGradient::gradientBands()
{
    QFETCH(QSize, size);
    QFETCH(QList<int>, firstRows);
    QFETCH(QList<int>, bandTops);
    // Band j in red j, so that every pixel names its band.
    const QImage image = bandGradient(size, [](int j) { return rgbColor(j, 0, 0); });
    QCOMPARE(image.size(), size);
    auto bandAt = [&](int y) {
        for (int x = 1; x < size.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, y))
                return -1; // a row is one band across the whole width
        return qRed(image.pixel(0, y));
    };

    for (int y = 0; y < firstRows.size(); ++y)
        QCOMPARE(bandAt(y), firstRows[y]);
    QCOMPARE(bandAt(size.height() - 1), 255);
    // Top to bottom, each band in turn, none left out.
    for (int y = 1; y < size.height(); ++y) {
        const int step = bandAt(y) - bandAt(y - 1);
        QVERIFY2(step == 0 || step == 1, qPrintable(QStringLiteral("row %1").arg(y)));
    }
    // A band's box reaches from its top boundary to its bottom one, so two
    // neighbours share the row at their boundary: the lower band, painted
    // later, takes it, and the row above stays the upper band's.
    QCOMPARE(bandTops.size(), 256);
    for (int j = 0; j < 256; ++j) {
        QCOMPARE(bandAt(bandTops[j]), j);
        if (j > 0)
            QCOMPARE(bandAt(bandTops[j] - 1), j - 1);
    }
}

void TestGradient::paintedGradientMatchesTheImage_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("dirty");
    QTest::newRow("main window, whole") << QSize(598, 429) << QRect(0, 0, 598, 429);
    QTest::newRow("main window, behind the readout") << QSize(598, 429) << QRect(456, 12, 101, 13);
    QTest::newRow("palette window, one row") << QSize(303, 317) << QRect(0, 200, 303, 1);
    QTest::newRow("palette window, bottom strip") << QSize(303, 317) << QRect(10, 300, 50, 17);
    // Fewer rows than bands: later bands paint over earlier ones.
    QTest::newRow("shorter than 256 rows") << QSize(40, 100) << QRect(0, 0, 40, 100);
    QTest::newRow("shorter than 256 rows, a middle part") << QSize(40, 100) << QRect(5, 33, 7, 20);
}

// Windows paint the gradient band by band instead of keeping its image; the
// pixels must be the image's, inside the repainted part, and nothing outside.
void TestGradient::paintedGradientMatchesTheImage()
{
    QFETCH(QSize, size);
    QFETCH(QRect, dirty);
    auto bandColor = [](int j) { return rgbColor(j, 255 - j, (7 * j) & 255); };
    const QImage expected = bandGradient(size, bandColor);

    const QRgb untouched = qRgb(1, 2, 3);
    QImage painted(size, QImage::Format_RGB32);
    painted.fill(untouched);
    QPainter p(&painted);
    p.setClipRect(dirty); // as Qt clips a widget's painter to its paint event
    paintBandGradient(p, dirty, size, bandColor);
    p.end();
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb want = dirty.contains(x, y) ? expected.pixel(x, y) : untouched;
            if (painted.pixel(x, y) != want)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2)").arg(x).arg(y)));
        }
    }
}

QTEST_GUILESS_MAIN(TestGradient)
#include "tst_gradient.moc"
