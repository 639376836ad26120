#pragma once

#include "core/prompts.h"
#include "storage/savefile.h"

#include <QString>

#include <optional>

namespace dotwren {

class Document;
struct FileFormat;

/// The File menu's commands: New, Open, the overwrite save and the save with
/// a name of each format. EditorState holds the one the program uses, and the
/// main window wires each menu entry to its method. Every question and
/// message goes through `Prompts`.
class FileCommands
{
public:
    /// How a command ended, for callers that care; the user has already been told.
    enum class Result {
        Done,      ///< the image was replaced or the file written
        Cancelled, ///< the dialog was cancelled; nothing changed
        NeedsName, ///< the overwrite save has no usable path and asked for a save with a name
        Failed,    ///< loading or writing failed and a message said why; nothing changed
    };

    /// The commands act on `document`, which must outlive them;
    /// `initialFolder` is where the file dialogs start (see dialogStartFolder()).
    FileCommands(Document &document, Prompts &prompts, QString initialFolder);

    /// The file last opened successfully, as the dialog returned it; empty
    /// before the first Open. The overwrite save writes there.
    const QString &FilePath() const { return m_filePath; }
    /// The one dialog state that Open and every save with a name share.
    const FileDialogState &CommonDialog1() const { return m_dialog; }

    /// Empties the image and both views; keeps every size and FilePath.
    Result newImage();
    /// Asks for a picture file and makes it the image. A file that cannot be
    /// read is reported and changes nothing.
    Result open();
    /// Asks for a name and writes the image in `format` (one of
    /// fileFormats() that has a writer), whatever the extension.
    Result saveWithName(const FileFormat &format);
    /// Writes the image over FilePath without asking, in the format its
    /// extension names (see overwriteChoiceFor()); for any other kind it
    /// writes nothing and asks for a save with a name.
    Result overwriteSave();

private:
    Result write(const FileFormat &format, const QString &path);

    Document &m_document;
    Prompts &m_prompts;
    const QString m_initialFolder;
    QString m_filePath;
    FileDialogState m_dialog;
};

} // namespace dotwren
