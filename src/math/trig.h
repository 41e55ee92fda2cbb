// trig.h - sin, cos, tan, atan, atan2, asin and acos, the same bits on
// every build.
//
// C libraries round these differently in the last bit (glibc against the
// browser build's libc), which moves single pixels of 3D frames. The show
// calls these instead, so native and WebAssembly frames are identical.
// The float overloads compute in double and round once.
//
//   const float s = trig_sin(angle_f);       // float in, float out
//   const double a = trig_atan2(y, x);
#pragma once

double trig_sin(double x);
double trig_cos(double x);
double trig_tan(double x);
double trig_atan(double x);
double trig_atan2(double y, double x);
double trig_asin(double x);
double trig_acos(double x);

inline float trig_sin(float x) { return static_cast<float>(trig_sin(static_cast<double>(x))); }
inline float trig_cos(float x) { return static_cast<float>(trig_cos(static_cast<double>(x))); }
inline float trig_tan(float x) { return static_cast<float>(trig_tan(static_cast<double>(x))); }
inline float trig_atan(float x) { return static_cast<float>(trig_atan(static_cast<double>(x))); }
inline float trig_atan2(float y, float x) {
    return static_cast<float>(trig_atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float trig_asin(float x) { return static_cast<float>(trig_asin(static_cast<double>(x))); }
inline float trig_acos(float x) { return static_cast<float>(trig_acos(static_cast<double>(x))); }
