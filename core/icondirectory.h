#pragma once

#include <QByteArrayView>
#include <QList>
#include <QPoint>
#include <QtGlobal>

#include <optional>

namespace dotwren {

/// One entry of the directory that starts an icon or cursor file (ICONDIRENTRY).
struct IconDirectoryEntry
{
    int width = 0;  ///< bWidth as stored: 0 stands for 256, or for the image header's width
    int height = 0; ///< bHeight, likewise
    int colourCount = 0;
    quint16 planes = 0;   ///< wPlanes; a cursor keeps its hot spot's x here
    quint16 bitCount = 0; ///< wBitCount; a cursor keeps its hot spot's y here
    quint32 bytesInRes = 0;
    quint32 imageOffset = 0; ///< from the start of the file

    QPoint hotSpot() const { return QPoint(planes, bitCount); }
};

/// The directory (ICONDIR) with every entry it announces.
struct IconDirectory
{
    enum Type : quint16 { Icon = 1, Cursor = 2 };

    Type type = Icon;
    QList<IconDirectoryEntry> entries; ///< never empty
};

/// Reads the directory from the first bytes of a file: nothing unless they
/// hold the whole directory, with reserved 0, type icon or cursor, and at least
/// one entry. The images themselves are not looked at.
std::optional<IconDirectory> readIconDirectory(QByteArrayView bytes);

} // namespace dotwren
