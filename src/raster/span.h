// span.h - the 68 span routines.
//
// A span routine paints the current row of the triangle being walked: the
// columns from the rounded-up left x to the rounded-up right x (exclusive),
// clipped to the target, each depth-tested (w + depth_bias as a float's bit
// pattern, signed, strictly greater wins) and, where it passes, painted by
// the routine's own formula. Everything comes from raster_state; a span
// keeps nothing between calls. The triangle routine of the active material
// calls it:
//
//   raster_state.span_routine = span_tex_t50_ladd;   // normally use_material
//   tri_tex_rgb(&a, &b, &c);
//
// Names: span_, the surface (flat, rgb, tex, env, or texenv and the maps
// mix), the level part (t50, tlev), the light part (ladd, lsub, l50, l3ds).
// span_tex_glow adds the texel to the destination and never writes depth
// (sprites). Every member's parts are its row in paint_members.h.
//
// span_tex paints four pixels at a time with SSE2 where it can;
// span_tex_plain is the same member one pixel at a time, for comparison.
#pragma once

#include "raster/paint_members.h"

#define MG_DECLARE_SPAN(name, ...) void name();
MG_SPAN_MEMBERS(MG_DECLARE_SPAN)
#undef MG_DECLARE_SPAN

void span_tex_plain();
