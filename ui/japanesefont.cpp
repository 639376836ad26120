#include "ui/japanesefont.h"

#include <QApplication>
#include <QFontDatabase>

namespace dotwren {

QFont proportionalJapaneseFont(int points)
{
    // IPAPGothic's widths and line height suit the labels' fixed sizes best;
    // the others are wider or taller but still fit most texts.
    const QStringList families = QFontDatabase::families();
    for (const char *face : {"IPAPGothic", "VL PGothic", "TakaoPGothic", "Noto Sans CJK JP"}) {
        if (families.contains(QLatin1String(face)))
            return QFont(QString::fromLatin1(face), points);
    }
    QFont font = QApplication::font();
    font.setPointSize(points);
    return font;
}

} // namespace dotwren
