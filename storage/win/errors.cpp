/*
 * Turns Win32 error codes into an Error: a Cause for the program to branch on and the system's own
 * text to show. errorOf() joins causeOf() and wordsFor(); lastError() feeds it the calling
 * thread's last error, so it has to run before another system call can overwrite that code.
 */
#include "storage/win/win.h"

// What the system's error codes mean to the messages.

namespace dotwren::filesystem {

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which mingw's headers lack.
constexpr DWORD DiskQuotaExceeded = 1295;

} // namespace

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
    // A code not listed still keeps its own text, since errorOf() adds wordsFor().
    default: return Cause::Other;
    }
}

QString wordsFor(DWORD code)
{
    // The system allocates the buffer and stores its address here, hence the cast below and the
    // LocalFree(). On failure it stays null, which LocalFree() accepts.
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString words = length ? QString::fromWCharArray(text, int(length)).trimmed() : QString();
    LocalFree(text);
    // A code without a system text is shown by number: 5 would give "エラー 5".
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
Error contentMismatch()
{
    // No system call has failed here, so a fixed code is used; causeOf() maps it to Cause::Other.
    return errorOf(ERROR_WRITE_FAULT);
}

} // namespace dotwren::filesystem
