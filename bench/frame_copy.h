// frame_copy.h - the 320x240 frame and the plain copy of it that the
// effect benchmarks measure against in the same run.
//
//   Canvas f = make_frame();                 // grey 0x80
//   double ratio = ns_per_frame / copy_ns_per_frame();
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "display/canvas.h"

constexpr int kFrameWidth = 320, kFrameHeight = 240;

inline Canvas make_frame() {
    Canvas f;
    canvas_allocate(&f, kFrameWidth, kFrameHeight);
    canvas_clear(&f, 0x80);
    return f;
}

// One copy of the frame buffer, nanoseconds, measured once per run.
inline double copy_ns_per_frame() {
    static const double ns = [] {
        static Canvas from = make_frame(), to = make_frame();
        constexpr int kRounds = 2000;
        for (int i = 0; i < 100; ++i) std::memcpy(to.pixels, from.pixels, kFrameWidth * kFrameHeight * 4);
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) {
            std::memcpy(to.pixels, from.pixels, kFrameWidth * kFrameHeight * 4);
            benchmark::ClobberMemory();
        }
        const auto t1 = std::chrono::steady_clock::now();
        return std::chrono::duration<double, std::nano>(t1 - t0).count() / kRounds;
    }();
    return ns;
}
