#pragma once

#include <QImage>
#include <QPoint>
#include <QString>

#include <optional>

namespace dotwren {

/// The pointer file the canvas, the eraser and the palettes show while a button
/// is held. Relative, so it is looked up in the working directory.
inline constexpr const char *PointerFileName = "private\\Lgbarrow.cur";

/// PointerFileName with the separators of this system.
QString pointerFilePath();

struct CursorPicture
{
    QImage image;
    QPoint hotSpot;
};

/// Reads the first image and its hot spot from a cursor file, or nothing when
/// the file is missing or is not a cursor.
std::optional<CursorPicture> readCursorFile(const QString &path);

} // namespace dotwren
