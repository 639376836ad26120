#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace dotwren {

/// What a message box shows beside its text.
enum class MessageIcon { None, Information, Warning, Critical };

/// The settings of the one file dialog that Open and the saves share. Each
/// command sets only its own settings; the rest keep what the last use left.
struct FileDialogState
{
    QString fileName;
    QStringList filters; // Qt's form: "label (pattern)"
    QString initialFolder;
};

/// Every question and message the program puts to the user. Windows pass a
/// real implementation; tests answer from a script.
class Prompts
{
public:
    virtual ~Prompts() = default;

    /// The chosen path, or nothing when cancelled. On a choice, the state's
    /// file name becomes the chosen path.
    virtual std::optional<QString> openFileName(FileDialogState &state) = 0;
    virtual std::optional<QString> saveFileName(FileDialogState &state) = 0;
    /// A modal box with an OK button, titled with the program title.
    virtual void message(const QString &text, MessageIcon icon) = 0;
    /// Shows the wait pointer from `true` until `false`, over work long enough
    /// to be taken for a hang (decoding a large picture).
    virtual void showBusy(bool busy) = 0;
};

} // namespace dotwren
