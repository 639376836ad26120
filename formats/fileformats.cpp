#include "formats/fileformats.h"

#include "core/surface.h"
#include "formats/bitmap.h"
#include "formats/icon.h"

namespace dotwren {

namespace {

const QString AllFiles = QStringLiteral("すべて(*.*)|*.*");

WriteOutcome writeIcon(const Surface &image, const QString &path)
{
    return WriteIconFile(image.raster(), path);
}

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
        .write = writeIcon,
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
        .write = WriteBitmapFile,
    });
    return formats;
}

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
    static const std::vector<FileFormat> formats = makeFormats();
    return formats;
}

QString openFilterList()
{
    QStringList entries;
    for (const FileFormat &format : fileFormats())
        if (format.offeredToOpen)
            entries << entry(format);
    entries << AllFiles;
    return entries.join(QLatin1Char('|'));
}

QString saveFilterList(const FileFormat &format)
{
    return entry(format) + QLatin1Char('|') + AllFiles;
}

} // namespace dotwren
