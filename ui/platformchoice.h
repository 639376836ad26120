#pragma once

#include <QByteArray>
#include <QList>

#include <vector>

namespace dotwren {

/// What a desktop session offers, as its environment tells it.
struct DesktopSession
{
    QByteArray qpaPlatform;    ///< QT_QPA_PLATFORM: the user's own choice of Qt's plugin
    QByteArray x11Display;     ///< DISPLAY: an X server, Xwayland included
    QByteArray waylandDisplay; ///< WAYLAND_DISPLAY

    static DesktopSession fromEnvironment();
};

/// The window system to start on, chosen before the application object exists.
enum class PlatformChoice {
    NoDisplay, ///< nothing to show windows on: say so and stop
    AsGiven,   ///< the user named Qt's plugin; that stands
    X11,       ///< through X11: Xwayland too, where windows can be centred and kept on top
    Wayland,   ///< Wayland alone
};

/// X11 wherever an X server is reachable (DISPLAY, or -display among
/// `arguments`, the command line without the program's name), Wayland only
/// where nothing else is; a plugin the user names (QT_QPA_PLATFORM, or
/// -platform) always wins.
PlatformChoice choosePlatform(const DesktopSession &session, const QList<QByteArray> &arguments);

/// The arguments Qt's platform option adds for `choice`, to go after the
/// command line's own: a fallback follows the first choice, should its
/// server refuse the connection.
QList<QByteArray> platformArguments(PlatformChoice choice);

/// The command line without the program's name.
QList<QByteArray> commandLine(int argc, char **argv);

/// A command line for QApplication: the program's own with the platform
/// arguments of a choice after it. QApplication keeps the count and the
/// strings for its whole life, and so must this.
class ApplicationArguments
{
public:
    ApplicationArguments(int argc, char **argv, PlatformChoice choice);
    ApplicationArguments(const ApplicationArguments &) = delete;
    ApplicationArguments &operator=(const ApplicationArguments &) = delete;

    int &count() { return m_count; }
    char **values() { return m_values.data(); }

private:
    QList<QByteArray> m_added;
    std::vector<char *> m_values;
    int m_count = 0;
};

} // namespace dotwren
