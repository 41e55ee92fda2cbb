// sine_grid.h - a textured grid whose corners move by sums of sines.
//
// The grid covers the target and a margin around it (the largest
// amplitude), cells_x by cells_y cells, the picture mapped over it
// `repeat` times. Each frame every corner moves across by the sum of the
// across waves and down by the sum of the down waves; a wave's angle at
// corner (i, j) is along * i / cells_x + down * j / cells_y (turns) plus its
// speed times the window's share gone (turns), its offset amplitude * sin.
// The cells are drawn with the engine's textured triangle routine through
// the drawing wrappers, no depth buffer.
//
//   SineGridEffect grid;
//   grid.load_texture("tun.jpg");             // sides powers of two, 8 to 1024
//   grid.cells_x = 40; grid.cells_y = 30;
//   grid.waves_x[0] = {6, 0, 1.5f, 2};        // amplitude px, along, down, speed
//   grid.set_target(&frame);
//   grid.init();                              // corner and index arrays
//   grid.do_frame(p);
#pragma once

#include <cstdint>

#include "display/image.h"
#include "platform/message.h"
#include "raster/paint.h"
#include "raster/screen_vertex.h"
#include "timeline/demo_effect.h"
#include "timeline/effect_kind.h"

constexpr int kSineWaves = 3;  // per axis
constexpr int kSineGridMaxCells = 256;  // per axis

struct SineWave {
    float amplitude = 0;  // pixels
    float along = 0;      // turns over the grid's width
    float down = 0;       // turns over the grid's height
    float speed = 0;      // turns over the window
};

class SineGridEffect : public DemoEffect {
public:
    Image texture;  // owned
    int cells_x = 40, cells_y = 30;  // 1 to kSineGridMaxCells
    float repeat = 1;
    SineWave waves_x[kSineWaves];  // move corners across
    SineWave waves_y[kSineWaves];  // move corners down

    screen_vertex* corners = nullptr;  // (cells_x + 1) * (cells_y + 1), owned
    int32_t* indices = nullptr;        // 6 per cell, owned
    MaterialPaint material;

    // "grid error: texture not found: FILE" and the like; sides must be
    // powers of two. The checked form returns the failure.
    ReadResult load_texture_checked(const char* file_name);
    void load_texture(const char* file_name);
    void init() override;
    // init's refusals (no texture, cells outside 1 to 256) returned.
    ReadResult init_checked();
    void do_frame(double p) override;
    // The corners for p (do_frame draws them).
    void place_corners(double p);
};

// Kind "sinegrid": one file (the texture, which it hands out as its
// picture); parameters cells, repeat, across and down; no state between frames.
extern const EffectKind kSineGridKind;
