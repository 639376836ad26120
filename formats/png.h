#pragma once

#include "formats/pictureloader.h"

namespace dotwren {

struct DecodeJob;

/// PNG through Qt's reader, within the limits of the PNG library under it.
LoadedPicture decodePng(DecodeJob &job);

} // namespace dotwren
