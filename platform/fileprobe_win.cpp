/*
 * Judges a path by a single query of its attributes.
 */
#include "platform/fileprobe.h"

#include <QDir>

#include <windows.h>

namespace dotwren {

bool LocalFileProbe::isRegularFile(const QString &path) const
{
    if (path.isEmpty())
        return false;
    const QString native = QDir::toNativeSeparators(path);
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t *>(native.utf16()));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // A plain file with 0x20 gives 0 and passes; with the hidden bit, 0x22 leaves 2 and fails.
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
}

} // namespace dotwren
