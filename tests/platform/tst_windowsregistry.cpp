// The registry of Windows itself: values written by the system's own reg.exe
// (or, where it cannot, by the system call), read back through
// WindowsRegistry, and the system information program that they name started
// for real.

// First, so that a name of ours that one of its macros spells breaks the build.
#include <windows.h>

#include "platform/fileprobe.h"
#include "platform/programlauncher.h"
#include "platform/registry.h"
#include "platform/sysinfo.h"
#include "platform/systemregistry.h"
#include "platform/windowsregistry.h"
#include "support/scriptedprompts.h"
#include "support/startnotes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace dotwren;

namespace {

const QString machine = QStringLiteral("HKLM\\");
// A key that no Windows has.
const QString absentKey = QStringLiteral("SOFTWARE\\Dotwren\\No such key");

// Runs the system's reg.exe; true when it says it did what it was asked.
bool reg(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("reg.exe"), arguments);
    if (!process.waitForFinished(30000)) {
        qWarning() << "reg.exe" << arguments << "did not finish";
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "reg.exe" << arguments << "failed:" << process.readAllStandardError();
        return false;
    }
    return true;
}

bool removeValue(const QString &key, const QString &name)
{
    HKEY opened = nullptr;
    const std::wstring path = key.toStdWString();
    const LONG result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, &opened);
    if (result == ERROR_FILE_NOT_FOUND)
        return true;
    if (result != ERROR_SUCCESS)
        return false;
    const std::wstring value = name.toStdWString();
    const LONG removed = RegDeleteValueW(opened, value.c_str());
    RegCloseKey(opened);
    return removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND;
}

bool addText(const QString &key, const QString &name, const QString &text)
{
    return reg({QStringLiteral("add"), machine + key, QStringLiteral("/v"), name, QStringLiteral("/t"),
                QStringLiteral("REG_SZ"), QStringLiteral("/d"), text, QStringLiteral("/f")});
}

bool addNumber(const QString &key, const QString &name, std::uint32_t number)
{
    return reg({QStringLiteral("add"), machine + key, QStringLiteral("/v"), name, QStringLiteral("/t"),
                QStringLiteral("REG_DWORD"), QStringLiteral("/d"), QStringLiteral("0x%1").arg(number, 0, 16),
                QStringLiteral("/f")});
}

// reg add (and reg import) always store a text with its terminating zero;
// the system call stores the characters it is given.
bool addTextWithoutZero(const QString &key, const QString &name, const QString &text)
{
    HKEY opened = nullptr;
    const std::wstring path = key.toStdWString();
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr)
        != ERROR_SUCCESS) {
        return false;
    }
    const std::wstring value = name.toStdWString();
    // The system counts a zero that follows the given characters in memory as
    // the text's own, so something else must follow them.
    const std::wstring data = text.toStdWString() + L'!';
    const LONG result = RegSetValueExW(opened, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(data.data()),
                                       DWORD(text.size() * sizeof(wchar_t)));
    RegCloseKey(opened);
    return result == ERROR_SUCCESS;
}

enum class Kind { Text, TextWithoutZero, Number, Nothing };

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestWindowsRegistry : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rootsAreTheSystems();
    void readsValue_data();
    void readsValue();
    void reportsTheSystemsErrors();
    void startsSysInfo_data();
    void startsSysInfo();

private:
    void removeOurValues();
    std::optional<QTemporaryDir> m_folder; // one for each row
};

void TestWindowsRegistry::removeOurValues()
{
    QVERIFY(removeValue(sysinfo::programKey, sysinfo::programValue));
    QVERIFY(removeValue(sysinfo::folderKey, sysinfo::folderValue));
}

void TestWindowsRegistry::init()
{
    m_folder.emplace();
    QVERIFY(m_folder->isValid());
    removeOurValues();
}

void TestWindowsRegistry::cleanup()
{
    removeOurValues();
    m_folder.reset();
}

void TestWindowsRegistry::rootsAreTheSystems()
{
    QCOMPARE(reg::hkeyLocalMachine, reinterpret_cast<RegKey>(HKEY_LOCAL_MACHINE));
    QCOMPARE(reg::hkeyCurrentUser, reinterpret_cast<RegKey>(HKEY_CURRENT_USER));
    QCOMPARE(reg::getKeyValueAccess,
             std::uint32_t(KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY
                           | KEY_CREATE_LINK | READ_CONTROL));
    QCOMPARE(reg::regSz, std::uint32_t(REG_SZ));
    QCOMPARE(reg::regDword, std::uint32_t(REG_DWORD));
    QCOMPARE(reg::errorMoreData, long(ERROR_MORE_DATA));
    QCOMPARE(reg::errorFileNotFound, long(ERROR_FILE_NOT_FOUND));
    // The About window reads the real registry here.
    QVERIFY(dynamic_cast<WindowsRegistry *>(makeSystemRegistry().get()));
}

void TestWindowsRegistry::readsValue_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("asked"); // the value asked for
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expected");

    const QString first = sysinfo::programKey;
    const QString second = sysinfo::folderKey;
    const QString path = sysinfo::programValue;
    const QString folder = sysinfo::folderValue;
    const QString program = QStringLiteral("C:\\Program Files\\Info\\info.exe");

    QTest::newRow("first key, text with its zero") << first << path << Kind::Text << program << path << true << program;
    QTest::newRow("first key, text without its zero keeps every character")
        << first << path << Kind::TextWithoutZero << program << path << true << program;
    QTest::newRow("second key, text with its zero")
        << second << folder << Kind::Text << QStringLiteral("C:\\Shared\\MSInfo") << folder << true
        << QStringLiteral("C:\\Shared\\MSInfo");
    QTest::newRow("second key, text without its zero")
        << second << folder << Kind::TextWithoutZero << QStringLiteral("C:\\Shared\\MSInfo") << folder << true
        << QStringLiteral("C:\\Shared\\MSInfo");
    // Passes through the ANSI code page both ways: code page 932 where Wine
    // is started with a Japanese locale, 1252 under a C locale.
    const QString native = GetACP() == 932 ? QStringLiteral("C:\\ツール\\情報.exe")
                                           : QStringLiteral("C:\\Outil\\Été.exe");
    QTest::newRow("text in the ANSI code page") << first << path << Kind::Text << native << path << true << native;
    QTest::newRow("number, last byte first")
        << first << path << Kind::Number << QStringLiteral("12AB34CD") << path << true << QStringLiteral("&h12AB34CD");
    QTest::newRow("number with a zero top byte loses it")
        << first << path << Kind::Number << QStringLiteral("FF10") << path << true << QStringLiteral("&h00FF10");
    QTest::newRow("1023 characters and the zero fill the 1024 bytes")
        << first << path << Kind::Text << QString(1023, u'x') << path << true << QString(1023, u'x');
    QTest::newRow("1024 characters and the zero do not fit")
        << first << path << Kind::Text << QString(1024, u'x') << path << false << QString();
    QTest::newRow("1024 characters without the zero fit")
        << first << path << Kind::TextWithoutZero << QString(1024, u'y') << path << true << QString(1024, u'y');
    QTest::newRow("missing value") << first << path << Kind::Text << program << QStringLiteral("OTHER") << false
                                   << QString();
    QTest::newRow("missing key") << absentKey << path << Kind::Nothing << QString() << path << false << QString();
}

void TestWindowsRegistry::readsValue()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(Kind, kind);
    QFETCH(QString, stored);
    QFETCH(QString, asked);
    QFETCH(bool, found);
    QFETCH(QString, expected);

    switch (kind) {
    case Kind::Text: QVERIFY(addText(key, name, stored)); break;
    case Kind::TextWithoutZero: QVERIFY(addTextWithoutZero(key, name, stored)); break;
    case Kind::Number: QVERIFY(addNumber(key, name, stored.toUInt(nullptr, 16))); break;
    case Kind::Nothing: break;
    }

    WindowsRegistry registry;
    QString value = QStringLiteral("before");
    QCOMPARE(GetKeyValue(registry, reg::hkeyLocalMachine, key, asked, value), found);
    QCOMPARE(value, expected);
}

void TestWindowsRegistry::reportsTheSystemsErrors()
{
    QVERIFY(addText(sysinfo::programKey, sysinfo::programValue, QStringLiteral("C:\\info.exe")));
    WindowsRegistry registry;

    RegKey key = 0;
    QCOMPARE(registry.openKey(reg::hkeyLocalMachine, absentKey.toLocal8Bit(), 0, reg::getKeyValueAccess, key),
             reg::errorFileNotFound);
    QCOMPARE(registry.openKey(reg::hkeyLocalMachine, sysinfo::programKey.toLocal8Bit(), 0, reg::getKeyValueAccess, key),
             reg::errorSuccess);
    QVERIFY(key != 0);

    // Too small a buffer: at least the size it would need, with the zero (the
    // ANSI call may count the text as the registry holds it, in UTF-16).
    char data[4] = {};
    std::uint32_t type = 0;
    std::uint32_t size = sizeof data;
    QCOMPARE(registry.queryValue(key, "PATH", type, data, size), reg::errorMoreData);
    QCOMPARE(type, reg::regSz);
    QVERIFY2(size >= 12, QByteArray::number(size).constData());

    size = sizeof data;
    QCOMPARE(registry.queryValue(key, "OTHER", type, data, size), reg::errorFileNotFound);
    QCOMPARE(registry.closeKey(key), reg::errorSuccess);
}

void TestWindowsRegistry::startsSysInfo_data()
{
    QTest::addColumn<QString>("first");         // "PATH" of the first key; empty: none
    QTest::addColumn<QString>("second");        // "MSINFO" of the second key; empty: none
    QTest::addColumn<QString>("placed");        // where a startable program lies; empty: nowhere
    QTest::addColumn<bool>("hidden");           // the program is a hidden file
    QTest::addColumn<QString>("expectedStart"); // the program that starts; empty: none, a message instead

    // Relative to the test's folder. The path passes through the ANSI call, so
    // it holds characters of the system's code page.
    const QString named = GetACP() == 932 ? QStringLiteral("Info Tools\\情報 ツール.exe")
                                          : QStringLiteral("Info Tools\\Outil d'été.exe");
    const QString shared = QStringLiteral("Shared");
    const QString sharedProgram = QStringLiteral("Shared\\MSINFO32.EXE");

    QTest::newRow("program named by the first key") << named << QString() << named << false << named;
    QTest::newRow("first key names a missing program: the second is not tried")
        << named << shared << sharedProgram << false << QString();
    QTest::newRow("program in the folder of the second key")
        << QString() << shared << sharedProgram << false << sharedProgram;
    QTest::newRow("hidden program in that folder does not count")
        << QString() << shared << sharedProgram << true << QString();
    QTest::newRow("folder of the second key without the program")
        << QString() << shared << QString() << false << QString();
    QTest::newRow("nothing registered") << QString() << QString() << sharedProgram << false << QString();
}

void TestWindowsRegistry::startsSysInfo()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, placed);
    QFETCH(bool, hidden);
    QFETCH(QString, expectedStart);

    const QString base = QDir::toNativeSeparators(m_folder->path()) + u'\\';
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("Shared")));
    if (!placed.isEmpty()) {
        QVERIFY(startnotes::place(base + placed));
        if (hidden) {
            const std::wstring file = (base + placed).toStdWString();
            QVERIFY(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN));
        }
    }
    if (!first.isEmpty())
        QVERIFY(addText(sysinfo::programKey, sysinfo::programValue, base + first));
    if (!second.isEmpty())
        QVERIFY(addText(sysinfo::folderKey, sysinfo::folderValue, base + second));

    const std::unique_ptr<Registry> registry = makeSystemRegistry();
    LocalFileProbe files;
    DetachedLauncher launcher;
    ScriptedPrompts prompts;
    const bool started = StartSysInfo(*registry, files, launcher, prompts);

    if (expectedStart.isEmpty()) {
        QVERIFY(!started);
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.front().text, sysinfo::unavailableMessage);
        if (!placed.isEmpty())
            QVERIFY(!startnotes::waitForStart(base + placed, 1000));
    } else {
        QVERIFY(started);
        QVERIFY(prompts.messages.isEmpty());
        const std::optional<QString> commandLine = startnotes::waitForStart(base + expectedStart);
        QVERIFY2(commandLine, "the program did not start");
        QCOMPARE(*commandLine, u'"' + base + expectedStart + u'"');
    }
}

QTEST_GUILESS_MAIN(TestWindowsRegistry)
#include "tst_windowsregistry.moc"
