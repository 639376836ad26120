// The header parsers of the loader, on bytes: what each reads from a file
// before anything is decoded.

#include "formats/bitmap.h"
#include "formats/icon.h"
#include "formats/jpeg.h"
#include "storage/loadreasons.h"
#include "support/filefixtures.h"

#include <QTest>

#include <algorithm>
#include <climits>

using namespace dotwren;
using namespace fixtures;

namespace {

QByteArray withU32(QByteArray bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

QByteArray segment(uchar marker, const QByteArray &payload)
{
    const int length = int(payload.size()) + 2;
    return QByteArray(1, char(0xFF)) + char(marker) + char(length >> 8) + char(length & 0xFF) + payload;
}

// A file whose size was taken before it shrank to `holds` bytes, or that
// fails to read past them.
class ShrunkSource final : public ByteSource
{
public:
    ShrunkSource(QByteArray bytes, qint64 holds, bool fails)
        : m_bytes(std::move(bytes))
        , m_holds(holds)
        , m_fails(fails)
    {
    }
    qint64 size() const override { return m_bytes.size(); }
    std::optional<qint64> readAt(qint64 offset, char *out, qint64 length, QString &reason) const override
    {
        if (m_fails && offset + length > m_holds) {
            reason = QStringLiteral("read failed");
            return std::nullopt;
        }
        return ByteArraySource(QByteArrayView(m_bytes).first(m_holds)).readAt(offset, out, length, reason);
    }

private:
    QByteArray m_bytes;
    qint64 m_holds;
    bool m_fails;
};

// Bytes that come a few at a time, as a reader asks for them, so a walk
// over them must carry its place from one piece to the next.
class TrickleSource final : public ByteSource
{
public:
    TrickleSource(QByteArrayView bytes, qint64 piece)
        : m_bytes(bytes)
        , m_piece(piece)
    {
    }
    qint64 size() const override { return m_bytes.size(); }
    std::optional<qint64> readAt(qint64 offset, char *out, qint64 length, QString &reason) const override
    {
        return m_bytes.readAt(offset, out, std::min(length, m_piece), reason);
    }

private:
    ByteArraySource m_bytes;
    qint64 m_piece;
};

IconPicture icon(int size, int bitCount)
{
    IconPicture p;
    p.width = p.height = size;
    p.bitCount = bitCount;
    p.value = [](int x, int) { return quint32(x % 16); };
    return p;
}

} // namespace

class TestFormatHeaders : public QObject
{
    Q_OBJECT
private slots:
    void bitmapLayout_data();
    void bitmapLayout();
    void jpegScans_data();
    void jpegScans();
    void iconEntries();
    void bitmapRowsFromASourceThatEnds_data();
    void bitmapRowsFromASourceThatEnds();
};

void TestFormatHeaders::bitmapLayout_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("withFileHeader");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("bitCount");
    QTest::addColumn<qint64>("pixelStart");
    QTest::addColumn<bool>("cutShort");

    const QByteArray bmp = bitmap24(patternImage(5, 3));
    QTest::newRow("24 bits") << bmp << true << true << QSize(5, 3) << 24 << qint64(54) << false;
    QTest::newRow("24 bits, one byte short")
        << bmp.chopped(1) << true << true << QSize(5, 3) << 24 << qint64(54) << true;
    QTest::newRow("top-down") << withU32(bmp, 22, quint32(-3)) << true << true << QSize(5, 3) << 24 << qint64(54)
                              << false;
    // Rows never start inside the headers, whatever the offset says.
    QTest::newRow("pixel offset 0") << withU32(bmp, 10, 0) << true << true << QSize(5, 3) << 24 << qint64(54) << false;
    QTest::newRow("pixel offset beyond the headers")
        << withU32(bmp, 10, 60) + QByteArray(6, '\0') << true << true << QSize(5, 3) << 24 << qint64(60) << false;
    QTest::newRow("header size Qt reads as the old one")
        << oldHeaderBitmap(patternImage(4, 2), 20) << true << true << QSize(4, 2) << 24 << qint64(34) << false;
    QTest::newRow("no file header") << bmp.mid(14) << false << true << QSize(5, 3) << 24 << qint64(40) << false;
    QTest::newRow("run-length, 256 colours") << runLengthBitmap(8, 2, 8, QByteArray("\0\1", 2)) << true << true
                                             << QSize(8, 2) << 8 << qint64(54 + 1024) << false;
    QTest::newRow("7 bits a pixel") << withU32(bmp, 28, 7) << true << false << QSize() << 0 << qint64(0) << false;
    QTest::newRow("height INT_MIN") << withU32(bmp, 22, quint32(INT_MIN)) << true << false << QSize() << 0 << qint64(0)
                                    << false;
    QTest::newRow("width 0") << withU32(bmp, 18, 0) << true << false << QSize() << 0 << qint64(0) << false;
    QTest::newRow("300 colours") << withU32(withU32(bmp, 28, 8), 46, 300) << true << false << QSize() << 0 << qint64(0)
                                 << false;
    QTest::newRow("headers cut short") << bmp.left(30) << true << false << QSize() << 0 << qint64(0) << false;
}

void TestFormatHeaders::bitmapLayout()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, withFileHeader);
    QFETCH(bool, valid);
    QFETCH(QSize, size);
    QFETCH(int, bitCount);
    QFETCH(qint64, pixelStart);
    QFETCH(bool, cutShort);

    const std::optional<BitmapLayout> layout = dotwren::bitmapLayout(bytes, bytes.size(), withFileHeader);
    QCOMPARE(layout.has_value(), valid);
    if (!layout)
        return;
    QCOMPARE(QSize(int(layout->width), int(layout->height)), size);
    QCOMPARE(layout->bitCount, bitCount);
    QCOMPARE(layout->pixelStart, pixelStart);
    QCOMPARE(rowsCutShort(*layout, bytes.size()), cutShort);
}

void TestFormatHeaders::jpegScans_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("scans");

    const QByteArray start("\xFF\xD8", 2), end("\xFF\xD9", 2);
    const QByteArray scan = segment(0xDA, QByteArray(10, '\1'));
    // Coded data with a stuffed zero and a restart marker, which end nothing.
    const QByteArray coded = QByteArray("\x12\xFF\x00\x34\xFF\xD3\x56", 7);

    QTest::newRow("not a JPEG") << QByteArray("GIF89a") << 0;
    QTest::newRow("start only") << start + end << 0;
    QTest::newRow("one scan") << start + segment(0xDB, "tables") + scan + coded + end << 1;
    QTest::newRow("three scans") << start + scan + coded + scan + coded + scan + coded + end << 3;
    QTest::newRow("fill bytes before a marker") << start + QByteArray(5, char(0xFF)) + scan + coded + end << 1;
    QTest::newRow("scan markers inside a segment")
        << start + segment(0xE1, QByteArray("\xFF\xDA\x00\x02", 4).repeated(20)) + scan + end << 1;
    QTest::newRow("nothing after the end") << start + scan + end + scan + scan << 1;
    QTest::newRow("cut inside a scan") << start + scan + coded.left(3) << 1;
    {
        // The walk reads 64 KB at a time. Coded data runs up to that edge,
        // where the next scan's marker straddles it.
        QByteArray edge = start + scan;
        edge += QByteArray(65535 - edge.size(), '\x11');
        edge += QByteArray("\xFF\xDA\x00\x04\x01\x02", 6) + coded + end;
        QTest::newRow("a marker across the 64 KB edge") << edge << 2;
    }
}

void TestFormatHeaders::jpegScans()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, scans);
    QCOMPARE(jpegScanCount(bytes), scans);
    // Every place a piece can end: within a marker, its length, a segment,
    // coded data, between a 0xFF and what follows it.
    for (const qint64 piece : {1, 2, 3, 5}) {
        QString reason;
        QCOMPARE(jpegScanCount(TrickleSource(bytes, piece), reason), scans);
    }
}

void TestFormatHeaders::iconEntries()
{
    IconPicture wide = icon(48, 24);
    wide.directoryWidth = 0; // from the image's header
    IconPicture sixteen = icon(32, 16);
    const QByteArray bytes = iconFile(
        {icon(16, 4), icon(32, 4), wide, sixteen, icon(32, 8), icon(32, 0), icon(64, 32)});
    const ByteArraySource source(bytes);
    QString reason;
    const std::optional<IconDirectory> directory = loadIconDirectory(source, reason);
    QVERIFY(directory);
    const QList<IconEntry> entries = describeIconEntries(*directory, source, reason);
    QCOMPARE(entries.size(), 7);

    QCOMPARE(entries[2].width, 48); // from the header
    QVERIFY(!entries[3].decodable); // 16 bits a pixel
    QVERIFY(entries[5].png);
    QCOMPARE(entries[5].width, 32);
    QCOMPARE(entries[5].bitCount, 32);
    // Header, 16 colours, 4-bit rows and mask rows of a 16 x 16 image.
    QCOMPARE(entries[0].bytes, 40 + 16 * 4 + 16 * 8 + 16 * 4);
    QCOMPARE(entries[6].bytes, 40 + 64 * 256 + 64 * 8);

    // The 32 x 32 ones by depth (the PNG counts as 32 bits), then the rest in file order.
    QList<int> order;
    for (const IconEntry &e : candidateOrder(entries))
        order.append(e.index);
    QCOMPARE(order, (QList<int>{5, 3, 4, 1, 0, 2, 6}));

    // A 4-bit image whose colour count reads as negative cannot be decoded.
    const QByteArray negative = withU32(iconFile({icon(32, 4)}), 22 + 32, 0xFFFF4000);
    const ByteArraySource bad(negative);
    const QList<IconEntry> one = describeIconEntries(*loadIconDirectory(bad, reason), bad, reason);
    QCOMPARE(one.size(), 1);
    QVERIFY(!one[0].decodable);
}

void TestFormatHeaders::bitmapRowsFromASourceThatEnds_data()
{
    QTest::addColumn<int>("bitCount");
    QTest::addColumn<qint64>("holds");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("reason");

    // 700 x 300 rows come in several bands; each case ends in another one.
    const QByteArray bmp = bitmap24(patternImage(700, 300));
    for (const int bits : {24, 32}) {
        const qint64 size = 54 + qint64(300) * (700 * bits / 8);
        for (const qint64 holds : {qint64(54), size / 2, size - 1}) {
            QTest::addRow("%d bits, shrunk to %lld bytes", bits, holds)
                << bits << holds << false << loadreason::cutShort();
            QTest::addRow("%d bits, failing after %lld bytes", bits, holds) << bits << holds << true << "read failed";
        }
    }
}

// Rows that do not arrive never leave a picture in part, with the rest of
// it as memory held it.
void TestFormatHeaders::bitmapRowsFromASourceThatEnds()
{
    QFETCH(int, bitCount);
    QFETCH(qint64, holds);
    QFETCH(bool, fails);
    QFETCH(QString, reason);

    QByteArray bytes = bitmap24(patternImage(700, 300));
    if (bitCount == 32) {
        bytes = withU32(bytes, 28, 32) + QByteArray(700 * 300, '\0');
        bytes = withU32(bytes, 2, quint32(bytes.size()));
    }
    const std::optional<BitmapLayout> layout = dotwren::bitmapLayout(bytes, bytes.size(), true);
    QVERIFY(layout);
    QVERIFY(readsRowsDirectly(*layout));
    QVERIFY(!rowsCutShort(*layout, bytes.size()));
    QString said;
    QCOMPARE(readRowsDirectly(ByteArraySource(bytes), *layout, said).size(), QSize(700, 300));
    QVERIFY(said.isEmpty());
    const ShrunkSource shrunk(bytes, holds, fails);
    const QImage image = readRowsDirectly(shrunk, *layout, said);
    QVERIFY(image.isNull());
    QCOMPARE(said, reason);
}

QTEST_GUILESS_MAIN(TestFormatHeaders)
#include "tst_formatheaders.moc"
