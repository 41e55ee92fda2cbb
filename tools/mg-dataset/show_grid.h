// show_grid.h - the show's clock as the data set sees it: the music's bar
// grid and the scene frame that plays at a second of the show.
//
//   const double t = bar_start(36);              // seconds into the show
//   const int f = bar_frame(5, 2200, 40);        // frame of a 2200-frame
//                                                // scene 5 at bar 40
//
// The music lays its bars on this grid (music.cpp) and the scenes cut
// their cameras on it (scenes.cpp), so cuts fall on bar lines.
#pragma once

// 27 rows of 9 ticks at tempo 250: a row lasts 0.09 s, a bar 2.43 s.
constexpr int kBarRows = 27;
constexpr int kSpeed = 9;
constexpr int kTempo = 250;
constexpr double kRowSeconds = kSpeed * 2.5 / kTempo;
constexpr int kBars = 101;

// Rows of a bar: all 27 but two, which move section 5 onto the grid.
int bar_rows(int bar);
// Second of the show at which a bar begins (bar kBars: the song's end).
double bar_start(int bar);

// Seconds of the show at which a section begins and ends.
double section_start_seconds(int section);
double section_end_seconds(int section);

// The whole frame of a scene of `frames` frames, played over its section,
// nearest to a second of the show (the scene effect's own mapping).
int scene_frame_at(int section, int frames, double seconds);
inline int bar_frame(int section, int frames, int bar) { return scene_frame_at(section, frames, bar_start(bar)); }
