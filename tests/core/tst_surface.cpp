/*
 * Checks Surface, a canvas with a back colour, an optional background picture and watchers that
 * are told of changes. It can hold its drawings as a list of boxes or as a raster, and the last
 * tests make the same drawings both ways and compare what is read, given out and painted. The
 * tests before them take single operations and their clipping, pictures, a lack of memory,
 * watchers and batches. AddressSpaceLimit makes large allocations fail for the length of a block.
 * A surface tells its watchers when it goes, so each watcher here is removed first or outlives its
 * surface.
 */
#include "core/surface.h"
#include "support/addressspace.h"
#include "support/recordingwatcher.h"
#include "support/sanitizers.h"

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#ifndef _WIN32
#include <sys/resource.h>
#endif

using namespace dotwren;

namespace {
constexpr Color Black = rgbColor(0, 0, 0);

using sanitizers::AddressSanitizer;

/// Keeps the address space to what the process holds now and `extraMb` more
/// while it lives. Windows has no such limit of a process's own.
class AddressSpaceLimit
{
public:
#ifdef _WIN32
    explicit AddressSpaceLimit(long) {}
    bool isSet() const
    {
        // Tells a test that no limit is in force, so that it can skip itself.
        return false;
    }
#else
    // Lowers the soft limit to the present size and `extraMb` more. With 100000 kB held and 16 MB
    // extra, that is (100000 + 16384) * 1024 bytes.
    explicit AddressSpaceLimit(long extraMb)
    {
        rlimit limit;
        const long size = addressspace::vmSizeKb();
        // Without a size or a limit to start from, `m_before` stays empty: isSet() is false and
        // the destructor changes nothing.
        if (size < 0 || getrlimit(RLIMIT_AS, &limit) != 0)
            return;
        m_before = limit.rlim_cur;
        // Only the soft limit moves. A process without privileges could not raise the hard one
        // again, and the destructor has to undo this.
        limit.rlim_cur = rlim_t(size + extraMb * 1024) * 1024;
        // If the limit was refused there is nothing to restore, so the saved value is dropped and
        // isSet() says false.
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            m_before.reset();
    }
    ~AddressSpaceLimit()
    {
        rlimit limit;
        // The limits are read anew so that the hard one is passed back as it stands, with only the
        // soft one replaced.
        if (m_before && getrlimit(RLIMIT_AS, &limit) == 0) {
            limit.rlim_cur = *m_before;
            setrlimit(RLIMIT_AS, &limit);
        }
    }
    bool isSet() const
    {
        return m_before.has_value();
    }

private:
    // The soft limit to go back to; empty when no limit was set.
    std::optional<rlim_t> m_before;
#endif
};

/// Writes into a log shared with other watchers what it is told and the
/// colour it reads at (0, 0) right then.
struct LoggingWatcher : SurfaceWatcher
{
    LoggingWatcher(QString name, const Surface &surface, QStringList &log)
        : name(std::move(name))
        , surface(surface)
        , log(log)
    {
    }
    void surfaceChanged(const QRect &r) override
    {
        // Where there is no pixel at (0, 0), black is logged instead of reading an empty optional.
        const QColor seen = QColor::fromRgb(toQRgb(surface.readPixel(0, 0).value_or(Color(0))));
        // Gives entries such as "first 2,3 3x1 #ff0000": the name, the corner, the size in pixels
        // and the colour seen.
        log << QStringLiteral("%1 %2,%3 %4x%5 %6")
                   .arg(name)
                   .arg(r.x())
                   .arg(r.y())
                   .arg(r.width())
                   .arg(r.height())
                   .arg(seen.name());
    }
    void surfaceGone(const Surface &s) override
    {
        // The surface can still be read during this call. The dereference needs a pixel at (0, 0),
        // so the surface must not be empty.
        log << QStringLiteral("%1 gone %2").arg(name, QColor::fromRgb(toQRgb(*s.readPixel(0, 0))).name());
    }

    QString name;
    const Surface &surface;
    // One list for several watchers, so that it shows the order in which they were told.
    QStringList &log;
};

// The alpha is neither premultiplied nor constant: it runs from clear to opaque, so a row blended
// twice or put in the wrong place changes the result.
QImage translucentGradient(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // The masks keep each channel within a byte: x = 299 gives red 43, and in row 0 alpha 897 &
    // 255 = 129.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x & 255, y & 255, 77, (x * 3 + y) & 255));
    return image;
}
} // namespace

using Changes = std::function<void(Surface &)>;
// Lets a data row carry a whole function, the drawings to be made, as its value.
Q_DECLARE_METATYPE(Changes)

class TestSurface : public QObject
{
    Q_OBJECT
private slots:
    void standardColors_data();
    void standardColors();
    void freshSurfaceReadsBackColour();
    void fillBox_data();
    void fillBox();
    void fillBoxOfARectangle_data();
    void fillBoxOfARectangle();
    void outlineBoxDrawsOnlyTheBorder();
    void writesOutsideAreClipped();
    void placePicture_data();
    void placePicture();
    void clearKeepsTheBackgroundPicture();
    void tallTranslucentPictureShowsAsPainted_data();
    void tallTranslucentPictureShowsAsPainted();
    void placingWithoutMemoryChangesNothing_data();
    void placingWithoutMemoryChangesNothing();
    void watcherGetsTheTouchedRectangle();
    void watcherIsToldWhenTheSurfaceGoes();
    void severalWatchersAreToldInTurn();
    void batchTellsOnceWhenItEnds_data();
    void batchTellsOnceWhenItEnds();
    void aCopyIsWatchedByNobody();
    void boxesShowAsARasterWould_data();
    void boxesShowAsARasterWould();
    void boxesWithoutMemoryForARasterGoOn();
    void boxesKeepARasterForPartialPaintsBetweenPixels_data();
    void boxesKeepARasterForPartialPaintsBetweenPixels();

private:
    // Takes its data as arguments, so that one data row can be run through it twice.
    void verifyBoxesShowAsARasterWould(const Changes &changes, bool keepsBoxes, bool shownFirst);
};

void TestSurface::standardColors_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<quint32>("stored"); // as &H00BBGGRR
    QTest::addColumn<QColor>("rgb");
    // Blue is in the highest of the three bytes and red in the lowest, so 0x00800000 is the dark
    // blue (0, 0, 128).
    const struct
    {
        quint32 stored;
        QColor rgb;
    } colours[16] = {
        {0x00000000, QColor(0, 0, 0)},       {0x00800000, QColor(0, 0, 128)},     {0x00008000, QColor(0, 128, 0)},
        {0x00808000, QColor(0, 128, 128)},   {0x00000080, QColor(128, 0, 0)},     {0x00800080, QColor(128, 0, 128)},
        {0x00008080, QColor(128, 128, 0)},   {0x00C0C0C0, QColor(192, 192, 192)}, {0x00808080, QColor(128, 128, 128)},
        {0x00FF0000, QColor(0, 0, 255)},     {0x0000FF00, QColor(0, 255, 0)},     {0x00FFFF00, QColor(0, 255, 255)},
        {0x000000FF, QColor(255, 0, 0)},     {0x00FF00FF, QColor(255, 0, 255)},   {0x0000FFFF, QColor(255, 255, 0)},
        {0x00FFFFFF, QColor(255, 255, 255)},
    };
    for (int i = 0; i < 16; ++i)
        QTest::addRow("%d", i) << i << colours[i].stored << colours[i].rgb;
}

void TestSurface::standardColors()
{
    QFETCH(int, index);
    QFETCH(quint32, stored);
    QFETCH(QColor, rgb);
    const Color c = StandardColors[std::size_t(index)];
    QCOMPARE(c.bbggrr(), stored);
    QCOMPARE(c, Color(stored));
    // The colour goes to QRgb here and back in the next line, so the exchange of red and blue is
    // checked in both directions.
    QCOMPARE(QColor::fromRgb(toQRgb(c)), rgb);
    QCOMPARE(fromQRgb(rgb.rgb()), c);
}

void TestSurface::freshSurfaceReadsBackColour()
{
    Surface s(QSize(32, 32), TransparentColor, Surface::Sizing::AutoSize);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            QCOMPARE(s.readPixel(x, y), TransparentColor);
    // Columns end at 31. A read outside gives nothing, not the back colour.
    QCOMPARE(s.readPixel(32, 0), std::nullopt);
    QCOMPARE(s.readPixel(0, 32), std::nullopt);
    QCOMPARE(s.readPixel(-1, 0), std::nullopt);
}

// Counts through readPixel, so it sees what a caller sees, however the surface holds its drawings.
static int countColour(const Surface &s, Color c)
{
    int n = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            n += s.readPixel(x, y) == c;
    return n;
}

void TestSurface::fillBox_data()
{
    QTest::addColumn<int>("x1");
    QTest::addColumn<int>("y1");
    QTest::addColumn<int>("x2");
    QTest::addColumn<int>("y2");
    QTest::addColumn<int>("expectedCount");
    // A box from corner (2, 3) with extents (2, 2) ends at (4, 5): 3 by 3 pixels.
    QTest::newRow("corner and extents") << 2 << 3 << 2 + 2 << 3 + 2 << 9;
    QTest::newRow("single pixel") << 5 << 5 << 5 << 5 << 1;
    // The corners may come in either order: columns 8 to 10 and rows 7 to 10 are 3 by 4 pixels.
    QTest::newRow("reversed corners") << 10 << 10 << 8 << 7 << 3 * 4;
    // Only 30 and 31 are left in each direction, 2 by 2 pixels.
    QTest::newRow("clipped at the right and bottom") << 30 << 30 << 40 << 40 << 4;
    // Columns 0 and 1 of a single row are left.
    QTest::newRow("clipped at the left") << -5 << 0 << 1 << 0 << 2;
    QTest::newRow("entirely outside") << 40 << 40 << 50 << 50 << 0;
}

void TestSurface::fillBox()
{
    QFETCH(int, x1);
    QFETCH(int, y1);
    QFETCH(int, x2);
    QFETCH(int, y2);
    QFETCH(int, expectedCount);
    Surface s(QSize(32, 32), TransparentColor);
    const Color red = rgbColor(255, 0, 0);
    s.fillBox(x1, y1, x2, y2, red);
    QCOMPARE(countColour(s, red), expectedCount);
}

void TestSurface::fillBoxOfARectangle_data()
{
    QTest::addColumn<QRect>("box");
    QTest::addColumn<int>("expectedCount");
    // A QRect counts its width and height in pixels, unlike the two corners.
    QTest::newRow("one cell's square") << QRect(13, 13, 11, 11) << 121;
    QTest::newRow("single pixel") << QRect(5, 5, 1, 1) << 1;
    // Such a QRect has its right and bottom at 4. Taken as reversed corners, (5, 5) and (4, 4), it
    // would paint 2 by 2 pixels, so an empty rectangle must not be treated that way.
    QTest::newRow("empty") << QRect(5, 5, 0, 0) << 0;
    QTest::newRow("no width") << QRect(5, 5, 0, 3) << 0;
    QTest::newRow("no height") << QRect(5, 5, 3, 0) << 0;
    QTest::newRow("negative extents") << QRect(5, 5, -2, -2) << 0;
    QTest::newRow("clipped at the right and bottom") << QRect(30, 30, 5, 5) << 4;
}

void TestSurface::fillBoxOfARectangle()
{
    QFETCH(QRect, box);
    QFETCH(int, expectedCount);
    Surface s(QSize(32, 32), TransparentColor);
    RecordingWatcher watcher;
    s.addWatcher(&watcher);
    const Color red = rgbColor(255, 0, 0);
    s.fillBox(box, red);
    s.removeWatcher(&watcher);
    QCOMPARE(countColour(s, red), expectedCount);
    // Nothing painted, nothing to repaint.
    QCOMPARE(watcher.changed.isEmpty(), expectedCount == 0);
}

void TestSurface::outlineBoxDrawsOnlyTheBorder()
{
    Surface s(QSize(20, 20), TransparentColor);
    s.outlineBox(2, 2, 6, 5, Black);
    // Columns 2 to 6 make two rows of five, and rows 3 and 4 add two pixels each: 14.
    QCOMPARE(countColour(s, Black), 2 * 5 + 2 * 2);
    QCOMPARE(s.readPixel(2, 2), Black);
    QCOMPARE(s.readPixel(6, 5), Black);
    QCOMPARE(s.readPixel(4, 3), TransparentColor);
}

void TestSurface::writesOutsideAreClipped()
{
    Surface s(QSize(32, 32), TransparentColor);
    s.setPixel(32, 0, Black);
    s.setPixel(0, -1, Black);
    s.setPixel(-1, -1, Black);
    // Counting all 1024 pixels also catches a write that wrapped round: by plain index arithmetic
    // (32, 0) would be (0, 1).
    QCOMPARE(countColour(s, TransparentColor), 32 * 32);
    s.setPixel(31, 31, Black);
    QCOMPARE(s.readPixel(31, 31), Black);
}

void TestSurface::placePicture_data()
{
    QTest::addColumn<bool>("autoSize");
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<QSize>("expectedSize");
    QTest::newRow("auto-size grows") << true << QSize(100, 80) << QSize(100, 80);
    QTest::newRow("auto-size shrinks") << true << QSize(16, 16) << QSize(16, 16);
    QTest::newRow("empty picture keeps the size") << true << QSize() << QSize(32, 32);
    QTest::newRow("fixed surface keeps its size") << false << QSize(100, 80) << QSize(32, 32);
}

void TestSurface::placePicture()
{
    QFETCH(bool, autoSize);
    QFETCH(QSize, pictureSize);
    QFETCH(QSize, expectedSize);
    Surface s(QSize(32, 32), TransparentColor, autoSize ? Surface::Sizing::AutoSize : Surface::Sizing::Fixed);
    s.setPixel(3, 3, Black); // a drawing that placing a picture removes
    QImage picture;
    // QSize() is invalid, which leaves `picture` null: the case of placing no picture.
    if (pictureSize.isValid()) {
        picture = QImage(pictureSize, QImage::Format_ARGB32);
        // qRgb sets alpha to 255, so the picture is opaque except for the one pixel cleared below.
        picture.fill(qRgb(255, 0, 0));
        picture.setPixel(1, 1, qRgba(0, 0, 0, 0)); // transparent: shows the back colour
    }
    s.placePicture(picture);
    QCOMPARE(s.size(), expectedSize);
    QCOMPARE(s.raster().size(), expectedSize);
    if (picture.isNull()) {
        // The drawing is gone although no picture took its place.
        QCOMPARE(s.readPixel(3, 3), TransparentColor);
        return;
    }
    QCOMPARE(s.readPixel(0, 0), rgbColor(255, 0, 0));
    QCOMPARE(s.readPixel(1, 1), TransparentColor);
    QCOMPARE(s.readPixel(3, 3), rgbColor(255, 0, 0));
    // The first column past the new edge, whether the surface grew, shrank or kept its size.
    QCOMPARE(s.readPixel(expectedSize.width(), 0), std::nullopt);
}

void TestSurface::clearKeepsTheBackgroundPicture()
{
    Surface s(QSize(8, 8), TransparentColor, Surface::Sizing::AutoSize);
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 255));
    s.placePicture(picture);
    s.setPixel(0, 0, Black);
    s.clear();
    // The pixel was black a moment ago: the clear took the drawing and brought the picture back.
    QCOMPARE(s.readPixel(0, 0), rgbColor(0, 0, 255));
    s.placePicture(QImage()); // removes the picture, keeps the size
    // The size is the one the picture gave, not the 8 by 8 the surface was made with.
    QCOMPARE(s.size(), QSize(4, 4));
    QCOMPARE(s.readPixel(0, 0), TransparentColor);
}

void TestSurface::tallTranslucentPictureShowsAsPainted_data()
{
    QTest::addColumn<QSize>("surfaceSize");
    QTest::addColumn<bool>("autoSize");
    QTest::addColumn<QSize>("pictureSize");
    // Painted a band of rows at a time: its edges must not show.
    QTest::newRow("taller than a band, auto-size") << QSize(32, 32) << true << QSize(300, 257);
    QTest::newRow("larger than a fixed surface") << QSize(200, 130) << false << QSize(300, 257);
    // To the right of column 49 and below row 99 the bare back colour must show.
    QTest::newRow("smaller than a fixed surface") << QSize(200, 130) << false << QSize(50, 100);
}

void TestSurface::tallTranslucentPictureShowsAsPainted()
{
    QFETCH(QSize, surfaceSize);
    QFETCH(bool, autoSize);
    QFETCH(QSize, pictureSize);
    const QImage picture = translucentGradient(pictureSize.width(), pictureSize.height());
    Surface s(surfaceSize, TransparentColor, autoSize ? Surface::Sizing::AutoSize : Surface::Sizing::Fixed);
    QVERIFY(s.placePicture(picture));
    // The reference is painted in one go, the picture blended over the opaque back colour.
    QImage expected(autoSize ? pictureSize : surfaceSize, QImage::Format_RGB32);
    expected.fill(toQRgb(TransparentColor));
    {
        // The inner block ends the painter before `expected` is read.
        QPainter p(&expected);
        p.drawImage(0, 0, picture);
    }
    QCOMPARE(s.raster(), expected);
    // A clear has to start from the back colour: blending the picture over its own old pixels
    // would darken or lighten the translucent ones.
    s.setPixel(0, 0, Black);
    s.clear();
    QCOMPARE(s.raster(), expected);
}

void TestSurface::placingWithoutMemoryChangesNothing_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QSize>("size");
    // 64 MB of pixels, in a process allowed 16 MB more than it holds.
    QTest::newRow("opaque, of another size") << QImage::Format_RGB32 << QSize(4096, 4096);
    QTest::newRow("with alpha, of the same size") << QImage::Format_ARGB32 << QSize(4096, 4096);
}

// A raster that cannot be had leaves everything as it was: the old picture,
// the drawings and the size, and the watcher hears of nothing.
void TestSurface::placingWithoutMemoryChangesNothing()
{
    QFETCH(QImage::Format, format);
    QFETCH(QSize, size);
    if (AddressSanitizer)
        QSKIP("AddressSanitizer reserves more address space than any limit here leaves.");
    // A limit set for trial on a temporary, which is lifted again as soon as the condition has
    // been worked out.
    if (!AddressSpaceLimit(16).isSet())
        QSKIP("No limit on the address space here.");

    Surface s(QSize(32, 32), TransparentColor, Surface::Sizing::AutoSize);
    // The row with alpha starts from an old picture as large as the new one, the opaque row from
    // one of 8 by 8. So the failure is met both with and without a change of size.
    QImage old(size == QSize(4096, 4096) && format == QImage::Format_ARGB32 ? size : QSize(8, 8), QImage::Format_RGB32);
    old.fill(qRgb(0, 0, 255));
    QVERIFY(s.placePicture(old));
    s.setPixel(1, 1, Black);
    // copy() takes the pixels themselves, so nothing done to the surface later can reach `before`.
    const QImage before = s.raster().copy();
    // Made and filled before the limit is set, so that the memory which runs out is the surface's
    // own.
    QImage picture(size, format);
    QVERIFY(!picture.isNull());
    picture.fill(qRgb(255, 0, 0));

    RecordingWatcher watcher;
    s.addWatcher(&watcher);
    bool placed = true;
    {
        // In force for this block alone: 4096 * 4096 pixels of 4 bytes are 64 MB, where 16 MB are
        // left.
        const AddressSpaceLimit limit(16);
        QVERIFY(limit.isSet());
        placed = s.placePicture(picture);
    }
    QVERIFY(!placed);
    QCOMPARE(s.size(), before.size());
    QCOMPARE(s.raster(), before);
    QVERIFY(watcher.changed.isEmpty());
    s.clear(); // the old picture is still the background
    // (1, 1) was drawn black above, so blue can only come from the old picture.
    QCOMPARE(s.readPixel(1, 1), rgbColor(0, 0, 255));
    s.removeWatcher(&watcher);
    // With the memory back, the same picture goes on whole.
    QVERIFY(s.placePicture(picture));
    QCOMPARE(s.size(), size);
    QCOMPARE(s.readPixel(size.width() - 1, size.height() - 1), rgbColor(255, 0, 0));
}

void TestSurface::watcherGetsTheTouchedRectangle()
{
    RecordingWatcher watcher;
    Surface s(QSize(32, 32), TransparentColor);
    s.addWatcher(&watcher);
    // The watcher is told the clipped box, columns and rows 30 and 31, not the one asked for.
    s.fillBox(30, 30, 40, 40, Black);
    s.setPixel(50, 50, Black); // clipped: nothing to repaint
    s.setPixel(1, 2, Black);
    QCOMPARE(watcher.changed, (QList<QRect>{QRect(30, 30, 2, 2), QRect(1, 2, 1, 1)}));
    s.removeWatcher(&watcher);
    s.setPixel(3, 3, Black);
    QCOMPARE(watcher.changed.size(), 2);
}

void TestSurface::watcherIsToldWhenTheSurfaceGoes()
{
    RecordingWatcher watcher;
    {
        // The inner block ends the surface while the watcher lives on.
        Surface s(QSize(4, 4), TransparentColor);
        s.setPixel(1, 2, rgbColor(255, 0, 0));
        s.addWatcher(&watcher);
    }
    QCOMPARE(watcher.gone, 1);
    // It could still read the surface then.
    QCOMPARE(watcher.lastLook.size(), QSize(4, 4));
    QCOMPARE(watcher.lastLook.pixel(1, 2), qRgb(255, 0, 0));
    // The transparent colour comes out as (192, 192, 192), the same grey as standard colour 7.
    QCOMPARE(watcher.lastLook.pixel(0, 0), qRgb(192, 192, 192));

    RecordingWatcher left;
    {
        Surface s(QSize(4, 4), TransparentColor);
        s.addWatcher(&left);
        // A watcher that has been taken off must not hear of the end either.
        s.removeWatcher(&left);
    }
    QCOMPARE(left.gone, 0);
}

void TestSurface::severalWatchersAreToldInTurn()
{
    QStringList log;
    // Held by pointer, so that reset() can end the surface while the watchers and the log are
    // still there.
    auto s = std::make_unique<Surface>(QSize(8, 8), TransparentColor);
    LoggingWatcher first(QStringLiteral("first"), *s, log), second(QStringLiteral("second"), *s, log);
    s->addWatcher(&first);
    s->addWatcher(&second);
    // Told once the pixels are there: both read the new colour.
    s->setPixel(0, 0, rgbColor(255, 0, 0));
    // The corners give 3 by 1 pixels. (0, 0) is not among them, so the log still shows it red.
    s->fillBox(2, 3, 4, 3, Black);
    s->removeWatcher(&first);
    s->clear();
    // Added again, `first` now stands behind `second`, which turns the order round for the
    // remaining entries, the farewell included.
    s->addWatcher(&first);
    s->setPixel(1, 1, Black);
    s.reset();
    QCOMPARE(log,
             (QStringList{
                 "first 0,0 1x1 #ff0000",
                 "second 0,0 1x1 #ff0000",
                 "first 2,3 3x1 #ff0000",
                 "second 2,3 3x1 #ff0000",
                 "second 0,0 8x8 #c0c0c0",
                 "second 1,1 1x1 #c0c0c0",
                 "first 1,1 1x1 #c0c0c0",
                 "second gone #c0c0c0",
                 "first gone #c0c0c0",
             }));
}

void TestSurface::batchTellsOnceWhenItEnds_data()
{
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<QStringList>("told"); // after the batch has ended
    // The rectangle runs from x = 0 to 20 and from y = 0 to 5, 21 by 6. The colour seen is blue,
    // because the watcher looks only once all three pixels are there.
    QTest::newRow("pixels far apart: the rectangle around them") << Changes([](Surface &s) {
        s.setPixel(1, 1, rgbColor(255, 0, 0));
        s.setPixel(20, 5, Black);
        s.setPixel(0, 0, rgbColor(0, 0, 255));
    }) << QStringList{"view 0,0 21x6 #0000ff"};
    // (40, 40) is outside the 32 by 32 surface, so the write is clipped away whole.
    QTest::newRow("nothing touched: nothing told")
        << Changes([](Surface &s) { s.setPixel(40, 40, Black); }) << QStringList();
    QTest::newRow("no change at all") << Changes([](Surface &) {}) << QStringList();
    QTest::newRow("a nested batch tells nothing when it ends") << Changes([](Surface &s) {
        {
            const Surface::Batch inner(s);
            s.setPixel(3, 3, Black);
        }
        // Joins (3, 3) from the inner batch: when the outer one ends, both are told as 3,3 2x2.
        s.setPixel(4, 4, Black);
    }) << QStringList{"view 3,3 2x2 #c0c0c0"};
    QTest::newRow("a picture that shrinks the surface: all of it") << Changes([](Surface &s) {
        s.fillBox(20, 20, 30, 30, Black);
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(qRgb(0, 255, 0));
        // The surface is now 8 by 6, so the box drawn before lies outside it and must not widen
        // what is told.
        s.placePicture(picture);
    }) << QStringList{"view 0,0 8x6 #00ff00"};
}

void TestSurface::batchTellsOnceWhenItEnds()
{
    QFETCH(Changes, changes);
    QFETCH(QStringList, told);
    QStringList log;
    // The row with the picture needs AutoSize, or the surface would stay 32 by 32.
    Surface s(QSize(32, 32), TransparentColor, Surface::Sizing::AutoSize);
    LoggingWatcher view(QStringLiteral("view"), s, log);
    s.addWatcher(&view);
    {
        const Surface::Batch batch(s);
        changes(s);
        // Still inside the batch: the changes are made, but nothing may have been told.
        QCOMPARE(log, QStringList());
    }
    QCOMPARE(log, told);
    // After the batch every change is told again on its own.
    log.clear();
    s.setPixel(0, 0, Black);
    s.setPixel(2, 1, Black);
    QCOMPARE(log, (QStringList{"view 0,0 1x1 #000000", "view 2,1 1x1 #000000"}));
    s.removeWatcher(&view);
}

void TestSurface::aCopyIsWatchedByNobody()
{
    RecordingWatcher watcher;
    Surface s(QSize(8, 8), TransparentColor, Surface::Sizing::AutoSize);
    QImage picture(5, 3, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 255));
    s.placePicture(picture);
    s.setPixel(0, 0, rgbColor(255, 0, 0));
    s.addWatcher(&watcher);
    {
        // The copy is changed and destroyed within this block. Had it taken the watcher along, the
        // checks at the end would find a change and a farewell.
        Surface copy(s);
        QCOMPARE(copy.raster(), s.raster());
        QCOMPARE(copy.backColor(), TransparentColor);
        QVERIFY(copy.autoSize());
        // The background picture came along: a clear shows it again.
        copy.clear();
        QCOMPARE(copy.readPixel(0, 0), rgbColor(0, 0, 255));
        // Clearing the copy must leave the original's drawing alone.
        QCOMPARE(s.readPixel(0, 0), rgbColor(255, 0, 0));
    }
    QVERIFY(watcher.changed.isEmpty());
    QCOMPARE(watcher.gone, 0);
}

namespace {

/// A surface of the same size and back colour that keeps a raster from the
/// start, with no background picture: drawn past the boxes' bound, then cleared.
std::unique_ptr<Surface> rasterTwin(const Surface &of)
{
    auto twin = std::make_unique<Surface>(of.size(), of.backColor());
    // Sets single pixels, every second one down each column, until the surface turns to a raster.
    // One too small to reach the bound comes back without, so the caller has to check hasRaster().
    for (int x = 0; x < of.width() && !twin->hasRaster(); ++x)
        for (int y = 0; y < of.height() && !twin->hasRaster(); y += 2)
            twin->setPixel(x, y, Black);
    // Takes the black pixels away again; the caller counts on the raster outliving this.
    twin->clear();
    return twin;
}

/// What `s` draws on a 100 x 100 image under `scale`, at `origin`, with only
/// `exposed` (device-independent pixels) to be drawn.
QImage drawn(const Surface &s, qreal scale, QPoint origin, const QRect &exposed)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    // A colour none of the tests draw with, so a pixel that draw() leaves out shows up in the
    // comparison.
    image.fill(qRgb(255, 0, 255));
    QPainter p(&image);
    p.scale(scale, scale);
    // Set after scale(), so the clip is in the same units as `exposed`: at 1.5, a box from x = 2
    // and 9 wide covers device x from 3 to 16.5.
    p.setClipRect(exposed);
    s.draw(p, origin, exposed);
    return image;
}

} // namespace

void TestSurface::boxesShowAsARasterWould_data()
{
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<bool>("keepsBoxes"); // whether the surface still keeps no raster after them
    const Color red = rgbColor(255, 0, 0), blue = rgbColor(0, 0, 255);
    QTest::newRow("nothing drawn") << Changes([](Surface &) {}) << true;
    QTest::newRow("overlapping boxes, the later on top") << Changes([=](Surface &s) {
        s.fillBox(2, 2, 10, 10, red);
        s.fillBox(5, 5, 20, 20, blue);
        s.setPixel(6, 6, Black);
        s.outlineBox(0, 0, 31, 31, red);
    }) << true;
    QTest::newRow("boxes clipped at every edge") << Changes([=](Surface &s) {
        s.fillBox(-5, -5, 3, 3, red);
        s.fillBox(28, 29, 40, 40, blue);
        // Reaches across all 32 columns, in rows 20 and 21.
        s.fillBox(QRect(-3, 20, 50, 2), Black);
    }) << true;
    QTest::newRow("a box over earlier ones whole, then one inside it") << Changes([=](Surface &s) {
        s.fillBox(3, 3, 4, 4, red);
        s.fillBox(10, 1, 12, 30, Black);
        // Covers the whole surface, so nothing drawn earlier may show through; the red box that
        // follows must.
        s.fillBox(0, 0, 31, 31, blue);
        s.fillBox(8, 8, 9, 9, red);
    }) << true;
    QTest::newRow("the back colour over a drawing and over the bare back") << Changes([=](Surface &s) {
        s.fillBox(2, 2, 10, 10, red);
        // Here the back colour has something to hide, the red from (5, 5) to (10, 8); the next box
        // paints it where nothing is drawn.
        s.fillBox(5, 5, 15, 8, TransparentColor);
        s.fillBox(20, 20, 25, 25, TransparentColor);
    }) << true;
    QTest::newRow("cleared, then drawn again") << Changes([=](Surface &s) {
        s.fillBox(2, 2, 10, 10, red);
        s.clear();
        s.setPixel(1, 1, blue);
    }) << true;
    QTest::newRow("no picture placed over a drawing") << Changes([=](Surface &s) {
        s.fillBox(2, 2, 10, 10, red);
        s.placePicture(QImage());
        s.setPixel(3, 3, blue);
    }) << true;
    QTest::newRow("a new back colour") << Changes([=](Surface &s) {
        s.fillBox(2, 2, 10, 10, red);
        // The row does not say what becomes of earlier drawings, only that both kinds of surface
        // treat them alike.
        s.setBackColor(blue);
        s.setPixel(1, 1, red);
    }) << true;
    QTest::newRow("one cell painted over and over") << Changes([=](Surface &s) {
        // A thousand paints of the same 11 by 11 square must not count as a thousand boxes: the
        // surface is expected to stay without a raster.
        for (int i = 0; i < 1000; ++i)
            s.fillBox(QRect(13, 13, 11, 11), i % 2 ? red : blue);
    }) << true;
    QTest::newRow("every pixel in the back colour, one by one") << Changes([](Surface &s) {
        // 1024 writes that change nothing to be seen must not bring on a raster either.
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                s.setPixel(x, y, TransparentColor);
    }) << true;
    QTest::newRow("more boxes than are worth listing") << Changes([=](Surface &s) {
        s.fillBox(0, 0, 31, 15, blue);
        // A chequered pattern of 512 pixels, none sharing an edge with another. x + y is even at
        // each of them, so % 4 gives 0 or 2 and the two colours take turns.
        for (int y = 0; y < s.height(); ++y)
            for (int x = (y & 1); x < s.width(); x += 2)
                s.setPixel(x, y, (x + y) % 4 ? red : Black);
    }) << false;
}

// A surface that keeps its drawings as boxes must read, give out and draw
// exactly what one that keeps a raster does, the same drawings made on both;
// also when a partial paint between whole device pixels came first, after
// which the boxes keep a raster of themselves for such paints.
void TestSurface::boxesShowAsARasterWould()
{
    QFETCH(Changes, changes);
    QFETCH(bool, keepsBoxes);
    for (const bool shownFirst : {false, true}) {
        verifyBoxesShowAsARasterWould(changes, keepsBoxes, shownFirst);
        // A failed check returns from the helper only, so the second pass would run on without
        // this.
        if (QTest::currentTestFailed())
            return;
    }
}

void TestSurface::verifyBoxesShowAsARasterWould(const Changes &changes, bool keepsBoxes, bool shownFirst)
{
    Surface boxes(QSize(32, 32), TransparentColor);
    QVERIFY(!boxes.hasRaster());
    const std::unique_ptr<Surface> raster = rasterTwin(boxes);
    QVERIFY(raster->hasRaster());
    if (shownFirst) {
        // Drawn on both, so that they stay comparable; the early paint then has something to show.
        boxes.fillBox(4, 4, 6, 6, Black);
        raster->fillBox(4, 4, 6, 6, Black);
        // The image is dropped. The call is made for what it leaves behind in `boxes`, the raster
        // kept for partial paints.
        drawn(boxes, 1.5, QPoint(1, 1), QRect(2, 2, 9, 7));
    }
    changes(boxes);
    changes(*raster);
    // Where boxes are expected, this makes sure that the comparisons below do not set one raster
    // against another.
    QCOMPARE(boxes.hasRaster(), !keepsBoxes);

    QCOMPARE(boxes.raster(), raster->raster());
    // Goes one pixel past every edge, where both must give the same answer too.
    for (int y = -1; y <= 32; ++y)
        for (int x = -1; x <= 32; ++x)
            if (boxes.readPixel(x, y) != raster->readPixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2)").arg(x).arg(y)));
    // Whole device pixels, fractions of them, and only part of the surface exposed.
    struct Painting
    {
        qreal scale;
        QPoint origin;
        QRect exposed;
    };
    // At scales 1 and 2 the edges of surface pixels fall on whole device pixels. At 1.5 the origin
    // (1, 1) lands on 1.5, between two of them, where a box's edge is only partly covered.
    for (const Painting &p :
         {Painting{1, QPoint(3, 5), QRect(0, 0, 100, 100)}, Painting{1, QPoint(3, 5), QRect(10, 12, 9, 30)},
          Painting{2, QPoint(1, 2), QRect(0, 0, 50, 50)}, Painting{2, QPoint(1, 2), QRect(7, 3, 20, 5)},
          Painting{1.35, QPoint(1, 3), QRect(0, 0, 80, 80)}, Painting{1.5, QPoint(1, 1), QRect(5, 5, 17, 13)}}) {
        const QImage fromBoxes = drawn(boxes, p.scale, p.origin, p.exposed);
        if (fromBoxes != drawn(*raster, p.scale, p.origin, p.exposed))
            QFAIL(qPrintable(QStringLiteral("%1drawn at scale %2, exposed %3,%4 %5x%6")
                                 .arg(shownFirst ? "shown at 1.5 first, " : "")
                                 .arg(p.scale)
                                 .arg(p.exposed.x())
                                 .arg(p.exposed.y())
                                 .arg(p.exposed.width())
                                 .arg(p.exposed.height())));
    }
}

// A raster that cannot be had leaves the drawings in boxes, which go on
// showing right; with memory again, the raster comes with the next box.
void TestSurface::boxesWithoutMemoryForARasterGoOn()
{
    if (AddressSanitizer)
        QSKIP("AddressSanitizer reserves more address space than any limit here leaves.");
#ifdef _WIN32
    QSKIP("Windows has no address-space limit a process can set on itself; the Linux build runs this.");
#endif
    // 64 MB of raster, in a process allowed 16 MB more than it holds.
    Surface s(QSize(4096, 4096), TransparentColor);
    const Color red = rgbColor(255, 0, 0);
    {
        const AddressSpaceLimit limit(16);
        QVERIFY(limit.isSet());
        // Each box is 3 by 2 pixels, with a free column and row before the next, so no two touch.
        // The last ends at (3998, 2998), still inside the surface.
        for (int i = 0; i < 1000; ++i)
            s.fillBox(QRect(4 * i, 3 * i, 3, 2), i % 2 ? red : Black);
    }
    // So many boxes would have brought a raster had there been memory, as the single pixel set
    // below shows.
    QVERIFY(!s.hasRaster());
    for (int i = 0; i < 1000; ++i) {
        // The last column and row of each box, and next to it the free column, which must be bare.
        QCOMPARE(s.readPixel(4 * i + 2, 3 * i + 1), i % 2 ? red : Black);
        QCOMPARE(s.readPixel(4 * i + 3, 3 * i + 1), TransparentColor);
    }
    s.setPixel(4095, 4095, red);
    QVERIFY(s.hasRaster());
    const QImage raster = s.raster();
    // The new raster has to hold the drawings made before it: box 999 is red, being odd, and box
    // 998 black.
    QCOMPARE(raster.pixel(4 * 999 + 2, 3 * 999 + 1), toQRgb(red));
    QCOMPARE(raster.pixel(4 * 998, 3 * 998), toQRgb(Black));
    QCOMPARE(raster.pixel(4095, 4095), toQRgb(red));
    QCOMPARE(raster.pixel(4095, 0), toQRgb(TransparentColor));
}

void TestSurface::boxesKeepARasterForPartialPaintsBetweenPixels_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QRect>("exposed");
    QTest::addColumn<bool>("kept");
    QTest::newRow("whole pixels, one cell") << qreal(1) << QRect(10, 10, 11, 11) << false;
    QTest::newRow("twice as large, one cell") << qreal(2) << QRect(10, 10, 11, 11) << false;
    // From origin 2 the surface's 32 pixels end at 34, inside 60, so this is a whole paint and
    // nothing is kept.
    QTest::newRow("one and a half, all of it") << qreal(1.5) << QRect(0, 0, 60, 60) << false;
    QTest::newRow("one and a half, one cell") << qreal(1.5) << QRect(10, 10, 11, 11) << true;
    // As wide as the surface but only one row high, so still a partial paint.
    QTest::newRow("one and a quarter, one row") << qreal(1.25) << QRect(0, 4, 60, 1) << true;
}

// The raster a paint between whole device pixels needs is made once for a
// run of partial paints (a drag), not once a paint; for a whole paint, and on
// whole pixels, the surface keeps its list alone. The same image given out
// twice, with nothing drawn between, is the raster kept.
void TestSurface::boxesKeepARasterForPartialPaintsBetweenPixels()
{
    QFETCH(qreal, scale);
    QFETCH(QRect, exposed);
    QFETCH(bool, kept);
    Surface s(QSize(32, 32), TransparentColor);
    s.fillBox(2, 2, 10, 10, rgbColor(255, 0, 0));
    drawn(s, scale, QPoint(2, 2), exposed);
    // hasRaster() stays false even when a raster is kept for painting: the drawings themselves are
    // still held as boxes.
    QVERIFY(!s.hasRaster());
    // Two images have the same cacheKey() when they share their data. A raster made afresh for
    // each call has a key of its own.
    QCOMPARE(s.raster().cacheKey() == s.raster().cacheKey(), kept);
    // What it keeps, it keeps painted on.
    s.setPixel(5, 5, Black);
    // (5, 5) lies in the red box, so a kept raster that missed the new pixel would give red.
    QCOMPARE(s.raster().pixel(5, 5), toQRgb(Black));
    QCOMPARE(s.raster().cacheKey() == s.raster().cacheKey(), kept);
}

// No window system is needed, since the painting here goes to QImage alone.
QTEST_GUILESS_MAIN(TestSurface)
#include "tst_surface.moc"
