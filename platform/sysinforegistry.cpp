/*
 * Answers registry calls from an in-memory store in which one value names an installed system
 * information program. Each openKey searches for the program first, then writes or removes that
 * value, and only then opens the key. Queries and closes go straight to the same store without a
 * new search.
 */
#include "platform/sysinforegistry.h"

#include "platform/sysinfo.h"
#include "platform/systemregistry.h"

#include <QStandardPaths>

namespace dotwren {

QStringList SysInfoRegistry::defaultPrograms()
{
    return {QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"), QStringLiteral("kinfocenter"),
            QStringLiteral("gnome-system-monitor")};
}

SysInfoRegistry::SysInfoRegistry(QStringList folders, QStringList programs)
    : m_folders(std::move(folders))
    , m_programs(std::move(programs))
{
}

QString SysInfoRegistry::findProgram() const
{
    // The order of m_programs is the preference: with hardinfo2 and hardinfo both installed, the
    // defaults give hardinfo2.
    for (const QString &name : m_programs) {
        const QString path = QStandardPaths::findExecutable(name, m_folders);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

long SysInfoRegistry::openKey(RegKey root, const QByteArray &path, std::uint32_t options, std::uint32_t access,
                              RegKey &key)
{
    // Looked up on every open, so a program installed while Dotwren runs is found.
    const QByteArray sysInfoKey = sysinfo::programKey.toLocal8Bit();
    const QString program = findProgram();
    if (program.isEmpty()) {
        // Takes away what an earlier open stored, in case the program has been uninstalled since.
        m_keys.removeKey(reg::hkeyLocalMachine, sysInfoKey);
    } else {
        // The closing null is part of the stored bytes, as is usual for a registry string.
        m_keys.setValue(reg::hkeyLocalMachine, sysInfoKey, sysinfo::programValue.toLocal8Bit(), reg::regSz,
                        program.toLocal8Bit() + '\0');
    }
    return m_keys.openKey(root, path, options, access, key);
}

long SysInfoRegistry::queryValue(RegKey key, const QByteArray &name, std::uint32_t &type, char *data,
                                 std::uint32_t &size)
{
    return m_keys.queryValue(key, name, type, data, size);
}

long SysInfoRegistry::closeKey(RegKey key)
{
    return m_keys.closeKey(key);
}

std::unique_ptr<Registry> makeSystemRegistry()
{
    return std::make_unique<SysInfoRegistry>();
}

} // namespace dotwren
