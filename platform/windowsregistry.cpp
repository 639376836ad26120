/*
 * Passes each registry call on to the Windows API, converting key handles and integer types on the
 * way in and out.
 */
#include "platform/windowsregistry.h"

#include "platform/systemregistry.h"

#include <windows.h>

namespace dotwren {

namespace {

HKEY handle(RegKey key)
{
    return reinterpret_cast<HKEY>(key);
}

} // namespace

long WindowsRegistry::openKey(RegKey root, const QByteArray &path, std::uint32_t options, std::uint32_t access,
                              RegKey &key)
{
    HKEY opened = nullptr;
    const LONG result = RegOpenKeyExA(handle(root), path.constData(), options, access, &opened);
    // On failure the caller's key keeps its former value.
    if (result == ERROR_SUCCESS)
        key = reinterpret_cast<RegKey>(opened);
    return result;
}

long WindowsRegistry::queryValue(RegKey key, const QByteArray &name, std::uint32_t &type, char *data,
                                 std::uint32_t &size)
{
    DWORD valueType = 0;
    // Holds the room at data going in and the bytes used or needed coming out. DWORD is a
    // different type from std::uint32_t, hence the locals.
    DWORD bytes = size;
    const LONG result = RegQueryValueExA(handle(key), name.constData(), nullptr, &valueType,
                                         reinterpret_cast<BYTE *>(data), &bytes);
    // Copied back on failure too, so after ERROR_MORE_DATA the caller learns the size needed.
    type = valueType;
    size = bytes;
    return result;
}

long WindowsRegistry::closeKey(RegKey key)
{
    return RegCloseKey(handle(key));
}

std::unique_ptr<Registry> makeSystemRegistry()
{
    return std::make_unique<WindowsRegistry>();
}

} // namespace dotwren
