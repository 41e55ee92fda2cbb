// zbuffer.h - the depth buffer that the scenes paint against.
//
// One 32-bit word per target pixel holding the bit pattern of a single
// (w + depth_bias); the span routines compare the words as signed integers,
// strictly greater wins, which orders non-negative singles correctly and
// puts the clear value -1.0 below all of them.
//
//   ZBuffer* z = new ZBuffer(320, 240);   // words not cleared
//   z->clear(-1.0f);
//   bind_target(zbuffer_view(z), &frame_buffer);
//
// The show makes one and hands it to every scene; nothing frees it.
#pragma once

#include <cstdint>

#include "raster/raster_state.h"

struct ZBuffer {
    int32_t* depth = nullptr;  // size words, row y at rows[y]
    int size = 0;              // width * height
    int width = 0;
    int height = 0;
    int* rows = nullptr;       // rows[y] = y * width

    // Sizes must be positive and width * height must fit an int.
    ZBuffer(int width, int height);
    ~ZBuffer();
    ZBuffer(const ZBuffer&) = delete;
    ZBuffer& operator=(const ZBuffer&) = delete;

    // Writes the 32 bits of value into every word.
    void clear(float value);
};

// The rasterizer's view of the buffer.
inline DepthView zbuffer_view(const ZBuffer* z) { return DepthView{z->depth, z->width, z->height}; }
