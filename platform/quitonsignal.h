#pragma once

namespace dotwren {

/// Makes the polite end of a session (SIGTERM at logout, SIGHUP when the
/// terminal goes, SIGINT from Ctrl+C) quit the event loop, so the program
/// ends as through its menu and removes what it made for this run alone.
/// Call once, after the application object exists. Nothing on Windows, which
/// ends a program by closing its windows.
void quitOnTerminationSignals();

} // namespace dotwren
