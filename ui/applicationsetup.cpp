#include "ui/applicationsetup.h"

#include "ui/japanesefont.h"

#include <QApplication>
#include <QPalette>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>

namespace dotwren {

void keepNoSettings()
{
    // Qt's file dialog keeps its folder history, view and column widths in
    // the user's settings and reads them back at the next start; Dotwren
    // keeps nothing between runs, so they go to a folder of this run alone,
    // removed when the program ends. (On Windows those settings live in the
    // registry, which has no such path: see DialogSettingsForThisRun.)
    static QTemporaryDir thisRunOnly;
    if (thisRunOnly.isValid())
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, thisRunOnly.path());
}

void prepareApplication(QApplication &app)
{
    keepNoSettings();
    app.setApplicationName(QStringLiteral("Dotwren"));
    app.setFont(proportionalJapaneseFont(9));
    // A desktop theme brings its own palette; only Qt's built-in one is adjusted.
    if (app.style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0) {
        QPalette palette = app.palette();
        palette.setColor(QPalette::Dark, QColor(128, 128, 128));
        app.setPalette(palette);
    }
}

} // namespace dotwren
