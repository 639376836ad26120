#pragma once

#include <QString>

namespace dotwren {

/// Whether no one but this user and root can have put the file at
/// `relativePath` under `folder`, or changed it since: the file, `folder` and
/// every folder between them belong to this user or to root, and no one else
/// may write to any of them. A file in a shared folder (a sticky one that
/// anyone may write in, such as /tmp, or a group's) fails, whoever made it.
/// Links are followed, as a read of the path follows them. False too when
/// the file is not a regular file or a folder on the way is none. On Windows,
/// whose folders grant rights by their access lists, only the kinds count.
bool isGuardedFromOthers(const QString &folder, const QString &relativePath);

} // namespace dotwren
