#include "core/gradient.h"

#include <QPainter>
#include <QTest>

#include <cmath>

using namespace dotwren;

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
    // 429 / 256 = 1.68 rows a band: the boundaries nearest rows 2, 3, 5, 7.
    QTest::newRow("main window") << QSize(598, 429) << QList<int>{0, 0, 1, 2, 2, 3, 3, 4};
    // 317 / 256 = 1.24 rows a band: the boundaries nearest rows 1, 2, 4, 5, 6, 7, 9.
    QTest::newRow("palette window") << QSize(303, 317) << QList<int>{0, 1, 2, 2, 3, 4, 5, 6, 6, 7};
}

void TestGradient::gradientBands()
{
    QFETCH(QSize, size);
    QFETCH(QList<int>, firstRows);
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
    // A band's box reaches from its top boundary to its bottom one, each at the
    // row nearest to it, so two neighbours share the row at their boundary: the
    // lower band, painted later, takes it, and the row above stays the upper band's.
    for (int j = 1; j < 256; ++j) {
        const int shared = int(std::lround(double(j) * size.height() / 256));
        QCOMPARE(bandAt(shared), j);
        QCOMPARE(bandAt(shared - 1), j - 1);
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
