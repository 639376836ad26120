#include "core/imagememory.h"
#include "installlayout.h"
#include "platform/quitonsignal.h"
#include "ui/applicationsetup.h"
#include "ui/editor.h"
#include "ui/fontwarmup.h"
#include "ui/platformchoice.h"
#include "ui/qttranslation.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLibraryInfo>

#include <cstdio>

int main(int argc, char *argv[])
{
    using namespace dotwren;
    // Before the font warm-up's thread, whose allocations stay for good.
    setUpHeap();
    PlatformChoice choice = PlatformChoice::AsGiven;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    choice = choosePlatform(DesktopSession::fromEnvironment(), commandLine(argc, argv));
    // Without a display the window system plugin would abort with a long report.
    if (choice == PlatformChoice::NoDisplay) {
        std::fprintf(stderr, "dotwren: no display found (DISPLAY is not set); start it from a desktop session.\n");
        return 1;
    }
#endif
    ApplicationArguments arguments(argc, argv, choice);
    // Overlaps the window-system connection; done before the first font.
    FontConfigWarmUp fonts;
    QApplication app(arguments.count(), arguments.values());
    fonts.finish();
    // Before anything of this run is made, so a signal never leaves it behind.
    quitOnTerminationSignals();
    prepareApplication(app);
    // Before the windows are made, so the face's file is dropped before
    // their memory comes on top of it.
    analyseFaceThenDropItsFile();
    // The desktop ties the windows to the installed entry and its icon by this.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(installlayout::desktopId));
    installQtJapanese(app, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    Editor editor;
    editor.window().show();
    return app.exec();
}
