/*
 * Decodes through the job's Qt reader, checking the size the reader reports before any pixels are
 * read, and sorts a failed read into out of memory or damaged.
 */
#include "formats/other.h"

#include "formats/decodejob.h"
#include "storage/checkedsize.h"
#include "storage/loadreasons.h"
#include "storage/outofmemory.h"
#include "storage/picturefile.h"

namespace dotwren {

LoadedPicture decodeOther(DecodeJob &job)
{
    const QSize size = job.reader->size();
    if (exceedsAllocationLimit(size.width(), size.height()))
        return {QImage(), loadreason::tooLarge(size.width(), size.height())};
    job.notice.before(takesLong(size.width(), size.height()));
    QImage image;
    if (!job.reader->read(&image) || image.isNull()) {
        // Whatever the reader got of the picture goes before the memory is
        // looked for.
        image = QImage();
        job.reader.reset();
        // Without a valid size there is nothing to measure memory against, so the failure counts
        // as damage.
        const bool memory = size.isValid() && memoryRunsOutFor(size.width(), size.height());
        return {QImage(), memory ? outOfMemoryReason() : loadreason::damaged()};
    }
    // opaque stays false, so decodePicture() still flattens transparent pixels.
    return {std::move(image), QString()};
}

} // namespace dotwren
