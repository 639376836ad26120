#include "ui/systemcolors.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QStyle>

namespace dotwren {

namespace {
Color paletteColor(QPalette::ColorRole role)
{
    return fromQRgb(QApplication::palette().color(QPalette::Active, role).rgb());
}
} // namespace

Color systemWindowColor() { return paletteColor(QPalette::Base); }
Color systemShadowColor() { return paletteColor(QPalette::Dark); }
Color systemWindowTextColor() { return paletteColor(QPalette::WindowText); }

void prepareApplication(QApplication &app)
{
    app.setApplicationName(QStringLiteral("Dotwren"));
    // The layout was made for a compact proportional Japanese face at 9 points.
    const QStringList families = QFontDatabase::families();
    for (const char *face : {"Noto Sans CJK JP", "IPAPGothic", "VL PGothic", "TakaoPGothic"}) {
        if (families.contains(QLatin1String(face))) {
            app.setFont(QFont(QString::fromLatin1(face), 9));
            break;
        }
    }
    // A desktop theme brings its own palette; only Qt's built-in one is adjusted.
    if (app.style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0) {
        QPalette palette = app.palette();
        palette.setColor(QPalette::Dark, QColor(128, 128, 128));
        app.setPalette(palette);
    }
}

} // namespace dotwren
