// det_math.h - sine and exponential from plain float arithmetic.
//
//   float s = sin_t(x);          // any x, error about 1e-6
//   float d = exp_t(-t / tau);   // x from -80 to 80, error about 1e-6 relative
//
// libm's transcendental functions may round differently between library
// versions; the data set must come out the same everywhere, so the art and
// the synthesiser use these instead.
#pragma once

constexpr float kPi = 3.14159265f;

float sin_t(float x);
inline float cos_t(float x) { return sin_t(x + kPi / 2); }
float exp_t(float x);
