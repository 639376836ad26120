#include "storage/win/win.h"

#include "storage/temporaryname.h"

#include <vector>

#include <aclapi.h>

namespace dotwren::filesystem {

namespace {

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
} // namespace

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

} // namespace dotwren::filesystem
