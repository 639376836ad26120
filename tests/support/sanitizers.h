#pragma once

// Whether the build runs under AddressSanitizer. It keeps a heap of its own,
// reserves far more address space than any limit a test sets leaves, and ends
// the program on an allocation that fails instead of reporting it; tests of
// those things skip under it.

#if defined(__SANITIZE_ADDRESS__)
#define DOTWREN_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DOTWREN_UNDER_ASAN 1
#endif
#endif

namespace sanitizers {
#ifdef DOTWREN_UNDER_ASAN
inline constexpr bool AddressSanitizer = true;
#else
inline constexpr bool AddressSanitizer = false;
#endif
} // namespace sanitizers
