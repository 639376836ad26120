// Where the pointer file is found: the working directory first, then the data
// folder of an installed copy next to the program, else nowhere (the caller
// then shows the built-in hand).

#include "formats/pointerfile.h"
#include "installlayout.h"
#include "support/filefixtures.h"
#include "support/ownedby.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/stat.h>

using namespace dotwren;

namespace {

/// What a folder holds at the pointer file's place. A FIFO would keep a
/// reader waiting for a writer that never comes; Windows has none, but a
/// folder of the file's name is not a file either.
enum class Holds { Nothing, Good, Broken, Fifo, Folder };

/// The repository's pointer file with its hot spot moved, so that the test
/// can tell which copy was read.
QByteArray cursorWithHotSpot(QPoint hotSpot)
{
    QFile original(QStringLiteral(DOTWREN_SOURCE_DIR "/private/Lgbarrow.cur"));
    if (!original.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = original.readAll();
    bytes[10] = char(hotSpot.x());
    bytes[12] = char(hotSpot.y());
    return bytes;
}

bool place(const QString &folder, Holds holds, QPoint hotSpot)
{
    if (holds == Holds::Nothing)
        return true;
    if (!QDir(folder).mkpath(QStringLiteral("private")))
        return false;
#ifndef _WIN32
    if (holds == Holds::Fifo)
        return ::mkfifo(QFile::encodeName(QDir(folder).filePath(pointerFilePath())).constData(), 0600) == 0;
#endif
    if (holds == Holds::Folder)
        return QDir(folder).mkpath(pointerFilePath());
    QFile file(QDir(folder).filePath(pointerFilePath()));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = holds == Holds::Good ? cursorWithHotSpot(hotSpot) : QByteArray("not a cursor");
    return !bytes.isEmpty() && file.write(bytes) == bytes.size();
}

/// An icon file made a cursor with its hot spot at (1, 2).
QByteArray asCursor(QByteArray bytes)
{
    bytes[2] = 2; // idType
    bytes[10] = 1;
    bytes[11] = 0;
    bytes[12] = 2;
    bytes[13] = 0;
    return bytes;
}

fixtures::IconPicture square(int side, int bitCount)
{
    fixtures::IconPicture p;
    p.width = p.height = side;
    p.bitCount = bitCount;
    p.value = [bitCount](int x, int y) { return bitCount ? quint32((x + y) % 16) : qRgba(x, y, 7, 255); };
    p.masked = [](int x, int) { return x < 2; };
    return p;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    return QDir().mkpath(QFileInfo(path).path()) && fixtures::writeBytes(path, bytes);
}

const QPoint WorkingHotSpot(3, 4);
const QPoint InstalledHotSpot(5, 6);

} // namespace

class TestPointerFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void lookup_data();
    void lookup();
    void relativePathIsResolvedWhenRead();
    void brokenOrHugeFilesArePassedOver_data();
    void brokenOrHugeFilesArePassedOver();
    void pointerOthersCouldHaveLeft_data();
    void pointerOthersCouldHaveLeft();

private:
    QString m_startFolder;
};

void TestPointerFile::init()
{
    m_startFolder = QDir::currentPath();
}

void TestPointerFile::cleanup()
{
    QDir::setCurrent(m_startFolder);
}

void TestPointerFile::lookup_data()
{
    QTest::addColumn<Holds>("working");
    QTest::addColumn<Holds>("installed");
    QTest::addColumn<std::optional<QPoint>>("read");

    const std::optional<QPoint> none;
    QTest::newRow("working folder") << Holds::Good << Holds::Nothing << std::optional(WorkingHotSpot);
    QTest::newRow("working folder before data folder") << Holds::Good << Holds::Good << std::optional(WorkingHotSpot);
    QTest::newRow("data folder") << Holds::Nothing << Holds::Good << std::optional(InstalledHotSpot);
    QTest::newRow("data folder when the working one is broken")
        << Holds::Broken << Holds::Good << std::optional(InstalledHotSpot);
    QTest::newRow("neither") << Holds::Nothing << Holds::Nothing << none;
    QTest::newRow("neither readable") << Holds::Broken << Holds::Broken << none;
#ifdef _WIN32
    QTest::newRow("data folder when the working one is a folder")
        << Holds::Folder << Holds::Good << std::optional(InstalledHotSpot);
    QTest::newRow("folders in both") << Holds::Folder << Holds::Folder << none;
#else
    QTest::newRow("data folder when the working one is a FIFO")
        << Holds::Fifo << Holds::Good << std::optional(InstalledHotSpot);
    QTest::newRow("FIFO in both") << Holds::Fifo << Holds::Fifo << none;
#endif
}

void TestPointerFile::lookup()
{
    QFETCH(Holds, working);
    QFETCH(Holds, installed);
    QFETCH(std::optional<QPoint>, read);

    // A prefix of its own, with the program in bin/ and its data where the
    // install rules put it; the working directory is somewhere else.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir rootDir(root.path());
    const QString programFolder = rootDir.filePath(QStringLiteral("moved-prefix/bin"));
    const QString dataFolder = QDir(programFolder).filePath(QString::fromLatin1(installlayout::dataFolderFromProgram));
    const QString workingFolder = rootDir.filePath(QStringLiteral("work"));
    QVERIFY(rootDir.mkpath(programFolder));
    QVERIFY(rootDir.mkpath(workingFolder));
    QVERIFY(place(workingFolder, working, WorkingHotSpot));
    QVERIFY(place(dataFolder, installed, InstalledHotSpot));
    QVERIFY(QDir::setCurrent(workingFolder));

    const std::optional<CursorPicture> picture = readFirstCursorFile(pointerFileCandidates(programFolder));
    QCOMPARE(picture.has_value(), read.has_value());
    if (picture) {
        QCOMPARE(picture->hotSpot, *read);
        QCOMPARE(picture->image.size(), QSize(32, 32));
    }
}

void TestPointerFile::relativePathIsResolvedWhenRead()
{
    // The first place is the working directory at the time of reading, not
    // at the time the list was made.
    QTemporaryDir empty;
    QTemporaryDir work;
    QVERIFY(empty.isValid() && work.isValid());
    QVERIFY(place(work.path(), Holds::Good, WorkingHotSpot));
    const QStringList candidates = pointerFileCandidates(QStringLiteral("/nonexistent/bin"));
    QCOMPARE(candidates.first(), QStringLiteral("private/Lgbarrow.cur"));
    QVERIFY(QDir::setCurrent(empty.path()));
    QVERIFY(!readFirstCursorFile(candidates));
    QVERIFY(QDir::setCurrent(work.path()));
    const std::optional<CursorPicture> picture = readFirstCursorFile(candidates);
    QVERIFY(picture);
    QCOMPARE(picture->hotSpot, WorkingHotSpot);
}

void TestPointerFile::brokenOrHugeFilesArePassedOver_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("readAs"); // empty: passed over

    QTest::newRow("256x256, as large as a pointer can be")
        << asCursor(fixtures::iconFile({square(256, 4)})) << QSize(256, 256);
    QTest::newRow("24 bits, its mask applied") << asCursor(fixtures::iconFile({square(32, 24)})) << QSize(32, 32);
    QByteArray negative = asCursor(fixtures::iconFile({square(32, 4)}));
    for (int i = 0; i < 4; ++i)
        negative[22 + 32 + i] = "\x00\x40\xFF\xFF"[i]; // biClrUsed 0xFFFF4000
    QTest::newRow("4 bits, a colour count that reads as negative") << negative << QSize();
    QTest::newRow("16x16 cut short") << asCursor(fixtures::iconFile({square(16, 4)})).chopped(10) << QSize();
    QTest::newRow("a PNG image of 2100x2100") << asCursor(fixtures::iconFile({square(2100, 0)})) << QSize();
    fixtures::IconPicture wide = square(257, 4);
    wide.directoryWidth = 0; // the width from the image's header
    QTest::newRow("257 pixels wide") << asCursor(fixtures::iconFile({wide})) << QSize();
}

// What would show memory the file never held, or what X cannot show, is
// passed over like a broken file: the next place is tried.
void TestPointerFile::brokenOrHugeFilesArePassedOver()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, readAs);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString programFolder = QDir(root.path()).filePath(QStringLiteral("bin"));
    const QString dataFolder = QDir(programFolder).filePath(QString::fromLatin1(installlayout::dataFolderFromProgram));
    QVERIFY(writeFile(QDir(root.path()).filePath(pointerFilePath()), bytes));
    QVERIFY(place(dataFolder, Holds::Good, InstalledHotSpot));
    QVERIFY(QDir::setCurrent(root.path()));

    const std::optional<CursorPicture> picture = readFirstCursorFile(pointerFileCandidates(programFolder));
    QVERIFY(picture);
    if (readAs.isEmpty()) {
        QCOMPARE(picture->hotSpot, InstalledHotSpot);
        return;
    }
    QCOMPARE(picture->hotSpot, QPoint(1, 2));
    QCOMPARE(picture->image.size(), readAs);
    // The mask's first two columns are see-through, the rest is not.
    QCOMPARE(qAlpha(picture->image.pixel(1, 5)), 0);
    QCOMPARE(qAlpha(picture->image.pixel(2, 5)), 255);
}

void TestPointerFile::pointerOthersCouldHaveLeft_data()
{
    using ownedby::Owner;
    QTest::addColumn<Owner>("workingOwner");
    QTest::addColumn<int>("workingMode");
    QTest::addColumn<Owner>("privateOwner");
    QTest::addColumn<int>("privateMode");
    QTest::addColumn<Owner>("fileOwner");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<bool>("fromWorkingFolder");

    const Owner self = Owner::ThisUser, other = Owner::AnotherUser;
    QTest::newRow("all the user's own") << self << 0755 << self << 0755 << self << 0644 << true;
    QTest::newRow("all read-only") << self << 0555 << self << 0555 << self << 0444 << true;
    // Started in a shared working folder, the user got another user's
    // 64 x 64 pointer whose hot spot lay 60 pixels from its tip.
    QTest::newRow("another user's, in a sticky folder anyone may write in")
        << self << 01777 << other << 0755 << other << 0644 << false;
    QTest::newRow("the user's own, in a sticky working folder anyone may write in")
        << self << 01777 << self << 0755 << self << 0644 << false;
    QTest::newRow("a private/ folder anyone may write in") << self << 0755 << self << 01777 << self << 0644 << false;
    QTest::newRow("a private/ folder the group may write in") << self << 0755 << self << 0775 << self << 0644 << false;
    QTest::newRow("a pointer file anyone may write") << self << 0755 << self << 0755 << self << 0666 << false;
    QTest::newRow("another user's file in the user's own folders")
        << self << 0755 << self << 0755 << other << 0644 << false;
    QTest::newRow("another user's private/ folder") << self << 0755 << other << 0755 << self << 0644 << false;
    QTest::newRow("another user's working folder") << other << 0755 << self << 0755 << self << 0644 << false;
}

// The working folder's pointer only when no other user can have put it
// there; else the installed one, as when there is none.
void TestPointerFile::pointerOthersCouldHaveLeft()
{
#ifdef _WIN32
    QSKIP("Windows folders grant rights by their access lists");
#else
    using ownedby::Owner;
    QFETCH(Owner, workingOwner);
    QFETCH(int, workingMode);
    QFETCH(Owner, privateOwner);
    QFETCH(int, privateMode);
    QFETCH(Owner, fileOwner);
    QFETCH(int, fileMode);
    QFETCH(bool, fromWorkingFolder);
    if ((workingOwner == Owner::AnotherUser || privateOwner == Owner::AnotherUser || fileOwner == Owner::AnotherUser)
        && !ownedby::canGiveAway())
        QSKIP("only root may give a file to another user; test_pointerfile runs this row as root");

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir rootDir(root.path());
    const QString programFolder = rootDir.filePath(QStringLiteral("bin"));
    const QString dataFolder = QDir(programFolder).filePath(QString::fromLatin1(installlayout::dataFolderFromProgram));
    const QString working = rootDir.filePath(QStringLiteral("shared"));
    const QString privateFolder = QDir(working).filePath(QStringLiteral("private"));
    QByteArray planted = asCursor(fixtures::iconFile({square(32, 4)}));
    planted[10] = 31; // its hot spot at (31, 31)
    planted[12] = 31;
    QVERIFY(writeFile(QDir(working).filePath(pointerFilePath()), planted));
    QVERIFY(writeFile(QDir(dataFolder).filePath(pointerFilePath()), asCursor(fixtures::iconFile({square(32, 4)}))));
    QVERIFY(ownedby::set(QDir(working).filePath(pointerFilePath()), fileOwner, mode_t(fileMode)));
    QVERIFY(ownedby::set(privateFolder, privateOwner, mode_t(privateMode)));
    QVERIFY(ownedby::set(working, workingOwner, mode_t(workingMode)));
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(working, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(privateFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    QVERIFY(QDir::setCurrent(working));

    const std::optional<CursorPicture> picture = readFirstCursorFile(pointerFileCandidates(programFolder));
    QVERIFY(picture);
    QCOMPARE(picture->hotSpot, fromWorkingFolder ? QPoint(31, 31) : QPoint(1, 2));
#endif
}

QTEST_GUILESS_MAIN(TestPointerFile)
#include "tst_pointerfile.moc"
