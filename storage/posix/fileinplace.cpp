#include "storage/posix/posix.h"

#include <fcntl.h>

namespace dotwren::filesystem {

// The old file written where it stands, for a folder that takes no new
// file; the descriptor is opened in the place's folder, by its name.

struct FileInPlace::Data
{
    explicit Data(const Place::Data &place)
        : place(place)
    {
    }
    const Place::Data &place;
    Descriptor fd;
    struct stat now = {};
};

FileInPlace::FileInPlace(const Place &place)
    : d(std::make_unique<Data>(*place.d))
{
}

FileInPlace::~FileInPlace() = default;

std::optional<Error> FileInPlace::open()
{
    // O_NONBLOCK: if a FIFO took the file's place since it was looked at, the
    // open must not wait for a reader.
    d->fd = Descriptor(::openat(d->place.folder.get(), d->place.name.constData(),
                                O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (!d->fd.isOpen() || ::fstat(d->fd.get(), &d->now) != 0)
        return errorOf(errno);
    return std::nullopt;
}

bool FileInPlace::isTheFileLocated() const
{
    return S_ISREG(d->now.st_mode) && sameFile(d->now, d->place.st);
}

qint64 FileInPlace::oldLength() const
{
    return d->now.st_size;
}

std::optional<Error> FileInPlace::reserve(qint64 length)
{
    if (const int error = ::posix_fallocate(d->fd.get(), 0, off_t(length)))
        return errorOf(error);
    return std::nullopt;
}

bool FileInPlace::writeAt(qint64 &offset, const char *data, qsizetype size, Error &error)
{
    return writeAllAt(d->fd.get(), offset, data, size, error);
}

std::optional<Error> FileInPlace::truncate(qint64 length)
{
    if (::ftruncate(d->fd.get(), off_t(length)) != 0)
        return errorOf(errno);
    return std::nullopt;
}

std::optional<Error> FileInPlace::flush()
{
    if (::fdatasync(d->fd.get()) != 0)
        return errorOf(errno);
    return std::nullopt;
}

std::optional<Error> FileInPlace::close()
{
    if (!d->fd.close())
        return errorOf(errno);
    return std::nullopt;
}

} // namespace dotwren::filesystem
