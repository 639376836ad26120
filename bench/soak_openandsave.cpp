// Soak run: many Open and save cycles through the file commands, watching the
// resident memory and the open file descriptors. Not run in CI; run it by hand:
//
//     build/bench/dotwren_soak [icon cycles] [bitmap cycles]
//
// Each cycle opens the file, paints a pixel, saves over it (the overwrite
// save) and saves a copy with a name. The figures after the first cycle are
// the reference; the run fails if the resident size then grows by more than
// 4 MB or a descriptor is left open.

#include "core/brush.h"
#include "core/editorsurfaces.h"
#include "files/bitmapfile.h"
#include "files/filecommands.h"
#include "files/iconfile.h"
#include "support/filecommand.h"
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

bool cycle(FileCommands &commands, ScriptedPrompts &prompts, EditorSurfaces &surfaces, const QString &path,
           const QString &copy, int i, bool asIcon)
{
    prompts.answer(path);
    if (commands.open() != FileCommands::Result::Done)
        return false;
    paintStep(surfaces, MouseButton::Left, QPointF(6 + 12 * (i % 32), 6), rgbColor(i & 0xFF, 0, 0), TransparentColor,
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
    EditorSurfaces surfaces;
    ScriptedPrompts prompts;
    FileCommands commands(surfaces, prompts, QFileInfo(path).absolutePath());
    Figures f;
    for (int i = 0; i < cycles; ++i) {
        if (!cycle(commands, prompts, surfaces, path, copy, i, asIcon)) {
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int iconCycles = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int bitmapCycles = argc > 2 ? std::atoi(argv[2]) : 50;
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
    return iconsFlat && bitmapsFlat ? 0 : 1;
}
