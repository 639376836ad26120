#include "formats/pictureloader.h"

#include "core/color.h"
#include "core/imagememory.h"
#include "formats/bandconvert.h"
#include "formats/decodejob.h"
#include "formats/fileformats.h"
#include "formats/other.h"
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

// The formats with a signature, by their first bytes, whatever the file's
// name says: Qt's reader of a named format reads whatever content it
// recognises, under that name.
QByteArray formatBySignature(QByteArrayView head)
{
    for (const FileFormat &format : fileFormats()) {
        if (!format.signature)
            continue;
        const QByteArray name = format.signature(head);
        if (!name.isEmpty())
            return name;
    }
    return {};
}

// Whether some reader takes the file, and `format`, the Qt reader name of
// the format its content shows: the signatures first, then Qt's own content
// check, whose reader is left in `reader`. Only a file neither recognises is
// tried under the format its extension names (a bitmap without its file
// header, for one, which has no signature); the format is then what that
// reader reads.
bool recognise(PictureFile &file, const QString &suffix, QByteArray &format, std::unique_ptr<QImageReader> &reader)
{
    format = formatBySignature(file.head());
    if (!format.isEmpty())
        return true;
    reader = file.reader();
    if (reader->canRead()) {
        format = reader->format();
        return true;
    }
    const QByteArray named = suffix.toLower().toLatin1();
    if (named.isEmpty())
        return false;
    reader = file.reader(named);
    if (!reader->canRead())
        return false;
    format = named;
    return true;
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
    std::unique_ptr<QImageReader> reader;
    if (!recognise(file, suffix, format, reader))
        return failure(loadreason::notAPicture());

    const FileFormat *row = formatReading(format);
    if (row && !row->wantsQtReader)
        reader.reset();
    else if (!reader)
        reader = file.reader(format);
    DecodeJob job{file, std::move(reader), format, notice};
    LoadedPicture decoded = row ? row->decode(job) : decodeOther(job);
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
