// show_grid.cpp - bar lines and scene frames.
#include "show_grid.h"

#include <cmath>

#include "runtime/show.h"

int bar_rows(int bar) {
    // Section 5 starts 36.19 bars in: bar 35 is five rows longer (a fill)
    // so that bar 36 begins with it, bar 65 five shorter to get back.
    if (bar == 35) return kBarRows + 5;
    if (bar == 65) return kBarRows - 5;
    return kBarRows;
}

double bar_start(int bar) {
    double t = 0;
    for (int b = 0; b < bar; ++b) t += bar_rows(b) * kRowSeconds;
    return t;
}

double section_start_seconds(int section) {
    const ShowTable& t = default_show_table();
    return t.sections[section].start * t.seconds;
}
double section_end_seconds(int section) {
    const ShowTable& t = default_show_table();
    return t.sections[section].end * t.seconds;
}

int scene_frame_at(int section, int frames, double seconds) {
    const double a = section_start_seconds(section), b = section_end_seconds(section);
    const double u = (seconds - a) / (b - a);
    return static_cast<int>(std::floor(u * (frames - 1) + 0.5));
}
