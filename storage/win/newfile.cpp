#include "storage/win/win.h"

#include "storage/temporaryname.h"

#include <algorithm>

// The new file: hidden and named as ours, held open from its creation until
// it has taken the old file's place, with no sharing but its renaming, so a
// save cleaning its folder never takes it for a leftover.

namespace dotwren::filesystem {

struct NewFile::Data
{
    explicit Data(const Place::Data &place)
        : place(place)
    {
    }
    ~Data()
    {
        handle.reset();
        if (named)
            DeleteFileW(path.c_str());
    }

    const Place::Data &place;
    Handle handle;
    std::wstring path;
    bool named = false;
};

NewFile::NewFile(const Place &place)
    : d(std::make_unique<Data>(*place.d))
{
}

NewFile::~NewFile() = default;

std::optional<Error> NewFile::create()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring path = inFolder(d->place.folder, QString::fromLatin1(newTemporaryName()).toStdWString());
        Handle h(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN,
                             nullptr));
        if (!h.isOpen()) {
            const DWORD code = GetLastError();
            if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
                continue;
            return errorOf(code);
        }
        d->handle = std::move(h);
        d->path = path;
        d->named = true;
        return std::nullopt;
    }
    return errorOf(ERROR_FILE_EXISTS);
}

bool NewFile::write(const char *data, qsizetype size, Error &error)
{
    while (size > 0) {
        DWORD written = 0;
        const DWORD piece = DWORD(std::min<qint64>(size, MostBytesAtOnce));
        if (!WriteFile(d->handle.get(), data, piece, &written, nullptr)) {
            error = lastError();
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// The old file's attributes that a user sets; a changed file is to be archived.
std::optional<Error> NewFile::takeOverAttributes()
{
    constexpr DWORD Kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = FILE_ATTRIBUTE_ARCHIVE
        | (d->place.kind == Kind::File ? d->place.info.dwFileAttributes & Kept : 0);
    if (!SetFileInformationByHandle(d->handle.get(), FileBasicInfo, &basic, sizeof basic))
        return lastError();
    return std::nullopt;
}

std::optional<Error> NewFile::finishWriting()
{
    if (!FlushFileBuffers(d->handle.get()))
        return lastError();
    return std::nullopt;
}

std::optional<Error> NewFile::replace()
{
    if (!MoveFileExW(d->path.c_str(), d->place.target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = GetLastError();
        // The folder took the new file a moment ago, so what refuses is the
        // old file: held open by a program that shares it with no one.
        if (d->place.kind == Kind::File && (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION))
            return Error{Cause::InUse, wordsFor(code)};
        return errorOf(code);
    }
    d->named = false;
    d->handle.reset();
    return std::nullopt;
}

} // namespace dotwren::filesystem
