#include "core/brush.h"
#include "core/editorsurfaces.h"
#include "core/rebuildviews.h"
#include "support/recordingwatcher.h"

#include <QRandomGenerator>
#include <QTest>

using namespace dotwren;

namespace {

QImage randomPicture(QSize size)
{
    QRandomGenerator rng(7);
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, 0xFF000000u | (rng.generate() & 0xFFFFFFu));
    return picture;
}

/// Each canvas square and preview block shows `expected(x, y)`; grid lines stay untouched.
template<typename F>
void verifyViews(const EditorSurfaces &s, F expected)
{
    for (int i = 0; i < 32; ++i) {
        for (int j = 0; j < 32; ++j) {
            const Color c = expected(j, i);
            QCOMPARE(s.PicEdit.readPixel(12 * j + 1, 12 * i + 1), c);
            QCOMPARE(s.PicEdit.readPixel(12 * j + 11, 12 * i + 11), c);
            QCOMPARE(s.PicEdit.readPixel(12 * j, 12 * i + 5), TransparentColor);
            for (int d = 0; d < 4; ++d)
                QCOMPARE(s.PicMon_L.readPixel(2 * j + d % 2, 2 * i + d / 2), c);
        }
    }
}

} // namespace

class TestRebuildViews : public QObject
{
    Q_OBJECT
private slots:
    void viewsFollowTheImage();
    void smallerImageShowsEmptyCells();
    void largerImageShowsItsTopLeft();
    void viewsAreToldOnceOfTheWholeRebuild();
};

void TestRebuildViews::viewsFollowTheImage()
{
    EditorSurfaces s;
    // Painted before: all of it is replaced, even where the picture is back colour.
    paintStep(s, MouseButton::Left, QPointF(30, 30), rgbColor(1, 2, 3), rgbColor(0, 0, 0), BrushSize::Thick);
    QImage picture = randomPicture(QSize(32, 32));
    picture.setPixel(2, 2, toQRgb(TransparentColor));
    s.picMonitor.placePicture(picture);
    RebuildViews(s);
    verifyViews(s, [&](int x, int y) { return fromQRgb(picture.pixel(x, y)); });
    // The preview's 65th column and row repeat image column and row 31.
    QCOMPARE(s.PicMon_L.readPixel(64, 64), fromQRgb(picture.pixel(31, 31)));
    QCOMPARE(s.PicMon_L.readPixel(64, 10), fromQRgb(picture.pixel(31, 5)));
    QCOMPARE(s.PicMon_L.readPixel(10, 64), fromQRgb(picture.pixel(5, 31)));
    // The image itself is not touched.
    QCOMPARE(s.picMonitor.raster().convertToFormat(QImage::Format_RGB32), picture);
}

void TestRebuildViews::smallerImageShowsEmptyCells()
{
    EditorSurfaces s;
    paintStep(s, MouseButton::Left, QPointF(300, 300), rgbColor(9, 9, 9), rgbColor(0, 0, 0), BrushSize::Thin);
    const QImage picture = randomPicture(QSize(16, 16));
    s.picMonitor.placePicture(picture);
    RebuildViews(s);
    verifyViews(s, [&](int x, int y) { return x < 16 && y < 16 ? fromQRgb(picture.pixel(x, y)) : TransparentColor; });
}

void TestRebuildViews::largerImageShowsItsTopLeft()
{
    EditorSurfaces s;
    const QImage picture = randomPicture(QSize(100, 80));
    s.picMonitor.placePicture(picture);
    RebuildViews(s);
    QCOMPARE(s.picMonitor.size(), QSize(100, 80));
    verifyViews(s, [&](int x, int y) { return fromQRgb(picture.pixel(x, y)); });
}

void TestRebuildViews::viewsAreToldOnceOfTheWholeRebuild()
{
    RecordingWatcher canvas, image, preview;
    EditorSurfaces s;
    s.picMonitor.placePicture(randomPicture(QSize(32, 32)));
    s.PicEdit.addWatcher(&canvas);
    s.picMonitor.addWatcher(&image);
    s.PicMon_L.addWatcher(&preview);
    RebuildViews(s);
    // Every cell square, the grid lines left of and above the first excepted;
    // every block, the 65th column and row included.
    QCOMPARE(canvas.changed, QList<QRect>{QRect(1, 1, 383, 383)});
    QCOMPARE(preview.changed, QList<QRect>{QRect(0, 0, 65, 65)});
    QVERIFY(image.changed.isEmpty());
    // Painting afterwards is told cell by cell again.
    paintStep(s, MouseButton::Left, QPointF(5, 5), rgbColor(1, 2, 3), rgbColor(0, 0, 0), BrushSize::Thin);
    QCOMPARE(canvas.changed.size(), 2);
    s.PicEdit.removeWatcher(&canvas);
    s.picMonitor.removeWatcher(&image);
    s.PicMon_L.removeWatcher(&preview);
}

QTEST_GUILESS_MAIN(TestRebuildViews)
#include "tst_rebuildviews.moc"
