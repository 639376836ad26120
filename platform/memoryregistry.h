#pragma once

#include "platform/registry.h"

#include <map>
#include <utility>

namespace dotwren {

/// A registry held in memory: the Linux build's stand-in keeps the one key it
/// offers in one, and tests fill their own. It also tells how it was used, so
/// a test can check that every opened key was closed again.
class MemoryRegistry : public Registry
{
public:
    /// Adds or replaces a value; the key comes into being with its first value.
    /// `data` is stored as given, so a text without its terminating zero can be stored.
    void setValue(RegKey root, const QByteArray &path, const QByteArray &name, std::uint32_t type,
                  const QByteArray &data);
    /// Creates a key without values.
    void addKey(RegKey root, const QByteArray &path);
    void removeKey(RegKey root, const QByteArray &path);
    /// Opens of this key that ask for more than `granted` fail with errorAccessDenied.
    void restrictAccess(RegKey root, const QByteArray &path, std::uint32_t granted);

    long openKey(RegKey root, const QByteArray &path, std::uint32_t options, std::uint32_t access,
                 RegKey &key) override;
    long queryValue(RegKey key, const QByteArray &name, std::uint32_t &type, char *data, std::uint32_t &size) override;
    long closeKey(RegKey key) override;

    int openedCount() const { return m_opened; }
    int stillOpen() const { return static_cast<int>(m_handles.size()); }
    std::uint32_t lastOptions() const { return m_lastOptions; }
    std::uint32_t lastAccess() const { return m_lastAccess; }

private:
    struct Value
    {
        std::uint32_t type = 0;
        QByteArray data;
    };
    struct Key
    {
        std::map<QByteArray, Value> values;
        std::uint32_t granted = ~std::uint32_t{0};
    };
    using Location = std::pair<RegKey, QByteArray>;

    std::map<Location, Key> m_keys;
    std::map<RegKey, Location> m_handles;
    RegKey m_nextHandle = 0x100;
    int m_opened = 0;
    std::uint32_t m_lastOptions = 0;
    std::uint32_t m_lastAccess = 0;
};

} // namespace dotwren
