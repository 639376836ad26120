#include "ui/japanesefont.h"

#include <QApplication>
#include <QFontDatabase>

namespace dotwren {

namespace {

#ifdef Q_OS_WIN
// The windows were laid out in MS PGothic, which every Japanese Windows has;
// a Japanese Windows lists it by its Japanese name, others by the English one.
// The later faces are wider and taller, but still fit most texts. A Windows
// without Japanese faces (or Wine) may still have one of the others.
constexpr const char *faces[] = {"ＭＳ Ｐゴシック", "MS PGothic", "Meiryo UI",
                                 "Yu Gothic UI",    "IPAPGothic", "Noto Sans CJK JP"};
#else
// IPAPGothic's widths and line height suit the labels' fixed sizes best;
// the others are wider or taller but still fit most texts.
constexpr const char *faces[] = {"IPAPGothic", "VL PGothic", "TakaoPGothic", "Noto Sans CJK JP"};
#endif

} // namespace

QString japaneseFaceAmong(const QStringList &families)
{
    for (const char *face : faces) {
        const QString name = QString::fromUtf8(face);
        if (families.contains(name))
            return name;
    }
    return {};
}

QFont proportionalJapaneseFont(int points)
{
    const QString face = japaneseFaceAmong(QFontDatabase::families());
    if (!face.isEmpty())
        return QFont(face, points);
    QFont font = QApplication::font();
    font.setPointSize(points);
    return font;
}

} // namespace dotwren
