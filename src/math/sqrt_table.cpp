/*
 * Fills the table fast_sqrt reads, keeping only mantissas because the lookup adds the exponent
 * itself.
 */
#include "math/sqrt_table.h"

#include <cmath>

uint32_t fast_sqrt_table[256];

namespace {

float float_from_bits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

uint32_t mantissa_of(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits & 0x7FFFFFu;
}

}  // namespace

void fast_sqrt_init() {
    for (uint32_t i = 0; i < 128; ++i) {
        const float a = float_from_bits((i | 0x3F80u) << 16);  // 1 + i/128
        // For i = 64 the bits are 0x40400000, or 3.0, so entry 192 holds the mantissa of sqrt(3).
        const float b = float_from_bits((i | 0x4000u) << 16);  // 2 + i/64
        fast_sqrt_table[i] = mantissa_of(std::sqrt(a));
        fast_sqrt_table[128 + i] = mantissa_of(std::sqrt(b));
    }
}
