// Build step: writes the program icon into the icon theme's size folders.
// Each size comes from the 32 x 32 picture by whole factors, pixel for pixel,
// never smoothed: a pixel-art icon must stay crisp. 16 takes every other
// pixel, the one at odd column and row, which keeps the ball's outline; 48 is
// that 16 three times over.
//
//   dotwren_scaleicon ICON.png OUTPUT_FOLDER NAME SIZE...
//   dotwren_scaleicon --ico ICON.png FILE.ico SIZE...
//
// The first writes OUTPUT_FOLDER/SIZExSIZE/apps/NAME.png for every SIZE; the
// second one icon file holding every SIZE, for the Windows program's resources.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdio>
#include <optional>
#include <vector>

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

void putWord(QByteArray &out, quint16 value)
{
    out.append(char(value & 0xff)).append(char(value >> 8));
}

void putLong(QByteArray &out, quint32 value)
{
    putWord(out, quint16(value & 0xffff));
    putWord(out, quint16(value >> 16));
}

/// One image of an icon file: a 32-bit bitmap with its alpha, and the mask
/// beside it that Windows still reads where alpha is not understood. Rows
/// run from the bottom up, as in every bitmap.
QByteArray iconImage(const QImage &image)
{
    const int size = image.width();
    const int maskStride = ((size + 31) / 32) * 4;
    QByteArray out;
    putLong(out, 40); // the header's own size
    putLong(out, quint32(size));
    putLong(out, quint32(2 * size)); // the colours, then the mask
    putWord(out, 1);
    putWord(out, 32);
    putLong(out, 0); // not compressed
    putLong(out, quint32(size * size * 4 + maskStride * size));
    for (int i = 0; i < 4; ++i)
        putLong(out, 0);
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x)
            putLong(out, image.pixel(x, y));
    }
    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < size; ++x) {
            if (qAlpha(image.pixel(x, y)) == 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
        out.append(row);
    }
    return out;
}

QByteArray iconFile(const std::vector<QImage> &images)
{
    QByteArray out;
    putWord(out, 0);
    putWord(out, 1); // an icon, not a pointer
    putWord(out, quint16(images.size()));
    std::vector<QByteArray> bodies;
    for (const QImage &image : images)
        bodies.push_back(iconImage(image));
    quint32 offset = 6 + 16 * quint32(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int size = images[i].width();
        out.append(char(size & 0xff)).append(char(size & 0xff)); // 256 is written 0
        out.append(char(0)).append(char(0));                     // no palette
        putWord(out, 1);
        putWord(out, 32);
        putLong(out, quint32(bodies[i].size()));
        putLong(out, offset);
        offset += quint32(bodies[i].size());
    }
    for (const QByteArray &body : bodies)
        out.append(body);
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool oneIconFile = argc > 1 && QByteArray(argv[1]) == "--ico";
    const int first = oneIconFile ? 2 : 1;
    if (argc < first + (oneIconFile ? 3 : 4)) {
        std::fprintf(stderr,
                     "usage: %s ICON.png OUTPUT_FOLDER NAME SIZE...\n       %s --ico ICON.png FILE.ico SIZE...\n",
                     argv[0], argv[0]);
        return 2;
    }
    const QImage icon = QImage(QString::fromLocal8Bit(argv[first])).convertToFormat(QImage::Format_ARGB32);
    if (icon.isNull() || icon.width() != icon.height()) {
        std::fprintf(stderr, "%s: %s is not a square picture\n", argv[0], argv[first]);
        return 1;
    }
    const QDir output(QString::fromLocal8Bit(argv[first + 1]));
    const QString name = oneIconFile ? QString() : QString::fromLocal8Bit(argv[first + 2]);
    std::vector<QImage> images;
    for (int i = oneIconFile ? first + 2 : first + 3; i < argc; ++i) {
        const int size = QString::fromLatin1(argv[i]).toInt();
        const std::optional<Factors> factors = factorsFor(size, icon.width());
        if (size <= 0 || !factors) {
            std::fprintf(stderr, "%s: size %s cannot be made from %d by whole factors\n", argv[0], argv[i],
                         icon.width());
            return 2;
        }
        if (oneIconFile) {
            images.push_back(scaled(icon, size, *factors));
            continue;
        }
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString path = output.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        if (!output.mkpath(folder) || !scaled(icon, size, *factors).save(path, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(path));
            return 1;
        }
    }
    if (oneIconFile) {
        const QByteArray bytes = iconFile(images);
        QFile file(QString::fromLocal8Bit(argv[first + 1]));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
            || !file.flush()) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[first + 1]);
            return 1;
        }
    }
    return 0;
}
