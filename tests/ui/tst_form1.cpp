/*
 * Drives a shown main window with mouse events, menu actions and shortcuts, then checks the
 * editor's state and the pixels its widgets draw. A fresh editor is built over scripted prompts
 * before each test and deleted after it, so no test sees another's slots, picture or messages. One
 * hand-written table of controls serves the checks of geometry, names and stacking. For painting
 * tests the views are grabbed first, the image cells that should change are painted into those
 * grabs, and the result is compared with grabs taken after the events. Most tests send events
 * straight to a widget; the drags through the window go in at the window handle, so that Qt
 * chooses the receiver.
 */
#include "colour/palettepicture.h"
#include "core/brush.h"
#include "document/filecommands.h"
#include "formats/filefilters.h"
#include "formats/fileformats.h"
#include "support/scriptedprompts.h"
#include "ui/applicationsetup.h"
#include "ui/custompointer.h"
#include "ui/editor.h"
#include "ui/form1.h"
#include "ui/frm256.h"
#include "ui/frmabout.h"
#include "ui/readoutlabel.h"
#include "ui/surfaceview.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <utility>

using namespace dotwren;

namespace {

// Sends a move straight to the widget, past Qt's own choice of receiver. The buttons held are
// whatever the caller says, so a test can start in the middle of a drag without a press before it.
void sendMove(QWidget *w, QPoint pos, Qt::MouseButtons held)
{
    // A move is caused by no button, so the first button argument is NoButton and the buttons
    // being held go in the second. The global position is derived from the widget's, so the two
    // agree.
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::NoButton, held, {});
    QApplication::sendEvent(w, &move);
}

/// Canvas pixel to PicEdit widget position (inside its 2-px border).
QPoint canvas(int x, int y)
{
    // Cells are 12 canvas pixels wide. canvas(63, 207) gives widget position (65, 209) and lies in
    // cell (5, 17), since 63 / 12 = 5 and 207 / 12 = 17 in whole numbers.
    return QPoint(x + 2, y + 2);
}

/// One mouse event sent to a widget, in widget coordinates. `held` is the
/// button state after the event, as Qt reports it.
struct MouseStep
{
    QEvent::Type type;
    QPoint pos;
    // The button that caused the event; NoButton for a move.
    Qt::MouseButton button;
    Qt::MouseButtons held;
};

// The button pressed is also the one button held afterwards, so this fits the first press of a
// stroke. A second button joining a drag has both held, and its step must be written out in full,
// as strokesAtTheCanvasBorder_data() does.
MouseStep press(QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    return {QEvent::MouseButtonPress, pos, button, button};
}
// A move with a button down. It differs from hover() in the held buttons alone, and these decide
// whether the canvas paints.
MouseStep drag(QPoint pos, Qt::MouseButtons held = Qt::LeftButton)
{
    return {QEvent::MouseMove, pos, Qt::NoButton, held};
}
MouseStep hover(QPoint pos)
{
    return {QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton};
}
// Leaves no button held, so it stands for the last button going up and ends the stroke.
MouseStep release(QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    return {QEvent::MouseButtonRelease, pos, button, Qt::NoButton};
}

// Delivers the step before it returns, with no event queue between. The checks after a series of
// steps therefore need no waiting.
void send(QWidget *w, const MouseStep &step)
{
    QMouseEvent e(step.type, QPointF(step.pos), w->mapToGlobal(QPointF(step.pos)), step.button, step.held, {});
    QApplication::sendEvent(w, &e);
}

/// What the three image views show on screen.
struct ViewGrabs
{
    QImage canvas, image, preview;
};

// grab() renders each widget at once, so pending repaints need not be processed first. The grabs
// cover the whole widget: PicEdit's has its 2-pixel border and is 388 x 388, while picMonitor and
// PicMon_L have no border and their grabs use surface coordinates.
ViewGrabs grabViews(MainWindow *w)
{
    return {w->PicEdit->grab().toImage(), w->picMonitor->grab().toImage(), w->PicMon_L->grab().toImage()};
}

/// `before` with image cells painted in `colour` as each view shows a cell:
/// the canvas square inside the border, the pixel, the 2 x 2 block; each
/// clipped to its view's inner area.
ViewGrabs withCells(ViewGrabs before, const QList<QPoint> &cells, QColor colour)
{
    // Paints the part of a square that lies in the view's inner area. A square wholly outside
    // gives an empty intersection, whose bottom is above its top, so the loops do nothing.
    auto fill = [&](QImage &image, const QRect &r, const QRect &inner) {
        const QRect clipped = r & inner;
        for (int y = clipped.top(); y <= clipped.bottom(); ++y)
            for (int x = clipped.left(); x <= clipped.right(); ++x)
                image.setPixelColor(x, y, colour);
    };
    for (const QPoint &c : cells) {
        // The square starts one pixel after the cell's grid line and two further in for the
        // border. Cell (5, 17) fills widget columns 63 to 73 and rows 207 to 217. Cell (32, 8)
        // would start at column 387, past the inner area's last column 385, and leaves the canvas
        // as it was.
        fill(before.canvas, QRect(12 * c.x() + 1 + 2, 12 * c.y() + 1 + 2, 11, 11), QRect(2, 2, 384, 384));
        fill(before.image, QRect(c, QSize(1, 1)), before.image.rect());
        // The preview is 65 pixels wide, one more than 32 blocks of 2. Cell (32, 8) starts at
        // column 64 and so still shows one column here, though it is outside both the canvas and
        // the image.
        fill(before.preview, QRect(2 * c, QSize(2, 2)), before.preview.rect());
    }
    return before;
}

/// A control of the main window as the window's description has it, written
/// out here rather than read from the window's own table.
struct ExpectedControl
{
    const char *name;
    const char *container; ///< "form1", or the control it stands in
    QRect rect;            ///< in the container's inner area
    const char *className;
    Border border = Border::None;
    Color back = {};                          ///< for picture boxes
    const char *caption = nullptr;            ///< UTF-8, where it has a fixed one
    // A pointer to a member of EditorSurfaces, so that a constant table can name a surface before
    // any editor exists. Null where the row makes no claim about the surface.
    Surface EditorSurfaces::*shows = nullptr; ///< the image surface it shows
};

// The class name with its namespace, as metaObject()->className() spells it.
constexpr const char *Picture = "dotwren::SurfaceView";
constexpr Color Panel = rgbColor(192, 192, 255), FrameGreen = rgbColor(128, 255, 128), Grey = rgbColor(192, 192, 192),
                White = rgbColor(255, 255, 255), Shadow = rgbColor(128, 128, 128);

// Within each container topmost first. The desktop's window colour is white
// and its shadow colour (128, 128, 128) on the platforms the tests run on.
constexpr ExpectedControl Expected[] = {
    {"ChkFuto", "form1", QRect(492, 172, 53, 17), "QCheckBox", Border::None, {}, "太筆"},
    {"cmd256", "form1", QRect(468, 392, 81, 21), "QPushButton", Border::None, {}, "256色 パレット"},
    {"Picture10", "form1", QRect(472, 172, 21, 17), Picture, Border::None, Panel},
    {"Picture4", "form1", QRect(468, 88, 77, 77), Picture, Border::Sunken, FrameGreen},
    {"PicRight", "form1", QRect(508, 308, 21, 33), Picture, Border::Flat, TransparentColor},
    {"PicLeft", "form1", QRect(488, 308, 21, 33), Picture, Border::Flat, rgbColor(0, 0, 0)},
    {"PicMouse", "form1", QRect(488, 320, 41, 49), Picture, Border::Flat, White},
    {"PicEdit", "form1", QRect(20, 20, 388, 388), Picture, Border::Sunken, Grey, nullptr, &EditorSurfaces::PicEdit},
    {"Frame1", "form1", QRect(428, 196, 159, 47), Picture, Border::None, Panel},
    {"Picture3", "form1", QRect(484, 36, 45, 45), Picture, Border::Sunken, FrameGreen},
    {"PicBack", "form1", QRect(10, 10, 407, 407), Picture, Border::Sunken, rgbColor(0, 255, 0)},
    {"Picture5", "form1", QRect(456, 28, 101, 355), Picture, Border::None, Panel},
    {"LblPoint", "form1", QRect(456, 12, 101, 13), "dotwren::ReadoutLabel", Border::None, {}, "MousePoint"},
    {"LblMe", "form1", QRect(460, 392, 97, 29), "QLabel"},
    {"PicMon_L", "Picture4", QRect(4, 4, 65, 65), Picture, Border::None, Grey, nullptr, &EditorSurfaces::PicMon_L},
    {"picMonitor", "Picture3", QRect(4, 4, 32, 32), Picture, Border::None, Grey, nullptr, &EditorSurfaces::picMonitor},
    {"Picture8", "Frame1", QRect(8, 4, 19, 19), Picture, Border::None, Panel},
    {"picColorBox", "Frame1", QRect(8, 4, 143, 39), Picture, Border::None, Grey},
    {"PicErazer", "Picture5", QRect(28, 224, 50, 20), Picture, Border::None, Grey},
    {"Picture6", "Picture5", QRect(50, 260, 5, 21), Picture, Border::Flat, White},
    {"Picture1", "Picture5", QRect(36, 284, 41, 61), Picture, Border::None, Shadow},
    {"Picture7", "Picture5", QRect(52, 264, 5, 21), Picture, Border::None, Shadow},
    {"Picture9", "Picture5", QRect(32, 228, 49, 19), Picture, Border::None, Shadow},
};

// Finds a row by its name. An unknown name ends the whole run through qFatal, so a misspelt
// control in a test cannot pass as an empty rectangle.
const ExpectedControl &listed(const char *name)
{
    for (const auto &c : Expected)
        if (qstrcmp(c.name, name) == 0)
            return c;
    qFatal("no control %s in the test's list", name);
}

/// Where a container's inner area starts: inside its border.
QPoint innerOffset(const char *container)
{
    // "form1" is a container without a row of its own, so it must be answered before listed() is
    // asked, which would end the run.
    if (qstrcmp(container, "form1") == 0)
        return QPoint();
    switch (listed(container).border) {
    case Border::None: return QPoint();
    case Border::Flat: return QPoint(1, 1);
    case Border::Sunken: return QPoint(2, 2);
    }
    return QPoint();
}

/// A control's rectangle in the window's client area.
QRect clientRect(const char *name)
{
    // Adds up the containers' positions and borders until it reaches "form1". PicMon_L stands at
    // (4, 4) in Picture4, which is at (468, 88) with a sunken border of 2, so its client position
    // is (468 + 2 + 4, 88 + 2 + 4) = (474, 94).
    const ExpectedControl &c = listed(name);
    if (qstrcmp(c.container, "form1") == 0)
        return c.rect;
    return c.rect.translated(clientRect(c.container).topLeft() + innerOffset(c.container));
}

} // namespace

// Makes the type known to Qt's meta-type system, through which a QList<MouseStep> column passes
// from addColumn() to QFETCH. The macro has to stand outside any namespace and after the complete
// type.
Q_DECLARE_METATYPE(MouseStep)

class TestForm1 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowIsFixed();
    void controlsFollowTheTable_data();
    void controlsFollowTheTable();
    void everyControlIsListed();
    void stackingFollowsTheTable();
    void menus();
    void saveEntriesFollowTheFormats();
    void startState();
    void swatchesShowTheSlotsOfTheirState();
    void plainBoxesKeepNoRaster();

    void leftPressPaintsAllThreeSurfaces();
    void rightAndLeftMovePaintsWithRightSlot();
    void thickBrushIsReadAtEveryEvent();
    void brushBoxAndSwatchesShowTheState();
    void hoverUpdatesReadoutOnly();
    void readoutKeepsLastCellOutsideTheGrid();
    void pressesOnTheCanvasBorder_data();
    void pressesOnTheCanvasBorder();
    void strokesAtTheCanvasBorder_data();
    void strokesAtTheCanvasBorder();
    void dragsThroughTheWindow_data();
    void dragsThroughTheWindow();
    void edgesOfTheColourSurfacesArePresses_data();
    void edgesOfTheColourSurfacesArePresses();

    void windowPixels_data();
    void windowPixels();
    void gradientAroundTheControls();
    void openedPictureStaysInsideItsFrame_data();
    void openedPictureStaysInsideItsFrame();
    void openShowsThePictureOnScreen_data();
    void openShowsThePictureOnScreen();

    void quitClosesTheWindow();

    void eraser_data();
    void eraser();
    void palette16Picks_data();
    void palette16Picks();
    void paletteWindowLifeCycle();
    void paletteWindowPicksIntoTheSlots();
    void closingTheMainWindowClosesTheOthers();
    void destroyingTheMainWindowTakesEverything_data();
    void destroyingTheMainWindowTakesEverything();
    void versionOpensOneAboutWindow();
    void makerTextsAreTheOnesGiven();
    void shortcutsRunTheFileCommands();

private:
    // Handed to the editor by address, so it must outlive it. As a member of the test object it
    // does: the editor is deleted in cleanup() or by the test itself.
    ScriptedPrompts prompts;
    // Owned by the test and deleted in cleanup(). A test that deletes it earlier must set it to
    // null, or cleanup() would delete it a second time.
    Editor *editor = nullptr;
    // Belongs to the editor and is valid only as long as the editor lives.
    MainWindow *w = nullptr;
};

// Runs once, before init() builds the first editor.
void TestForm1::initTestCase()
{
    prepareApplication(*qApp);
}

void TestForm1::init()
{
    // Clears the messages, dialogs and answers of the test before, since tests count them from
    // zero. It assigns to the same object while no editor exists, so the address given to the next
    // editor stays the same.
    prompts = ScriptedPrompts();
    editor = new Editor(&prompts);
    w = &editor->window();
    w->show();
    // A window not yet exposed has nothing on the screen, which openShowsThePictureOnScreen()
    // reads. If the wait fails, Qt Test does not run the test function.
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

// Qt Test calls this after a failed test too, so a failure leaves no window behind. Deleting a
// null editor does nothing, which covers the test that has already deleted its own.
void TestForm1::cleanup()
{
    delete editor;
    editor = nullptr;
    w = nullptr;
}

void TestForm1::windowIsFixed()
{
    // The central widget is measured, not the window, because the window's height also includes
    // the menu bar.
    QCOMPARE(w->centralWidget()->size(), QSize(598, 429));
    // Equal limits are what holds the size fixed; the missing maximise button alone would not stop
    // a resize by the window's edge.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(w->windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(w->windowTitle(), QStringLiteral("Dotwren ドットレン"));
}

void TestForm1::controlsFollowTheTable_data()
{
    // The column holds an index into the table, so ExpectedControl need not be made known to the
    // meta-type system. The row takes the control's name, which then shows in a failure.
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(Expected)); ++i)
        QTest::newRow(Expected[i].name) << i;
}

void TestForm1::controlsFollowTheTable()
{
    QFETCH(int, index);
    const ExpectedControl &c = Expected[index];
    // The search goes through all levels below the window. The parent is compared separately, so a
    // control of the right name in the wrong container still fails.
    auto *widget = w->findChild<QWidget *>(QString::fromLatin1(c.name));
    QVERIFY(widget);
    QWidget *parent = widget->parentWidget();
    QWidget *expectedParent = qstrcmp(c.container, "form1") == 0
        ? w->centralWidget()
        : w->findChild<QWidget *>(QString::fromLatin1(c.container));
    QCOMPARE(parent, expectedParent);
    // geometry() counts from the parent's outer corner, while the table counts from inside its
    // border. picMonitor is listed at (4, 4) in the sunken Picture3 and must report (6, 6).
    QCOMPARE(widget->geometry(), c.rect.translated(innerOffset(c.container)));
    QCOMPARE(widget->metaObject()->className(), c.className);
    if (c.caption) {
        // The readout is asked through its own text(); the labels, buttons and check boxes through
        // Qt's "text" property.
        const auto *readout = qobject_cast<ReadoutLabel *>(widget);
        QCOMPARE(readout ? readout->text() : widget->property("text").toString(), QString::fromUtf8(c.caption));
    }
    // Border, background and surface are compared for picture boxes alone. In the rows of labels
    // and buttons those fields are defaults that nothing checks.
    if (auto *view = qobject_cast<SurfaceView *>(widget)) {
        // An image view shows the model's own surface, not a copy.
        if (c.shows)
            QCOMPARE(&std::as_const(*view).surface(), &(w->state().document().surfaces().*c.shows));
        QCOMPARE(view->border(), c.border);
        QCOMPARE(view->backColor(), c.back);
    }
}

// The reverse of controlsFollowTheTable(), which cannot notice a control missing from the table.
// Both lists are sorted because the table runs by stacking and findChildren() by the object tree.
// A child widget without a name would show up as an empty string and fail.
void TestForm1::everyControlIsListed()
{
    QStringList shown, listed;
    for (const QWidget *control : w->centralWidget()->findChildren<QWidget *>())
        shown << control->objectName();
    for (const auto &c : Expected)
        listed << QString::fromLatin1(c.name);
    shown.sort();
    listed.sort();
    QCOMPARE(shown, listed);
}

void TestForm1::stackingFollowsTheTable()
{
    // Within a container the list runs topmost first; Qt keeps the topmost last.
    QMap<QString, QList<int>> order;
    for (const auto &c : Expected) {
        auto *widget = w->findChild<QWidget *>(QString::fromLatin1(c.name));
        QVERIFY(widget);
        // The index counts all children of the parent, including objects that are not widgets, so
        // gaps between the numbers are normal. Only their order is compared.
        order[QString::fromLatin1(c.container)] << int(widget->parentWidget()->children().indexOf(widget));
    }
    for (auto it = order.cbegin(); it != order.cend(); ++it) {
        const QList<int> &indices = it.value();
        // Starts at the second entry and compares each with the one listed before it, which must
        // lie higher and so have the larger index. A container with a single control, such as
        // Picture4, has nothing to compare.
        for (int i = 1; i < indices.size(); ++i)
            QVERIFY2(indices[i - 1] > indices[i], qPrintable(it.key()));
    }
}

void TestForm1::menus()
{
    // Turns a menu into a list of its texts with "-" for a separator, so that one comparison
    // covers the texts, the order and the place of the separator.
    auto texts = [](QMenu *menu) {
        QStringList t;
        for (QAction *a : menu->actions())
            t << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return t;
    };
    QCOMPARE(w->mnuFIle->title(), QStringLiteral("ファイル(&F)"));
    QCOMPARE(w->mnuHelp->title(), QStringLiteral("ヘルプ(&H)"));
    QCOMPARE(texts(w->mnuFIle),
             (QStringList{QStringLiteral("新規(&N)"), QStringLiteral("開く(&O)"), QStringLiteral("上書き保存(&S)"),
                          QStringLiteral("名前を付けて保存"), QStringLiteral("-"), QStringLiteral("終了(&X)")}));
    // An entry for each format with a caption, in the table's order; the
    // captions themselves are checked with the table.
    QStringList captions, entryNames;
    // Formats without a caption get no menu entry and are skipped here. Captions and entry names
    // are gathered in the same pass, so both lists keep the table's order.
    for (const FileFormat &format : fileFormats()) {
        if (!format.saveCaption.isEmpty()) {
            captions << format.saveCaption;
            entryNames << format.saveEntryName;
        }
    }
    QCOMPARE(texts(w->mnuFileNewName), captions);
    QCOMPARE(texts(w->mnuHelp), QStringList{QStringLiteral("バージョン情報(&V)")});
    QCOMPARE(w->mnuFileNew->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    QCOMPARE(w->mnuFileOpen->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    QCOMPARE(w->mnuFileSaveAs->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    QStringList saveEntries;
    for (QAction *a : w->mnuFileNewName->actions()) {
        saveEntries << a->objectName();
        QVERIFY(a->shortcut().isEmpty());
    }
    QCOMPARE(saveEntries, entryNames);
    QVERIFY(w->mnuFileQuit->shortcut().isEmpty());
}

// Each format's entry asks for a name with that format's filters and writes
// what that format's writer writes.
void TestForm1::saveEntriesFollowTheFormats()
{
    QTemporaryDir dir;
    // Canvas position (30, 30) lies in cell (2, 2), so the image has one red pixel on a
    // transparent ground. The files compared below then hold more than an empty picture.
    w->state().document().paint(MouseButton::Left, QPointF(30, 30), rgbColor(255, 0, 0), TransparentColor,
                                BrushSize::Thin);
    // Counts the formats that should have an entry. Compared with the menu's size at the end, it
    // catches an entry that belongs to no format.
    int entries = 0;
    for (const FileFormat &format : fileFormats()) {
        if (format.saveCaption.isEmpty())
            continue;
        ++entries;
        auto *entry = w->mnuFileNewName->findChild<QAction *>(format.saveEntryName);
        QVERIFY2(entry, qPrintable(format.saveEntryName));
        QCOMPARE(entry->text(), format.saveCaption);
        const QString saved = dir.filePath(format.id), direct = dir.filePath(format.id + QStringLiteral(".direct"));
        // The answer must be waiting before the entry is triggered, because the dialog is asked
        // for while trigger() runs.
        prompts.answer(saved);
        entry->trigger();
        QVERIFY(prompts.dialogs.last().saving);
        QCOMPARE(prompts.dialogs.last().seen.fileName, format.patterns);
        QCOMPARE(prompts.dialogs.last().seen.filters, qtFilters(saveFilterList(format)));
        // Writes the same raster directly with the format's writer. The two files must match byte
        // for byte, so an entry tied to the wrong writer fails even if its file could be opened.
        QVERIFY(format.write(w->state().document().picMonitor().raster(), direct));
        QFile a(saved), b(direct);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), b.readAll());
    }
    QCOMPARE(w->mnuFileNewName->actions().size(), entries);
    // A failed save that told the user of it would leave a message here.
    QVERIFY(prompts.messages.isEmpty());
}

void TestForm1::startState()
{
    // Keyboard focus goes to a widget of the active window, so the window has to be active before
    // focusWidget() means anything.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // The button has the focus; Tab goes to the check box and back.
    QCOMPARE(QApplication::focusWidget(), w->cmd256);
    QTest::keyClick(w->cmd256, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->ChkFuto);
    QTest::keyClick(w->ChkFuto, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->cmd256);
    QCOMPARE(w->PicLeft->backColor(), rgbColor(0, 0, 0));
    QCOMPARE(w->PicRight->backColor(), TransparentColor);
    QVERIFY(!w->ChkFuto->isChecked());
    QCOMPARE(w->ChkFuto->text(), QStringLiteral("太筆"));
    QCOMPARE(w->cmd256->text(), QStringLiteral("256色 パレット"));
    QCOMPARE(w->LblPoint->text(), QStringLiteral("MousePoint"));
    // The readout paints its own copy of the gradient behind it.
    QCOMPARE(w->LblPoint->backdrop().convertToFormat(QImage::Format_RGB32),
             w->background().copy(w->LblPoint->geometry()).convertToFormat(QImage::Format_RGB32));
    QVERIFY(w->cmd256->isVisible());
    QVERIFY(!w->LblMe->isVisible());
    QCOMPARE(w->PicEdit->cursor().shape(), Qt::ArrowCursor);
    // The loops begin at 2 to leave out the border. Steps of 3 across and 5 down start at canvas
    // position (0, 0), so the samples fall on grid lines, such as columns 0 and 12, as well as
    // inside cells.
    const QImage canvas = w->PicEdit->grab().toImage();
    // One plain grey area: no grid shows on an empty canvas.
    for (int y = 2; y < 386; y += 5)
        for (int x = 2; x < 386; x += 3)
            QCOMPARE(canvas.pixel(x, y), toQRgb(TransparentColor));
}

// Start-up memory: the boxes that show only a colour and a few lines keep
// them as boxes, the largest of them the canvas, the ruler and the palette.
void TestForm1::plainBoxesKeepNoRaster()
{
    // The pointers are to const, so the check can reach the surfaces through const access only and
    // cannot change the boxes it looks at.
    const std::initializer_list<const SurfaceView *> plain = {
        w->PicEdit,  w->PicBack,  w->Picture5, w->Frame1,   w->Picture3, w->Picture4, w->picColorBox,
        w->Picture8, w->Picture1, w->Picture6, w->Picture7, w->Picture9, w->PicLeft,  w->PicRight,
    };
    for (const SurfaceView *view : plain)
        QVERIFY2(!view->surface().hasRaster(), qPrintable(view->objectName()));
    // The palette window already exists here, though hidden, so its surface counts towards
    // start-up too.
    QVERIFY(w->frm256());
    QVERIFY(!w->frm256()->paletteSurface().hasRaster());
}

// The window takes the colours from the state it shows and writes none of
// its own, so a state whose slots were set first keeps them.
void TestForm1::swatchesShowTheSlotsOfTheirState()
{
    const Color green = rgbColor(0, 128, 0), blue = rgbColor(0, 0, 255);
    // A state apart from the fixture's, with slots unlike the starting black and transparent. It
    // is declared before the window that shows it, so the window is destroyed first.
    EditorState state(prompts, QStringLiteral("/opt/dotwren/bin"));
    state.setSlot(ColorSlot::Left, green);
    state.setSlot(ColorSlot::Right, blue);
    MainWindow second(state, prompts);
    QCOMPARE(state.slot(ColorSlot::Left), green);
    QCOMPARE(state.slot(ColorSlot::Right), blue);
    QCOMPARE(second.PicLeft->backColor(), green);
    QCOMPARE(second.PicRight->backColor(), blue);
    // This second window is not shown at all; grab() renders a hidden widget as well.
    QCOMPARE(second.PicLeft->grab().toImage().pixel(10, 10), toQRgb(green));
}

void TestForm1::leftPressPaintsAllThreeSurfaces()
{
    const Color red = rgbColor(255, 0, 0);
    w->state().setSlot(ColorSlot::Left, red);
    // Canvas pixel (63, 207) is in cell (5, 17). Its square on the canvas runs from 12 * 5 + 1 =
    // 61 to 71 across and from 205 to 215 down, and its preview block from (10, 34) to (11, 35).
    QTest::mousePress(w->PicEdit, Qt::LeftButton, {}, canvas(63, 207));
    const auto &img = w->state().document().surfaces();
    QCOMPARE(img.picMonitor.readPixel(5, 17), red);
    QCOMPARE(img.PicEdit.readPixel(61, 205), red);
    QCOMPARE(img.PicEdit.readPixel(71, 215), red);
    // Column 60 is the cell's grid line, which the paint must leave alone.
    QCOMPARE(img.PicEdit.readPixel(60, 205), TransparentColor);
    QCOMPARE(img.PicMon_L.readPixel(10, 34), red);
    QCOMPARE(img.PicMon_L.readPixel(11, 35), red);
    // A press alone leaves the readout.
    QCOMPARE(w->LblPoint->text(), QStringLiteral("MousePoint"));
    // What is shown on screen, not only the model.
    QCOMPARE(w->PicEdit->grab().toImage().pixel(canvas(66, 210)), toQRgb(red));
    QCOMPARE(w->picMonitor->grab().toImage().pixel(5, 17), toQRgb(red));
    QCOMPARE(w->PicMon_L->grab().toImage().pixel(11, 35), toQRgb(red));

    // Taken after the press and before the move, so that a difference can come from the readout's
    // new text alone.
    const QImage before = w->LblPoint->grab().toImage();
    sendMove(w->PicEdit, canvas(63, 207), Qt::LeftButton);
    QCOMPARE(w->LblPoint->text(), QStringLiteral("(5,17)"));
    // The new text is drawn in white over the gradient.
    const QImage after = w->LblPoint->grab().toImage();
    QVERIFY(after != before);
    // Counts pixels whose red and green are both high. Blue is left out of the test because the
    // gradient behind the text is itself blue, with no red or green, and would otherwise be
    // counted near its bright end.
    int white = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            white += qRed(after.pixel(x, y)) > 200 && qGreen(after.pixel(x, y)) > 200;
    QVERIFY(white > 10);
    // Tests run from the repository root, where the pointer file lives.
    QCOMPARE(w->PicEdit->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(w->PicEdit->cursor().hotSpot(), QPoint(0, 0));
    QTest::mouseRelease(w->PicEdit, Qt::LeftButton, {}, canvas(63, 207));
    QCOMPARE(w->PicEdit->cursor().shape(), Qt::ArrowCursor);
}

// Shows how the held buttons choose the slot. Canvas x positions 30, 42 and 54 are in cells 2, 3
// and 4, so each event paints a cell of its own and no result hides another.
void TestForm1::rightAndLeftMovePaintsWithRightSlot()
{
    const Color green = rgbColor(0, 255, 0);
    w->state().setSlot(ColorSlot::Right, green);
    // No press comes first: the choice is made from the buttons in the move itself, and the right
    // one wins when both are held.
    sendMove(w->PicEdit, canvas(30, 30), Qt::LeftButton | Qt::RightButton);
    QCOMPARE(w->state().document().picMonitor().readPixel(2, 2), green);
    // Only the left button still held: back to the left slot.
    sendMove(w->PicEdit, canvas(42, 30), Qt::LeftButton);
    // Black is what the left slot holds at the start.
    QCOMPARE(w->state().document().picMonitor().readPixel(3, 2), rgbColor(0, 0, 0));
    // A middle press paints with the right slot.
    QTest::mousePress(w->PicEdit, Qt::MiddleButton, {}, canvas(54, 30));
    QCOMPARE(w->state().document().picMonitor().readPixel(4, 2), green);
}

void TestForm1::thickBrushIsReadAtEveryEvent()
{
    QTest::mouseClick(w->ChkFuto, Qt::LeftButton);
    QVERIFY(w->ChkFuto->isChecked());
    // 12 * 31 + 3 = 375 is in the last cell, 31. The thick brush adds the neighbours to the right
    // and below, cells 32, which lie outside the image and appear in the preview's column and row
    // 64.
    QTest::mousePress(w->PicEdit, Qt::LeftButton, {}, canvas(12 * 31 + 3, 12 * 31 + 3));
    const auto &img = w->state().document().surfaces();
    QCOMPARE(img.picMonitor.readPixel(31, 31), rgbColor(0, 0, 0));
    QCOMPARE(img.PicMon_L.readPixel(64, 64), rgbColor(0, 0, 0));
    QCOMPARE(img.PicMon_L.readPixel(62, 64), rgbColor(0, 0, 0));
    QTest::mouseRelease(w->PicEdit, Qt::LeftButton, {}, canvas(12 * 31 + 3, 12 * 31 + 3));
    QTest::mouseClick(w->ChkFuto, Qt::LeftButton);
    // The box was switched off between two strokes, and this press must already be thin: cell (0,
    // 0) is painted and its neighbour (1, 0) is not.
    QTest::mousePress(w->PicEdit, Qt::LeftButton, {}, canvas(3, 3));
    QCOMPARE(img.picMonitor.readPixel(0, 0), rgbColor(0, 0, 0));
    QCOMPARE(img.picMonitor.readPixel(1, 0), TransparentColor);
}

// Checks both directions: a click on the box changes the state, and a change of the state moves
// the box. If the window kept a copy of its own, one of the two would fall behind.
void TestForm1::brushBoxAndSwatchesShowTheState()
{
    EditorState &state = w->state();
    QTest::mouseClick(w->ChkFuto, Qt::LeftButton);
    QCOMPARE(state.brushSize(), BrushSize::Thick);
    state.setBrushSize(BrushSize::Thin);
    QVERIFY(!w->ChkFuto->isChecked());
    state.setBrushSize(BrushSize::Thick);
    QVERIFY(w->ChkFuto->isChecked());

    state.setSlot(ColorSlot::Left, rgbColor(0, 128, 0));
    state.eraseSlot(MouseButton::Right);
    QCOMPARE(w->PicLeft->backColor(), rgbColor(0, 128, 0));
    QCOMPARE(w->PicRight->backColor(), TransparentColor);
    QCOMPARE(w->PicLeft->grab().toImage().pixel(10, 10), qRgb(0, 128, 0));
    // The slot holds TransparentColor, which the swatch shows as the grey (192, 192, 192).
    QCOMPARE(w->PicRight->grab().toImage().pixel(10, 10), qRgb(192, 192, 192));
}

void TestForm1::hoverUpdatesReadoutOnly()
{
    // QImage shares its pixels until one side is written to, so this keeps the picture as it was
    // even if the move were to paint.
    const QImage before = w->state().document().PicEdit().raster();
    sendMove(w->PicEdit, canvas(100, 50), Qt::NoButton);
    // 100 / 12 = 8 and 50 / 12 = 4, in whole numbers.
    QCOMPARE(w->LblPoint->text(), QStringLiteral("(8,4)"));
    QCOMPARE(w->state().document().PicEdit().raster(), before);
    QCOMPARE(w->PicEdit->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!CustomPointer::isApplied(w->PicEdit));
}

void TestForm1::readoutKeepsLastCellOutsideTheGrid()
{
    // 383 is the last canvas column and still in cell 31. The later move to 390 gives cell 32,
    // which the readout does not take over, although the left button held there paints it into the
    // preview's extra column.
    sendMove(w->PicEdit, canvas(383, 0), Qt::NoButton);
    QCOMPARE(w->LblPoint->text(), QStringLiteral("(31,0)"));
    // Held outside the canvas: the readout keeps its last value.
    sendMove(w->PicEdit, canvas(390, 0), Qt::LeftButton);
    QCOMPARE(w->LblPoint->text(), QStringLiteral("(31,0)"));
    sendMove(w->PicEdit, canvas(-3, -3), Qt::LeftButton);
    QCOMPARE(w->LblPoint->text(), QStringLiteral("(31,0)"));
    QCOMPARE(w->state().document().PicMon_L().readPixel(64, 0),
             rgbColor(0, 0, 0)); // cell (32, 0) reaches the 65th column
}

// Widget position 100 is canvas position 98 and so cell 8. Positions 2 and 385 are canvas
// positions 0 and 383, in cells 0 and 31. The thick brush paints the cell and its neighbours to
// the right, below and diagonally between. An empty list means that the press must be refused.
void TestForm1::pressesOnTheCanvasBorder_data()
{
    QTest::addColumn<QPoint>("pos"); // PicEdit widget position; the inner area is 2..385
    QTest::addColumn<bool>("thick");
    QTest::addColumn<QList<QPoint>>("cells"); // image cells painted
    const QList<QPoint> none;
    QTest::newRow("left border, outer ring, thin") << QPoint(0, 100) << false << none;
    QTest::newRow("left border, outer ring, thick") << QPoint(0, 100) << true << none;
    QTest::newRow("left border, inner ring, thick") << QPoint(1, 100) << true << none;
    QTest::newRow("top border, inner ring, thick") << QPoint(100, 1) << true << none;
    QTest::newRow("top border, outer ring, thick") << QPoint(100, 0) << true << none;
    QTest::newRow("right border, inner ring, thin") << QPoint(386, 100) << false << none;
    QTest::newRow("right border, outer ring, thin") << QPoint(387, 100) << false << none;
    QTest::newRow("bottom border, inner ring, thin") << QPoint(100, 386) << false << none;
    QTest::newRow("bottom right corner, thick") << QPoint(387, 387) << true << none;
    QTest::newRow("top left corner, thick") << QPoint(1, 1) << true << none;
    QTest::newRow("just inside left, thin") << QPoint(2, 100) << false << QList<QPoint>{{0, 8}};
    QTest::newRow("just inside left, thick") << QPoint(2, 100) << true << QList<QPoint>{{0, 8}, {1, 8}, {0, 9}, {1, 9}};
    QTest::newRow("just inside top, thin") << QPoint(100, 2) << false << QList<QPoint>{{8, 0}};
    QTest::newRow("just inside right, thin") << QPoint(385, 100) << false << QList<QPoint>{{31, 8}};
    // The cells beyond the edge reach only the preview's 65th column and row.
    QTest::newRow("just inside bottom right, thick")
        << QPoint(385, 385) << true << QList<QPoint>{{31, 31}, {32, 31}, {31, 32}, {32, 32}};
}

void TestForm1::pressesOnTheCanvasBorder()
{
    QFETCH(QPoint, pos);
    QFETCH(bool, thick);
    QFETCH(QList<QPoint>, cells);
    const QColor red(255, 0, 0);
    w->state().setSlot(ColorSlot::Left, fromQRgb(red.rgb()));
    w->ChkFuto->setChecked(thick);
    // The grabs are taken after the slot and the brush are set and before the press, so the listed
    // cells are the whole difference allowed.
    const ViewGrabs expected = withCells(grabViews(w), cells, red);

    send(w->PicEdit, press(pos));
    const ViewGrabs after = grabViews(w);
    QCOMPARE(after.canvas, expected.canvas);
    QCOMPARE(after.image, expected.image);
    QCOMPARE(after.preview, expected.preview);
    // The custom pointer shows whether the press was accepted: it must appear with painted cells
    // and stay away when the border refused the press.
    QCOMPARE(CustomPointer::isApplied(w->PicEdit), !cells.isEmpty());
    send(w->PicEdit, release(pos));
    QVERIFY(!CustomPointer::isApplied(w->PicEdit));
}

void TestForm1::strokesAtTheCanvasBorder_data()
{
    QTest::addColumn<bool>("thick");
    QTest::addColumn<QList<MouseStep>>("steps");
    QTest::addColumn<QList<QPoint>>("cells"); // image cells painted
    QTest::addColumn<QString>("readout");
    QTest::addColumn<int>("delivered"); // presses, moves and releases the canvas passed on
    // Position 1 is the border's inner ring, which refuses a press. Position 100 is canvas
    // position 98, in cell 8.
    const QPoint border(1, 100), inside(100, 100);
    QTest::newRow("hover on the border") << false << QList<MouseStep>{hover(border), hover(QPoint(387, 50))}
                                         << QList<QPoint>() << "MousePoint" << 0;
    QTest::newRow("hover just inside") << false << QList<MouseStep>{hover(QPoint(2, 2))} << QList<QPoint>() << "(0,0)"
                                       << 1;
    // The press on the border is refused, its drag is not: it paints from the
    // first cell it enters, wherever it goes after.
    QTest::newRow("drag from the border paints from the first cell it enters")
        << false
        << QList<MouseStep>{press(border), drag(QPoint(50, 100)), drag(inside), drag(QPoint(-30, 100)), release(inside)}
        << QList<QPoint>{{4, 8}, {8, 8}} << "(8,8)" << 4;
    // The drag at x = 1 is canvas x = -1, one cell left of the image, so the thick brush reaches
    // only column 0: cells (0, 4) and (0, 5). At (14, 50) the canvas position is (12, 48), cell
    // (1, 4), which adds the other four. Two moves and the release are delivered, the press is
    // not.
    QTest::newRow("drag from the border with the thick brush, over the border again")
        << true << QList<MouseStep>{press(border), drag(QPoint(1, 50)), drag(QPoint(14, 50)), release(QPoint(14, 50))}
        << QList<QPoint>{{0, 4}, {0, 5}, {1, 4}, {2, 4}, {1, 5}, {2, 5}} << "(1,4)" << 3;
    // Of the five events just the first press is refused. The release on the border still gets
    // through, which makes four and leaves the canvas ready for the stroke that follows.
    QTest::newRow("after a drag from the border, the next stroke paints")
        << false << QList<MouseStep>{press(border), release(border), hover(inside), press(inside), release(inside)}
        << QList<QPoint>{{8, 8}} << "(8,8)" << 4;
    // A second button belongs to the refused press's drag: its press paints nothing.
    QTest::newRow("second button pressed inside during a drag from the border")
        << false
        << QList<MouseStep>{press(border),
                            {QEvent::MouseButtonPress, inside, Qt::RightButton, Qt::LeftButton | Qt::RightButton},
                            {QEvent::MouseButtonRelease, inside, Qt::RightButton, Qt::LeftButton},
                            drag(QPoint(124, 100)),
                            release(QPoint(124, 100))}
        << QList<QPoint>{{10, 8}} << "(10,8)" << 3;
    // A drag that started inside keeps its positions wherever they go.
    QTest::newRow("drag from inside out over the right border, thin")
        << false
        << QList<MouseStep>{press(QPoint(380, 100)), drag(QPoint(386, 100)), drag(QPoint(420, 100)),
                            release(QPoint(420, 100))}
        << QList<QPoint>{{31, 8}, {32, 8}} << "MousePoint" << 4;
    // The press at canvas x = 12 is in cell (1, 8) and paints four cells. The drag to canvas x =
    // -1 adds (0, 8) and (0, 9). The readout keeps its first text, since a press does not write to
    // it and the one move lies outside the grid.
    QTest::newRow("drag from inside out over the left border, thick")
        << true << QList<MouseStep>{press(QPoint(14, 100)), drag(QPoint(1, 100)), release(QPoint(1, 100))}
        << QList<QPoint>{{1, 8}, {2, 8}, {1, 9}, {2, 9}, {0, 8}, {0, 9}} << "MousePoint" << 3;
    // At y = 0 the canvas row is -2, above the image, and the thick brush reaches row 0 again,
    // where both cells are already painted. The last drag is canvas position (52, 12), cell (4,
    // 1), and adds the remaining four.
    QTest::newRow("drag from inside over the top border and back")
        << true
        << QList<MouseStep>{press(QPoint(30, 2)), drag(QPoint(30, 0)), drag(QPoint(54, 14)), release(QPoint(54, 14))}
        << QList<QPoint>{{2, 0}, {3, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {4, 2}, {5, 2}} << "(4,1)" << 4;
}

void TestForm1::strokesAtTheCanvasBorder()
{
    QFETCH(bool, thick);
    QFETCH(QList<MouseStep>, steps);
    QFETCH(QList<QPoint>, cells);
    QFETCH(QString, readout);
    QFETCH(int, delivered);
    const QColor black(0, 0, 0);
    // The strokes here paint with the left slot, which is black at the start. Magenta in the other
    // slot makes a press taken for the right button visible in the grabs.
    w->state().setSlot(ColorSlot::Right, rgbColor(255, 0, 255)); // a right press would show
    w->ChkFuto->setChecked(thick);
    const ViewGrabs expected = withCells(grabViews(w), cells, black);
    // The spies sit on the canvas's own signals, so they count what it passes on, not what it was
    // sent. An event that is delivered but paints nothing is seen here and not in the grabs.
    QSignalSpy pressed(w->PicEdit, &SurfaceView::pressed);
    QSignalSpy moved(w->PicEdit, &SurfaceView::moved);
    QSignalSpy released(w->PicEdit, &SurfaceView::released);

    for (const MouseStep &step : steps)
        send(w->PicEdit, step);
    const ViewGrabs after = grabViews(w);
    QCOMPARE(after.canvas, expected.canvas);
    QCOMPARE(after.image, expected.image);
    QCOMPARE(after.preview, expected.preview);
    QCOMPARE(w->LblPoint->text(), readout);
    // The sum says how many events got through, not of which kind; the cells and the readout tell
    // those apart.
    QCOMPARE(pressed.count() + moved.count() + released.count(), delivered);
    QVERIFY(!CustomPointer::isApplied(w->PicEdit));
}

void TestForm1::dragsThroughTheWindow_data()
{
    // Client positions: PicEdit's border is at 20 and 21, its canvas from 22
    // on; the green margin lies between 12 and 19.
    QTest::addColumn<QPoint>("from");
    // Client position minus 22 is the canvas position. (40, 150) gives (18, 128), cell (1, 10),
    // and (80, 150) gives (58, 128), cell (4, 10). The cells between stay empty, as a drag paints
    // where its events are and draws no line between them.
    QTest::addColumn<QList<QPoint>>("path");
    QTest::addColumn<QList<QPoint>>("cells");
    QTest::addColumn<QString>("readout");
    QTest::newRow("from the canvas's border")
        << QPoint(21, 150) << QList<QPoint>{{40, 150}, {80, 150}} << QList<QPoint>{{1, 10}, {4, 10}} << "(4,10)";
    QTest::newRow("from the border's outer ring, out and in again")
        << QPoint(150, 20) << QList<QPoint>{{150, 10}, {150, 30}} << QList<QPoint>{{10, 0}} << "(10,0)";
    QTest::newRow("from inside") << QPoint(40, 150) << QList<QPoint>{{80, 150}} << QList<QPoint>{{1, 10}, {4, 10}}
                                 << "(4,10)";
    // The ruler holds the mouse from its own press on: the canvas hears nothing.
    QTest::newRow("from the green margin")
        << QPoint(15, 150) << QList<QPoint>{{40, 150}, {80, 150}} << QList<QPoint>() << "MousePoint";
}

/// The mouse as the window system reports it, so that Qt picks the widget
/// that holds the drag.
void TestForm1::dragsThroughTheWindow()
{
    QFETCH(QPoint, from);
    QFETCH(QList<QPoint>, path);
    QFETCH(QList<QPoint>, cells);
    QFETCH(QString, readout);
    const ViewGrabs expected = withCells(grabViews(w), cells, QColor(0, 0, 0));
    QWindow *window = w->windowHandle();
    // Where the client area starts in the window, below the menu bar. The window handle takes
    // window coordinates, so each client position is moved by this.
    const QPoint client = w->centralWidget()->mapTo(w, QPoint());
    QTest::mouseMove(window, client + from);
    QTest::mousePress(window, Qt::LeftButton, {}, client + from);
    for (const QPoint &p : path)
        QTest::mouseMove(window, client + p);
    // Released at the path's last point, so the release adds no new position.
    QTest::mouseRelease(window, Qt::LeftButton, {}, client + path.last());
    const ViewGrabs after = grabViews(w);
    QCOMPARE(after.canvas, expected.canvas);
    QCOMPARE(after.image, expected.image);
    QCOMPARE(after.preview, expected.preview);
    QCOMPARE(w->LblPoint->text(), readout);
    QVERIFY(!CustomPointer::isApplied(w->PicEdit));
}

void TestForm1::edgesOfTheColourSurfacesArePresses_data()
{
    QTest::addColumn<QString>("surface");
    QTest::addColumn<QPoint>("pos");
    // No row expects red, so a press that is ignored cannot pass. The eraser is 50 x 20 and
    // picColorBox 143 x 39, without borders, which makes (49, 19) and the lines at 142 and 38
    // their last pixels; these must answer as well as the inside does.
    QTest::addColumn<QColor>("left"); // the left slot after a left press; it starts red
    const QColor grey(192, 192, 192), black(0, 0, 0);
    QTest::newRow("eraser, top left") << "PicErazer" << QPoint(0, 0) << grey;
    QTest::newRow("eraser, bottom right") << "PicErazer" << QPoint(49, 19) << grey;
    QTest::newRow("palette, last column") << "picColorBox" << QPoint(142, 10) << black;
    QTest::newRow("palette, just inside the last column") << "picColorBox" << QPoint(141, 10) << QColor(255, 0, 255);
    QTest::newRow("palette, last row") << "picColorBox" << QPoint(60, 38) << black;
    QTest::newRow("256 palette, last pixel") << "PicColor256" << QPoint(284, 284) << black;
    QTest::newRow("256 palette, just inside the last pixel")
        << "PicColor256" << QPoint(283, 283) << QColor(255, 255, 255);
}

void TestForm1::edgesOfTheColourSurfacesArePresses()
{
    QFETCH(QString, surface);
    QFETCH(QPoint, pos);
    QFETCH(QColor, left);
    // PicColor256 is in the palette window, which is hidden after start-up.
    QTest::mouseClick(w->cmd256, Qt::LeftButton); // shows the palette window
    // The palette window is a window of its own and not a child of the main one, so its surface is
    // fetched through frm256() and the others by name.
    QWidget *target = surface == QLatin1String("PicColor256") ? static_cast<QWidget *>(w->frm256()->PicColor256)
                                                              : w->findChild<SurfaceView *>(surface);
    QVERIFY(target);
    w->state().setSlot(ColorSlot::Left, rgbColor(255, 0, 0));
    send(target, press(pos));
    QCOMPARE(w->PicLeft->backColor(), fromQRgb(left.rgb()));
    QVERIFY(CustomPointer::isApplied(target));
    send(target, release(pos));
}

void TestForm1::windowPixels_data()
{
    // Positions follow from the control table. Picture4 starts at (468, 88), its inner area at
    // (470, 90) and the preview in it at (474, 94), so (471, 91) shows the frame between them and
    // (480, 100) the preview.
    QTest::addColumn<QPoint>("pos"); // client coordinates
    QTest::addColumn<QColor>("colour");
    const QColor black(0, 0, 0), rulerGreen(0, 255, 0), panel(192, 192, 255), frameGreen(128, 255, 128);
    QTest::newRow("gradient, first row") << QPoint(2, 0) << black;
    QTest::newRow("gradient, last row") << QPoint(2, 428) << QColor(0, 0, 255);
    QTest::newRow("gradient, last row right") << QPoint(597, 428) << QColor(0, 0, 255);
    // PicBack's inner area starts at (12, 12): ruler x = 20 is client x = 32.
    QTest::newRow("tick at 20, top margin") << QPoint(32, 17) << black;
    QTest::newRow("green beside it") << QPoint(33, 17) << rulerGreen;
    // The tick at ruler position 57 starts at client x = 69. Column 70 is black too and 71 is
    // green again, so the tick is two pixels wide.
    QTest::newRow("thick tick at 57") << QPoint(70, 18) << black;
    QTest::newRow("after the thick tick") << QPoint(71, 18) << rulerGreen;
    QTest::newRow("tick at 20, bottom margin") << QPoint(32, 413) << black;
    QTest::newRow("horizontal tick at 80") << QPoint(17, 92) << black;
    QTest::newRow("below it") << QPoint(17, 93) << rulerGreen;
    QTest::newRow("horizontal tick at 361, right margin") << QPoint(410, 373) << black;
    QTest::newRow("margin corner") << QPoint(14, 14) << rulerGreen;
    QTest::newRow("canvas") << QPoint(30, 30) << QColor(192, 192, 192);
    QTest::newRow("side panel") << QPoint(460, 100) << panel;
    QTest::newRow("frame around the preview") << QPoint(471, 91) << frameGreen;
    QTest::newRow("preview") << QPoint(480, 100) << QColor(192, 192, 192);
    QTest::newRow("frame around the image") << QPoint(487, 39) << frameGreen;
    QTest::newRow("left swatch") << QPoint(495, 315) << black;
    QTest::newRow("right swatch") << QPoint(515, 315) << QColor(192, 192, 192);
    QTest::newRow("mouse shadow") << QPoint(530, 370) << QColor(128, 128, 128);
    QTest::newRow("eraser shadow") << QPoint(535, 273) << QColor(128, 128, 128);
    QTest::newRow("cord") << QPoint(508, 295) << QColor(255, 255, 255);
    QTest::newRow("Frame1") << QPoint(430, 198) << panel;
    QTest::newRow("cover patch") << QPoint(440, 205) << panel;
    QTest::newRow("Line63") << QPoint(454, 205) << black;
    QTest::newRow("thick-brush box strip") << QPoint(491, 188) << panel;
    QTest::newRow("thick-brush icon corner") << QPoint(472, 172) << panel;
    QTest::newRow("thick-brush check box") << QPoint(543, 187) << panel;
    QTest::newRow("behind the readout") << QPoint(457, 13) << QColor(0, 0, 8);
    // Picture5 is at (456, 28) without a border and PicErazer at (28, 224) in it, which puts the
    // eraser's corner at (484, 252).
    QTest::newRow("eraser face") << QPoint(484 + 47, 252 + 4) << QColor(192, 192, 192);
}

void TestForm1::windowPixels()
{
    QFETCH(QPoint, pos);
    QFETCH(QColor, colour);
    const QImage client = w->centralWidget()->grab().toImage();
    QCOMPARE(client.pixelColor(pos), colour);
}

// The surface paints the gradient band by band; where no control covers it,
// the screen shows exactly the gradient's rows.
void TestForm1::gradientAroundTheControls()
{
    const QImage client = w->centralWidget()->grab().toImage();
    const QImage gradient = w->background();
    QCOMPARE(gradient.size(), client.size());
    const QRect readout = w->LblPoint->geometry();
    // The strips end where the controls begin. PicBack covers 10 to 416 both ways, and Frame1 ends
    // at 428 + 159 = 587, the first column of the right-hand strip. A control moved into a strip
    // makes this test fail.
    const QList<QRect> free = {
        QRect(0, 0, 10, 429),                                       // left of the ruler's frame
        QRect(0, 0, 598, 10),                                       // above everything
        QRect(0, 418, 456, 11),                                     // below the ruler's frame
        QRect(587, 0, 11, 429),                                     // right of the palette box
        QRect(readout.left(), readout.top(), 12, readout.height()), // the readout's edge, left of its text
    };
    for (const QRect &r : free) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (client.pixel(x, y) != gradient.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2)").arg(x).arg(y)));
    }
}

void TestForm1::openedPictureStaysInsideItsFrame_data()
{
    // The image's frame has room for 41 x 41 pixels inside its border. The sizes are one that
    // fits, one that is cut a little and one that is far too large.
    QTest::addColumn<QSize>("size");
    QTest::newRow("16 x 16") << QSize(16, 16);
    QTest::newRow("45 x 45") << QSize(45, 45);
    QTest::newRow("100 x 80") << QSize(100, 80);
}

void TestForm1::openedPictureStaysInsideItsFrame()
{
    QFETCH(QSize, size);
    const QColor magenta(255, 0, 255);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("opened.bmp"));
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(magenta);
    QVERIFY(picture.save(path, "BMP"));

    // Has to be taken before the picture is opened, as it is the base of the expected image.
    const QImage before = w->centralWidget()->grab().toImage();
    prompts.answer(path);
    QCOMPARE(w->state().files().open(), FileCommands::Result::Done);
    QCOMPARE(w->state().document().picMonitor().size(), size);
    const QImage after = w->centralWidget()->grab().toImage();

    // Picture3's inner area shows its own green where the picture does not
    // reach, the picture where it does, cut at the frame. Apart from the
    // canvas and the preview, which show the picture, nothing else changes.
    const QRect frame = clientRect("Picture3");
    const QRect inner = frame.adjusted(2, 2, -2, -2);
    // The picture starts 4 pixels inside the frame's inner area and is cut at its edge. Of the 45
    // x 45 picture 41 - 4 = 37 columns and rows remain visible.
    const QRect shown = QRect(inner.topLeft() + QPoint(4, 4), size) & inner;
    QImage expected = before;
    const QRect canvasInner = clientRect("PicEdit").adjusted(2, 2, -2, -2);
    const QRect preview = clientRect("PicMon_L");
    // Canvas and preview are copied from the new grab, which takes them out of the comparison;
    // openShowsThePictureOnScreen() checks their content. All the rest of the client area must
    // match.
    for (const QRect &r : {canvasInner, preview})
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                expected.setPixel(x, y, after.pixel(x, y));
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            expected.setPixelColor(x, y, shown.contains(x, y) ? magenta : QColor(128, 255, 128));
    QCOMPARE(after, expected);
}

void TestForm1::openShowsThePictureOnScreen_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("holes"); // some pixels transparent
    QTest::newRow("icon with transparent pixels") << QStringLiteral("opened.ico") << QSize(32, 32) << true;
    QTest::newRow("bitmap") << QStringLiteral("opened.bmp") << QSize(32, 32) << false;
    QTest::newRow("smaller bitmap") << QStringLiteral("small.bmp") << QSize(20, 12) << false;
}

void TestForm1::openShowsThePictureOnScreen()
{
    QFETCH(QString, fileName);
    QFETCH(QSize, size);
    QFETCH(bool, holes);
    const QColor empty(192, 192, 192);

    // A picture whose every pixel differs from its neighbours.
    QImage picture(size, QImage::Format_ARGB32);
    // With sizes up to 32, 8 * x ends at 248 and 255 - 8 * y at 7, so each channel stays in range.
    // Red changes with every column and green with every row, so a picture shifted or mirrored by
    // the views cannot match.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixelColor(x, y,
                                  holes && (x + 2 * y) % 7 == 0 ? QColor(Qt::transparent)
                                                                : QColor(8 * x, 255 - 8 * y, (x * y) % 256));
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    QVERIFY(picture.save(path));
    // The colour each image cell must show: the picture's, or the empty grey
    // where it is transparent or does not reach.
    auto cell = [&](int x, int y) {
        // The size is tested first, since the loops below also ask for cells outside a smaller
        // picture, where pixelColor() has nothing to read.
        if (x >= size.width() || y >= size.height() || picture.pixelColor(x, y).alpha() == 0)
            return empty;
        return picture.pixelColor(x, y);
    };

    // Cells painted before the Open are all replaced.
    for (const QPoint c : {QPoint(0, 0), QPoint(31, 31), QPoint(25, 15)}) {
        // The third cell, (25, 15), lies outside the 20 x 12 picture, as (31, 31) does, so black
        // left there shows that the Open replaced only the part it covers. In the icon, cell (0,
        // 0) is transparent and must turn grey again.
        send(w->PicEdit, press(canvas(12 * c.x() + 5, 12 * c.y() + 5)));
        send(w->PicEdit, release(canvas(12 * c.x() + 5, 12 * c.y() + 5)));
    }
    prompts.answer(path);
    w->mnuFileOpen->trigger();
    QCOMPARE(w->state().files().FilePath(), path);
    // Lets the pending repaints reach the screen. The shot below reads what is already there and,
    // unlike grab(), does not make the widgets paint.
    QCoreApplication::processEvents();

    // What the window system shows, not a fresh rendering.
    QWidget *client = w->centralWidget();
    const QImage shot = w->screen()
                            ->grabWindow(w->winId(), client->mapTo(w, QPoint()).x(), client->mapTo(w, QPoint()).y(),
                                         client->width(), client->height())
                            .toImage();
    // The checks below treat one pixel of the shot as one client pixel, which holds only if the
    // sizes are equal.
    QCOMPARE(shot.size(), client->size());
    auto shown = [&](const QWidget *view, int x, int y) { return shot.pixelColor(view->mapTo(client, QPoint(x, y))); };
    auto fail = [](const char *view, int x, int y, const QColor &actual, const QColor &expected) {
        return qPrintable(QStringLiteral("%1 (%2, %3) shows %4, not %5")
                              .arg(QLatin1String(view))
                              .arg(x)
                              .arg(y)
                              .arg(actual.name(), expected.name()));
    };

    // The canvas: each cell's 11 x 11 square, its first column and row grid.
    for (int y = 0; y < 384; ++y) {
        for (int x = 0; x < 384; ++x) {
            // Grid lines are canvas columns and rows divisible by 12. They show the empty grey
            // whatever the picture holds.
            const QColor expected = x % 12 == 0 || y % 12 == 0 ? empty : cell(x / 12, y / 12);
            const QColor actual = shown(w->PicEdit, x + 2, y + 2);
            if (actual != expected)
                QFAIL(fail("PicEdit", x, y, actual, expected));
        }
    }
    // The image at actual size, inside its frame.
    for (int y = 0; y < std::min(size.height(), 32); ++y) {
        for (int x = 0; x < std::min(size.width(), 32); ++x) {
            const QColor actual = shown(w->picMonitor, x, y);
            if (actual != cell(x, y))
                QFAIL(fail("picMonitor", x, y, actual, cell(x, y)));
        }
    }
    // The preview: 2 x 2 blocks, and its 65th column and row repeat image column and row 31.
    for (int y = 0; y < 65; ++y) {
        for (int x = 0; x < 65; ++x) {
            // Column 64 would be cell 32; the limit of 31 makes it repeat the last image column.
            // For the 20 x 12 picture that column is outside the picture, so grey is expected
            // there.
            const QColor expected = cell(std::min(x / 2, 31), std::min(y / 2, 31));
            const QColor actual = shown(w->PicMon_L, x, y);
            if (actual != expected)
                QFAIL(fail("PicMon_L", x, y, actual, expected));
        }
    }
}

void TestForm1::quitClosesTheWindow()
{
    QVERIFY(w->isVisible());
    w->mnuFileQuit->trigger();
    QVERIFY(!w->isVisible());
}

void TestForm1::eraser_data()
{
    QTest::addColumn<int>("button");
    // True where the press erases the left slot. The middle button counts as the right one here,
    // as it does on the canvas.
    QTest::addColumn<bool>("left");
    QTest::newRow("left") << int(Qt::LeftButton) << true;
    QTest::newRow("right") << int(Qt::RightButton) << false;
    QTest::newRow("middle") << int(Qt::MiddleButton) << false;
}

void TestForm1::eraser()
{
    QFETCH(int, button);
    QFETCH(bool, left);
    const Color red = rgbColor(255, 0, 0), blue = rgbColor(0, 0, 255);
    // Both slots get a visible colour first. The right one is transparent at the start, so erasing
    // it would otherwise change nothing.
    w->state().setSlot(ColorSlot::Left, red);
    w->state().setSlot(ColorSlot::Right, blue);
    QTest::mousePress(w->PicErazer, Qt::MouseButton(button), {}, QPoint(25, 10));
    QCOMPARE(w->PicLeft->backColor(), left ? TransparentColor : red);
    QCOMPARE(w->PicRight->backColor(), left ? blue : TransparentColor);
    QCOMPARE(w->PicErazer->cursor().shape(), Qt::BitmapCursor);
    QTest::mouseRelease(w->PicErazer, Qt::MouseButton(button), {}, QPoint(25, 10));
    QCOMPARE(w->PicErazer->cursor().shape(), Qt::ArrowCursor);
    // The swatches and the mouse picture take no part.
    QTest::mousePress(w->PicLeft, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mousePress(w->PicMouse, Qt::RightButton, {}, QPoint(20, 40));
    QCOMPARE(w->PicLeft->backColor(), left ? TransparentColor : red);
    QCOMPARE(w->PicRight->backColor(), left ? blue : TransparentColor);
}

void TestForm1::palette16Picks_data()
{
    // Black on the left and grey on the right are the starting colours, so each row also says that
    // the other slot is left alone. A press on a dividing line is not refused: it picks the line's
    // black.
    QTest::addColumn<QPoint>("pos"); // in picColorBox
    QTest::addColumn<int>("button");
    QTest::addColumn<QColor>("left");
    QTest::addColumn<QColor>("right");
    const QColor black(0, 0, 0), grey(192, 192, 192);
    QTest::newRow("cell 9, left") << QPoint(26, 28) << int(Qt::LeftButton) << QColor(128, 128, 128) << grey;
    QTest::newRow("cell 2, right") << QPoint(44, 9) << int(Qt::RightButton) << black << QColor(255, 0, 0);
    QTest::newRow("cell 2, middle") << QPoint(44, 9) << int(Qt::MiddleButton) << black << QColor(255, 0, 0);
    QTest::newRow("cell 1 is white") << QPoint(26, 9) << int(Qt::RightButton) << black << QColor(255, 255, 255);
    QTest::newRow("on a line") << QPoint(35, 28) << int(Qt::RightButton) << black << black;
    QTest::newRow("cell 15") << QPoint(140, 30) << int(Qt::LeftButton) << QColor(128, 0, 128) << grey;
}

void TestForm1::palette16Picks()
{
    QFETCH(QPoint, pos);
    QFETCH(int, button);
    QFETCH(QColor, left);
    QFETCH(QColor, right);
    QTest::mousePress(w->picColorBox, Qt::MouseButton(button), {}, pos);
    QCOMPARE(w->PicLeft->backColor(), fromQRgb(left.rgb()));
    QCOMPARE(w->PicRight->backColor(), fromQRgb(right.rgb()));
    QCOMPARE(w->picColorBox->cursor().shape(), Qt::BitmapCursor);
    QTest::mouseRelease(w->picColorBox, Qt::MouseButton(button), {}, pos);
    QCOMPARE(w->picColorBox->cursor().shape(), Qt::ArrowCursor);
}

void TestForm1::paletteWindowLifeCycle()
{
    // Created hidden at start-up, with the table painted over the stored picture.
    QPointer<PaletteWindow> first = w->frm256();
    QVERIFY(first);
    QVERIFY(!first->isVisible());
    // The painted table has 128 in the red channel at this point. The second window below, asked
    // at the same point (26, 9), gives 0x60, or 96, from the stored picture, so the two contents
    // cannot be confused.
    QCOMPARE(first->paletteSurface().readPixel(26, 9), rgbColor(128, 0, 0));
    // The cover patch takes presses on the palette's corner and does nothing.
    QTest::mousePress(w->Picture8, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(w->PicLeft->backColor(), rgbColor(0, 0, 0));

    QTest::mouseClick(w->cmd256, Qt::LeftButton);
    // The first click shows the window made at start-up and does not build another.
    QCOMPARE(w->frm256(), first.data());
    QVERIFY(first->isVisible());
    QVERIFY(!w->cmd256->isVisible());
    QVERIFY(w->LblMe->isVisible());
    QVERIFY(!w->LblMe->text().isEmpty());

    first->close();
    // The window may go only when the event loop runs again, so the check is repeated until it
    // has.
    QTRY_VERIFY(!first);
    QVERIFY(w->cmd256->isVisible());
    QVERIFY(!w->LblMe->isVisible());

    // A new window holds the stored picture, not the painted table.
    QTest::mouseClick(w->cmd256, Qt::LeftButton);
    PaletteWindow *second = w->frm256();
    QVERIFY(second);
    QVERIFY(second->isVisible());
    QVERIFY(!second->ChkMae->isChecked());
    QTest::mousePress(second->PicColor256, Qt::LeftButton, {}, QPoint(26, 9));
    QCOMPARE(w->PicLeft->backColor(), rgbColor(0x60, 0, 0));
}

void TestForm1::paletteWindowPicksIntoTheSlots()
{
    QTest::mouseClick(w->cmd256, Qt::LeftButton);
    PaletteWindow *palette = w->frm256();
    // Cell 255 is (15, 15): its middle lies near (275, 275).
    QTest::mousePress(palette->PicColor256, Qt::LeftButton, {}, QPoint(275, 275));
    QCOMPARE(w->PicLeft->backColor(), rgbColor(255, 255, 255));
    // The palette has 16 cells across at about 17.727 pixels each. 9 * 17.727 + 8 is 167.5, cut to
    // 167 as a whole number, which lies in column 9 of the last row.
    QTest::mousePress(palette->PicColor256, Qt::RightButton, {}, QPoint(9 * 17.727 + 8, 275));
    QCOMPARE(w->PicRight->backColor(), rgbColor(250, 0, 0));
    // The swatch on screen shows it at once.
    QCOMPARE(w->PicRight->grab().toImage().pixel(10, 10), qRgb(250, 0, 0));
}

void TestForm1::closingTheMainWindowClosesTheOthers()
{
    // Pointers are taken before the close, since afterwards there may be no window left to ask.
    QPointer<PaletteWindow> palette = w->frm256();
    w->mnuHelpVer->trigger();
    QPointer<AboutWindow> about = w->frmAbout();
    QVERIFY(palette && about);
    QVERIFY(!palette->isVisible()); // hidden, yet it goes too
    w->close();
    QTRY_VERIFY(!palette);
    QTRY_VERIFY(!about);
}

void TestForm1::destroyingTheMainWindowTakesEverything_data()
{
    QTest::addColumn<bool>("paletteShown"); // else hidden, as after start-up
    QTest::addColumn<bool>("about");
    QTest::addColumn<bool>("stroke"); // a stroke held, its repaint not yet done
    QTest::newRow("at start-up") << false << false << false;
    QTest::newRow("palette shown") << true << false << false;
    QTest::newRow("About open") << false << true << false;
    QTest::newRow("both open, in a stroke") << true << true << true;
}

void TestForm1::destroyingTheMainWindowTakesEverything()
{
    QFETCH(bool, paletteShown);
    QFETCH(bool, about);
    QFETCH(bool, stroke);
    if (paletteShown)
        QTest::mouseClick(w->cmd256, Qt::LeftButton);
    if (about)
        w->mnuHelpVer->trigger();
    if (stroke) {
        send(w->PicEdit, press(canvas(50, 50)));
        // No release follows, so the window is destroyed with the button held, the custom pointer
        // applied and the repaint still waiting.
        send(w->PicEdit, drag(canvas(80, 50)));
    }
    const QPointer<PaletteWindow> palette = w->frm256();
    const QPointer<AboutWindow> aboutWindow = w->frmAbout();
    const QPointer<SurfaceView> canvasView = w->PicEdit;
    QVERIFY(palette);
    QCOMPARE(palette->isVisible(), paletteShown);
    QCOMPARE(bool(aboutWindow), about);

    // What the widgets show must still be there as the last of them goes.
    // Read too late, it would be freed memory, which the sanitizer build reports.
    const Surface &canvasSurface = w->state().document().PicEdit();
    const QRgb painted = canvasSurface.raster().pixel(70, 50);
    // Children go in the order they came, so this one goes after the others.
    auto *lastChild = new QObject(w);
    QList<QRgb> seenAtTheEnd;
    // QVERIFY inside a lambda returns from the lambda alone. If it fails, nothing is added to the
    // list, and the comparison after the delete fails as well. The list also shows that the signal
    // came exactly once.
    connect(lastChild, &QObject::destroyed, this, [&] {
        QVERIFY(!canvasView && !aboutWindow);
        seenAtTheEnd << canvasSurface.raster().pixel(70, 50);
    });

    // Without closing first: the views, the readout and the About window go
    // with the window, before what they show (the editor's state goes after
    // the window); the palette window, which has no parent, goes too, at once.
    delete editor;
    // Keeps cleanup() from deleting the editor again.
    editor = nullptr;
    QCOMPARE(seenAtTheEnd, QList<QRgb>{painted});
    w = nullptr;
    // Checked once and without waiting, unlike after a close: the window must be gone as soon as
    // the delete returns.
    QVERIFY(!palette);
    QVERIFY(!aboutWindow);
    QVERIFY(!canvasView);
    for (const QWidget *window : QApplication::topLevelWidgets())
        QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
}

void TestForm1::versionOpensOneAboutWindow()
{
    w->mnuHelpVer->trigger();
    AboutWindow *about = w->frmAbout();
    QVERIFY(about && about->isVisible());
    // Moves the credit by hand, without waiting for the timer. Its new position then marks this
    // window: a second trigger that built another, or started the text over, would show a
    // different value.
    for (int i = 0; i < 5; ++i)
        about->timer1Tick();
    const double top = about->credit().top();
    w->mnuHelpVer->trigger();
    QCOMPARE(w->frmAbout(), about);
    QCOMPARE(w->findChildren<AboutWindow *>().size(), 1);
    QCOMPARE(about->credit().top(), top);
    about->close();
    QTRY_VERIFY(!w->frmAbout());
    w->mnuHelpVer->trigger();
    QVERIFY(w->frmAbout());
    // The ticks moved the credit up, so a larger top means that the new window starts from the
    // beginning and does not go on where the closed one stopped.
    QVERIFY(w->frmAbout()->credit().top() > top);
}

void TestForm1::makerTextsAreTheOnesGiven()
{
    MakerTexts texts;
    texts.makerName = QStringLiteral("試験の製作者");
    texts.paletteCredit = QStringLiteral("試験の製作者がお届けします");
    texts.mailAddress = QStringLiteral("maker@example.invalid");
    // Hides the fixture's editor of the same name within this test. It is destroyed at the end of
    // the function, before cleanup() deletes the other one, and both use the same prompts.
    Editor editor(&prompts, texts);
    MainWindow &own = editor.window();
    own.show();
    QVERIFY(QTest::qWaitForWindowExposed(&own));
    QCOMPARE(own.LblMe->text(), texts.paletteCredit);
    QTest::mouseClick(own.cmd256, Qt::LeftButton);
    QVERIFY(own.LblMe->isVisible());
    // The About window it opens names the same maker.
    own.mnuHelpVer->trigger();
    QVERIFY(own.frmAbout());
    QCOMPARE(own.frmAbout()->Label6->text(), QStringLiteral("製作者 :試験の製作者"));
    QCOMPARE(own.frmAbout()->LblMail->text(), texts.mailAddress);
}

void TestForm1::shortcutsRunTheFileCommands()
{
    // Qt runs shortcuts for the active window, so without this the key presses below could do
    // nothing.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // No file has been opened or saved yet, so Ctrl+S has no name to write to and asks the user to
    // save under a name. The count of one also shows that no second message follows.
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].text, QStringLiteral("名前を付けて保存してね！"));
    QCOMPARE(prompts.messages[0].icon, MessageIcon::Information);
    QTest::keyClick(w, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(prompts.dialogs.size(), 1);
    QVERIFY(!prompts.dialogs[0].saving);
    // Canvas position (5, 5) is in cell (0, 0). Painting it through the document gives Ctrl+N
    // something to clear, on the image as well as on the canvas.
    w->state().document().paint(MouseButton::Left, QPointF(5, 5), rgbColor(0, 0, 0), rgbColor(0, 0, 0),
                                BrushSize::Thin);
    QTest::keyClick(w, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(w->state().document().picMonitor().readPixel(0, 0), TransparentColor);
    QCOMPARE(w->state().document().PicEdit().readPixel(5, 5), TransparentColor);
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
