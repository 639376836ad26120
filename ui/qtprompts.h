#pragma once

#include "core/prompts.h"

#include <QPointer>

#include <QStringList>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace dotwren {

/// The real prompts: Qt's file dialogs and message boxes over the window of
/// ours the user is working in (`parent` or one of its windows), else over
/// `parent`. When a prompt closes, that window is active again.
class QtPrompts : public Prompts
{
public:
    explicit QtPrompts(QWidget *parent);

    /// For prompts made before the window they belong to.
    void setParent(QWidget *parent) { m_parent = parent; }

    /// An open dialog showing the state's filters (their labels alone, opening
    /// on its filter index), folder and file name.
    std::optional<QString> openFileName(FileDialogState &state) override;
    /// A save dialog like the open one; it asks nothing before replacing a
    /// file and adds no extension to a typed name.
    std::optional<QString> saveFileName(FileDialogState &state) override;
    /// A message box titled with the program title, with the icon asked for and an OK button.
    void message(const QString &text, MessageIcon icon) override;
    /// The application-wide wait pointer, over every window.
    void showBusy(bool busy) override;

private:
    std::optional<QString> askForFile(FileDialogState &state, bool forSaving);
    QWidget *owner() const;
    static void giveBack(QWidget *owner);

    QPointer<QWidget> m_parent;
};

/// What the columns of Qt's file list hold at their widest, for the size,
/// type and date columns (the name column has none): as this program's
/// list writes sizes and dates, and the types of what the dialogs show.
QList<QStringList> fileColumnSamples(const QFileDialog &dialog);

/// Widens the file list's columns and side panel to their samples and
/// entries, and the dialog with them, so that nothing ordinary is cut.
void fitFileColumns(QFileDialog &dialog);

/// Makes a message box wide enough for a title bar to show its title whole.
void keepTitleWhole(QMessageBox &box);

} // namespace dotwren
