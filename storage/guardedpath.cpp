/*
 * Walks a path from the starting folder down to the file and gives up at the first step that
 * fails. One helper judges a single step by kind, owner and write bits; the exported function
 * lengthens the path name by name and asks it each time.
 */
#include "storage/guardedpath.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dotwren {

namespace {

bool guarded(const QString &path, bool folder)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    return folder ? info.isDir() : info.isFile();
#else
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
        return false;
    const uid_t me = ::geteuid();
    // Group and others alike: a group may hold users other than this one.
    return (st.st_uid == me || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
#endif
}

} // namespace

bool isGuardedFromOthers(const QString &folder, const QString &relativePath)
{
    const QStringList names = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A ".." would lead out of the chain of folders being checked.
    if (names.isEmpty() || names.contains(QLatin1String("..")))
        return false;
    QString path = folder.isEmpty() ? QStringLiteral(".") : folder;
    if (!guarded(path, true))
        return false;
    for (qsizetype i = 0; i < names.size(); ++i) {
        path += QLatin1Char('/') + names[i];
        // For "a/b.png", "a" must be a folder and "b.png" a regular file.
        if (!guarded(path, i + 1 < names.size()))
            return false;
    }
    return true;
}

} // namespace dotwren
