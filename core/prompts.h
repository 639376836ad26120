#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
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
    /// The filter that was showing when a dialog was last accepted. Kept by
    /// what it is rather than by its place, since each command sets its own
    /// list: a later dialog opens on it wherever its list offers it. (Its
    /// initialiser lets a brace list stop after the folder.)
    QString selectedFilter{};

    /// Where the dialog opens in `filters`: on the selected filter, else on the first.
    qsizetype filterIndex() const { return std::max<qsizetype>(filters.indexOf(selectedFilter), 0); }
};

/// Every question and message the program puts to the user. Windows pass a
/// real implementation; tests answer from a script.
class Prompts
{
public:
    virtual ~Prompts() = default;

    /// The chosen path, or nothing when cancelled. The dialog opens on the
    /// state's filter index. On a choice, the state's file name becomes the
    /// chosen path and its selected filter the one showing at that moment; a
    /// cancelled dialog leaves the state as it was.
    virtual std::optional<QString> openFileName(FileDialogState &state) = 0;
    virtual std::optional<QString> saveFileName(FileDialogState &state) = 0;
    /// A modal box with an OK button, titled with the program title.
    virtual void message(const QString &text, MessageIcon icon) = 0;
    /// Shows the wait pointer from `true` until `false`, over work long enough
    /// to be taken for a hang (decoding a large picture).
    virtual void showBusy(bool busy) = 0;
};

} // namespace dotwren
