#include "platform/registry.h"

#include <QList>

namespace dotwren {

namespace {

// Every byte becomes text, zeros too. Qt's conversion on Windows ends a text
// at a zero of its own accord; a zero is never part of another character in
// the system's 8-bit encodings, so the pieces between them convert alone.
QString fromSystemEncoding(const QByteArray &bytes)
{
    QString text;
    const QList<QByteArray> pieces = bytes.split('\0');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            text += QChar(u'\0');
        text += QString::fromLocal8Bit(pieces.at(i));
    }
    return text;
}

} // namespace

bool GetKeyValue(Registry &registry, RegKey root, const QString &path, const QString &name, QString &value)
{
    RegKey key = 0;
    if (registry.openKey(root, path.toLocal8Bit(), 0, reg::getKeyValueAccess, key) != reg::errorSuccess) {
        value.clear();
        return false;
    }

    QByteArray buffer(1024, '\0');
    std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
    std::uint32_t type = 0;
    if (registry.queryValue(key, name.toLocal8Bit(), type, buffer.data(), size) != reg::errorSuccess) {
        value.clear();
        registry.closeKey(key);
        return false;
    }

    // Only one zero is dropped: a text stored without its terminator keeps
    // every byte, and a number whose top byte is zero loses that byte.
    QByteArray bytes = buffer.left(static_cast<qsizetype>(size));
    if (!bytes.isEmpty() && bytes.back() == '\0')
        bytes.chop(1);

    if (type == reg::regSz) {
        value = fromSystemEncoding(bytes);
    } else if (type == reg::regDword) {
        QString text = QStringLiteral("&h");
        for (auto it = bytes.crbegin(); it != bytes.crend(); ++it)
            text += QStringLiteral("%1").arg(static_cast<unsigned char>(*it), 2, 16, QLatin1Char('0')).toUpper();
        value = text;
    }

    registry.closeKey(key);
    return true;
}

} // namespace dotwren
