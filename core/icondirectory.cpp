/*
 * Decodes the little-endian directory at the start of an icon or cursor file into an
 * IconDirectory. The fixed header is checked first, then the length its count calls for, and only
 * then are entries read.
 */
#include "core/icondirectory.h"

#include <QtEndian>

namespace dotwren {

namespace {

constexpr qsizetype HeaderSize = 6;
constexpr qsizetype EntrySize = 16;

} // namespace

std::optional<IconDirectory> readIconDirectory(QByteArrayView bytes)
{
    if (bytes.size() < HeaderSize)
        return std::nullopt;
    const auto *d = reinterpret_cast<const uchar *>(bytes.data());
    const quint16 reserved = qFromLittleEndian<quint16>(d);  // idReserved
    const quint16 type = qFromLittleEndian<quint16>(d + 2);  // idType
    const quint16 count = qFromLittleEndian<quint16>(d + 4); // idCount
    // Refusing a zero count keeps entries non-empty, so readCursorFile can take first() without a
    // test.
    if (reserved != 0 || (type != IconDirectory::Icon && type != IconDirectory::Cursor) || count == 0)
        return std::nullopt;
    // Two entries need 6 + 2 * 16 = 38 bytes; past this test each read in the loop stays inside
    // bytes.
    if (bytes.size() < HeaderSize + count * EntrySize)
        return std::nullopt;

    IconDirectory directory;
    // Type is 1 or 2 by now, so the cast yields a named enumerator.
    directory.type = IconDirectory::Type(type);
    directory.entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        const uchar *e = d + HeaderSize + i * EntrySize;
        IconDirectoryEntry entry;
        entry.width = e[0];                                     // bWidth
        entry.height = e[1];                                    // bHeight
        entry.colourCount = e[2];                               // bColorCount; e[3] is reserved
        entry.planes = qFromLittleEndian<quint16>(e + 4);       // wPlanes or hot spot x
        entry.bitCount = qFromLittleEndian<quint16>(e + 6);     // wBitCount or hot spot y
        entry.bytesInRes = qFromLittleEndian<quint32>(e + 8);   // dwBytesInRes
        entry.imageOffset = qFromLittleEndian<quint32>(e + 12); // dwImageOffset
        directory.entries.append(entry);
    }
    return directory;
}

} // namespace dotwren
