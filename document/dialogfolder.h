#pragma once

#include <QString>

#include <functional>

namespace dotwren {

/// Where the dialogs of Open and of the saves with a name start. A copy run
/// from the folder it was built in keeps the developer's pictures beside it,
/// when the user may write there. Every installed copy, wherever its prefix
/// (a user's own ~/.local/bin included), starts in the user's pictures folder,
/// or at home when there is none: the program's folder holds programs, not
/// pictures.
/// `isWritable` says whether the user may write in a folder.
QString dialogStartFolder(const QString &programFolder, bool fromBuildTree, const QString &picturesFolder,
                          const QString &homeFolder, const std::function<bool(const QString &)> &isWritable);

/// True when `programFolder` is a build folder: the build leaves a marker
/// file beside the program there, which no install copies. The marker counts
/// only when it and the folder are guarded from other users
/// (isGuardedFromOthers()).
bool isBuildTree(const QString &programFolder);

/// True when the user running the program may make files in `folder`.
bool userCanWriteIn(const QString &folder);

/// The same for this process: the running executable's folder, the desktop's
/// pictures folder and the home folder, judged with the user's own rights.
/// On Windows always the executable's folder.
QString dialogStartFolder();

} // namespace dotwren
