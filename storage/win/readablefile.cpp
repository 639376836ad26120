/*
 * Opens a file for reading and reads from it at any offset. open() tells through `found` what
 * stands at the path and returns an object just for a disk file it could open; null with
 * Kind::File means that the reason is in `error`. readAt() passes its position with each call, so
 * reads do not depend on one another's order.
 */
#include "storage/win/win.h"

#include <algorithm>

// Reading: the path is looked at first, and only a file on a disk is opened
// again to be read, through the very handle that was looked at.

namespace dotwren::filesystem {

struct ReadableFile::Data
{
    Handle handle;
    qint64 size = 0;
};

ReadableFile::ReadableFile(std::unique_ptr<Data> data)
    : d(std::move(data))
{
}

ReadableFile::~ReadableFile() = default;

std::unique_ptr<ReadableFile> ReadableFile::open(const QString &path, Kind &found, Error &error)
{
    found = Kind::Missing;
    if (path.isEmpty())
        return nullptr;
    if (const std::optional<Cause> refused = refusedName(path)) {
        // A name no file can have names none.
        if (*refused == Cause::NameTooLong) {
            // An overlong name counts as a failure to open, while other refused names stay Missing
            // and leave `error` alone.
            found = Kind::File;
            error = errorOf(ERROR_FILENAME_EXCED_RANGE);
        }
        return nullptr;
    }
    const std::wstring full = fullPathOf(path);
    if (full.empty()) {
        found = Kind::File;
        error = lastError();
        return nullptr;
    }
    if (isDevice(full)) {
        found = Kind::Other;
        return nullptr;
    }
    // Asks for attributes alone, and follows links. Without the backup flag a folder would fail to
    // open and be reported as a file.
    const Handle looked(CreateFileW(extended(full).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!looked.isOpen()) {
        const DWORD code = GetLastError();
        // Access denied or a sharing conflict does not show that the file is missing, so such
        // codes give Kind::File.
        found = causeOf(code) == Cause::NotFound || causeOf(code) == Cause::InvalidName ? Kind::Missing : Kind::File;
        error = errorOf(code);
        return nullptr;
    }
    if (GetFileType(looked.get()) != FILE_TYPE_DISK) {
        found = Kind::Other;
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(looked.get(), &info)) {
        found = Kind::File;
        error = lastError();
        return nullptr;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        found = Kind::Folder;
        return nullptr;
    }
    found = Kind::File;
    auto data = std::make_unique<Data>();
    // Reopening from the handle rather than the path means that a file swapped in at the path
    // meanwhile is not the one read.
    data->handle = Handle(ReOpenFile(looked.get(), GENERIC_READ, ShareAll, 0));
    LARGE_INTEGER size;
    if (!data->handle.isOpen() || !GetFileSizeEx(data->handle.get(), &size)) {
        error = lastError();
        return nullptr;
    }
    // The size at opening; later growth does not show here.
    data->size = size.QuadPart;
    return std::unique_ptr<ReadableFile>(new ReadableFile(std::move(data)));
}

qint64 ReadableFile::size() const
{
    return d->size;
}

// Returns fewer bytes than asked at the file's end: 100 at offset 950 of a 1,000-byte file gives
// 50. On failure `out` may already be partly filled.
std::optional<qint64> ReadableFile::readAt(qint64 offset, char *out, qint64 length, Error &error) const
{
    qint64 done = 0;
    while (done < length) {
        OVERLAPPED where = overlappedAt(offset + done);
        DWORD n = 0;
        const DWORD piece = DWORD(std::min<qint64>(length - done, MostBytesAtOnce));
        if (!ReadFile(d->handle.get(), out + done, piece, &n, &where)) {
            const DWORD code = GetLastError();
            // With an explicit offset, a read starting at or past the end fails with this code,
            // which here is an end and not an error.
            if (code == ERROR_HANDLE_EOF)
                break;
            error = errorOf(code);
            return std::nullopt;
        }
        // No progress also counts as the end; otherwise the loop would not finish.
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace dotwren::filesystem
