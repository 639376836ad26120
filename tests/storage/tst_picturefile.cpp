// What Open takes of a file before any format reads it: a length that the
// allocation limit allows, and, when the file no longer holds what its
// length said, the bytes that are really there.

#include "storage/bytesource.h"
#include "storage/filesystem.h"
#include "storage/picturefile.h"

#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace dotwren;

namespace {

constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 HeadBytes = 64 * 1024; // what Open reads before any format

/// A file whose length, as the system gave it at the open, is `reported`,
/// but which holds only `bytes` by the time it is read; or one whose reads
/// fail.
class ChangedFile final : public filesystem::FileContent
{
public:
    ChangedFile(qint64 reported, QByteArray bytes, bool readsFail)
        : m_reported(reported)
        , m_bytes(std::move(bytes))
        , m_readsFail(readsFail)
    {
    }
    qint64 size() const override { return m_reported; }
    std::optional<qint64> readAt(qint64 offset, char *out, qint64 length, filesystem::Error &error) const override
    {
        if (m_readsFail) {
            error = {filesystem::Cause::Other, QStringLiteral("装置が応答しません")};
            return std::nullopt;
        }
        QString unused;
        return ByteArraySource(m_bytes).readAt(offset, out, length, unused);
    }

private:
    qint64 m_reported;
    QByteArray m_bytes;
    bool m_readsFail;
};

QByteArray numbered(qint64 size)
{
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 + i / 251);
    return bytes;
}

} // namespace

class TestPictureFile : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_limit = QImageReader::allocationLimit(); }
    void cleanup() { QImageReader::setAllocationLimit(m_limit); }
    void lengthAgainstTheAllocationLimit_data();
    void lengthAgainstTheAllocationLimit();
    void contentShorterThanItsLength_data();
    void contentShorterThanItsLength();

private:
    int m_limit = 0;
};

void TestPictureFile::lengthAgainstTheAllocationLimit_data()
{
    QTest::addColumn<int>("limitMiB"); // 0: none
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("reason"); // empty: it opens
    const auto tooLarge = [](int megabytes) {
        return QStringLiteral("ファイルが大きすぎて開けません（%1 MB）。").arg(megabytes);
    };
    QTest::newRow("no limit") << 0 << 9 * MiB << QString();
    QTest::newRow("within the limit") << 1 << MiB / 2 << QString();
    QTest::newRow("twice the limit, to the byte") << 1 << 2 * MiB << QString();
    QTest::newRow("a byte over twice the limit") << 1 << 2 * MiB + 1 << tooLarge(2);
    QTest::newRow("three times the limit") << 1 << 3 * MiB << tooLarge(3);
    QTest::newRow("just under four times the limit") << 1 << 4 * MiB - 1 << tooLarge(3);
    QTest::newRow("twice a larger limit, to the byte") << 3 << 6 * MiB << QString();
    QTest::newRow("a byte over twice a larger limit") << 3 << 6 * MiB + 1 << tooLarge(6);
}

// No picture within the limit needs a file much larger than its 32-bit
// pixels, so a larger one is refused before a byte of it is read.
void TestPictureFile::lengthAgainstTheAllocationLimit()
{
    QFETCH(int, limitMiB);
    QFETCH(qint64, length);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("long.bmp"));
    {
        // Mostly a hole: only the head is written.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(numbered(HeadBytes)) == HeadBytes);
        QVERIFY(f.resize(length));
    }
    QImageReader::setAllocationLimit(limitMiB);

    QString why;
    const std::unique_ptr<PictureFile> file = PictureFile::open(path, why);
    if (!reason.isEmpty()) {
        QVERIFY(!file);
        QCOMPARE(why, reason);
        return;
    }
    QVERIFY2(file, qPrintable(why));
    QCOMPARE(file->size(), length);
    QCOMPARE(file->head().toByteArray(), numbered(HeadBytes));
}

void TestPictureFile::contentShorterThanItsLength_data()
{
    QTest::addColumn<qint64>("reported");
    QTest::addColumn<qint64>("held");
    QTest::addColumn<bool>("readsFail");
    QTest::addColumn<QString>("reason"); // empty: it opens, as long as it is now
    QTest::newRow("as long as it said") << qint64(1000) << qint64(1000) << false << QString();
    QTest::newRow("shorter by the time it is read") << qint64(1000) << qint64(600) << false << QString();
    QTest::newRow("a long file cut within the head") << 40 * MiB << qint64(30000) << false << QString();
    QTest::newRow("cut one byte short of the head") << 40 * MiB << HeadBytes - 1 << false << QString();
    QTest::newRow("emptied") << qint64(1000) << qint64(0) << false << QStringLiteral("ファイルが空です。");
    QTest::newRow("empty when it was opened")
        << qint64(0) << qint64(0) << false << QStringLiteral("ファイルが空です。");
    QTest::newRow("a read that fails") << qint64(1000) << qint64(1000) << true
                                       << QStringLiteral("ファイルを読み込めません（装置が応答しません）。");
}

// A file that shrinks between its length being taken and its head being read
// is what it holds now: every reader after that sees the shorter length.
void TestPictureFile::contentShorterThanItsLength()
{
    QFETCH(qint64, reported);
    QFETCH(qint64, held);
    QFETCH(bool, readsFail);
    QFETCH(QString, reason);
    QImageReader::setAllocationLimit(0);

    const QByteArray bytes = numbered(held);
    QString why;
    const std::unique_ptr<PictureFile> file = PictureFile::open(
        std::make_unique<ChangedFile>(reported, bytes, readsFail), why);
    if (!reason.isEmpty()) {
        QVERIFY(!file);
        QCOMPARE(why, reason);
        return;
    }
    QVERIFY2(file, qPrintable(why));
    QCOMPARE(file->size(), held);
    QCOMPARE(file->head().toByteArray(), bytes);
    // Qt's readers see the same length through the file's device.
    const std::unique_ptr<QImageReader> reader = file->reader();
    QVERIFY(reader->device());
    QCOMPARE(reader->device()->size(), held);
    QCOMPARE(reader->device()->readAll(), bytes);
}

QTEST_GUILESS_MAIN(TestPictureFile)
#include "tst_picturefile.moc"
