#pragma once

#include "document/filecommands.h"
#include "formats/fileformats.h"

#include <QMetaType>
#include <QtGlobal>

/// One command of the File menu, as tests name it: Open, the overwrite save,
/// or the save with a name of the format with the id given.
struct FileCommand
{
    enum class Kind { Open, SaveWithName, Overwrite };
    Kind kind = Kind::Open;
    const dotwren::FileFormat *format = nullptr; ///< with SaveWithName

    static FileCommand open() { return {Kind::Open}; }
    static FileCommand overwrite() { return {Kind::Overwrite}; }
    static FileCommand saveWithName(const char *id) { return {Kind::SaveWithName, &formatWithId(id)}; }

    /// The row of fileFormats() with `id`; a test that names another stops at once.
    static const dotwren::FileFormat &formatWithId(const char *id)
    {
        for (const dotwren::FileFormat &format : dotwren::fileFormats())
            if (format.id == QLatin1String(id))
                return format;
        qFatal("no file format %s", id);
    }

    dotwren::FileCommands::Result runOn(dotwren::FileCommands &commands) const
    {
        switch (kind) {
        case Kind::Open: return commands.open();
        case Kind::SaveWithName: return commands.saveWithName(*format);
        case Kind::Overwrite: return commands.overwriteSave();
        }
        return dotwren::FileCommands::Result::Failed;
    }

    bool operator==(const FileCommand &) const = default;
};

Q_DECLARE_METATYPE(FileCommand)
