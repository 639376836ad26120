// Opening pictures of every common size, each format beside Qt's own reader of
// the same file, and a very big bitmap beside copying its pixels in memory.

#include "benchfixtures.h"
#include "ratioreport.h"

#include "core/imagememory.h"
#include "formats/bitmap.h"
#include "formats/pictureloader.h"
#include "support/filefixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace dotwren;

namespace {

constexpr int Sides[] = {256, 512, 1024, 2048};
constexpr int BigSide = 8192;

using bench::folder;
using bench::nextNoise;

// Gradients with a little noise, like a photo, in 256 levels of each channel
// or, for GIF, 256 colours.
QImage photo(int side)
{
    return bench::photoLike(side, std::max(1, side / 256));
}

void writeOrExit(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::exit(1);
}

QString bitmapFile(int side)
{
    const QString path = folder().filePath(QStringLiteral("%1.bmp").arg(side));
    if (!QFile::exists(path))
        writeOrExit(path, encodeBitmap(photo(side)));
    return path;
}

QString jpegFile(int side)
{
    const QString path = folder().filePath(QStringLiteral("%1.jpg").arg(side));
    if (!QFile::exists(path)) {
        QImageWriter writer(path, "jpeg");
        writer.setQuality(90);
        if (!writer.write(photo(side)))
            std::exit(1);
    }
    return path;
}

// One frame over the whole screen in 256 colours of a ramp, by giflib.
QString gifFile(int side)
{
    const QString path = folder().filePath(QStringLiteral("%1.gif").arg(side));
    if (QFile::exists(path))
        return path;
    int error = 0;
    GifFileType *gif = EGifOpenFileName(QFile::encodeName(path).constData(), false, &error);
    if (!gif)
        std::exit(1);
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {GifByteType(i), GifByteType(255 - i), GifByteType((i * 7) & 255)};
    ColorMapObject *map = GifMakeMapObject(256, colours);
    bool ok = map && EGifPutScreenDesc(gif, side, side, 8, 0, map) == GIF_OK
        && EGifPutImageDesc(gif, 0, 0, side, side, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<size_t>(side));
    quint32 noise = 88675123u;
    const int step = std::max(1, side / 256);
    for (int y = 0; ok && y < side; ++y) {
        for (int x = 0; x < side; ++x)
            line[size_t(x)] = GifPixelType(((x + y) / (2 * step) + int(nextNoise(noise) / 4)) & 255);
        ok = EGifPutLine(gif, line.data(), side) == GIF_OK;
    }
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok)
        std::exit(1);
    return path;
}

using fixtures::put16;
using fixtures::put32;

// One image with an all-opaque mask, the way an icon bigger than the
// directory can name keeps its size in its bitmap header: 24-bit, or 32-bit
// with alpha 255.
QString iconFile(int side, int bitCount)
{
    const QString path = folder().filePath(QStringLiteral("%1-%2.ico").arg(side).arg(bitCount));
    if (QFile::exists(path))
        return path;
    const QImage image = photo(side);
    const int pixelBytes = bitCount / 8;
    const quint32 rowBytes = quint32(side * pixelBytes + 3) / 4 * 4, maskBytes = quint32(side + 31) / 32 * 4;
    const quint32 imageBytes = 40 + (rowBytes + maskBytes) * quint32(side);
    QByteArray out;
    put16(out, 0);
    put16(out, 1);
    put16(out, 1);
    out.append(char(side < 256 ? side : 0)).append(char(side < 256 ? side : 0)).append('\0').append('\0');
    put16(out, 1);
    put16(out, quint16(bitCount));
    put32(out, imageBytes);
    put32(out, 6 + 16);
    put32(out, 40);
    put32(out, quint32(side));
    put32(out, quint32(2 * side));
    put16(out, 1);
    put16(out, quint16(bitCount));
    for (int i = 0; i < 6; ++i)
        put32(out, 0);
    for (int y = side - 1; y >= 0; --y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            out.append(char(qBlue(line[x]))).append(char(qGreen(line[x]))).append(char(qRed(line[x])));
            if (bitCount == 32)
                out.append('\xFF');
        }
        out.append(QByteArray(qsizetype(rowBytes) - pixelBytes * side, '\0'));
    }
    out.append(QByteArray(qsizetype(maskBytes) * side, '\0'));
    writeOrExit(path, out);
    return path;
}

QString icon24File(int side)
{
    return iconFile(side, 24);
}
QString icon32File(int side)
{
    return iconFile(side, 32);
}

void readWithQt(benchmark::State &state, const QString &path, const char *format)
{
    for (auto _ : state) {
        QImageReader reader(path, format);
        QImage image = reader.read();
        if (image.isNull())
            state.SkipWithError("Qt could not read the picture");
        benchmark::DoNotOptimize(image.constBits());
    }
}

void openPicture(benchmark::State &state, const QString &path)
{
    for (auto _ : state) {
        LoadedPicture loaded = loadPicture(path);
        if (!loaded)
            state.SkipWithError(loaded.reason.toUtf8().constData());
        benchmark::DoNotOptimize(loaded.image.constBits());
    }
}

// Copying the 32-bit pixels of a BigSide² picture between two buffers already
// touched: the machine's memory speed, which no reader beats.
void BM_CopyBigPixels(benchmark::State &state)
{
    const size_t bytes = size_t(BigSide) * BigSide * 4;
    std::vector<char> from(bytes, '\x5a'), to(bytes, '\0');
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

long minorFaults()
{
    rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Our work and the baseline in turn, each going first every other time, so
// that a machine growing slower or quicker for both leaves the ratios taken
// pair by pair as they are. Other builds take the cores in bursts, and a
// burst on one side of a pair moves its clock time but hardly its processor
// time, so both are given (`ratio`, `cpu_ratio`). The iteration time is ours.
template<typename Ours, typename Baseline>
void paired(benchmark::State &state, Ours ours, Baseline baseline, const char *baselineName)
{
    bench::PairedTimes times;
    std::vector<double> faults;
    bool oursFirst = false;
    for (auto _ : state) {
        oursFirst = !oursFirst;
        bench::Took a, b;
        long faultsBefore = 0, faultsAfter = 0;
        const auto timedOurs = [&] {
            faultsBefore = minorFaults();
            a = bench::timed(ours);
            faultsAfter = minorFaults();
        };
        if (oursFirst) {
            timedOurs();
            b = bench::timed(baseline);
        } else {
            b = bench::timed(baseline);
            timedOurs();
        }
        if (a.wall < 0 || b.wall < 0) {
            state.SkipWithError(a.wall < 0 ? "our Open failed" : "the baseline failed");
            return;
        }
        state.SetIterationTime(a.wall);
        times.add(a, b);
        faults.push_back(double(faultsAfter - faultsBefore));
    }
    times.count(state, "base");
    state.counters["ours_faults"] = bench::median(faults);
    char label[128];
    std::snprintf(label, sizeof label, "%zu pairs against %s", times.ratio.size(), baselineName);
    state.SetLabel(label);
}

bool loads(const QString &path)
{
    LoadedPicture loaded = loadPicture(path);
    benchmark::DoNotOptimize(loaded.image.constBits());
    return bool(loaded);
}

bool qtReads(const QString &path, const char *format)
{
    QImageReader reader(path, format);
    const QImage image = reader.read();
    benchmark::DoNotOptimize(image.constBits());
    return !image.isNull();
}

// The JPEG at each side against Qt's reader, pair by pair.
void BM_OpenJpegPair(benchmark::State &state)
{
    const QString path = jpegFile(int(state.range(0)));
    paired(
        state, [&] { return loads(path); }, [&] { return qtReads(path, "jpeg"); }, "QImageReader");
}

// The big bitmap against copying its 32-bit pixels between two buffers
// already touched, pair by pair; `ours_faults` counts the page faults of an
// Open, which fresh memory costs.
void BM_OpenBigBmpPair(benchmark::State &state)
{
    const QString path = bitmapFile(BigSide);
    const size_t bytes = size_t(BigSide) * BigSide * 4;
    const std::unique_ptr<char[]> from(new char[bytes]), to(new char[bytes]);
    std::memset(from.get(), 0x5a, bytes);
    std::memset(to.get(), 0, bytes);
    const auto copy = [&] {
        std::memcpy(to.get(), from.get(), bytes);
        benchmark::DoNotOptimize(to.get());
        benchmark::ClobberMemory();
        return true;
    };
    paired(
        state, [&] { return loads(path); }, copy, "memcpy");
}

struct Format
{
    const char *name;
    QString (*file)(int side);
    const char *qtFormat;
};

constexpr Format Formats[] = {
    {"Bmp", bitmapFile, "bmp"}, {"Jpeg", jpegFile, "jpeg"},   {"Gif", gifFile, "gif"},
    {"Ico", icon24File, "ico"}, {"Ico32", icon32File, "ico"},
};

std::string nameOf(const char *format, const char *what, int side)
{
    return std::string("BM_Open") + format + "_" + what + "/" + std::to_string(side);
}

// Registered in a function so each file is made only when its benchmark runs.
std::vector<bench::Comparison> registerAll()
{
    std::vector<bench::Comparison> rows;
    for (const Format &f : Formats) {
        for (const int side : Sides) {
            const std::string ours = nameOf(f.name, "loadPicture", side);
            const std::string qt = nameOf(f.name, "QImageReader", side);
            benchmark::RegisterBenchmark(ours.c_str(), [f, side](benchmark::State &state) {
                openPicture(state, f.file(side));
            })->Unit(benchmark::kMillisecond);
            const bool icon = std::strncmp(f.name, "Ico", 3) == 0;
            const std::string size = std::to_string(side) + "x" + std::to_string(side);
            // Qt's icon reader (6.4.2) reads no image bigger than 256 x 256.
            if (!icon || side <= 256) {
                benchmark::RegisterBenchmark(qt.c_str(), [f, side](benchmark::State &state) {
                    readWithQt(state, f.file(side), f.qtFormat);
                })->Unit(benchmark::kMillisecond);
                rows.push_back({std::string("Open ") + f.name + " " + size, ours, qt, icon ? 1.10 : 1.05});
            }
            // An icon also against a bitmap of the same pixels, as Qt reads it.
            if (icon)
                rows.push_back({std::string("Open ") + f.name + " " + size + " vs Qt's BMP", ours,
                                nameOf("Bmp", "QImageReader", side), 1.10});
        }
    }
    const std::string big = nameOf("Bmp", "loadPicture", BigSide);
    benchmark::RegisterBenchmark(big.c_str(), [](benchmark::State &state) {
        openPicture(state, bitmapFile(BigSide));
    })->Unit(benchmark::kMillisecond);
    const std::string bigQt = nameOf("Bmp", "QImageReader", BigSide);
    benchmark::RegisterBenchmark(bigQt.c_str(), [](benchmark::State &state) {
        readWithQt(state, bitmapFile(BigSide), "bmp");
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CopyBigPixels", BM_CopyBigPixels)->Unit(benchmark::kMillisecond);
    rows.push_back({"Open Bmp 8192x8192 vs copying its pixels", big, "BM_CopyBigPixels", 3.0});
    rows.push_back({"Open Bmp 8192x8192", big, bigQt, 0});
    benchmark::RegisterBenchmark("BM_OpenJpegPair", BM_OpenJpegPair)
        ->ArgName("side")
        ->Arg(256)
        ->Arg(512)
        ->Arg(1024)
        ->Arg(2048)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OpenBigBmpPair", BM_OpenBigBmpPair)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The heap as the program sets it up: glibc's own thresholds move with
    // what was freed before, and with them whether a picture's memory is
    // fresh pages for one side of a pair and not for the other.
    setUpHeap();
    // An 8192 x 8192 picture needs 256 MB, beyond Qt's default limit.
    QImageReader::setAllocationLimit(1024);
    return bench::runWithRatios(argc, argv, registerAll());
}
