/*
 * Checks how a view follows its surface: which rectangle it repaints after a change, how its size
 * follows a new picture, what it shows once the surface is gone, and how two views share one
 * surface. A test builds a Host, whose constructor shows the window and forgets the first paints,
 * then changes the surface and lets the event loop deliver the repaint. The recorded rectangles
 * and the pixels grabbed from the screen are then compared with what is expected. The border takes
 * two pixels on each side, so surface pixel (x, y) lies at (x + 2, y + 2) in the view.
 */
#include "core/surface.h"
#include "ui/applicationsetup.h"
#include "ui/surfaceview.h"

#include <QApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

#include <functional>
#include <memory>

using namespace dotwren;

namespace {

const Color Back = TransparentColor;
const Color Red = rgbColor(255, 0, 0);
const QColor Grey(128, 128, 128), Black(0, 0, 0), White(255, 255, 255), Light(192, 192, 192);

/// A view that records the rectangles it is asked to repaint.
class RecordingView : public SurfaceView
{
public:
    using SurfaceView::SurfaceView;
    QList<QRect> painted;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The rectangle is in view coordinates and bounds everything this paint event covers.
        painted.append(event->rect());
        SurfaceView::paintEvent(event);
    }
};

/// A window holding one view with a sunken border at (10, 10).
struct Host
{
    QWidget window;
    // Owned by the window as its child, so it goes when the host does.
    RecordingView *view = nullptr;

    // The view has to be made with the given parent before the window is shown, so that it appears
    // along with it. A window that is not exposed in time gives a warning and the test goes on.
    Host(std::function<RecordingView *(QWidget *)> make)
    {
        window.resize(120, 100);
        view = make(&window);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not exposed");
        // Paints still queued from showing the window are delivered first, then forgotten;
        // otherwise they would count as repaints caused by the test's change.
        QCoreApplication::processEvents();
        view->painted.clear();
    }

    /// The view as the window system shows it: what the repaints left there,
    /// not a fresh rendering of the whole widget as grab() would make.
    QImage onScreen() const
    {
        const QRect r(view->mapTo(&window, QPoint()), view->size());
        return window.screen()->grabWindow(window.winId(), r.x(), r.y(), r.width(), r.height()).toImage();
    }
};

// The view makes its own surface here: 24 by 24 less the border leaves 20 by 20.
std::unique_ptr<Host> ownedSurface()
{
    return std::make_unique<Host>([](QWidget *parent) {
        return new RecordingView(QStringLiteral("view"), QRect(10, 10, 24, 24), Border::Sunken, Back, parent);
    });
}

QColor at(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

/// The sunken border's four rings of a view `size` large.
void verifyBorder(const QImage &shot, QSize size)
{
    // A failed comparison leaves this helper but not the test that called it. The grab is measured
    // in device pixels and the view in logical ones, so the sizes agree at a device pixel ratio of
    // 1.
    QCOMPARE(shot.size(), size);
    const int right = size.width() - 1, bottom = size.height() - 1;
    QCOMPARE(at(shot, 0, 0), Grey);
    QCOMPARE(at(shot, 1, 1), Black);
    QCOMPARE(at(shot, right, bottom), White);
    QCOMPARE(at(shot, right - 1, bottom - 1), Light);
    QCOMPARE(at(shot, right / 2, 0), Grey);
    QCOMPARE(at(shot, 0, bottom / 2), Grey);
    QCOMPARE(at(shot, right / 2, bottom), White);
    QCOMPARE(at(shot, right, bottom / 2), White);
}

} // namespace

using Change = std::function<void(Surface &)>;
// Lets a test data column hold a Change; it has to stand before the first addColumn or QFETCH of
// that type.
Q_DECLARE_METATYPE(Change)

class TestSurfaceView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void repaintsOnlyWhatChanged_data();
    void repaintsOnlyWhatChanged();
    void resizesWithAnAutoSizingSurface_data();
    void resizesWithAnAutoSizingSurface();
    void outlivesItsSurface();
    void twoViewsOfOneSurface();
};

void TestSurfaceView::initTestCase()
{
    prepareApplication(*qApp);
}

void TestSurfaceView::repaintsOnlyWhatChanged_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QRect>("repainted");   // in view coordinates: the surface starts at (2, 2)
    QTest::addColumn<QList<QPoint>>("red"); // surface pixels that end up red

    QTest::newRow("one pixel") << Change([](Surface &s) { s.setPixel(3, 4, Red); }) << QRect(5, 6, 1, 1)
                               << QList<QPoint>{{3, 4}};
    QTest::newRow("a corner pixel, beside the border")
        << Change([](Surface &s) { s.setPixel(0, 0, Red); }) << QRect(2, 2, 1, 1) << QList<QPoint>{{0, 0}};
    // Both corners of a box are filled. Pixel (1, 1) and the box to (11, 13) are joined into one
    // rectangle, in the view from (3, 3) to (13, 15).
    QTest::newRow("two changes before a paint become one rectangle") << Change([](Surface &s) {
        s.setPixel(1, 1, Red);
        s.fillBox(10, 12, 11, 13, Red);
    }) << QRect(QPoint(3, 3), QPoint(13, 15)) << QList<QPoint>{{1, 1}, {10, 12}, {11, 13}};
    // Of 15 to 30 the surface has 15 to 19: five pixels each way, starting at 17 in the view.
    QTest::newRow("a box cut at the surface's edge") << Change([](Surface &s) { s.fillBox(15, 15, 30, 30, Red); })
                                                     << QRect(17, 17, 5, 5) << QList<QPoint>{{15, 15}, {19, 19}};
}

void TestSurfaceView::repaintsOnlyWhatChanged()
{
    QFETCH(Change, change);
    QFETCH(QRect, repainted);
    QFETCH(QList<QPoint>, red);
    const auto host = ownedSurface();
    RecordingView *view = host->view;

    change(view->surface());
    QTRY_COMPARE(view->painted.size(), 1);
    // Another round of events, so that a surplus second paint would show up in the list.
    QCoreApplication::processEvents();
    QCOMPARE(view->painted, QList<QRect>{repainted});
    // Inside the border, so the border is left as it was on screen.
    QVERIFY(QRect(2, 2, 20, 20).contains(repainted));

    const QImage shot = host->onScreen();
    verifyBorder(shot, QSize(24, 24));
    for (const QPoint &p : red)
        QCOMPARE(at(shot, p.x() + 2, p.y() + 2), QColor(255, 0, 0));
    // Counting catches stray or missing red that the sample points would miss: the row with two
    // changes must give 1 + 4 = 5 on both sides.
    int redPixels = 0;
    for (int y = 2; y < 22; ++y)
        for (int x = 2; x < 22; ++x)
            redPixels += at(shot, x, y) == QColor(255, 0, 0);
    int expected = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            expected += view->surface().readPixel(x, y) == Red;
    QCOMPARE(redPixels, expected);

    // The next change starts a rectangle of its own.
    view->painted.clear();
    // Had the earlier rectangle been kept, this one would have grown to include it instead of
    // being a single pixel.
    view->surface().setPixel(19, 19, Red);
    QTRY_COMPARE(view->painted, QList<QRect>{QRect(21, 21, 1, 1)});
}

void TestSurfaceView::resizesWithAnAutoSizingSurface_data()
{
    QTest::addColumn<bool>("autoSize");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("viewSize");
    QTest::addColumn<QRect>("repainted");
    // A view that changes size is drawn anew, border included; otherwise the inner area is.
    QTest::newRow("auto-size, larger picture") << true << QSize(40, 30) << QSize(44, 34) << QRect(0, 0, 44, 34);
    QTest::newRow("auto-size, smaller picture") << true << QSize(8, 6) << QSize(12, 10) << QRect(0, 0, 12, 10);
    QTest::newRow("auto-size, no picture keeps the size") << true << QSize() << QSize(24, 24) << QRect(2, 2, 20, 20);
    QTest::newRow("fixed size keeps its size") << false << QSize(40, 30) << QSize(24, 24) << QRect(2, 2, 20, 20);
}

void TestSurfaceView::resizesWithAnAutoSizingSurface()
{
    QFETCH(bool, autoSize);
    QFETCH(QSize, picture);
    QFETCH(QSize, viewSize);
    QFETCH(QRect, repainted);
    // Declared before the host, so the surface outlives the view that shows it.
    Surface surface(QSize(20, 20), Back, autoSize ? Surface::Sizing::AutoSize : Surface::Sizing::Fixed);
    Host host([&surface](QWidget *parent) {
        return new RecordingView(QStringLiteral("view"), QPoint(10, 10), Border::Sunken, surface, parent);
    });
    QCOMPARE(host.view->size(), QSize(24, 24));

    // For the row without a picture the size is invalid and the image stays null.
    QImage image;
    if (picture.isValid()) {
        image = QImage(picture, QImage::Format_RGB32);
        image.fill(QColor(255, 0, 0));
    }
    surface.placePicture(image);
    // The new size must be there as soon as placePicture returns; the repaint alone waits for the
    // event loop.
    QCOMPARE(host.view->size(), viewSize);
    QCOMPARE(host.view->pos(), QPoint(10, 10));
    QTRY_VERIFY(!host.view->painted.isEmpty());
    QCoreApplication::processEvents();
    // Resizing may bring more than one paint, so the last is what counts.
    QCOMPARE(host.view->painted.last(), repainted);

    const QImage shot = host.onScreen();
    verifyBorder(shot, viewSize);
    const QSize inner = viewSize - QSize(4, 4);
    QCOMPARE(surface.size(), inner);
    for (const QPoint &p : {QPoint(0, 0), QPoint(inner.width() - 1, inner.height() - 1)}) {
        // An invalid size is -1 by -1, so without a picture both corners are expected in the
        // background's light grey.
        const bool onPicture = p.x() < picture.width() && p.y() < picture.height();
        QCOMPARE(at(shot, p.x() + 2, p.y() + 2), onPicture ? QColor(255, 0, 0) : Light);
    }
}

void TestSurfaceView::outlivesItsSurface()
{
    auto surface = std::make_unique<Surface>(QSize(20, 20), Back);
    Host host([&surface](QWidget *parent) {
        return new RecordingView(QStringLiteral("view"), QPoint(10, 10), Border::Sunken, *surface, parent);
    });
    surface->fillBox(3, 3, 8, 8, Red);
    QTRY_VERIFY(!host.view->painted.isEmpty());
    QCoreApplication::processEvents();
    // Kept as the reference for the full repaint after the surface is deleted.
    const QImage before = host.onScreen();
    QCOMPARE(at(before, 5, 5), QColor(255, 0, 0));

    surface.reset();
    // What it showed stays, drawn from a copy of its own.
    QCOMPARE(host.view->surface().size(), QSize(20, 20));
    QCOMPARE(host.view->surface().readPixel(3, 3), Red);
    QCOMPARE(host.view->backColor(), Back);
    host.view->painted.clear();
    // Forces a full redraw, so the match cannot come from old pixels left on screen.
    host.view->update();
    QTRY_VERIFY(!host.view->painted.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(host.onScreen(), before);
    // The copy reports its changes as the surface did.
    host.view->painted.clear();
    host.view->surface().setPixel(0, 0, Red);
    QTRY_COMPARE(host.view->painted, QList<QRect>{QRect(2, 2, 1, 1)});
}

void TestSurfaceView::twoViewsOfOneSurface()
{
    Surface surface(QSize(20, 20), Back);
    RecordingView *second = nullptr;
    Host host([&](QWidget *parent) {
        // At x = 50 it stands clear of the first view, which ends at 33.
        second = new RecordingView(QStringLiteral("second"), QPoint(50, 10), Border::Sunken, surface, parent);
        return new RecordingView(QStringLiteral("first"), QPoint(10, 10), Border::Sunken, surface, parent);
    });
    // The host emptied the record of the view it was given, not this one's.
    second->painted.clear();
    surface.setPixel(4, 5, Red);
    QTRY_COMPARE(host.view->painted, QList<QRect>{QRect(6, 7, 1, 1)});
    QTRY_COMPARE(second->painted, QList<QRect>{QRect(6, 7, 1, 1)});
    QCOMPARE(at(host.onScreen(), 6, 7), QColor(255, 0, 0));

    // One view gone, the other goes on showing every change.
    delete second;
    host.view->painted.clear();
    // Surface pixels 0 to 1 each way, hence two by two from (2, 2) in the view.
    surface.fillBox(0, 0, 1, 1, Red);
    QTRY_COMPARE(host.view->painted, QList<QRect>{QRect(2, 2, 2, 2)});
    QCOMPARE(at(host.onScreen(), 3, 3), QColor(255, 0, 0));
}

QTEST_MAIN(TestSurfaceView)
#include "tst_surfaceview.moc"
