// Nothing of a run is kept for the next: Qt's own file dialog would write
// its history and layout into the user's settings and read them back.

#include "document/filecommands.h"
#include "support/whenshown.h"
#include "ui/applicationsetup.h"
#include "ui/qtprompts.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace dotwren;

namespace {

QStringList filesUnder(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// Set before the application exists, since Qt reads them once.
QTemporaryDir *home = nullptr;

#ifdef _WIN32
// Where Qt's settings for its own dialogs would go on Windows.
const wchar_t QtProjectKey[] = L"Software\\QtProject";

bool qtProjectKeyExists()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, QtProjectKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}
#endif

} // namespace

class TestKeepsNothing : public QObject
{
    Q_OBJECT
private slots:
    void dialogsLeaveNoSettings();
};

void TestKeepsNothing::dialogsLeaveNoSettings()
{
    QTemporaryDir pictures;
    QVERIFY(pictures.isValid());
#ifdef _WIN32
    // Whatever an earlier run left goes first.
    RegDeleteTreeW(HKEY_CURRENT_USER, QtProjectKey);
    QVERIFY(!qtProjectKeyExists());
#endif
    QWidget window;
    for (int round = 0; round < 2; ++round) {
        QtPrompts prompts(&window);
        FileDialogState state{QString(), {QStringLiteral("すべて(*.*) (*)")}, pictures.path(), QString()};
        bool seen = false;
        whenShown<QFileDialog>(
            [&](QFileDialog *d) {
                // What a first run of the dialog would show: the folder it
                // was given, no history from an earlier dialog.
                QCOMPARE(d->directory().absolutePath(), pictures.path());
                // On Windows Qt keeps the folder it restored in native form
                // beside the one it shows: the same folder.
                QStringList folders;
                for (const QString &folder : d->history())
                    folders << QDir::fromNativeSeparators(folder);
                folders.removeDuplicates();
                QVERIFY2(folders.size() <= 1, qPrintable(d->history().join(QLatin1Char('|'))));
                d->reject();
            },
            &seen);
        QVERIFY(!prompts.openFileName(state));
        QVERIFY(seen);
    }
    QCOMPARE(filesUnder(home->path()).join(QLatin1Char(' ')), QString());
#ifdef _WIN32
    QVERIFY(!qtProjectKeyExists());
#endif
}

int main(int argc, char **argv)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    home = &folder;
    qputenv("HOME", folder.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (folder.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    prepareApplication(app);
    TestKeepsNothing test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keepsnothing.moc"
