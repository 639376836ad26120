#pragma once

#include <QString>

namespace dotwren {

class FileProbe;
class ProgramLauncher;
class Prompts;
class Registry;

/// Where the system information program is registered.
namespace sysinfo {

/// Key and value that name the program itself.
inline const QString programKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
inline const QString programValue = QStringLiteral("PATH");
/// Key and value that name the program's folder.
inline const QString folderKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
inline const QString folderValue = QStringLiteral("MSINFO");
/// Appended to that folder.
inline const QString programFile = QStringLiteral("\\MSINFO32.EXE");

inline const QString unavailableMessage = QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません");

} // namespace sysinfo

/// Starts the system information program that the registry names, or tells
/// the user through `prompts` that there is none. True when it was started.
bool StartSysInfo(Registry &registry, const FileProbe &files, ProgramLauncher &launcher, Prompts &prompts);

} // namespace dotwren
