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

QFont proportionalJapaneseFont(int points)
{
    // IPAPGothic shares its widths and line height with the face the windows
    // were laid out for; the others are wider or taller but still fit most texts.
    const QStringList families = QFontDatabase::families();
    for (const char *face : {"IPAPGothic", "VL PGothic", "TakaoPGothic", "Noto Sans CJK JP"}) {
        if (families.contains(QLatin1String(face)))
            return QFont(QString::fromLatin1(face), points);
    }
    QFont font = QApplication::font();
    font.setPointSize(points);
    return font;
}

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
