// demo_script.h - the show: its sections, effect instances and set-up.
//
// A window inside a section [a, b] is [lerp(a, b, f0), lerp(a, b, f1)].
#pragma once

#include "effects/fade_flash.h"
#include "effects/picture_effect.h"
#include "runtime/timeline.h"

constexpr double kShowSeconds = 243.0;

// Section bounds (the exact doubles the windows are computed from).
constexpr double kSection0Start = 0.0, kSection0End = 0.0399;
constexpr double kSection1Start = 0.0399, kSection1End = 0.18989;
constexpr double kSection2Start = 0.18989999999999999, kSection2End = 0.24989;
constexpr double kSection3Start = 0.24989999999999998, kSection3End = 0.32989;
constexpr double kSection4Start = 0.32989999999999997, kSection4End = 0.3618999;
constexpr double kSection5Start = 0.3619, kSection5End = 0.659899;
constexpr double kSection6Start = 0.6599, kSection6End = 0.68989;
constexpr double kSection7Start = 0.6899000000000001, kSection7End = 1.0;

constexpr int kFlashCount = 9;

extern PictureEffect loading_picture;
extern FadeEffect intro_fade;
extern FadeEffect scene3_fade;
extern FadeEffect final_fade;
extern FlashEffect flashes[kFlashCount];

double section_lerp(double a, double b, double f);

// Windows, targets and init of the three fades and nine flashes.
void build_fades_and_flashes(Canvas* frame_buffer);
// The dispatch list in its fixed order (of what exists so far).
void build_dispatch_list(Timeline* timeline);
