#include "ui/qtprompts.h"

#include "core/programinfo.h"
#include "files/filefilters.h"
#include "ui/localefilecolumns.h"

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

std::optional<QString> QtPrompts::askForFile(FileDialogState &state, bool forSaving)
{
    // No title of our own: the dialog shows its standard "Open" or "Save As".
    QFileDialog dialog(m_parent);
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

    if (dialog.exec() != QDialog::Accepted)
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
    QMessageBox box(qtIcon(icon), programTitle(), text, QMessageBox::Ok, m_parent);
    box.exec();
}

void QtPrompts::showBusy(bool busy)
{
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

} // namespace dotwren
