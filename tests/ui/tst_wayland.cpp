// The program in a Wayland session: on the platform the program chooses for
// it (through Xwayland where weston offers one, else Wayland itself), its
// windows map, and asking any of them to fill the screen, as the title bar Qt
// draws on Wayland does, leaves it running at its own size. What the session
// does with the windows' placement and with 常に手前に表示 is measured and
// held against the session table of the README. Run by
// tests/support/ownwayland.sh, which starts weston for it.

#include "support/appwindows.h"
#include "support/scriptedprompts.h"
#include "ui/applicationsetup.h"
#include "ui/editor.h"
#include "ui/form1.h"
#include "ui/frm256.h"
#include "ui/frmabout.h"
#include "ui/platformchoice.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <optional>

#ifdef DOTWREN_HAVE_XCB
#include "support/x11program.h"
#endif

using namespace dotwren;
using appwindows::Which;
using appwindows::windowOf;

namespace {

// A compositor maps windows on its own time; a loaded machine takes a while.
constexpr int Patience = 20000;

bool onXwayland()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

/// The cells of the README's session table in the row whose first cell is `session`.
QStringList readmeRow(const QString &session)
{
    QFile readme(QStringLiteral("README.md"));
    if (!readme.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString prefix = QStringLiteral("| ") + session + QStringLiteral(" |");
    while (!readme.atEnd()) {
        const QString line = QString::fromUtf8(readme.readLine()).trimmed();
        if (!line.startsWith(prefix))
            continue;
        QStringList cells = line.split(u'|');
        cells.removeFirst();
        cells.removeLast();
        for (QString &cell : cells)
            cell = cell.trimmed();
        return cells;
    }
    return {};
}

/// What a cell of the table says: yes or no, before any explanation.
std::optional<bool> yesOrNo(const QString &cell)
{
    if (cell.startsWith(QLatin1String("yes")))
        return true;
    if (cell.startsWith(QLatin1String("no")))
        return false;
    return std::nullopt;
}

/// Counts the frames Qt is asked to draw for a window.
class FrameCounter : public QObject
{
public:
    explicit FrameCounter(QWindow *window)
        : m_window(window)
    {
        window->installEventFilter(this);
    }
    ~FrameCounter() override { m_window->removeEventFilter(this); }
    int frames = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            ++frames;
        return false;
    }

private:
    QWindow *m_window;
};

/// Returns once the session has dealt with what the program sent it before.
/// Through Xwayland weston's window manager answers a window of the test's
/// own (x11test::windowManagerCaughtUp). On Wayland a window that has drawn
/// a frame is let draw the next only once the compositor has shown the first,
/// after whatever the program sent before it.
bool sessionCaughtUp(QWidget *window)
{
#ifdef DOTWREN_HAVE_XCB
    if (onXwayland())
        return x11test::settled(Patience);
#endif
    QWindow *handle = window->windowHandle();
    FrameCounter counter(handle);
    handle->requestUpdate();
    if (!QTest::qWaitFor([&] { return counter.frames >= 1; }, Patience))
        return false;
    window->repaint();
    handle->requestUpdate();
    return QTest::qWaitFor([&] { return counter.frames >= 2; }, Patience);
}

} // namespace

class TestWayland : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void platformFollowsTheSession();
    void windowsMap();
    void fillingTheScreenIsRefused_data();
    void fillingTheScreenIsRefused();
    void alwaysOnTopLeavesTheWindowAlone();
    void sessionDoesWhatTheReadmeSays();

private:
    ScriptedPrompts m_prompts;
    Editor *m_editor = nullptr;
    MainWindow *m_window = nullptr;
};

void TestWayland::initTestCase()
{
    prepareApplication(*qApp);
}

void TestWayland::init()
{
    m_editor = new Editor(&m_prompts);
    m_window = &m_editor->window();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window, Patience));
    m_window->cmd256->click();
    m_window->mnuHelpVer->trigger();
    QVERIFY(m_window->frm256() && m_window->frmAbout());
}

void TestWayland::cleanup()
{
    delete m_editor;
    m_editor = nullptr;
    m_window = nullptr;
}

void TestWayland::platformFollowsTheSession()
{
    const bool xwayland = qEnvironmentVariableIsSet("DISPLAY");
    QCOMPARE(QGuiApplication::platformName(), xwayland ? QStringLiteral("xcb") : QStringLiteral("wayland"));
}

void TestWayland::windowsMap()
{
    for (Which which : {Which::Main, Which::Palette, Which::About}) {
        QWidget *window = windowOf(*m_window, which);
        QVERIFY(QTest::qWaitForWindowExposed(window, Patience));
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(window->size(), window->minimumSize());
    }
}

void TestWayland::fillingTheScreenIsRefused_data()
{
    appwindows::screenFillingRows();
}

void TestWayland::fillingTheScreenIsRefused()
{
    QFETCH(Which, which);
    QFETCH(Qt::WindowState, state);
    QWidget *window = windowOf(*m_window, which);
    QVERIFY(QTest::qWaitForWindowExposed(window, Patience));
    const QSize size = window->size();
    QWindow *handle = window->windowHandle();
    QSignalSpy limitChanges(handle, &QWindow::maximumWidthChanged);
    // What the maximise button of Qt's own title bar does.
    handle->setWindowStates(handle->windowStates() ^ state);
    // A window that broke the protocol has ended the program by now; one that
    // stayed maximised is larger than its own size (weston maximises X11
    // windows whatever their size hints say).
    QTRY_VERIFY_WITH_TIMEOUT(!(handle->windowStates() & state), Patience);
    QTRY_COMPARE_WITH_TIMEOUT(handle->size(), size, Patience);
    // Nothing more is on its way.
    QVERIFY(sessionCaughtUp(window));
    QCOMPARE(handle->windowStates() & state, Qt::WindowStates());
    QCOMPARE(window->size(), size);
    QCOMPARE(handle->maximumSize(), size);
    // Wayland's compositor is let have its way for the moment; weston's xwm
    // sizes an X11 window as it likes, whatever the limit, which stays.
    if (onXwayland())
        QCOMPARE(limitChanges.count(), 0);
    else
        QVERIFY(limitChanges.count() > 0);
    // Still connected: a window shown now still maps.
    m_window->frmAbout()->close();
    QTRY_VERIFY(!m_window->frmAbout());
    m_window->mnuHelpVer->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(m_window->frmAbout(), Patience));
}

void TestWayland::alwaysOnTopLeavesTheWindowAlone()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QSKIP("kept on top through the X server, as the X11 tests show");
    PaletteWindow *palette = m_window->frm256();
    QVERIFY(QTest::qWaitForWindowExposed(palette, Patience));
    QWindow *handle = palette->windowHandle();
    QSignalSpy remapped(handle, &QWindow::visibleChanged);
    palette->ChkMae->click();
    QVERIFY(palette->ChkMae->isChecked());
    QVERIFY(sessionCaughtUp(palette));
    // Not taken down and mapped anew, where the compositor would place it
    // afresh; and still there.
    QCOMPARE(remapped.count(), 0);
    QCOMPARE(palette->windowHandle(), handle);
    QVERIFY(palette->isVisible());
    QVERIFY(handle->isExposed());
}

void TestWayland::sessionDoesWhatTheReadmeSays()
{
    // Columns: the session, whether the main and About windows open centred,
    // whether 常に手前に表示 keeps the palette above other windows, the title bars.
    const QString session = onXwayland() ? QStringLiteral("weston's Xwayland") : QStringLiteral("Wayland (weston)");
    const QStringList row = readmeRow(session);
    QVERIFY2(row.size() == 4, qPrintable(QStringLiteral("README.md: no session row for ") + session));
    const std::optional<bool> centredSaid = yesOrNo(row[1]), onTopSaid = yesOrNo(row[2]);
    QVERIFY2(centredSaid && onTopSaid, qPrintable(row.join(QStringLiteral(" | "))));

    PaletteWindow *palette = m_window->frm256();
    AboutWindow *about = m_window->frmAbout();
    for (QWidget *window :
         {static_cast<QWidget *>(m_window), static_cast<QWidget *>(palette), static_cast<QWidget *>(about)})
        QVERIFY(QTest::qWaitForWindowExposed(window, Patience));
    palette->ChkMae->click();
    QVERIFY(palette->ChkMae->isChecked());
    if (!onXwayland()) {
        // Wayland tells a program neither where its windows are nor lets it
        // place them or keep them on top: the row can only say no.
        QCOMPARE(*centredSaid, false);
        QCOMPARE(*onTopSaid, false);
        return;
    }
#ifdef DOTWREN_HAVE_XCB
    // The compositor has had the program's requests once a round trip
    // through its X server has come back, and has acted on them once it has
    // answered a request of its own kind (x11test::windowManagerCaughtUp).
    QVERIFY(x11test::windowManagerCaughtUp(Patience));
    const QRect screen = m_window->screen()->geometry();
    for (QWidget *window : {static_cast<QWidget *>(m_window), static_cast<QWidget *>(about)}) {
        const QRect frame = x11test::frameOnServer(x11test::idOf(window)).frame;
        const QPoint twice = (frame.topLeft() + frame.bottomRight()) - (screen.topLeft() + screen.bottomRight());
        const bool centred = qAbs(twice.x()) <= 1 && qAbs(twice.y()) <= 1;
        QVERIFY2(centred == *centredSaid,
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5; README: %6")
                                .arg(window->objectName())
                                .arg(frame.x())
                                .arg(frame.y())
                                .arg(frame.width())
                                .arg(frame.height())
                                .arg(row[1])));
    }
    QVERIFY2(x11test::stateHolds(palette, "_NET_WM_STATE_ABOVE") == *onTopSaid, qPrintable(row[2]));
#endif
}

int main(int argc, char **argv)
{
    // As the program starts: the platform is chosen before the application exists.
    ApplicationArguments arguments(argc, argv,
                                   choosePlatform(DesktopSession::fromEnvironment(), commandLine(argc, argv)));
    QApplication app(arguments.count(), arguments.values());
    TestWayland test;
    return QTest::qExec(&test, arguments.count(), arguments.values());
}

#include "tst_wayland.moc"
