#pragma once

#include <QImage>
#include <QString>

namespace dotwren {

/// A picture read for Open, or the reason it could not be read.
struct LoadedPicture
{
    /// Format_RGB32 and fully opaque: pixels the file leaves transparent
    /// already hold TransparentColor. Null when the load failed.
    QImage picture;
    /// Japanese, for the message box; empty on success.
    QString reason;

    explicit operator bool() const { return !picture.isNull(); }
};

/// Reads the picture file at `path` with Qt's image readers.
///
/// From an icon or cursor file with several images it takes the 32 x 32 image
/// of the greatest colour depth (the first of those on a tie), or the first
/// image when none is 32 x 32. A pixel whose alpha is below 128 counts as
/// transparent; the masked pixels of 24-bit icons count too. A picture that
/// as 32-bit pixels would exceed QImageReader::allocationLimit() is refused
/// before anything is decoded, as is a bitmap whose pixel rows are cut short.
LoadedPicture loadPicture(const QString &path);

} // namespace dotwren
