// Opening and saving big pictures, each beside the least the machine does for
// the same job: Qt's own reader for an Open, one plain write of the same bytes
// for a save.

#include "benchfixtures.h"
#include "ratioreport.h"

#include "core/editorsurfaces.h"
#include "core/prompts.h"
#include "core/rebuildviews.h"
#include "core/surface.h"
#include "document/document.h"
#include "document/filecommands.h"
#include "formats/bitmap.h"
#include "formats/icon.h"
#include "formats/pictureloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

using namespace dotwren;

namespace {

constexpr int Side = 4096;

using bench::folder;

QString pathOf(const char *name)
{
    return folder().filePath(QString::fromLatin1(name));
}

// Smooth gradients, a level every 16 pixels, whatever the side.
QImage photoLike(int side)
{
    return bench::photoLike(side, 16);
}

const QImage &bigPicture()
{
    static const QImage picture = photoLike(Side);
    return picture;
}

const QString &bigBitmapFile()
{
    static const QString path = [] {
        const QString p = pathOf("big.bmp");
        QFile file(p);
        if (!file.open(QIODevice::WriteOnly) || file.write(encodeBitmap(bigPicture())) <= 0)
            std::exit(1);
        return p;
    }();
    return path;
}

const QString &bigPngFile()
{
    static const QString path = [] {
        const QString p = pathOf("big.png");
        QImageWriter writer(p, "png");
        // A middling compression keeps the set-up short; reading costs about the same.
        writer.setQuality(50);
        if (!writer.write(bigPicture()))
            std::exit(1);
        return p;
    }();
    return path;
}

void setFileBytes(benchmark::State &state, const QString &path)
{
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

void readWithQt(benchmark::State &state, const QString &path)
{
    for (auto _ : state) {
        QImageReader reader(path);
        QImage image = reader.read();
        if (image.isNull())
            state.SkipWithError("Qt could not read the picture");
        benchmark::DoNotOptimize(image);
    }
    setFileBytes(state, path);
}

void openPicture(benchmark::State &state, const QString &path)
{
    for (auto _ : state) {
        LoadedPicture loaded = loadPicture(path);
        if (!loaded)
            state.SkipWithError(loaded.reason.toUtf8().constData());
        benchmark::DoNotOptimize(loaded);
    }
    setFileBytes(state, path);
}

// Answers every open dialog with one path and says nothing.
class OpenPath : public Prompts
{
public:
    explicit OpenPath(QString path)
        : m_path(std::move(path))
    {
    }
    std::optional<QString> openFileName(FileDialogState &) override { return m_path; }
    std::optional<QString> saveFileName(FileDialogState &) override { return std::nullopt; }
    void message(const QString &, MessageIcon) override { failed = true; }
    void showBusy(bool) override {}
    bool failed = false;

private:
    QString m_path;
};

// The whole Open command (loader, placing the picture, RebuildViews), each
// time into surfaces of their start-up size, as the first Open of a big
// picture meets them.
void openCommand(benchmark::State &state, const QString &path)
{
    OpenPath prompts(path);
    for (auto _ : state) {
        state.PauseTiming();
        auto document = std::make_unique<Document>();
        FileCommands commands(*document, prompts, folder().path());
        state.ResumeTiming();
        if (commands.open() != FileCommands::Result::Done || prompts.failed)
            state.SkipWithError("the picture did not open");
        benchmark::DoNotOptimize(document->picMonitor().raster().constBits());
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    setFileBytes(state, path);
}

void BM_OpenBmp_QImageReader(benchmark::State &state)
{
    readWithQt(state, bigBitmapFile());
}
void BM_OpenBmp_loadPicture(benchmark::State &state)
{
    openPicture(state, bigBitmapFile());
}
void BM_OpenBmp_OpenCommand(benchmark::State &state)
{
    openCommand(state, bigBitmapFile());
}
void BM_OpenPng_QImageReader(benchmark::State &state)
{
    readWithQt(state, bigPngFile());
}
void BM_OpenPng_loadPicture(benchmark::State &state)
{
    openPicture(state, bigPngFile());
}
BENCHMARK(BM_OpenBmp_QImageReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenBmp_loadPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenBmp_OpenCommand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPng_QImageReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPng_loadPicture)->Unit(benchmark::kMillisecond);

// One open, write and close of the same number of bytes in the same folder:
// what any save of that file has to pay.
void plainWrite(benchmark::State &state, const char *name, qsizetype size)
{
    const QByteArray bytes(size, '\x5a');
    const QString path = pathOf(name);
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != size)
            state.SkipWithError("plain write failed");
        file.close();
        // Untimed: what this write left for the disk must not be written
        // back during the next measurement, which would pay for it.
        state.PauseTiming();
        ::sync();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * size);
}

qsizetype bigBitmapSize()
{
    return 54 + qsizetype(Side) * 3 * Side;
}

void BM_SaveBmp_PlainWrite(benchmark::State &state)
{
    plainWrite(state, "plain.bmp", bigBitmapSize());
}
BENCHMARK(BM_SaveBmp_PlainWrite)->Unit(benchmark::kMillisecond);

// The atomic save alone (temporary file, data sync, rename), of bytes already
// encoded: what the encoder has to stay close to.
void BM_SaveBmp_AtomicWrite(benchmark::State &state)
{
    const QByteArray bytes = encodeBitmap(bigPicture());
    const QString path = pathOf("atomic.bmp");
    for (auto _ : state) {
        const WriteOutcome outcome = writeFileAtomically(path, bytes);
        if (!outcome)
            state.SkipWithError(outcome.reason.toUtf8().constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_SaveBmp_AtomicWrite)->Unit(benchmark::kMillisecond);

void BM_SaveBmp_WriteBitmapFile(benchmark::State &state)
{
    Surface surface(QSize(Side, Side), TransparentColor, Surface::Sizing::AutoSize);
    surface.placePicture(bigPicture());
    const QString path = pathOf("saved.bmp");
    for (auto _ : state) {
        const WriteOutcome outcome = WriteBitmapFile(surface.raster(), path);
        if (!outcome)
            state.SkipWithError(outcome.reason.toUtf8().constData());
    }
    state.SetBytesProcessed(state.iterations() * bigBitmapSize());
}
BENCHMARK(BM_SaveBmp_WriteBitmapFile)->Unit(benchmark::kMillisecond);

void BM_SaveBmp_encodeBitmap(benchmark::State &state)
{
    const QImage &picture = bigPicture();
    for (auto _ : state) {
        QByteArray bytes = encodeBitmap(picture);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * bigBitmapSize());
}
BENCHMARK(BM_SaveBmp_encodeBitmap)->Unit(benchmark::kMillisecond);

// The encoder's own floor: copying as many bytes into a new buffer.
void BM_SaveBmp_CopyBytes(benchmark::State &state)
{
    const QByteArray source(bigBitmapSize(), '\x5a');
    for (auto _ : state) {
        QByteArray copy(source.constData(), source.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * source.size());
}
BENCHMARK(BM_SaveBmp_CopyBytes)->Unit(benchmark::kMillisecond);

QImage iconPicture()
{
    QImage image(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            image.setPixel(x, y, (x + y) % 5 ? qRgb(x * 8, y * 8, 128) : toQRgb(TransparentColor));
    return image;
}

void BM_SaveIco_PlainWrite(benchmark::State &state)
{
    plainWrite(state, "plain.ico", IconFileSize);
}
BENCHMARK(BM_SaveIco_PlainWrite);

// The atomic save of an icon's 766 bytes: nearly all of what WriteIconFile costs
// is its data sync.
void BM_SaveIco_AtomicWrite(benchmark::State &state)
{
    const QByteArray bytes = encodeIcon(makeIcon(iconPicture()));
    const QString path = pathOf("atomic.ico");
    for (auto _ : state) {
        const WriteOutcome outcome = writeFileAtomically(path, bytes);
        if (!outcome)
            state.SkipWithError(outcome.reason.toUtf8().constData());
    }
}
BENCHMARK(BM_SaveIco_AtomicWrite);

void BM_SaveIco_WriteIconFile(benchmark::State &state)
{
    const QImage picture = iconPicture();
    const QString path = pathOf("saved.ico");
    for (auto _ : state) {
        const WriteOutcome outcome = WriteIconFile(picture, path);
        if (!outcome)
            state.SkipWithError(outcome.reason.toUtf8().constData());
    }
}
BENCHMARK(BM_SaveIco_WriteIconFile);

// A folder of this many files, where each save first looks for the temporary
// files that killed saves left.
constexpr int CrowdedFiles = 10000;

const QString &crowdedFolder()
{
    static const QString path = [] {
        const QString p = pathOf("crowded");
        if (!QDir().mkpath(p))
            std::exit(1);
        for (int i = 0; i < CrowdedFiles; ++i) {
            QFile file(p + QStringLiteral("/picture-%1.ico").arg(i));
            if (!file.open(QIODevice::WriteOnly))
                std::exit(1);
        }
        return p;
    }();
    return path;
}

void BM_SaveIco_PlainWrite_Crowded(benchmark::State &state)
{
    crowdedFolder();
    plainWrite(state, "crowded/plain.ico", IconFileSize);
}
BENCHMARK(BM_SaveIco_PlainWrite_Crowded);

void BM_SaveIco_WriteIconFile_Crowded(benchmark::State &state)
{
    const QImage picture = iconPicture();
    const QString path = crowdedFolder() + QStringLiteral("/saved.ico");
    for (auto _ : state) {
        const WriteOutcome outcome = WriteIconFile(picture, path);
        if (!outcome)
            state.SkipWithError(outcome.reason.toUtf8().constData());
    }
}
BENCHMARK(BM_SaveIco_WriteIconFile_Crowded);

// What a save that survives a crash cannot do without: the bytes written to a
// new file, flushed to the disk, renamed over the old one and the folder
// flushed. False when a step failed.
bool durableWrite(const QByteArray &folderPath, const QByteArray &name, const QByteArray &bytes)
{
    const QByteArray target = folderPath + '/' + name;
    const QByteArray temporary = folderPath + "/." + name + ".new";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        ok = n > 0;
        done += n;
    }
    ok = ok && ::fdatasync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.constData(), target.constData()) == 0;
    const int folder = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = ok && folder >= 0 && ::fsync(folder) == 0;
    if (folder >= 0)
        ::close(folder);
    return ok;
}

// Our save and the durable write of as many bytes into the same folder, in
// turn, each going first every other time; the ratios are taken pair by
// pair, so a machine that grows slower or quicker for both leaves them as
// they are. The iteration time is our save's. The data syncs wait for the
// disk, so the processor times (`cpu_ratio`) show what the save itself adds
// more steadily than the clock.
template<typename Save>
void pairedWithDurableWrite(benchmark::State &state, const QString &folderPath, const QByteArray &bytes, Save save,
                            double target)
{
    const QByteArray folder = QFile::encodeName(folderPath);
    bench::PairedTimes times;
    bool oursFirst = false;
    for (auto _ : state) {
        oursFirst = !oursFirst;
        bench::Took a, b;
        const auto floorWrite = [&] { return durableWrite(folder, "floor.bin", bytes); };
        if (oursFirst) {
            a = bench::timed(save);
            b = bench::timed(floorWrite);
        } else {
            b = bench::timed(floorWrite);
            a = bench::timed(save);
        }
        if (a.wall < 0 || b.wall < 0) {
            state.SkipWithError(a.wall < 0 ? "the save failed" : "the durable write failed");
            return;
        }
        state.SetIterationTime(a.wall);
        times.add(a, b);
    }
    times.count(state, "durable");
    const double r = bench::median(times.ratio);
    state.SetBytesProcessed(state.iterations() * bytes.size());
    char label[128];
    std::snprintf(label, sizeof label, "%zu pairs; %.2fx the durable write (target %.2f: %s)", times.ratio.size(), r,
                  target, r <= target ? "met" : "MISSED");
    state.SetLabel(label);
}

// A 32 x 32 icon saved into a folder of CrowdedFiles files and into one that
// holds nothing else: the cost of a save must not grow with its folder.
void BM_SaveIcoPair(benchmark::State &state)
{
    const bool crowded = state.range(0) != 0;
    const QString where = crowded ? crowdedFolder() : pathOf("sparse");
    if (!crowded && !QDir().mkpath(where))
        std::exit(1);
    const QImage picture = iconPicture();
    const QString path = where + QStringLiteral("/saved.ico");
    pairedWithDurableWrite(
        state, where, encodeIcon(makeIcon(picture)), [&] { return WriteIconFile(picture, path).written; }, 1.3);
}
BENCHMARK(BM_SaveIcoPair)->ArgName("crowded")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A bitmap of side x side pixels against the durable write of its encoded bytes.
void BM_SaveBmpPair(benchmark::State &state)
{
    const int side = int(state.range(0));
    Surface surface(QSize(side, side), TransparentColor, Surface::Sizing::AutoSize);
    surface.placePicture(photoLike(side));
    const QByteArray bytes = encodeBitmap(surface.raster());
    const QString where = pathOf("bitmaps");
    if (!QDir().mkpath(where))
        std::exit(1);
    const QString path = where + QStringLiteral("/saved.bmp");
    pairedWithDurableWrite(
        state, where, bytes, [&] { return WriteBitmapFile(surface.raster(), path).written; }, 1.15);
}
BENCHMARK(BM_SaveBmpPair)
    ->ArgName("side")
    ->RangeMultiplier(2)
    ->Range(512, 8192)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_SaveIco_encodeIcon(benchmark::State &state)
{
    const QImage picture = iconPicture();
    for (auto _ : state) {
        QByteArray bytes = encodeIcon(makeIcon(picture));
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_SaveIco_encodeIcon);

// Filling both views whole: the pixels RebuildViews has to touch, at memory speed.
void BM_RebuildViews_FillViews(benchmark::State &state)
{
    EditorSurfaces surfaces;
    QImage edit(surfaces.PicEdit.size(), QImage::Format_RGB32);
    QImage preview(surfaces.PicMon_L.size(), QImage::Format_RGB32);
    quint32 colour = 0;
    for (auto _ : state) {
        edit.fill(++colour);
        preview.fill(colour);
        benchmark::DoNotOptimize(edit.bits());
        benchmark::DoNotOptimize(preview.bits());
    }
}
BENCHMARK(BM_RebuildViews_FillViews);

void BM_RebuildViews(benchmark::State &state)
{
    EditorSurfaces surfaces;
    surfaces.picMonitor.placePicture(iconPicture());
    for (auto _ : state)
        RebuildViews(surfaces);
}
BENCHMARK(BM_RebuildViews);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    using bench::Comparison;
    return bench::runWithRatios(
        argc, argv,
        {
            {"Open 4096x4096 BMP", "BM_OpenBmp_loadPicture", "BM_OpenBmp_QImageReader", 1.2},
            {"Open command 4096x4096 BMP", "BM_OpenBmp_OpenCommand", "BM_OpenBmp_QImageReader", 0},
            {"Open command vs loadPicture", "BM_OpenBmp_OpenCommand", "BM_OpenBmp_loadPicture", 0},
            {"Open 4096x4096 PNG", "BM_OpenPng_loadPicture", "BM_OpenPng_QImageReader", 1.2},
            {"WriteBitmapFile 4096x4096", "BM_SaveBmp_WriteBitmapFile", "BM_SaveBmp_PlainWrite", 2.0},
            {"atomic save of the same bytes", "BM_SaveBmp_AtomicWrite", "BM_SaveBmp_PlainWrite", 0},
            {"WriteBitmapFile vs that atomic save", "BM_SaveBmp_WriteBitmapFile", "BM_SaveBmp_AtomicWrite", 0},
            {"encodeBitmap 4096x4096", "BM_SaveBmp_encodeBitmap", "BM_SaveBmp_PlainWrite", 0},
            {"encodeBitmap vs copying its bytes", "BM_SaveBmp_encodeBitmap", "BM_SaveBmp_CopyBytes", 0},
            {"WriteIconFile 32x32", "BM_SaveIco_WriteIconFile", "BM_SaveIco_PlainWrite", 0},
            {"WriteIconFile vs the atomic save alone", "BM_SaveIco_WriteIconFile", "BM_SaveIco_AtomicWrite", 0},
            {"encodeIcon(makeIcon) 32x32", "BM_SaveIco_encodeIcon", "BM_SaveIco_PlainWrite", 0},
            {"WriteIconFile among 10000 files", "BM_SaveIco_WriteIconFile_Crowded", "BM_SaveIco_PlainWrite_Crowded", 0},
            {"RebuildViews", "BM_RebuildViews", "BM_RebuildViews_FillViews", 0},
        });
}
