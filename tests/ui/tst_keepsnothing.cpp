// Nothing of a run is kept for the next: Qt's own file dialog would write
// its history and layout into the user's settings and read them back.

#include "files/filecommands.h"
#include "support/whenshown.h"
#include "ui/applicationsetup.h"
#include "ui/qtprompts.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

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
                QVERIFY(d->history().size() <= 1);
                d->reject();
            },
            &seen);
        QVERIFY(!prompts.openFileName(state));
        QVERIFY(seen);
    }
    QCOMPARE(filesUnder(home->path()).join(QLatin1Char(' ')), QString());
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
