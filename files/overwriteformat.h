#pragma once

#include <QString>

namespace dotwren {

/// What the overwrite save writes to a path.
enum class OverwriteFormat {
    NoName,      ///< the file's name has no "."; the user is asked to save with a name
    Icon,        ///< the name ends in ".ico", in any case
    Bitmap,      ///< ".bmp" or ".dib", in any case, or nothing after a final "."
    Unsupported, ///< any other extension: Dotwren writes no such file
};

/// Decides by the extension of the file's own name: the text after the last
/// "." of the name, so dots in folder names and in the middle of the name
/// play no part.
OverwriteFormat overwriteFormatFor(const QString &path);

} // namespace dotwren
