// Where the main window and the About window open: with their frames centred
// on the screen. On a real X server the frame is read back from the server,
// not from Qt; with DOTWREN_TEST_WM naming a window manager, that manager is
// started first and puts its own frame around them.

#include "support/scriptedprompts.h"
#include "ui/applicationsetup.h"
#include "ui/form1.h"
#include "ui/frmabout.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QTest>

#ifdef DOTWREN_HAVE_XCB
#include <xcb/xcb.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace dotwren;

namespace {

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

#ifdef DOTWREN_HAVE_XCB

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name),
                                                           nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

/// The 32-bit values of a window property, empty when it is not set.
std::vector<uint32_t> property(xcb_connection_t *c, xcb_window_t w, const char *name, xcb_atom_t type)
{
    std::vector<uint32_t> values;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom(c, name), type, 0, 16),
                                                             nullptr);
    if (reply && reply->format == 32) {
        const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return values;
}

/// A connection of our own, so what Qt believes plays no part.
struct Server
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    ~Server() { xcb_disconnect(c); }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }
};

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
    const std::vector<uint32_t> extents = property(s.c, w, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    if (extents.size() != 4)
        return {client, false};
    return {client.adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3])), true};
}

bool windowManagerRunning()
{
    Server s;
    return !property(s.c, s.root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty();
}

/// A manager announces itself before it has finished starting, and a window
/// mapped in between may never be managed at all (its request is dropped).
/// It is ready once it has framed a window of ours; a probe it missed is
/// replaced by a new one.
bool windowManagerFramesWindows(int probes)
{
    Server s;
    for (int attempt = 0; attempt < probes; ++attempt) {
        const xcb_window_t probe = xcb_generate_id(s.c);
        xcb_create_window(s.c, XCB_COPY_FROM_PARENT, probe, s.root(), 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(s.c, probe);
        xcb_flush(s.c);
        bool framed = false;
        for (int i = 0; i < 10 && !framed; ++i) {
            usleep(50 * 1000);
            xcb_query_tree_reply_t *tree = xcb_query_tree_reply(s.c, xcb_query_tree(s.c, probe), nullptr);
            framed = tree && tree->parent != s.root();
            free(tree);
        }
        xcb_destroy_window(s.c, probe);
        xcb_flush(s.c);
        if (framed)
            return true;
    }
    return false;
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
    MainWindow w(&prompts);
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
    pid_t manager = 0;
    if (const QByteArray name = qgetenv("DOTWREN_TEST_WM"); !name.isEmpty()) {
        char *const args[] = {const_cast<char *>(name.constData()), nullptr};
        if (posix_spawnp(&manager, name.constData(), nullptr, nullptr, args, environ) != 0) {
            std::fprintf(stderr, "%s could not be started: window-manager case skipped\n", name.constData());
            return 77;
        }
        // A loaded machine may take a while to start it.
        int status = 0;
        bool exited = false;
        for (int i = 0; i < 600 && !windowManagerRunning() && !exited; ++i) {
            usleep(50 * 1000);
            exited = waitpid(manager, &status, WNOHANG) == manager;
        }
        if (!windowManagerRunning() || !windowManagerFramesWindows(60)) {
            std::fprintf(stderr, "%s did not come up%s\n", name.constData(), exited ? " (it exited)" : "");
            if (!exited)
                kill(manager, SIGTERM);
            return 1;
        }
    }
#endif
    int result = 0;
    {
        QApplication app(argc, argv);
        TestPlacement test;
        result = QTest::qExec(&test, argc, argv);
    }
#ifdef DOTWREN_HAVE_XCB
    if (manager > 0) {
        kill(manager, SIGTERM);
        waitpid(manager, nullptr, 0);
    }
#endif
    return result;
}

#include "tst_placement.moc"
