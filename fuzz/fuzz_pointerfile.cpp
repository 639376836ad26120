// The pointer file's reader on hostile bytes. Beyond crashes and sanitizer
// reports, the same file read again over a differently scribbled heap must
// give the same pointer: a reader that leaves pixels unwritten would show
// memory the file never held.

#include "formats/pointerfile.h"
#include "support/heapscribble.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace dotwren;

namespace {

QTemporaryDir *folder = nullptr;

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_pointerfile: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    folder = new QTemporaryDir;
    if (!folder->isValid())
        fail("no temporary folder");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = folder->filePath(QStringLiteral("Lgbarrow.cur"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            fail("cannot write the input");
    }
    heap::scribble(0x55);
    const std::optional<CursorPicture> cursor = readCursorFile(path);
    heap::scribble(0xAA);
    const std::optional<CursorPicture> again = readCursorFile(path);
    heap::stopScribbling();
    if (cursor.has_value() != again.has_value())
        fail("two reads of one file disagree on whether it is a pointer");
    if (!cursor)
        return 0;
    if (cursor->image.isNull())
        fail("a pointer without a picture");
    if (cursor->image.width() > MaxPointerSide || cursor->image.height() > MaxPointerSide)
        fail("a pointer larger than a pointer can be");
    if (cursor->image != again->image || cursor->hotSpot != again->hotSpot)
        fail("two reads of one file gave different pointers");
    return 0;
}
