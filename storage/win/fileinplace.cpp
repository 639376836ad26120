/*
 * Overwrites an existing file through a single handle. open() comes first, since the other methods
 * use the handle and file information it stores; isTheFileLocated() then tells whether that handle
 * is the file the Place looked up. reserve() takes the room before writeAt() destroys old content,
 * truncate() sets the final length, and flush() and close() report late failures.
 */
#include "storage/win/win.h"

#include <QByteArray>

#include <algorithm>

// The old file written where it stands, for a folder that takes no new file.

namespace dotwren::filesystem {

namespace {

// Moves `offset` on by what was written even if a later piece fails, so the caller can tell how
// far it got. A size of 2.5 GiB goes out as 1, 1 and 0.5 GiB.
bool writeAllAt(HANDLE h, qint64 &offset, const char *data, qsizetype size, Error &error)
{
    while (size > 0) {
        OVERLAPPED at = overlappedAt(offset);
        DWORD written = 0;
        const DWORD piece = DWORD(std::min<qint64>(size, MostBytesAtOnce));
        if (!WriteFile(h, data, piece, &written, &at)) {
            error = lastError();
            return false;
        }
        data += written;
        size -= written;
        offset += written;
    }
    return true;
}

// SetEndOfFile() cuts or extends at the handle's own position, so that is moved first.
bool setLength(HANDLE h, qint64 length)
{
    LARGE_INTEGER at;
    at.QuadPart = length;
    return SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
}

} // namespace

struct FileInPlace::Data
{
    explicit Data(const Place::Data &place)
        : place(place)
    {
    }
    // A reference, so the Place must outlive this object.
    const Place::Data &place;
    Handle handle;
    DWORD type = FILE_TYPE_UNKNOWN;
    BY_HANDLE_FILE_INFORMATION info = {};
};

FileInPlace::FileInPlace(const Place &place)
    : d(std::make_unique<Data>(*place.d))
{
}

FileInPlace::~FileInPlace() = default;

std::optional<Error> FileInPlace::open()
{
    // Others may read meanwhile, but not write, delete or rename. A link is opened itself rather
    // than followed, so one put here since the look-up is caught by isTheFileLocated().
    d->handle = Handle(CreateFileW(d->place.target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!d->handle.isOpen())
        return lastError();
    d->type = GetFileType(d->handle.get());
    // For anything but a disk file `info` stays zeroed and open() still succeeds;
    // isTheFileLocated() then says no.
    if (d->type == FILE_TYPE_DISK && !GetFileInformationByHandle(d->handle.get(), &d->info))
        return lastError();
    return std::nullopt;
}

bool FileInPlace::isTheFileLocated() const
{
    return d->type == FILE_TYPE_DISK
        && !(d->info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        && sameFile(d->info, d->place.info);
}

// The length as open() found it, unchanged by later writes; reserve() relies on that to undo its
// growth.
qint64 FileInPlace::oldLength() const
{
    return qint64((quint64(d->info.nFileSizeHigh) << 32) | d->info.nFileSizeLow);
}

std::optional<Error> FileInPlace::reserve(qint64 length)
{
    const HANDLE h = d->handle.get();
    FILE_ALLOCATION_INFO allocation;
    allocation.AllocationSize.QuadPart = length;
    // On this way the file has its new length at once; in the fallback below, a shorter new length
    // leaves the old tail until truncate().
    if (SetFileInformationByHandle(h, FileAllocationInfo, &allocation, sizeof allocation)) {
        if (!setLength(h, length))
            return lastError();
        return std::nullopt;
    }
    const DWORD code = GetLastError();
    // These codes are taken to mean that the request is not supported; any other, such as a full
    // disk, ends the attempt.
    if (code != ERROR_CALL_NOT_IMPLEMENTED && code != ERROR_INVALID_FUNCTION && code != ERROR_NOT_SUPPORTED
        && code != ERROR_INVALID_PARAMETER)
        return errorOf(code);
    // A file system that reserves no room without writing (Wine's): zeros
    // past the old end take it, and are given back if there is not enough.
    const QByteArray zeros(64 * 1024, '\0');
    qint64 at = oldLength();
    // Growing from 100,000 to 200,000 bytes writes 65,536 zeros, then 34,464.
    while (at < length) {
        Error error;
        if (!writeAllAt(h, at, zeros.constData(), qsizetype(std::min<qint64>(zeros.size(), length - at)), error)) {
            setLength(h, oldLength());
            return error;
        }
    }
    return std::nullopt;
}

bool FileInPlace::writeAt(qint64 &offset, const char *data, qsizetype size, Error &error)
{
    return writeAllAt(d->handle.get(), offset, data, size, error);
}

std::optional<Error> FileInPlace::truncate(qint64 length)
{
    if (!setLength(d->handle.get(), length))
        return lastError();
    return std::nullopt;
}

std::optional<Error> FileInPlace::flush()
{
    if (!FlushFileBuffers(d->handle.get()))
        return lastError();
    return std::nullopt;
}

std::optional<Error> FileInPlace::close()
{
    // The handle is given up even if closing fails, so the destructor does not close it again.
    if (!d->handle.close())
        return lastError();
    return std::nullopt;
}

} // namespace dotwren::filesystem
