// open_under_limit memory|threads VALUE SMALL PICTURE
//
// Opens SMALL, paints on it, then opens PICTURE through the Open command with
// the address space limited to VALUE MB above what the process holds by then
// (memory), or with at most VALUE processes and threads for its user
// (threads). Prints one line saying how the command ended:
//
//   opened W H            the picture is the image and both views show it
//   refused memory        the message said memory ran out; nothing changed
//   refused other: TEXT   another message; nothing changed
//   broken: WHAT          the command left something wrong
//
// A crash or a hang is for the caller to see.

#include "document/document.h"
#include "document/filecommands.h"
#include "formats/pictureloader.h"
#include "storage/outofmemory.h"
#include "support/addressspace.h"
#include "support/scriptedprompts.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/resource.h>

using namespace dotwren;

namespace {

int say(const char *line, const QString &detail = {})
{
    std::printf("%s%s\n", line, qPrintable(detail));
    return 0;
}

// Only the soft limit, so it can be put back for the checks afterwards.
std::optional<rlim_t> setSoftLimit(int resource, rlim_t value)
{
    rlimit limit;
    if (getrlimit(resource, &limit) != 0)
        return std::nullopt;
    const rlim_t before = limit.rlim_cur;
    limit.rlim_cur = value;
    if (setrlimit(resource, &limit) != 0)
        return std::nullopt;
    return before;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    const bool memory = std::strcmp(argv[1], "memory") == 0;
    const long value = std::atol(argv[2]);
    const QString small = QFile::decodeName(argv[3]);
    const QString picture = QFile::decodeName(argv[4]);

    Document document;
    ScriptedPrompts prompts;
    FileCommands commands(document, prompts, QFileInfo(picture).path());
    prompts.answer(small);
    if (commands.open() != FileCommands::Result::Done)
        return say("broken: the small picture did not open");
    document.paint(MouseButton::Left, QPointF(12 + 6, 12 + 6), rgbColor(255, 0, 0), TransparentColor, BrushSize::Thin);
    const QImage image = document.picMonitor().raster().copy();
    const QImage canvas = document.PicEdit().raster().copy();
    const QImage preview = document.PicMon_L().raster().copy();
    const QString filePath = commands.FilePath();

    const int resource = memory ? RLIMIT_AS : RLIMIT_NPROC;
    const rlim_t limit = memory ? rlim_t(addressspace::vmSizeKb() + value * 1024) * 1024 : rlim_t(value);
    const std::optional<rlim_t> before = memory && addressspace::vmSizeKb() < 0 ? std::nullopt
                                                                                : setSoftLimit(resource, limit);
    if (!before)
        return say("broken: cannot set the limit");
    prompts.answer(picture);
    const FileCommands::Result result = commands.open();
    if (!setSoftLimit(resource, *before))
        return say("broken: cannot lift the limit");

    if (prompts.busy)
        return say("broken: the wait pointer stayed on");
    if (result == FileCommands::Result::Done) {
        const QImage &shown = document.picMonitor().raster();
        if (commands.FilePath() != picture || prompts.messages.size() != 0)
            return say("broken: opened, but FilePath or the messages are wrong");
        const LoadedPicture again = loadPicture(picture);
        if (!again || shown != again.image)
            return say("broken: the image is not the picture");
        if (document.PicEdit().readPixel(1, 1) != document.picMonitor().readPixel(0, 0)
            || document.PicMon_L().readPixel(0, 0) != document.picMonitor().readPixel(0, 0))
            return say("broken: the views were not rebuilt");
        std::printf("opened %d %d\n", shown.width(), shown.height());
        return 0;
    }
    if (result != FileCommands::Result::Failed || prompts.messages.size() != 1)
        return say("broken: a failure was not reported once");
    if (document.picMonitor().raster() != image || document.PicEdit().raster() != canvas
        || document.PicMon_L().raster() != preview || commands.FilePath() != filePath)
        return say("broken: refused, but the image, a view or FilePath changed");
    const QString text = prompts.messages.first().text;
    if (text.contains(outOfMemoryReason()))
        return say("refused memory");
    return say("refused other: ", QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}
