// Peak memory of an Open, beside Qt's reader alone on the same file.
//
// For a picture of N pixels the reader alone holds its 4N bytes of 32-bit
// pixels; the Open command ends with the picture and the image surface's
// raster, 2 x 4N, and should not need much more on the way. Each iteration
// resets the kernel's peak resident size (VmHWM) and reads it afterwards; the
// counters give the median peak above the resident size before, in MB and in
// units of 4N.

#include "document/document.h"
#include "document/filecommands.h"
#include "support/scriptedprompts.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

using namespace dotwren;

namespace {

constexpr int GifSide = 5790;
constexpr int BitmapSide = 4096;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

void put16(QByteArray &out, int v)
{
    out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, int(v & 0xFFFF));
    put16(out, int(v >> 16));
}

// A few dozen bytes that declare one frame of GifSide x GifSide and code a
// single pixel of it.
QString tinyHugeGif()
{
    static const QString path = [] {
        QByteArray out("GIF89a");
        put16(out, GifSide);
        put16(out, GifSide);
        out.append(char(0x80)).append('\0').append('\0'); // two colours
        out.append("\xFF\0\0\0\0\xFF", 6);
        out.append(',');
        put16(out, 0);
        put16(out, 0);
        put16(out, GifSide);
        put16(out, GifSide);
        out.append('\0');
        out.append('\2');              // minimum code size
        out.append("\2\x44\x01\0", 4); // clear, pixel 0, end
        out.append(';');
        const QString p = folder().filePath(QStringLiteral("tiny-huge.gif"));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(out);
        return p;
    }();
    return path;
}

QString bigBitmap()
{
    static const QString path = [] {
        const QString p = folder().filePath(QStringLiteral("big.bmp"));
        const quint32 row = BitmapSide * 3;
        QByteArray out("BM");
        put32(out, 54 + row * BitmapSide);
        put32(out, 0);
        put32(out, 54);
        put32(out, 40);
        put32(out, BitmapSide);
        put32(out, BitmapSide);
        put16(out, 1);
        put16(out, 24);
        put32(out, 0);
        put32(out, row * BitmapSide);
        for (int i = 0; i < 4; ++i)
            put32(out, 0);
        QByteArray pixels(qsizetype(row) * BitmapSide, Qt::Uninitialized);
        for (qsizetype i = 0; i < pixels.size(); ++i)
            pixels[i] = char((i * 7) & 0xFF);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(out + pixels);
        return p;
    }();
    return path;
}

long statusKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    }
    return -1;
}

bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear);
}

template<typename Work>
void measurePeak(benchmark::State &state, qint64 pixels, Work work)
{
    std::vector<double> peaks;
    for (auto _ : state) {
        if (!resetPeak()) {
            state.SkipWithError("cannot reset the peak resident size (/proc/self/clear_refs)");
            return;
        }
        const long before = statusKb("VmRSS");
        work(state);
        peaks.push_back(double(statusKb("VmHWM") - before) * 1024);
    }
    std::sort(peaks.begin(), peaks.end());
    const double median = peaks.empty() ? 0 : peaks[peaks.size() / 2];
    state.counters["peak_MB"] = median / (1024 * 1024);
    state.counters["peak_per_4N"] = median / (4.0 * double(pixels));
}

void readWithQt(benchmark::State &state, const QString &path, qint64 pixels)
{
    measurePeak(state, pixels, [&](benchmark::State &s) {
        QImageReader reader(path);
        const QImage image = reader.read();
        if (image.isNull())
            s.SkipWithError("Qt could not read the picture");
        benchmark::DoNotOptimize(image.constBits());
    });
}

void openWithCommand(benchmark::State &state, const QString &path, qint64 pixels)
{
    measurePeak(state, pixels, [&](benchmark::State &s) {
        Document document;
        ScriptedPrompts prompts;
        FileCommands commands(document, prompts, folder().path());
        prompts.answer(path);
        if (commands.open() != FileCommands::Result::Done)
            s.SkipWithError("the picture did not open");
        benchmark::DoNotOptimize(document.picMonitor().raster().constBits());
    });
}

constexpr qint64 GifPixels = qint64(GifSide) * GifSide;
constexpr qint64 BitmapPixels = qint64(BitmapSide) * BitmapSide;

void BM_PeakTinyHugeGif_QImageReader(benchmark::State &state)
{
    readWithQt(state, tinyHugeGif(), GifPixels);
}
void BM_PeakTinyHugeGif_Open(benchmark::State &state)
{
    openWithCommand(state, tinyHugeGif(), GifPixels);
}
void BM_PeakBitmap4096_QImageReader(benchmark::State &state)
{
    readWithQt(state, bigBitmap(), BitmapPixels);
}
void BM_PeakBitmap4096_Open(benchmark::State &state)
{
    openWithCommand(state, bigBitmap(), BitmapPixels);
}

BENCHMARK(BM_PeakTinyHugeGif_QImageReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakTinyHugeGif_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakBitmap4096_QImageReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakBitmap4096_Open)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
