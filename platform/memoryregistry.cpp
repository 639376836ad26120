/*
 * Keeps the keys in one map by root and path, and the open handles in another that holds just the
 * key's location. A query goes from handle to location to key, so it sees values changed after the
 * open, and a key removed meanwhile is reported as not found while its handle still closes
 * normally.
 */
#include "platform/memoryregistry.h"

#include <cstring>

namespace dotwren {

void MemoryRegistry::setValue(RegKey root, const QByteArray &path, const QByteArray &name, std::uint32_t type,
                              const QByteArray &data)
{
    m_keys[{root, path}].values[name] = Value{type, data};
}

void MemoryRegistry::addKey(RegKey root, const QByteArray &path)
{
    m_keys[{root, path}];
}

void MemoryRegistry::removeKey(RegKey root, const QByteArray &path)
{
    m_keys.erase({root, path});
}

void MemoryRegistry::restrictAccess(RegKey root, const QByteArray &path, std::uint32_t granted)
{
    m_keys[{root, path}].granted = granted;
}

long MemoryRegistry::openKey(RegKey root, const QByteArray &path, std::uint32_t options, std::uint32_t access,
                             RegKey &key)
{
    // Recorded before the lookup, so a refused open shows too.
    m_lastOptions = options;
    m_lastAccess = access;
    const auto found = m_keys.find({root, path});
    if (found == m_keys.end())
        return reg::errorFileNotFound;
    // One bit outside the grant is enough to refuse: 0x2003F asked of a key granted 0x20019 leaves
    // 0x26.
    if ((access & ~found->second.granted) != 0)
        return reg::errorAccessDenied;
    key = m_nextHandle++;
    m_handles[key] = found->first;
    ++m_opened;
    return reg::errorSuccess;
}

long MemoryRegistry::queryValue(RegKey key, const QByteArray &name, std::uint32_t &type, char *data,
                                std::uint32_t &size)
{
    const auto handle = m_handles.find(key);
    if (handle == m_handles.end())
        return reg::errorInvalidHandle;
    const auto keyFound = m_keys.find(handle->second);
    if (keyFound == m_keys.end())
        return reg::errorFileNotFound;
    const auto value = keyFound->second.values.find(name);
    if (value == keyFound->second.values.end())
        return reg::errorFileNotFound;

    const auto needed = static_cast<std::uint32_t>(value->second.data.size());
    type = value->second.type;
    // With 1025 bytes for a buffer of 1024, size becomes 1025, type is set and data stays
    // untouched.
    if (needed > size) {
        size = needed;
        return reg::errorMoreData;
    }
    if (needed > 0)
        std::memcpy(data, value->second.data.constData(), needed);
    size = needed;
    return reg::errorSuccess;
}

long MemoryRegistry::closeKey(RegKey key)
{
    // A second close finds nothing to erase and gives errorInvalidHandle.
    return m_handles.erase(key) == 1 ? reg::errorSuccess : reg::errorInvalidHandle;
}

} // namespace dotwren
