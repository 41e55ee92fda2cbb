// demo_script.h - the show: its sections, effect instances and set-up.
//
// The timeline is cut into eight sections; a window inside a section
// [a, b] is [lerp(a, b, f0), lerp(a, b, f1)], computed in double, so moving
// a section moves everything in it. Fractions outside [0, 1] reach past the
// section (the flashes straddle the cuts).
//
//   setup_demo();                 // the live show: display, music, loading
//                                 // screen, build_show, clock and music
//
//   setup_offline_show();         // an offline run: no screen, no sound;
//                                 // the caller drives the clock
//                                 // (runtime/fixed_step.h)
//
// Every instance is a global object; build_show() gives each its files,
// parameters, target and window in the fixed order of the script. A file
// the show cannot do without ends the program with its message; a
// picture of a picture layer that cannot be opened only leaves that layer
// out (one line on standard error names it).
#pragma once

#include "effects/fade_flash.h"
#include "effects/picture_effect.h"
#include "effects/qwave2d.h"
#include "effects/scene_effect.h"
#include "effects/warmhole.h"
#include "effects/water.h"
#include "timeline/sections.h"
#include "timeline/timeline.h"

constexpr double kShowSeconds = 243.0;

// The section a position belongs to: the last one that starts at or before
// it, so the gap after a section counts as part of it.
int section_of(double p);

constexpr int kFeaturePictureCount = 2;
constexpr int kScene1StripCount = 8;
constexpr int kScene3StripCount = 4;
constexpr int kFlashCount = 9;
constexpr int kSceneCount = 7;

// A scene's set-up (SceneEffect::setup_checked) whose failures (no camera,
// a hierarchy that loops) carry a line naming the scene and its file
// before their own text: "SCENA2 (SCENA2.Q3D):".
ReadResult setup_scene_checked(SceneEffect* scene, const char* name, int create_depth_buffer);

// The music module, passed to the music layer exactly so.
constexpr const char* kModuleFile = "&glimmer.mo3";
// The picture shown while the show loads; the first frames draw over it.
constexpr const char* kLoadingPicture = "LOADING.JPG";

extern PictureEffect loading_picture;
extern QWave2DEffect logo_wave;
extern PictureEffect feature_pictures[kFeaturePictureCount];
extern FadeEffect intro_fade;
extern WarmholeEffect texture_tunnel;
extern SceneEffect scene1, scene2, scene3, scene4, scene5, scene6, scene7;
extern PictureEffect scene1_strips[kScene1StripCount];
extern WarmholeEffect tunnel;
extern WaterEffect water_screen;
extern PictureEffect water_overlay;
extern PictureEffect scene3_strips[kScene3StripCount];
extern PictureEffect title_picture;
extern FadeEffect scene3_fade;
extern WaterEffect texture_water;
extern PictureEffect texture_blend;
extern FadeEffect final_fade;
extern FlashEffect flashes[kFlashCount];

// scene1 .. scene7 by number - 1.
SceneEffect* show_scene(int index);

double section_lerp(double a, double b, double f);
// [lerp(a, b, f0), lerp(a, b, f1)] of section s, through set_window.
void set_section_window(DemoEffect* effect, int section, double f0, double f1);

// Loads, configures and initialises every instance for the frame buffer
// (the script after the loading screen, up to the flashes' set-up).
void build_show(Canvas* frame_buffer);
// The dispatch list in its fixed order, which is also the layering order.
void build_dispatch_list(Timeline* timeline);
// The one special dispatch entry: the picture blended whole at (0, 0).
void dispatch_blit_blend(DemoEffect* effect, double p);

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
