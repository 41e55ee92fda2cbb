// effect_times.h - the time each dispatch entry of the show takes, for
// mg-capture --bench: every entry's operation is wrapped once so that its
// calls are counted and timed.
//
//   effect_times_install(&g_timeline);                 // after the list is built
//   ... frames ...
//   effect_times_print(stdout, frames);                 // one line per entry
#pragma once

#include <cstdint>
#include <cstdio>

#include "timeline/timeline.h"


// Wraps every entry; the show's names label them (unnamed: "entry N").
void effect_times_install(Timeline* timeline);
// Entries that ran, with calls, mean and total per frame of the run.
void effect_times_print(FILE* out, int64_t frames);
