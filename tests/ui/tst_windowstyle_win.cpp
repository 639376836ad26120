// The borders and buttons of the three windows as Windows has them, read back
// with GetWindowLongPtrW, run under Wine on an X server with openbox
// (tests/support/winex11.sh): a fixed border on each, no maximise button on
// any, a minimise button on the main window alone. And the Open dialog, at
// the size it has on Linux and inside the screen.
#include <windows.h>

#include "support/scriptedprompts.h"
#include "ui/applicationsetup.h"
#include "ui/editor.h"
#include "ui/form1.h"
#include "ui/frm256.h"
#include "ui/frmabout.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace dotwren;

namespace {

LONG_PTR style(QWidget *window)
{
    return GetWindowLongPtrW(reinterpret_cast<HWND>(window->winId()), GWL_STYLE);
}

} // namespace

class TestWindowStyleWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void borderAndButtons_data();
    void borderAndButtons();
    void openDialogFitsTheScreen();
};

void TestWindowStyleWindows::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DOTWREN_WINE_X11"))
        QSKIP("runs under Wine on an X server of its own: tests/support/winex11.sh");
    prepareApplication(*qApp);
}

void TestWindowStyleWindows::borderAndButtons_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("minimise");
    QTest::newRow("main") << "form1" << true;
    QTest::newRow("palette") << "frm256" << false;
    QTest::newRow("about") << "frmAbout" << false;
}

void TestWindowStyleWindows::borderAndButtons()
{
    QFETCH(QString, window);
    QFETCH(bool, minimise);
    // Each window opened as the user opens it.
    ScriptedPrompts prompts;
    Editor editor(&prompts);
    MainWindow &main = editor.window();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QWidget *shown = &main;
    if (window == QLatin1String("frm256")) {
        QTest::mouseClick(main.cmd256, Qt::LeftButton);
        shown = main.frm256();
    } else if (window == QLatin1String("frmAbout")) {
        main.mnuHelpVer->trigger();
        shown = main.frmAbout();
    }
    QVERIFY(shown);
    QCOMPARE(shown->objectName(), window);
    QVERIFY(QTest::qWaitForWindowExposed(shown));

    const LONG_PTR bits = style(shown);
    QVERIFY2(!(bits & WS_THICKFRAME), "a sizing border");
    QVERIFY2(!(bits & WS_MAXIMIZEBOX), "a maximise button");
    QCOMPARE(bool(bits & WS_MINIMIZEBOX), minimise);
    QVERIFY2((bits & WS_CAPTION) == WS_CAPTION, "no title bar");
    QVERIFY2(bits & WS_SYSMENU, "no close button");

    // Stays-on-top makes the palette's window anew; its border stays fixed.
    if (auto *palette = qobject_cast<PaletteWindow *>(shown)) {
        QTest::mouseClick(palette->ChkMae, Qt::LeftButton);
        QVERIFY(palette->ChkMae->isChecked());
        QVERIFY(QTest::qWaitForWindowExposed(palette));
        QVERIFY(!(style(palette) & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX)));
    }
    if (shown != &main)
        shown->close();
}

// As the user opens it, from the File menu of the main window, with Qt's
// dialogs answering.
void TestWindowStyleWindows::openDialogFitsTheScreen()
{
    Editor editor;
    MainWindow &main = editor.window();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QRect frame;
    QSize size;
    QRect screen;
    bool seen = false;
    // The dialog is modal: looked at from the event loop it runs.
    QTimer look;
    look.setInterval(50);
    connect(&look, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Once it has laid out its columns and widened for them.
        QTest::qWait(500);
        frame = dialog->frameGeometry();
        size = dialog->size();
        screen = dialog->screen()->availableGeometry();
        seen = true;
        look.stop();
        dialog->reject();
    });
    look.start();
    main.mnuFileOpen->trigger();
    QVERIFY(seen);
    qInfo("Open dialog: %d x %d at (%d, %d) on a screen of %d x %d", size.width(), size.height(), frame.x(), frame.y(),
          screen.width(), screen.height());
    QVERIFY2(screen.contains(frame), "the dialog reaches past the screen");
    // The size it has on Linux, give or take what the fonts make of its texts.
    QVERIFY2(qAbs(size.width() - 711) <= 60, "not the width it has on Linux");
    QVERIFY2(qAbs(size.height() - 412) <= 40, "not the height it has on Linux");
}

QTEST_MAIN(TestWindowStyleWindows)
#include "tst_windowstyle_win.moc"
