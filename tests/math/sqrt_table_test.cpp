/*
 * Checks the table-driven square root for exact bits, error bound and table contents. Each test
 * fills the table itself and so can run alone.
 */
#include "math/sqrt_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

uint32_t bits_of(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

TEST(FastSqrt, ExactValues) {
    fast_sqrt_init();
    struct Case {
        float x;
        uint32_t bits;
    };
    const Case cases[] = {
        {4.0f, 0x40000000u},    // 2
        {0.25f, 0x3F000000u},   // 0.5
        {2.0f, 0x3FB504F3u},    // the single nearest sqrt(2)
        {0.5f, 0x3F3504F3u},    // odd negative exponent
        {0.125f, 0x3EB504F3u},  // exponent -3 halves to -2
        {1.0f, 0x3F800000u},
        // The light limit 253 * 65536: odd exponent 23, mantissa bits 1111101.
        {16580608.0f, bits_of(std::sqrt(2.0f + 125.0f / 64) * 2048)},
    };
    for (const Case& c : cases) EXPECT_EQ(bits_of(fast_sqrt(c.x)), c.bits) << c.x;
}

// Dropping mantissa bits can only lower the result, hence the one-sided second check.
TEST(FastSqrt, SevenBitsOverAWideRange) {
    fast_sqrt_init();
    for (double x = 1e-20; x < 1e20; x *= 1.037) {
        const float f = float(x);
        const double want = std::sqrt(double(f));
        EXPECT_LE(std::fabs(fast_sqrt(f) - want), want / 128) << f;
        EXPECT_LE(fast_sqrt(f), want * (1 + 1e-7)) << f;  // truncates the mantissa
    }
}

TEST(FastSqrt, TableEntriesAndRefill) {
    fast_sqrt_init();
    EXPECT_EQ(fast_sqrt_table[0], 0u);
    // The upper half of the table serves odd exponents and starts at sqrt(2); entry 64 stands for
    // mantissa 1 + 64/128. Entries must stay below bit 23 to leave the exponent field free.
    EXPECT_EQ(fast_sqrt_table[128], 0x3504F3u);
    EXPECT_EQ(fast_sqrt_table[64], bits_of(std::sqrt(1.5f)) & 0x7FFFFFu);
    for (uint32_t entry : fast_sqrt_table) EXPECT_EQ(entry >> 23, 0u);
    uint32_t first[256];
    std::memcpy(first, fast_sqrt_table, sizeof first);
    fast_sqrt_init();
    EXPECT_EQ(std::memcmp(first, fast_sqrt_table, sizeof first), 0);
}

}  // namespace
