#include "formats/jpeg.h"

#include "formats/decodejob.h"
#include "formats/other.h"
#include "storage/blockcursor.h"
#include "storage/loadreasons.h"
#include "storage/picturefile.h"

namespace dotwren {

namespace {

bool isRestartOrStuffing(int next)
{
    return next == 0x00 || (next >= 0xD0 && next <= 0xD7);
}

} // namespace

std::optional<int> jpegScanCount(const ByteSource &source, QString &reason)
{
    BlockCursor b(source);
    const auto done = [&](int scans) -> std::optional<int> {
        if (b.failed()) {
            reason = b.reason();
            return std::nullopt;
        }
        return scans;
    };
    if (b.size() < 4 || b.at(0) != 0xFF || b.at(1) != 0xD8)
        return done(0);
    int scans = 0;
    qint64 pos = 2;
    while (pos + 1 < b.size()) {
        if (b.at(pos) != 0xFF) {
            ++pos;
            continue;
        }
        const int marker = b.at(pos + 1);
        if (marker < 0)
            break;
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xD9) // end of image
            break;
        if (marker == 0x01 || isRestartOrStuffing(marker)) {
            pos += 2;
            continue;
        }
        if (pos + 3 >= b.size())
            break;
        const int high = b.at(pos + 2), low = b.at(pos + 3);
        if (high < 0 || low < 0)
            break;
        const int length = high << 8 | low;
        if (length < 2)
            break;
        pos += 2 + length;
        if (marker != 0xDA)
            continue;
        ++scans;
        // Coded data runs to the next marker that is neither a stuffed zero
        // nor a restart.
        while (pos + 1 < b.size()) {
            pos = b.findFF(pos, b.size() - 1);
            if (pos + 1 >= b.size()) {
                pos = b.size();
                break;
            }
            const int next = b.at(pos + 1);
            if (next < 0 || !isRestartOrStuffing(next))
                break;
            pos += 2;
        }
    }
    return done(scans);
}

int jpegScanCount(QByteArrayView bytes)
{
    QString unused;
    return jpegScanCount(ByteArraySource(bytes), unused).value_or(0);
}

QByteArray jpegSignature(QByteArrayView head)
{
    return head.startsWith("\xFF\xD8") ? QByteArray("jpeg") : QByteArray();
}

LoadedPicture decodeJpeg(DecodeJob &job)
{
    QString reason;
    const std::optional<int> scans = jpegScanCount(job.file, reason);
    if (!scans)
        return {QImage(), reason};
    if (*scans > MaxJpegScans)
        return {QImage(), loadreason::tooManyScans(*scans)};
    job.reader = job.file.reader(job.format);
    LoadedPicture decoded = decodeOther(job);
    // Qt's reader (6.4.2) writes every row of a colour JPEG through its
    // converters, alpha 255 (libjpeg makes up the rows a cut file lacks), and
    // fails on any other error: there is nothing to look at.
    decoded.opaque = decoded.image.format() == QImage::Format_RGB32;
    return decoded;
}

} // namespace dotwren
