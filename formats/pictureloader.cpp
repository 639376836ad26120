#include "formats/pictureloader.h"

#include "core/color.h"
#include "core/imagememory.h"
#include "formats/bandconvert.h"
#include "formats/pictureformat.h"
#include "storage/checkedsize.h"
#include "storage/loadreasons.h"
#include "storage/outofmemory.h"
#include "storage/picturefile.h"

#include <QFileInfo>

#include <new>

namespace dotwren {

namespace {

LoadedPicture failure(QString reason)
{
    return {QImage(), std::move(reason)};
}

// By the name of the format the file's content shows; any other goes to
// decodeOther().
struct FormatRow
{
    const char *qtName;
    LoadedPicture (*decode)(DecodeJob &job);
};

constexpr FormatRow Formats[] = {
    {"bmp", decodeBitmap}, {"dib", decodeBitmap}, {"ico", decodeIcon}, {"cur", decodeIcon},
    {"jpeg", decodeJpeg},  {"jpg", decodeJpeg},   {"gif", decodeGif},  {"png", decodePng},
};

auto decoderFor(const QByteArray &format)
{
    for (const FormatRow &row : Formats) {
        if (format == row.qtName)
            return row.decode;
    }
    return decodeOther;
}

// The formats with a decoder of their own, by their first bytes, whatever
// the file's name says: Qt's reader of a named format reads whatever
// content it recognises, under that name.
QByteArray formatBySignature(QByteArrayView head)
{
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "gif";
    if (head.startsWith("BM"))
        return "bmp";
    if (head.startsWith("\xFF\xD8"))
        return "jpeg";
    // An icon directory: reserved 0, then type 1 (icon) or 2 (cursor).
    if (head.size() >= 4 && head[0] == 0 && head[1] == 0 && (head[2] == 1 || head[2] == 2) && head[3] == 0)
        return head[2] == 1 ? "ico" : "cur";
    return {};
}

// The reader for the format the content shows: our signatures first, then
// Qt's own content check. Only a file neither recognises is tried under the
// format its extension names (a bitmap without its file header, for one,
// which has no signature); the format is then what that reader reads.
std::unique_ptr<QImageReader> readerFor(PictureFile &file, const QString &suffix, QByteArray &format)
{
    format = formatBySignature(file.head());
    if (!format.isEmpty())
        return file.reader(format);
    std::unique_ptr<QImageReader> reader = file.reader();
    if (reader->canRead()) {
        format = reader->format();
        return reader;
    }
    const QByteArray named = suffix.toLower().toLatin1();
    if (named.isEmpty())
        return nullptr;
    reader = file.reader(named);
    if (!reader->canRead())
        return nullptr;
    format = named;
    return reader;
}

// The readers write opaque pixels even into 32-bit images without alpha; one
// with alpha 0 there was never written, so it counts as transparent too.
void opaqueRow(const QRgb *from, QRgb *to, int width)
{
    const QRgb transparent = toQRgb(TransparentColor);
    for (int x = 0; x < width; ++x)
        to[x] = qAlpha(from[x]) < 128 ? transparent : (from[x] | 0xFF000000u);
}

// Format_RGB32 and opaque, or null when memory runs out. In place where the
// pixels are 32-bit already, so a large picture is not held twice; all on
// the calling thread, since a helper thread may not start.
QImage opaqueOverTransparentColor(QImage image)
{
    const int width = image.width();
    if ((image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32) && image.isDetached()) {
        uchar *bits = image.bits();
        for (int y = 0; y < image.height(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(bits + y * image.bytesPerLine());
            // Most rows are opaque already; looking costs less than writing.
            QRgb all = 0xFF000000u;
            for (int x = 0; x < width; ++x)
                all &= line[x];
            if (qAlpha(all) != 0xFF)
                opaqueRow(line, line, width);
        }
        image.reinterpretAsFormat(QImage::Format_RGB32);
        return image;
    }
    QImage out = zeroedImage(image.size(), QImage::Format_RGB32);
    if (out.isNull())
        return out;
    uchar *bits = out.bits();
    const bool converted = forEachConvertedBand(image, QImage::Format_ARGB32, [&](int top, const QImage &band) {
        for (int r = 0; r < band.height(); ++r)
            opaqueRow(reinterpret_cast<const QRgb *>(band.constScanLine(r)),
                      reinterpret_cast<QRgb *>(bits + (top + r) * out.bytesPerLine()), width);
    });
    return converted ? out : QImage();
}

// `suffix` is the extension of the file's name, which counts only for a
// file whose content names no format.
LoadedPicture decodePicture(PictureFile &file, const QString &suffix, const BeforeLongDecode &beforeLongDecode)
{
    LongDecodeNotice notice(beforeLongDecode);
    QByteArray format;
    std::unique_ptr<QImageReader> reader = readerFor(file, suffix, format);
    if (!reader)
        return failure(loadreason::notAPicture());

    DecodeJob job{file, std::move(reader), format, notice};
    LoadedPicture decoded = decoderFor(format)(job);
    if (decoded.image.isNull())
        return failure(decoded.reason);
    // For readers that could not tell the size beforehand.
    if (exceedsAllocationLimit(decoded.image.width(), decoded.image.height()))
        return failure(loadreason::tooLarge(decoded.image.width(), decoded.image.height()));
    QImage picture = decoded.opaque ? std::move(decoded.image) : opaqueOverTransparentColor(std::move(decoded.image));
    if (picture.isNull())
        return failure(outOfMemoryReason());
    return {std::move(picture), QString(), true};
}

} // namespace

LoadedPicture loadPicture(const QString &path, const BeforeLongDecode &beforeLongDecode)
{
    // However a reader runs out of memory, the command ends with a message.
    try {
        QString reason;
        const std::unique_ptr<PictureFile> file = PictureFile::open(path, reason);
        if (!file)
            return failure(reason);
        return decodePicture(*file, QFileInfo(path).suffix(), beforeLongDecode);
    } catch (const std::bad_alloc &) {
        return failure(outOfMemoryReason());
    }
}

} // namespace dotwren
