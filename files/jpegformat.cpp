/*
 * Counts a JPEG's scans before decoding it, since each scan of a progressive file costs more work
 * however small the picture is. decodeJpeg() reads the whole file, walks its markers, refuses more
 * than MaxJpegScans and otherwise passes a new reader to decodeOther().
 */
#include "files/jpegformat.h"

#include "files/checkedsize.h"
#include "files/loadreasons.h"
#include "files/picturefile.h"
#include "files/pictureformat.h"

#include <QtEndian>

#include <cstring>

namespace dotwren {

namespace {

const uchar *at(QByteArrayView b, qsizetype offset)
{
    return reinterpret_cast<const uchar *>(b.data()) + offset;
}

} // namespace

int jpegScanCount(QByteArrayView b)
{
    const qsizetype size = b.size();
    if (size < 4 || *at(b, 0) != 0xFF || *at(b, 1) != 0xD8)
        return 0;
    int scans = 0;
    qsizetype pos = 2;
    while (pos + 1 < size) {
        if (*at(b, pos) != 0xFF) {
            ++pos;
            continue;
        }
        const uchar marker = *at(b, pos + 1);
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xD9) // end of image
            break;
        // These markers stand alone, with no length field to skip.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (pos + 3 >= size)
            break;
        const int length = qFromBigEndian<quint16>(at(b, pos + 2));
        if (length < 2)
            break;
        // The length counts its own two bytes but not the marker's: FF E0 00 10 moves pos by 18.
        pos += 2 + length;
        if (marker != 0xDA)
            continue;
        ++scans;
        // Coded data runs to the next marker that is neither a stuffed zero
        // nor a restart.
        while (pos + 1 < size) {
            // The search leaves out the last byte, so there is always a byte after the FF to look
            // at.
            const void *ff = std::memchr(at(b, pos), 0xFF, size_t(size - pos - 1));
            if (!ff) {
                pos = size;
                break;
            }
            pos = reinterpret_cast<const uchar *>(ff) - at(b, 0);
            const uchar next = *at(b, pos + 1);
            if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7))
                break;
            pos += 2;
        }
    }
    return scans;
}

Decoded decodeJpeg(DecodeJob &job)
{
    // The old reader works on the file's shared device, which reader() closes and sets up anew
    // below.
    job.reader.reset();
    QString reason;
    if (!job.file.readWhole(reason))
        return {QImage(), reason};
    const int scans = jpegScanCount(job.file.bytes());
    if (scans > MaxJpegScans)
        return {QImage(), loadreason::tooManyScans(scans)};
    job.reader = job.file.reader(job.format);
    return decodeOther(job);
}

} // namespace dotwren
