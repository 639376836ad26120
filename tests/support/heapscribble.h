#pragma once

// Memory a reader takes from the heap holds whatever was there before, and a
// reader that leaves pixels unwritten shows it only when that differs between
// two reads. These make it differ, with glibc's heap (AddressSanitizer keeps a
// heap of its own, where they change little): glibc is asked to fill every
// block it carves with a chosen byte and to carve even large ones from the
// heap rather than map fresh zero pages; and since it hands out the small
// blocks it keeps ready (its per-thread cache) without filling them, those are
// all taken, filled and given back first.

#include "support/sanitizers.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace heap {

inline void scribble(unsigned char pattern)
{
#if defined(__GLIBC__) && !defined(DOTWREN_UNDER_ASAN)
    mallopt(M_PERTURB, pattern);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
#endif
    // More blocks of each small size than the cache holds.
    constexpr int PerSize = 16;
    for (std::size_t size = 8; size <= 1032; size += 8) {
        void *blocks[PerSize];
        for (void *&block : blocks) {
            block = std::malloc(size);
            if (block)
                std::memset(block, pattern, size);
        }
        for (void *block : blocks)
            std::free(block);
    }
}

inline void stopScribbling()
{
#if defined(__GLIBC__) && !defined(DOTWREN_UNDER_ASAN)
    mallopt(M_PERTURB, 0);
#endif
}

} // namespace heap
