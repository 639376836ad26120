#include "formats/png.h"

#include "formats/decodejob.h"
#include "formats/other.h"
#include "storage/checkedsize.h"
#include "storage/loadreasons.h"
#include "storage/outofmemory.h"
#include "storage/picturefile.h"

#include <QtEndian>

namespace dotwren {

namespace {

// libpng refuses a longer side as damaged, and Qt's reader offers no way to
// raise that limit.
constexpr qint64 PngLongestSide = 1000000;

qint64 bigEndian32(QByteArrayView bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.data() + at);
}

} // namespace

LoadedPicture decodePng(DecodeJob &job)
{
    // The signature, then the header chunk's length and type, then its width
    // and height.
    const QByteArrayView head = job.file.head();
    if (head.size() >= 24 && head.sliced(12, 4) == "IHDR") {
        const qint64 width = bigEndian32(head, 16), height = bigEndian32(head, 20);
        if (exceedsAllocationLimit(width, height))
            return {QImage(), loadreason::tooLarge(width, height)};
        if (width > PngLongestSide || height > PngLongestSide)
            return {QImage(), loadreason::pngSideTooLong(width, height, PngLongestSide)};
    }
    return decodeOther(job);
}

} // namespace dotwren
