#include "formats/pointerfile.h"

#include "core/icondirectory.h"
#include "formats/icon.h"
#include "installlayout.h"
#include "storage/guardedpath.h"
#include "storage/picturefile.h"

#include <QDir>
#include <QFile>

#include <memory>
#include <new>

namespace dotwren {

QString pointerFilePath()
{
    QString path = QString::fromLatin1(PointerFileName);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

QStringList pointerFileCandidates(const QString &programFolder)
{
    const QString dataFolder = QDir(programFolder).filePath(QString::fromLatin1(installlayout::dataFolderFromProgram));
    return {pointerFilePath(), QDir::cleanPath(QDir(dataFolder).filePath(pointerFilePath()))};
}

namespace {

// Through the guards of Open: only the directory and the first image are
// read, and an image that shows what the file does not hold is refused.
std::optional<CursorPicture> readCursor(const ByteSource &source)
{
    QString reason;
    const std::optional<IconDirectory> directory = loadIconDirectory(source, reason);
    if (!directory || directory->type != IconDirectory::Cursor)
        return std::nullopt;
    const QList<IconEntry> entries = describeIconEntries(*directory, source, reason);
    if (entries.isEmpty())
        return std::nullopt;
    // The first image, whose hot spot the directory gives. A pointer larger
    // than any the desktop shows would only break the connection to it.
    const IconEntry &first = entries.first();
    if (first.width <= 0 || first.height <= 0 || first.width > MaxPointerSide || first.height > MaxPointerSide)
        return std::nullopt;
    LoadedPicture image = decodeIconEntry(source, first);
    if (image.image.isNull())
        return std::nullopt;
    return CursorPicture{std::move(image.image), directory->entries.first().hotSpot()};
}

} // namespace

std::optional<CursorPicture> readCursorFile(const QString &path)
{
    try {
        // The built-in hand is a resource of the program's own.
        if (path.startsWith(QLatin1Char(':'))) {
            QFile resource(path);
            if (!resource.open(QIODevice::ReadOnly))
                return std::nullopt;
            const QByteArray bytes = resource.readAll();
            return readCursor(ByteArraySource(bytes));
        }
        // The working folder may be a shared one: a pointer another user left
        // there could put its hot spot anywhere.
        if (QDir::isRelativePath(path) && !isGuardedFromOthers(QString(), path))
            return std::nullopt;
        // Only a plain file: opening a FIFO would stall the press that asked for it.
        QString reason;
        const std::unique_ptr<PictureFile> file = PictureFile::open(path, reason);
        if (!file)
            return std::nullopt;
        return readCursor(*file);
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
}

std::optional<CursorPicture> readFirstCursorFile(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (auto picture = readCursorFile(path))
            return picture;
    }
    return std::nullopt;
}

} // namespace dotwren
