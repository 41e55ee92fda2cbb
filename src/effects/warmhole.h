// warmhole.h - flight through a winding textured tunnel.
//
// init() casts one ray per target pixel into a bent tube and keeps, per
// pixel, the texture column (angle around the tube) and row (depth) where
// the ray meets the wall. Each frame only scrolls the texture through that
// map by two offsets that move by a fixed step per drawn frame. With a
// trail, every colour channel keeps part of the previous frame.
//
//   WarmholeEffect tunnel;
//   tunnel.load_texture("tun.jpg");      // width and height powers of two
//   tunnel.set_target(&frame);
//   tunnel.set_window(0.19, 0.25);
//   tunnel.set_trail(1, 2, 3);           // red, green, blue; 0 to 8 each
//   tunnel.set_speed(-2, -1);
//   tunnel.init();                       // the ray marching, on all cores
//   tunnel.do_frame(p);                  // every frame; p is not used
//
// Any target size works: an odd width gets its extra column at the right.
#pragma once

#include <cstdint>

#include "display/image.h"
#include "effects/packed.h"
#include "timeline/demo_effect.h"
#include "timeline/effect_kind.h"

class WarmholeEffect : public DemoEffect {
public:
    Image texture;                 // owned
    uint32_t* texels = nullptr;    // texture.data
    uint8_t* map = nullptr;        // 2 bytes per target pixel: column, row; owned
    int speed_u = 1, speed_v = 1;
    int offset_u = 1, offset_v = 1;
    int trail_r = 0, trail_g = 0, trail_b = 0;
    int trail_mask_r = 0, trail_mask_g = 0, trail_mask_b = 0;
    int trail = 0;
    TrailWeights trail_weights_packed{};  // lane weights of the blend

    // Loads a 32-bit picture whose sides are powers of two; a file that
    // cannot be opened gives "warmhole error: texture not found" after a
    // line naming it. The
    // checked form keeps the old texture on a failure; the other ends the
    // program with the message.
    ReadResult load_texture_checked(const char* file_name);
    void load_texture(const char* file_name);
    // Strengths 0 to 8; others end the program with a message.
    void set_trail(int red, int green, int blue);
    void set_speed(int du, int dv);

    void init() override;
    void do_frame(double p) override;
};

// The tube: axis position and squared wall radius at depth z.
double tunnel_axis_x(double z);
double tunnel_axis_y(double z);
double tunnel_wall(double z);

// Casts the ray of one pixel of a width x height target (rows from the
// top, columns from the left) and returns its map entry: low byte the
// texture column, high byte the texture row.
uint16_t tunnel_ray(int width, int height, int column, int row);

// Fills map (2 * width * height bytes) for a width x height target using
// `threads` threads (0: every core). Every thread count gives the same map.
void build_tunnel_map(int width, int height, int threads, uint8_t* map);

// Kind "warmhole": parameters "trail" and "speed", one file (the texture);
// its state is the two offsets.
extern const EffectKind kWarmholeKind;
