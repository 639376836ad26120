#include "core/programinfo.h"
#include "support/whenshown.h"
#include "ui/qtprompts.h"

#include <QApplication>
#include <QFile>
#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace dotwren;

namespace {

const QStringList Filters = {QStringLiteral("アイコン(*.ico)"), QStringLiteral("すべて(*.*)")};

} // namespace

class TestQtPrompts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void openDialogShowsTheState();
    void saveDialogAsksNothingAndAddsNothing();
    void fileNameWithAFolderStartsThere();
    void cancelLeavesTheState();
    void messageBox_data();
    void messageBox();
    void busyShowsTheWaitPointer();

private:
    QTemporaryDir m_dir;
    QWidget m_window;
};

void TestQtPrompts::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QFile f(m_dir.filePath(QStringLiteral("there.ico")));
    QVERIFY(f.open(QIODevice::WriteOnly));
}

void TestQtPrompts::openDialogShowsTheState()
{
    QtPrompts prompts(&m_window);
    FileDialogState state{QString(), Filters, m_dir.path()};
    const QString chosen = m_dir.filePath(QStringLiteral("there.ico"));
    bool seen = false;
    whenShown<QFileDialog>([&](QFileDialog *d) {
        QCOMPARE(d->parentWidget(), &m_window);
        QCOMPARE(d->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(d->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(d->nameFilters(), Filters);
        QCOMPARE(d->selectedNameFilter(), Filters.first());
        QCOMPARE(d->directory().absolutePath(), m_dir.path());
        d->selectFile(chosen);
        static_cast<QDialog *>(d)->accept();
    }, &seen);
    const std::optional<QString> result = prompts.openFileName(state);
    QVERIFY(seen);
    QCOMPARE(result, std::optional<QString>(chosen));
    QCOMPARE(state.fileName, chosen);
    QCOMPARE(state.filters, Filters);
    QCOMPARE(state.initialFolder, m_dir.path());
}

void TestQtPrompts::saveDialogAsksNothingAndAddsNothing()
{
    QtPrompts prompts(&m_window);
    for (const QString &name : {QStringLiteral("there.ico"), QStringLiteral("plain")}) {
        FileDialogState state{QStringLiteral("*.ico"), Filters, m_dir.path()};
        const QString chosen = m_dir.filePath(name);
        bool seen = false;
        whenShown<QFileDialog>([&](QFileDialog *d) {
            QCOMPARE(d->acceptMode(), QFileDialog::AcceptSave);
            QVERIFY(d->testOption(QFileDialog::DontConfirmOverwrite));
            QVERIFY(d->defaultSuffix().isEmpty());
            QCOMPARE(d->nameFilters(), Filters);
            d->selectFile(name);
            static_cast<QDialog *>(d)->accept();
        }, &seen);
        const std::optional<QString> result = prompts.saveFileName(state);
        QVERIFY(seen);
        QCOMPARE(result, std::optional<QString>(chosen));
        QCOMPARE(state.fileName, chosen);
    }
}

void TestQtPrompts::fileNameWithAFolderStartsThere()
{
    QTemporaryDir other;
    QtPrompts prompts(nullptr);
    FileDialogState state{other.filePath(QStringLiteral("last.bmp")), Filters, m_dir.path()};
    bool seen = false;
    whenShown<QFileDialog>([&](QFileDialog *d) {
        QCOMPARE(d->directory().absolutePath(), other.path());
        d->reject();
    }, &seen);
    QCOMPARE(prompts.saveFileName(state), std::nullopt);
    QVERIFY(seen);
}

void TestQtPrompts::cancelLeavesTheState()
{
    QtPrompts prompts(&m_window);
    const FileDialogState before{QStringLiteral("*.bmp"), Filters, m_dir.path()};
    FileDialogState state = before;
    bool seen = false;
    whenShown<QFileDialog>([](QFileDialog *d) { d->reject(); }, &seen);
    QCOMPARE(prompts.openFileName(state), std::nullopt);
    QVERIFY(seen);
    QCOMPARE(state.fileName, before.fileName);
    QCOMPARE(state.filters, before.filters);
    QCOMPARE(state.initialFolder, before.initialFolder);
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
    whenShown<QMessageBox>([&](QMessageBox *box) {
        QCOMPARE(box->windowTitle(), programTitle());
        QCOMPARE(box->text(), text);
        QCOMPARE(box->icon(), shown);
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box->parentWidget(), &m_window);
        box->button(QMessageBox::Ok)->click();
    }, &seen);
    prompts.message(text, icon);
    QVERIFY(seen);
}

void TestQtPrompts::busyShowsTheWaitPointer()
{
    QtPrompts prompts(&m_window);
    QVERIFY(!QGuiApplication::overrideCursor());
    prompts.showBusy(true);
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    prompts.showBusy(false);
    QVERIFY(!QGuiApplication::overrideCursor());
}

QTEST_MAIN(TestQtPrompts)
#include "tst_qtprompts.moc"
