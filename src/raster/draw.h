// draw.h - drawing triangles, quads, strips and meshes with a material's
// paint routines into any canvas, without a scene.
//
//   draw_bind(&canvas, nullptr);          // no depth: later draws cover earlier ones
//   draw_bind(&canvas, &depth_view);      // or test and write a depth buffer
//   draw_material(&material);             // select_paint() has set its routines
//   draw_triangle(a, b, c);
//   draw_quad(a, b, c, d);                // a b c d around the quad
//   draw_strip(vertices, count);          // triangles (i, i+1, i+2)
//   draw_mesh(vertices, vertex_count, indices, triangle_count);
//   draw_done();                          // the target bound before draw_bind again
//
// The vertices are projected already (pixel x and y, w = 1 / z, mapping
// and light values as the triangle routines read them). Without a depth
// buffer the wrappers keep one of their own (allocated when a bigger target
// is bound, never per frame) and give each triangle a depth above every
// earlier one, so the order of the calls is the order of the layers; the
// vertices' w is then not used. Corners outside the target are clipped by
// the routines; mesh triangles whose indices lie outside the vertices are
// skipped.
#pragma once

#include <cstdint>

#include "raster/raster_state.h"
#include "raster/screen_vertex.h"

struct Canvas;
struct MaterialPaint;

// Binds canvas and depth (null: none). A depth view must have the
// canvas's size, else the program ends with the message of bind_target.
void draw_bind(Canvas* canvas, const DepthView* depth);

// Binds back the target (and depth bias) that was bound before the first
// draw_bind since the last draw_done, so that a scene that bound its
// target at set-up paints there again; its next use_material is not skipped.
void draw_done();

// Makes material current; its routines must be set (select_paint).
void draw_material(const MaterialPaint* material);

void draw_triangle(const screen_vertex& a, const screen_vertex& b, const screen_vertex& c);
void draw_quad(const screen_vertex& a, const screen_vertex& b, const screen_vertex& c,
               const screen_vertex& d);
void draw_strip(const screen_vertex* vertices, int count);
// Three indices per triangle.
void draw_mesh(const screen_vertex* vertices, int vertex_count, const int32_t* indices,
               int triangle_count);
