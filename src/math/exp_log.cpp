// exp_log.cpp - exp and log ported to C++ from FreeBSD's msun as carried by
// musl (e_exp.c, e_log.c; Copyright (C) 1993 by Sun Microsystems, Inc.,
// freely distributable with this notice: "Developed at SunSoft, a Sun
// Microsystems, Inc. business. Permission to use, copy, modify, and
// distribute this software is freely granted, provided that this notice
// is preserved."). See docs/third-party.md.
//
// Plain double arithmetic and ldexp (exact) only: no tables, no fused
// operations, so every conforming compiler gives the same bits. Both are
// within one unit in the last place.
#include "math/exp_log.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

uint64_t bits_of(double x) {
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}
double from_bits(uint64_t u) {
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

constexpr double kLn2Hi = 6.93147180369123816490e-01;  // 0x3fe62e42 fee00000
constexpr double kLn2Lo = 1.90821492927058770002e-10;  // 0x3dea39ef 35793c76

}  // namespace

double det_exp(double x) {
    constexpr double inv_ln2 = 1.44269504088896338700e+00;
    constexpr double P1 = 1.66666666666666019037e-01, P2 = -2.77777777770155933842e-03,
                     P3 = 6.61375632143793436117e-05, P4 = -1.65339022054652515390e-06,
                     P5 = 4.13813679705723846039e-08;
    uint32_t hx = static_cast<uint32_t>(bits_of(x) >> 32);
    const bool negative = hx >> 31;
    hx &= 0x7fffffff;
    if (hx >= 0x4086232b) {  // |x| >= 708.39, or NaN
        if (std::isnan(x)) return x;
        if (x > 709.782712893383973096) return std::numeric_limits<double>::infinity();
        if (x < -745.13321910194110842) return 0.0;
    }
    double hi, lo;
    int k;
    if (hx > 0x3fd62e42) {          // |x| > ln2 / 2
        if (hx >= 0x3ff0a2b2)       // |x| >= 1.5 ln2
            k = static_cast<int>(inv_ln2 * x + (negative ? -0.5 : 0.5));
        else
            k = negative ? -1 : 1;
        hi = x - k * kLn2Hi;        // exact
        lo = k * kLn2Lo;
        x = hi - lo;
    } else if (hx > 0x3e300000) {   // |x| > 2^-28
        k = 0;
        hi = x;
        lo = 0;
    } else {
        return 1 + x;
    }
    const double xx = x * x;
    const double c = x - xx * (P1 + xx * (P2 + xx * (P3 + xx * (P4 + xx * P5))));
    const double y = 1 + (x * c / (2 - c) - lo + hi);
    return k == 0 ? y : std::ldexp(y, k);
}

double det_log(double x) {
    constexpr double Lg1 = 6.666666666666735130e-01, Lg2 = 3.999999999940941908e-01,
                     Lg3 = 2.857142874366239149e-01, Lg4 = 2.222219843214978396e-01,
                     Lg5 = 1.818357216161805012e-01, Lg6 = 1.531383769920937332e-01,
                     Lg7 = 1.479819860511658591e-01;
    uint64_t u = bits_of(x);
    uint32_t hx = static_cast<uint32_t>(u >> 32);
    int k = 0;
    if (hx < 0x00100000 || hx >> 31) {
        if (u << 1 == 0) return -std::numeric_limits<double>::infinity();
        if (hx >> 31) return std::numeric_limits<double>::quiet_NaN();
        k -= 54;  // subnormal: scale up
        x *= 0x1p54;
        u = bits_of(x);
        hx = static_cast<uint32_t>(u >> 32);
    } else if (hx >= 0x7ff00000) {
        return x;
    } else if (hx == 0x3ff00000 && u << 32 == 0) {
        return 0;
    }
    // x = 2^k * (1 + f), sqrt(2)/2 < 1 + f < sqrt(2)
    hx += 0x3ff00000 - 0x3fe6a09e;
    k += static_cast<int>(hx >> 20) - 0x3ff;
    hx = (hx & 0x000fffff) + 0x3fe6a09e;
    x = from_bits(static_cast<uint64_t>(hx) << 32 | (u & 0xffffffff));
    const double f = x - 1.0;
    const double hfsq = 0.5 * f * f;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const double t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
    const double t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
    const double R = t2 + t1;
    const double dk = k;
    return s * (hfsq + R) + dk * kLn2Lo - hfsq + f + dk * kLn2Hi;
}

double det_pow(double x, double y) {
    if (y == 0) return 1.0;
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const bool whole = std::floor(y) == y;
    if (whole && std::fabs(y) <= 1024) {
        // Square and multiply: exact where the result is representable.
        unsigned n = static_cast<unsigned>(std::fabs(y));
        double base = x, result = 1.0;
        while (n) {
            if (n & 1) result *= base;
            base *= base;
            n >>= 1;
        }
        return y < 0 ? 1.0 / result : result;
    }
    if (x == 0) return y < 0 ? std::numeric_limits<double>::infinity() : 0.0;
    if (x < 0) {
        if (!whole) return std::numeric_limits<double>::quiet_NaN();
        const bool odd = std::fmod(y, 2.0) != 0;
        const double r = det_exp(y * det_log(-x));
        return odd ? -r : r;
    }
    return det_exp(y * det_log(x));
}
