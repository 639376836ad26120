#include "core/surface.h"

#include <QTest>

using namespace dotwren;

class TestSurface : public QObject
{
    Q_OBJECT
private slots:
    void freshSurfaceReadsBackColour();
};

void TestSurface::freshSurfaceReadsBackColour()
{
    Surface s(QSize(32, 32), TransparentColor, Surface::Sizing::AutoSize);
    QCOMPARE(s.readPixel(0, 0), TransparentColor);
    QCOMPARE(s.readPixel(31, 31), TransparentColor);
    QCOMPARE(s.readPixel(32, 0), NoColor);
}

QTEST_GUILESS_MAIN(TestSurface)
#include "tst_surface.moc"
