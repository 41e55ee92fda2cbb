// fade_flash.h - full-surface darkening and brightening on the timeline.
//
// FadeEffect darkens its target linearly to black over its window;
// FlashEffect brightens it in a pulse that peaks near white at the middle
// of its window, or by the level it is given. Both work on the first 2 * (size / 2) pixels.
#pragma once

#include <cstdint>

#include "timeline/demo_effect.h"
#include "timeline/effect_kind.h"

class FadeEffect : public DemoEffect {
public:
    void do_frame(double p) override;
};

class FlashEffect : public DemoEffect {
public:
    int level = -1;  // the byte added; -1: the pulse of its window
    void do_frame(double p) override;
};

// The byte subtracted from every byte at position p of [start, end].
uint8_t fade_level(double p, double start, double end);
// The byte added to blue, green and red at position p of [start, end].
uint8_t flash_level(double p, double start, double end);

// Kinds "fade" (no parameters) and "flash" (parameter "level", live): no
// files, no state.
extern const EffectKind kFadeKind;
extern const EffectKind kFlashKind;
