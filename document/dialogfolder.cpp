#include "document/dialogfolder.h"

#include "installlayout.h"
#include "storage/guardedpath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace dotwren {

QString dialogStartFolder(const QString &programFolder, bool fromBuildTree, const QString &picturesFolder,
                          const QString &homeFolder, const std::function<bool(const QString &)> &isWritable)
{
    if (fromBuildTree && isWritable(programFolder))
        return programFolder;
    // The desktop names a pictures folder even when it was never made.
    if (!picturesFolder.isEmpty() && QFileInfo(picturesFolder).isDir())
        return picturesFolder;
    return homeFolder;
}

bool isBuildTree(const QString &programFolder)
{
    // A copy unpacked into a shared folder must not let another user's
    // marker steer this user's dialogs.
    return isGuardedFromOthers(programFolder, QString::fromLatin1(installlayout::buildTreeMarker));
}

bool userCanWriteIn(const QString &folder)
{
    // Qt asks the system with the user's own rights, so root may write in a
    // folder whose mode says no, as it can.
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

QString dialogStartFolder()
{
#ifdef Q_OS_WIN
    // A Windows copy is a folder unpacked wherever its user chose, and keeps
    // its pictures there.
    return QCoreApplication::applicationDirPath();
#else
    const QString programFolder = QCoreApplication::applicationDirPath();
    return dialogStartFolder(programFolder, isBuildTree(programFolder),
                             QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), QDir::homePath(),
                             userCanWriteIn);
#endif
}

} // namespace dotwren
