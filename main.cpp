#include "ui/form1.h"
#include "ui/systemcolors.h"

#include <QApplication>
#include <QGuiApplication>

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
    dotwren::MainWindow window;
    window.show();
    return app.exec();
}
