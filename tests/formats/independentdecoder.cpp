// Writes sample files with the real writers and has Debian's Python imaging
// library decode them, so a mistake shared by our writer and Qt's reader
// cannot hide. Exits 77 (skipped) when that Python or PIL is missing.

#include "core/surface.h"
#include "formats/bitmap.h"
#include "formats/icon.h"
#include "support/filefixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace dotwren;

namespace {

constexpr int Skipped = 77;
const QString Python = QStringLiteral("/usr/bin/python3");

// Expected pixels as RGBA bytes; alpha 0 means only "transparent" is checked.
QByteArray rgbaOf(const QImage &image)
{
    // Pixels go out row by row from the top with no padding between rows, so a 32 x 32 picture
    // gives 32 * 32 * 4 = 4096 bytes.
    QByteArray out;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            out.append(char(qRed(p))).append(char(qGreen(p))).append(char(qBlue(p))).append(char(qAlpha(p)));
        }
    }
    return out;
}

QImage expectedIcon(const QImage &image)
{
    // The expectation goes through makeIcon, so the decoder checks how the icon was stored, not
    // which standard colour makeIcon chose. It is 32 x 32 whatever the size of the source.
    const IndexedIcon icon = makeIcon(image);
    QImage out(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            out.setPixel(x, y, icon.isTransparent(x, y) ? 0u : toQRgb(StandardColors[std::size_t(icon.indexAt(x, y))]));
    return out;
}

QImage paletteSampler(int w, int h)
{
    QImage image = fixtures::patternImage(w, h);
    // Stamps standard colour i on row i at every 17th column: colour 3 lands on (3, 3) and (20,
    // 3). The test i < h keeps a 15-row picture from being written past its last row.
    for (int i = 0; i < 16; ++i)
        for (int x = 0; x < w; ++x)
            if (i < h && x % 17 == i)
                image.setPixel(x, i, toQRgb(StandardColors[std::size_t(i)]));
    // A block of TransparentColor at the lower left: columns 0 to 9 of rows 16 to 31 in a 32 x 32
    // picture.
    for (int y = h / 2; y < h; ++y)
        for (int x = 0; x < w / 3; ++x)
            image.setPixel(x, y, toQRgb(TransparentColor));
    // These three come last so that nothing paints over them. The one at (0, 0) replaces the stamp
    // of colour 0, which a 32-pixel row still has at (17, 0).
    image.setPixel(w - 1, h - 1, toQRgb(rgbColor(166, 202, 240)));
    image.setPixel(w - 2, h - 1, toQRgb(rgbColor(200, 200, 200)));
    image.setPixel(0, 0, toQRgb(rgbColor(255, 128, 0)));
    return image;
}

bool writeSample(QTextStream &manifest, const QDir &dir, const QString &name, const QImage &source, bool icon)
{
    const QString path = dir.filePath(name);
    WriteOutcome outcome;
    QImage expected;
    if (icon) {
        outcome = WriteIconFile(source, path);
        expected = expectedIcon(source);
    } else {
        Surface surface(source.size(), TransparentColor, Surface::Sizing::AutoSize);
        surface.placePicture(source);
        outcome = WriteBitmapFile(surface.raster(), path);
        // Taken from the source and not from the surface, so a pixel that placePicture changed
        // would also show up as a difference.
        expected = source.convertToFormat(QImage::Format_ARGB32);
    }
    if (!outcome) {
        std::fprintf(stderr, "writing %s failed: %s\n", qPrintable(name), qPrintable(outcome.reason));
        return false;
    }
    if (!fixtures::writeBytes(path + QStringLiteral(".rgba"), rgbaOf(expected)))
        return false;
    // One line a sample, added only once both its files are written. The size is that of the
    // expected pixels, so small16.ico is listed as 32 32 ICO.
    manifest << name << ' ' << expected.width() << ' ' << expected.height() << ' ' << (icon ? "ICO" : "BMP") << '\n';
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!QFile::exists(Python)) {
        std::printf("%s is missing: nothing to decode with\n", qPrintable(Python));
        return Skipped;
    }
    QTemporaryDir temp;
    if (!temp.isValid())
        return 1;
    const QDir dir(temp.path());

    QFile manifestFile(dir.filePath(QStringLiteral("manifest.txt")));
    if (!manifestFile.open(QIODevice::WriteOnly | QIODevice::Text))
        return 1;
    QTextStream manifest(&manifestFile);
    bool ok = writeSample(manifest, dir, QStringLiteral("image32.bmp"), paletteSampler(32, 32), false)
        && writeSample(manifest, dir, QStringLiteral("image15.bmp"), paletteSampler(15, 15), false)
        && writeSample(manifest, dir, QStringLiteral("image100x80.bmp"), paletteSampler(100, 80), false)
        // Written in pieces, encoded on helper threads.
        && writeSample(manifest, dir, QStringLiteral("image1501x701.bmp"), paletteSampler(1501, 701), false)
        && writeSample(manifest, dir, QStringLiteral("palette.ico"), paletteSampler(32, 32), true)
        && writeSample(manifest, dir, QStringLiteral("small16.ico"), paletteSampler(16, 16), true)
        && writeSample(manifest, dir, QStringLiteral("large40.ico"), paletteSampler(40, 40), true)
        && writeSample(manifest, dir, QStringLiteral("blank.ico"), fixtures::filledImage(32, 32, TransparentColor),
                       true);
    // The stream holds text back in its own buffer. It must be flushed before the file closes, or
    // the script could find the manifest cut short.
    manifest.flush();
    manifestFile.close();
    if (!ok)
        return 1;

    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedChannels);
    python.start(Python, {QStringLiteral(DECODER_SCRIPT), dir.path()});
    // False when Python did not start or ran past two minutes. A crash is caught apart, because
    // its exit code means nothing.
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit)
        return 1;
    // The script's exit code becomes the test's own, so it can report a skip as well as a failure.
    return python.exitCode();
}
