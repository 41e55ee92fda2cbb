// trig.cpp - the trig functions, ported to C++ from musl's libm (MIT
// licence: Copyright (c) 2005-2020 Rich Felker, et al.; the math code
// itself Copyright (C) 1993 by Sun Microsystems, Inc., freely
// distributable with this notice: "Developed at SunPro, a Sun
// Microsystems, Inc. business. Permission to use, copy, modify, and
// distribute this software is freely granted, provided that this notice
// is preserved."). See docs/third-party.md.
//
// Only plain double arithmetic and sqrt (exact in IEEE 754) are used, so
// every conforming compiler gives the same bits. Arguments of sin, cos and
// tan beyond 2^20 * pi/2 are reduced with fmod by a rounded 2 pi instead
// of musl's multi-precision reduction: still the same on every build, less
// accurate there; the show never goes near such angles.
#include "math/trig.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Each public function reads the sign and magnitude of its argument from the high word of the
// double, answers the special cases first, then folds the rest into a short interval where a fixed
// polynomial is accurate. sin, cos and tan fold through reduce_half_pi, which hands a two-part
// remainder and a quadrant number to the kernels; asin and acos share asin_ratio, and atan2 ends
// in trig_atan. No state is kept between calls. Much of the arithmetic recovers rounding errors,
// so the grouping of terms matters: algebraically equal rewrites change the result bits.
uint64_t bits_of(double x) {
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}
uint32_t high_word(double x) { return static_cast<uint32_t>(bits_of(x) >> 32); }
uint32_t low_word(double x) { return static_cast<uint32_t>(bits_of(x)); }
// Leaves at most 21 significant bits, so the product of two such values is exact in a double.
// kernel_tan, trig_asin and trig_acos rely on that to measure rounding errors.
double with_low_word_zero(double x) {
    const uint64_t u = bits_of(x) & 0xffffffff00000000ull;
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

// Kernels on [-pi/4, pi/4]; y is the tail of the reduced argument.
double kernel_sin(double x, double y, bool has_tail) {
    constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                     S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                     S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
    const double z = x * x;
    const double w = z * z;
    const double r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
    const double v = z * x;
    // Without a tail the plain odd polynomial is enough. The other form adds y * (1 - z/2), the
    // first-order effect of y on the sine.
    if (!has_tail) return x + v * (S1 + z * r);
    return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

double kernel_cos(double x, double y) {
    constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                     C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                     C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
    const double z = x * x;
    double w = z * z;
    const double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
    const double hz = 0.5 * z;
    w = 1.0 - hz;
    // (1 - w) - hz is what rounding lost in 1 - hz, added back with the small terms. x * y is the
    // first-order effect of the tail on the cosine.
    return w + (((1.0 - w) - hz) + (z * r - x * y));
}

// Returns tan(x + y), or -1/tan(x + y) when odd is set.
double kernel_tan(double x, double y, bool odd) {
    constexpr double T[] = {
        3.33333333333334091986e-01,  1.33333333333201242699e-01, 5.39682539762260521377e-02,
        2.18694882948595424599e-02,  8.86323982359930005737e-03, 3.59207910759131235356e-03,
        1.45620945432529025516e-03,  5.88041240820264096874e-04, 2.46463134818469906812e-04,
        7.81794442939557092300e-05,  7.14072491382608190305e-05, -1.85586374855275456654e-05,
        2.59073051863633712884e-05,
    };
    constexpr double pio4 = 7.85398163397448278999e-01, pio4lo = 3.06161699786838301793e-17;
    const uint32_t hx = high_word(x);
    // Near pi/4 the polynomial converges poorly, so the argument becomes its distance from pi/4.
    // The sign is taken off first and put back on return.
    const bool big = (hx & 0x7fffffff) >= 0x3FE59428;  // |x| >= 0.6744
    bool negative = false;
    if (big) {
        negative = hx >> 31;
        if (negative) {
            x = -x;
            y = -y;
        }
        x = (pio4 - x) + (pio4lo - y);
        y = 0.0;
    }
    const double z = x * x;
    double w = z * z;
    double r = T[1] + w * (T[3] + w * (T[5] + w * (T[7] + w * (T[9] + w * T[11]))));
    double v = z * (T[2] + w * (T[4] + w * (T[6] + w * (T[8] + w * (T[10] + w * T[12])))));
    double s = z * x;
    r = y + z * (s * (r + v) + y) + s * T[0];
    w = x + r;
    if (big) {
        s = odd ? -1.0 : 1.0;
        // With w the tangent of that distance, this is (1 - w)/(1 + w), or its negative reciprocal
        // when s is -1. For w = 0.1: 1 - 2 * (0.1 - 0.01/1.1) = 0.818 = 0.9/1.1.
        v = s - 2.0 * (x + (r - w * w / (w + s)));
        return negative ? -v : v;
    }
    if (!odd) return w;
    // -1/(x+r) has up to 2 ulp error: computed in two halves instead.
    const double w0 = with_low_word_zero(w);
    // w0 + v stands for x + r more closely than the rounded w does.
    v = r - (w0 - x);
    const double a = -1.0 / w;
    const double a0 = with_low_word_zero(a);
    // a0 * w0 is exact, so the bracket is the true residual of a0 as -1/(w0 + v); a times it
    // corrects a0.
    return a0 + a * (1.0 + a0 * w0 + a0 * v);
}

// x - n * pi/2 as y[0] + y[1] with |y| <= pi/4 (about); returns n.
int reduce_half_pi(double x, double* y) {
    constexpr double toint = 1.5 / 2.220446049250313080847e-16;
    constexpr double pio4 = 7.85398163397448278999e-01;
    constexpr double invpio2 = 6.36619772367581382433e-01;
    // pi/2 is cut into pieces: pio2_1 is short enough that fn * pio2_1 is exact for the n reached
    // here, and pio2_1t is the rest. The _2 and _3 pairs split that rest further.
    constexpr double pio2_1 = 1.57079632673412561417e+00, pio2_1t = 6.07710050650619224932e-11;
    constexpr double pio2_2 = 6.07710050630396597660e-11, pio2_2t = 2.02226624879595063154e-21;
    constexpr double pio2_3 = 2.02226624871116645580e-21, pio2_3t = 8.47842766036889956997e-32;
    const uint32_t ix = high_word(x) & 0x7fffffff;
    if (ix >= 0x413921fb) {
        // Huge: fold into [-pi, pi] first (fmod is exact), then as below.
        x = std::fmod(x, 6.28318530717958647692);
    }
    const uint32_t fx = high_word(x) & 0x7fffffff;
    // Adding 1.5 * 2^52 pushes the sum to where doubles are 1 apart, so it rounds to an integer;
    // subtracting it leaves that integer. A compiler allowed to cancel the two would break this.
    double fn = x * invpio2 + toint - toint;
    int n = static_cast<int>(fn);
    double r = x - fn * pio2_1;
    double w = fn * pio2_1t;
    // If rounding chose the neighbouring multiple, step by one and recompute from x, so the
    // remainder stays in the kernels' range.
    if (r - w < -pio4) {
        n--;
        fn--;
        r = x - fn * pio2_1;
        w = fn * pio2_1t;
    } else if (r - w > pio4) {
        n++;
        fn++;
        r = x - fn * pio2_1;
        w = fn * pio2_1t;
    }
    y[0] = r - w;
    const int ex = static_cast<int>(fx >> 20);
    int ey = static_cast<int>(high_word(y[0]) >> 20 & 0x7ff);
    // Exponents tell how many leading bits the subtraction cancelled. x = 1.5707963 leaves about
    // -2.68e-8, an exponent 26 lower, so the second round runs and the third does not.
    if (ex - ey > 16) {  // cancellation: a second round, good to 118 bits
        double t = r;
        w = fn * pio2_2;
        r = t - w;
        // (t - r) - w is the rounding error of the subtraction just made, carried into the next
        // smaller term.
        w = fn * pio2_2t - ((t - r) - w);
        y[0] = r - w;
        ey = static_cast<int>(high_word(y[0]) >> 20 & 0x7ff);
        if (ex - ey > 49) {  // a third, good to 151 bits
            t = r;
            w = fn * pio2_3;
            r = t - w;
            w = fn * pio2_3t - ((t - r) - w);
            y[0] = r - w;
        }
    }
    // What y[0] lost in rounding, so the pair holds more than one double can.
    y[1] = (r - y[0]) - w;
    return n;
}

// asin(s) is s + s * asin_ratio(s * s) for |s| up to 0.5, so z must lie in [0, 0.25]. Callers with
// larger arguments first fold them by a half-angle identity. Zero gives zero.
double asin_ratio(double z) {
    constexpr double pS0 = 1.66666666666666657415e-01, pS1 = -3.25565818622400915405e-01,
                     pS2 = 2.01212532134862925881e-01, pS3 = -4.00555345006794114027e-02,
                     pS4 = 7.91534994289814532176e-04, pS5 = 3.47933107596021167570e-05,
                     qS1 = -2.40339491173441421878e+00, qS2 = 2.02094576023350569471e+00,
                     qS3 = -6.88283971605453293030e-01, qS4 = 7.70381505559019352791e-02;
    const double p = z * (pS0 + z * (pS1 + z * (pS2 + z * (pS3 + z * (pS4 + z * pS5)))));
    const double q = 1.0 + z * (qS1 + z * (qS2 + z * (qS3 + z * qS4)));
    return p / q;
}

// Each Lo constant is the part of pi/2 or pi that does not fit in the double before it.
constexpr double kPio2Hi = 1.57079632679489655800e+00;
constexpr double kPio2Lo = 6.12323399573676603587e-17;
constexpr double kPi = 3.1415926535897931160E+00;
constexpr double kPiLo = 1.2246467991473531772E-16;

}  // namespace

double trig_sin(double x) {
    const uint32_t ix = high_word(x) & 0x7fffffff;
    if (ix <= 0x3fe921fb) {               // |x| ~< pi/4
        if (ix < 0x3e500000) return x;    // |x| < 2^-26
        return kernel_sin(x, 0.0, false);
    }
    // Gives NaN for both, and has to come before the reduction.
    if (ix >= 0x7ff00000) return x - x;   // inf, NaN
    double y[2];
    // The unsigned cast makes & 3 right for negative n: x = -2 gives n = -1, quadrant 3, y =
    // -0.4292 and -cos(y) = -0.9093.
    switch (static_cast<unsigned>(reduce_half_pi(x, y)) & 3) {
    case 0: return kernel_sin(y[0], y[1], true);
    case 1: return kernel_cos(y[0], y[1]);
    case 2: return -kernel_sin(y[0], y[1], true);
    default: return -kernel_cos(y[0], y[1]);
    }
}

double trig_cos(double x) {
    const uint32_t ix = high_word(x) & 0x7fffffff;
    if (ix <= 0x3fe921fb) {
        if (ix < 0x3e46a09e) return 1.0;  // |x| < 2^-27 * sqrt(2)
        return kernel_cos(x, 0.0);
    }
    if (ix >= 0x7ff00000) return x - x;
    double y[2];
    // The same quadrants as in trig_sin, a quarter turn on: cos(y + pi/2) is -sin(y).
    switch (static_cast<unsigned>(reduce_half_pi(x, y)) & 3) {
    case 0: return kernel_cos(y[0], y[1]);
    case 1: return -kernel_sin(y[0], y[1], true);
    case 2: return -kernel_cos(y[0], y[1]);
    default: return kernel_sin(y[0], y[1], true);
    }
}

double trig_tan(double x) {
    const uint32_t ix = high_word(x) & 0x7fffffff;
    if (ix <= 0x3fe921fb) {
        if (ix < 0x3e400000) return x;  // |x| < 2^-27
        return kernel_tan(x, 0.0, false);
    }
    if (ix >= 0x7ff00000) return x - x;
    double y[2];
    const int n = reduce_half_pi(x, y);
    // tan repeats every pi, so only the parity of n counts. x = 2 gives n = 1, y = 0.4292 and
    // -1/tan(y) = -2.185.
    return kernel_tan(y[0], y[1], (static_cast<unsigned>(n) & 1) != 0);
}

// Uses atan(x) = atan(c) + atan((x - c)/(1 + c * x)) with c = 0.5, 1, 1.5 or infinity, whose
// arctangents are atanhi plus atanlo. x = 2 takes c = 1.5: 0.5/4 = 0.125, and 0.98279 + 0.12435 =
// 1.10715.
double trig_atan(double x) {
    static constexpr double atanhi[] = {4.63647609000806093515e-01, 7.85398163397448278999e-01,
                                        9.82793723247329054082e-01, 1.57079632679489655800e+00};
    static constexpr double atanlo[] = {2.26987774529616870924e-17, 3.06161699786838301793e-17,
                                        1.39033110312309984516e-17, 6.12323399573676603587e-17};
    static constexpr double aT[] = {
        3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
        -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
        6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
        -3.65315727442169155270e-02, 1.62858201153657823623e-02,
    };
    uint32_t ix = high_word(x);
    const bool negative = ix >> 31;
    ix &= 0x7fffffff;
    if (ix >= 0x44100000) {  // |x| >= 2^66
        // NaN also has a high word above the limit, so it is sorted out here.
        if (std::isnan(x)) return x;
        return negative ? -atanhi[3] : atanhi[3];
    }
    int id;
    if (ix < 0x3fdc0000) {               // |x| < 0.4375
        if (ix < 0x3e400000) return x;   // |x| < 2^-27
        id = -1;
    } else {
        x = std::fabs(x);
        if (ix < 0x3ff30000) {           // |x| < 1.1875
            if (ix < 0x3fe60000) {       // 7/16 <= |x| < 11/16
                id = 0;
                x = (2.0 * x - 1.0) / (2.0 + x);
            } else {                     // 11/16 <= |x| < 19/16
                id = 1;
                x = (x - 1.0) / (x + 1.0);
            }
        } else if (ix < 0x40038000) {    // |x| < 2.4375
            id = 2;
            x = (x - 1.5) / (1.0 + 1.5 * x);
        } else {                         // 2.4375 <= |x| < 2^66
            id = 3;
            x = -1.0 / x;
        }
    }
    const double z = x * x;
    const double w = z * z;
    const double s1 = z * (aT[0] + w * (aT[2] + w * (aT[4] + w * (aT[6] + w * (aT[8] + w * aT[10])))));
    const double s2 = w * (aT[1] + w * (aT[3] + w * (aT[5] + w * (aT[7] + w * aT[9]))));
    if (id < 0) return x - x * (s1 + s2);
    // The small terms are combined before they meet atanhi, which keeps their low bits.
    const double r = atanhi[id] - (x * (s1 + s2) - atanlo[id] - x);
    return negative ? -r : r;
}

double trig_atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    uint32_t ix = high_word(x), lx = low_word(x);
    uint32_t iy = high_word(y), ly = low_word(y);
    // Tested while ix still has its sign bit, so -1 does not match.
    if (((ix - 0x3ff00000) | lx) == 0) return trig_atan(y);  // x = 1
    const unsigned m = ((iy >> 31) & 1) | ((ix >> 30) & 2);  // 2 * sign(x) + sign(y)
    ix &= 0x7fffffff;
    iy &= 0x7fffffff;
    // y = 0 is handled before x = 0, so atan2(0, 0) is 0 and atan2(0, -0) is pi; a zero y keeps
    // its sign when x is not negative.
    if ((iy | ly) == 0) {
        switch (m) {
        case 0:
        case 1: return y;
        case 2: return kPi;
        default: return -kPi;
        }
    }
    if ((ix | lx) == 0) return (m & 1) ? -kPi / 2 : kPi / 2;
    if (ix == 0x7ff00000) {
        if (iy == 0x7ff00000) {
            switch (m) {
            case 0: return kPi / 4;
            case 1: return -kPi / 4;
            case 2: return 3 * kPi / 4;
            default: return -3 * kPi / 4;
            }
        }
        switch (m) {
        case 0: return 0.0;
        case 1: return -0.0;
        case 2: return kPi;
        default: return -kPi;
        }
    }
    // Adding 64 to the exponent field compares magnitudes without dividing: y beyond about 2^64
    // times x is straight up or down. The sum fits in 32 bits, as infinite x has already returned.
    if (ix + (64u << 20) < iy || iy == 0x7ff00000) return (m & 1) ? -kPi / 2 : kPi / 2;
    double z;
    // The quotient is too small to alter pi, so it is not computed. For positive x it is the
    // answer itself and must be.
    if ((m & 2) && iy + (64u << 20) < ix)
        z = 0.0;
    else
        z = trig_atan(std::fabs(y / x));
    // z is the first-quadrant angle, now moved to the quadrant of (x, y). For y = 1, x = -1: pi -
    // pi/4 = 2.356.
    switch (m) {
    case 0: return z;
    case 1: return -z;
    case 2: return kPi - (z - kPiLo);
    default: return (z - kPiLo) - kPi;
    }
}

double trig_asin(double x) {
    const uint32_t hx = high_word(x);
    const uint32_t ix = hx & 0x7fffffff;
    if (ix >= 0x3ff00000) {  // |x| >= 1 or NaN
        if (((ix - 0x3ff00000) | low_word(x)) == 0) return x * kPio2Hi;
        return std::nan("");
    }
    if (ix < 0x3fe00000) {  // |x| < 0.5
        // Subnormals and zero go on to the formula, where x * x underflows to 0 and x comes back
        // unchanged.
        if (ix < 0x3e500000 && ix >= 0x00100000) return x;
        return x + x * asin_ratio(x * x);
    }
    // asin|x| = pi/2 - 2 asin(sqrt((1 - |x|)/2)). For 0.6: z = 0.2, s = 0.4472, and 1.5708 - 2 *
    // 0.4636 = 0.6435.
    const double z = (1 - std::fabs(x)) * 0.5;
    const double s = std::sqrt(z);
    const double r = asin_ratio(z);
    double result;
    if (ix >= 0x3fef3333) {  // |x| > 0.975
        result = kPio2Hi - (2 * (s + s * r) - kPio2Lo);
    } else {
        const double f = with_low_word_zero(s);  // f + c = sqrt(z)
        const double c = (z - f * f) / (s + f);
        // pi/2 is taken as two halves so that 2 * f is subtracted from one of them first, and the
        // corrections are gathered apart.
        result = 0.5 * kPio2Hi - (2 * s * r - (kPio2Lo - 2 * c) - (0.5 * kPio2Hi - 2 * f));
    }
    return (hx >> 31) ? -result : result;
}

double trig_acos(double x) {
    const uint32_t hx = high_word(x);
    const uint32_t ix = hx & 0x7fffffff;
    if (ix >= 0x3ff00000) {
        if (((ix - 0x3ff00000) | low_word(x)) == 0) return (hx >> 31) ? 2 * kPio2Hi : 0.0;
        return std::nan("");
    }
    if (ix < 0x3fe00000) {  // |x| < 0.5
        if (ix <= 0x3c600000) return kPio2Hi;
        // pi/2 - asin(x), with kPio2Lo joined to the small terms before the large subtraction.
        return kPio2Hi - (x - (kPio2Lo - x * asin_ratio(x * x)));
    }
    // acos(x) = pi - 2 asin(sqrt((1 + x)/2)); -0.6 gives 3.1416 - 0.9273 = 2.2143.
    if (hx >> 31) {  // x < -0.5
        const double z = (1.0 + x) * 0.5;
        const double s = std::sqrt(z);
        const double w = asin_ratio(z) * s - kPio2Lo;
        return 2 * (kPio2Hi - (s + w));
    }
    const double z = (1.0 - x) * 0.5;  // x > 0.5
    const double s = std::sqrt(z);
    // Here the result is 2 asin(s) with no large constant added, so the rounding error of the
    // square root would show. df + c restores it, as f + c does in trig_asin.
    const double df = with_low_word_zero(s);
    const double c = (z - df * df) / (s + df);
    const double w = asin_ratio(z) * s + c;
    return 2 * (df + w);
}
