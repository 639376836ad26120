#pragma once

#ifndef _WIN32
#include <QByteArray>
#include <QFile>

namespace addressspace {

/// The address space this process holds now, in KB (the kernel's VmSize), or
/// -1 when it cannot be read; a limit is set relative to it.
inline long vmSizeKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLong();
    }
    return -1;
}

} // namespace addressspace
#endif
