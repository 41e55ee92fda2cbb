// golden_run.h - the golden frames: the whole show drawn by the fixed-step
// clock, with a hash of the picture at fixed frames of every section and
// at the cuts where the show is easiest to break. The native test and the
// browser build run this same sequence and compare with one table.
//
//   display_init_offscreen(320, 240);
//   build_show(g_display.frame_buffer);
//   build_dispatch_list(&g_timeline);
//   std::vector<GoldenFrame> frames = golden_run();
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/canvas.h"

constexpr int kGoldenFps = 20;
constexpr int kGoldenCheckpointEvery = 100;  // frames: every 5 s of the show

struct GoldenFrame {
    std::string name;
    double p = 0.0;
    uint64_t hash = 0;
};

// FNV-1a over the colour bytes of every pixel: what a viewer sees.
uint64_t golden_frame_hash(const Canvas* c);
// "%016llx".
std::string golden_hex(uint64_t hash);

// The fixed-step frames at kGoldenFps, with the edge positions drawn in
// between where they fall (the effects that step per drawn frame see
// them too). Kept: every kGoldenCheckpointEvery-th frame, each edge
// position and the last frame, in the order drawn.
std::vector<GoldenFrame> golden_run();
