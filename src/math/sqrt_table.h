// sqrt_table.h - table-driven square root for the per-vertex lighting.
//
//   fast_sqrt_init();            // once per scene set-up; refilling is harmless
//   float d = fast_sqrt(d2);     // d2 >= 0; seven bits of mantissa
//
// The table holds only 23-bit mantissas: entry i (0..127) is that of
// sqrt(1 + i/128), entry 128 + i that of sqrt(2 * (1 + i/128)). fast_sqrt
// halves the exponent, folds an odd exponent into the upper half of the
// table and looks up the top seven mantissa bits. Even powers of two come
// out exact (fast_sqrt(4) == 2). Zero and denormals are not special-cased:
// fast_sqrt(0) is a tiny positive number, not 0. Before fast_sqrt_init the
// table is zero and the results are powers of two.
#pragma once

#include <cstdint>
#include <cstring>

extern uint32_t fast_sqrt_table[256];

void fast_sqrt_init();

inline float fast_sqrt(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int32_t e = int32_t(bits >> 23) - 127;
    uint32_t m = bits & 0x7FFFFFu;
    if (e & 1) m |= 0x800000u;  // odd exponent: the sqrt(2 * ...) half
    // e >> 1 floors (arithmetic shift): -3 gives -2.
    const uint32_t result = fast_sqrt_table[m >> 16] + (uint32_t((e >> 1) + 127) << 23);
    float r;
    std::memcpy(&r, &result, sizeof r);
    return r;
}
