#pragma once

#include <QString>

namespace dotwren {

struct FileFormat;

/// What the overwrite save does with a path.
struct OverwriteChoice
{
    enum class Kind {
        NoName,      ///< the file's name has no "."; the user is asked to save with a name
        Write,       ///< write `format`, the one the extension names
        Unsupported, ///< an extension of no format the overwrite save writes
    };
    Kind kind;
    const FileFormat *format = nullptr; ///< with Write
};

/// Decides by the extension of the file's own name, in any case: the text
/// after the last "." of the name, so dots in folder names and in the middle
/// of the name play no part. The extensions are those of fileFormats().
OverwriteChoice overwriteChoiceFor(const QString &path);

} // namespace dotwren
