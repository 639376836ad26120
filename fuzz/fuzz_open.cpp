// The Open command on hostile bytes: the file goes through FileCommands::open()
// as the user's would (loader, placing the picture, RebuildViews), and the
// image is then encoded as both file formats. The first byte picks the file's
// extension; the replay of the corpus opens every input under each name Open
// offers, since a name must never change which decoder reads the content.
//
// Beyond crashes and sanitizer reports, it checks that the same file read again
// over a differently scribbled heap gives the same picture: a reader that
// leaves pixels unwritten would show memory the file never held.

#include "document/document.h"
#include "document/filecommands.h"
#include "formats/bitmap.h"
#include "formats/fileformats.h"
#include "formats/icon.h"
#include "formats/pictureloader.h"
#include "support/heapscribble.h"
#include "support/scriptedprompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace dotwren;

namespace {

const char *const Suffixes[] = {"", ".ico", ".bmp", ".dib", ".cur", ".gif", ".jpg", ".png"};

QTemporaryDir *folder = nullptr;

// Every extension Open offers: its own formats', and those of every picture
// Qt reads through "all files"; none, and a name that ends in ".".
QStringList everySuffix()
{
    QStringList suffixes;
    for (const char *suffix : Suffixes)
        suffixes.append(QLatin1String(suffix));
    for (const FileFormat &format : fileFormats())
        if (format.offeredToOpen)
            for (const QString &extension : format.extensions)
                suffixes.append(QLatin1Char('.') + extension);
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        suffixes.append(QLatin1Char('.') + QString::fromLatin1(format));
    suffixes.removeDuplicates();
    return suffixes;
}

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_open: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    // Pictures of a million pixels at most keep every input well under a
    // second with the sanitizers; the checks do not depend on the limit.
    QImageReader::setAllocationLimit(4);
    folder = new QTemporaryDir;
    if (!folder->isValid())
        fail("no temporary folder");
    return 0;
}

namespace {

void openUnderName(const QByteArray &bytes, const QString &suffix)
{
    const QString path = folder->filePath(QStringLiteral("input") + suffix);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            fail("cannot write the input");
    }

    Document document;
    ScriptedPrompts prompts;
    FileCommands commands(document, prompts, folder->path());
    prompts.answer(path);
    heap::scribble(0x55);
    const FileCommands::Result result = commands.open();
    heap::scribble(0xAA);
    const LoadedPicture again = loadPicture(path);
    heap::stopScribbling();

    if (result == FileCommands::Result::Done) {
        if (!again)
            fail("a second read failed where the first succeeded");
        if (document.picMonitor().raster() != again.image)
            fail("two reads of one file gave different pictures");
        if (!prompts.messages.isEmpty())
            fail("a successful open showed a message");
        const QImage raster = document.picMonitor().raster();
        if (encodeBitmap(raster).isEmpty() || encodeIcon(makeIcon(raster)).size() != IconFileSize)
            fail("an encoder gave nothing");
    } else {
        if (result != FileCommands::Result::Failed || prompts.messages.size() != 1)
            fail("a failed open was not reported once");
        if (again)
            fail("a second read succeeded where the first failed");
    }
    if (prompts.busy)
        fail("the wait pointer was left on");
    QFile::remove(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const char *suffix = Suffixes[data[0] % (sizeof Suffixes / sizeof *Suffixes)];
    openUnderName(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)), QLatin1String(suffix));
    return 0;
}

extern "C" int DotwrenReplayUnderEveryName(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const QStringList suffixes = everySuffix();
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    for (const QString &suffix : suffixes)
        openUnderName(bytes, suffix);
    return 0;
}
