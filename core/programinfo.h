#pragma once

#include "buildinfo.h"

#include <QString>

namespace dotwren {

/// Caption of the main window and the About window, and the title of every message box.
inline QString programTitle()
{
    return QStringLiteral("Dotwren ドットレン");
}

/// "major.minor.patch" from the project version.
inline QString programVersion()
{
    return QStringLiteral("%1.%2.%3")
        .arg(buildinfo::versionMajor)
        .arg(buildinfo::versionMinor)
        .arg(buildinfo::versionPatch);
}

} // namespace dotwren
