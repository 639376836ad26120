/*
 * Locates a cursor file and decodes its picture and hot spot. pointerFileCandidates lists paths in
 * order of preference, and readFirstCursorFile hands the paths it is given to readCursorFile until
 * one yields a picture.
 */
#include "core/pointerfile.h"

#include "core/icondirectory.h"
#include "installlayout.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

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
    // The relative path comes first, so a file in the working directory wins over the one in the
    // data folder.
    return {pointerFilePath(), QDir::cleanPath(QDir(dataFolder).filePath(pointerFilePath()))};
}

std::optional<CursorPicture> readCursorFile(const QString &path)
{
    // Only a plain file: opening a FIFO would stall the press that asked for it.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A cursor is small; anything large is not one of ours.
    const QByteArray bytes = file.read(1 << 20);
    const std::optional<IconDirectory> directory = readIconDirectory(bytes);
    if (!directory || directory->type != IconDirectory::Cursor)
        return std::nullopt;
    // Only cursors get here: in an icon these two fields hold planes and bit count instead.
    const QPoint hotSpot = directory->entries.first().hotSpot();

    QBuffer buffer;
    // Decoding the bytes already read, rather than the file again, keeps picture and hot spot from
    // the same content.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "cur");
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return CursorPicture{image, hotSpot};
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
