#include "platform/sysinfo.h"

#include "core/prompts.h"
#include "platform/fileprobe.h"
#include "platform/programlauncher.h"
#include "platform/registry.h"

#include <optional>

namespace dotwren {

namespace {

// The program's path, or nothing. A path read from the first key is taken as
// it stands; only the folder of the second key is checked for the program.
std::optional<QString> sysInfoPath(Registry &registry, const FileProbe &files)
{
    QString path;
    if (GetKeyValue(registry, reg::hkeyLocalMachine, sysinfo::programKey, sysinfo::programValue, path))
        return path;
    if (!GetKeyValue(registry, reg::hkeyLocalMachine, sysinfo::folderKey, sysinfo::folderValue, path))
        return std::nullopt;
    if (!files.isRegularFile(path + sysinfo::programFile))
        return std::nullopt;
    return path + sysinfo::programFile;
}

} // namespace

bool StartSysInfo(Registry &registry, const FileProbe &files, ProgramLauncher &launcher, Prompts &prompts)
{
    const std::optional<QString> path = sysInfoPath(registry, files);
    if (path && launcher.start(*path))
        return true;
    prompts.message(sysinfo::unavailableMessage, MessageIcon::None);
    return false;
}

} // namespace dotwren
