// rounding.h - round to the nearest integer, ties to even, without a call.
//
//   double k = nearest_even(2.5);   // 2.0, as std::nearbyint in the default mode
//
// Baseline x86-64 has no rounding instruction, so std::nearbyint is a
// library call; this is the same value (sign of zero included) from one add
// and one subtract: past 2^52 in magnitude every double is an integer.
// It assumes the default rounding mode, the only one the engine runs in.
#pragma once

#include <cmath>

inline double nearest_even(double x) {
    constexpr double kTwo52 = 4503599627370496.0;
    if (!(std::fabs(x) < kTwo52)) return x;  // an integer already, an infinity or NaN
    const double r = x >= 0 ? (x + kTwo52) - kTwo52 : (x - kTwo52) + kTwo52;
    return std::copysign(r, x);
}
