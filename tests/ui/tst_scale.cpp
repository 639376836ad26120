// Run once per scale factor (QT_SCALE_FACTOR is read at start-up): the canvas
// must stay crisp, every cell and every grid line the same size on screen.

#include "core/brush.h"
#include "ui/applicationsetup.h"
#include "ui/editor.h"
#include "ui/form1.h"
#include "ui/surfaceview.h"

#include <QApplication>
#include <QSet>
#include <QTest>

using namespace dotwren;

class TestScale : public QObject
{
    Q_OBJECT
private slots:
    void canvasGridStaysUniform();
};

void TestScale::canvasGridStaysUniform()
{
    prepareApplication(*qApp);
    Editor editor;
    MainWindow &w = editor.window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const Color red = rgbColor(255, 0, 0), blue = rgbColor(0, 0, 255);
    auto cellColour = [&](int cx, int cy) { return (cx + cy) % 2 ? red : blue; };
    // Shown as it goes, as a drag shows it: many partial repaints, some while
    // the canvas still keeps its drawing as boxes.
    for (int cy = 0; cy < 32; ++cy) {
        for (int cx = 0; cx < 32; ++cx)
            w.state().document().paint(MouseButton::Left, QPointF(12 * cx + 5, 12 * cy + 5), cellColour(cx, cy),
                                       rgbColor(0, 0, 0), BrushSize::Thin);
        QCoreApplication::processEvents();
    }

    const QImage shot = w.PicEdit->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal f = w.PicEdit->devicePixelRatioF();
    QCOMPARE(shot.width(), qRound(388 * f));
    for (int cy = 0; cy < 32; ++cy)
        for (int cx = 0; cx < 32; ++cx)
            QCOMPARE(shot.pixel(qRound((12 * cx + 8) * f), qRound((12 * cy + 8) * f)), toQRgb(cellColour(cx, cy)));

    // Inside the border only the three colours may appear: no smoothing.
    const QSet<QRgb> allowed{toQRgb(red), toQRgb(blue), toQRgb(TransparentColor)};
    const int first = int(std::ceil(2 * f)) + 1, last = int(std::floor(386 * f)) - 2;
    for (int y = first; y <= last; ++y)
        for (int x = first; x <= last; ++x)
            QVERIFY2(allowed.contains(shot.pixel(x, y)), qPrintable(QStringLiteral("(%1,%2)").arg(x).arg(y)));

    // Along one row through the cells: alternate runs of cell colour and grid grey.
    auto runs = [&](auto pixelAt) {
        QList<QPair<QRgb, int>> result;
        for (int i = first; i <= last; ++i) {
            const QRgb c = pixelAt(i);
            if (!result.isEmpty() && result.last().first == c)
                ++result.last().second;
            else
                result.append({c, 1});
        }
        // The runs at both ends may be cut by the border.
        return result.mid(1, result.size() - 2);
    };
    const int through = qRound((12 * 3 + 6 + 2) * f);
    for (const auto &line :
         {runs([&](int x) { return shot.pixel(x, through); }), runs([&](int y) { return shot.pixel(through, y); })}) {
        QVERIFY(line.size() > 50);
        QSet<int> cellWidths, gridWidths;
        for (const auto &run : line)
            (run.first == toQRgb(TransparentColor) ? gridWidths : cellWidths).insert(run.second);
        QCOMPARE(cellWidths.size(), 1);
        QCOMPARE(gridWidths.size(), 1);
        QCOMPARE(*cellWidths.begin() + *gridWidths.begin(), qRound(12 * f));
    }
}

QTEST_MAIN(TestScale)
#include "tst_scale.moc"
