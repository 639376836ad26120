/*
 * Turns errno values into a cause plus the system's words, and writes whole buffers, reporting
 * failures the same way.
 */
#include "storage/posix/posix.h"

namespace dotwren::filesystem {

Cause causeOf(int error)
{
    switch (error) {
    case ENOENT: return Cause::NotFound;
    case ENOTDIR: return Cause::NotAFolder;
    case ENAMETOOLONG: return Cause::NameTooLong;
    case ENOSPC:
    case EDQUOT: return Cause::NoSpace;
    case EROFS: return Cause::ReadOnlyFileSystem;
    case EACCES: return Cause::AccessDenied;
    case EPERM: return Cause::NotPermitted;
    case ENOMEM: return Cause::OutOfMemory;
    case ELOOP: return Cause::TooManyLinks;
    default: return Cause::Other;
    }
}

Error errorOf(int error)
{
    return {causeOf(error), qt_error_string(error)};
}

Error contentMismatch()
{
    // EIO has no case in causeOf, so this becomes Cause::Other, and writeReason then quotes the
    // system's words.
    return errorOf(EIO);
}

bool writeAllAt(int fd, qint64 &offset, const char *data, qsizetype size, Error &error)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errorOf(errno);
            return false;
        }
        // pwrite may take less than asked: 3 of 10 bytes leaves 7 for the next round, and the
        // caller's offset keeps those 3 even if that round fails.
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

} // namespace dotwren::filesystem
