/*
 * Builds the table of picture formats once and answers from it: which row reads a given Qt reader
 * name, and what filter lists the dialogs get. Each row ties its patterns to the functions that
 * decode and, where it can be saved, write the format, so the lookups need no case per format. The
 * table does not change once built, so pointers to its rows stay valid.
 */
#include "formats/fileformats.h"

#include "formats/bitmap.h"
#include "formats/gif.h"
#include "formats/icon.h"
#include "formats/jpeg.h"
#include "formats/png.h"

namespace dotwren {

namespace {

const QString AllFiles = QStringLiteral("すべて(*.*)|*.*");

// Designators must follow the order in which FileFormat declares its members. Omitted ones keep
// the defaults there, so a row without .write is read only.
std::vector<FileFormat> makeFormats()
{
    std::vector<FileFormat> formats;
    formats.push_back({
        .id = QStringLiteral("icon"),
        .kind = QStringLiteral("アイコン"),
        .patterns = QStringLiteral("*.ico"),
        .extensions = {QStringLiteral("ico")},
        .overwrite = true,
        .offeredToOpen = true,
        .saveCaption = QStringLiteral("アイコンで保存"),
        .saveEntryName = QStringLiteral("mnufileSaveIco"),
        .reads = {"ico", "cur"},
        .signature = iconSignature,
        .decode = decodeIcon,
        .write = WriteIconFile,
    });
    // A name that ends in "." has an empty extension, and gets a bitmap.
    formats.push_back({
        .id = QStringLiteral("bitmap"),
        .kind = QStringLiteral("ビットマップ"),
        .patterns = QStringLiteral("*.bmp"),
        .extensions = {QStringLiteral("bmp"), QStringLiteral("dib"), QString()},
        .overwrite = true,
        .offeredToOpen = true,
        .saveCaption = QStringLiteral("ビットマップで保存"),
        .saveEntryName = QStringLiteral("mnuFileSaveBmp"),
        .reads = {"bmp", "dib"},
        .signature = bitmapSignature,
        .decode = decodeBitmap,
        // It asks Qt's reader which pixel format the bitmap comes in.
        .wantsQtReader = true,
        .write = WriteBitmapFile,
    });
    // Read only, and offered to Open only through all files.
    formats.push_back({
        .id = QStringLiteral("jpeg"),
        .kind = QStringLiteral("JPEG"),
        .patterns = QStringLiteral("*.jpg;*.jpeg"),
        .extensions = {QStringLiteral("jpg"), QStringLiteral("jpeg")},
        .reads = {"jpeg", "jpg"},
        .signature = jpegSignature,
        // Its own reader, which counts the scans as it reads.
        .decode = decodeJpeg,
    });
    // Without wantsQtReader the job holds no Qt reader; decodeGif reads job.file itself.
    formats.push_back({
        .id = QStringLiteral("gif"),
        .kind = QStringLiteral("GIF"),
        .patterns = QStringLiteral("*.gif"),
        .extensions = {QStringLiteral("gif")},
        .reads = {"gif"},
        .signature = gifSignature,
        .decode = decodeGif,
    });
    // With no signature, this row is reached through Qt's content check.
    formats.push_back({
        .id = QStringLiteral("png"),
        .kind = QStringLiteral("PNG"),
        .patterns = QStringLiteral("*.png"),
        .extensions = {QStringLiteral("png")},
        .reads = {"png"},
        .decode = decodePng,
        .wantsQtReader = true,
    });
    return formats;
}

// The icon row gives "アイコン(*.ico)|*.ico": the patterns appear once to be shown and once to filter
// by.
QString entry(const FileFormat &format)
{
    return format.filterLabel() + QLatin1Char('|') + format.patterns;
}

} // namespace

QString FileFormat::filterLabel() const
{
    return QStringLiteral("%1(%2)").arg(kind, patterns);
}

const std::vector<FileFormat> &fileFormats()
{
    // Built on the first call; the language makes this initialisation happen once even if threads
    // race for it.
    static const std::vector<FileFormat> formats = makeFormats();
    return formats;
}

// The match is exact and case-sensitive, and the first row wins: "jpg" and "jpeg" both lead to the
// jpeg row.
const FileFormat *formatReading(QByteArrayView qtName)
{
    for (const FileFormat &format : fileFormats())
        for (const QByteArray &name : format.reads)
            if (name == qtName)
                return &format;
    return nullptr;
}

QString openFilterList()
{
    QStringList entries;
    for (const FileFormat &format : fileFormats())
        if (format.offeredToOpen)
            entries << entry(format);
    // AllFiles is already a label and pattern pair, so the join keeps labels and patterns
    // alternating.
    entries << AllFiles;
    return entries.join(QLatin1Char('|'));
}

// The format's own entry comes first, so qtFilters turns the list into two filters with that one
// at index 0.
QString saveFilterList(const FileFormat &format)
{
    return entry(format) + QLatin1Char('|') + AllFiles;
}

} // namespace dotwren
