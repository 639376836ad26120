#include "core/pointerfile.h"

#include "installlayout.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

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

std::optional<CursorPicture> readCursorFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A cursor is small; anything large is not one of ours.
    const QByteArray bytes = file.read(1 << 20);
    // Directory: reserved, type (2 = cursor), count; each entry keeps the hot
    // spot where an icon keeps its planes and bit count.
    if (bytes.size() < 6 + 16)
        return std::nullopt;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    if (qFromLittleEndian<quint16>(data) != 0 || qFromLittleEndian<quint16>(data + 2) != 2
        || qFromLittleEndian<quint16>(data + 4) == 0)
        return std::nullopt;
    const QPoint hotSpot(qFromLittleEndian<quint16>(data + 10), qFromLittleEndian<quint16>(data + 12));

    QBuffer buffer;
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
