/*
 * Brings a path into the forms the system calls take. fullPathOf() makes it absolute, isDevice()
 * is asked about that result, and extended() then adds the long prefix, which switches off the
 * system's own tidying and so needs a full path. folderOf() and inFolder() take such paths apart
 * and join them, while refusedName() judges the path as given, without touching the disk.
 */
#include "storage/win/win.h"

// Paths as the system takes them, and the names it refuses.

#include <QDir>
#include <QStringList>

namespace dotwren::filesystem {

namespace {

bool startsWith(const std::wstring &s, const wchar_t *prefix)
{
    return s.rfind(prefix, 0) == 0;
}

} // namespace

std::wstring fullPathOf(const QString &path)
{
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    // Without a buffer the call counts the closing zero, with one it does not: C:\a gives 5, then
    // 4, and the resize drops the zero.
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

std::wstring extended(const std::wstring &full)
{
    if (startsWith(full, L"\\\\?\\"))
        return full;
    // \\server\share\a becomes \\?\UNC\server\share\a, and C:\a becomes \\?\C:\a.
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

std::optional<Cause> refusedName(const QString &path)
{
    const QString native = QDir::toNativeSeparators(path);
    if (native.size() >= 32000)
        return Cause::NameTooLong;
    // The forms that name devices and the long form are left to the look-up.
    const qsizetype from = native.startsWith(QLatin1String("\\\\?\\")) || native.startsWith(QLatin1String("\\\\.\\"))
        ? 4
        : 0;
    // Past the prefix, its own "?" is not refused. Empty parts, as from a leading \\, pass.
    const QStringList parts = native.mid(from).split(QLatin1Char('\\'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        // NTFS and every file system since take 255 UTF-16 units a name.
        if (part.size() > 255)
            return Cause::NameTooLong;
        for (qsizetype c = 0; c < part.size(); ++c) {
            const char16_t ch = part[c].unicode();
            // The colon in C:\a passes, the one in a.png:x does not.
            const bool drive = i == 0 && c == 1 && ch == u':' && part[0].isLetter();
            if (ch < 32 || (!drive && QStringView(u"<>:\"|?*").contains(QChar(ch))))
                return Cause::InvalidName;
        }
    }
    return std::nullopt;
}

} // namespace dotwren::filesystem
