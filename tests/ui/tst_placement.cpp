// Where the main window and the About window open: with their frames centred
// on the screen. On a real X server the frame is read back from the server,
// not from Qt; with DOTWREN_TEST_WM naming a window manager, that manager is
// started first and puts its own frame around them.

#include "support/scriptedprompts.h"
#include "ui/applicationsetup.h"
#include "ui/editor.h"
#include "ui/form1.h"
#include "ui/frmabout.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QTest>

#ifdef DOTWREN_HAVE_XCB
#include "support/x11server.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace dotwren;

namespace {

#ifdef DOTWREN_HAVE_XCB

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

using x11test::Server;

struct ServerFrame
{
    QRect frame;
    bool framed; ///< a window manager has told its frame extents
};

ServerFrame frameOnServer(xcb_window_t w)
{
    Server s;
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(s.c, xcb_get_geometry(s.c, w), nullptr);
    xcb_translate_coordinates_reply_t *origin = xcb_translate_coordinates_reply(
        s.c, xcb_translate_coordinates(s.c, w, s.root(), 0, 0), nullptr);
    QRect client;
    if (geometry && origin)
        client = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    free(geometry);
    free(origin);
    // Left, right, top, bottom.
    const std::vector<uint32_t> extents = s.property(w, "_NET_FRAME_EXTENTS");
    if (extents.size() != 4)
        return {client, false};
    return {client.adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3])), true};
}

#endif

/// The window's frame as the screen shows it, and whether a window manager drew it.
struct Frame
{
    QRect rect;
    bool framed = false;
};

Frame frameOf(QWidget *window)
{
#ifdef DOTWREN_HAVE_XCB
    if (onX11()) {
        const ServerFrame f = frameOnServer(xcb_window_t(window->winId()));
        return {f.frame, f.framed};
    }
#endif
    return {window->frameGeometry(), false};
}

/// Centred to the pixel: an odd difference in size leaves half a pixel either way.
bool centred(const QRect &frame, const QRect &area)
{
    const QPoint twice = (frame.topLeft() + frame.bottomRight()) - (area.topLeft() + area.bottomRight());
    return qAbs(twice.x()) <= 1 && qAbs(twice.y()) <= 1;
}

QString describe(const Frame &f, const QRect &area)
{
    return QStringLiteral("frame %1,%2 %3x%4 on %5x%6%7")
        .arg(f.rect.x())
        .arg(f.rect.y())
        .arg(f.rect.width())
        .arg(f.rect.height())
        .arg(area.width())
        .arg(area.height())
        .arg(f.framed ? QStringLiteral(", framed") : QString());
}

bool withWindowManager()
{
    return qEnvironmentVariableIsSet("DOTWREN_TEST_WM");
}

} // namespace

class TestPlacement : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void framesAreCentred();
};

void TestPlacement::initTestCase()
{
    prepareApplication(*qApp);
}

void TestPlacement::framesAreCentred()
{
    ScriptedPrompts prompts;
    Editor editor(&prompts);
    MainWindow &w = editor.window();
    // A window manager maps the windows; on a loaded machine that takes a while.
    const int patience = 20000;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, patience));
    w.mnuHelpVer->trigger();
    AboutWindow *about = w.frmAbout();
    QVERIFY(about);
    QVERIFY(QTest::qWaitForWindowExposed(about, patience));

    const QRect area = w.screen()->availableGeometry();
    for (QWidget *window : {static_cast<QWidget *>(&w), static_cast<QWidget *>(about)}) {
        // The frame arrives a moment after the window is mapped; so does the move.
        QTRY_VERIFY2_WITH_TIMEOUT(
            centred(frameOf(window).rect, area) && frameOf(window).framed == withWindowManager(),
            qPrintable(window->objectName() + QStringLiteral(": ") + describe(frameOf(window), area)), patience);
        // The window manager has had its say: it stays there.
        QTest::qWait(200);
        QVERIFY2(centred(frameOf(window).rect, area), qPrintable(describe(frameOf(window), area)));
    }
}

int main(int argc, char **argv)
{
#ifdef DOTWREN_HAVE_XCB
    // The window manager must be up before Qt connects: Qt reads what it supports once.
    x11test::WindowManager manager;
    if (const QByteArray name = qgetenv("DOTWREN_TEST_WM"); !name.isEmpty()) {
        switch (manager.start(name.constData())) {
        case x11test::WindowManager::Start::Running: break;
        case x11test::WindowManager::Start::NotInstalled: return 77;
        case x11test::WindowManager::Start::Failed: return 1;
        }
    }
#endif
    int result = 0;
    {
        QApplication app(argc, argv);
        TestPlacement test;
        result = QTest::qExec(&test, argc, argv);
    }
    return result;
}

#include "tst_placement.moc"
