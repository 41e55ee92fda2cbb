// packed.h - saturating byte arithmetic over runs of pixels.
//
// The 2D effects work on all bytes of two pixels (8 bytes) at a time. Each
// operation has a plain version, which runs everywhere, and an SSE2
// version on x86-64 that gives the same bytes; the plain name without a
// suffix picks the fastest one built.
//
//   packed_sub_saturate(canvas.bytes, pairs, 0x8080808080808080);  // fade
//   packed_add_saturate(canvas.bytes, pairs, 0x00FDFDFD00FDFDFD);  // flash
//
// `pairs` counts 8-byte units; `constant` is applied byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#define MG_HAVE_SSE2 1
#include <emmintrin.h>
#else
#define MG_HAVE_SSE2 0
#endif

void packed_sub_saturate_plain(uint8_t* bytes, size_t pairs, uint64_t constant);
void packed_add_saturate_plain(uint8_t* bytes, size_t pairs, uint64_t constant);
#if MG_HAVE_SSE2
void packed_sub_saturate_sse2(uint8_t* bytes, size_t pairs, uint64_t constant);
void packed_add_saturate_sse2(uint8_t* bytes, size_t pairs, uint64_t constant);
#endif

inline void packed_sub_saturate(uint8_t* bytes, size_t pairs, uint64_t constant) {
#if MG_HAVE_SSE2
    packed_sub_saturate_sse2(bytes, pairs, constant);
#else
    packed_sub_saturate_plain(bytes, pairs, constant);
#endif
}

inline void packed_add_saturate(uint8_t* bytes, size_t pairs, uint64_t constant) {
#if MG_HAVE_SSE2
    packed_add_saturate_sse2(bytes, pairs, constant);
#else
    packed_add_saturate_plain(bytes, pairs, constant);
#endif
}

// The 8-byte constant with byte b in every byte.
constexpr uint64_t packed_repeat_byte(uint8_t b) { return 0x0101010101010101ull * b; }
