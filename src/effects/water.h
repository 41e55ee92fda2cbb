// water.h - a picture under a rippling water surface.
//
// Two 16-bit height fields the size of the target hold the surface at the
// last two frames. Each frame one random drop lands, one damped wave step
// moves the ripples on, and the target is drawn from the picture with each
// pixel looked up i places further along its rows and brightened by i, i
// being the local slope sum of the surface. Then the fields swap roles.
//
//   WaterEffect water;
//   water.load_texture("water.jpg");   // at least the target's pixels
//   water.set_target(&frame);
//   water.set_window(0.25, 0.33);
//   water.init();                      // both fields zero
//   water.do_frame(p);                 // every frame; p is not used
//
// The drops come from one process-wide generator shared by every
// instance (next_random; reset_random starts it again, for tests). Targets
// need at least 3 columns and 3 rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "timeline/demo_effect.h"
#include "timeline/effect_kind.h"

class WaterEffect : public DemoEffect {
public:
    uint16_t* heights_b = nullptr;  // this frame's field, drawn from; owned
    uint16_t* heights_a = nullptr;  // the previous frame's; drops land here; owned
    uint32_t* texels = nullptr;     // the picture's pixels, owned
    size_t texel_count = 0;         // pixels in texels; reads stop at the last

    // Loads a 32-bit picture and keeps its pixels; a file that cannot be
    // opened gives "water error: texture not found" after a line naming
    // it. The checked form
    // keeps the old pixels on a failure; the other ends the program with
    // the message.
    ReadResult load_texture_checked(const char* file_name);
    void load_texture(const char* file_name);

    // Targets below 3x3: "water error: target smaller than 3x3" (init ends
    // the program with it).
    ReadResult init_checked();
    void init() override;
    void do_frame(double p) override;
};

// The C library's generator: state = state * 214013 + 2531011, result
// (state >> 16) & 0x7FFF. The state starts at 1.
int next_random();
void reset_random(uint32_t state = 1);
// The generator's state (a player that replays the show keeps it).
uint32_t random_state();

// Sets the nine words of a drop centred at pixel `centre` of a field of
// `size` words and rows `width` words long. Words past the end of the
// field are left out.
void water_drop(uint16_t* heights, int width, int size, int centre);

// Kind "water": no parameters, one file (the picture); its state: both
// fields, which of them is which, and the generator shared by all waters.
extern const EffectKind kWaterKind;
