// The title bars under a real window manager (DOTWREN_TEST_WM, openbox in
// CI): what each window asks for, read back from the X server, what
// minimising one of them does to the others and how the program brings it
// back, and that the manager keeps the palette on top when asked.

#include "support/appwindows.h"
#include "support/scriptedprompts.h"
#include "support/x11program.h"
#include "support/x11server.h"
#include "ui/applicationsetup.h"
#include "ui/editor.h"
#include "ui/form1.h"
#include "ui/frm256.h"
#include "ui/frmabout.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace dotwren;
using appwindows::Which;
using appwindows::windowOf;
using x11test::idOf;
using x11test::Patience;
using x11test::PMaxSize;
using x11test::PMinSize;
using x11test::Server;
using x11test::settled;

namespace {

// From the inter-client conventions: a window's iconic state.
constexpr uint32_t IconicState = 3;

bool framed(QWidget *window)
{
    return Server().property(idOf(window), "_NET_FRAME_EXTENTS").size() == 4;
}

QStringList atomNames(const Server &s, const std::vector<uint32_t> &atoms)
{
    QStringList names;
    for (uint32_t a : atoms) {
        xcb_get_atom_name_reply_t *reply = xcb_get_atom_name_reply(s.c, xcb_get_atom_name(s.c, a), nullptr);
        if (reply)
            names << QString::fromLatin1(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
        std::free(reply);
    }
    return names;
}

/// Asks the window manager to minimise a window, as a task bar or pager does.
void minimise(QWidget *window)
{
    Server s;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = idOf(window);
    event.type = s.atom("WM_CHANGE_STATE");
    event.data.data32[0] = IconicState;
    xcb_send_event(s.c, 0, s.root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    // A request written just before the connection closes may be dropped
    // with it: the server is to have carried it out first.
    x11test::roundTrip(s.c);
}

bool iconic(QWidget *window)
{
    const std::vector<uint32_t> state = Server().property(idOf(window), "WM_STATE");
    return !state.empty() && state[0] == IconicState;
}

/// Once the manager has caught up after the request, it has carried it out.
bool minimised(QWidget *window)
{
    if (!settled())
        return false;
    minimise(window);
    return settled() && iconic(window);
}

bool viewable(QWidget *window)
{
    return Server().viewable(idOf(window));
}

/// What the server holds about a window's state, for a failure to show.
QByteArray stateOf(QWidget *window)
{
    const Server s;
    const std::vector<uint32_t> wmState = s.property(idOf(window), "WM_STATE");
    return QStringLiteral("%1: WM_STATE %2, _NET_WM_STATE %3, %4")
        .arg(window->objectName(), wmState.empty() ? QStringLiteral("none") : QString::number(wmState[0]),
             atomNames(s, s.property(idOf(window), "_NET_WM_STATE")).join(u' '),
             viewable(window) ? QStringLiteral("viewable") : QStringLiteral("not viewable"))
        .toUtf8();
}

} // namespace

class TestTitleBar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void hintsAskForTheButtons_data();
    void hintsAskForTheButtons();
    void minimisingHidesNoOtherWindow_data();
    void minimisingHidesNoOtherWindow();
    void alwaysOnTopIsCarriedOut();

private:
    ScriptedPrompts m_prompts;
    Editor *m_editor = nullptr;
    MainWindow *m_window = nullptr;
};

void TestTitleBar::initTestCase()
{
    prepareApplication(*qApp);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs the xcb platform");
}

void TestTitleBar::init()
{
    m_editor = new Editor(&m_prompts);
    m_window = &m_editor->window();
    appwindows::openAll(*m_window);
    for (Which which : appwindows::All) {
        QWidget *window = windowOf(*m_window, which);
        QVERIFY(QTest::qWaitForWindowExposed(window, Patience));
        QTRY_VERIFY_WITH_TIMEOUT(framed(window), Patience);
    }
}

void TestTitleBar::cleanup()
{
    delete m_editor;
    m_editor = nullptr;
    m_window = nullptr;
}

void TestTitleBar::hintsAskForTheButtons_data()
{
    QTest::addColumn<Which>("which");
    QTest::addColumn<uint>("functions");   // of the Motif hints: move 4, minimise 8, close 32
    QTest::addColumn<uint>("decorations"); // border 2, title 8, menu 16, minimise 32
    QTest::addColumn<bool>("minimise");    // offered by the window manager
    QTest::newRow("main window: minimise and close") << Which::Main << 0x2cu << 0x3au << true;
    QTest::newRow("palette window: close") << Which::Palette << 0x24u << 0x1au << false;
    QTest::newRow("About window: close") << Which::About << 0x24u << 0x1au << false;
}

void TestTitleBar::hintsAskForTheButtons()
{
    QFETCH(Which, which);
    QFETCH(uint, functions);
    QFETCH(uint, decorations);
    QFETCH(bool, minimise);
    QWidget *window = windowOf(*m_window, which);
    const Server s;
    const xcb_window_t id = idOf(window);

    // Flags (functions and decorations given), functions, decorations, input mode, status.
    QCOMPARE(s.property(id, "_MOTIF_WM_HINTS"), (std::vector<uint32_t>{3, functions, decorations, 0, 0}));

    // Flags, position, size, then the minimum and maximum size: both the window's own.
    const std::vector<uint32_t> normal = s.property(id, "WM_NORMAL_HINTS");
    QVERIFY(normal.size() >= 9);
    const uint32_t minAndMax = PMinSize | PMaxSize;
    QCOMPARE(normal[0] & minAndMax, minAndMax);
    const QSize size = window->size();
    QCOMPARE(QSize(int(normal[5]), int(normal[6])), size);
    QCOMPARE(QSize(int(normal[7]), int(normal[8])), size);

    // What the window manager made of it.
    const QStringList allowed = atomNames(s, s.property(id, "_NET_WM_ALLOWED_ACTIONS"));
    QVERIFY2(allowed.contains(QLatin1String("_NET_WM_ACTION_CLOSE")), qPrintable(allowed.join(u' ')));
    QVERIFY2(allowed.contains(QLatin1String("_NET_WM_ACTION_MOVE")), qPrintable(allowed.join(u' ')));
    for (const char *never : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
        QVERIFY2(!allowed.contains(QLatin1String(never)), qPrintable(allowed.join(u' ')));
    // openbox lets every window be minimised, whatever the hints ask.
    if (minimise)
        QVERIFY2(allowed.contains(QLatin1String("_NET_WM_ACTION_MINIMIZE")), qPrintable(allowed.join(u' ')));

    // The About window stands apart from the main window, off the task bar.
    if (which == Which::About) {
        QVERIFY(s.property(id, "WM_TRANSIENT_FOR") != std::vector<uint32_t>{idOf(m_window)});
        const QStringList state = atomNames(s, s.property(id, "_NET_WM_STATE"));
        QVERIFY2(state.contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(state.join(u' ')));
    }
}

void TestTitleBar::minimisingHidesNoOtherWindow_data()
{
    QTest::addColumn<Which>("which");
    QTest::newRow("About window") << Which::About;
    QTest::newRow("palette window") << Which::Palette;
    QTest::newRow("main window") << Which::Main;
}

void TestTitleBar::minimisingHidesNoOtherWindow()
{
    QFETCH(Which, which);
    QWidget *window = windowOf(*m_window, which);
    QVERIFY2(minimised(window), stateOf(window).constData());
    QTRY_VERIFY_WITH_TIMEOUT(window->isMinimized(), Patience);
    QTRY_VERIFY_WITH_TIMEOUT(!viewable(window), Patience);
    // The window manager has had its say.
    QVERIFY(settled());
    for (Which other : {Which::Main, Which::Palette, Which::About})
        if (other != which)
            QVERIFY2(viewable(windowOf(*m_window, other)), QTest::currentDataTag());

    // The way back, from the program itself.
    switch (which) {
    case Which::About: m_window->mnuHelpVer->trigger(); break;
    case Which::Palette:
        // The button stands where the credit stood while the window was shown.
        QTRY_VERIFY(m_window->cmd256->isVisible());
        QVERIFY(!m_window->LblMe->isVisible());
        m_window->cmd256->click();
        QVERIFY(!m_window->cmd256->isVisible());
        QVERIFY(m_window->LblMe->isVisible());
        break;
    case Which::Main: m_window->showNormal(); break; // its task-bar entry's part
    }
    QTRY_VERIFY_WITH_TIMEOUT(viewable(window), Patience);
    QTRY_VERIFY(!window->isMinimized());
    QCOMPARE(windowOf(*m_window, Which::About), m_window->frmAbout());
}

void TestTitleBar::alwaysOnTopIsCarriedOut()
{
    PaletteWindow *palette = m_window->frm256();
    const auto above = [&] { return x11test::stateHolds(palette, "_NET_WM_STATE_ABOVE"); };
    for (bool checked : {true, false}) {
        palette->ChkMae->click();
        QCOMPARE(palette->ChkMae->isChecked(), checked);
        // The manager writes the state it has given the window.
        QTRY_COMPARE_WITH_TIMEOUT(above(), checked, Patience);
        QVERIFY(settled());
        QCOMPARE(above(), checked);
    }
}

int main(int argc, char **argv)
{
    x11test::WindowManager manager;
    if (const int status = x11test::startNamedWindowManager(manager))
        return status;
    QApplication app(argc, argv);
    TestTitleBar test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_titlebar.moc"
