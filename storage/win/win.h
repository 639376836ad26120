#pragma once

// What the Windows implementation's files share: the translation of the
// system's error codes, an owned handle, the paths as the system takes them,
// and the place as its look-up left it.

#include "storage/filesystem.h"

#include <QString>

#include <string>

#include <windows.h>

namespace dotwren::filesystem {

Cause causeOf(DWORD code);
/// The system's own description of `code`.
QString wordsFor(DWORD code);
Error errorOf(DWORD code);
Error lastError();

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

/// The most that one ReadFile or WriteFile is asked to move, well within a DWORD.
constexpr qint64 MostBytesAtOnce = qint64(1) << 30;

/// Where a ReadFile or WriteFile at `offset` starts, whatever the handle's
/// own position.
inline OVERLAPPED overlappedAt(qint64 offset)
{
    OVERLAPPED where = {};
    where.Offset = DWORD(quint64(offset) & 0xFFFFFFFFu);
    where.OffsetHigh = DWORD(quint64(offset) >> 32);
    return where;
}

inline bool sameFile(const BY_HANDLE_FILE_INFORMATION &a, const BY_HANDLE_FILE_INFORMATION &b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh
        && a.nFileIndexLow == b.nFileIndexLow;
}

/// What GetFullPathNameW makes of a path: absolute, with "." and ".." gone,
/// and a device name (NUL, CON, COM1 …), in any folder, as \\.\NAME.
std::wstring fullPathOf(const QString &path);
/// Whether a full path names a device.
bool isDevice(const std::wstring &full);
/// The form that no length limit of the old calls applies to.
std::wstring extended(const std::wstring &full);
std::wstring folderOf(const std::wstring &path);
std::wstring inFolder(const std::wstring &folder, const std::wstring &name);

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

} // namespace dotwren::filesystem
