// Qt's own texts follow the program's language, not the user's locale.

#include "core/prompts.h"
#include "support/whenshown.h"
#include "ui/applicationsetup.h"
#include "ui/editor.h"
#include "ui/form1.h"
#include "ui/qtprompts.h"
#include "ui/qttranslation.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QTreeView>

#include <memory>

using namespace dotwren;

// The tests share one application, and both the translator and the default locale apply to the
// whole of it. Whatever one row installs has to be gone before the next, or the row expecting
// English would see Japanese.
class TestQtTranslation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void qtTexts_data();
    void qtTexts();
    void startsWithoutTheTranslation();

private:
    // An existing folder without translation files. It serves as the place where loading fails,
    // and as the sample folder whose type is asked for.
    QTemporaryDir m_empty;
};

void TestQtTranslation::initTestCase()
{
    prepareApplication(*qApp);
    QVERIFY(m_empty.isValid());
}

// Runs after every row. A successful installQtJapanese() leaves Japanese as the default locale,
// and deleting the translator doesn't undo that, so it is reset here.
void TestQtTranslation::cleanup()
{
    QLocale::setDefault(QLocale::system());
}

// The first row expects Qt's Japanese texts together with a Japanese default locale. The second
// expects the built-in English texts but the system's locale, so on a German system the button
// says "Cancel" while sizes and dates follow German rules.
void TestQtTranslation::qtTexts_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("fileNameLabel");
    QTest::addColumn<QString>("undo");
    QTest::addColumn<QString>("folderType");
    QTest::addColumn<QLocale::Language>("language");
    QTest::addColumn<QLocale>("listLocale"); // of the sizes and dates in the file list

#ifdef _WIN32
    // Qt names a folder as the system's own file manager does.
    const QString japaneseFolder = QStringLiteral("ファイルフォルダ"), englishFolder = QStringLiteral("File Folder");
#else
    const QString japaneseFolder = QStringLiteral("フォルダ"), englishFolder = QStringLiteral("Folder");
#endif
    QTest::newRow("Qt's translations folder")
        << QLibraryInfo::path(QLibraryInfo::TranslationsPath) << true << QStringLiteral("キャンセル")
        << QStringLiteral("ファイル名(&N):") << QStringLiteral("元に戻す(&U)") << japaneseFolder << QLocale::Japanese
        << QLocale(QLocale::Japanese, QLocale::Japan);
    QTest::newRow("folder without it") << m_empty.path() << false << QStringLiteral("Cancel")
                                       << QStringLiteral("File &name:") << QStringLiteral("&Undo") << englishFolder
                                       << QLocale::system().language() << QLocale::system();
}

void TestQtTranslation::qtTexts()
{
    QFETCH(QString, folder);
    QFETCH(bool, loaded);
    QFETCH(QString, cancel);
    QFETCH(QString, fileNameLabel);
    QFETCH(QString, undo);
    QFETCH(QString, folderType);
    QFETCH(QLocale::Language, language);
    QFETCH(QLocale, listLocale);

    // Tells a missing translation package apart from a failure to load it, which the comparison
    // after the next line would report.
    if (loaded && !QFileInfo::exists(QDir(folder).filePath(QStringLiteral("qtbase_ja.qm"))))
        QFAIL(qPrintable(QStringLiteral("%1 has no qtbase_ja.qm: install qt6-translations-l10n").arg(folder)));
    // Takes ownership. Deleting a QTranslator also removes it from the application, so the
    // language ends with this row, even when a check returns early.
    const std::unique_ptr<QTranslator> translator(installQtJapanese(*qApp, folder));
    QCOMPARE(translator != nullptr, loaded);
    // File types in the dialog's list: a folder's from the translation, a
    // file's from the system's type names in the default locale.
    QCOMPARE(QFileIconProvider().type(QFileInfo(m_empty.path())), folderType);
    QCOMPARE(QLocale().language(), language);

    // The open dialog as the program shows it, in a folder with one icon.
    QTemporaryDir listed;
    QVERIFY(listed.isValid());
    QFile icon(listed.filePath(QStringLiteral("ball.ico")));
    QVERIFY(icon.open(QIODevice::WriteOnly));
    // The size is what the list's size column is compared with further down.
    QCOMPARE(icon.write(QByteArray(766, '\0')), 766);
    // Written out before the time is set; bytes still in the buffer would reach the disk on close
    // and give the file a new modification time.
    QVERIFY(icon.flush());
    // A fixed time without seconds, as the short format compared below needn't show them.
    const QDateTime modified(QDate(2026, 3, 14), QTime(15, 9));
    QVERIFY(icon.setFileTime(modified, QFileDevice::FileModificationTime));
    icon.close();

    QWidget window;
    QtPrompts prompts(&window);
    FileDialogState state{QString(), {QStringLiteral("アイコン(*.ico)")}, listed.path()};
    bool seen = false;
    whenShown<QFileDialog>(
        [&](QFileDialog *d) {
            // A native dialog would bring the system's own texts and have none of the child
            // widgets looked up below.
            QVERIFY(d->testOption(QFileDialog::DontUseNativeDialog));
            const auto *buttons = d->findChild<QDialogButtonBox *>();
            QVERIFY(buttons);
            QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), cancel);
            const auto *label = d->findChild<QLabel *>(QStringLiteral("fileNameLabel"));
            QVERIFY(label);
            QCOMPARE(label->text(), fileNameLabel);

            const auto *list = d->findChild<QTreeView *>(QStringLiteral("treeView"));
            QVERIFY(list);
            // The list fills in the background.
            const auto iconRow = [list] {
                // Searches afresh on each call, because rows can be added or moved while the list
                // fills. Until the file turns up it returns an invalid index, which keeps the
                // QTRY_VERIFY below waiting.
                const QAbstractItemModel *model = list->model();
                for (int r = 0; r < model->rowCount(list->rootIndex()); ++r) {
                    const QModelIndex name = model->index(r, 0, list->rootIndex());
                    if (name.data().toString() == QLatin1String("ball.ico"))
                        return name;
                }
                return QModelIndex();
            };
            QTRY_VERIFY(iconRow().isValid());
            const QModelIndex row = iconRow();
            // Column 1 is the size and column 3 the modification date. Both are formatted by the
            // expected locale, not by fixed strings, so the second row works on any system; in
            // English the size reads "766 bytes".
            QCOMPARE(row.siblingAtColumn(1).data().toString(), listLocale.formattedDataSize(766));
            QCOMPARE(row.siblingAtColumn(3).data().toString(), listLocale.toString(modified, QLocale::ShortFormat));
            // Ends the dialog without a choice, hence the nullopt expected from openFileName().
            d->reject();
        },
        &seen);
    QCOMPARE(prompts.openFileName(state), std::nullopt);
    QVERIFY(seen);

    // A text field's context menu.
    QLineEdit field;
    // Qt leaves the menu to the caller, so it is held in a unique_ptr.
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QVERIFY(!menu->actions().isEmpty());
    // Undo is the first entry for a field that can be edited. Its text may read like "&Undo", a
    // tab, then "Ctrl+Z"; the part before the tab is compared.
    QCOMPARE(menu->actions().first()->text().section(QLatin1Char('\t'), 0, 0), undo); // the shortcut follows a tab
}

// A failed load must not keep the program from starting. Both an empty folder and one that doesn't
// exist give null, and the editor then still opens with its own Japanese title and menu, which
// don't come from Qt's translation.
void TestQtTranslation::startsWithoutTheTranslation()
{
    QVERIFY(!installQtJapanese(*qApp, m_empty.path()));
    QVERIFY(!installQtJapanese(*qApp, m_empty.filePath(QStringLiteral("no such folder"))));
    Editor editor;
    MainWindow &w = editor.window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("Dotwren ドットレン"));
    QCOMPARE(w.menuBar()->actions().first()->text(), QStringLiteral("ファイル(&F)"));
}

QTEST_MAIN(TestQtTranslation)
#include "tst_qttranslation.moc"
