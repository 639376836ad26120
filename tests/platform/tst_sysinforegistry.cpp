// The registry as this desktop offers it: a stand-in that names a system
// information program installed here.
#include "platform/registry.h"
#include "platform/sysinfo.h"
#include "platform/sysinforegistry.h"
#include "platform/systemregistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace dotwren;

namespace {

// Permissions are set last and replace those from creation, so whether the file can be executed
// depends on the argument alone.
void makeProgram(const QString &path, QFile::Permissions permissions)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    QVERIFY(f.setPermissions(permissions));
}

} // namespace

class TestSysInfoRegistry : public QObject
{
    Q_OBJECT
private slots:
    void standInNamesInstalledProgram();
    void standInFindsNothingWithoutProgram();
    void standInServesAsTheSystemRegistry();
};

// Three candidates lie in the folder, and the readable but not executable one must be skipped. Of
// the two that remain, "kinfocenter" must win over "gnome-system-monitor", which an alphabetical
// search would meet first.
void TestSysInfoRegistry::standInNamesInstalledProgram()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    makeProgram(dir.filePath("hardinfo"), QFile::ReadOwner); // not executable: passed over
    makeProgram(dir.filePath("kinfocenter"), QFile::ReadOwner | QFile::ExeOwner);
    makeProgram(dir.filePath("gnome-system-monitor"), QFile::ReadOwner | QFile::ExeOwner);

    SysInfoRegistry registry({dir.path()});
    QString path;
    QVERIFY(GetKeyValue(registry, reg::hkeyLocalMachine, sysinfo::programKey, sysinfo::programValue, path));
    QCOMPARE(path, dir.filePath("kinfocenter"));

    // The text set beforehand shows that a failed look-up empties the output instead of leaving it
    // untouched.
    QString folder = QStringLiteral("before");
    QVERIFY(!GetKeyValue(registry, reg::hkeyLocalMachine, sysinfo::folderKey, sysinfo::folderValue, folder));
    QVERIFY(folder.isEmpty());
    QString otherValue;
    QVERIFY(!GetKeyValue(registry, reg::hkeyLocalMachine, sysinfo::programKey, QStringLiteral("OTHER"), otherValue));
}

// One registry object serves both look-ups, so an answer remembered from construction or from the
// first call would fail the second half.
void TestSysInfoRegistry::standInFindsNothingWithoutProgram()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SysInfoRegistry registry({dir.path()});
    QString path = QStringLiteral("before");
    QVERIFY(!GetKeyValue(registry, reg::hkeyLocalMachine, sysinfo::programKey, sysinfo::programValue, path));
    QVERIFY(path.isEmpty());

    // Installed later: found on the next look-up.
    makeProgram(dir.filePath("hardinfo"), QFile::ReadOwner | QFile::ExeOwner);
    QVERIFY(GetKeyValue(registry, reg::hkeyLocalMachine, sysinfo::programKey, sysinfo::programValue, path));
    QCOMPARE(path, dir.filePath("hardinfo"));
}

void TestSysInfoRegistry::standInServesAsTheSystemRegistry()
{
    // The temporary owner lives until the end of the full expression, so the cast pointer is valid
    // while it is tested for null; it must not be kept beyond that.
    QVERIFY(dynamic_cast<SysInfoRegistry *>(makeSystemRegistry().get()));
}

QTEST_GUILESS_MAIN(TestSysInfoRegistry)
#include "tst_sysinforegistry.moc"
