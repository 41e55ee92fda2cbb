// triangle_spans.h - triangle routines that paint their rows themselves.
//
// For each span member there is one routine that walks a triangle like the
// triangle routine of the values the member reads and paints every row
// with that member inline: the member's constants are loaded once per
// triangle and no row is a call. It paints exactly what the pair paints
// through raster_state.span_routine. use_material() takes it for a
// material whose routines are such a pair.
//
//   TriangleRoutine paint = triangle_with_span(tri_tex_rgb, span_tex_ladd);
//   if (paint) paint(&a, &b, &c);   // as tri_tex_rgb with span_tex_ladd
#pragma once

#include "raster/paint.h"

// The routine for the pair, or null when triangle is not the routine of the
// values span reads (or either is not a member).
TriangleRoutine triangle_with_span(TriangleRoutine triangle, SpanRoutine span);
