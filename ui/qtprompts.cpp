#include "ui/qtprompts.h"

#include "core/programinfo.h"
#include "files/filefilters.h"
#include "ui/localefilecolumns.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

namespace dotwren {

namespace {

QMessageBox::Icon qtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None: return QMessageBox::NoIcon;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Critical: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QtPrompts::QtPrompts(QWidget *parent)
    : m_parent(parent)
{
}

std::optional<QString> QtPrompts::openFileName(FileDialogState &state)
{
    return askForFile(state, false);
}

std::optional<QString> QtPrompts::saveFileName(FileDialogState &state)
{
    return askForFile(state, true);
}

// A prompt belongs to the window it was asked from, which is the active one:
// a message from the About window must not hand the keyboard to the main window.
QWidget *QtPrompts::owner() const
{
    if (!m_parent)
        return nullptr;
    // Our windows are the parent's window and the windows that it owns.
    QWidget *active = QApplication::activeWindow();
    for (QWidget *w = active; w; w = w->parentWidget())
        if (w == m_parent->window())
            return active;
    return m_parent;
}

// Whether the desktop hands the activation back when a modal box closes
// varies; ask for it.
void QtPrompts::giveBack(QWidget *owner)
{
    if (owner && owner->isVisible())
        owner->activateWindow();
}

std::optional<QString> QtPrompts::askForFile(FileDialogState &state, bool forSaving)
{
    // No title of our own: the dialog shows its standard "Open" or "Save As".
    const QPointer<QWidget> over = owner();
    QFileDialog dialog(over);
    dialog.setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // Qt's own dialog, not a desktop theme's, which would speak the system's
    // language; its list writes sizes and dates in Japanese too.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setProxyModel(new LocaleFileColumns(&dialog));
    // The filter box shows the labels alone; the patterns are Qt's own.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    if (!state.filters.isEmpty()) {
        dialog.setNameFilters(state.filters);
        dialog.selectNameFilter(state.filters.at(state.filterIndex()));
    }
    if (!state.initialFolder.isEmpty())
        dialog.setDirectory(state.initialFolder);
    // A file name that carries a folder of its own starts the dialog there.
    if (!state.fileName.isEmpty())
        dialog.selectFile(state.fileName);

    const int result = dialog.exec();
    giveBack(over);
    if (result != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    state.fileName = chosen.first();
    // The dialog names its filter as it shows it: by the label.
    const QString shown = dialog.selectedNameFilter();
    for (const QString &filter : std::as_const(state.filters)) {
        if (filter == shown || filterLabel(filter) == shown) {
            state.selectedFilter = filter;
            break;
        }
    }
    return chosen.first();
}

void QtPrompts::message(const QString &text, MessageIcon icon)
{
    const QPointer<QWidget> over = owner();
    QMessageBox box(qtIcon(icon), programTitle(), text, QMessageBox::Ok, over);
    box.exec();
    giveBack(over);
}

void QtPrompts::showBusy(bool busy)
{
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

} // namespace dotwren
