#pragma once

// Memory a reader takes from the heap holds whatever was there before, and a
// reader that leaves pixels unwritten shows it only when that differs between
// two reads. These make it differ: glibc fills every block it hands out with a
// chosen byte (not under AddressSanitizer, which keeps its own heap), and
// blocks of the sizes pictures take are filled and given back for allocators
// that hand the same blocks out again.

#include <cstddef>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define DOTWREN_OWN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DOTWREN_OWN_HEAP 1
#endif
#endif

namespace heap {

inline void scribble(unsigned char pattern)
{
#if defined(__GLIBC__) && !defined(DOTWREN_OWN_HEAP)
    mallopt(M_PERTURB, pattern);
#endif
    for (std::size_t size : {std::size_t(1) << 10, std::size_t(4) << 10, std::size_t(16) << 10, std::size_t(64) << 10}) {
        void *block = std::malloc(size);
        if (block) {
            std::memset(block, pattern, size);
            std::free(block);
        }
    }
}

inline void stopScribbling()
{
#if defined(__GLIBC__) && !defined(DOTWREN_OWN_HEAP)
    mallopt(M_PERTURB, 0);
#endif
}

} // namespace heap
