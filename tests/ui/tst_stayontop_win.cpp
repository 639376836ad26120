// Stays-on-top on Windows, run under Wine on an X server with openbox
// (tests/support/winex11.sh): what the window manager was told is read back
// from the X server with this machine's xprop and xwininfo, which the test
// starts through Wine. Once for the call itself, once through the real
// palette window's 常に手前に表示 check box, opened from the main window.
#include <windows.h>

#include "platform/stayontop.h"
#include "support/scriptedprompts.h"
#include "support/winehost.h"
#include "ui/applicationsetup.h"
#include "ui/editor.h"
#include "ui/form1.h"
#include "ui/frm256.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

using namespace dotwren;

namespace {

QString hostCommand(const QString &command)
{
    return winehost::run(command).output;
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
    void paletteCheckBoxKeepsItAbove();
};

void TestStayOnTopWindows::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DOTWREN_WINE_X11"))
        QSKIP("runs under Wine on an X server of its own: tests/support/winex11.sh");
    QVERIFY(hostCommand(QStringLiteral("echo $DISPLAY")).startsWith(u':'));
    prepareApplication(*qApp);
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

// As the user does it: the main window opens the palette window, whose check
// box keeps it above the main window while it is checked.
void TestStayOnTopWindows::paletteCheckBoxKeepsItAbove()
{
    ScriptedPrompts prompts;
    Editor editor(&prompts);
    MainWindow &main = editor.window();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QTest::mouseClick(main.cmd256, Qt::LeftButton);
    const QPointer<PaletteWindow> palette = main.frm256();
    QVERIFY(palette);
    QVERIFY(QTest::qWaitForWindowExposed(palette.data()));
    QTRY_VERIFY_WITH_TIMEOUT(stacking().contains(xWindow(*palette)) && stacking().contains(xWindow(main)), 10000);
    const QPoint place = placeOnScreen(*palette);
    QVERIFY(place != QPoint(-1, -1));
    QVERIFY(!palette->ChkMae->isChecked());
    QVERIFY(!keptAbove(*palette));

    QTest::mouseClick(palette->ChkMae, Qt::LeftButton);
    QVERIFY(palette->ChkMae->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(keptAbove(*palette), 10000);
    raiseAndActivate(main);
    QTest::qWait(500);
    QVERIFY2(above(*palette, main), qPrintable(stacking().join(u' ')));
    QCOMPARE(placeOnScreen(*palette), place);

    // The keyboard switches it back; the main window then covers it again.
    palette->activateWindow();
    palette->ChkMae->setFocus();
    QTest::keyClick(palette->ChkMae, Qt::Key_Space);
    QVERIFY(!palette->ChkMae->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!keptAbove(*palette), 10000);
    raiseAndActivate(main);
    QTRY_VERIFY_WITH_TIMEOUT(above(main, *palette), 10000);
    QCOMPARE(placeOnScreen(*palette), place);
    palette->close();
}

QTEST_MAIN(TestStayOnTopWindows)
#include "tst_stayontop_win.moc"
