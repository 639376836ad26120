/*
 * Opens a picture file once and serves later reads from that one descriptor. open() checks the
 * path, then the file it really got, and returns an object that owns the descriptor. readHead()
 * and readWhole() fill m_bytes from the start of the file; reader() works on those bytes after a
 * successful readWhole(), and on the descriptor otherwise.
 */
#include "files/picturefile.h"

#include "files/checkedsize.h"
#include "files/loadreasons.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dotwren {

namespace {

// Every header the checks look at lies well within this many bytes.
constexpr qint64 HeadBytes = 64 * 1024;

} // namespace

std::unique_ptr<PictureFile> PictureFile::open(const QString &path, QString &reason)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0) {
        // An empty name never reaches stat(), so errno says nothing about it.
        if (errno == ENOENT || errno == ENOTDIR || name.isEmpty())
            reason = loadreason::notFound();
        else if (errno == ENAMETOOLONG)
            reason = loadreason::nameTooLong();
        else
            reason = loadreason::unreadable(errno);
        return nullptr;
    }
    if (S_ISDIR(st.st_mode)) {
        reason = loadreason::isFolder();
        return nullptr;
    }
    // A FIFO would wait for a writer, a device may never end.
    if (!S_ISREG(st.st_mode)) {
        reason = loadreason::notRegularFile();
        return nullptr;
    }

    // O_NONBLOCK keeps this from waiting if a FIFO has taken the name since stat(); the fstat()
    // below judges what was opened.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        reason = loadreason::unreadable(errno);
        return nullptr;
    }
    // The object owns fd from here on, so the early returns below close it.
    std::unique_ptr<PictureFile> file(new PictureFile(fd, 0));
    if (::fstat(fd, &st) != 0) {
        reason = loadreason::unreadable(errno);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = loadreason::notRegularFile();
        return nullptr;
    }
    if (st.st_size == 0) {
        reason = loadreason::empty();
        return nullptr;
    }
    // No picture within the allocation limit needs a file much larger than
    // its 32-bit pixels, and some formats are read into memory whole.
    const qint64 limit = allocationLimitBytes();
    // With a limit of 256 MB, a file over 512 MB is refused; a limit of 0 skips the check.
    if (limit > 0 && st.st_size > 2 * limit) {
        reason = loadreason::fileTooLarge(st.st_size / (1024 * 1024));
        return nullptr;
    }
    file->m_size = st.st_size;
    return file;
}

PictureFile::PictureFile(int fd, qint64 size)
    : m_fd(fd)
    , m_size(size)
{
}

PictureFile::~PictureFile()
{
    m_buffer.close();
    m_file.close();
    ::close(m_fd);
}

bool PictureFile::readHead(QString &reason)
{
    return readPrefix(std::min(m_size, HeadBytes), reason);
}

bool PictureFile::readWhole(QString &reason)
{
    m_whole = readPrefix(m_size, reason);
    return m_whole;
}

std::optional<qint64> PictureFile::readAt(qint64 offset, char *out, qint64 size, QString &reason) const
{
    qint64 done = 0;
    while (done < size) {
        // pread() leaves the file position alone, so this does not disturb a reader on the same
        // descriptor.
        const ssize_t n = ::pread(m_fd, out + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = loadreason::unreadable(errno);
            return std::nullopt;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

std::unique_ptr<QImageReader> PictureFile::reader(const QByteArray &format)
{
    // QBuffer takes new data only while closed, and QFile must be closed before it is opened
    // again.
    m_buffer.close();
    m_file.close();
    QIODevice *device = &m_buffer;
    if (m_whole) {
        m_buffer.setData(m_bytes);
        m_buffer.open(QIODevice::ReadOnly);
    } else {
        // The seek matters because the descriptor keeps the position an earlier reader left. On
        // failure the caller gets a reader without a device, whose canRead() is false, rather than
        // null.
        if (!m_file.open(m_fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || !m_file.seek(0))
            return std::make_unique<QImageReader>();
        device = &m_file;
    }
    return std::make_unique<QImageReader>(device, format);
}

bool PictureFile::readPrefix(qint64 length, QString &reason)
{
    // A file of at most HeadBytes is complete after readHead(), so readWhole() does not read it
    // again.
    if (m_bytes.size() >= length)
        return true;
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    const std::optional<qint64> read = readAt(0, bytes.data(), length, reason);
    if (!read)
        return false;
    // Shorter than it was a moment ago: what is there is the file now.
    if (*read < length)
        m_size = *read;
    bytes.truncate(qsizetype(*read));
    // Replaced only after a successful read, so a failure keeps the earlier bytes. Views taken
    // from bytes() before this may dangle.
    m_bytes = std::move(bytes);
    return true;
}

} // namespace dotwren
