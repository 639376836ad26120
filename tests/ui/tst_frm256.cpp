/*
 * Drives the 256-colour palette window as a user would and checks what comes out: its fixed frame,
 * the pixels it draws, the button and colour it reports for a press, its closing and its switch to
 * stay on top. Windows start in one of two states, and expected colours depend on which: plain
 * construction holds the stored picture, while startUpWindow() has the table painted on the
 * surface. Pixels are read from grab() or from the surface's raster, presses through a QSignalSpy
 * on picked. The X11 tests open a second connection to the server to see what the program sent or
 * stored there, and skip themselves on other platforms.
 */
#include "colour/palette256.h"
#include "colour/palettepicture.h"
#include "core/surface.h"
#include "platform/stayontop.h"
#include "ui/applicationsetup.h"
#include "ui/custompointer.h"
#include "ui/frm256.h"
#include "ui/surfaceview.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#ifdef DOTWREN_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>
#include <vector>
#endif

#include <memory>
#include <set>

using namespace dotwren;

namespace {

// The window's client area and its controls, as the window's description
// places them.
constexpr QSize ClientSize(303, 317);
// In client coordinates: columns 100 to 204, rows 296 to 312. The palette ends at row 290, so a
// strip of the window's background stays visible between the two.
constexpr QRect ChkMaeRect(100, 296, 105, 17);
constexpr QRect PaletteRect(8, 6, 285, 285);

// Cell middles on the palette's grid (lines at 0, 18, 35, ... 284).
constexpr int Lines[17] = {0, 18, 35, 53, 71, 89, 106, 124, 142, 160, 177, 195, 213, 230, 248, 266, 284};
// k counts cells row by row, 16 to a row, and must lie in 0 to 255 because the next line is read
// as well. Cell 249 is column 9, row 15: x = (160 + 177) / 2 = 168, y = (266 + 284) / 2 = 275. The
// point is relative to the palette control, not to the window.
QPoint cellMiddle(int k)
{
    const int c = k % 16, r = k / 16;
    return QPoint((Lines[c] + Lines[c + 1]) / 2, (Lines[r] + Lines[r + 1]) / 2);
}

/// A palette window as the main window's load step leaves it: painted, still hidden.
std::unique_ptr<PaletteWindow> startUpWindow()
{
    auto w = std::make_unique<PaletteWindow>(PaletteWindow::Start::ForTable);
    w->setAttribute(Qt::WA_DeleteOnClose, false); // the test owns it
    DrawPalette256(w->paletteSurface());
    return w;
}

// The number that picked is expected to carry: left 1, right 2, and 4 for whatever else is passed,
// which in these tests is the middle button.
int brushValue(Qt::MouseButton b)
{
    return b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : 4;
}

// Both sides go to one format without alpha first, because QImage counts images of different
// formats as unequal. Sizes must match too. Two null images compare equal, so a caller that loads
// its expected picture has to check that it loaded.
bool sameImage(const QImage &a, const QImage &b)
{
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

#ifdef _WIN32
// The system keeps the window on top itself, in place (SetWindowPos), on
// whatever platform the test runs.
bool switchedInPlace()
{
    return true;
}
#else
// The platform name is known only once the application object exists, so this is asked while a
// test runs and not when the file's constants are set up.
bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// X11 keeps the window on top in place; elsewhere Qt's flag is switched.
bool switchedInPlace()
{
    return onX11();
}
#endif

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data fills the rows for the slot of the same name without the ending, which then runs once for
// each row.
class TestFrm256 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void windowIsFixedAndOwnsATaskBarEntry();
    void programIcon();
    void controlsFollowTheTable_data();
    void controlsFollowTheTable();
    void chkMaeOnCreation();
    void gradientRows();
    void gradientShowsAroundTheControls();
    void createdWithTheStoredPicture();
    void tableCoversTheStoredPicture();

    void picks_data();
    void picks();
    void pointerRule();

    void closingUnloadsOnceAndDestroys_data();
    void closingUnloadsOnceAndDestroys();
    void aNewWindowStartsAfresh();

    void chkMaeKeepsPositionAndSize();
    void x11AsksTheWindowManager();
    void x11UnmappedWindowKeepsItsOwnState();
};

// Called once before the first test function, so every window in this file is built in an
// application that has been set up.
void TestFrm256::initTestCase()
{
    prepareApplication(*qApp);
}

void TestFrm256::windowIsFixedAndOwnsATaskBarEntry()
{
    auto w = std::make_unique<PaletteWindow>();
    QCOMPARE(w->objectName(), QStringLiteral("frm256"));
    QCOMPARE(w->windowTitle(), QStringLiteral("256色 パレット"));
    QVERIFY(!w->isVisible());
    QVERIFY(w->parentWidget() == nullptr);
    QCOMPARE(w->windowType(), Qt::Window);
    QCOMPARE(w->size(), ClientSize);
    // Equal minimum and maximum sizes are what keep the user from resizing the window; the size
    // alone would only be a starting value.
    QCOMPARE(w->minimumSize(), ClientSize);
    QCOMPARE(w->maximumSize(), ClientSize);
    const Qt::WindowFlags flags = w->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowStaysOnTopHint));
    // Checked on a window made directly, since startUpWindow() clears this attribute.
    QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
    // Never placed by the program: the desktop chooses where a new window goes.
    QVERIFY(!w->testAttribute(Qt::WA_Moved));

    // Showing is the moment when a layout or the platform could change the size or record a
    // position, so both are checked again afterwards.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QCOMPARE(w->size(), ClientSize);
    QVERIFY(!w->testAttribute(Qt::WA_Moved));
    // Cleared last, because the value set at construction is itself under test above. From here
    // the unique_ptr is the one owner.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
}

void TestFrm256::programIcon()
{
    PaletteWindow w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    const QImage expected(QStringLiteral(":/pictures/program.png"));
    // A resource that failed to load would give a null image, and a null icon picture would then
    // match it. Asking the icon for exactly this image's size lets it hand out the picture
    // unscaled.
    QVERIFY(!expected.isNull());
    QVERIFY(sameImage(w.windowIcon().pixmap(expected.size()).toImage(), expected));
}

// The names are the object names by which the controls are looked up, so a renamed control fails
// here as well as a moved one.
void TestFrm256::controlsFollowTheTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("ChkMae") << "ChkMae" << ChkMaeRect;
    QTest::newRow("PicColor256") << "PicColor256" << PaletteRect;
}

void TestFrm256::controlsFollowTheTable()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    const auto w = startUpWindow();
    auto *control = w->findChild<QWidget *>(name);
    QVERIFY(control);
    // findChild() searches the whole tree. Only for a direct child is geometry() measured from the
    // window's client area, as the expected rectangles are.
    QCOMPARE(control->parentWidget(), w.get());
    QCOMPARE(control->geometry(), rect);
    // Surface and control have the same size and there is no border, so a mouse position on the
    // control is also the pixel position on the surface.
    QCOMPARE(w->PicColor256->surface().size(), PaletteRect.size());
    QCOMPARE(w->PicColor256->border(), Border::None);
    // These two and no others, the check box on top.
    QCOMPARE(w->findChildren<QWidget *>().size(), 2);
    const QObjectList &stack = w->children();
    // children() also gives the stacking order of sibling widgets, with later ones drawn above
    // earlier ones.
    QVERIFY(stack.indexOf(w->ChkMae) > stack.indexOf(w->PicColor256));
}

void TestFrm256::chkMaeOnCreation()
{
    const auto w = startUpWindow();
    QCheckBox *box = w->ChkMae;
    QCOMPARE(box->objectName(), QStringLiteral("ChkMae"));
    QCOMPARE(box->text(), QStringLiteral("常に手前に表示"));
    QVERIFY(!box->isChecked());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Its black background, at the right end away from the indicator and text.
    const QImage shot = w->grab().toImage();
    // The grab covers the whole client area, so the control's rectangle can be used on it
    // directly. Its right edge is column 100 + 105 - 1 = 204.
    const QRect r = ChkMaeRect;
    QCOMPARE(fromQRgb(shot.pixel(r.right(), r.top())), rgbColor(0, 0, 0));
    QCOMPARE(fromQRgb(shot.pixel(r.right(), r.bottom())), rgbColor(0, 0, 0));
    QCOMPARE(box->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    // Some of its text shows white on the black.
    bool white = false;
    // One pure white pixel is enough: edges of smoothed text are grey, and how many pixels are
    // fully white depends on the font. The flag is tested in both loop conditions, so a hit ends
    // the search and is not overwritten by the next pixel.
    for (int y = r.top(); y <= r.bottom() && !white; ++y)
        for (int x = r.left(); x <= r.right() && !white; ++x)
            white = fromQRgb(shot.pixel(x, y)) == rgbColor(255, 255, 255);
    QVERIFY(white);
}

// Works on the background image itself, so the window needn't be shown. There are 317 rows for 256
// shades, which means that some shades fill more than one row and none may be skipped.
void TestFrm256::gradientRows()
{
    const auto w = startUpWindow();
    const QImage &bg = w->background();
    QCOMPARE(bg.size(), ClientSize);
    QCOMPARE(fromQRgb(bg.pixel(0, 0)), rgbColor(0, 0, 255));
    QCOMPARE(fromQRgb(bg.pixel(302, 316)), rgbColor(0, 0, 0));
    // Bright at the top, darker with every band, each of the 256 bands showing.
    std::set<int> blues;
    // One above the brightest possible blue, so the first row, with 255, passes the comparison as
    // a step of one.
    int previous = 256;
    for (int y = 0; y < bg.height(); ++y) {
        const Color row = fromQRgb(bg.pixel(0, y));
        // The first and last columns must agree, which shows the gradient running from top to
        // bottom only.
        QCOMPARE(fromQRgb(bg.pixel(302, y)), row);
        QCOMPARE(redOf(row), 0);
        QCOMPARE(greenOf(row), 0);
        QVERIFY(blueOf(row) <= previous);
        QVERIFY(previous - blueOf(row) <= 1 || y == 0);
        previous = blueOf(row);
        blues.insert(blueOf(row));
    }
    // Falling from 255 to 0 in steps of at most one must visit every value once or more; the set
    // counts the distinct ones.
    QCOMPARE(blues.size(), size_t(256));
}

void TestFrm256::gradientShowsAroundTheControls()
{
    const auto w = startUpWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const QImage shot = w->grab().toImage();
    const QImage &bg = w->background();
    // Each point lies outside both controls: for example (150, 293) is in the gap between the
    // palette's last row 290 and the check box's first row 296, and (302, 316) is the last pixel
    // of the client area.
    const QPoint margins[] = {{2, 2}, {300, 150}, {150, 3}, {150, 293}, {50, 305}, {250, 315}, {302, 316}};
    for (const QPoint &p : margins)
        QCOMPARE(fromQRgb(shot.pixel(p)), fromQRgb(bg.pixel(p)));
}

void TestFrm256::createdWithTheStoredPicture()
{
    PaletteWindow w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    // First the surface's own content, then below what the window shows of it, which also depends
    // on the control's place and on drawing without scaling.
    QVERIFY(sameImage(w.paletteSurface().raster(), palettePicture()));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QImage shown = w.grab(PaletteRect).toImage();
    QVERIFY(sameImage(shown, palettePicture()));
}

// The load step leaves out the stored picture that the table is painted over
// at once; that is only right while the table covers every pixel of it.
void TestFrm256::tableCoversTheStoredPicture()
{
    // This window has the stored picture under the table, the other one was told to start for the
    // table. A pixel that DrawPalette256 left alone would keep the stored colour here and differ
    // between the two.
    PaletteWindow stored;
    stored.setAttribute(Qt::WA_DeleteOnClose, false);
    DrawPalette256(stored.paletteSurface());
    const auto startUp = startUpWindow();
    QVERIFY(sameImage(startUp->paletteSurface().raster(), stored.paletteSurface().raster()));
    // Shows that the painting changed the surface at all; otherwise the comparison above could
    // hold between two untouched surfaces.
    QVERIFY(!sameImage(startUp->paletteSurface().raster(), palettePicture()));
}

// The painted rows read colours from the table, the others from the stored picture. The same cell
// can differ between them: cell 1 gives (128, 0, 0) when painted and 0x600000 when stored, so a
// row with the wrong start state fails.
void TestFrm256::picks_data()
{
    QTest::addColumn<bool>("painted");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<Color>("expected");
    QTest::newRow("left, cell 255") << true << Qt::LeftButton << cellMiddle(255) << rgbColor(255, 255, 255);
    QTest::newRow("right, cell 249") << true << Qt::RightButton << cellMiddle(249) << rgbColor(250, 0, 0);
    QTest::newRow("middle, cell 249") << true << Qt::MiddleButton << cellMiddle(249) << rgbColor(250, 0, 0);
    QTest::newRow("cell 1") << true << Qt::LeftButton << cellMiddle(1) << rgbColor(128, 0, 0);
    QTest::newRow("cell 3") << true << Qt::RightButton << cellMiddle(3) << rgbColor(128, 0, 0);
    QTest::newRow("cell 5") << true << Qt::LeftButton << cellMiddle(5) << rgbColor(128, 0, 0);
    QTest::newRow("cell 7") << true << Qt::LeftButton << cellMiddle(7) << rgbColor(128, 128, 128);
    QTest::newRow("cell 248") << true << Qt::RightButton << cellMiddle(248) << rgbColor(128, 128, 128);
    // Column 177 is one of the grid lines, while row 100 lies inside a cell, between the lines at
    // 89 and 106. Lines are picked like any other pixel and give their black.
    QTest::newRow("vertical line") << true << Qt::LeftButton << QPoint(177, 100) << rgbColor(0, 0, 0);
    QTest::newRow("horizontal line") << true << Qt::RightButton << QPoint(100, 266) << rgbColor(0, 0, 0);
    QTest::newRow("last column") << true << Qt::LeftButton << QPoint(284, 40) << rgbColor(0, 0, 0);
    QTest::newRow("stored, cell 1") << false << Qt::LeftButton << cellMiddle(1) << rrggbb(0x600000);
    // (19, 2) is just inside the second column, which starts at the line at 18, and so tests near
    // a cell's corner where cellMiddle() does not reach.
    QTest::newRow("stored, (19, 2)") << false << Qt::RightButton << QPoint(19, 2) << rrggbb(0x600000);
    QTest::newRow("stored, (163, 2)") << false << Qt::LeftButton << QPoint(163, 2) << rrggbb(0x80C0FF);
    QTest::newRow("stored, cell 0") << false << Qt::LeftButton << cellMiddle(0) << rrggbb(0x000000);
    QTest::newRow("stored, cell 255") << false << Qt::MiddleButton << cellMiddle(255) << rrggbb(0xFFFFFF);
}

void TestFrm256::picks()
{
    QFETCH(bool, painted);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, pos);
    QFETCH(Color, expected);
    const auto w = painted ? startUpWindow() : std::make_unique<PaletteWindow>();
    // Needed for the plain window; the one from startUpWindow() has it cleared already.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QSignalSpy spy(w.get(), &PaletteWindow::picked);
    // Press and release are both sent before counting, so a second signal on the release would
    // show up as a count of two.
    QTest::mousePress(w->PicColor256, button, {}, pos);
    QTest::mouseRelease(w->PicColor256, button, {}, pos);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), brushValue(button));
    QCOMPARE(spy.at(0).at(1).value<Color>(), expected);
    // Guards the rows themselves: a pick from this window is expected to be an ordinary colour,
    // grid lines included.
    QVERIFY(expected != TransparentColor);
}

// The custom pointer belongs to the time a button is held: absent before the press, applied by it
// and gone on release, with the plain arrow back in place.
void TestFrm256::pointerRule()
{
    const auto w = startUpWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(!CustomPointer::isApplied(w->PicColor256));
    QTest::mousePress(w->PicColor256, Qt::RightButton, {}, cellMiddle(20));
    QVERIFY(CustomPointer::isApplied(w->PicColor256));
    QTest::mouseRelease(w->PicColor256, Qt::RightButton, {}, cellMiddle(20));
    QVERIFY(!CustomPointer::isApplied(w->PicColor256));
    QCOMPARE(w->PicColor256->cursor().shape(), Qt::ArrowCursor);
}

void TestFrm256::closingUnloadsOnceAndDestroys_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("shown") << true;
    QTest::newRow("hidden, as after start-up") << false;
}

void TestFrm256::closingUnloadsOnceAndDestroys()
{
    QFETCH(bool, shown);
    // Made with new and left to its delete-on-close attribute. The QPointer turns null when the
    // window is destroyed, which is how the end of the test can tell.
    QPointer<PaletteWindow> w = new PaletteWindow;
    DrawPalette256(w->paletteSurface());
    if (shown) {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    QSignalSpy spy(w.data(), &PaletteWindow::unloaded);
    // With delete-on-close set, close() only posts the deletion, so the object is still there for
    // a second call. That call must succeed too, yet not emit unloaded again.
    QVERIFY(w->close());
    // The main window may close it again before it is gone.
    QVERIFY(w->close());
    QCOMPARE(spy.count(), 1);
    QVERIFY(!w->isVisible());
    // Posted deletions wait for an event loop, and none runs here. Sending that kind of event by
    // hand carries them out now, before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());
}

// The first window is changed in each way that could linger, with the table painted and the box
// checked, and destroyed before the second is built. Anything kept outside the window object would
// show in the second.
void TestFrm256::aNewWindowStartsAfresh()
{
    QPointer<PaletteWindow> first = new PaletteWindow;
    DrawPalette256(first->paletteSurface());
    first->show();
    QVERIFY(QTest::qWaitForWindowExposed(first));
    QTest::mouseClick(first->ChkMae, Qt::LeftButton);
    QVERIFY(first->ChkMae->isChecked());
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());

    PaletteWindow second;
    second.setAttribute(Qt::WA_DeleteOnClose, false);
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    QVERIFY(!second.ChkMae->isChecked());
    QVERIFY(!second.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(sameImage(second.paletteSurface().raster(), palettePicture()));
    QSignalSpy spy(&second, &PaletteWindow::picked);
    QTest::mouseClick(second.PicColor256, Qt::LeftButton, {}, cellMiddle(1));
    QCOMPARE(spy.count(), 1);
    // The stored colour of cell 1. Had the painted table survived from the first window, this
    // would be (128, 0, 0).
    QCOMPARE(spy.at(0).at(1).value<Color>(), rrggbb(0x600000));
}

void TestFrm256::chkMaeKeepsPositionAndSize()
{
    const auto w = startUpWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Gives the window manager time to finish placing the window; a geometry noted too early would
    // make a late placement look like a move caused by the check box.
    QTest::qWait(50);
    const QRect geometry = w->geometry();
    const WId id = w->winId();
    const QWindow *handle = w->windowHandle();

    // The box starts unchecked, so three clicks go on, off, on. It is left checked, which is why
    // the Space key below is expected to clear it.
    for (bool checked : {true, false, true}) {
        QTest::mouseClick(w->ChkMae, Qt::LeftButton);
        QCOMPARE(w->ChkMae->isChecked(), checked);
        QTest::qWait(50);
        // Qt hides a window whose flags are changed, so where the flag is switched the window has
        // to be shown again, at the same place.
        QVERIFY(w->isVisible());
        QCOMPARE(w->geometry(), geometry);
        if (switchedInPlace()) {
            // Switched in place: the same native window.
            QCOMPARE(w->winId(), id);
            QCOMPARE(w->windowHandle(), handle);
        } else {
            QCOMPARE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint), checked);
        }
    }

    // The keyboard changes it too.
    w->ChkMae->setFocus();
    QTest::keyClick(w->ChkMae, Qt::Key_Space);
    QVERIFY(!w->ChkMae->isChecked());
    QTest::qWait(50);
    QCOMPARE(w->geometry(), geometry);
    if (!switchedInPlace())
        QVERIFY(!w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

#ifdef DOTWREN_HAVE_XCB
namespace {

/// A second connection to the X server that sees what the window manager would.
class X11Watcher
{
public:
    // A connection that could not be made leaves m_root at its empty value, and ok() then returns
    // false. xcb_connect never returns null, so the destructor can disconnect in that case as
    // well.
    X11Watcher()
    {
        int screenNumber = 0;
        m_c = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_c))
            return;
        auto it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        // The setup lists the screens in order, and the iterator has to be stepped to the one the
        // display name selected.
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&it);
        m_root = it.data->root;
        // Requests to the window manager are sent to the root with this mask among others, so
        // selecting it delivers a copy here. The redirect mask would not do, as only one client,
        // the window manager, may hold it.
        const quint32 mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        // The selection must be in force before a test makes the program send anything, or the
        // first request would be missed.
        sync();
    }
    ~X11Watcher() { xcb_disconnect(m_c); }
    X11Watcher(const X11Watcher &) = delete;
    X11Watcher &operator=(const X11Watcher &) = delete;

    bool ok() const { return !xcb_connection_has_error(m_c) && m_root != XCB_WINDOW_NONE; }

    xcb_atom_t atom(const char *name)
    {
        // The 0 means that the atom is created when the server does not know it yet, so
        // XCB_ATOM_NONE comes back only if the request failed.
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, quint16(qstrlen(name)), name),
                                                           nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    // A small request that has a reply. The server handles one connection's requests in order, so
    // once the reply is here, the earlier ones on this connection are done.
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    /// Once this returns, the server has carried out every request the
    /// program sent before: a round trip on the program's own connection,
    /// then one on ours. A flush alone only hands them to the socket.
    void syncWithProgram()
    {
        if (auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
            xcb_connection_t *program = x11->connection();
            std::free(xcb_get_input_focus_reply(program, xcb_get_input_focus(program), nullptr));
        }
        sync();
    }

    /// The data of the next _NET_WM_STATE request sent to the root about `window`.
    std::optional<std::vector<quint32>> nextStateRequest(xcb_window_t window, int timeoutMs = 3000)
    {
        // Events that don't match are taken off the queue and dropped, so each call continues
        // after the last request found and two clicks in a row yield two different requests.
        const xcb_atom_t state = atom("_NET_WM_STATE");
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            xcb_generic_event_t *e = xcb_poll_for_event(m_c);
            if (!e) {
                // Polling doesn't block, and this wait runs the program's own event loop. A
                // blocking wait would stop the very program whose request is expected.
                QTest::qWait(10);
                continue;
            }
            std::optional<std::vector<quint32>> found;
            // The top bit marks events passed on with SendEvent, as client messages between
            // programs are: 161 & 0x7F = 33, the client message code.
            if ((e->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                const auto *m = reinterpret_cast<xcb_client_message_event_t *>(e);
                if (m->window == window && m->type == state && m->format == 32)
                    found = std::vector<quint32>(m->data.data32, m->data.data32 + 5);
            }
            // The five data words were copied into the vector, so the event can be freed before
            // returning.
            std::free(e);
            if (found)
                return found;
        }
        return std::nullopt;
    }

    /// Position on the screen and size, as the X server has them.
    QRect placement(xcb_window_t window)
    {
        QRect r;
        // A window's own geometry is relative to its parent, which may be a frame put around it by
        // the window manager. Only its size is used; the position comes from translating its
        // corner (0, 0) to the root.
        auto *g = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr);
        auto *t = xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, window, m_root, 0, 0), nullptr);
        if (g && t)
            r = QRect(t->dst_x, t->dst_y, g->width, g->height);
        std::free(g);
        std::free(t);
        return r;
    }

    // Empty when the property is missing or of another type. The length is in bytes and an atom
    // takes four, so 8 bytes give two atoms.
    std::vector<xcb_atom_t> stateProperty(xcb_window_t window)
    {
        std::vector<xcb_atom_t> atoms;
        auto *r = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 1024), nullptr);
        if (r && r->type == XCB_ATOM_ATOM && r->format == 32) {
            const auto *v = static_cast<const xcb_atom_t *>(xcb_get_property_value(r));
            atoms.assign(v, v + xcb_get_property_value_length(r) / int(sizeof(xcb_atom_t)));
        }
        std::free(r);
        return atoms;
    }

private:
    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};

bool contains(const std::vector<xcb_atom_t> &atoms, xcb_atom_t a)
{
    return std::find(atoms.begin(), atoms.end(), a) != atoms.end();
}

} // namespace
#endif

void TestFrm256::x11AsksTheWindowManager()
{
#ifndef DOTWREN_HAVE_XCB
    QSKIP("built without xcb");
#else
    if (!onX11())
        QSKIP("needs the xcb platform");
    // Made before the window, so that it is already listening when the first click comes.
    X11Watcher x;
    QVERIFY(x.ok());
    const auto w = startUpWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const auto id = xcb_window_t(w->winId());
    // Taken from the server and not from Qt, whose own record could stay the same although the
    // window had moved.
    const QRect before = x.placement(id);
    QVERIFY(before.isValid());
    QCOMPARE(before.size(), ClientSize);
    const xcb_atom_t above = x.atom("_NET_WM_STATE_ABOVE");

    for (bool checked : {true, false}) {
        QTest::mouseClick(w->ChkMae, Qt::LeftButton);
        const auto request = x.nextStateRequest(id);
        QVERIFY2(request, "no _NET_WM_STATE request reached the root window");
        QCOMPARE((*request)[0], checked ? 1u : 0u); // add or remove
        QCOMPARE((*request)[1], quint32(above));
        QCOMPARE((*request)[2], 0u);
        QCOMPARE((*request)[3], 1u); // from an application
        x.sync();
        QCOMPARE(xcb_window_t(w->winId()), id);
        QCOMPARE(x.placement(id), before);
    }
#endif
}

// Before a window is mapped, its state is held in its own property, which the program writes
// itself; so this test reads the property, where the mapped case above waits for a message.
void TestFrm256::x11UnmappedWindowKeepsItsOwnState()
{
#ifndef DOTWREN_HAVE_XCB
    QSKIP("built without xcb");
#else
    if (!onX11())
        QSKIP("needs the xcb platform");
    X11Watcher x;
    QVERIFY(x.ok());
    PaletteWindow w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    const auto id = xcb_window_t(w.winId()); // a native window that was never mapped
    const xcb_atom_t above = x.atom("_NET_WM_STATE_ABOVE");
    setStaysOnTop(&w, true);
    // The property is written on one connection and read on another, and the server promises no
    // order between them without this.
    x.syncWithProgram();
    QVERIFY(contains(x.stateProperty(id), above));
    // Switching on what is already on must leave a single entry, and the later removal must then
    // leave none.
    setStaysOnTop(&w, true);
    x.syncWithProgram();
    const auto twice = x.stateProperty(id);
    QCOMPARE(std::count(twice.begin(), twice.end(), above), 1);
    setStaysOnTop(&w, false);
    x.syncWithProgram();
    QVERIFY(!contains(x.stateProperty(id), above));
    QCOMPARE(xcb_window_t(w.winId()), id);
    QVERIFY(!w.testAttribute(Qt::WA_Moved));
#endif
}

// The class with Q_OBJECT is defined in this source file, so its generated meta-object code has to
// be included here, after the class.
QTEST_MAIN(TestFrm256)
#include "tst_frm256.moc"
