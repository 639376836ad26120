// The windows of fixed size on an X server, with no window manager and under
// a real one (DOTWREN_TEST_WM, openbox in CI): asked to fill the screen, by
// the program or by a window manager that does it whatever the size hints
// say, each keeps its size limit, as Qt and as the X server hold it. Only on
// Wayland is the limit lifted for the moment (tests/ui/tst_wayland.cpp).

#include "support/appwindows.h"
#include "support/scriptedprompts.h"
#include "support/x11program.h"
#include "support/x11server.h"
#include "ui/applicationsetup.h"
#include "ui/editor.h"
#include "ui/form1.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace dotwren;
using appwindows::Which;
using appwindows::windowOf;
using x11test::idOf;
using x11test::Patience;
using x11test::PMaxSize;
using x11test::Server;
using x11test::settled;

namespace {

/// The largest size the X server's size hints allow the window; none when they set no maximum.
QSize serverMaximum(QWidget *window)
{
    // Flags, position, size, minimum size, then the maximum size.
    const std::vector<uint32_t> normal = Server().property(idOf(window), "WM_NORMAL_HINTS");
    if (normal.size() < 9 || !(normal[0] & PMaxSize))
        return {};
    return QSize(int(normal[7]), int(normal[8]));
}

QSize serverSize(QWidget *window)
{
    const Server s;
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(s.c, xcb_get_geometry(s.c, idOf(window)), nullptr);
    const QSize size = geometry ? QSize(geometry->width, geometry->height) : QSize();
    std::free(geometry);
    return size;
}

/// Writes a window's state as a window manager would that fills the screen
/// with it, whatever its hints say.
void fillScreenAsAManagerWould(QWidget *window, Qt::WindowState state)
{
    const Server s;
    std::vector<xcb_atom_t> atoms;
    if (state == Qt::WindowFullScreen)
        atoms = {s.atom("_NET_WM_STATE_FULLSCREEN")};
    else
        atoms = {s.atom("_NET_WM_STATE_MAXIMIZED_VERT"), s.atom("_NET_WM_STATE_MAXIMIZED_HORZ")};
    xcb_change_property(s.c, XCB_PROP_MODE_REPLACE, idOf(window), s.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        uint32_t(atoms.size()), atoms.data());
    x11test::roundTrip(s.c);
}

/// Counts each change of a window's size limit on Qt's side, where a
/// limit lifted and put back again would leave no trace.
struct LimitChanges
{
    explicit LimitChanges(QWindow *window)
        : width(window, &QWindow::maximumWidthChanged)
        , height(window, &QWindow::maximumHeightChanged)
    {
    }
    qsizetype count() const { return width.count() + height.count(); }
    QSignalSpy width;
    QSignalSpy height;
};

} // namespace

class TestFixedSizeGuard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void requestKeepsTheLimit_data();
    void requestKeepsTheLimit();
    void managersFillingIsGivenBack_data();
    void managersFillingIsGivenBack();

private:
    /// The limit and size the window had when shown, on both sides.
    void keepsItsOwn(QWidget *window, QSize size, const LimitChanges &changes);

    ScriptedPrompts m_prompts;
    std::unique_ptr<Editor> m_editor;
    MainWindow *m_window = nullptr;
    bool m_manager = false;
};

void TestFixedSizeGuard::initTestCase()
{
    prepareApplication(*qApp);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs the xcb platform");
    m_manager = x11test::windowManagerRunning();
}

void TestFixedSizeGuard::init()
{
    m_editor = std::make_unique<Editor>(&m_prompts);
    m_window = &m_editor->window();
    appwindows::openAll(*m_window);
    for (Which which : appwindows::All)
        QVERIFY(QTest::qWaitForWindowExposed(windowOf(*m_window, which), Patience));
    QVERIFY(settled());
}

void TestFixedSizeGuard::cleanup()
{
    m_editor.reset();
    m_window = nullptr;
}

void TestFixedSizeGuard::keepsItsOwn(QWidget *window, QSize size, const LimitChanges &changes)
{
    QCOMPARE(changes.count(), 0);
    QCOMPARE(window->windowHandle()->maximumSize(), size);
    QCOMPARE(serverMaximum(window), size);
    QCOMPARE(serverSize(window), size);
    QCOMPARE(window->size(), size);
}

void TestFixedSizeGuard::requestKeepsTheLimit_data()
{
    appwindows::screenFillingRows();
}

void TestFixedSizeGuard::requestKeepsTheLimit()
{
    QFETCH(Which, which);
    QFETCH(Qt::WindowState, state);
    QWidget *window = windowOf(*m_window, which);
    const QSize size = window->size();
    QCOMPARE(serverMaximum(window), size);
    QWindow *handle = window->windowHandle();
    const LimitChanges changes(handle);

    // What a title bar's maximise button, or a key of the desktop's, asks of Qt.
    handle->setWindowStates(handle->windowStates() | state);
    QVERIFY(settled());
    keepsItsOwn(window, size, changes);
}

void TestFixedSizeGuard::managersFillingIsGivenBack_data()
{
    appwindows::screenFillingRows();
}

void TestFixedSizeGuard::managersFillingIsGivenBack()
{
    if (m_manager)
        QSKIP("the state of a managed window is its manager's to write");
    QFETCH(Which, which);
    QFETCH(Qt::WindowState, state);
    QWidget *window = windowOf(*m_window, which);
    const QSize size = window->size();
    QWindow *handle = window->windowHandle();
    const LimitChanges changes(handle);
    QSignalSpy states(handle, &QWindow::windowStateChanged);

    fillScreenAsAManagerWould(window, state);
    const auto heard = [&] {
        for (const QList<QVariant> &change : states)
            if (change.at(0).value<Qt::WindowState>() & state)
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(heard(), Patience);
    keepsItsOwn(window, size, changes);
    if (QTest::currentTestFailed())
        return;
    // The guard asks to be taken out of that state; no manager answers here.
    QTRY_COMPARE_WITH_TIMEOUT(handle->windowStates() & state, Qt::WindowStates(), Patience);
    QVERIFY(settled());
    keepsItsOwn(window, size, changes);
}

int main(int argc, char **argv)
{
    x11test::WindowManager manager;
    if (const int status = x11test::startNamedWindowManager(manager))
        return status;
    QApplication app(argc, argv);
    TestFixedSizeGuard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fixedsizeguard.moc"
