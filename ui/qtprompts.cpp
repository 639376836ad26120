#include "ui/qtprompts.h"

#include "core/programinfo.h"
#include "formats/filefilters.h"
#include "platform/dialogsettings.h"
#include "ui/localefilecolumns.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <functional>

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

/// Runs `act` once, as soon as `widget` has been shown and laid out.
class ShownOnce : public QObject
{
public:
    ShownOnce(QWidget *widget, std::function<void()> act)
        : QObject(widget)
        , m_act(std::move(act))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_act();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> m_act;
};

int widest(const QFontMetrics &fm, const QStringList &texts)
{
    int width = 0;
    for (const QString &text : texts)
        width = std::max(width, fm.horizontalAdvance(text));
    return width;
}

} // namespace

QList<QStringList> fileColumnSamples(const QFileDialog &dialog)
{
    const QLocale locale;
    QStringList sizes;
    // The longest of each unit the list writes sizes in.
    for (qint64 size : {qint64(1023), qint64(1023) << 10, qint64(1023) << 20, qint64(1023) << 30})
        sizes << locale.formattedDataSize(size - 1);
    // A file's type is the description of its kind, as the list names it.
    QStringList types;
    if (const QAbstractFileIconProvider *icons = dialog.iconProvider())
        types << icons->type(QFileInfo(QDir::tempPath()));
    const QMimeDatabase kinds;
    for (const char *name : {"a.ico", "a.cur", "a.bmp", "a.dib", "a.png", "a.gif", "a.jpg", "a.txt"}) {
        const QMimeType kind = kinds.mimeTypeForFile(QString::fromLatin1(name), QMimeDatabase::MatchExtension);
        types << (kind.comment().isEmpty() ? kind.name() : kind.comment());
    }
    // Two-digit months, days and hours: the widest a date is written.
    const QString date = locale.toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
    return {{}, sizes, types, {date}};
}

void fitFileColumns(QFileDialog &dialog)
{
    auto *tree = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!tree)
        return;
    QHeaderView *header = tree->header();
    const QFontMetrics items(tree->font());
    const QFontMetrics headings(header->font());
    QStyle *style = tree->style();
    // As the item view and the header lay out a text: a margin either side,
    // and room for the header's sort mark.
    const int itemMargins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1) + 4;
    const int headingMargins = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header)
        + style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + 4;
    const QList<QStringList> samples = fileColumnSamples(dialog);
    int columns = 0;
    for (int i = 0; i < header->count(); ++i) {
        const QString heading = tree->model()->headerData(i, Qt::Horizontal).toString();
        int width = header->sectionSize(i); // the name column keeps Qt's width
        if (i < samples.size())
            width = std::max(
                {width, widest(items, samples[i]) + itemMargins, headings.horizontalAdvance(heading) + headingMargins});
        header->resizeSection(i, width);
        if (!header->isSectionHidden(i))
            columns += width;
    }

    // Laid out only once shown: the dialog then grows by what the columns
    // and the side panel lack, before it is first painted.
    auto *sidebar = dialog.findChild<QListView *>(QStringLiteral("sidebar"));
    auto *splitter = dialog.findChild<QSplitter *>(QStringLiteral("splitter"));
    auto *widen = new ShownOnce(&dialog, [&dialog, tree, sidebar, splitter, columns] {
        QStyle *style = tree->style();
        int lacking = columns + style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree)
            - tree->viewport()->width();
        if (tree->verticalScrollBar()->isVisible())
            lacking -= tree->verticalScrollBar()->width();
        int panel = 0;
        if (sidebar && splitter && splitter->count() == 2) {
            panel = std::max(sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth() + 4, splitter->sizes().value(0));
            lacking += std::max(0, panel - splitter->sizes().value(0));
        }
        if (lacking <= 0)
            return;
        // Never past the screen: there the columns scroll instead.
        const QRect screen = dialog.screen()->availableGeometry();
        const int frame = dialog.frameGeometry().width() - dialog.width();
        const int width = std::min(dialog.width() + lacking, screen.width() - frame);
        dialog.resize(width, dialog.height());
        if (panel > 0)
            splitter->setSizes({panel, splitter->width() - splitter->handleWidth() - panel});
        const QRect placed = dialog.frameGeometry();
        const int x = std::clamp(placed.x(), screen.left(),
                                 std::max(screen.left(), screen.right() + 1 - placed.width()));
        const int y = std::clamp(placed.y(), screen.top(),
                                 std::max(screen.top(), screen.bottom() + 1 - placed.height()));
        if (x != placed.x() || y != placed.y())
            dialog.move(x, y);
    });
    Q_UNUSED(widen);
}

void keepTitleWhole(QMessageBox &box)
{
    // A title bar sets the title in a bold face, and beside it the window's
    // icon and up to three buttons, each about a line high and square.
    QFont bold = box.font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int width = fm.horizontalAdvance(box.windowTitle()) + 6 * fm.height();
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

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
    // From before the dialog reads its settings to after it writes them.
    const DialogSettingsForThisRun settingsOfThisRun;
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
    // The list with its columns everywhere: Windows would start on the bare
    // list, whose columns are never laid out for the widening below to measure.
    dialog.setViewMode(QFileDialog::Detail);
    if (!state.filters.isEmpty()) {
        dialog.setNameFilters(state.filters);
        dialog.selectNameFilter(state.filters.at(state.filterIndex()));
    }
    if (!state.initialFolder.isEmpty())
        dialog.setDirectory(state.initialFolder);
    // A file name that carries a folder of its own starts the dialog there.
    if (!state.fileName.isEmpty())
        dialog.selectFile(state.fileName);

    fitFileColumns(dialog);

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
    keepTitleWhole(box);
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
