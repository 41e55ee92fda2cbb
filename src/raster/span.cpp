/*
 * Defines one argument-free function per row of MG_SPAN_MEMBERS, each passing the current edges in
 * raster_state to paint_row with its formula and depth rule fixed as template arguments.
 */
#include "raster/span.h"

#include "raster/raster_state.h"
#include "raster/span_frame.h"
#include "raster/span_paths.h"

// paint_row tests this at run time; false sends members with a four-pixel form through the plain
// one-pixel loop.
bool span_four_pixel_paths = true;

namespace {

using namespace span_frame;

// The current row of raster_state.edges.
template <class F, bool WritesDepth, bool QuadPath = kHasQuadPath<F>>
void paint_span() {
    const RasterState& rs = raster_state;
    const RasterEdges& e = rs.edges;
    paint_row<F, WritesDepth, QuadPath>(span_target(rs), e.dwdx, e.dqdx, e.left_x, e.right_x,
                                        e.left_w, e.left_q, e.row_offset);
}

template <SpanRecipe R>
void paint_member() {
    paint_span<typename Member<R>::Formula, Member<R>::writes_depth>();
}

}  // namespace

// Every member, each its row's stages.
#define MG_DEFINE_SPAN(name, ...) \
    void name() { paint_member<MG_SPAN_RECIPE(__VA_ARGS__)>(); }
MG_SPAN_MEMBERS(MG_DEFINE_SPAN)
#undef MG_DEFINE_SPAN

// span_tex without the four-pixel path.
void span_tex_plain() { paint_span<FormulaOf<kTexelAsItIs>, true, false>(); }
