// The file probe and the program launcher of this desktop, against the local
// file system and real programs.
#include "platform/fileprobe.h"
#include "platform/programlauncher.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace dotwren;

// The expected results need a Unix-like system: a "true" program, "/" as a folder, and names that
// are hidden by a leading dot.
class TestLocalServices : public QObject
{
    Q_OBJECT
private slots:
    void localFileProbe_data();
    void localFileProbe();
    void detachedLauncher_data();
    void detachedLauncher();
};

void TestLocalServices::localFileProbe_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("regular");

    QTest::newRow("file") << QStringLiteral("MSINFO32.EXE") << true;
    QTest::newRow("folder") << QStringLiteral("folder") << false;
    // This file does exist, but the probe must not report a hidden one.
    QTest::newRow("hidden file") << QStringLiteral(".hidden") << false;
    QTest::newRow("missing") << QStringLiteral("missing") << false;
    QTest::newRow("empty path") << QString() << false;
}

void TestLocalServices::localFileProbe()
{
    QFETCH(QString, name);
    QFETCH(bool, regular);

    // A fresh folder for every row, removed with its contents when the row ends.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Both files are made whatever the row asks for, so the result depends on the name alone.
    for (const char *file : {"MSINFO32.EXE", ".hidden"}) {
        QFile f(dir.filePath(QString::fromLatin1(file)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));

    // The empty path must stay empty: filePath with an empty name would give the temporary folder
    // itself.
    const QString path = name.isEmpty() ? QString() : dir.filePath(name);
    QCOMPARE(LocalFileProbe().isRegularFile(path), regular);
}

void TestLocalServices::detachedLauncher_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("started");

    // findExecutable gives an empty path when there is no such program; the test then skips this
    // row.
    QTest::newRow("program") << QStandardPaths::findExecutable(QStringLiteral("true")) << true;
    QTest::newRow("empty path") << QString() << false;
    QTest::newRow("missing program") << QStringLiteral("/nonexistent/dotwren/info") << false;
    // The path exists, but a folder cannot be run.
    QTest::newRow("folder") << QStringLiteral("/") << false;
}

void TestLocalServices::detachedLauncher()
{
    QFETCH(QString, path);
    QFETCH(bool, started);
    if (started && path.isEmpty())
        QSKIP("no 'true' program on PATH");
    QCOMPARE(DetachedLauncher().start(path), started);
}

QTEST_GUILESS_MAIN(TestLocalServices)
#include "tst_localservices.moc"
