#pragma once

// What the file benchmarks share: where they put their files and the
// photo-like pictures they open and save.

#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace dotwren::bench {

/// Made once per run, and only by the benchmarks that need it, so a run that
/// picks one benchmark stays quick.
inline QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(dir.errorString()));
        std::exit(1);
    }
    return dir;
}

/// The next of a fixed run of noise values from 0 to 15.
inline quint32 nextNoise(quint32 &noise)
{
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    return noise & 15;
}

/// Gradients that rise one level every `step` pixels, with a little noise,
/// like a photo: PNG compresses it somewhat, but not to nothing.
inline QImage photoLike(int side, int step)
{
    QImage image(side, side, QImage::Format_RGB32);
    quint32 noise = 2463534242u;
    for (int y = 0; y < side; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const int n = int(nextNoise(noise));
            line[x] = qRgb((x / step + n) & 255, (y / step + n) & 255, ((x + y) / (2 * step) + n) & 255);
        }
    }
    return image;
}

} // namespace dotwren::bench
