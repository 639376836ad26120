/*
 * Drives the file dialogs and message boxes of QtPrompts as a user would, and checks what they
 * show and what they hand back. A call that opens a dialog returns only once that dialog is
 * closed, so each dialog test first gives whenShown a callback, then makes the call. The callback
 * inspects the dialog, may pick a filter or file, and closes it; the flag `seen` then proves that
 * it ran. Some tests call QtPrompts directly with a FileDialogState, others go through
 * FileCommands, whose filters and remembered choice then reach the dialog.
 */
#include "core/programinfo.h"
#include "document/document.h"
#include "document/filecommands.h"
#include "support/filecommand.h"
#include "support/whenshown.h"
#include "ui/qtprompts.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace dotwren;

namespace {

// As the file commands hand them over: each label with Qt's patterns after it.
const QStringList Filters = {QStringLiteral("アイコン(*.ico) (*.ico)"), QStringLiteral("すべて(*.*) (*)")};
// What the filter box must show for the entry of Filters at the same index: "アイコン(*.ico) (*.ico)"
// loses its last group and becomes "アイコン(*.ico)". Keep the two lists in step.
const QStringList Labels = {QStringLiteral("アイコン(*.ico)"), QStringLiteral("すべて(*.*)")};

using Command = FileCommand;
const Command Open = Command::open(), SaveIcon = Command::saveWithName("icon"),
              SaveBitmap = Command::saveWithName("bitmap");

// Lets a command held as a value, in a test row or a step table, be run on any FileCommands.
FileCommands::Result run(FileCommands &commands, Command command)
{
    return command.runOn(commands);
}

/// The filter entries as the dialog's filter box shows them.
QStringList shownFilters(QFileDialog *d)
{
    // The object name is the one Qt's own dialog gives its filter box. Without such a child the
    // list stays empty, so the caller's comparison fails instead of a null pointer being followed.
    auto *combo = d->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    QStringList texts;
    for (int i = 0; combo && i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

QString shownFilter(QFileDialog *d)
{
    auto *combo = d->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    return combo ? combo->currentText() : QString();
}

/// Picks filter `index` in the filter box, as the user does.
void chooseFilter(QFileDialog *d, int index)
{
    auto *combo = d->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    QVERIFY(combo);
    // Setting the index from code does not emit activated(), which Qt sends for a user's choice
    // and which the dialog listens to for applying a filter. Both lines are needed: the first
    // changes the text shown, the second the files listed.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

/// The names the dialog lists in its folder, once its file model has read them.
QStringList listedNames(QFileDialog *d)
{
    auto *view = d->findChild<QListView *>(QStringLiteral("listView"));
    QStringList names;
    if (!view)
        return names;
    const QAbstractItemModel *model = view->model();
    // Only the rows below the root index belong to the folder on show; the model holds other
    // folders as well.
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        names << model->index(row, 0, view->rootIndex()).data().toString();
    // Makes the result independent of the order the view uses. The sort is case-sensitive, so
    // "README" comes before "a.ico".
    names.sort();
    return names;
}

} // namespace

// Qt Test runs initTestCase() first, then the other slots in the order declared, each once per row
// of its _data() slot where it has one. Tests that count the files listed make a folder of their
// own, so files added to m_dir do not disturb them.
class TestQtPrompts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void openDialogShowsTheState();
    void saveDialogAsksNothingAndAddsNothing();
    void fileNameWithAFolderStartsThere();
    void cancelLeavesTheState();
    void allFilesListsEveryName_data();
    void allFilesListsEveryName();
    void theChosenFilterStays();
    void dialogShowsEveryColumnWhole_data();
    void dialogShowsEveryColumnWhole();
    void messageBox_data();
    void messageBox();
    void busyShowsTheWaitPointer();

private:
    QTemporaryDir m_dir;
    // Parent for most of the dialogs; no test shows it. One test passes no parent at all.
    QWidget m_window;
};

void TestQtPrompts::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QFile f(m_dir.filePath(QStringLiteral("there.ico")));
    // Opening for writing creates the file, and empty is enough: the open dialog asks for an
    // existing file, and the save test needs a name that is already taken.
    QVERIFY(f.open(QIODevice::WriteOnly));
}

// Starts on the second filter and switches to the first, so the selected filter read back at the
// end can only come from the user's choice. It comes back as the full entry with its patterns, not
// as the label shown.
void TestQtPrompts::openDialogShowsTheState()
{
    QtPrompts prompts(&m_window);
    FileDialogState state{QString(), Filters, m_dir.path(), Filters[1]};
    const QString chosen = m_dir.filePath(QStringLiteral("there.ico"));
    bool seen = false;
    whenShown<QFileDialog>(
        [&](QFileDialog *d) {
            QCOMPARE(d->parentWidget(), &m_window);
            QCOMPARE(d->acceptMode(), QFileDialog::AcceptOpen);
            QCOMPARE(d->fileMode(), QFileDialog::ExistingFile);
            QCOMPARE(d->nameFilters(), Filters);
            QCOMPARE(shownFilters(d), Labels);
            QCOMPARE(shownFilter(d), Labels[1]);
            QCOMPARE(d->directory().absolutePath(), m_dir.path());
            chooseFilter(d, 0);
            d->selectFile(chosen);
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own accept() still runs.
            static_cast<QDialog *>(d)->accept();
        },
        &seen);
    const std::optional<QString> result = prompts.openFileName(state);
    QVERIFY(seen);
    QCOMPARE(result, std::optional<QString>(chosen));
    QCOMPARE(state.fileName, chosen);
    QCOMPARE(state.filters, Filters);
    QCOMPARE(state.initialFolder, m_dir.path());
    QCOMPARE(state.selectedFilter, Filters[0]);
}

void TestQtPrompts::saveDialogAsksNothingAndAddsNothing()
{
    QtPrompts prompts(&m_window);
    // "there.ico" already exists, so a question about overwriting would show up here; "plain" has
    // no suffix, so one added by the dialog would make the result differ from the chosen path.
    for (const QString &name : {QStringLiteral("there.ico"), QStringLiteral("plain")}) {
        // With no selected filter in the state, the dialog is to open on the first one, and
        // accepting writes that one back.
        FileDialogState state{QStringLiteral("*.ico"), Filters, m_dir.path(), QString()};
        const QString chosen = m_dir.filePath(name);
        bool seen = false;
        whenShown<QFileDialog>(
            [&](QFileDialog *d) {
                QCOMPARE(d->acceptMode(), QFileDialog::AcceptSave);
                QVERIFY(d->testOption(QFileDialog::DontConfirmOverwrite));
                QVERIFY(d->defaultSuffix().isEmpty());
                QCOMPARE(d->nameFilters(), Filters);
                QCOMPARE(shownFilter(d), Labels[0]);
                d->selectFile(name);
                static_cast<QDialog *>(d)->accept();
            },
            &seen);
        const std::optional<QString> result = prompts.saveFileName(state);
        QVERIFY(seen);
        QCOMPARE(result, std::optional<QString>(chosen));
        QCOMPARE(state.fileName, chosen);
        QCOMPARE(state.selectedFilter, Filters[0]);
    }
}

void TestQtPrompts::fileNameWithAFolderStartsThere()
{
    QTemporaryDir other;
    QtPrompts prompts(nullptr);
    // The state names two folders: that of the last file and the initial folder. The one in the
    // file name must win.
    FileDialogState state{other.filePath(QStringLiteral("last.bmp")), Filters, m_dir.path(), QString()};
    bool seen = false;
    whenShown<QFileDialog>(
        [&](QFileDialog *d) {
            QCOMPARE(d->directory().absolutePath(), other.path());
            d->reject();
        },
        &seen);
    QCOMPARE(prompts.saveFileName(state), std::nullopt);
    QVERIFY(seen);
}

void TestQtPrompts::cancelLeavesTheState()
{
    QtPrompts prompts(&m_window);
    const FileDialogState before{QStringLiteral("*.bmp"), Filters, m_dir.path(), Filters[1]};
    FileDialogState state = before;
    bool seen = false;
    whenShown<QFileDialog>(
        [](QFileDialog *d) {
            // Moves away from the state's second filter before cancelling; without this, the last
            // check could not tell whether a cancelled choice was written back.
            chooseFilter(d, 0);
            d->reject();
        },
        &seen);
    QCOMPARE(prompts.openFileName(state), std::nullopt);
    QVERIFY(seen);
    QCOMPARE(state.fileName, before.fileName);
    QCOMPARE(state.filters, before.filters);
    QCOMPARE(state.initialFolder, before.initialFolder);
    QCOMPARE(state.selectedFilter, before.selectedFilter);
}

// The entry for all files must stay last in each row, since the test picks it by position.
void TestQtPrompts::allFilesListsEveryName_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QStringList>("labels");
    const QString all = QStringLiteral("すべて(*.*)");
    QTest::newRow("open") << Open
                          << QStringList{QStringLiteral("アイコン(*.ico)"), QStringLiteral("ビットマップ(*.bmp)"), all};
    QTest::newRow("save as icon") << SaveIcon << QStringList{QStringLiteral("アイコン(*.ico)"), all};
    QTest::newRow("save as bitmap") << SaveBitmap << QStringList{QStringLiteral("ビットマップ(*.bmp)"), all};
}

void TestQtPrompts::allFilesListsEveryName()
{
    QFETCH(Command, command);
    QFETCH(QStringList, labels);
    QTemporaryDir dir;
    // Listed in the order listedNames() sorts them. "README" has no dot, so a literal "*.*"
    // pattern would miss it, while "*" matches it.
    const QStringList names = {QStringLiteral("README"), QStringLiteral("a.ico"), QStringLiteral("b.bmp"),
                               QStringLiteral("c.png")};
    for (const QString &name : names) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    Document document;
    QtPrompts prompts(&m_window);
    FileCommands commands(document, prompts, dir.path());
    bool seen = false;
    whenShown<QFileDialog>(
        [&](QFileDialog *d) {
            // The labels exactly as written; the patterns stay out of sight.
            QCOMPARE(shownFilters(d), labels);
            chooseFilter(d, int(labels.size()) - 1);
            // The file model reads the folder in the background, so the names are polled for
            // rather than compared at once.
            QTRY_COMPARE(listedNames(d), names);
            chooseFilter(d, 0);
            // The first filter leaves one of the four names: "a.ico" for opening and saving as an
            // icon, "b.bmp" for saving as a bitmap.
            QTRY_COMPARE(listedNames(d).size(), 1);
            d->reject();
        },
        &seen);
    QCOMPARE(run(commands, command), FileCommands::Result::Cancelled);
    QVERIFY(seen);
}

void TestQtPrompts::theChosenFilterStays()
{
    QTemporaryDir dir;
    const QString bitmap = dir.filePath(QStringLiteral("b.bmp"));
    // A real bitmap, because the first step opens it through the commands and the path is checked
    // at the end.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(bitmap, "BMP"));
    Document document;
    QtPrompts prompts(&m_window);
    FileCommands commands(document, prompts, dir.path());

    // Each step: the command, the filter its dialog opens on, and whether the
    // user then picks "ビットマップ(*.bmp)" and opens the bitmap (else cancels).
    const QString icon = QStringLiteral("アイコン(*.ico)"), bmp = QStringLiteral("ビットマップ(*.bmp)");
    // One FileCommands serves all steps, so each depends on those before it. The first step picks
    // the bitmap filter; later opens start on it, though they are cancelled. Saving as an icon has
    // no such entry and shows its first, yet the last open shows the bitmap filter again, so that
    // fallback is not remembered.
    const struct
    {
        Command command;
        QString shown;
        bool chooseBitmap;
    } steps[] = {
        {Open, icon, true},       {Open, bmp, false},      {Open, bmp, false},
        {SaveBitmap, bmp, false}, {SaveIcon, icon, false}, // not among its filters: the first
        {Open, bmp, false},
    };
    for (const auto &step : steps) {
        bool seen = false;
        whenShown<QFileDialog>(
            [&](QFileDialog *d) {
                QCOMPARE(shownFilter(d), step.shown);
                if (step.chooseBitmap) {
                    // Index 1 is the bitmap entry only in the open dialog, whose filters are icon,
                    // bitmap, all. In the save dialogs it is the entry for all files, so
                    // chooseBitmap belongs to Open steps.
                    chooseFilter(d, 1);
                    d->selectFile(bitmap);
                    static_cast<QDialog *>(d)->accept();
                } else {
                    d->reject();
                }
            },
            &seen);
        run(commands, step.command);
        QVERIFY(seen);
    }
    QCOMPARE(commands.FilePath(), bitmap);
}

void TestQtPrompts::dialogShowsEveryColumnWhole_data()
{
    QTest::addColumn<Command>("command");
    QTest::newRow("open") << Open;
    QTest::newRow("save as bitmap") << SaveBitmap;
}

void TestQtPrompts::dialogShowsEveryColumnWhole()
{
    QFETCH(Command, command);
    QTemporaryDir dir;
    // Ordinary names and sizes, and a folder.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("アイコン集")));
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(dir.filePath(QStringLiteral("ドット絵の見本.bmp")), "BMP"));
    QFile icon(dir.filePath(QStringLiteral("program.ico")));
    QVERIFY(icon.open(QIODevice::WriteOnly));
    QVERIFY(icon.write(QByteArray(766, 0)) == 766);
    // Writes out what QFile still buffers, so that the dialog lists the file with its full 766
    // bytes.
    icon.close();
    Document document;
    QtPrompts prompts(&m_window);
    FileCommands commands(document, prompts, dir.path());
    bool seen = false;
    whenShown<QFileDialog>(
        [&](QFileDialog *d) {
            chooseFilter(d, d->nameFilters().size() - 1); // everything
            auto *tree = d->findChild<QTreeView *>(QStringLiteral("treeView"));
            QVERIFY(tree);
            d->setViewMode(QFileDialog::Detail);
            // Three rows are the folder, the bitmap and the icon file. Measuring earlier could
            // pass over rows not yet read.
            QTRY_COMPARE(tree->model()->rowCount(tree->rootIndex()), 3);
            // Lets layout and column changes still queued by the new rows take effect before
            // anything is measured.
            QCoreApplication::processEvents();
            // Every text fits its cell, with the margins the view draws it within.
            const QFontMetrics fm(tree->font());
            // Item views keep the focus frame margin plus one pixel free on both sides of a text:
            // a margin of 2 gives 2 * (2 + 1) = 6 pixels.
            const int margins = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
            const QAbstractItemModel *model = tree->model();
            for (int row = 0; row < model->rowCount(tree->rootIndex()); ++row) {
                // Column 0, the file name, is left out here and in the samples below, as a name
                // may be of any length.
                for (int column = 1; column < model->columnCount(tree->rootIndex()); ++column) {
                    const QModelIndex index = model->index(row, column, tree->rootIndex());
                    const QString text = index.data().toString();
                    QVERIFY2(tree->visualRect(index).width() >= fm.horizontalAdvance(text) + margins, qPrintable(text));
                }
            }
            // So do the widest sizes, types and dates, and every column is in view.
            const QList<QStringList> samples = fileColumnSamples(*d);
            for (int column = 1; column < samples.size(); ++column)
                for (const QString &text : samples[column])
                    QVERIFY2(tree->header()->sectionSize(column) >= fm.horizontalAdvance(text) + margins,
                             qPrintable(text));
            // A maximum of 0 means there is nothing to scroll to: the columns together fit the
            // view.
            QCOMPARE(tree->horizontalScrollBar()->maximum(), 0);
            // The side panel shows its entries whole.
            auto *sidebar = d->findChild<QListView *>(QStringLiteral("sidebar"));
            QVERIFY(sidebar);
            // The size hint is the width the entries ask for; a narrower viewport would cut them
            // off.
            QVERIFY(sidebar->viewport()->width() >= sidebar->sizeHintForColumn(0));
            d->reject();
        },
        &seen);
    QCOMPARE(run(commands, command), FileCommands::Result::Cancelled);
    QVERIFY(seen);
}

void TestQtPrompts::messageBox_data()
{
    QTest::addColumn<MessageIcon>("icon");
    QTest::addColumn<QMessageBox::Icon>("shown");
    QTest::newRow("none") << MessageIcon::None << QMessageBox::NoIcon;
    QTest::newRow("information") << MessageIcon::Information << QMessageBox::Information;
    QTest::newRow("warning") << MessageIcon::Warning << QMessageBox::Warning;
    QTest::newRow("critical") << MessageIcon::Critical << QMessageBox::Critical;
}

void TestQtPrompts::messageBox()
{
    QFETCH(MessageIcon, icon);
    QFETCH(QMessageBox::Icon, shown);
    QtPrompts prompts(&m_window);
    const QString text = QStringLiteral("名前を付けて保存してね！");
    bool seen = false;
    whenShown<QMessageBox>(
        [&](QMessageBox *box) {
            QCOMPARE(box->windowTitle(), programTitle());
            QCOMPARE(box->text(), text);
            QCOMPARE(box->icon(), shown);
            QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
            QCOMPARE(box->parentWidget(), &m_window);
            // Room for the title in a title bar's bold face, the window's icon and three buttons.
            QFont bold = box->font();
            bold.setBold(true);
            const QFontMetrics fm(bold);
            QVERIFY(box->width() >= fm.horizontalAdvance(programTitle()) + 6 * fm.height());
            // Closes the box, which lets message() return.
            box->button(QMessageBox::Ok)->click();
        },
        &seen);
    prompts.message(text, icon);
    QVERIFY(seen);
}

void TestQtPrompts::busyShowsTheWaitPointer()
{
    QtPrompts prompts(&m_window);
    // Qt keeps override cursors on a stack and returns null when it is empty. Starting from empty
    // makes the last check prove that showBusy(false) took back exactly what showBusy(true) set.
    QVERIFY(!QGuiApplication::overrideCursor());
    prompts.showBusy(true);
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    prompts.showBusy(false);
    QVERIFY(!QGuiApplication::overrideCursor());
}

// Creates the QApplication before the test object, which the QWidget member needs.
QTEST_MAIN(TestQtPrompts)
#include "tst_qtprompts.moc"
