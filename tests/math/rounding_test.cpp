/*
 * Compares nearest_even with std::nearbyint, which rounds halves to even in the default rounding
 * mode, on chosen edge cases and on a repeatable random sweep.
 */
#include "math/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

// Unlike ==, this tells -0.0 from 0.0, so -0.3 must round to -0.0.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Rounding, NearestEvenIsNearbyintBitForBit) {
    const double inf = std::numeric_limits<double>::infinity();
    // 4503599627370495.5 lies just below 2^52, from where doubles have no fraction left.
    const double cases[] = {0.0,  -0.0,  0.3,       -0.3,       0.5,        -0.5,          1.5,
                            2.5,  -2.5,  3.49999,   1e15 + 0.5, 4503599627370495.5,        4503599627370496.0,
                            9e18, -9e18, 1e-310,    -1e-310,    inf,        -inf,          123456.5};
    for (double x : cases) EXPECT_TRUE(same_bits(nearest_even(x), std::nearbyint(x))) << x;
    std::mt19937_64 rng(3);
    for (int i = 0; i < 100000; ++i) {
        // Halves and quarters around every scale, and plain random values.
        const double scale = std::ldexp(1.0, int(rng() % 120) - 60);
        const double x = (i % 2 ? double(int64_t(rng() % 2001) - 1000) * 0.25 : double(int64_t(rng()))) * scale;
        ASSERT_TRUE(same_bits(nearest_even(x), std::nearbyint(x))) << x;
    }
    // NaN is tested by kind, since its bits may vary.
    EXPECT_TRUE(std::isnan(nearest_even(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
