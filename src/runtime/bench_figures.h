// bench_figures.h - speed figures of a fixed-step run of the show: the
// mean frame time of the run and of each section, and the floor they are
// read against, a plain copy of the frame buffer measured in the same
// run. mg-capture --bench and the page's ?bench print the same JSON
// object, so the two builds can be set side by side.
//
//   BenchFigures f;
//   const double p = g_position;               // the frame's section
//   const double t0 = bench_now_us();
//   fixed_step_render(&show);
//   bench_add(&f, p, bench_now_us() - t0);
//   bench_print_json(stdout, f, 60.0, "60", bench_copy_us(frame), loading_s);
#pragma once

#include <cstdint>
#include <cstdio>

#include "timeline/timeline.h"

struct Canvas;

struct SectionFigures {
    int64_t frames = 0;
    double total_us = 0.0;
    double max_us = 0.0;
};

struct BenchFigures {
    int64_t frames = 0;
    double total_us = 0.0;
    SectionFigures sections[kMaxShowSections];  // the show's, in order
};

// A steady clock in microseconds.
double bench_now_us();

// One frame drawn at timeline position p in us microseconds.
void bench_add(BenchFigures* figures, double p, double us);

// Microseconds of one plain copy of the frame's pixels, the mean of many.
double bench_copy_us(const Canvas* frame);

// {"frames", "fps" (a number), "frame_rate" (as given: "60", "30000/1001"),
// "mean_frame_us", "copy_us", "loading_s", "sections": [{"index",
// "frames", "mean_frame_us", "max_frame_us"}...]} and a newline.
void bench_print_json(FILE* out, const BenchFigures& figures, double fps, const char* frame_rate, double copy_us,
                      double loading_s);
