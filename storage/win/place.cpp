#include "storage/win/win.h"

// The look-up of a place: through links to the file, which need not exist,
// and whether this user may write it.

#include <optional>

namespace dotwren::filesystem {

namespace {

// A folder on the way is missing, or is a file: which, from the nearest part
// of the way that exists.
Error whyNoWay(const std::wstring &path)
{
    std::wstring at = folderOf(path);
    for (;;) {
        const DWORD attributes = GetFileAttributesW(at.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            const bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
            return errorOf(folder ? ERROR_PATH_NOT_FOUND : ERROR_DIRECTORY);
        }
        const std::wstring up = folderOf(at);
        if (up == at)
            return errorOf(ERROR_PATH_NOT_FOUND);
        at = up;
    }
}

// What stands at a path that opened: through links, to the file they lead to.
struct Looked
{
    Kind kind = Kind::Missing;
    std::wstring where;
    BY_HANDLE_FILE_INFORMATION info = {};
};

// Opens only to look: no byte is read, no sharing is disturbed, and a pipe
// or device does not wait.
std::optional<Looked> lookAt(const std::wstring &path, DWORD &code)
{
    const Handle h(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.isOpen()) {
        code = GetLastError();
        return std::nullopt;
    }
    Looked looked;
    looked.where = path;
    if (GetFileType(h.get()) != FILE_TYPE_DISK) {
        looked.kind = Kind::Other;
        return looked;
    }
    if (!GetFileInformationByHandle(h.get(), &looked.info)) {
        code = GetLastError();
        return std::nullopt;
    }
    looked.kind = looked.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? Kind::Folder : Kind::File;
    std::wstring final(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = GetFinalPathNameByHandleW(h.get(), final.data(), DWORD(final.size()), VOLUME_NAME_DOS);
        if (length == 0)
            break;
        if (length < final.size()) {
            final.resize(length);
            looked.where = final;
            break;
        }
        final.assign(length + 1, L'\0');
    }
    return looked;
}

} // namespace

Place::Place(std::unique_ptr<Data> data)
    : d(std::move(data))
{
}
Place::Place(Place &&) noexcept = default;
Place &Place::operator=(Place &&) noexcept = default;
Place::~Place() = default;

std::optional<Place> Place::locate(const QString &path, Error &error)
{
    auto data = std::make_unique<Data>();
    const std::wstring full = fullPathOf(path);
    if (full.empty()) {
        error = lastError();
        return std::nullopt;
    }
    if (isDevice(full)) {
        data->kind = Kind::Other;
        data->target = full;
        return Place(std::move(data));
    }
    const std::wstring target = extended(full);
    DWORD code = 0;
    if (const std::optional<Looked> looked = lookAt(target, code)) {
        data->kind = looked->kind;
        data->target = looked->where;
        data->info = looked->info;
    } else if (code == ERROR_FILE_NOT_FOUND) {
        data->target = target;
    } else {
        error = code == ERROR_PATH_NOT_FOUND ? whyNoWay(target) : errorOf(code);
        return std::nullopt;
    }
    data->folder = folderOf(data->target);
    return Place(std::move(data));
}

Kind Place::kind() const
{
    return d->kind;
}

std::optional<Error> Place::checkWritable() const
{
    if (d->info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        return errorOf(ERROR_ACCESS_DENIED);
    // Another program may hold the file without letting others write it, or
    // replace it: the new file could not take its place.
    for (const DWORD access : {DWORD(FILE_WRITE_DATA), DWORD(DELETE)}) {
        Handle h(CreateFileW(d->target.c_str(), access, ShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
        if (h.isOpen())
            continue;
        const DWORD code = GetLastError();
        // Deleting may be the folder's right to give rather than the file's.
        if (access == FILE_WRITE_DATA || causeOf(code) == Cause::InUse)
            return errorOf(code);
    }
    return std::nullopt;
}

} // namespace dotwren::filesystem
