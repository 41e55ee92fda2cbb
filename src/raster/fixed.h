// fixed.h - the number formats of the rasterizer.
//
// 16.16 values are 32-bit two's-complement integers holding value * 65536;
// they wrap on overflow like the machine words they are. Values marked
// single are rounded to float when stored; arithmetic in between is done in
// double.
//
//   int32_t x = fixed_from_double(double(s) * 65536.0);   // rint, ties even
//   x = fixed_add(x, step);                               // wraps
//   float t = single(double(a) / b);
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/sse2.h"

// Rounds to float precision.
inline float single(double value) { return static_cast<float>(value); }

// rint with ties to even; values that do not fit 32 bits (and NaN) give
// INT32_MIN, the integer the x86 conversion yields for them.
inline int32_t fixed_from_double_plain(double value) {
    const double r = std::nearbyint(value);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return INT32_MIN;
    return static_cast<int32_t>(r);
}

inline int32_t fixed_from_double(double value) {
#if MG_SSE2_X86
    return _mm_cvtsd_si32(_mm_set_sd(value));
#else
    return fixed_from_double_plain(value);
#endif
}

// 32-bit addition that wraps instead of overflowing.
inline int32_t fixed_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
