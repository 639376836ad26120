// The program in a Wayland session: on the platform the program chooses for
// it (through Xwayland where weston offers one, else Wayland itself), its
// windows map, and asking any of them to fill the screen, as the title bar Qt
// draws on Wayland does, leaves it running at its own size. Run by
// tests/support/ownwayland.sh, which starts weston for it.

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
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace dotwren;

namespace {

// A compositor maps windows on its own time; a loaded machine takes a while.
constexpr int Patience = 20000;

enum class Which { Main, Palette, About };

QWidget *windowOf(MainWindow &w, Which which)
{
    switch (which) {
    case Which::Main: return &w;
    case Which::Palette: return w.frm256();
    case Which::About: return w.frmAbout();
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Which)
Q_DECLARE_METATYPE(Qt::WindowState)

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
    QTest::addColumn<Which>("which");
    QTest::addColumn<Qt::WindowState>("state");
    QTest::newRow("main window, maximised") << Which::Main << Qt::WindowMaximized;
    QTest::newRow("palette window, maximised") << Which::Palette << Qt::WindowMaximized;
    QTest::newRow("About window, maximised") << Which::About << Qt::WindowMaximized;
    QTest::newRow("main window, full screen") << Which::Main << Qt::WindowFullScreen;
}

void TestWayland::fillingTheScreenIsRefused()
{
    QFETCH(Which, which);
    QFETCH(Qt::WindowState, state);
    QWidget *window = windowOf(*m_window, which);
    QVERIFY(QTest::qWaitForWindowExposed(window, Patience));
    const QSize size = window->size();
    QWindow *handle = window->windowHandle();
    // What the maximise button of Qt's own title bar does.
    handle->setWindowStates(handle->windowStates() ^ state);
    // A window that broke the protocol has ended the program by now; one that
    // stayed maximised is larger than its own size (weston maximises X11
    // windows whatever their size hints say).
    QTRY_VERIFY_WITH_TIMEOUT(!(handle->windowStates() & state), Patience);
    QTRY_COMPARE_WITH_TIMEOUT(handle->size(), size, Patience);
    QTest::qWait(300);
    QCOMPARE(handle->windowStates() & state, Qt::WindowStates());
    QCOMPARE(window->size(), size);
    QCOMPARE(handle->maximumSize(), size);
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
    QTest::qWait(200);
    // Not taken down and mapped anew, where the compositor would place it
    // afresh; and still there.
    QCOMPARE(remapped.count(), 0);
    QCOMPARE(palette->windowHandle(), handle);
    QVERIFY(palette->isVisible());
    QVERIFY(handle->isExposed());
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
