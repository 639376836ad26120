// A pointer file that cannot be read must never stop painting; the canvas then
// shows the built-in hand. The pointer is read once per run, so this runs in a
// process of its own, in a working directory whose pointer file is broken.

#include "formats/pointerfile.h"
#include "ui/applicationsetup.h"
#include "ui/editor.h"
#include "ui/form1.h"
#include "ui/surfaceview.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace dotwren;

class TestPointerFallback : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void unreadablePointerFileStillPaints();

private:
    QTemporaryDir m_dir;
};

void TestPointerFallback::initTestCase()
{
    prepareApplication(*qApp);
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("private")));
    QFile broken(m_dir.filePath(pointerFilePath()));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a cursor at all");
    broken.close();
    QVERIFY(QDir::setCurrent(m_dir.path()));
}

void TestPointerFallback::unreadablePointerFileStillPaints()
{
    QVERIFY(!readCursorFile(pointerFilePath()));
    Editor editor;
    MainWindow &w = editor.window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (int i = 0; i < 3; ++i) {
        QTest::mousePress(w.PicEdit, Qt::LeftButton, {}, QPoint(2 + 12 * i + 5, 7));
        QCOMPARE(w.state().document().picMonitor().readPixel(i, 0), rgbColor(0, 0, 0));
        QCOMPARE(w.PicEdit->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(w.PicEdit->cursor().hotSpot(), QPoint(13, 9)); // the hand's fingertip
        QTest::mouseRelease(w.PicEdit, Qt::LeftButton, {}, QPoint(2 + 12 * i + 5, 7));
        QCOMPARE(w.PicEdit->cursor().shape(), Qt::ArrowCursor);
    }
}

QTEST_MAIN(TestPointerFallback)
#include "tst_pointerfallback.moc"
