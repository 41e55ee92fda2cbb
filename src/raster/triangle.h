// triangle.h - the eight triangle routines.
//
// Each sorts its three projected vertices by height, sets up the two active
// edges and the per-pixel gradients in raster_state.edges and walks the
// rows from top to bottom (triangle_walk.h), calling
// raster_state.span_routine once per row. They differ only in the values
// they interpolate besides x and w, which are their rows in
// paint_members.h. The scenes paint through raster_state.triangle_painter,
// which for a member pair is the same walk with the span inline
// (triangle_spans.h).
//
//   use_material(&material);               // loads the span routine
//   tri_tex_rgb(&a.screen, &b.screen, &c.screen);
//
// Rows are those whose centre line lies at or below a section's top y
// (rint(y + 0.5)), so triangles sharing an edge paint its rows once.
// Nothing outside rows 0 to height - 1 is painted.
#pragma once

#include "raster/paint_members.h"

struct screen_vertex;

#define MG_DECLARE_TRIANGLE(name, ...) void name(screen_vertex* a, screen_vertex* b, screen_vertex* c);
MG_TRIANGLE_MEMBERS(MG_DECLARE_TRIANGLE)
#undef MG_DECLARE_TRIANGLE
