#include "platform/registry.h"

namespace dotwren {

bool GetKeyValue(Registry &registry, RegKey root, const QString &path, const QString &name, QString &value)
{
    RegKey key = 0;
    if (registry.openKey(root, path.toLocal8Bit(), 0, reg::getKeyValueAccess, key) != reg::ERROR_SUCCESS) {
        value.clear();
        return false;
    }

    QByteArray buffer(1024, '\0');
    std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
    std::uint32_t type = 0;
    if (registry.queryValue(key, name.toLocal8Bit(), type, buffer.data(), size) != reg::ERROR_SUCCESS) {
        value.clear();
        registry.closeKey(key);
        return false;
    }

    // Only one zero is dropped: a text stored without its terminator keeps
    // every byte, and a number whose top byte is zero loses that byte.
    QByteArray bytes = buffer.left(static_cast<qsizetype>(size));
    if (!bytes.isEmpty() && bytes.back() == '\0')
        bytes.chop(1);

    if (type == reg::REG_SZ) {
        value = QString::fromLocal8Bit(bytes);
    } else if (type == reg::REG_DWORD) {
        QString text = QStringLiteral("&h");
        for (auto it = bytes.crbegin(); it != bytes.crend(); ++it)
            text += QStringLiteral("%1").arg(static_cast<unsigned char>(*it), 2, 16, QLatin1Char('0')).toUpper();
        value = text;
    }

    registry.closeKey(key);
    return true;
}

} // namespace dotwren
