/*
 * Decodes with the reader the job holds, in a fixed order: size check, notice, then read, so an
 * oversized picture is refused before any decoding.
 */
#include "files/checkedsize.h"
#include "files/loadreasons.h"
#include "files/pictureformat.h"

namespace dotwren {

Decoded decodeOther(DecodeJob &job)
{
    const QSize size = job.reader->size();
    // An invalid size passes here, then counts as long below.
    if (exceedsAllocationLimit(size.width(), size.height()))
        return {QImage(), loadreason::tooLarge(size.width(), size.height())};
    job.notice.before(takesLong(size.width(), size.height()));
    QImage image;
    if (!job.reader->read(&image) || image.isNull())
        return {QImage(), loadreason::damaged()};
    return {std::move(image), QString()};
}

} // namespace dotwren
