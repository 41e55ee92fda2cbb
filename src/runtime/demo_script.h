// demo_script.h - the show at start-up: display, music, loading screen,
// then the show's table built (runtime/show.h), then clock and music
// together.
//
//   setup_demo();                 // the live show (the shell calls it)
//
//   setup_offline_show();         // an offline run: no screen, no sound;
//                                 // the caller drives the clock
//                                 // (runtime/fixed_step.h)
//
// The table (runtime/default_show.cpp) names the module, the loading
// picture, the sections and every instance with its files, parameters,
// target and window.
#pragma once

#include "effects/picture_effect.h"
#include "runtime/show.h"
#include "timeline/timeline.h"

constexpr double kShowSeconds = 243.0;

// The picture shown while the rest loads; never dispatched.
extern PictureEffect loading_picture;

// The frame buffer as the show's first frame finds it: black with the
// loading picture copied in. The intro never clears it, so the wave blends
// over the loading picture; every run from the start begins here
// (fixed_step_begin calls it), live or offline.
void show_start_frame(Canvas* frame_buffer);

// The show without screen or sound, built as the live set-up builds it: a
// frame buffer of the settings' size, the loading picture read (a damaged
// one ends the program as it does live), build_show, the dispatch list and
// the start frame.
void setup_offline_show();

// The demo script: builds the show at start-up (the shell calls it).
void setup_demo();
