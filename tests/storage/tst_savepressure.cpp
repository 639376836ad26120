// Saves with too little memory, and where no helper thread may start. Each
// runs in a child process under the limit and ends either with the right file
// or with the memory message and the old file as it was: never an abort,
// never a hang.

#include "core/surface.h"
#include "formats/bitmap.h"
#include "formats/icon.h"
#include "storage/outofmemory.h"
#include "support/childprocess.h"
#include "support/filefixtures.h"
#include "support/sanitizers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace dotwren;
using namespace fixtures;
using namespace std::chrono_literals;

namespace {

enum class Work {
    BitmapInPieces, // WriteBitmapFile of a big picture: a helper thread encodes pieces ahead
    BitmapWhole,    // WriteBitmapFile of a small picture, encoded in one piece
    BitmapInBands,  // encodeBitmap of a big picture: rows encoded in bands on helper threads
    IconOfSurface,  // WriteIconFile of a big surface's raster
    IconWithAlpha,  // WriteIconFile of a big picture that Qt converts to Format_RGB32 on its thread pool
};

// Exit codes of the child.
enum : int { Written = 0, OutOfMemory = 1, OtherFailure = 2, WrongBytes = 3, NoLimit = 4 };

// `format` one of 32 bits a pixel; opaque, so valid premultiplied as well.
QImage pattern(int w, int h, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = patternPixel(x, y);
    }
    return image;
}

// Compared a piece at a time, so a 96 MB file is not read whole beside the
// bytes it is compared with.
bool fileHolds(const QString &path, const QByteArray &expected)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() != expected.size())
        return false;
    constexpr qint64 Piece = 1 << 20;
    for (qint64 at = 0; at < expected.size(); at += Piece) {
        const QByteArray part = f.read(Piece);
        if (part != QByteArrayView(expected).sliced(at, std::min(Piece, expected.size() - at)))
            return false;
    }
    return true;
}

/// What a row saves, and what the file must then hold.
struct Job
{
    Work work;
    std::unique_ptr<Surface> surface;
    QImage image;
    QByteArray expected;
    QString target;

    // Runs in the child: the code it ends with.
    int run() const
    {
        WriteOutcome outcome;
        switch (work) {
        case Work::BitmapInPieces:
        case Work::BitmapWhole: outcome = WriteBitmapFile(surface->raster(), target); break;
        case Work::BitmapInBands: return encodeBitmap(image) == expected ? Written : WrongBytes;
        case Work::IconOfSurface: outcome = WriteIconFile(surface->raster(), target); break;
        case Work::IconWithAlpha: outcome = WriteIconFile(image, target); break;
        }
        if (outcome.written)
            return Written;
        if (outcome.reason == outOfMemoryReason())
            return OutOfMemory;
        std::fprintf(stderr, "the save failed: %s\n", outcome.reason.toLocal8Bit().constData());
        return OtherFailure;
    }
};

// `withExpected` false leaves the expected bytes out, for a child that only saves.
std::unique_ptr<Job> makeJob(Work work, const QSize &size, const QString &target, bool withExpected = true)
{
    auto job = std::make_unique<Job>();
    job->work = work;
    job->target = target;
    switch (work) {
    case Work::BitmapInPieces:
    case Work::BitmapWhole:
    case Work::IconOfSurface:
        job->surface = std::make_unique<Surface>(QSize(32, 32), TransparentColor, Surface::Sizing::AutoSize);
        job->surface->placePicture(pattern(size.width(), size.height()));
        if (withExpected) {
            job->expected = work == Work::IconOfSurface ? encodeIcon(makeIcon(job->surface->raster()))
                                                        : encodeBitmap(job->surface->raster());
        }
        break;
    case Work::BitmapInBands:
        job->image = pattern(size.width(), size.height());
        job->expected = encodeBitmap(job->image);
        break;
    case Work::IconWithAlpha:
        job->image = pattern(size.width(), size.height(), QImage::Format_ARGB32_Premultiplied);
        // The icon is made of the top-left corner alone.
        if (withExpected)
            job->expected = encodeIcon(makeIcon(job->image.copy(0, 0, 32, 32)));
        break;
    }
    return job;
}

// The program run again as a child of its own for one save under a memory
// limit: a forked child would inherit the thread stacks and heaps the test
// program keeps for reuse, and with them room the limit does not count.
constexpr const char *UnderMemoryLimit = "--save-under-memory-limit";

// The child's side: builds the picture, limits its address space to what it
// holds then plus `extra` bytes, saves.
int saveUnderMemoryLimit(char **argv)
{
    const Work work = Work(std::atoi(argv[0]));
    const QSize size(std::atoi(argv[1]), std::atoi(argv[2]));
    const qint64 extra = std::atoll(argv[3]);
    const std::unique_ptr<Job> job = makeJob(work, size, QString::fromLocal8Bit(argv[4]), false);
    const qint64 now = childprocess::addressSpaceBytes();
    if (now < 0 || !childprocess::limit(RLIMIT_AS, rlim_t(now + extra)))
        return NoLimit;
    return job->run();
}

childprocess::End runUnderMemoryLimit(Work work, const QSize &size, qint64 extra, const QString &target)
{
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QList<QByteArray> arguments{self,
                                      UnderMemoryLimit,
                                      QByteArray::number(int(work)),
                                      QByteArray::number(size.width()),
                                      QByteArray::number(size.height()),
                                      QByteArray::number(extra),
                                      QFile::encodeName(target)};
    std::vector<char *> argv;
    for (const QByteArray &a : arguments)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    return childprocess::run(
        [&] {
            ::execv(argv[0], argv.data());
            return 127;
        },
        120s);
}

// The old file the saves replace: small, so it is quick to check it is whole.
const QByteArray &oldBytes()
{
    static const QByteArray bytes = bitmap24(filledImage(4, 4, rgbColor(128, 0, 128)));
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(Work)

class TestSavePressure : public QObject
{
    Q_OBJECT
private slots:
    void memoryLimits_data();
    void memoryLimits();
    void threadLimits_data();
    void threadLimits();
};

void TestSavePressure::memoryLimits_data()
{
    QTest::addColumn<Work>("work");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("someFail"); // whether the lowest limits must end in the memory message

    QTest::newRow("bitmap of 4096x8192, written in pieces") << Work::BitmapInPieces << QSize(4096, 8192) << true;
    QTest::newRow("bitmap of 500x400, written whole") << Work::BitmapWhole << QSize(500, 400) << false;
    QTest::newRow("icon of a 4096x8192 surface") << Work::IconOfSurface << QSize(4096, 8192) << false;
    QTest::newRow("icon of a 2048x2048 premultiplied picture") << Work::IconWithAlpha << QSize(2048, 2048) << false;
}

// The address space is limited to what the child holds already plus a little
// more, from nothing at all to enough for every buffer and thread.
void TestSavePressure::memoryLimits()
{
    QFETCH(Work, work);
    QFETCH(QSize, size);
    QFETCH(bool, someFail);
#ifdef DOTWREN_UNDER_ASAN
    QSKIP("AddressSanitizer ends the program on a failed allocation instead of reporting it.");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::unique_ptr<Job> job = makeJob(work, size, dir.filePath(QStringLiteral("target.bmp")));
    // The child builds a picture of its own.
    job->surface.reset();
    job->image = QImage();

    constexpr qint64 MB = 1 << 20;
    const qint64 extras[] = {-16 * MB, 0,      MB / 4, MB,      2 * MB,  3 * MB,  4 * MB,
                             5 * MB,   6 * MB, 8 * MB, 12 * MB, 16 * MB, 24 * MB, 64 * MB};
    int written = 0, outOfMemory = 0;
    bool lastWritten = false;
    for (const qint64 extra : extras) {
        QVERIFY(writeBytes(job->target, oldBytes()));
        const childprocess::End end = runUnderMemoryLimit(work, size, extra, job->target);
        const QString where = QStringLiteral("%1 MB over what the child held: ").arg(double(extra) / MB);
        if (end.exitedWith(Written)) {
            QVERIFY2(fileHolds(job->target, job->expected), qPrintable(where + QStringLiteral("wrong bytes written")));
            ++written;
            lastWritten = true;
        } else if (end.exitedWith(OutOfMemory)) {
            QVERIFY2(readBytes(job->target) == oldBytes(), qPrintable(where + QStringLiteral("the old file changed")));
            ++outOfMemory;
            lastWritten = false;
        } else {
            QFAIL(qPrintable(where + QStringLiteral("the child ") + end.describe()));
        }
        QCOMPARE(listing(dir.path()), QStringList{QStringLiteral("target.bmp")});
    }
    qInfo("%d limits saved the file, %d ended with the memory message", written, outOfMemory);
    QVERIFY2(lastWritten, "the highest limit must leave room for the save");
    if (someFail)
        QVERIFY2(outOfMemory > 0, "the lowest limits must reach the failure");
}

void TestSavePressure::threadLimits_data()
{
    QTest::addColumn<Work>("work");
    QTest::addColumn<int>("processes"); // RLIMIT_NPROC, the child itself counted

    const struct
    {
        const char *name;
        Work work;
    } works[] = {
        {"bitmap in pieces", Work::BitmapInPieces},
        {"bitmap in bands", Work::BitmapInBands},
        {"icon of a premultiplied picture", Work::IconWithAlpha},
    };
    for (const auto &w : works) {
        for (const int n : {1, 2, 3, 4, 6, 8, 11, 14})
            QTest::addRow("%s, ulimit -u %d", w.name, n) << w.work << n;
    }
}

// Where the child runs as a user of its own, the limit leaves it exactly
// n - 1 threads; as anyone else, the user's other processes count as well and
// no thread may start at all.
void TestSavePressure::threadLimits()
{
    QFETCH(Work, work);
    QFETCH(int, processes);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Big enough for the bitmap writer to want a helper thread.
    const QSize size = work == Work::BitmapInPieces ? QSize(4096, 2048) : QSize(2048, 2048);
    const std::unique_ptr<Job> job = makeJob(work, size, dir.filePath(QStringLiteral("target.bmp")));
    QVERIFY(writeBytes(job->target, oldBytes()));

    const bool root = ::geteuid() == 0;
    const uid_t alone = uid_t(2100000000 + ::getpid() % 1000000);
    if (root) {
        QVERIFY(::chown(QFile::encodeName(dir.path()).constData(), alone, alone) == 0);
        QVERIFY(::chown(QFile::encodeName(job->target).constData(), alone, alone) == 0);
    }
    const childprocess::End end = childprocess::run(
        [&] {
            if (root
                && (::setgroups(0, nullptr) != 0 || ::setresgid(alone, alone, alone) != 0
                    || ::setresuid(alone, alone, alone) != 0)) {
                return int(NoLimit);
            }
            if (!childprocess::limit(RLIMIT_NPROC, rlim_t(processes)))
                return int(NoLimit);
            return job->run();
        },
        15s);
    QVERIFY2(end.exitedWith(Written), qPrintable(QStringLiteral("the child ") + end.describe()));
    if (work != Work::BitmapInBands)
        QVERIFY(fileHolds(job->target, job->expected));
    QCOMPARE(listing(dir.path()), QStringList{QStringLiteral("target.bmp")});
}

int main(int argc, char **argv)
{
    if (argc == 7 && std::strcmp(argv[1], UnderMemoryLimit) == 0)
        return saveUnderMemoryLimit(argv + 2);
    QCoreApplication app(argc, argv);
    TestSavePressure test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_savepressure.moc"
