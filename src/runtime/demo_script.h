// demo_script.h - the show at start-up: display, music, loading screen,
// then the show's table built (runtime/show.h), then clock and music
// together.
//
//   setup_demo();                 // the live show (the shell calls it)
//
//   display_init_offscreen(320, 240);     // an offline run: no screen,
//   build_show(g_display.frame_buffer);   // no sound; the caller drives
//   build_dispatch_list(&g_timeline);     // the clock (runtime/fixed_step.h)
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

// The demo script: builds the show at start-up (the shell calls it).
void setup_demo();
