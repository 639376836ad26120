/*
 * Picks the Qt platform plugin from the environment and the command line. The session and the
 * words from commandLine() go into choosePlatform(), and its result into ApplicationArguments,
 * which appends the matching option. This has to happen before QApplication is constructed, as it
 * reads the option then.
 */
#include "ui/platformchoice.h"

#include <QtGlobal>

namespace dotwren {

DesktopSession DesktopSession::fromEnvironment()
{
    return {qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY")};
}

namespace {

// Qt takes an option with one dash or two, its value as the next word.
bool hasOption(const QList<QByteArray> &arguments, const QByteArray &option)
{
    // Stops before the last word: an option there has no value after it and does not count.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == '-' + option || arguments[i] == "--" + option)
            return true;
    return false;
}

} // namespace

PlatformChoice choosePlatform(const DesktopSession &session, const QList<QByteArray> &arguments)
{
    if (!session.qpaPlatform.isEmpty() || hasOption(arguments, "platform"))
        return PlatformChoice::AsGiven;
    // Qt's X11 plugin takes its display from -display before DISPLAY.
    if (!session.x11Display.isEmpty() || hasOption(arguments, "display"))
        return PlatformChoice::X11;
    if (!session.waylandDisplay.isEmpty())
        return PlatformChoice::Wayland;
    return PlatformChoice::NoDisplay;
}

QList<QByteArray> platformArguments(PlatformChoice choice)
{
    switch (choice) {
    case PlatformChoice::X11: return {"-platform", "xcb;wayland"};
    case PlatformChoice::Wayland: return {"-platform", "wayland"};
    case PlatformChoice::NoDisplay:
    case PlatformChoice::AsGiven: break;
    }
    return {};
}

QList<QByteArray> commandLine(int argc, char **argv)
{
    QList<QByteArray> words;
    for (int i = 1; i < argc; ++i)
        words.append(QByteArray(argv[i]));
    return words;
}

ApplicationArguments::ApplicationArguments(int argc, char **argv, PlatformChoice choice)
    : m_added(platformArguments(choice))
    , m_values(argv, argv + argc)
{
    // These pointers lead into the buffers of m_added, which must stay unchanged while they are in
    // use.
    for (QByteArray &word : m_added)
        m_values.push_back(word.data());
    // Counted before the closing null: argc 1 with X11 gives a count of 3 and 4 entries.
    m_count = int(m_values.size());
    m_values.push_back(nullptr);
}

} // namespace dotwren
