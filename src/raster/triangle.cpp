/*
 * Defines the triangle routines as thin wrappers that fix their interpolated values at compile
 * time and share one walk over raster_state.
 */
#include "raster/triangle.h"

#include "raster/raster_state.h"
#include "raster/triangle_walk.h"

namespace {

using namespace triangle_walk;

// Each row goes to the current span routine, which reads raster_state.edges.
struct RowsCallingTheSpanRoutine {
    // Copied once per triangle, so changing raster_state.span_routine affects only later
    // triangles.
    SpanRoutine span;
    void operator()(const RasterEdges&) const { span(); }
};

template <class Set>
void walk_with_span_routine(const screen_vertex* a, const screen_vertex* b, const screen_vertex* c) {
    // The walk must fill this shared edge record, not a local one, because span() takes no
    // arguments.
    RasterState& rs = raster_state;
    RowsCallingTheSpanRoutine rows{rs.span_routine};
    walk_triangle<Set>(rs.edges, rs.height, rs.width, rows, a, b, c);
}

}  // namespace

#define MG_DEFINE_TRIANGLE(name, texture, envmap, colour)           \
    void name(screen_vertex* a, screen_vertex* b, screen_vertex* c) { \
        walk_with_span_routine<ValueSet<TriangleValues{texture, envmap, colour}>>(a, b, c); \
    }
MG_TRIANGLE_MEMBERS(MG_DEFINE_TRIANGLE)
#undef MG_DEFINE_TRIANGLE
