#pragma once

// Whether this test program (and the programs of its build) runs under
// AddressSanitizer: its quarantine and shadow memory weigh on the resident size, and
// its checks on every memory access on the time a program spends. Bounds of memory and
// of a core's share are measured natively only.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_TEST_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(QUORVEL_TEST_UNDER_ASAN)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
