#pragma once

#include "formats/pictureloader.h"

namespace dotwren {

struct DecodeJob;

/// Any format Qt reads, through the job's reader: the formats without a row
/// of their own, and JPEG and PNG once their checks have passed.
LoadedPicture decodeOther(DecodeJob &job);

} // namespace dotwren
