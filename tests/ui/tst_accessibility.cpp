/*
 * Builds the program's own windows and reads them back the way a screen reader does, through
 * QAccessible interfaces: names, roles, descriptions, list cells and actions. Each data row runs
 * against a new Editor made by init() and dropped by cleanup(), while the About window is built
 * only when about() is first asked for it. Update events go through recordEvent() into the
 * file-wide g_events, which announced() searches, so a case empties that list just before the step
 * it watches. Names are compared on every platform; the event checks come last in their cases and
 * are skipped where accessibility is not active.
 */
#include "colour/palette16.h"
#include "colour/palette256.h"
#include "platform/fileprobe.h"
#include "platform/linkopener.h"
#include "platform/memoryregistry.h"
#include "platform/programlauncher.h"
#include "support/scriptedprompts.h"
#include "ui/accessibility.h"
#include "ui/applicationsetup.h"
#include "ui/editor.h"
#include "ui/form1.h"
#include "ui/frm256.h"
#include "ui/frmabout.h"
#include "ui/readoutlabel.h"
#include "ui/surfaceview.h"
#include "ui/wrapanywherelabel.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <vector>

using namespace dotwren;

namespace {

/// Every event the windows send to the accessibility bus.
std::vector<std::pair<QPointer<QObject>, QAccessible::Event>> g_events;

void recordEvent(QAccessibleEvent *event)
{
    // The object is kept as a QPointer, which turns null when the widget dies, so an event of a
    // deleted widget cannot be taken for one of a new widget at the same address.
    g_events.emplace_back(event->object(), event->type());
}

// Matches the very object and the event type, however often the event came. `object` must not be
// null: entries whose widget has since died compare equal to null.
bool announced(QObject *object, QAccessible::Event type)
{
    return std::any_of(g_events.begin(), g_events.end(),
                       [&](const auto &e) { return e.first == object && e.second == type; });
}

// Ends the whole program when there is no interface, so callers can chain on the result without a
// check. The interface belongs to Qt's accessibility cache and must not be deleted by the caller.
QAccessibleInterface *accessible(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    if (!iface)
        qFatal("no accessible interface for %s", qPrintable(object->objectName()));
    return iface;
}

QString nameOf(QObject *object)
{
    return accessible(object)->text(QAccessible::Name);
}

/// Every object under `root` (itself included) that has no name, or only
/// the role of a bare client area: what a screen reader cannot tell apart.
QStringList nameless(QAccessibleInterface *root, const QString &path = {})
{
    // Depth first, with the path of object names carried down, so that a finding reads like
    // "/form1/Frame1/ (role 34)". An interface without a QObject of its own adds an empty part to
    // the path.
    QStringList found;
    const QString here = path + QLatin1Char('/') + (root->object() ? root->object()->objectName() : QString());
    const QAccessible::Role role = root->role();
    // A separator may go without a name, but its children are still walked below.
    if (role != QAccessible::Separator
        && (root->text(QAccessible::Name).isEmpty() || role == QAccessible::Client || role == QAccessible::NoRole))
        found << QStringLiteral("%1 (role %2)").arg(here).arg(int(role));
    for (int i = 0; i < root->childCount(); ++i)
        found << nameless(root->child(i), here);
    return found;
}

// Answers no for each path, so what the About window learns about files does not depend on the
// machine's disk.
class NoFiles : public FileProbe
{
public:
    bool isRegularFile(const QString &) const override { return false; }
};

// Reports each start as failed and runs nothing.
class NoLauncher : public ProgramLauncher
{
public:
    bool start(const QString &) override { return false; }
};

// Keeps the addresses in the order they were asked for instead of handing them to the desktop.
class FakeLinks : public LinkOpener
{
public:
    void open(const QString &address) override { opened.append(address); }
    QStringList opened;
};

/// A move without a button, sent straight to `widget`.
void hover(QWidget *widget, QPoint pos)
{
    // sendEvent() delivers before it returns, so a caller can check the outcome on its next line,
    // and the real pointer's position plays no part.
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), widget->mapToGlobal(QPointF(pos)), Qt::NoButton, {}, {});
    QApplication::sendEvent(widget, &move);
}

/// A cell's centre on the widget of its palette, read back from the cell.
QPoint centreOn(QWidget *palette, QAccessibleInterface *cell)
{
    // An accessible rectangle is in screen coordinates, while clicks and surface lookups want the
    // widget's own.
    return palette->mapFromGlobal(cell->rect().center());
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void namesAndRoles_data();
    void namesAndRoles();
    void everyObjectHasANameAndARole_data();
    void everyObjectHasANameAndARole();
    void spokenColours_data();
    void spokenColours();
    void palettesListTheirCells();
    void slotsAnnounceTheirColour_data();
    void slotsAnnounceTheirColour();
    void readoutTextReachesTheBus();
    void imagesDescribeThePicture_data();
    void imagesDescribeThePicture();
    void linksOpenByTheirAction();

private:
    QWidget *control(const QString &window, const QString &name);
    AboutWindow *about();

    // The editor holds this object's address and the About window is given it too, so it is
    // declared before `editor` and outlives it.
    ScriptedPrompts prompts;
    std::unique_ptr<Editor> editor;
    // Borrowed from `editor`: valid from init() to cleanup() only.
    MainWindow *w = nullptr;
    // The About window gets the addresses of this and the next three members, so it has to be gone
    // before they are; cleanup() sees to that.
    MemoryRegistry registry;
    NoFiles files;
    NoLauncher launcher;
    FakeLinks links;
    // Turns null by itself when the window is deleted, which is how about() knows to build a new
    // one for the next case.
    QPointer<AboutWindow> m_about;
};

void TestAccessibility::initTestCase()
{
    prepareApplication(*qApp);
    // Events reach the handler only while accessibility is on, which takes
    // a platform that has it: on the offscreen one the cases that read them
    // skip, and run on an X server (test_accessibility_x11).
    QAccessible::installUpdateHandler(recordEvent);
    QAccessible::setActive(true);
}

void TestAccessibility::init()
{
    // This comes before the window is built and shown, so events from that work can still be in
    // the list when a case starts. Cases that check events clear it again.
    g_events.clear();
    // Assigned in place rather than made anew, so that the object's address stays the same.
    prompts = ScriptedPrompts();
    editor = std::make_unique<Editor>(&prompts);
    w = &editor->window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TestAccessibility::cleanup()
{
    // Goes before the editor, and does nothing when the case never asked for the window.
    delete m_about;
    editor.reset();
    w = nullptr;
}

AboutWindow *TestAccessibility::about()
{
    if (!m_about) {
        // The build's texts with two fixed replacements: the link has a known address, and the
        // mail address is empty so that its label must say there is none. The rows for Label1 and
        // LblMail in namesAndRoles_data() and the check in linksOpenByTheirAction() depend on
        // these values.
        MakerTexts texts = MakerTexts::fromBuild();
        texts.homepageUrl = QStringLiteral("https://example.invalid/dotwren");
        texts.mailAddress = QString();
        // Made without a parent, so nothing but cleanup() deletes it.
        m_about = new AboutWindow(prompts, nullptr, AboutServices{&registry, &files, &launcher, &links}, texts);
    }
    return m_about;
}

QWidget *TestAccessibility::control(const QString &window, const QString &name)
{
    // The fallback for a window name other than the two below. It runs first in each case, so
    // asking for a control of the main window builds the About window as well.
    QWidget *top = about();
    if (window == QLatin1String("form1"))
        top = w;
    else if (window == QLatin1String("frm256"))
        top = w->frm256();
    // findChild() looks only at descendants, so the window itself has to be matched here. A name
    // found nowhere gives null, which namesAndRoles() checks.
    if (top->objectName() == name)
        return top;
    return top->findChild<QWidget *>(name);
}

void TestAccessibility::namesAndRoles_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");

    // The role travels as an int, so a mismatch is reported as two numbers of QAccessible::Role.
    const auto row = [](const char *window, const char *control, QAccessible::Role role, const QString &name) {
        QTest::addRow("%s %s", window, control)
            << QString::fromLatin1(window) << QString::fromLatin1(control) << int(role) << name;
    };
    row("form1", "form1", QAccessible::Window, QStringLiteral("Dotwren ドットレン"));
    row("form1", "PicEdit", QAccessible::Graphic, QStringLiteral("キャンバス（12 倍に拡大したマス目）"));
    row("form1", "picMonitor", QAccessible::Graphic, QStringLiteral("等倍の表示"));
    row("form1", "PicMon_L", QAccessible::Graphic, QStringLiteral("2 倍の表示"));
    row("form1", "picColorBox", QAccessible::List, QStringLiteral("16 色パレット"));
    row("form1", "PicErazer", QAccessible::Button, QStringLiteral("透明消しゴム"));
    row("form1", "PicMouse", QAccessible::Graphic, QStringLiteral("マウスの絵"));
    // This row and the next expect the colours a new editor starts with, which holds because
    // init() makes one for each row.
    row("form1", "PicLeft", QAccessible::Graphic, QStringLiteral("左ボタンの色：黒"));
    row("form1", "PicRight", QAccessible::Graphic, QStringLiteral("右ボタンの色：透明"));
    row("form1", "ChkFuto", QAccessible::CheckBox, QStringLiteral("太筆"));
    row("form1", "cmd256", QAccessible::Button, QStringLiteral("256色 パレット"));
    row("form1", "LblPoint", QAccessible::StaticText, QStringLiteral("MousePoint"));
    row("form1", "Frame1", QAccessible::Grouping, QStringLiteral("16 色パレットの枠"));
    row("frm256", "frm256", QAccessible::Window, QStringLiteral("256色 パレット"));
    row("frm256", "PicColor256", QAccessible::List, QStringLiteral("256 色パレット"));
    row("frm256", "ChkMae", QAccessible::CheckBox, QStringLiteral("常に手前に表示"));
    row("frmAbout", "frmAbout", QAccessible::Dialog, QStringLiteral("Dotwren ドットレン"));
    row("frmAbout", "Label4", QAccessible::StaticText, abouttexts::description());
    row("frmAbout", "lblVersion", QAccessible::StaticText, abouttexts::versionLine());
    row("frmAbout", "Picture4", QAccessible::Graphic, QStringLiteral("Dotwren のアイコン"));
    row("frmAbout", "Label1", QAccessible::Link, QStringLiteral("https://example.invalid/dotwren"));
    row("frmAbout", "LblMail", QAccessible::Link, QStringLiteral("メールアドレス（なし）"));
    row("frmAbout", "cmdOK", QAccessible::Button, QStringLiteral("OK"));
    // Taken from the build like the window's own texts, so the expected credit follows the build's
    // settings. The second line is indented by two ideographic spaces.
    const MakerTexts texts = MakerTexts::fromBuild();
    row("frmAbout", "Picture2", QAccessible::StaticText,
        texts.creditLine1 + QStringLiteral("\n\u3000\u3000") + texts.creditLine2);
}

void TestAccessibility::namesAndRoles()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    // `this->` is needed: the fetched string `control` hides the method of that name.
    QWidget *widget = this->control(window, control);
    QVERIFY2(widget, qPrintable(control));
    QAccessibleInterface *iface = accessible(widget);
    QCOMPARE(int(iface->role()), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
}

void TestAccessibility::everyObjectHasANameAndARole_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("main window") << QStringLiteral("form1");
    QTest::newRow("palette window") << QStringLiteral("frm256");
    QTest::newRow("About window") << QStringLiteral("frmAbout");
}

void TestAccessibility::everyObjectHasANameAndARole()
{
    QFETCH(QString, window);
    // Passing the window's name twice returns the window itself.
    QWidget *top = control(window, window);
    // As the user meets it: the palette window after 256色 パレット, with the
    // credit line standing in the button's place.
    if (window == QLatin1String("frm256"))
        w->cmd256->click();
    top->show();
    QVERIFY(QTest::qWaitForWindowExposed(top));
    const QStringList found = nameless(accessible(top));
    // The whole list goes into the message, so one run shows each nameless object and where it
    // sits.
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

void TestAccessibility::spokenColours_data()
{
    QTest::addColumn<Color>("color");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("black") << rgbColor(0, 0, 0) << QStringLiteral("黒");
    QTest::newRow("navy, a standard colour") << rgbColor(0, 0, 128) << QStringLiteral("紺");
    QTest::newRow("maroon, a standard colour") << rgbColor(128, 0, 0) << QStringLiteral("栗色");
    QTest::newRow("the transparent light grey") << TransparentColor << QStringLiteral("透明");
    QTest::newRow("white") << rgbColor(255, 255, 255) << QStringLiteral("白");
    // A colour close to a named one is not rounded to it: 250, 0, 0 is spoken by its channels,
    // while 255, 0, 0 is plain 赤 in imagesDescribeThePicture().
    QTest::newRow("almost red, by its channels") << rgbColor(250, 0, 0) << QStringLiteral("赤 250、緑 0、青 0");
    QTest::newRow("blue-grey") << rgbColor(0xA6, 0xCA, 0xF0) << QStringLiteral("赤 166、緑 202、青 240");
}

void TestAccessibility::spokenColours()
{
    QFETCH(Color, color);
    QFETCH(QString, spoken);
    QCOMPARE(spokenColorName(color), spoken);
}

void TestAccessibility::palettesListTheirCells()
{
    // The sixteen: every cell but the covered first, in reading order.
    QAccessibleInterface *box = accessible(w->picColorBox);
    // Child i stands for entry i + 1 of Palette16Table, as the covered entry 0 is not listed:
    // child 0 is entry 1 and child 14 is entry 15.
    QCOMPARE(box->childCount(), 15);
    for (int i = 0; i < box->childCount(); ++i) {
        QAccessibleInterface *cell = box->child(i);
        QCOMPARE(cell->role(), QAccessible::ListItem);
        QCOMPARE(cell->parent(), box);
        QCOMPARE(box->indexOfChild(cell), i);
        QCOMPARE(cell->text(QAccessible::Name), spokenColorName(StandardColors[size_t(Palette16Table[size_t(i + 1)])]));
        // A cell's rectangle is where a click picks its colour.
        const QPoint centre = cell->rect().center();
        QCOMPARE(box->childAt(centre.x(), centre.y()), cell);
        // Follows the path of a click, from screen to widget to surface, and reads the pixel
        // there, so the spoken cell and the painted one cannot drift apart.
        QCOMPARE(colorUnder(w->picColorBox->surface(), w->picColorBox->toSurface(centreOn(w->picColorBox, cell))),
                 StandardColors[size_t(Palette16Table[size_t(i + 1)])]);
    }

    // The 256, as the table painted them when the main window loaded.
    QAccessibleInterface *grid = accessible(w->frm256()->PicColor256);
    // No cell is left out here, so child k is entry k of FullPaletteTable, without the shift by
    // one of the sixteen.
    QCOMPARE(grid->childCount(), 256);
    for (int k = 0; k < 256; ++k) {
        QAccessibleInterface *cell = grid->child(k);
        QCOMPARE(cell->text(QAccessible::Name), spokenColorName(FullPaletteTable[size_t(k)]));
        const QPoint centre = cell->rect().center();
        QCOMPARE(grid->childAt(centre.x(), centre.y()), cell);
    }
}

void TestAccessibility::slotsAnnounceTheirColour_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("name");

    const QString left = leftClickActionName();
    const QString right = rightClickActionName();
    // Cell 1 of the sixteen is white, cell 3 yellow; 256-colour cell 249 is #FA0000.
    QTest::newRow("left click on the palette")
        << QStringLiteral("click16") << left << QStringLiteral("PicLeft") << QStringLiteral("左ボタンの色：白");
    QTest::newRow("right-click action of a cell")
        << QStringLiteral("cell16") << right << QStringLiteral("PicRight") << QStringLiteral("右ボタンの色：黄");
    QTest::newRow("eraser's left action")
        << QStringLiteral("eraser") << left << QStringLiteral("PicLeft") << QStringLiteral("左ボタンの色：透明");
    QTest::newRow("256-colour cell's right action") << QStringLiteral("cell256") << right << QStringLiteral("PicRight")
                                                    << QStringLiteral("右ボタンの色：赤 250、緑 0、青 0");
}

void TestAccessibility::slotsAnnounceTheirColour()
{
    QFETCH(QString, how);
    QFETCH(QString, action);
    QFETCH(QString, slot);
    QFETCH(QString, name);
    QWidget *swatch = w->findChild<QWidget *>(slot);
    QWidget *other = swatch == w->PicLeft ? w->PicRight : w->PicLeft;
    // Read before the action, to show afterwards that the other slot kept its name.
    const QString otherName = nameOf(other);
    g_events.clear();

    if (how == QLatin1String("click16")) {
        QTest::mouseClick(w->picColorBox, Qt::LeftButton, {},
                          centreOn(w->picColorBox, accessible(w->picColorBox)->child(0)));
    } else if (how == QLatin1String("cell16")) {
        // Child 2 is palette entry 3, the yellow one.
        accessible(w->picColorBox)->child(2)->actionInterface()->doAction(action);
    } else if (how == QLatin1String("eraser")) {
        accessible(w->PicErazer)->actionInterface()->doAction(action);
    } else {
        // The palette window is opened first, as a user would have to do.
        w->cmd256->click();
        accessible(w->frm256()->PicColor256)->child(249)->actionInterface()->doAction(action);
    }
    // The names are checked ahead of the skip, so this half of the case also counts on a platform
    // without accessibility events.
    QCOMPARE(nameOf(swatch), name);
    // The other slot is neither changed nor said to be.
    QCOMPARE(nameOf(other), otherName);
    if (!QAccessible::isActive())
        QSKIP("no accessibility bridge on this platform: the announcement is checked in test_accessibility_atspi");
    QVERIFY(announced(swatch, QAccessible::NameChanged));
    QVERIFY(!announced(other, QAccessible::NameChanged));
}

void TestAccessibility::readoutTextReachesTheBus()
{
    g_events.clear();
    // Column 3, row 5 of the canvas, inside its 2-pixel border.
    hover(w->PicEdit, QPoint(2 + 3 * 12 + 6, 2 + 5 * 12 + 6));
    // The pointer went to x = 2 + 36 + 6 = 44 and y = 2 + 60 + 6 = 68. Less the border and divided
    // by 12 pixels a cell, that is column 3, row 5.
    QCOMPARE(w->LblPoint->text(), QStringLiteral("(3,5)"));
    QCOMPARE(nameOf(w->LblPoint), QStringLiteral("(3,5)"));
    if (!QAccessible::isActive())
        QSKIP("no accessibility bridge on this platform: the announcement is checked in test_accessibility_atspi");
    QVERIFY(announced(w->LblPoint, QAccessible::NameChanged));
    // The same cell again changes nothing, and says nothing.
    g_events.clear();
    // One pixel further right, x = 45, is still in column 3, as (45 - 2) / 12 rounds down to 3.
    hover(w->PicEdit, QPoint(2 + 3 * 12 + 7, 2 + 5 * 12 + 6));
    QVERIFY(!announced(w->LblPoint, QAccessible::NameChanged));
}

void TestAccessibility::imagesDescribeThePicture_data()
{
    QTest::addColumn<QString>("view");
    QTest::newRow("canvas") << QStringLiteral("PicEdit");
    QTest::newRow("actual size") << QStringLiteral("picMonitor");
    QTest::newRow("double size") << QStringLiteral("PicMon_L");
}

void TestAccessibility::imagesDescribeThePicture()
{
    QFETCH(QString, view);
    QAccessibleInterface *iface = accessible(w->findChild<SurfaceView *>(view));
    // A new picture is wholly transparent: 32 × 32 = 1024 dots.
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("32 × 32 ドットの絵。透明 1024 ドット"));
    // Two black cells at the left button, then one red.
    QTest::mouseClick(w->PicEdit, Qt::LeftButton, {}, QPoint(2 + 6, 2 + 6));
    // x and y are both 2 + 372 + 6 = 380, the middle of the last cell, column 31 and row 31.
    QTest::mouseClick(w->PicEdit, Qt::LeftButton, {}, QPoint(2 + 31 * 12 + 6, 2 + 31 * 12 + 6));
    // Sets the slot directly in the editor's state, so this case does not lean on the palettes.
    editor->state().setSlot(ColorSlot::Left, rgbColor(255, 0, 0));
    QTest::mouseClick(w->PicEdit, Qt::LeftButton, {}, QPoint(2 + 10 * 12 + 6, 2 + 6));
    // Three dots were painted, which leaves 1024 - 3 = 1021 transparent. The clicks went to the
    // canvas in each row, so the two smaller views have to follow it, and the interface fetched
    // before the edits has to give the new text.
    QCOMPARE(iface->text(QAccessible::Description),
             QStringLiteral("32 × 32 ドットの絵。透明 1021 ドット、黒 2 ドット、赤 1 ドット"));
    QAccessibleImageInterface *image = iface->imageInterface();
    QVERIFY(image);
    QCOMPARE(image->imageDescription(), iface->text(QAccessible::Description));
}

void TestAccessibility::linksOpenByTheirAction()
{
    AboutWindow *window = about();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QAccessibleActionInterface *actions = accessible(window->Label1)->actionInterface();
    QVERIFY(actions);
    // Pressing is the only action a link offers.
    QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    actions->doAction(QAccessibleActionInterface::pressAction());
    // The whole list is compared, and neither init() nor cleanup() empties `links`. Another case
    // that opens a link would have to clear it.
    QCOMPARE(links.opened, QStringList{QStringLiteral("https://example.invalid/dotwren")});
}

// Creates the QApplication that initTestCase() prepares, then runs the private slots, with init()
// and cleanup() around each data row.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
