// framing.h - where the 4:3 picture lies in a written frame, and the
// frame made from it: enlarged by a whole factor (pixel-sharp) or
// resampled with a Lanczos filter of three lobes (smooth), centred, with
// black bars around it.
//
//   FrameLayout layout;
//   layout_for_size(320, 240, 1920, 1080, ScaleFilter::sharp, &layout, &error);
//   // factor 4: the picture is 1280 x 960 at (320, 60)
//   FrameScaler scaler;
//   frame_scaler_init(&scaler, 320, 240, layout);
//   const Canvas* out = frame_scaler_fill(&scaler, frame_buffer);
//   frame_scaler_release(&scaler);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/canvas.h"

enum class ScaleFilter { sharp, smooth };

struct FrameLayout {
    int width = 320, height = 240;  // the written frame
    int x = 0, y = 0;               // the picture's top left corner in it
    int w = 320, h = 240;           // the picture's size in it
    int factor = 1;                 // the whole factor when sharp, 0 when smooth
};

constexpr int kFrameSideLow = 16;     // the smallest --size side
constexpr int kFrameSideHigh = 8192;  // the largest --size side

// The picture k times larger, filling the frame.
FrameLayout layout_for_scale(int source_w, int source_h, int k);
// Sharp: the largest whole factor that fits (false when none does);
// smooth: as large as fits with its shape kept (the full height of a
// wide frame). Centred either way.
bool layout_for_size(int source_w, int source_h, int width, int height, ScaleFilter filter,
                     FrameLayout* layout, std::string* error);

struct FrameScaler {
    FrameLayout layout;
    int source_w = 0, source_h = 0;
    Canvas canvas{};  // the written frame; owned unless the layout is the source itself
    // Smooth: for every output column and row, `taps` source indices and
    // their weights (sum 1 << 14); the columns pass keeps the source rows
    // resampled across, four 16-bit channels a pixel in 1/64 steps.
    int x_taps = 0, y_taps = 0;
    std::vector<int32_t> x_index, y_index;
    std::vector<int16_t> x_weight, y_weight;
    std::vector<int16_t> across;
    bool plain = false;  // the plain path where SSE2 is at hand (same bytes; for tests)
};

void frame_scaler_init(FrameScaler* s, int source_w, int source_h, const FrameLayout& layout);
// The source itself when the layout is 1:1 without bars, else the frame
// in s->canvas (the bars are drawn once, by init).
const Canvas* frame_scaler_fill(FrameScaler* s, const Canvas* source);
void frame_scaler_release(FrameScaler* s);
