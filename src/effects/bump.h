// bump.h - a height picture lit by a light that moves over it.
//
// The height picture's brightness is the height; each pixel's normal is
// the difference of its neighbours' heights across and down (times the
// depth), found once at init. Every frame the light stands somewhere over
// the target (an orbit, or a path) and each pixel takes the light's level
// at (u, v) = 128 + its offset from the light minus its normal, held to
// 0..255: bright at the centre (128, 128), dark at distance 128 and beyond;
// flat ground right under the light gets the centre. The level is worked
// out per pixel (no big table: the SSE2 row does it in word lanes) and
// scales the light's colour. With a colour picture (multiplied by the
// light's colour once, at init) each channel is scaled by the level, else
// the light's colour is. All integer; the SSE2 row gives the bytes the
// plain one does.
//
//   BumpEffect bump;
//   bump.load_height("rock.jpg");            // JPG or PCX, any size (tiled)
//   bump.load_colour("rock.jpg");            // optional
//   bump.set_target(&frame);
//   bump.set_window(0.1, 0.2);
//   bump.init();                             // normals and the light's levels
//   bump.do_frame(p);                        // light at its place for p
#pragma once

#include <cstdint>

#include "display/image.h"
#include "math/bezier.h"
#include "platform/message.h"
#include "timeline/demo_effect.h"
#include "timeline/effect_kind.h"

// The light: its colour, the level's floor and its colour at each level.
struct BumpLight {
    uint32_t colour = 0;        // 0x00RRGGBB
    int floor = 0;              // ambient, 0..255
    uint32_t by_level[256] = {};  // about colour * level / 255 per channel, colour at 255
};

class BumpEffect : public DemoEffect {
public:
    Image height;                  // owned
    Image colour;                  // owned; empty: the light's colour is drawn
    int depth = 2;                 // normal = depth * height difference
    uint32_t light_colour = 0xFFF0D0;
    int light_ambient = 24;        // the light's level at its rim (0 to 255)
    // Orbit: centre and radii as shares of the target's size, turns over the window.
    float orbit_x = 0.5f, orbit_y = 0.5f, radius_x = 0.35f, radius_y = 0.3f, turns = 1.0f;
    const BezierPath* path = nullptr;  // set: the light follows it (x, y in pixels) at constant speed
    BezierPath own_path;               // the path the kind's "path" parameter makes

    int16_t* normal_x = nullptr;   // per target pixel, owned
    int16_t* normal_y = nullptr;
    BumpLight light;               // made at init
    uint32_t* lit_colour = nullptr;  // the colour picture times the light's colour, per target pixel, owned
    int light_x = 0, light_y = 0;  // where the last frame put the light

    // "bump error: height picture not found: FILE" and the like when a
    // loader fails: returned by the checked forms, the show's end otherwise.
    ReadResult load_height_checked(const char* file_name);
    ReadResult load_colour_checked(const char* file_name);
    void load_height(const char* file_name);
    void load_colour(const char* file_name);

    void init() override;
    // init's refusal ("bump error: no height picture") returned.
    ReadResult init_checked();
    void do_frame(double p) override;
    // The light's place at p: the path's point, or the orbit's.
    void place_light(double p, int* x, int* y) const;
};

// The level at (u, v), both 0..255: (1 - d^2 / 128^2)^2 in 8 bits, d the
// distance from (128, 128), never below light.floor.
int bump_level(const BumpLight& light, int u, int v);

// One row: out[x] for x in 0..count-1, u = base_u + x - nx[x] and
// v = base_v - ny[x], each held to 0..255; without colour out is
// light.by_level[level]; with colour (already times the light's colour)
// each byte is colour * (level + level / 128) >> 8. base_u,
// base_u + count and base_v must lie within -20000..20000.
void bump_row_plain(uint32_t* out, const int16_t* nx, const int16_t* ny, const uint32_t* colour,
                    const BumpLight& light, int count, int base_u, int base_v);
#if defined(__SSE2__)
void bump_row_sse2(uint32_t* out, const int16_t* nx, const int16_t* ny, const uint32_t* colour,
                   const BumpLight& light, int count, int base_u, int base_v);
#endif
void bump_row(uint32_t* out, const int16_t* nx, const int16_t* ny, const uint32_t* colour, const BumpLight& light,
              int count, int base_u, int base_v);

// Kind "bump": one or two files (height, colour); parameters depth,
// light, ambient, orbit, turns and path; no state between frames.
extern const EffectKind kBumpKind;

// The light of light_colour whose level falls from 255 at the centre to
// ambient at distance 128 and beyond.
void build_light(BumpLight* light, uint32_t light_colour, int ambient);
