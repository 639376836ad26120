/*
 * Tests how GetKeyValue turns a stored registry value into text, using a registry held in memory.
 * A row describes one stored value; the test stores it, asks for "PATH" and compares the success
 * flag and the text. It then asks the registry how the key was opened and whether it was closed
 * again.
 */
#include "platform/memoryregistry.h"
#include "platform/registry.h"

#include <QTest>

using namespace dotwren;

namespace {

const QByteArray keyPath = "SOFTWARE\\Dotwren\\Test";

// Builds the four stored bytes lowest first on any machine: 0x12AB34CD becomes CD 34 AB 12.
QByteArray dword(std::uint32_t v)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    return b;
}

// A text that the system's 8-bit encoding holds: Japanese where it can (UTF-8,
// code page 932), else accented Latin (code page 1252).
QString inSystemEncoding()
{
    // A character that the encoding cannot hold comes back changed, so the round trip shows
    // whether the Japanese text is usable.
    const QString japanese = QStringLiteral("/opt/情報");
    return QString::fromLocal8Bit(japanese.toLocal8Bit()) == japanese ? japanese : QStringLiteral("/opt/Été");
}

} // namespace

class TestGetKeyValue : public QObject
{
    Q_OBJECT
private slots:
    void readsValue_data();
    void readsValue();
    void deniedAccessCountsAsMissing();
};

void TestGetKeyValue::readsValue_data()
{
    QTest::addColumn<bool>("keyExists");
    // The name the value is stored under. The test asks for "PATH" regardless, so another name
    // here makes the value missing.
    QTest::addColumn<QByteArray>("valueName");
    QTest::addColumn<std::uint32_t>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expected");

    const QByteArray name = "PATH";
    // 17 characters and the zero. The length is given because a plain C string would end before
    // the zero.
    QTest::newRow("text with trailing zero") << true << name << reg::regSz << QByteArray("C:\\Tools\\info.exe\0", 18)
                                             << true << QStringLiteral("C:\\Tools\\info.exe");
    QTest::newRow("text without trailing zero keeps every byte")
        << true << name << reg::regSz << QByteArray("/usr/bin/info") << true << QStringLiteral("/usr/bin/info");
    QTest::newRow("only one trailing zero is dropped")
        << true << name << reg::regSz << QByteArray("ab\0\0", 4) << true << QString::fromLatin1("ab\0", 3);
    QTest::newRow("empty text") << true << name << reg::regSz << QByteArray() << true << QString();
    QTest::newRow("text in the system encoding")
        << true << name << reg::regSz << (inSystemEncoding().toLocal8Bit() + '\0') << true << inSystemEncoding();
    QTest::newRow("number, last byte first")
        << true << name << reg::regDword << dword(0x12AB34CD) << true << QStringLiteral("&h12AB34CD");
    // The highest byte is dropped when it is zero, yet the next one keeps its two digits: 00 00 FF
    // 10 gives 00FF10.
    QTest::newRow("number with a zero top byte loses it")
        << true << name << reg::regDword << dword(0x0000FF10) << true << QStringLiteral("&h00FF10");
    // Counts as found although no text is made, so the caller's "before" survives.
    QTest::newRow("other type leaves the text as it was")
        << true << name << std::uint32_t{3} << QByteArray("\x01\x02", 2) << true << QStringLiteral("before");
    QTest::newRow("1024 bytes with the zero fit")
        << true << name << reg::regSz << (QByteArray(1023, 'x') + '\0') << true << QString(1023, u'x');
    QTest::newRow("1024 bytes without a zero fit")
        << true << name << reg::regSz << QByteArray(1024, 'y') << true << QString(1024, u'y');
    // 1024 letters and the zero are 1025 bytes, one over the limit; the text comes back empty.
    QTest::newRow("over 1024 bytes fails")
        << true << name << reg::regSz << (QByteArray(1024, 'x') + '\0') << false << QString();
    QTest::newRow("missing value") << true << QByteArray("OTHER") << reg::regSz << QByteArray("x") << false
                                   << QString();
    QTest::newRow("missing key") << false << name << reg::regSz << QByteArray("x") << false << QString();
}

void TestGetKeyValue::readsValue()
{
    QFETCH(bool, keyExists);
    QFETCH(QByteArray, valueName);
    QFETCH(std::uint32_t, type);
    QFETCH(QByteArray, data);
    QFETCH(bool, found);
    QFETCH(QString, expected);

    MemoryRegistry registry;
    if (keyExists)
        registry.setValue(reg::hkeyLocalMachine, keyPath, valueName, type, data);

    // Not empty at the start, so that clearing the text on failure can be told from leaving it
    // alone.
    QString value = QStringLiteral("before");
    QCOMPARE(GetKeyValue(registry, reg::hkeyLocalMachine, QString::fromLatin1(keyPath), QStringLiteral("PATH"), value),
             found);
    QCOMPARE(value, expected);
    QCOMPARE(registry.lastOptions(), 0u);
    QCOMPARE(registry.lastAccess(), 0x2003Fu);
    // An existing key is opened once, even in the rows where reading its value fails.
    QCOMPARE(registry.openedCount(), keyExists ? 1 : 0);
    QCOMPARE(registry.stillOpen(), 0);
}

// The key and its value exist, but the key grants fewer rights than GetKeyValue asks for. The
// result is the same as for a missing key: false and an empty text.
void TestGetKeyValue::deniedAccessCountsAsMissing()
{
    MemoryRegistry registry;
    registry.setValue(reg::hkeyLocalMachine, keyPath, "PATH", reg::regSz, QByteArray("x\0", 2));
    registry.restrictAccess(reg::hkeyLocalMachine, keyPath, reg::keyQueryValue | reg::readControl);

    QString value = QStringLiteral("before");
    QVERIFY(!GetKeyValue(registry, reg::hkeyLocalMachine, QString::fromLatin1(keyPath), QStringLiteral("PATH"), value));
    QVERIFY(value.isEmpty());
    QCOMPARE(registry.stillOpen(), 0);

    // Nothing was stored under this root, so the same path must not be found here.
    QString other;
    QVERIFY(!GetKeyValue(registry, reg::hkeyCurrentUser, QString::fromLatin1(keyPath), QStringLiteral("PATH"), other));
}

QTEST_GUILESS_MAIN(TestGetKeyValue)
#include "tst_getkeyvalue.moc"
