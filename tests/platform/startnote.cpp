// A program for the Windows tests to start: it leaves beside itself a note,
// named after itself with ".started" added, that holds the command line it was
// given (UTF-16). Only kernel32, so a copy runs from any folder.
#include <windows.h>

int main()
{
    wchar_t self[MAX_PATH + 16];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 1;
    lstrcatW(self, L".started");
    // Written under another name first, so the test never reads half a note.
    wchar_t partial[MAX_PATH + 32];
    lstrcpyW(partial, self);
    lstrcatW(partial, L".part");
    const HANDLE note = CreateFileW(partial, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (note == INVALID_HANDLE_VALUE)
        return 1;
    const wchar_t *line = GetCommandLineW();
    DWORD written = 0;
    const BOOL ok = WriteFile(note, line, DWORD(lstrlenW(line) * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(note);
    return ok && MoveFileW(partial, self) ? 0 : 1;
}
