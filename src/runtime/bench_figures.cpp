/*
 * Sums frame times for the run and for each section, times a plain frame copy, and writes the
 * results as one JSON object. Times are added frame by frame as differences of one steady clock.
 * Means are divided out only at printing, where g_timeline sets how many sections are listed.
 */
#include "runtime/bench_figures.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "display/canvas.h"

double bench_now_us() {
    using namespace std::chrono;
    return duration<double, std::micro>(steady_clock::now().time_since_epoch()).count();
}

void bench_add(BenchFigures* figures, double p, double us) {
    figures->frames += 1;
    figures->total_us += us;
    const int section = section_of(p);
    // The run's totals already include this frame, so section counts can add up to less.
    if (section < 0 || section >= kMaxShowSections) return;
    SectionFigures& s = figures->sections[section];
    s.frames += 1;
    s.total_us += us;
    s.max_us = std::max(s.max_us, us);
}

double bench_copy_us(const Canvas* frame) {
    // Allocated and zero-filled before the clock starts, so neither is timed.
    std::vector<uint32_t> copy(size_t(frame->size));
    const int reps = 2000;
    static volatile uint32_t sink = 0;  // a copy that is read cannot be left out
    const double t0 = bench_now_us();
    for (int i = 0; i < reps; ++i) {
        std::memcpy(copy.data(), frame->pixels, copy.size() * sizeof(uint32_t));
        // Needs a non-empty frame; with 64000 pixels, i = 9 reads word 71271 % 64000 = 7271.
        sink = sink + copy[(size_t(i) * 7919) % copy.size()];
    }
    return (bench_now_us() - t0) / reps;
}

void bench_print_json(FILE* out, const BenchFigures& f, double fps, const char* frame_rate, double copy_us,
                      double loading_s) {
    std::fprintf(out,
                 "{\"frames\": %lld, \"fps\": %.10g, \"frame_rate\": \"%s\", \"mean_frame_us\": %.2f, "
                 "\"copy_us\": %.3f, \"loading_s\": %.4f, \"sections\": [",
                 static_cast<long long>(f.frames), fps, frame_rate, f.frames ? f.total_us / f.frames : 0.0,
                 copy_us, loading_s);
    for (int s = 0; s < g_timeline.section_count; ++s) {
        const SectionFigures& x = f.sections[s];
        // A section without frames prints a mean of 0.00 instead of dividing by zero.
        std::fprintf(out, "%s{\"index\": %d, \"frames\": %lld, \"mean_frame_us\": %.2f, \"max_frame_us\": %.2f}",
                     s ? ", " : "", s, static_cast<long long>(x.frames), x.frames ? x.total_us / x.frames : 0.0,
                     x.max_us);
    }
    std::fprintf(out, "]}\n");
}
