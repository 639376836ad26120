#include "platform/dialogsettings.h"

#include <string>

#include <windows.h>

namespace dotwren {

namespace {

// Where Qt's dialog keeps its settings, under the current user's key.
constexpr wchar_t DialogKey[] = L"Software\\QtProject\\OrganizationDefaults\\FileDialog";
constexpr wchar_t ProgramKey[] = L"Software\\Dotwren";

/// A volatile key of this run: the system never writes it to disk, and it is
/// removed when the program ends (or, after a crash, when the user logs off).
class RunKey
{
public:
    static HKEY get()
    {
        static RunKey key;
        return key.m_key;
    }

private:
    RunKey()
        : m_path(std::wstring(ProgramKey) + L"\\ThisRun-" + std::to_wstring(GetCurrentProcessId()))
    {
        // What a crashed run of the same number left in this session.
        RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
        if (RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &m_key, nullptr)
            != ERROR_SUCCESS) {
            m_key = nullptr;
            return;
        }
        // Qt makes its keys to last, which a volatile key cannot hold: they
        // are made here first, volatile too, and Qt finds them made.
        HKEY dialog = nullptr;
        if (RegCreateKeyExW(m_key, DialogKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &dialog,
                            nullptr)
            == ERROR_SUCCESS) {
            RegCloseKey(dialog);
        }
    }
    ~RunKey()
    {
        if (!m_key)
            return;
        RegCloseKey(m_key);
        RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
        // Only once no other run has a key there.
        RegDeleteKeyW(HKEY_CURRENT_USER, ProgramKey);
    }

    std::wstring m_path;
    HKEY m_key = nullptr;
};

} // namespace

DialogSettingsForThisRun::DialogSettingsForThisRun()
{
    if (const HKEY key = RunKey::get())
        RegOverridePredefKey(HKEY_CURRENT_USER, key);
}

DialogSettingsForThisRun::~DialogSettingsForThisRun()
{
    if (RunKey::get())
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
}

} // namespace dotwren
