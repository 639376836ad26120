// Where the file dialogs start: the program's folder only for a copy run
// from its build folder that the user may write in; for every installed copy
// the pictures folder, else home.

#include "document/dialogfolder.h"
#include "installlayout.h"
#include "support/filefixtures.h"
#include "support/ownedby.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace dotwren;

// Checks the choice of start folder in layers. The first test hands dialogStartFolder() ready
// answers for the build-tree and rights questions, the next ones put isBuildTree() before real
// marker files, owners and modes, and the last joins both with the real userCanWriteIn(). Qt Test
// runs a slot once for each row of the slot named the same plus _data, so a column's name and type
// must match the QFETCH that reads it.
class TestDialogFolder : public QObject
{
    Q_OBJECT
private slots:
    void startFolder_data();
    void startFolder();
    void buildTreeMarker_data();
    void buildTreeMarker();
    void markerOthersCouldHaveLeft_data();
    void markerOthersCouldHaveLeft();
    void theBuildMarksItsOwnFolder();
    void realRights_data();
    void realRights();
};

void TestDialogFolder::startFolder_data()
{
    QTest::addColumn<bool>("fromBuildTree");
    QTest::addColumn<bool>("programWritable");
    // "made" passes a path that exists, "missing" passes the same path without creating it, and
    // "unnamed" passes an empty string. The last two must both end at home for an installed copy.
    QTest::addColumn<QString>("pictures"); // "made", "missing" or "unnamed"
    QTest::addColumn<QString>("expected"); // "program", "pictures" or "home"

    QTest::newRow("build folder") << true << true << "made"
                                  << "program";
    QTest::newRow("build folder, no pictures folder named") << true << true << "unnamed"
                                                            << "program";
    // Being a build folder is not enough: without write rights the choice falls through to the
    // pictures folder, just as for an installed copy.
    QTest::newRow("build folder the user may not write in") << true << false << "made"
                                                            << "pictures";
    // The user's own prefix (~/.local/bin) is writable, yet holds programs.
    QTest::newRow("installed in the user's own prefix") << false << true << "made"
                                                        << "pictures";
    QTest::newRow("installed in the user's own prefix, pictures folder never made") << false << true << "missing"
                                                                                    << "home";
    QTest::newRow("installed system-wide") << false << false << "made"
                                           << "pictures";
    QTest::newRow("installed system-wide, pictures folder never made") << false << false << "missing"
                                                                       << "home";
    QTest::newRow("installed, no pictures folder named") << false << false << "unnamed"
                                                         << "home";
}

void TestDialogFolder::startFolder()
{
    QFETCH(bool, fromBuildTree);
    QFETCH(bool, programWritable);
    QFETCH(QString, pictures);
    QFETCH(QString, expected);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    const QString program = dir.filePath(QStringLiteral("bin"));
    const QString home = dir.filePath(QStringLiteral("home"));
    // The path is set for "missing" too, and only "made" creates it below, so that row shows that
    // a named but absent folder is passed over.
    const QString picturesFolder = pictures == QLatin1String("unnamed") ? QString()
                                                                        : dir.filePath(QStringLiteral("home/Pictures"));
    QVERIFY(dir.mkpath(program));
    QVERIFY(dir.mkpath(home));
    if (pictures == QLatin1String("made"))
        QVERIFY(dir.mkpath(picturesFolder));

    // The callback stands in for the real rights check: it records each folder asked about and
    // gives the row's answer. Comparing with a one-entry list also means that a second question,
    // even about the same folder, fails the test.
    QStringList asked;
    const QString start = dialogStartFolder(program, fromBuildTree, picturesFolder, home, [&](const QString &folder) {
        asked.append(folder);
        return programWritable;
    });
    // Only the program's folder is judged by rights.
    QVERIFY(asked.isEmpty() || asked == QStringList{program});
    // For example, the row with fromBuildTree false, programWritable true and pictures "missing"
    // expects home: the writable program folder does not count, and home/Pictures was never
    // created.
    const QString want = expected == QLatin1String("program") ? program
        : expected == QLatin1String("pictures")               ? picturesFolder
                                                              : home;
    QCOMPARE(start, want);
}

void TestDialogFolder::buildTreeMarker_data()
{
    QTest::addColumn<QString>("marker"); // "file", "folder" or "none"
    QTest::addColumn<bool>("buildTree");
    QTest::newRow("marker beside the program") << "file" << true;
    QTest::newRow("no marker") << "none" << false;
    // The name alone must not be enough, so a directory in the marker's place has to be refused.
    QTest::newRow("a folder of the marker's name") << "folder" << false;
}

void TestDialogFolder::buildTreeMarker()
{
    QFETCH(QString, marker);
    QFETCH(bool, buildTree);
    // QTemporaryDir creates a folder that only its owner may enter on Unix, so the folder's own
    // rights do not spoil the result and the rows differ only in the marker.
    QTemporaryDir program;
    QVERIFY(program.isValid());
    const QString path = program.filePath(QString::fromLatin1(installlayout::buildTreeMarker));
    if (marker == QLatin1String("file"))
        QVERIFY(fixtures::writeBytes(path, "x"));
    else if (marker == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    QCOMPARE(isBuildTree(program.path()), buildTree);
}

// Each row gives owner and octal mode for the folder and then for the marker. True is expected
// only where both belong to the user and neither can be written by group or others; every false
// row breaks at least one of these conditions.
void TestDialogFolder::markerOthersCouldHaveLeft_data()
{
    using ownedby::Owner;
    QTest::addColumn<Owner>("folderOwner");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<Owner>("markerOwner");
    QTest::addColumn<int>("markerMode");
    QTest::addColumn<bool>("buildTree");

    QTest::newRow("the user's own, in the user's own folder")
        << Owner::ThisUser << 0755 << Owner::ThisUser << 0644 << true;
    QTest::newRow("read-only folder and marker") << Owner::ThisUser << 0555 << Owner::ThisUser << 0444 << true;
    // An unpacked copy in /tmp itself: anyone may drop a marker beside it.
    QTest::newRow("another user's, in a sticky folder anyone may write in")
        << Owner::ThisUser << 01777 << Owner::AnotherUser << 0644 << false;
    // The sticky bit in 01777 restricts who may delete or rename entries, not who may create them,
    // so the folder's mode alone rules the marker out even when the user owns it.
    QTest::newRow("the user's own, in a sticky folder anyone may write in")
        << Owner::ThisUser << 01777 << Owner::ThisUser << 0644 << false;
    QTest::newRow("the user's own, in a folder the group may write in")
        << Owner::ThisUser << 0775 << Owner::ThisUser << 0644 << false;
    QTest::newRow("a marker anyone may write") << Owner::ThisUser << 0755 << Owner::ThisUser << 0666 << false;
    QTest::newRow("another user's, in the user's own folder")
        << Owner::ThisUser << 0755 << Owner::AnotherUser << 0644 << false;
    QTest::newRow("the user's own, in another user's folder")
        << Owner::AnotherUser << 0755 << Owner::ThisUser << 0644 << false;
}

// Builds the row's folder and marker on disk, asks isBuildTree() about them, then checks that the
// answer carries through to the folder the dialogs would open in.
void TestDialogFolder::markerOthersCouldHaveLeft()
{
#ifdef _WIN32
    QSKIP("Windows folders grant rights by their access lists, and its dialogs do not look for the marker");
#else
    using ownedby::Owner;
    QFETCH(Owner, folderOwner);
    QFETCH(int, folderMode);
    QFETCH(Owner, markerOwner);
    QFETCH(int, markerMode);
    QFETCH(bool, buildTree);
    if ((folderOwner == Owner::AnotherUser || markerOwner == Owner::AnotherUser) && !ownedby::canGiveAway())
        QSKIP("only root may give a file to another user; test_dialogfolder runs this row as root");

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString program = QDir(root.path()).filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(program));
    const QString marker = QDir(program).filePath(QString::fromLatin1(installlayout::buildTreeMarker));
    // The marker has to be written before the folder gets its mode: in the 0555 row an ordinary
    // user could no longer create a file there.
    QVERIFY(fixtures::writeBytes(marker, "x"));
    QVERIFY(ownedby::set(marker, markerOwner, mode_t(markerMode)));
    QVERIFY(ownedby::set(program, folderOwner, mode_t(folderMode)));
    // Declared after root, the guard runs before root's destructor, giving the owner write access
    // again so that the folder's contents can be removed. It also runs when a failing QCOMPARE
    // returns early.
    const auto restore = qScopeGuard(
        [&] { QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });

    QCOMPARE(isBuildTree(program), buildTree);
    // Where a writable build folder starts the dialogs, a planted marker
    // leaves them in the pictures folder.
    const QString pictures = QDir(root.path()).filePath(QStringLiteral("Pictures"));
    QVERIFY(QDir().mkpath(pictures));
    // The rights callback says yes to everything, so the marker alone decides. With a folder of
    // mode 0775, isBuildTree() is false and the existing Pictures folder is expected.
    QCOMPARE(
        dialogStartFolder(program, isBuildTree(program), pictures, root.path(), [](const QString &) { return true; }),
        buildTree ? program : pictures);
#endif
}

void TestDialogFolder::theBuildMarksItsOwnFolder()
{
#ifdef _WIN32
    // QSKIP only returns from the function here; the lines below are still compiled on Windows, so
    // DOTWREN_PROGRAM_FOLDER must be defined there as a string literal as well.
    QSKIP("a Windows copy starts its dialogs beside the program wherever it lies, so its build marks nothing");
#endif
    // The program built beside this test knows its folder for a build folder;
    // the install tests see that no install carries the marker.
    const QString folder = QStringLiteral(DOTWREN_PROGRAM_FOLDER);
    if (!QFileInfo(folder).isDir())
        QSKIP("the build folder lies where this user cannot reach");
    QVERIFY(isBuildTree(folder));
}

void TestDialogFolder::realRights_data()
{
    QTest::addColumn<QFile::Permissions>("mode");
    QTest::addColumn<bool>("writable");
    // These flags add up to 0555; the writable row adds WriteOwner and so gets 0755. Neither mode
    // lets group or others write.
    const QFile::Permissions all = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::ExeOther;
    QTest::newRow("writable build folder") << (all | QFile::WriteOwner) << true;
    QTest::newRow("read-only build folder") << all << false;
}

// Uses the real rights check in place of a callback, first by itself and then as
// dialogStartFolder() receives it.
void TestDialogFolder::realRights()
{
    QFETCH(QFile::Permissions, mode);
    QFETCH(bool, writable);
#ifdef _WIN32
    if (!writable)
        QSKIP("a folder's read-only attribute keeps no one from writing in it on Windows");
#else
    // Root may write anywhere; this case also runs as an unprivileged user.
    if (!writable && geteuid() == 0)
        QSKIP("root may write in a read-only folder; test_dialogfolder_unprivileged runs this row");
#endif

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    const QString program = dir.filePath(QStringLiteral("build"));
    const QString pictures = dir.filePath(QStringLiteral("Pictures"));
    QVERIFY(dir.mkpath(program));
    QVERIFY(dir.mkpath(pictures));
    // The marker goes in while the folder is still writable, since the read-only mode set next
    // would keep an ordinary user from creating it.
    QVERIFY(fixtures::writeBytes(QDir(program).filePath(QString::fromLatin1(installlayout::buildTreeMarker)), "x"));
    QVERIFY(QFile::setPermissions(program, mode));

    QCOMPARE(userCanWriteIn(program), writable);
    // In the read-only row the marker is still there, but userCanWriteIn() refuses the folder, so
    // the result must be Pictures and not the program's folder.
    QCOMPARE(dialogStartFolder(program, isBuildTree(program), pictures, root.path(), userCanWriteIn),
             writable ? program : pictures);
    QVERIFY(QFile::setPermissions(program, mode | QFile::WriteOwner)); // so that it can be removed
}

// The guiless main creates a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDialogFolder)
#include "tst_dialogfolder.moc"
