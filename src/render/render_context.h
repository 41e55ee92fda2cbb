// render_context.h - the values every scene frame shares with the object
// pipeline.
//
// One process-wide record. The scene effect sets the near plane and focal
// lengths when it chooses the frame's camera, advances the frame stamp by
// 4 before the objects are drawn and points the sorted list at its scene's
// array; the object pipeline reads them and appends to the sorted list.
//
//   render_context.stamp += 4;
//   draw_object(object, frame, scene->camera, scene->omnis);
//
// Scenes run one after another, so one record serves them all.
#pragma once

#include <cstdint>

#include "raster/screen_vertex.h"

struct face;

struct RenderContext {
    float near = 0;
    float inv_near = 0;
    float focal_x = 0;
    float focal_y = 0;
    int32_t stamp = 0;  // multiple of 4; a vertex with a lower stamp is stale
    face** sorted_start = nullptr;
    face** sorted_end = nullptr;  // next free place of the scene's sorted list
    // New corners made by the near-plane clipper; the triangle routine is
    // done with them before the next clipped face.
    screen_vertex clip_scratch[4] = {};
};

extern RenderContext render_context;
