// module_timing.h - where the bars and rows of a tracker module fall in
// time, from the module's own tempo and speed (libopenmpt plays it through
// in its head).
//
//   ModuleTiming* timing = nullptr;
//   ReadResult r = open_module_timing("&glimmer.mo3", &timing);
//   double at = 0;
//   if (r.ok && module_seconds_at(timing, 19, 0, &at)) ...   // bar 19, row 0
//   close_module_timing(timing);
//
// A bar is one place of the module's order list (its pattern), counted
// from 0, as tracker users count them; rows count from 0 within it. Row
// `module_bar_rows(bar)` is the end of the bar, the start of the next one
// (after the last bar: the end of the song). A bar the song never plays
// (a pattern break jumps over it) and anything past the end has no time.
//
// A file that cannot be read, or that libopenmpt cannot play, is refused:
// the message names the file. The page has no module decoder of its own:
// there the times are read from the module's structure
// (platform/module_song.h, through platform/web/module_timing.cpp).
#pragma once

#include "platform/message.h"

struct ModuleTiming;

ReadResult open_module_timing(const char* file_name, ModuleTiming** timing);
void close_module_timing(ModuleTiming* timing);  // null: nothing

int module_bar_count(const ModuleTiming* timing);
int module_bar_rows(const ModuleTiming* timing, int bar);  // 0 outside the order list
double module_length_seconds(const ModuleTiming* timing);
// False, *seconds untouched, when the place has no time.
bool module_seconds_at(const ModuleTiming* timing, int bar, int row, double* seconds);
// The bar and row playing at a time of the song (the last row started at
// or before it); false, nothing written, outside the song.
bool module_place_at(const ModuleTiming* timing, double seconds, int* bar, int* row);
