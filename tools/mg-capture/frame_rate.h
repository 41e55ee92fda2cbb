// frame_rate.h - mg-capture's frame rates as exact fractions, and the
// sound samples that belong to a frame.
//
//   FrameRate r;
//   parse_frame_rate("29.97", &r, &error);     // 30000/1001, as video tools read it
//   frame_rate_text(r);                        // "30000/1001"; "60" for 60/1
//   sample_of_frame(7283, r, 48000);           // first sample of frame 7283
#pragma once

#include <cstdint>
#include <string>

#include "runtime/fixed_step.h"

constexpr int64_t kFrameRateLow = 1;     // frames a second, inclusive
constexpr int64_t kFrameRateHigh = 1000;
constexpr int kFrameRateDecimals = 6;    // the most digits after the point

// A whole number ("25"), a decimal ("12.5") or a fraction ("24000/1001"),
// from 1 to 1000 frames a second. A decimal with two or more digits after
// the point that is a rate N x 1000 / 1001 rounded to those digits means
// that rate: 23.976, 29.97, 59.94, 119.88. The fraction comes out reduced.
bool parse_frame_rate(const char* text, FrameRate* rate, std::string* error);
std::string frame_rate_text(FrameRate rate);
double frame_rate_value(FrameRate rate);

// The first sample of frame n at `frequency` samples a second:
// floor(n x den x frequency / num), exact.
int64_t sample_of_frame(int64_t frame, FrameRate rate, int frequency);
