// The file probe, the program launcher and the link opener on Windows, against
// the system itself: attributes set with SetFileAttributesW, programs that
// leave a note when they start, and an address scheme registered for the test.
#include <windows.h>

#include "platform/fileprobe.h"
#include "platform/linkopener.h"
#include "platform/programlauncher.h"
#include "support/startnotes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace dotwren;

namespace {

std::wstring wide(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// Creates or truncates the file and gives it two bytes of content. The attributes come after the
// close, because a file already marked read-only could not be opened for writing. False means that
// the open or the attribute call failed.
bool makeFile(const QString &path, DWORD attributes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("MZ");
    file.close();
    // Zero leaves the attributes that the file got on creation.
    return attributes == 0 || SetFileAttributesW(wide(path).c_str(), attributes);
}

// True only for a normal exit with code 0 within 30 seconds. The time-out is tested first, since
// exit status and code mean something only once the process has finished.
bool reg(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("reg.exe"), arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// An address scheme of the test's own, opened by the note-leaving program.
const QString scheme = QStringLiteral("dotwren-test");
// Built from the constant above it, which must stay first: within one file, such objects are
// initialised in the order of their definitions.
const QString schemeKey = QStringLiteral("HKCR\\") + scheme;

} // namespace

class TestWindowsServices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void localFileProbe_data();
    void localFileProbe();
    void detachedLauncher_data();
    void detachedLauncher();
    void desktopLinkOpener_data();
    void desktopLinkOpener();

private:
    // Lasts as long as the test object, because the registered command points at a program inside
    // it for the whole run.
    QTemporaryDir m_folder;
    // Native path of the scheme's program. It goes into the registered command and is compared
    // with the reported command line, so both need the same spelling.
    QString m_opener;
};

void TestWindowsServices::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_opener = QDir::toNativeSeparators(m_folder.filePath(QStringLiteral("opener/open.exe")));
    QVERIFY(startnotes::place(m_opener));
    QVERIFY(reg({QStringLiteral("add"), schemeKey, QStringLiteral("/ve"), QStringLiteral("/d"),
                 QStringLiteral("URL:Dotwren test"), QStringLiteral("/f")}));
    // Windows takes a key under HKCR for an address scheme when it has a value of this name.
    QVERIFY(reg({QStringLiteral("add"), schemeKey, QStringLiteral("/v"), QStringLiteral("URL Protocol"),
                 QStringLiteral("/d"), QString(), QStringLiteral("/f")}));
    // The stored command is the quoted program path followed by "%1" in quotes; the shell puts the
    // address in place of %1.
    QVERIFY(reg({QStringLiteral("add"), schemeKey + QStringLiteral("\\shell\\open\\command"), QStringLiteral("/ve"),
                 QStringLiteral("/d"), u'"' + m_opener + QStringLiteral("\" \"%1\""), QStringLiteral("/f")}));
}

// The result is ignored, since this also runs after a failed set-up, when there may be no key to
// delete. Deleting the key takes its subkeys along.
void TestWindowsServices::cleanupTestCase()
{
    reg({QStringLiteral("delete"), schemeKey, QStringLiteral("/f")});
}

// The hidden and system rows name files that do exist, so a probe that tested for existence alone
// would fail them.
void TestWindowsServices::localFileProbe_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("regular");

    QTest::newRow("file") << QStringLiteral("MSINFO32.EXE") << true;
    QTest::newRow("name with spaces and Japanese") << QStringLiteral("情報 ツール.exe") << true;
    QTest::newRow("file in forward-slash form") << QStringLiteral("sub/plain.exe") << true;
    QTest::newRow("read-only file") << QStringLiteral("readonly.exe") << true;
    QTest::newRow("folder") << QStringLiteral("folder") << false;
    QTest::newRow("hidden file") << QStringLiteral("hidden.exe") << false;
    QTest::newRow("system file") << QStringLiteral("system.exe") << false;
    QTest::newRow("missing") << QStringLiteral("missing.exe") << false;
    QTest::newRow("empty path") << QString() << false;
}

// Each row builds the same set of files in a folder of its own; just the path handed to the probe
// differs.
void TestWindowsServices::localFileProbe()
{
    QFETCH(QString, name);
    QFETCH(bool, regular);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    QVERIFY(makeFile(dir.filePath(QStringLiteral("MSINFO32.EXE")), 0));
    QVERIFY(makeFile(dir.filePath(QStringLiteral("情報 ツール.exe")), 0));
    QVERIFY(makeFile(dir.filePath(QStringLiteral("sub/plain.exe")), 0));
    QVERIFY(makeFile(dir.filePath(QStringLiteral("readonly.exe")), FILE_ATTRIBUTE_READONLY));
    QVERIFY(makeFile(dir.filePath(QStringLiteral("hidden.exe")), FILE_ATTRIBUTE_HIDDEN));
    QVERIFY(makeFile(dir.filePath(QStringLiteral("system.exe")), FILE_ATTRIBUTE_SYSTEM));

    // An empty name must stay an empty path: joined to the folder, it would name the folder itself
    // and test something else.
    const QString path = name.isEmpty() ? QString() : dir.filePath(name);
    QCOMPARE(LocalFileProbe().isRegularFile(path), regular);

    // A read-only file would outlive the folder otherwise.
    SetFileAttributesW(wide(dir.filePath(QStringLiteral("readonly.exe"))).c_str(), FILE_ATTRIBUTE_NORMAL);
}

void TestWindowsServices::detachedLauncher_data()
{
    QTest::addColumn<QString>("name"); // relative to the test's folder; a copy of the program lies at each "*.exe"
    QTest::addColumn<bool>("started");

    QTest::newRow("program") << QStringLiteral("info.exe") << true;
    QTest::newRow("program in a folder with spaces and Japanese")
        << QStringLiteral("システム 情報/MSINFO32.EXE") << true;
    // The command line would find "Program.exe" first if the path went unquoted.
    QTest::newRow("path whose first word names another program") << QStringLiteral("Program Files/info.exe") << true;
    QTest::newRow("empty path") << QString() << false;
    QTest::newRow("missing program") << QStringLiteral("nothing/here.exe") << false;
    QTest::newRow("folder") << QStringLiteral("システム 情報") << false;
    QTest::newRow("file that is no program") << QStringLiteral("notes.txt") << false;
}

void TestWindowsServices::detachedLauncher()
{
    QFETCH(QString, name);
    QFETCH(bool, started);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The names are decoded as UTF-8, so that the Japanese one matches the name in the test's
    // rows.
    for (const char *program : {"info.exe", "システム 情報/MSINFO32.EXE", "Program Files/info.exe", "Program.exe"})
        QVERIFY(startnotes::place(dir.filePath(QString::fromUtf8(program))));
    QVERIFY(makeFile(dir.filePath(QStringLiteral("notes.txt")), 0));

    // Converted once, because this same string is started, waited for and compared with the
    // command line that the program saw.
    const QString path = name.isEmpty() ? QString() : QDir::toNativeSeparators(dir.filePath(name));
    QCOMPARE(DetachedLauncher().start(path), started);
    if (started) {
        const std::optional<QString> commandLine = startnotes::waitForStart(path);
        QVERIFY2(commandLine, "the program did not start");
        // The program must see its whole path in quotes and no further argument.
        QCOMPARE(*commandLine, u'"' + path + u'"');
    }
    // Checked in each row, though aimed at "Program Files/info.exe": unquoted, that path would be
    // cut at the space and tried as "Program.exe". After a successful start the expected program
    // has already reported, so 200 ms is enough; otherwise the wait is a full second, to catch a
    // late start.
    QVERIFY(!startnotes::waitForStart(dir.filePath(QStringLiteral("Program.exe")), started ? 200 : 1000));
}

void TestWindowsServices::desktopLinkOpener_data()
{
    QTest::addColumn<QString>("address");

    // The "?", "=" and "&" must reach the program unescaped and in one piece.
    QTest::newRow("address") << scheme + QStringLiteral(":home/page?x=1&y=2");
    // Through the ANSI call: characters of the system's code page arrive as they were.
    QTest::newRow("address in the ANSI code page")
        << scheme + (GetACP() == 932 ? QStringLiteral(":ホーム") : QStringLiteral(":café"));
}

void TestWindowsServices::desktopLinkOpener()
{
    QFETCH(QString, address);

    // Both rows share one program, so a note from the row before could be taken for this row's
    // start. On the first row there is nothing to remove, and the result is ignored.
    QFile::remove(m_opener + QStringLiteral(".started"));
    DesktopLinkOpener().open(address);
    const std::optional<QString> commandLine = startnotes::waitForStart(m_opener);
    QVERIFY2(commandLine, "the shell did not start the scheme's program");
    // For the first row this expects the quoted program path, a space and
    // "dotwren-test:home/page?x=1&y=2" in quotes, which is the registered command with %1 filled
    // in.
    QCOMPARE(*commandLine, u'"' + m_opener + QStringLiteral("\" \"") + address + u'"');
}

// Runs with a QCoreApplication only, so the launcher and the link opener have to work without a
// GUI application object.
QTEST_GUILESS_MAIN(TestWindowsServices)
#include "tst_windowsservices.moc"
