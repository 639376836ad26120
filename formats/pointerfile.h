#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

namespace dotwren {

/// The pointer file the canvas, the eraser and the palettes show while a button
/// is held. Relative, so it is looked up in the working directory.
inline constexpr const char *PointerFileName = "private\\Lgbarrow.cur";

/// PointerFileName with the separators of this system.
QString pointerFilePath();

/// Where the pointer file is looked for, in this order: the working
/// directory, then the data folder of an installed copy, found from
/// `programFolder` (the folder of the running executable) so that a moved
/// installation still finds its own copy.
QStringList pointerFileCandidates(const QString &programFolder);

/// Larger than any pointer a desktop shows; X refuses the request that would
/// make one much larger, and the program loses its connection.
inline constexpr int MaxPointerSide = 256;

struct CursorPicture
{
    QImage image;
    QPoint hotSpot;
};

/// Reads the first image and its hot spot from a cursor file, with the guards
/// of Open, or nothing when the file is missing, is not a cursor, is damaged
/// or its first image is larger than MaxPointerSide either way. A path that
/// starts with ':' names one of the program's resources. A relative path, in
/// the working folder, is read only when isGuardedFromOthers() says so of it
/// there (the working folder may be another user's or a shared one).
std::optional<CursorPicture> readCursorFile(const QString &path);

/// The first of `paths` that reads as a cursor, or nothing when none does.
std::optional<CursorPicture> readFirstCursorFile(const QStringList &paths);

} // namespace dotwren
