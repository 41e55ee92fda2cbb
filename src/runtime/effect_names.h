// effect_names.h - the name of every instance of the show, as the script
// calls it, for tools and the player's overlay.
//
//   const char* name = show_effect_name(&scene3);        // "scene3"
//   for (int i = 0; i < kShowEffectNameCount; ++i) kShowEffectNames[i] ...
//
// Instances that are not in the table are named "?".
#pragma once

#include "timeline/demo_effect.h"

struct EffectName {
    const DemoEffect* effect;
    const char* name;
};

extern const EffectName kShowEffectNames[];
extern const int kShowEffectNameCount;

const char* show_effect_name(const DemoEffect* effect);
