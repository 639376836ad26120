// Build step: writes the program icon into the icon theme's size folders.
// Each size comes from the 32 x 32 picture by whole factors, pixel for pixel,
// never smoothed: a pixel-art icon must stay crisp. 16 takes every other
// pixel, the one at odd column and row, which keeps the ball's outline; 48 is
// that 16 three times over.
//
//   dotwren_scaleicon ICON.png OUTPUT_FOLDER NAME SIZE...
//
// writes OUTPUT_FOLDER/SIZExSIZE/apps/NAME.png for every SIZE.

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>
#include <optional>

namespace {

/// How a size comes from the picture's: down by `down`, then up by `up`.
struct Factors
{
    int down = 0;
    int up = 0;
};

/// The smallest reduction that a whole enlargement then brings to `size`
/// (48 from 32: half, then three times), or nothing.
std::optional<Factors> factorsFor(int size, int from)
{
    for (int down = 1; down <= from; ++down) {
        if (from % down == 0 && size % (from / down) == 0)
            return Factors{down, size / (from / down)};
    }
    return std::nullopt;
}

QImage scaled(const QImage &icon, int size, Factors f)
{
    QImage out(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Each output pixel repeats the last pixel of its down x down block.
            out.setPixel(x, y, icon.pixel((x / f.up) * f.down + f.down - 1, (y / f.up) * f.down + f.down - 1));
        }
    }
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s ICON.png OUTPUT_FOLDER NAME SIZE...\n", argv[0]);
        return 2;
    }
    const QImage icon = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32);
    if (icon.isNull() || icon.width() != icon.height()) {
        std::fprintf(stderr, "%s: %s is not a square picture\n", argv[0], argv[1]);
        return 1;
    }
    const QDir output(QString::fromLocal8Bit(argv[2]));
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        const int size = QString::fromLatin1(argv[i]).toInt();
        const std::optional<Factors> factors = factorsFor(size, icon.width());
        if (size <= 0 || !factors) {
            std::fprintf(stderr, "%s: size %s cannot be made from %d by whole factors\n", argv[0], argv[i],
                         icon.width());
            return 2;
        }
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString path = output.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        if (!output.mkpath(folder) || !scaled(icon, size, *factors).save(path, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(path));
            return 1;
        }
    }
    return 0;
}
