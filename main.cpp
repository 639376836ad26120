#include "installlayout.h"
#include "ui/applicationsetup.h"
#include "ui/form1.h"
#include "ui/qttranslation.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLibraryInfo>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Without a display the window system plugin would abort with a long report.
    const bool hasPlatformChoice = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    if (!hasPlatformChoice && !qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "dotwren: no display found (DISPLAY is not set); start it from a desktop session.\n");
        return 1;
    }
    QApplication app(argc, argv);
    dotwren::prepareApplication(app);
    // The desktop ties the windows to the installed entry and its icon by this.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(dotwren::installlayout::desktopId));
    dotwren::installQtJapanese(app, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    dotwren::MainWindow window;
    window.show();
    return app.exec();
}
