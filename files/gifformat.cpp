/*
 * GIF files get no checks beyond those in decodeOther().
 */
#include "files/pictureformat.h"

namespace dotwren {

Decoded decodeGif(DecodeJob &job)
{
    return decodeOther(job);
}

} // namespace dotwren
