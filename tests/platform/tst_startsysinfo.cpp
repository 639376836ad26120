#include "platform/fileprobe.h"
#include "platform/memoryregistry.h"
#include "platform/programlauncher.h"
#include "platform/sysinfo.h"
#include "support/scriptedprompts.h"

#include <QSet>
#include <QTest>

using namespace dotwren;

namespace {

class FakeFiles : public FileProbe
{
public:
    bool isRegularFile(const QString &path) const override
    {
        // Noted before the answer, so probes for missing files are recorded too.
        asked.append(path);
        return existing.contains(path);
    }
    QSet<QString> existing;
    // Mutable because the probe's method is const but must still record the call.
    mutable QStringList asked;
};

class FakeLauncher : public ProgramLauncher
{
public:
    bool start(const QString &path) override
    {
        // Records the attempt even when it fails, so expectedStarts lists attempts and not
        // successes.
        started.append(path);
        return startable.contains(path);
    }
    QSet<QString> startable;
    QStringList started;
};

// Adds the closing zero that a stored registry text usually carries.
QByteArray text(const char *s)
{
    return QByteArray(s) + '\0';
}

} // namespace

class TestStartSysInfo : public QObject
{
    Q_OBJECT
private slots:
    void startsOrTells_data();
    void startsOrTells();
};

void TestStartSysInfo::startsOrTells_data()
{
    QTest::addColumn<int>("firstType"); // 0: no first key
    QTest::addColumn<QByteArray>("firstData");
    QTest::addColumn<QByteArray>("secondData"); // empty: no second key
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("startable");
    QTest::addColumn<QStringList>("expectedStarts");
    QTest::addColumn<bool>("expectMessage");

    const QString program = QStringLiteral("C:\\Tools\\info.exe");
    const QString folderProgram = QStringLiteral("C:\\Shared\\MSInfo\\MSINFO32.EXE");

    // No file is listed as existing, yet the start succeeds: the path from the first key is used
    // without asking the probe.
    QTest::newRow("first key found and started, its file not tested")
        << 1 << text("C:\\Tools\\info.exe") << QByteArray() << QStringList() << QStringList{program}
        << QStringList{program} << false;
    QTest::newRow("first key found but start fails") << 1 << text("C:\\Tools\\info.exe") << QByteArray()
                                                     << QStringList() << QStringList() << QStringList{program} << true;
    // Both programs could start here, so a single start of the first one proves the order.
    QTest::newRow("first key wins over second")
        << 1 << text("C:\\Tools\\info.exe") << text("C:\\Shared\\MSInfo") << QStringList{folderProgram}
        << QStringList{program, folderProgram} << QStringList{program} << false;
    QTest::newRow("second key with the program in its folder")
        << 0 << QByteArray() << text("C:\\Shared\\MSInfo") << QStringList{folderProgram} << QStringList{folderProgram}
        << QStringList{folderProgram} << false;
    QTest::newRow("second key, program there but it fails to start")
        << 0 << QByteArray() << text("C:\\Shared\\MSInfo") << QStringList{folderProgram} << QStringList()
        << QStringList{folderProgram} << true;
    // The program could be started, but the probe does not find it, so no start may be tried.
    QTest::newRow("second key without the program in its folder")
        << 0 << QByteArray() << text("C:\\Shared\\MSInfo") << QStringList() << QStringList{folderProgram}
        << QStringList() << true;
    QTest::newRow("no key") << 0 << QByteArray() << QByteArray() << QStringList() << QStringList() << QStringList()
                            << true;
    // The first key counts as found although its value gives no text. An empty path is therefore
    // launched, and the usable second key is not tried.
    QTest::newRow("other value type gives an empty path")
        << 3 << QByteArray("\x01\x02", 2) << text("C:\\Shared\\MSInfo") << QStringList{folderProgram}
        << QStringList{folderProgram} << QStringList{QString()} << true;
}

void TestStartSysInfo::startsOrTells()
{
    QFETCH(int, firstType);
    QFETCH(QByteArray, firstData);
    QFETCH(QByteArray, secondData);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, startable);
    QFETCH(QStringList, expectedStarts);
    QFETCH(bool, expectMessage);

    MemoryRegistry registry;
    // The type number goes into the registry unchanged, so a row can store a value that is not
    // text. 0 leaves the key out.
    if (firstType != 0) {
        registry.setValue(reg::hkeyLocalMachine, sysinfo::programKey.toLatin1(), "PATH",
                          static_cast<std::uint32_t>(firstType), firstData);
    }
    if (!secondData.isEmpty())
        registry.setValue(reg::hkeyLocalMachine, sysinfo::folderKey.toLatin1(), "MSINFO", reg::regSz, secondData);
    FakeFiles files;
    files.existing = QSet<QString>(existing.begin(), existing.end());
    FakeLauncher launcher;
    launcher.startable = QSet<QString>(startable.begin(), startable.end());
    ScriptedPrompts prompts;

    // The function returns true exactly in the rows that expect no message.
    QCOMPARE(StartSysInfo(registry, files, launcher, prompts), !expectMessage);

    QCOMPARE(launcher.started, expectedStarts);
    // Keys must be closed on the failing paths as well.
    QCOMPARE(registry.stillOpen(), 0);
    if (expectMessage) {
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.front().text, QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません"));
        QCOMPARE(prompts.messages.front().icon, MessageIcon::None);
    } else {
        QVERIFY(prompts.messages.isEmpty());
    }
    // One probe, for the folder from the registry with the program's name added after a backslash.
    if (firstType == 0 && !secondData.isEmpty())
        QCOMPARE(files.asked, QStringList{QStringLiteral("C:\\Shared\\MSInfo\\MSINFO32.EXE")});
    // Once the first key is found the probe is not used, even if the start fails: there is no
    // falling back to the second key.
    if (firstType != 0)
        QVERIFY(files.asked.isEmpty());
}

QTEST_GUILESS_MAIN(TestStartSysInfo)
#include "tst_startsysinfo.moc"
