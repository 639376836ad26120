/*
 * Checks that readIconDirectory turns the header and entry table of an icon or cursor file into an
 * IconDirectory, and gives nothing back for bytes that are cut short or out of range. The input is
 * put together in memory: header() and entry() lay out the fields through put16() and put32(), so
 * that a test names field values rather than raw bytes. One test reads a sound icon, one a sound
 * cursor, and a table of rows covers what must be refused.
 */
#include "core/icondirectory.h"

#include <QTest>

using namespace dotwren;

namespace {

void put16(QByteArray &out, quint16 v)
{
    // Low byte first, as these files store numbers: 0x0128 goes out as 28 01.
    out.append(char(v & 0xFF)).append(char(v >> 8));
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

QByteArray header(quint16 reserved, quint16 type, quint16 count)
{
    QByteArray out;
    put16(out, reserved);
    put16(out, type);
    put16(out, count);
    return out;
}

QByteArray entry(quint8 w, quint8 h, quint8 colours, quint16 planes, quint16 bits, quint32 size, quint32 offset)
{
    QByteArray out;
    // The zero fills the fourth byte, so the 16-bit fields start at offset 4 and an entry comes to
    // 16 bytes.
    out.append(char(w)).append(char(h)).append(char(colours)).append('\0');
    put16(out, planes);
    put16(out, bits);
    put32(out, size);
    put32(out, offset);
    return out;
}

} // namespace

class TestIconDirectory : public QObject
{
    Q_OBJECT
private slots:
    void readsEveryEntry();
    void cursorKeepsItsHotSpot();
    void refuses_data();
    void refuses();
};

void TestIconDirectory::readsEveryEntry()
{
    // The offsets fit the layout: 6 bytes of header and two entries of 16 make 38, and 38 + 296 =
    // 334.
    const QByteArray bytes = header(0, 1, 2) + entry(16, 16, 16, 1, 4, 296, 38) + entry(0, 0, 0, 1, 32, 0x12345, 334)
        + QByteArray(10, 'x'); // image data, not looked at
    const std::optional<IconDirectory> d = readIconDirectory(bytes);
    QVERIFY(d);
    QCOMPARE(d->type, IconDirectory::Icon);
    QCOMPARE(d->entries.size(), 2);
    QCOMPARE(d->entries[0].width, 16);
    QCOMPARE(d->entries[0].height, 16);
    QCOMPARE(d->entries[0].colourCount, 16);
    QCOMPARE(d->entries[0].planes, 1);
    QCOMPARE(d->entries[0].bitCount, 4);
    QCOMPARE(d->entries[0].bytesInRes, 296u);
    QCOMPARE(d->entries[0].imageOffset, 38u);
    QCOMPARE(d->entries[1].width, 0); // as stored: 0 stands for 256
    QCOMPARE(d->entries[1].bitCount, 32);
    QCOMPARE(d->entries[1].bytesInRes, 0x12345u);
    QCOMPARE(d->entries[1].imageOffset, 334u);
}

void TestIconDirectory::cursorKeepsItsHotSpot()
{
    // In a cursor the two 16-bit fields that an icon uses for planes and bit count hold the hot
    // spot, x and then y.
    const QByteArray bytes = header(0, 2, 1) + entry(32, 32, 2, 13, 9, 308, 22);
    const std::optional<IconDirectory> d = readIconDirectory(bytes);
    QVERIFY(d);
    QCOMPARE(d->type, IconDirectory::Cursor);
    QCOMPARE(d->entries.first().hotSpot(), QPoint(13, 9));
}

void TestIconDirectory::refuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray one = entry(32, 32, 16, 1, 4, 744, 22);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header cut short") << header(0, 1, 1).left(5);
    QTest::newRow("reserved not 0") << header(1, 1, 1) + one;
    QTest::newRow("type 0") << header(0, 0, 1) + one;
    QTest::newRow("type 3") << header(0, 3, 1) + one;
    QTest::newRow("no entries") << header(0, 1, 0) + one;
    // One byte less than the 16 an entry takes.
    QTest::newRow("entry cut short") << header(0, 1, 1) + one.left(15);
    QTest::newRow("fewer entries than announced") << header(0, 1, 3) + one + one;
    QTest::newRow("65535 announced") << header(0, 1, 0xFFFF) + one;
}

void TestIconDirectory::refuses()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!readIconDirectory(bytes));
}

QTEST_GUILESS_MAIN(TestIconDirectory)
#include "tst_icondirectory.moc"
