// exp_log.h - exp, log and pow, the same bits on every build.
//
// The companions of trig.h: C libraries round exp, log and pow differently
// in the last bit (glibc against the browser build's libc), so whatever
// must come out the same everywhere (the data set's pictures, music and
// scene geometry) calls these. The float overloads compute in double and
// round once.
//
//   const float d = det_exp(-t / 0.22f);        // e^x
//   const double l = det_log(x);                // natural logarithm
//   const float v = det_pow(std::fabs(s), 0.3f);
#pragma once

double det_exp(double x);
double det_log(double x);
// Whole exponents up to 1024 in size multiply (exact where the result is);
// others, for x > 0, are det_exp(y * det_log(x)): a few units in the last
// place off for large results, the same on every build. A negative x with
// a fractional y gives NaN; pow(x, 0) is 1.
double det_pow(double x, double y);

inline float det_exp(float x) { return static_cast<float>(det_exp(static_cast<double>(x))); }
inline float det_log(float x) { return static_cast<float>(det_log(static_cast<double>(x))); }
inline float det_pow(float x, float y) {
    return static_cast<float>(det_pow(static_cast<double>(x), static_cast<double>(y)));
}
