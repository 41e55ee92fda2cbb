#include "raster/triangle_spans.h"

#include <array>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "raster/raster_state.h"
#include "raster/routine_names.h"
#include "raster/span_frame.h"
#include "raster/triangle_walk.h"

namespace {

constexpr int triangle_member_of(TriangleValues values) {
    for (int i = 0; i < kTriangleRoutineCount; ++i) {
        const TriangleValues& t = kTriangleMembers[i].values;
        if (t.texture == values.texture && t.envmap == values.envmap && t.colour == values.colour)
            return i;
    }
    return -1;
}

// The rows of member M, painted inline. With the four-pixel paths on and
// a formula that has them, the left edge's values step in lanes.
template <class M, class Set>
struct InlineRows {
    span_frame::SpanTarget target;  // set by start()
    void start() { target = span_frame::span_target(raster_state); }
    void operator()(const RasterEdges& e) const {
        span_frame::paint_row<typename M::Formula, M::writes_depth>(
            target, e.dwdx, e.dqdx, e.left_x, e.right_x, e.left_w, e.left_q, e.row_offset);
    }
    template <class Edges>
    void walk(Edges& e) {
#if MG_SSE2
        if constexpr (std::is_same_v<Edges, triangle_walk::LaneEdges>) {
            using F = typename M::Formula;
            const auto lanes = [](const triangle_walk::ValueLanes& l) {
                return span_frame::LaneValues{l.maps, l.colours};
            };
            span_frame::LaneValues left = lanes(e.left);
            if (span_four_pixel_paths) {
                span_frame::walk_lane_rows<F, M::writes_depth>(target, e, lanes(e.dq),
                                                               lanes(e.left_step), left);
            } else {
                // The record's words from the lanes, and back after the rows.
                span_frame::store_lane_values<F>(lanes(e.dq), e.dqdx);
                span_frame::store_lane_values<F>(lanes(e.left_step), e.left_q_step);
                span_frame::store_lane_values<F>(left, e.left_q);
                triangle_walk::walk_rows<Set>(e, target.width, *this);
                left = span_frame::lane_values<F>(e.left_q);
            }
            e.left = {left.maps, left.colours};
            return;
        }
#endif
        triangle_walk::walk_rows<Set>(e, target.width, *this);
    }
};

// Span member I on the rows of its triangle routine. The edge record is
// the routine's own, so that it can stay in registers.
template <int I>
void walk_with_span(screen_vertex* a, screen_vertex* b, screen_vertex* c) {
    constexpr SpanRecipe recipe = kSpanMembers[I].recipe;
    using Member = span_frame::Member<recipe>;
    using Set = triangle_walk::ValueSet<triangle_values_for(recipe)>;
    const RasterState& rs = raster_state;
    InlineRows<Member, Set> rows;
    // Left unset: the walk writes every field it reads before reading it
    // (an aggregate's storage starts its lifetime without a constructor).
    // With lanes where the rows step in them.
#if MG_WALK_PAIRS
    using Edges = std::conditional_t<span_frame::kHasQuadPath<typename Member::Formula>,
                                     triangle_walk::LaneEdges, RasterEdges>;
#else
    using Edges = RasterEdges;
#endif
    alignas(Edges) std::byte storage[sizeof(Edges)];
    Edges& edges = *std::launder(reinterpret_cast<Edges*>(storage));
    // The set-up two values at a time where SSE2 is: same operations, same results.
    triangle_walk::walk_triangle<Set, MG_WALK_PAIRS != 0>(edges, rs.height, rs.width, rows, a, b, c);
}

template <size_t... I>
constexpr std::array<TriangleRoutine, sizeof...(I)> routines(std::index_sequence<I...>) {
    return {walk_with_span<int(I)>...};
}

// In the order of kSpanMembers.
constexpr auto kWalkWithSpan = routines(std::make_index_sequence<kSpanRoutineCount>{});

// Every member reads values some triangle routine interpolates.
constexpr bool every_member_has_its_triangle() {
    for (const SpanMember& m : kSpanMembers)
        if (triangle_member_of(triangle_values_for(m.recipe)) < 0) return false;
    return true;
}
static_assert(every_member_has_its_triangle());

}  // namespace

TriangleRoutine triangle_with_span(TriangleRoutine triangle, SpanRoutine span) {
    for (int i = 0; i < kSpanRoutineCount; ++i)
        if (kSpanMembers[i].routine == span) {
            const int t = triangle_member_of(triangle_values_for(kSpanMembers[i].recipe));
            return kTriangleMembers[t].routine == triangle ? kWalkWithSpan[i] : nullptr;
        }
    return nullptr;
}
