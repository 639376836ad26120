#pragma once

// Gives a file or folder an owner and a mode, for the cases where what
// another user left must not count. Only root may give a file away, so rows
// that need another owner skip elsewhere; the unprivileged runs cover the
// rows where this user is not root.

#include <QFile>
#include <QString>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ownedby {

enum class Owner { ThisUser, AnotherUser };

/// Neither root nor the user of the unprivileged runs (65534).
inline constexpr unsigned AnotherUid = 65533;

inline bool canGiveAway()
{
#ifdef _WIN32
    return false;
#else
    return ::geteuid() == 0;
#endif
}

#ifndef _WIN32
inline bool set(const QString &path, Owner owner, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    if (owner == Owner::AnotherUser && ::chown(native.constData(), AnotherUid, AnotherUid) != 0)
        return false;
    return ::chmod(native.constData(), mode) == 0;
}
#endif

} // namespace ownedby
