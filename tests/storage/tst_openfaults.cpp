// Open under pressure: big pictures of every format Qt reads here, opened by
// a child process (open_under_limit) whose address space is limited, or whose
// user may not start threads. Each Open must end with the picture shown or
// with the message that memory ran out and nothing changed: never an abort,
// never a hang, never a blank image.

#include "support/filefixtures.h"
#include "support/sanitizers.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace fixtures;

namespace {

using sanitizers::AddressSanitizer;

// A user of its own, so that nobody else's processes count against its limit.
constexpr int ThreadLimitUser = 64611;
// A hang shows as a child that outlives this.
constexpr int ChildTimeoutMs = 30000;
// Children at a time: each may hold a few hundred MB.
constexpr int ChildrenAtOnce = 4;

bool writeFile(const QString &path, const QByteArray &head, qint64 rows, const std::function<QByteArray(qint64)> &row)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(head) != head.size())
        return false;
    for (qint64 y = 0; y < rows; ++y) {
        const QByteArray r = row(y);
        if (f.write(r) != r.size())
            return false;
    }
    return true;
}

QImage gradient(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(x & 255, y & 255, (x + y) / 32 & 255);
    }
    return image;
}

bool writeImage(const QString &path, const QImage &image, const char *format, bool progressive = false)
{
    QImageWriter writer(path, format);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(image);
}

// A few dozen bytes that declare a screen and a frame of w x h and code one pixel.
QByteArray tinyHugeGif(int w, int h)
{
    QByteArray out("GIF89a");
    put16(out, quint16(w));
    put16(out, quint16(h));
    out.append(char(0x80)).append('\0').append('\0');
    out.append("\xFF\0\0\0\0\xFF", 6);
    out.append(',');
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(w));
    put16(out, quint16(h));
    out.append('\0').append('\2').append("\2\x44\x01\0", 4).append(';');
    return out;
}

struct Outcome
{
    QString line;    ///< the child's report, or what became of it
    bool ok = false; ///< it ended by itself and reported
};

/// Runs the child once per value, a few at a time.
QList<Outcome> runChildren(const QStringList &prefix, const QString &kind, const QList<int> &values,
                           const QString &small, const QString &picture, const QProcessEnvironment &environment)
{
    QList<Outcome> outcomes(values.size());
    for (qsizetype first = 0; first < values.size(); first += ChildrenAtOnce) {
        QList<QProcess *> running;
        for (qsizetype i = first; i < std::min(values.size(), first + ChildrenAtOnce); ++i) {
            auto *child = new QProcess;
            child->setProcessChannelMode(QProcess::SeparateChannels);
            child->setProcessEnvironment(environment);
            QStringList arguments = prefix.mid(1);
            arguments << kind << QString::number(values[i]) << small << picture;
            child->start(prefix.first(), arguments);
            running.append(child);
        }
        for (qsizetype i = 0; i < running.size(); ++i) {
            QProcess *child = running[i];
            Outcome &o = outcomes[first + i];
            if (!child->waitForFinished(ChildTimeoutMs)) {
                child->kill();
                child->waitForFinished();
                o.line = QStringLiteral("hung");
            } else if (child->exitStatus() != QProcess::NormalExit) {
                o.line =
                    QStringLiteral("crashed: %1").arg(QString::fromLocal8Bit(child->readAllStandardError().right(300)));
            } else if (child->exitCode() != 0) {
                o.line = QStringLiteral("exit code %1").arg(child->exitCode());
            } else {
                o.line = QString::fromUtf8(child->readAllStandardOutput()).trimmed();
                o.ok = true;
            }
            delete child;
        }
    }
    return outcomes;
}

} // namespace

class TestOpenFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void underMemoryLimit_data();
    void underMemoryLimit();
    void underThreadLimit_data();
    void underThreadLimit();

private:
    QString picture(const QString &name) const { return m_dir.filePath(name); }
    void addPictureRows(bool forThreads);

    QTemporaryDir m_dir;
    QString m_helper;
};

void TestOpenFaults::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Readable by the user without threads too.
    QVERIFY(QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7755)));
    QVERIFY(writeBytes(picture("small.bmp"), bitmap24(patternImage(32, 32))));

    // 24 bits, 4096 x 8192: a 96 MB file, 128 MB of pixels.
    QVERIFY(writeFile(picture("big.bmp"), bitmapHeaders(4096, 8192, 24, 0, 4096 * 3 * 8192), 8192, [](qint64 y) {
        QByteArray row(4096 * 3, Qt::Uninitialized);
        for (int i = 0; i < row.size(); ++i)
            row[i] = char((i * 7 + y) & 0xFF);
        return row;
    }));
    // Indexed pixels, which become 32-bit ones.
    QVERIFY(writeFile(picture("indexed.bmp"), bitmapHeaders(4096, 4096, 8, 0, 4096 * 4096), 4096, [](qint64 y) {
        QByteArray row(4096, Qt::Uninitialized);
        for (int i = 0; i < row.size(); ++i)
            row[i] = char((i + y) & 0xFF);
        return row;
    }));
    {
        // Runs of 255 pixels and one of 16 a row, read twice over.
        QByteArray stream;
        for (int y = 0; y < 4096; ++y) {
            for (int run = 0; run < 16; ++run)
                stream.append(char(255)).append(char((run + y) & 0xFF));
            stream.append(char(16)).append(char(y & 0xFF)).append("\0\0", 2);
        }
        stream.append("\0\1", 2);
        QVERIFY(
            writeFile(picture("runs.bmp"), bitmapHeaders(4096, 4096, 8, 1, quint32(stream.size())) + stream, 0, {}));
    }
    QVERIFY(writeFile(picture("big.pgm"), "P5\n5000 6000\n255\n", 6000, [](qint64 y) {
        QByteArray row(5000, Qt::Uninitialized);
        for (int i = 0; i < row.size(); ++i)
            row[i] = char((i + y) & 0xFF);
        return row;
    }));
    QVERIFY(writeFile(picture("big.ppm"), "P6\n4096 4096\n255\n", 4096, [](qint64 y) {
        QByteArray row(4096 * 3, Qt::Uninitialized);
        for (int i = 0; i < row.size(); ++i)
            row[i] = char((i + y) & 0xFF);
        return row;
    }));
    QVERIFY(writeFile(picture("big.pbm"), "P4\n8192 4096\n", 4096,
                      [](qint64 y) { return QByteArray(1024, char(y % 3 ? 0xAA : 0x0F)); }));
    {
        const QImage big = gradient(4096, 4096);
        QVERIFY(writeImage(picture("big.png"), big, "png"));
        QVERIFY(writeImage(picture("big.jpg"), big, "jpeg"));
        QVERIFY(writeImage(picture("progressive.jpg"), big, "jpeg", true));
        QVERIFY(writeImage(picture("big.xpm"), gradient(512, 512).convertToFormat(QImage::Format_Indexed8), "xpm"));
        QVERIFY(writeImage(picture("big.xbm"), big.convertToFormat(QImage::Format_Mono), "xbm"));
    }
    QVERIFY(writeBytes(picture("huge.gif"), tinyHugeGif(5790, 5790)));
    QVERIFY(writeBytes(picture("big.gif"), gifFile(2048, 2048, {qRgb(255, 0, 0), qRgb(0, 0, 255)}, [](int x, int y) {
                           return (x / 8 + y / 8) % 2;
                       })));
    {
        // A small icon, and 250 MB that nothing needs (a hole, so no disk).
        IconPicture p;
        p.value = [](int x, int y) { return quint32((x + y) % 16); };
        QVERIFY(writeBytes(picture("padded.ico"), iconFile({p})));
        QVERIFY(::truncate(QFile::encodeName(picture("padded.ico")).constData(), 250 << 20) == 0);
    }
    {
        IconPicture p;
        p.width = p.height = 2048;
        p.bitCount = 0;
        p.value = [](int x, int y) { return qRgba(x & 255, y & 255, 9, 255); };
        QVERIFY(writeBytes(picture("png-entry.ico"), iconFile({p})));
    }
    {
        // Taller than Qt's icon reader (6.4.2) can mask without its thread pool.
        IconPicture p;
        p.width = p.height = 4096;
        p.directoryWidth = 0;
        p.bitCount = 8;
        p.value = [](int x, int y) { return quint32((x + y) & 0xFF); };
        p.masked = [](int x, int) { return x % 3 == 0; };
        QByteArray bytes = iconFile({p});
        bytes[7] = 0; // the height from the image's header too
        QVERIFY(writeBytes(picture("big.ico"), bytes));
    }
    for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files))
        QVERIFY(QFile::setPermissions(picture(name), QFileDevice::Permissions(0x6444)));

    m_helper = QStringLiteral(OPEN_UNDER_LIMIT);
    QVERIFY(QFileInfo::exists(m_helper));
}

// Name, size as opened, and for the memory rows the limits swept, in MB above
// what the child holds before the Open: from clearly too little to enough.
void TestOpenFaults::addPictureRows(bool forThreads)
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<int>>("limits");
    const auto sweep = [](int from, int to, int step) {
        QList<int> l;
        for (int v = from; v <= to; v += step)
            l.append(v);
        return l;
    };
    struct Row
    {
        const char *name;
        const char *file;
        QSize size;
        int from, to, step;
    };
    const Row rows[] = {
        {"bitmap 4096x8192, 24 bits (96 MB)", "big.bmp", {4096, 8192}, 16, 464, 16},
        {"bitmap 4096x4096, 8 bits", "indexed.bmp", {4096, 4096}, 16, 272, 16},
        {"bitmap 4096x4096, run-length", "runs.bmp", {4096, 4096}, 16, 272, 16},
        {"PGM 5000x6000", "big.pgm", {5000, 6000}, 16, 336, 16},
        {"PPM 4096x4096", "big.ppm", {4096, 4096}, 16, 272, 16},
        {"PBM 8192x4096", "big.pbm", {8192, 4096}, 16, 336, 16},
        {"PNG 4096x4096", "big.png", {4096, 4096}, 16, 272, 16},
        {"JPEG 4096x4096", "big.jpg", {4096, 4096}, 16, 272, 16},
        {"JPEG 4096x4096, progressive", "progressive.jpg", {4096, 4096}, 16, 400, 16},
        {"XPM 512x512", "big.xpm", {512, 512}, 4, 40, 4},
        {"XBM 4096x4096", "big.xbm", {4096, 4096}, 16, 272, 16},
        {"GIF 2048x2048", "big.gif", {2048, 2048}, 8, 104, 8},
        {"GIF of 35 bytes, 5790x5790", "huge.gif", {5790, 5790}, 16, 336, 16},
        {"icon 32x32 padded to 250 MB", "padded.ico", {32, 32}, 4, 16, 4},
        {"icon of one 2048x2048 PNG", "png-entry.ico", {2048, 2048}, 8, 104, 8},
        {"icon 4096x4096, 8 bits", "big.ico", {4096, 4096}, 16, 272, 16},
    };
    for (const Row &r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.file) << r.size
                              << (forThreads ? sweep(3, 14, 1) : sweep(r.from, r.to, r.step));
}

void TestOpenFaults::underMemoryLimit_data()
{
    addPictureRows(false);
}

void TestOpenFaults::underMemoryLimit()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(QList<int>, limits);
    if (AddressSanitizer)
        QSKIP("AddressSanitizer reserves more address space than any limit here leaves.");

    const QString opened = QStringLiteral("opened %1 %2").arg(size.width()).arg(size.height());
    const QList<Outcome> outcomes = runChildren({m_helper}, QStringLiteral("memory"), limits, picture("small.bmp"),
                                                picture(file), QProcessEnvironment::systemEnvironment());
    QStringList wrong;
    for (qsizetype i = 0; i < limits.size(); ++i) {
        const Outcome &o = outcomes[i];
        if (!o.ok || (o.line != opened && o.line != QLatin1String("refused memory")))
            wrong.append(QStringLiteral("%1 MB: %2").arg(limits[i]).arg(o.line));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String("\n"))));
    // The last limit leaves room enough: memory is all that was missing.
    QCOMPARE(outcomes.last().line, opened);
}

void TestOpenFaults::underThreadLimit_data()
{
    addPictureRows(true);
}

// As an ordinary user, since root may start threads whatever the limit. No
// thread is needed to open a picture, so every one opens.
void TestOpenFaults::underThreadLimit()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(QList<int>, limits);
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("Needs root and setpriv to run as an ordinary user.");

    // A copy the other user can reach wherever the build folder lies.
    const QString helper = picture("open_under_limit");
    if (!QFileInfo::exists(helper)) {
        QVERIFY(QFile::copy(m_helper, helper));
        QVERIFY(QFile::setPermissions(helper, QFileDevice::Permissions(0x7755)));
    }
    const QString user = QString::number(ThreadLimitUser);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LeakSanitizer needs a thread of its own to look at the heap.
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), asan + (asan.isEmpty() ? "" : ":") + "detect_leaks=0");
    const QList<Outcome> outcomes = runChildren(
        {QStringLiteral("setpriv"), QStringLiteral("--reuid=") + user, QStringLiteral("--regid=") + user,
         QStringLiteral("--clear-groups"), helper},
        QStringLiteral("threads"), limits, picture("small.bmp"), picture(file), environment);
    const QString opened = QStringLiteral("opened %1 %2").arg(size.width()).arg(size.height());
    QStringList wrong;
    for (qsizetype i = 0; i < limits.size(); ++i) {
        if (outcomes[i].line != opened)
            wrong.append(QStringLiteral("ulimit -u %1: %2").arg(limits[i]).arg(outcomes[i].line));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String("\n"))));
}

QTEST_GUILESS_MAIN(TestOpenFaults)
#include "tst_openfaults.moc"
