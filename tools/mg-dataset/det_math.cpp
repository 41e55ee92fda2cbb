// det_math.cpp - polynomial sine and exponential.
#include "det_math.h"

#include <cmath>

float sin_t(float x) {
    // Reduce to [-pi, pi], fold into [-pi/2, pi/2], then the Taylor series.
    const float two_pi = 2 * kPi;
    const float k = std::floor(x / two_pi + 0.5f);
    float r = x - k * two_pi;
    if (r > kPi / 2) r = kPi - r;
    if (r < -kPi / 2) r = -kPi - r;
    const float r2 = r * r;
    return r * (1 + r2 * (-1.f / 6 + r2 * (1.f / 120 + r2 * (-1.f / 5040 + r2 * (1.f / 362880)))));
}

float exp_t(float x) {
    if (x < -80) return 0;
    if (x > 80) x = 80;
    // e^x = 2^n * e^r with |r| <= ln2 / 2; ldexp is exact.
    const float ln2 = 0.693147181f;
    const float n = std::floor(x / ln2 + 0.5f);
    const float r = x - n * ln2;
    const float p = 1 + r * (1 + r * (0.5f + r * (1.f / 6 + r * (1.f / 24 + r * (1.f / 120 + r * (1.f / 720))))));
    return std::ldexp(p, static_cast<int>(n));
}
