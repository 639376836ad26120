#pragma once

#include "platform/memoryregistry.h"

#include <QStringList>

namespace dotwren {

/// The registry as this desktop can offer it: no registry at all, except that
/// the system information key names a system information program installed
/// here. Without one, no key is found.
class SysInfoRegistry : public Registry
{
public:
    /// The programs looked for, best first.
    static QStringList defaultPrograms();

    /// Looks in `folders`, or on PATH when that is empty.
    explicit SysInfoRegistry(QStringList folders = {}, QStringList programs = defaultPrograms());

    /// The first program found, or an empty text.
    QString findProgram() const;

    long openKey(RegKey root, const QByteArray &path, std::uint32_t options, std::uint32_t access,
                 RegKey &key) override;
    long queryValue(RegKey key, const QByteArray &name, std::uint32_t &type, char *data, std::uint32_t &size) override;
    long closeKey(RegKey key) override;

private:
    QStringList m_folders;
    QStringList m_programs;
    MemoryRegistry m_keys;
};

} // namespace dotwren
