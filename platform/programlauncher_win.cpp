#include "platform/programlauncher.h"

#include <QDir>

#include <string>

#include <windows.h>

namespace dotwren {

bool DetachedLauncher::start(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString program = QDir::toNativeSeparators(path);
    // The program is named on its own, so the search rules of a command line
    // never pick another file; the command line only gives it its own name.
    std::wstring commandLine = L"\"" + program.toStdWString() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(reinterpret_cast<const wchar_t *>(program.utf16()), commandLine.data(), nullptr, nullptr, FALSE,
                        0, nullptr, nullptr, &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

} // namespace dotwren
