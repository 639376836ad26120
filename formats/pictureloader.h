#pragma once

#include <QImage>
#include <QString>

#include <functional>

namespace dotwren {

/// A picture read from a file, or the reason there is none: what every
/// format's reader gives, and what loadPicture() gives in its final form.
struct LoadedPicture
{
    /// Null when reading failed. From a format's reader in the pixel format
    /// that reader made; from loadPicture() always Format_RGB32 and fully
    /// opaque, pixels the file leaves transparent holding TransparentColor.
    QImage image;
    /// Japanese, for the message box; empty on success.
    QString reason;
    /// Format_RGB32 with every pixel written opaque by the reader itself, so
    /// the loader has nothing to look at; loadPicture()'s pictures all are.
    bool opaque = false;

    explicit operator bool() const { return !image.isNull(); }
};

/// Called once, just before a decode long enough for the user to notice.
using BeforeLongDecode = std::function<void()>;

/// A progressive JPEG decodes every scan in turn, so a file of thousands of
/// them keeps the program busy for minutes. Photographs have about ten.
inline constexpr int MaxJpegScans = 100;

/// Reads the picture file at `path`: GIF with giflib, every other format
/// with Qt's image readers. The content picks the decoder; the name's
/// extension counts only for a file whose content names no format (a bitmap
/// without its file header).
///
/// Only a regular file (or a link to one) is opened, so a FIFO or device never
/// blocks. From an icon or cursor file with several images it takes the 32 x 32
/// image of the greatest colour depth (the first of those on a tie), else the
/// first image; when that one cannot be decoded, the next in the same order. A
/// pixel whose alpha is below 128 counts as transparent; the masked pixels of
/// 24-bit icons count too. Of a GIF it takes the first frame on its screen.
/// Refused before anything is decoded: a picture that as 32-bit pixels would
/// exceed QImageReader::allocationLimit(), a bitmap whose pixel rows are cut
/// short. A JPEG of more than MaxJpegScans scans is refused once its reader
/// asks for the bytes past the last scan allowed, so no more than a file of
/// that many scans costs is spent on it. Pixels that a readable file
/// does not hold (the gaps of a run-length bitmap, the rest of a GIF's screen)
/// come out TransparentColor, so the same file always gives the same picture.
///
/// Memory follows the picture, not the file: only the parts a format needs are
/// read. When memory runs out on the way, the reason says so
/// (outOfMemoryReason()). No thread is started, neither here nor in Qt's pool,
/// so a process that may start no more of them still opens pictures.
LoadedPicture loadPicture(const QString &path, const BeforeLongDecode &beforeLongDecode = {});

} // namespace dotwren
