// raster_state.h - the one process-wide record of the rasterizer.
//
// bind_target() makes a canvas and its depth buffer the drawing target (at
// scene set-up); use_material() loads a material's routines, pictures and
// tables (before its faces are painted); the material's triangle routine
// then fills the edge part and calls the span routine once per row.
//
//   bind_target(DepthView{words, 320, 240}, &frame_buffer);
//   use_material(&material);
//   material.triangle_routine(&a, &b, &c);
//
// The depth buffer belongs to its owner (the scene effect); the rasterizer
// only sees its words: one per target pixel, the bit pattern of a float
// compared as a signed integer, strictly greater wins.
#pragma once

#include <cstdint>

#include "raster/paint.h"

struct Canvas;

// The rasterizer's view of a depth buffer.
struct DepthView {
    int32_t* words = nullptr;  // width * height, indexed like the target's pixels
    int width = 0;
    int height = 0;
};

// The interpolated 16.16 values, as indices of the edge arrays.
enum RasterValue : int {
    VALUE_U,
    VALUE_V,
    VALUE_EU,
    VALUE_EV,
    VALUE_R,
    VALUE_G,
    VALUE_B,
    VALUE_COUNT
};

// What a triangle routine prepares for its span routine. Only the left edge
// carries values other than x; a span's values are those of its left end
// plus whole pixel steps.
struct RasterEdges {
    float dwdx = 0;                      // per pixel (single)
    int32_t dqdx[VALUE_COUNT] = {};      // per pixel, 16.16
    int32_t left_x = 0, left_x_step = 0; // 16.16, step per row
    float left_w = 0, left_w_step = 0;   // single
    int32_t left_q[VALUE_COUNT] = {};    // 16.16 on the left edge
    int32_t left_q_step[VALUE_COUNT] = {};
    int32_t right_x = 0, right_x_step = 0;
    int32_t row_offset = 0;              // pixels to the current row
    int32_t row = 0, end_row = 0;        // current row, first row past the section
    int32_t section = 0;                 // 0 upper (top to mid), 1 lower
};

struct RasterState {
    // Target part (bind_target).
    int32_t* depth = nullptr;
    float depth_bias = 0;                // added to w before every depth test
    int width = 0, height = 0;
    const int* rows = nullptr;           // rows[y] = y * width
    uint32_t* write_pixels = nullptr;    // the canvas's bits
    const uint32_t* read_pixels = nullptr;  // the canvas's bytes
    float centre_x = 0, centre_y = 0;    // projection centre
    const MaterialPaint* current_material = nullptr;
    uint8_t add_clamp_table[512] = {};   // min(i, 255)
    uint8_t diff_clamp_table[512] = {};  // max(i - 255, 0)

    // Material part (use_material).
    uint32_t paint_flags = 0;
    TriangleRoutine triangle_routine = nullptr;
    SpanRoutine span_routine = nullptr;
    TriangleRoutine triangle_painter = nullptr;  // paints as the two above do
    const uint32_t* texture_pixels = nullptr;
    int texture_column_mask = 0, texture_row_mask = 0, texture_shift = 0;
    const uint32_t* envmap_pixels = nullptr;
    int envmap_shift = 0;
    uint32_t envmap_last = 0;            // index of the map's last pixel
    const uint8_t* level_table = nullptr;   // the material's trasparency_table
    const uint8_t* alpha_table = nullptr;
    uint32_t flat_colour = 0;            // what span_flat paints; not set by use_material

    // Edge part (the triangle routines).
    RasterEdges edges;
};

extern RasterState raster_state;

// Makes canvas the drawing target and zbuffer its depth buffer; resets
// depth_bias and current_material and fills the clamp tables. Both must
// have the same size.
void bind_target(const DepthView& zbuffer, Canvas* canvas);

// Loads the routines and flags of material, and its texture, environment
// map and tables as far as its paint_flags name them; the rest stays.
void use_material(const MaterialPaint* material);
