// Where the file dialogs start: the program's folder when the user may write
// there, else the pictures folder, else home.

#include "files/dialogfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace dotwren;

// Checks the choice of folder in two ways. startFolder replaces the rights check with a lambda, so
// each combination can be tried whatever the account may do; realRights passes userCanWriteIn and
// works on folders with real permissions.
class TestDialogFolder : public QObject
{
    Q_OBJECT
private slots:
    void startFolder_data();
    void startFolder();
    void realRights_data();
    void realRights();
};

// Qt Test calls this first and then runs startFolder once for each row. The two writable rows
// expect the program's folder whether or not a pictures folder is available.
void TestDialogFolder::startFolder_data()
{
    QTest::addColumn<bool>("programWritable");
    QTest::addColumn<QString>("pictures"); // "made", "missing" or "unnamed"
    QTest::addColumn<QString>("expected"); // "program", "pictures" or "home"

    QTest::newRow("build or portable copy") << true << "made"
                                            << "program";
    QTest::newRow("writable, without pictures folder") << true << "unnamed"
                                                       << "program";
    QTest::newRow("installed copy") << false << "made"
                                    << "pictures";
    // Here the path is passed but nothing exists at it, so the choice must depend on the folder's
    // existence and not just on a non-empty name.
    QTest::newRow("installed, pictures folder never made") << false << "missing"
                                                           << "home";
    QTest::newRow("installed, no pictures folder named") << false << "unnamed"
                                                         << "home";
}

void TestDialogFolder::startFolder()
{
    QFETCH(bool, programWritable);
    QFETCH(QString, pictures);
    QFETCH(QString, expected);

    // A fresh tree for each row keeps a Pictures folder made by one row from being found by the
    // next.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    const QString program = dir.filePath(QStringLiteral("bin"));
    const QString home = dir.filePath(QStringLiteral("home"));
    // The unnamed case passes a null string; the missing case passes a path that is left uncreated
    // below.
    const QString picturesFolder = pictures == QLatin1String("unnamed") ? QString()
                                                                        : dir.filePath(QStringLiteral("home/Pictures"));
    QVERIFY(dir.mkpath(program));
    QVERIFY(dir.mkpath(home));
    if (pictures == QLatin1String("made"))
        QVERIFY(dir.mkpath(picturesFolder));

    QStringList asked;
    // The lambda records each folder it is asked about and gives the row's answer, so the test
    // sees both the result and how it was reached.
    const QString start = dialogStartFolder(program, picturesFolder, home, [&](const QString &folder) {
        asked.append(folder);
        return programWritable;
    });
    // The exact list also requires a single call, even when the answer is no.
    QCOMPARE(asked, QStringList{program}); // only the program's folder is judged by rights
    const QString want = expected == QLatin1String("program") ? program
        : expected == QLatin1String("pictures")               ? picturesFolder
                                                              : home;
    QCOMPARE(start, want);
}

void TestDialogFolder::realRights_data()
{
    QTest::addColumn<QFile::Permissions>("mode");
    QTest::addColumn<bool>("writable");
    // Owner, group and others may read and enter. The rows differ only in the owner's write bit,
    // which decides for the account that created the folder.
    const QFile::Permissions all = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::ExeOther;
    QTest::newRow("writable folder") << (all | QFile::WriteOwner) << true;
    QTest::newRow("read-only folder") << all << false;
}

void TestDialogFolder::realRights()
{
    QFETCH(QFile::Permissions, mode);
    QFETCH(bool, writable);
    // Root may write anywhere; this case also runs as an unprivileged user.
    if (!writable && geteuid() == 0)
        QSKIP("root may write in a read-only folder; test_dialogfolder_unprivileged runs this row");

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    const QString program = dir.filePath(QStringLiteral("bin"));
    const QString pictures = dir.filePath(QStringLiteral("Pictures"));
    QVERIFY(dir.mkpath(program));
    QVERIFY(dir.mkpath(pictures));
    // Rights are set explicitly after creation, so the umask has no influence on the row.
    QVERIFY(QFile::setPermissions(program, mode));

    // The check is tested alone first, so a wrong answer from it is reported apart from a wrong
    // choice of folder.
    QCOMPARE(userCanWriteIn(program), writable);
    // The pictures folder exists in both rows, so a read-only program folder must lead there and
    // not on to the root path given as home.
    QCOMPARE(dialogStartFolder(program, pictures, root.path(), userCanWriteIn), writable ? program : pictures);
    // For the writable row this changes nothing, as the mode already holds that bit.
    QVERIFY(QFile::setPermissions(program, mode | QFile::WriteOwner)); // so that it can be removed
}

// Starts a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestDialogFolder)
#include "tst_dialogfolder.moc"
