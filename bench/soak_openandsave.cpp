// Soak run: many Open and save cycles through the file commands, watching the
// resident memory and the open file descriptors. Not run in CI; run it by hand:
//
//     build/bench/dotwren_soak [icon cycles] [bitmap cycles] [hostile pictures]
//
// Each cycle opens the file, paints a pixel, saves over it (the overwrite
// save) and saves a copy with a name. The figures after the first cycle are
// the reference; the run fails if the resident size then grows by more than
// 4 MB or a descriptor is left open.
//
// Last, it opens hostile pictures of many different sizes (tiny files for
// pictures of up to 100 MB: run-length bitmaps that end at once, GIFs whose
// small frame lies on a huge screen), each followed by the small icon; after
// every one of them the resident size must be back within 4 MB of where it
// was before the first, as the program's own start leaves the heap
// (setUpHeap()).

#include "core/brush.h"
#include "core/imagememory.h"
#include "document/document.h"
#include "document/filecommands.h"
#include "formats/bitmap.h"
#include "formats/icon.h"
#include "support/filecommand.h"
#include "support/filefixtures.h"
#include "support/scriptedprompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace dotwren;

namespace {

long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

int openDescriptors()
{
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

QImage pattern(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb((x * 7 + y) & 0xFF, (y * 5) & 0xFF, (x ^ y) & 0xFF);
    }
    return image;
}

struct Figures
{
    long firstKb = 0, lastKb = 0, highestKb = 0;
    int firstFds = 0, lastFds = 0, mostFds = 0;
};

bool cycle(FileCommands &commands, ScriptedPrompts &prompts, Document &document, const QString &path,
           const QString &copy, int i, bool asIcon)
{
    prompts.answer(path);
    if (commands.open() != FileCommands::Result::Done)
        return false;
    document.paint(MouseButton::Left, QPointF(6 + 12 * (i % 32), 6), rgbColor(i & 0xFF, 0, 0), TransparentColor,
                   BrushSize::Thin);
    if (commands.overwriteSave() != FileCommands::Result::Done)
        return false;
    prompts.answer(copy);
    const FileCommands::Result saved = FileCommand::saveWithName(asIcon ? "icon" : "bitmap").runOn(commands);
    // The script keeps what it was shown; the soak must not measure that.
    prompts.dialogs.clear();
    prompts.messages.clear();
    prompts.busyCalls.clear();
    return saved == FileCommands::Result::Done;
}

bool soak(const char *what, const QString &path, const QString &copy, int cycles, bool asIcon)
{
    Document document;
    ScriptedPrompts prompts;
    FileCommands commands(document, prompts, QFileInfo(path).absolutePath());
    Figures f;
    for (int i = 0; i < cycles; ++i) {
        if (!cycle(commands, prompts, document, path, copy, i, asIcon)) {
            std::printf("%s: cycle %d failed\n", what, i + 1);
            return false;
        }
        const long kb = residentKb();
        const int fds = openDescriptors();
        if (i == 0) {
            f.firstKb = f.highestKb = kb;
            f.firstFds = f.mostFds = fds;
        }
        f.highestKb = std::max(f.highestKb, kb);
        f.mostFds = std::max(f.mostFds, fds);
        f.lastKb = kb;
        f.lastFds = fds;
    }
    const bool flat = f.highestKb - f.firstKb <= 4096 && f.mostFds == f.firstFds && f.lastFds == f.firstFds;
    std::printf("%s, %d cycles: resident %.1f MB after the first, %.1f MB at the end, %.1f MB at most (%+.1f MB); "
                "descriptors %d, %d, at most %d: %s\n",
                what, cycles, f.firstKb / 1024.0, f.lastKb / 1024.0, f.highestKb / 1024.0,
                (f.highestKb - f.firstKb) / 1024.0, f.firstFds, f.lastFds, f.mostFds, flat ? "flat" : "GROWING");
    return flat;
}

QByteArray le16(int v)
{
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF);
}

QByteArray le32(quint32 v)
{
    return le16(int(v & 0xFFFF)) + le16(int(v >> 16));
}

// An 8-bit run-length bitmap that ends at once: all of it is gaps.
QByteArray emptyRunLengthBitmap(int w, int h)
{
    const QByteArray data("\x00\x01", 2);
    const QByteArray palette("\x00\x00\xFF\x00\x00\xFF\x00\x00", 8);
    const quint32 offset = 14 + 40 + 8;
    return "BM" + le32(offset + 2) + le32(0) + le32(offset) + le32(40) + le32(quint32(w)) + le32(quint32(h)) + le16(1)
        + le16(8) + le32(1) + le32(2) + le32(0) + le32(0) + le32(2) + le32(0) + palette + data;
}

// A 4 x 4 frame in the corner of a screen of w x h.
QByteArray gifOnHugeScreen(int w, int h)
{
    return "GIF89a" + le16(w) + le16(h) + QByteArray("\x80\x00\x00\xFF\x00\x00\x00\xFF\x00,", 10) + le32(0) + le16(4)
        + le16(4) + QByteArray("\x00\x02\x02\x44\x01\x00;", 7);
}

using fixtures::writeBytes;

bool manyPictures(const QString &folder, const QString &icon, int pictures)
{
    Document document;
    ScriptedPrompts prompts;
    FileCommands commands(document, prompts, folder);
    const auto open = [&](const QString &path) {
        prompts.answer(path);
        const bool done = commands.open() == FileCommands::Result::Done;
        prompts.dialogs.clear();
        if (done)
            prompts.messages.clear();
        prompts.busyCalls.clear();
        return done;
    };
    const QString bitmap = QDir(folder).filePath(QStringLiteral("hostile.bmp"));
    const QString gif = QDir(folder).filePath(QStringLiteral("hostile.gif"));
    // Each reader once, small, before the reference.
    if (!writeBytes(bitmap, emptyRunLengthBitmap(40, 30)) || !writeBytes(gif, gifOnHugeScreen(40, 30)) || !open(bitmap)
        || !open(gif) || !open(icon))
        return false;
    const long startKb = residentKb();
    long highestKb = startKb, lastKb = startKb;
    quint32 seed = 12345;
    const auto next = [&](int below) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(below));
    };
    for (int i = 0; i < pictures; ++i) {
        const int w = 1000 + next(7000);
        const int h = 1000 + next(std::min(7000, 25'000'000 / w - 999));
        const bool asGif = i % 2 == 1;
        const QString path = asGif ? gif : bitmap;
        if (!writeBytes(path, asGif ? gifOnHugeScreen(w, h) : emptyRunLengthBitmap(w, h)) || !open(path)
            || !open(icon)) {
            std::printf("many pictures: picture %d (%d x %d) failed: %s\n", i + 1, w, h,
                        prompts.messages.isEmpty() ? "" : qPrintable(prompts.messages.last().text));
            return false;
        }
        lastKb = residentKb();
        highestKb = std::max(highestKb, lastKb);
    }
    const bool flat = highestKb - startKb <= 4096;
    std::printf("%d hostile pictures of up to 100 MB, each followed by the icon: resident %.1f MB before, %.1f MB at "
                "the end, %.1f MB at most (%+.1f MB): %s\n",
                pictures, startKb / 1024.0, lastKb / 1024.0, highestKb / 1024.0, (highestKb - startKb) / 1024.0,
                flat ? "back each time" : "GROWING");
    return flat;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // As the program does when it starts.
    if (!std::getenv("DOTWREN_SOAK_DEFAULT_HEAP"))
        setUpHeap();
    const int iconCycles = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int bitmapCycles = argc > 2 ? std::atoi(argv[2]) : 50;
    const int hostilePictures = argc > 3 ? std::atoi(argv[3]) : 60;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;

    const QString icon = dir.filePath(QStringLiteral("soak.ico"));
    const QString bitmap = dir.filePath(QStringLiteral("soak.bmp"));
    QFile iconFile(icon), bitmapFile(bitmap);
    if (!iconFile.open(QIODevice::WriteOnly) || iconFile.write(encodeIcon(makeIcon(pattern(32, 32)))) != IconFileSize)
        return 2;
    const QByteArray big = encodeBitmap(pattern(4096, 4096));
    if (!bitmapFile.open(QIODevice::WriteOnly) || bitmapFile.write(big) != big.size())
        return 2;
    iconFile.close();
    bitmapFile.close();

    const bool iconsFlat = soak("32 x 32 icon", icon, dir.filePath(QStringLiteral("copy.ico")), iconCycles, true);
    const bool bitmapsFlat = soak("4096 x 4096 bitmap", bitmap, dir.filePath(QStringLiteral("copy.bmp")), bitmapCycles,
                                  false);
    const bool backEachTime = manyPictures(dir.path(), icon, hostilePictures);
    return iconsFlat && bitmapsFlat && backEachTime ? 0 : 1;
}
