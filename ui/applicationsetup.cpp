#include "ui/applicationsetup.h"

#include "ui/japanesefont.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>

namespace dotwren {

void prepareApplication(QApplication &app)
{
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
