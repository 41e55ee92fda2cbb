// show_times.h - the times of the show the music follows, read from the
// show's table: the flashes' peaks and the cuts between sections.
//
//   for (double s : show_flash_peaks()) ...   // seconds, in table order
//   for (const ShowCut& c : show_cuts()) ...  // every section's start but the first
#pragma once

#include <vector>

struct ShowCut {
    double seconds;  // where the section starts
    bool flashed;    // a flash's window holds the cut
};

// The middles of the flashes' windows, in seconds.
std::vector<double> show_flash_peaks();
std::vector<ShowCut> show_cuts();
