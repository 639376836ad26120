#pragma once

#include <QString>

#include <functional>

namespace dotwren {

/// Where Open and the two saves start their dialog. A copy run from its build
/// folder or from a folder of its own keeps its pictures beside it; an
/// installed copy's folder is not the user's to write, so its dialogs start
/// in the user's pictures folder, or at home when there is none.
/// `isWritable` says whether the user may write in a folder.
QString dialogStartFolder(const QString &programFolder, const QString &picturesFolder, const QString &homeFolder,
                          const std::function<bool(const QString &)> &isWritable);

/// True when the user running the program may make files in `folder`.
bool userCanWriteIn(const QString &folder);

/// The same for this process: the running executable's folder, the desktop's
/// pictures folder and the home folder, judged with the user's own rights.
QString dialogStartFolder();

} // namespace dotwren
