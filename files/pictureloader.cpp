#include "files/pictureloader.h"

#include "core/color.h"
#include "files/checkedsize.h"
#include "files/loadreasons.h"
#include "files/picturefile.h"
#include "files/pictureformat.h"
#include "files/rowbands.h"

#include <QFileInfo>

#include <iterator>

namespace dotwren {

namespace {

LoadedPicture failure(QString reason)
{
    return {QImage(), std::move(reason)};
}

// By the name of the Qt reader that recognised the file; any other goes to
// decodeOther().
struct FormatRow
{
    const char *qtName;
    Decoded (*decode)(DecodeJob &job);
};

constexpr FormatRow Formats[] = {
    {"bmp", decodeBitmap}, {"dib", decodeBitmap}, {"ico", decodeIcon}, {"cur", decodeIcon},
    {"jpeg", decodeJpeg},  {"jpg", decodeJpeg},   {"gif", decodeGif},
};

auto decoderFor(const QByteArray &format)
{
    for (const FormatRow &row : Formats) {
        if (format == row.qtName)
            return row.decode;
    }
    return decodeOther;
}

// In place where Qt allows, so a large picture is not held twice. The readers
// write opaque pixels even into 32-bit images without alpha; one with alpha 0
// there was never written (Qt's GIF reader clears the screen to 0 and gives
// indexes beyond the colour table no colour), so it counts as transparent too.
QImage opaqueOverTransparentColor(QImage image)
{
    if (image.format() == QImage::Format_RGB32)
        image.reinterpretAsFormat(QImage::Format_ARGB32);
    else if (image.format() != QImage::Format_ARGB32)
        image.convertTo(QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    const QRgb transparent = toQRgb(TransparentColor);
    const int width = image.width();
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    forEachRowBand(image.height(), width, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(bits + y * stride);
            for (int x = 0; x < width; ++x)
                line[x] = qAlpha(line[x]) < 128 ? transparent : (line[x] | 0xFF000000u);
        }
    });
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

// `suffix` is the extension of the file's name, which picks the reader
// first, as it does for a file.
LoadedPicture decodePicture(PictureFile &file, const QString &suffix, const BeforeLongDecode &beforeLongDecode)
{
    LongDecodeNotice notice(beforeLongDecode);
    QString reason;
    if (!file.readHead(reason))
        return failure(reason);
    if (file.size() == 0)
        return failure(loadreason::empty());

    // As for a file: the reader its extension names, if that one can read it,
    // else whichever the content suggests.
    std::unique_ptr<QImageReader> reader;
    QByteArray named = suffix.toLower().toLatin1();
    // Qt (6.4.2) takes every .dib for a bitmap without its file header, but
    // most such files carry the header.
    if (named == "dib" && file.bytes().startsWith("BM"))
        named = "bmp";
    if (!named.isEmpty()) {
        reader = file.reader(named);
        if (!reader->canRead())
            reader.reset();
    }
    if (!reader) {
        reader = file.reader();
        if (!reader->canRead())
            return failure(loadreason::notAPicture());
    }
    const QByteArray format = reader->format();

    DecodeJob job{file, std::move(reader), format, notice};
    Decoded decoded = decoderFor(format)(job);
    if (decoded.image.isNull())
        return failure(decoded.reason);
    // For readers that could not tell the size beforehand.
    if (exceedsAllocationLimit(decoded.image.width(), decoded.image.height()))
        return failure(loadreason::tooLarge(decoded.image.width(), decoded.image.height()));
    return {opaqueOverTransparentColor(std::move(decoded.image)), QString()};
}

} // namespace

LoadedPicture loadPicture(const QString &path, const BeforeLongDecode &beforeLongDecode)
{
    QString reason;
    const std::unique_ptr<PictureFile> file = PictureFile::open(path, reason);
    if (!file)
        return failure(reason);
    return decodePicture(*file, QFileInfo(path).suffix(), beforeLongDecode);
}

} // namespace dotwren
