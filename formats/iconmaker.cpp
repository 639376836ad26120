#include "formats/iconmaker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace dotwren {

namespace {

struct Lab
{
    double l, a, b;
};

double linearFromSrgb(int component)
{
    const double v = component / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double labCurve(double t)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
}

// sRGB under D65 to CIE L*a*b*.
Lab labOf(Color c)
{
    const double r = linearFromSrgb(redOf(c));
    const double g = linearFromSrgb(greenOf(c));
    const double b = linearFromSrgb(blueOf(c));
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const double fx = labCurve(x), fy = labCurve(y), fz = labCurve(z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

const std::array<Lab, 16> &standardLabs()
{
    static const std::array<Lab, 16> labs = [] {
        std::array<Lab, 16> out{};
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = labOf(StandardColors[i]);
        return out;
    }();
    return labs;
}

} // namespace

// The distance is CIE76, Euclidean in CIELAB: it weighs lightness and hue
// roughly as the eye does, where plain RGB distance turns orange (255, 128, 0)
// olive instead of red. Good enough for sixteen well-spread colours; ties go
// to the lower index.
int nearestStandardColorIndex(Color c)
{
    for (std::size_t i = 0; i < StandardColors.size(); ++i) {
        if (StandardColors[i] == c)
            return int(i);
    }
    const Lab target = labOf(c);
    const auto &labs = standardLabs();
    int best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < labs.size(); ++i) {
        const double dl = labs[i].l - target.l, da = labs[i].a - target.a, db = labs[i].b - target.b;
        const double d = dl * dl + da * da + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best;
}

IndexedIcon makeIcon(const QImage &image)
{
    IndexedIcon icon;
    icon.transparent.fill(true);
    const int width = std::min(image.width(), IndexedIcon::Size);
    const int height = std::min(image.height(), IndexedIcon::Size);
    // Only the corner is converted: a conversion of a whole big picture would
    // take its size in memory again, and Qt would split it over its thread
    // pool, whose threads may not start.
    const QImage rgb = image.format() == QImage::Format_RGB32
        ? image
        : image.copy(0, 0, width, height).convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull() && width > 0 && height > 0)
        throw std::bad_alloc();
    for (int y = 0; y < height; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const Color c = fromQRgb(line[x]);
            const std::size_t at = std::size_t(y * IndexedIcon::Size + x);
            if (c == TransparentColor)
                continue;
            icon.transparent[at] = false;
            icon.colorIndex[at] = quint8(nearestStandardColorIndex(c));
        }
    }
    return icon;
}

} // namespace dotwren
