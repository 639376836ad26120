#pragma once

// What the POSIX implementation's files share: the errno translation, an
// owned descriptor, the place as its look-up left it, and the helpers that
// more than one job calls.

#include "storage/filesystem.h"

#include <QByteArray>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace dotwren::filesystem {

Cause causeOf(int error);
Error errorOf(int error);

// Linux closes the descriptor even when close() is interrupted.
inline bool closeChecked(int fd)
{
    return ::close(fd) == 0 || errno == EINTR;
}

class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(Descriptor &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        if (this != &other) {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    bool close()
    {
        const int fd = std::exchange(m_fd, -1);
        return closeChecked(fd);
    }

private:
    int m_fd = -1;
};

inline bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// The name in /proc by which a path call reaches what `fd` holds open.
inline QByteArray procPathOf(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// The place: a name in a folder held open. Every step after the look-up works
// relative to that folder, so no full path is put together again: the name of
// a temporary file fits beside any file that opens, and what the name means
// cannot change between the checks and the rename.
struct Place::Data
{
    Descriptor folder; // O_PATH: enough to look up, create and rename in
    QByteArray name;
    bool exists = false;
    struct stat st = {};
    mutable bool leftoversRemoved = false; // by this save
};

/// Writes all `size` bytes at `offset`, which advances by every byte
/// written; an interrupted call is made again.
bool writeAllAt(int fd, qint64 &offset, const char *data, qsizetype size, Error &error);

/// Removes what killed saves left in `folder` (leftovers.cpp); true once the
/// folder has been read.
bool removeLeftoversIn(int folder);

/// Gives the file `to` the access list and user attributes of the file
/// `name` in `folder`, which must still be the one `located`. 0, or the
/// error that kept one back.
int takeOverExtendedAttributes(int folder, const QByteArray &name, const struct stat &located, int to);

} // namespace dotwren::filesystem
