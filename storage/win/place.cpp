#include "storage/filesystem.h"

#include "storage/temporaryname.h"

#include <QDir>

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

#include <aclapi.h>

namespace dotwren::filesystem {

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which mingw's headers lack.
constexpr DWORD DiskQuotaExceeded = 1295;

Cause causeOf(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return Cause::NotFound;
    case ERROR_DIRECTORY: return Cause::NotAFolder;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW: return Cause::NameTooLong;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return Cause::InvalidName;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case DiskQuotaExceeded: return Cause::NoSpace;
    case ERROR_WRITE_PROTECT: return Cause::ReadOnlyFileSystem;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED: return Cause::AccessDenied;
    case ERROR_PRIVILEGE_NOT_HELD: return Cause::NotPermitted;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
    case ERROR_NO_SYSTEM_RESOURCES: return Cause::OutOfMemory;
    case ERROR_CANT_RESOLVE_FILENAME: return Cause::TooManyLinks;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return Cause::InUse;
    default: return Cause::Other;
    }
}

QString wordsFor(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString words = length ? QString::fromWCharArray(text, int(length)).trimmed() : QString();
    LocalFree(text);
    return words.isEmpty() ? QStringLiteral("エラー %1").arg(code) : words;
}

Error errorOf(DWORD code)
{
    return {causeOf(code), wordsFor(code)};
}

Error lastError()
{
    return errorOf(GetLastError());
}

class Handle
{
public:
    Handle() = default;
    explicit Handle(HANDLE h)
        : m_h(h)
    {
    }
    ~Handle() { reset(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    Handle &operator=(Handle &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_h = other.m_h;
            other.m_h = INVALID_HANDLE_VALUE;
        }
        return *this;
    }

    HANDLE get() const { return m_h; }
    bool isOpen() const { return m_h != INVALID_HANDLE_VALUE; }
    bool close()
    {
        const HANDLE h = m_h;
        m_h = INVALID_HANDLE_VALUE;
        return CloseHandle(h) != 0;
    }
    void reset()
    {
        if (isOpen())
            close();
    }

private:
    HANDLE m_h = INVALID_HANDLE_VALUE;
};

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool startsWith(const std::wstring &s, const wchar_t *prefix)
{
    return s.rfind(prefix, 0) == 0;
}

// What GetFullPathNameW makes of a path: absolute, with "." and ".." gone,
// and a device name (NUL, CON, COM1 …), in any folder, as \\.\NAME.
std::wstring fullPathOf(const QString &path)
{
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    DWORD length = GetFullPathNameW(native.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return {};
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(native.c_str(), length, full.data(), nullptr);
    full.resize(length);
    return full;
}

bool isDevice(const std::wstring &full)
{
    return startsWith(full, L"\\\\.\\");
}

// The form that no length limit of the old calls applies to.
std::wstring extended(const std::wstring &full)
{
    if (startsWith(full, L"\\\\?\\"))
        return full;
    if (startsWith(full, L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring folderOf(const std::wstring &path)
{
    const size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos)
        return path;
    // A drive's root keeps its backslash.
    const std::wstring folder = path.substr(0, slash);
    return folder.size() == 6 && folder[5] == L':' ? folder + L'\\' : folder;
}

std::wstring inFolder(const std::wstring &folder, const std::wstring &name)
{
    return !folder.empty() && folder.back() == L'\\' ? folder + name : folder + L'\\' + name;
}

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

bool sameFile(const BY_HANDLE_FILE_INFORMATION &a, const BY_HANDLE_FILE_INFORMATION &b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh
        && a.nFileIndexLow == b.nFileIndexLow;
}

// Whom the files this user's saves make belong to: the user, or the owner the
// token gives new files (the Administrators group, for an elevated
// administrator).
class OwnOwners
{
public:
    OwnOwners()
    {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return;
        m_user = query(token, TokenUser);
        m_owner = query(token, TokenOwner);
        CloseHandle(token);
    }

    bool owns(HANDLE file) const
    {
        PSID owner = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                            &descriptor)
            != ERROR_SUCCESS) {
            return false;
        }
        const bool own = owner && IsValidSid(owner) && (matches(m_user, owner) || matches(m_owner, owner));
        LocalFree(descriptor);
        return own;
    }

private:
    // TOKEN_USER and TOKEN_OWNER both begin with the SID's pointer.
    static std::vector<BYTE> query(HANDLE token, TOKEN_INFORMATION_CLASS what)
    {
        DWORD size = 0;
        GetTokenInformation(token, what, nullptr, 0, &size);
        std::vector<BYTE> buffer(size);
        if (size == 0 || !GetTokenInformation(token, what, buffer.data(), size, &size))
            buffer.clear();
        return buffer;
    }
    static bool matches(const std::vector<BYTE> &information, PSID owner)
    {
        if (information.size() < sizeof(PSID))
            return false;
        const PSID sid = *reinterpret_cast<const PSID *>(information.data());
        return sid && IsValidSid(sid) && EqualSid(sid, owner);
    }

    std::vector<BYTE> m_user;
    std::vector<BYTE> m_owner;
};

bool writeAllAt(HANDLE h, qint64 &offset, const char *data, qsizetype size, Error &error)
{
    while (size > 0) {
        OVERLAPPED at = {};
        at.Offset = DWORD(quint64(offset) & 0xFFFFFFFFu);
        at.OffsetHigh = DWORD(quint64(offset) >> 32);
        DWORD written = 0;
        const DWORD piece = DWORD(std::min<qsizetype>(size, qsizetype(1) << 30));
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

bool setLength(HANDLE h, qint64 length)
{
    LARGE_INTEGER at;
    at.QuadPart = length;
    return SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
}

} // namespace

std::optional<Cause> refusedName(const QString &path)
{
    const QString native = QDir::toNativeSeparators(path);
    if (native.size() >= 32000)
        return Cause::NameTooLong;
    // The forms that name devices and the long form are left to the look-up.
    const qsizetype from = native.startsWith(QLatin1String("\\\\?\\")) || native.startsWith(QLatin1String("\\\\.\\"))
        ? 4
        : 0;
    const QStringList parts = native.mid(from).split(QLatin1Char('\\'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        // NTFS and every file system since take 255 UTF-16 units a name.
        if (part.size() > 255)
            return Cause::NameTooLong;
        for (qsizetype c = 0; c < part.size(); ++c) {
            const char16_t ch = part[c].unicode();
            const bool drive = i == 0 && c == 1 && ch == u':' && part[0].isLetter();
            if (ch < 32 || (!drive && QStringView(u"<>:\"|?*").contains(QChar(ch))))
                return Cause::InvalidName;
        }
    }
    return std::nullopt;
}

Error contentMismatch()
{
    return errorOf(ERROR_WRITE_FAULT);
}

// ---------------------------------------------------------------------------
// The place: the file's full path once links are followed (the system's own
// rules, through the path it gives back for the opened file), in the long
// form, and what was there when it was looked up.

struct Place::Data
{
    std::wstring target;
    std::wstring folder;
    Kind kind = Kind::Missing;
    BY_HANDLE_FILE_INFORMATION info = {};
};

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

// A live save holds its file open, sharing only its deletion; so a file that
// opens with no sharing at all is one no save is writing. In a shared folder
// only this user's own are removed.
void Place::removeLeftovers() const
{
    const OwnOwners mine;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW(inFolder(d->folder, L".dotwren-*.tmp").c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (found.dwFileAttributes
            & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY))
            continue;
        if (!isTemporaryName(QString::fromWCharArray(found.cFileName).toUtf8()))
            continue;
        const Handle file(CreateFileW(inFolder(d->folder, found.cFileName).c_str(),
                                      DELETE | FILE_READ_ATTRIBUTES | READ_CONTROL, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION info;
        if (!file.isOpen() || GetFileType(file.get()) != FILE_TYPE_DISK
            || !GetFileInformationByHandle(file.get(), &info)
            || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            || info.nNumberOfLinks != 1 || !mine.owns(file.get())) {
            continue;
        }
        FILE_DISPOSITION_INFO remove = {TRUE};
        SetFileInformationByHandle(file.get(), FileDispositionInfo, &remove, sizeof remove);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// ---------------------------------------------------------------------------
// The new file: hidden and named as ours, held open from its creation until
// it has taken the old file's place, with no sharing but its renaming, so a
// save cleaning its folder never takes it for a leftover.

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
        const DWORD piece = DWORD(std::min<qsizetype>(size, qsizetype(1) << 30));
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

// ---------------------------------------------------------------------------
// Writing in place.

struct FileInPlace::Data
{
    explicit Data(const Place::Data &place)
        : place(place)
    {
    }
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
    d->handle = Handle(CreateFileW(d->place.target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!d->handle.isOpen())
        return lastError();
    d->type = GetFileType(d->handle.get());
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

qint64 FileInPlace::oldLength() const
{
    return qint64((quint64(d->info.nFileSizeHigh) << 32) | d->info.nFileSizeLow);
}

std::optional<Error> FileInPlace::reserve(qint64 length)
{
    const HANDLE h = d->handle.get();
    FILE_ALLOCATION_INFO allocation;
    allocation.AllocationSize.QuadPart = length;
    if (SetFileInformationByHandle(h, FileAllocationInfo, &allocation, sizeof allocation)) {
        if (!setLength(h, length))
            return lastError();
        return std::nullopt;
    }
    const DWORD code = GetLastError();
    if (code != ERROR_CALL_NOT_IMPLEMENTED && code != ERROR_INVALID_FUNCTION && code != ERROR_NOT_SUPPORTED
        && code != ERROR_INVALID_PARAMETER)
        return errorOf(code);
    // A file system that reserves no room without writing (Wine's): zeros
    // past the old end take it, and are given back if there is not enough.
    const QByteArray zeros(64 * 1024, '\0');
    qint64 at = oldLength();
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
    if (!d->handle.close())
        return lastError();
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Reading: the path is looked at first, and only a file on a disk is opened
// again to be read, through the very handle that was looked at.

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
    const Handle looked(CreateFileW(extended(full).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!looked.isOpen()) {
        const DWORD code = GetLastError();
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
    data->handle = Handle(ReOpenFile(looked.get(), GENERIC_READ, ShareAll, 0));
    LARGE_INTEGER size;
    if (!data->handle.isOpen() || !GetFileSizeEx(data->handle.get(), &size)) {
        error = lastError();
        return nullptr;
    }
    data->size = size.QuadPart;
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
        const quint64 at = quint64(offset + done);
        OVERLAPPED where = {};
        where.Offset = DWORD(at & 0xFFFFFFFFu);
        where.OffsetHigh = DWORD(at >> 32);
        DWORD n = 0;
        const DWORD piece = DWORD(std::min<qint64>(length - done, qint64(1) << 30));
        if (!ReadFile(d->handle.get(), out + done, piece, &n, &where)) {
            const DWORD code = GetLastError();
            if (code == ERROR_HANDLE_EOF)
                break;
            error = errorOf(code);
            return std::nullopt;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace dotwren::filesystem
