/*
 * Turns the show table's fractions of the whole show into seconds: each_flash() picks out the
 * flash entries and hands their windows to a callback, which either collects the midpoints or
 * tests a section's start against them.
 */
#include "show_times.h"

#include <cstring>

#include "runtime/show.h"

namespace {

template <class Visit>
void each_flash(const ShowTable& t, Visit visit) {
    for (int i = 0; i < t.entry_count; ++i) {
        if (std::strcmp(t.entries[i].kind, "flash") != 0) continue;
        double start = 0.0, end = 0.0;
        show_window(t, t.entries[i].window, &start, &end);
        visit(start, end);
    }
}

}  // namespace

std::vector<double> show_flash_peaks() {
    const ShowTable& t = default_show_table();
    std::vector<double> peaks;
    each_flash(t, [&](double start, double end) { peaks.push_back(0.5 * (start + end) * t.seconds); });
    return peaks;
}

std::vector<ShowCut> show_cuts() {
    const ShowTable& t = default_show_table();
    std::vector<ShowCut> cuts;
    for (int s = 1; s < t.section_count; ++s) {
        const double p = t.sections[s].start;
        bool flashed = false;
        // Both ends count, so a window from 0.20 to 0.24 holds a start at 0.24; one hit is enough.
        each_flash(t, [&](double start, double end) { flashed = flashed || (start <= p && p <= end); });
        cuts.push_back(ShowCut{p * t.seconds, flashed});
    }
    return cuts;
}
