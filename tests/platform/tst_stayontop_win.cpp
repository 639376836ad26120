// Stays-on-top on Windows, run under Wine on an X server with openbox
// (tests/support/winex11.sh): what the window manager was told is read back
// from the X server with this machine's xprop and xwininfo, which the test
// starts through Wine.
#include <windows.h>

#include "platform/stayontop.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

using namespace dotwren;

namespace {

// Runs `command` with this machine's shell and returns what it printed. The
// answer comes back through a file: Wine cannot wait for a Linux process.
QString hostCommand(const QString &command)
{
    static int count = 0;
    const QString exchange = qEnvironmentVariable("DOTWREN_HOST_EXCHANGE");
    const QString answer = QStringLiteral("%1/answer%2").arg(exchange).arg(++count);
    const QString script = QStringLiteral("{ %1; } > '%2.part' 2>&1; mv '%2.part' '%2'").arg(command, answer);
    if (!QProcess::startDetached(QStringLiteral("Z:/bin/sh"), {QStringLiteral("-c"), script}))
        return {};
    QFile file(QStringLiteral("Z:") + answer);
    QElapsedTimer clock;
    clock.start();
    while (!file.exists() && clock.elapsed() < 10000)
        QTest::qWait(20);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll());
}

// The X window that Wine made for a window.
QString xWindow(QWidget &window)
{
    const auto id = reinterpret_cast<quintptr>(
        GetPropA(reinterpret_cast<HWND>(window.winId()), "__wine_x11_whole_window"));
    return QStringLiteral("0x%1").arg(id, 0, 16);
}

bool keptAbove(QWidget &window)
{
    return hostCommand(QStringLiteral("xprop -id %1 _NET_WM_STATE").arg(xWindow(window)))
        .contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
}

// Where the X server has the window's top-left corner, on the screen.
QPoint placeOnScreen(QWidget &window)
{
    const QString info = hostCommand(QStringLiteral("xwininfo -id %1").arg(xWindow(window)));
    const auto x = QRegularExpression(QStringLiteral("Absolute upper-left X:\\s*(-?\\d+)")).match(info);
    const auto y = QRegularExpression(QStringLiteral("Absolute upper-left Y:\\s*(-?\\d+)")).match(info);
    if (!x.hasMatch() || !y.hasMatch())
        return {-1, -1};
    return {x.captured(1).toInt(), y.captured(1).toInt()};
}

// The window manager's stacking order, bottom first.
QStringList stacking()
{
    const QString list = hostCommand(QStringLiteral("xprop -root _NET_CLIENT_LIST_STACKING"));
    QStringList windows;
    for (const auto &match : QRegularExpression(QStringLiteral("0x[0-9a-f]+")).globalMatch(list))
        windows.append(match.captured(0));
    return windows;
}

bool above(QWidget &upper, QWidget &lower)
{
    const QStringList order = stacking();
    const qsizetype u = order.indexOf(xWindow(upper));
    const qsizetype l = order.indexOf(xWindow(lower));
    return u >= 0 && l >= 0 && u > l;
}

void raiseAndActivate(QWidget &window)
{
    window.raise();
    window.activateWindow();
}

} // namespace

class TestStayOnTopWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void keepsAboveWithoutMoving();
};

void TestStayOnTopWindows::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DOTWREN_HOST_EXCHANGE"))
        QSKIP("runs under Wine on an X server of its own: tests/support/winex11.sh");
    QVERIFY(hostCommand(QStringLiteral("echo $DISPLAY")).startsWith(u':'));
}

void TestStayOnTopWindows::keepsAboveWithoutMoving()
{
    QWidget main;
    main.setWindowTitle(QStringLiteral("main"));
    main.setGeometry(100, 100, 420, 320);
    QWidget palette;
    palette.setWindowTitle(QStringLiteral("palette"));
    palette.setGeometry(160, 160, 303, 317);
    main.show();
    palette.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QVERIFY(QTest::qWaitForWindowExposed(&palette));
    // The manager has placed both once they are in its stacking list.
    QTRY_VERIFY_WITH_TIMEOUT(stacking().contains(xWindow(palette)) && stacking().contains(xWindow(main)), 10000);
    const QPoint place = placeOnScreen(palette);
    QVERIFY(place != QPoint(-1, -1));
    const QSize size = palette.size();
    QVERIFY(!keptAbove(palette));

    setStaysOnTop(&palette, true);
    QTRY_VERIFY_WITH_TIMEOUT(keptAbove(palette), 10000);
    raiseAndActivate(main);
    QTest::qWait(500);
    QVERIFY2(above(palette, main), qPrintable(stacking().join(u' ')));
    QCOMPARE(placeOnScreen(palette), place);
    QCOMPARE(palette.size(), size);

    // Back in the normal order, the main window covers it again.
    setStaysOnTop(&palette, false);
    QTRY_VERIFY_WITH_TIMEOUT(!keptAbove(palette), 10000);
    raiseAndActivate(main);
    QTRY_VERIFY_WITH_TIMEOUT(above(main, palette), 10000);
    QCOMPARE(placeOnScreen(palette), place);
    QCOMPARE(palette.size(), size);
}

QTEST_MAIN(TestStayOnTopWindows)
#include "tst_stayontop_win.moc"
