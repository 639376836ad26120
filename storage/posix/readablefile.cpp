#include "storage/posix/posix.h"

#include <QFile>

#include <fcntl.h>

// Reading: looked at by its path first, so only a regular file is opened,
// and looked at again once open, in case something else took the name.

namespace dotwren::filesystem {

struct ReadableFile::Data
{
    Descriptor fd;
    qint64 size = 0;
};

ReadableFile::ReadableFile(std::unique_ptr<Data> data)
    : d(std::move(data))
{
}

ReadableFile::~ReadableFile() = default;

std::unique_ptr<ReadableFile> ReadableFile::open(const QString &path, Kind &found, Error &error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (name.isEmpty()) {
        found = Kind::Missing;
        return nullptr;
    }
    if (::stat(name.constData(), &st) != 0) {
        const int e = errno;
        found = e == ENOENT || e == ENOTDIR ? Kind::Missing : Kind::File;
        error = errorOf(e);
        return nullptr;
    }
    if (S_ISDIR(st.st_mode)) {
        found = Kind::Folder;
        return nullptr;
    }
    // A FIFO would wait for a writer, a device may never end.
    if (!S_ISREG(st.st_mode)) {
        found = Kind::Other;
        return nullptr;
    }

    auto data = std::make_unique<Data>();
    data->fd = Descriptor(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!data->fd.isOpen() || ::fstat(data->fd.get(), &st) != 0) {
        found = Kind::File;
        error = errorOf(errno);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        found = Kind::Other;
        return nullptr;
    }
    found = Kind::File;
    data->size = st.st_size;
    return std::unique_ptr<ReadableFile>(new ReadableFile(std::move(data)));
}

qint64 ReadableFile::size() const
{
    return d->size;
}

std::optional<qint64> ReadableFile::readAt(qint64 offset, char *out, qint64 length, Error &error) const
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(d->fd.get(), out + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errorOf(errno);
            return std::nullopt;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace dotwren::filesystem
