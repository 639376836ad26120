// Where the windows open: the main window and the About window with their
// frames centred on the screen, or, where a frame is larger than the screen,
// with its title bar on it; and a window whose size comes only after it is
// shown. On a real X server the frame is read back from the server, not from
// Qt; with DOTWREN_TEST_WM naming a window manager, that manager is started
// first and puts its own frame around them.

#include "support/scriptedprompts.h"
#include "ui/applicationsetup.h"
#include "ui/centreonscreen.h"
#include "ui/editor.h"
#include "ui/form1.h"
#include "ui/frmabout.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTest>
#include <QtMath>

#ifdef DOTWREN_HAVE_XCB
#include "support/x11program.h"
#endif

#include <cstdio>
#include <optional>

using namespace dotwren;

namespace {

#ifdef DOTWREN_HAVE_XCB

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

#endif

/// The window's frame as the screen shows it, in the screen's own pixels, and
/// whether a window manager drew it.
struct Frame
{
    QRect rect;
    bool framed = false;
};

QRect inScreenPixels(const QRect &r, qreal ratio)
{
    return QRect((QPointF(r.topLeft()) * ratio).toPoint(), (QSizeF(r.size()) * ratio).toSize());
}

Frame frameOf(QWidget *window)
{
#ifdef DOTWREN_HAVE_XCB
    if (onX11()) {
        const x11test::ServerFrame f = x11test::frameOnServer(x11test::idOf(window));
        return {f.frame, f.framed};
    }
#endif
    return {inScreenPixels(window->frameGeometry(), window->devicePixelRatioF()), false};
}

/// The screen's available area in its own pixels.
QRect areaOf(const QWidget *window)
{
    return inScreenPixels(window->screen()->availableGeometry(), window->screen()->devicePixelRatio());
}

/// How far off a frame may be: none unscaled; scaled, Qt rounds the frame
/// it is told to whole logical pixels.
int slackOf(const QWidget *window)
{
    const qreal ratio = window->screen()->devicePixelRatio();
    return ratio == 1 ? 0 : qCeil(ratio);
}

/// Along one side: centred where the frame fits (an odd difference leaves
/// half a pixel either way), else starting where the area starts.
bool placedAlong(int start, int length, int areaStart, int areaLength, int slack)
{
    if (length > areaLength)
        return start >= areaStart && start - areaStart <= slack;
    const int twice = 2 * start + length - (2 * areaStart + areaLength);
    return qAbs(twice) <= 1 + 2 * slack;
}

bool placed(const QRect &frame, const QRect &area, int slack)
{
    return placedAlong(frame.x(), frame.width(), area.x(), area.width(), slack)
        && placedAlong(frame.y(), frame.height(), area.y(), area.height(), slack);
}

QString describe(const Frame &f, const QRect &area)
{
    return QStringLiteral("frame %1,%2 %3x%4 on %5,%6 %7x%8%9")
        .arg(f.rect.x())
        .arg(f.rect.y())
        .arg(f.rect.width())
        .arg(f.rect.height())
        .arg(area.x())
        .arg(area.y())
        .arg(area.width())
        .arg(area.height())
        .arg(f.framed ? QStringLiteral(", framed") : QString());
}

bool withWindowManager()
{
    return qEnvironmentVariableIsSet("DOTWREN_TEST_WM");
}

// A window manager maps the windows; on a loaded machine that takes a while.
constexpr int Patience = 20000;

/// Waits until the window is where the test wants it, then lets the window
/// manager and the program deal with all that was still pending, and asks
/// again: a window that only passed by fails there.
void expectPlaced(QWidget *window)
{
    const QRect area = areaOf(window);
    const int slack = slackOf(window);
    const QString name = window->objectName() + QStringLiteral(": ");
    QTRY_VERIFY2_WITH_TIMEOUT(placed(frameOf(window).rect, area, slack)
                                  && frameOf(window).framed == withWindowManager(),
                              qPrintable(name + describe(frameOf(window), area)), Patience);
#ifdef DOTWREN_HAVE_XCB
    if (onX11())
        QVERIFY(x11test::settled(Patience));
#endif
    QCoreApplication::processEvents();
    QVERIFY2(placed(frameOf(window).rect, area, slack), qPrintable(name + describe(frameOf(window), area)));
}

/// A window that is given its size only once it is shown, as one is whose
/// contents settle late; until then it has a size of its own.
class LateWindow : public QWidget
{
public:
    enum class When { InItsShowEvent, FromTheEventLoop };
    static constexpr QSize FirstSize{200, 150}, FinalSize{500, 420};

    explicit LateWindow(When when)
        : m_when(when)
    {
        setObjectName(QStringLiteral("late"));
        setFixedSize(FirstSize);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        if (m_centred)
            return;
        m_centred = true;
        centreOnScreen(this);
        if (m_when == When::InItsShowEvent)
            setFixedSize(FinalSize);
        else
            QMetaObject::invokeMethod(
                this, [this] { setFixedSize(FinalSize); }, Qt::QueuedConnection);
    }

private:
    When m_when;
    bool m_centred = false;
};

} // namespace

Q_DECLARE_METATYPE(LateWindow::When)

class TestPlacement : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void framePositionKeepsTheTitleBarOnTheScreen_data();
    void framePositionKeepsTheTitleBarOnTheScreen();
    void framesArePlaced();
    void aSizeThatArrivesLateIsCentred_data();
    void aSizeThatArrivesLateIsCentred();
};

void TestPlacement::initTestCase()
{
    prepareApplication(*qApp);
}

void TestPlacement::framePositionKeepsTheTitleBarOnTheScreen_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("position");
    const QRect screen(0, 0, 1024, 768);
    QTest::newRow("fits: centred") << QSize(598, 447) << screen << QPoint(213, 160);
    QTest::newRow("odd difference: half a pixel to the left") << QSize(599, 448) << screen << QPoint(212, 160);
    QTest::newRow("exactly the area") << QSize(1024, 768) << screen << QPoint(0, 0);
    QTest::newRow("below a panel") << QSize(598, 447) << QRect(0, 24, 1024, 744) << QPoint(213, 172);
    QTest::newRow("on a second screen") << QSize(598, 447) << QRect(1280, 0, 1280, 800) << QPoint(1621, 176);
    // The main window at 2 x on 1280 x 800, in logical pixels.
    QTest::newRow("taller: top at the top, centred across")
        << QSize(600, 469) << QRect(0, 0, 640, 400) << QPoint(20, 0);
    QTest::newRow("taller, below a panel") << QSize(600, 469) << QRect(0, 12, 640, 388) << QPoint(20, 12);
    QTest::newRow("wider: left at the left") << QSize(700, 300) << QRect(0, 0, 640, 400) << QPoint(0, 50);
    QTest::newRow("larger both ways") << QSize(700, 500) << QRect(100, 10, 640, 400) << QPoint(100, 10);
}

void TestPlacement::framePositionKeepsTheTitleBarOnTheScreen()
{
    QFETCH(QSize, frame);
    QFETCH(QRect, area);
    QFETCH(QPoint, position);
    QCOMPARE(framePosition(frame, area), position);
}

void TestPlacement::framesArePlaced()
{
    ScriptedPrompts prompts;
    Editor editor(&prompts);
    MainWindow &w = editor.window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, Patience));
    w.mnuHelpVer->trigger();
    AboutWindow *about = w.frmAbout();
    QVERIFY(about);
    QVERIFY(QTest::qWaitForWindowExposed(about, Patience));
    // The runs on a small screen at a large scale name the windows that are
    // to be taller than it, so that they show the case they are there for.
    const QStringList taller = qEnvironmentVariable("DOTWREN_TEST_TALLER").split(u',', Qt::SkipEmptyParts);
    for (QWidget *window : {static_cast<QWidget *>(&w), static_cast<QWidget *>(about)}) {
        expectPlaced(window);
        if (QTest::currentTestFailed())
            return;
        const Frame frame = frameOf(window);
        QVERIFY2((frame.rect.height() > areaOf(window).height()) == taller.contains(window->objectName()),
                 qPrintable(window->objectName() + QStringLiteral(": ") + describe(frame, areaOf(window))));
    }
}

void TestPlacement::aSizeThatArrivesLateIsCentred_data()
{
    QTest::addColumn<LateWindow::When>("when");
    QTest::newRow("in its show event, after the centring") << LateWindow::When::InItsShowEvent;
    QTest::newRow("from the event loop, while it maps") << LateWindow::When::FromTheEventLoop;
}

void TestPlacement::aSizeThatArrivesLateIsCentred()
{
    QFETCH(LateWindow::When, when);
    LateWindow window(when);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, Patience));
    QTRY_COMPARE_WITH_TIMEOUT(window.windowHandle()->size(), LateWindow::FinalSize, Patience);
    expectPlaced(&window);
}

int main(int argc, char **argv)
{
#ifdef DOTWREN_HAVE_XCB
    // The window manager must be up before Qt connects: Qt reads what it supports once.
    x11test::WindowManager manager;
    if (const int status = x11test::startNamedWindowManager(manager))
        return status;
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
