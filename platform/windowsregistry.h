#pragma once

#include "platform/registry.h"

namespace dotwren {

/// The Windows registry itself, through RegOpenKeyExA, RegQueryValueExA and
/// RegCloseKey. Results are the system's own error codes.
class WindowsRegistry : public Registry
{
public:
    long openKey(RegKey root, const QByteArray &path, std::uint32_t options, std::uint32_t access,
                 RegKey &key) override;
    long queryValue(RegKey key, const QByteArray &name, std::uint32_t &type, char *data, std::uint32_t &size) override;
    long closeKey(RegKey key) override;
};

} // namespace dotwren
