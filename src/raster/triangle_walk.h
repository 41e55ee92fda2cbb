// triangle_walk.h - the edge walk shared by every triangle routine.
//
// walk_triangle sorts the three vertices by height, sets up the edges and
// per-pixel gradients in an edge record and hands each row to its Rows
// policy: the plain routines (triangle.cpp) call raster_state's span
// routine on raster_state.edges, the routines with their span inlined
// (triangle_spans.cpp) paint the row themselves from a record of their own.
//
//   RowsCallingTheSpanRoutine rows;
//   walk_triangle<ValueSet<TriangleValues{true, false, true}>>(raster_state.edges,
//                                                               raster_state.height,
//                                                               raster_state.width, rows, a, b, c);
//
// Rows are those whose centre line lies at or below a section's top y
// (rint(y + 0.5)), so triangles sharing an edge paint its rows once.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/sse2.h"
#include "raster/fixed.h"
#include "raster/paint_members.h"
#include "raster/raster_state.h"
#include "raster/screen_vertex.h"

namespace triangle_walk {

// The vertex field behind each interpolated value.
inline constexpr float screen_vertex::*kValueField[VALUE_COUNT] = {
    &screen_vertex::u, &screen_vertex::v, &screen_vertex::eu, &screen_vertex::ev,
    &screen_vertex::r, &screen_vertex::g, &screen_vertex::b,
};

// The values a routine interpolates, in the order of their numbers.
template <TriangleValues T>
struct ValueSet {
    static constexpr auto values = [] {
        std::array<int, T.texture * 2 + T.envmap * 2 + T.colour * 3> v{};
        size_t n = 0;
        if (T.texture) v[n++] = VALUE_U, v[n++] = VALUE_V;
        if (T.envmap) v[n++] = VALUE_EU, v[n++] = VALUE_EV;
        if (T.colour) v[n++] = VALUE_R, v[n++] = VALUE_G, v[n++] = VALUE_B;
        return v;
    }();
};

// rint(y + 0.5) for 0 <= y < 2^31, in the current rounding mode as
// nearbyint rounds; the callers have ruled out every other y.
inline double row_of(float y) {
#if MG_SSE2_X86
    return double(_mm_cvtsd_si64(_mm_set_sd(double(y) + 0.5)));
#else
    return std::nearbyint(double(y) + 0.5);
#endif
}

// First row and prestep of a section starting at y < height: the first
// row whose centre line is at or below y.
inline void section_start(float y, int32_t* first_row, float* prestep) {
    if (y >= 0) {
        const float ry = single(row_of(y));
        *prestep = single(double(ry) - y);
        *first_row = int32_t(ry);
    } else {
        *first_row = 0;
        *prestep = -y;
    }
}

// Exclusive end row of a section ending at y. Rows above the target count
// as no rows (the first row is never below 0).
inline int32_t section_end(float y, int height) {
    if (double(height) <= y) return height;
    if (!(y >= 0)) return 0;
    return int32_t(row_of(y));
}

// x and its step per row on the edge from -> to, r = 1 / (to.y - from.y).
inline void edge_x(const screen_vertex* from, const screen_vertex* to, float r, float prestep,
                   int32_t* x, int32_t* step) {
    const float s = single((double(to->x) - from->x) * r);
    *step = fixed_from_double(double(s) * 65536.0);
    *x = fixed_from_double(double(single(double(s) * prestep + from->x)) * 65536.0);
}

inline void start_right_edge(RasterEdges& e, const screen_vertex* from, const screen_vertex* to,
                             float prestep) {
    const float r = single(1.0 / (double(to->y) - from->y));
    edge_x(from, to, r, prestep, &e.right_x, &e.right_x_step);
}

#if MG_SSE2
#define MG_WALK_PAIRS 1
// ---- The same arithmetic two lanes at a time in SSE2 double registers:
// each lane goes through the IEEE operations of the one-lane code, in
// its order, and is rounded to single and to 16.16 as it is.

// A lane: a value's number, or kLaneW for w.
constexpr int kLaneW = VALUE_COUNT;

// A set's lanes: its values, then w, and w again to fill the last pair.
template <class Set>
constexpr int lane_of(int i) {
    return i < int(Set::values.size()) ? Set::values[i] : kLaneW;
}
template <class Set>
constexpr int kPairCount = (int(Set::values.size()) + 2) / 2;

template <int A, int B>
inline __m128d pair_of(const screen_vertex* v) {
    if constexpr (B != kLaneW && B == A + 1) {  // neighbouring fields
        const auto* two = reinterpret_cast<const __m64*>(&(v->*kValueField[A]));
        return _mm_cvtps_pd(_mm_loadl_pi(_mm_setzero_ps(), two));
    } else {
        auto field = [v](int lane) { return lane == kLaneW ? &v->w : &(v->*kValueField[lane]); };
        return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(field(A)), _mm_load_ss(field(B))));
    }
}

// Stores lane L of a pair of singles: w as it is, a value as 16.16 (fixed)
// unless the values go to lanes only (!Words).
template <int L, bool Words>
inline void store_lane(__m128 single_pair, __m128i fixed_pair, float* w, int32_t* fixed) {
    if constexpr (L == kLaneW)
        *w = _mm_cvtss_f32(single_pair);
    else if constexpr (Words)
        *fixed = _mm_cvtsi128_si32(fixed_pair);
}

// Returns the pair as 16.16 (w's lane holds no value).
template <int A, int B, bool Words>
inline __m128i store_pair(__m128 singles, float* w, int32_t* fixed) {
    const __m128i fixed_pair = sse2_cvtpd_epi32(_mm_cvtps_pd(singles));
    store_lane<A, Words>(singles, fixed_pair, w, fixed + (A == kLaneW ? 0 : A));
    if constexpr (B != A && (Words || B == kLaneW))
        store_lane<B, Words>(_mm_shuffle_ps(singles, singles, 1), _mm_shuffle_epi32(fixed_pair, 1), w,
                             fixed + (B == kLaneW ? 0 : B));
    return fixed_pair;
}

// The 16.16 values in two registers, u, v, eu, ev and b, g, r, 0, as the
// one-lane spans step them; lanes of values a set lacks are 0.
struct ValueLanes {
    __m128i maps, colours;
};

// An edge record whose per-pixel steps and left-edge values are kept in
// lanes, built from the pairs while they are in registers; its dqdx,
// left_q and left_q_step are not set.
struct LaneEdges : RasterEdges {
    ValueLanes dq, left, left_step;
};

template <class Set>
constexpr int pair_holding(int q) {
    for (size_t i = 0; i < Set::values.size(); ++i)
        if (Set::values[i] == q) return int(i) / 2;
    return -1;
}

// The lanes from a set's 16.16 pairs: (u, v), (eu, ev), (r, g), (b, w).
template <class Set>
inline ValueLanes lanes_of(const __m128i* fixed) {
    constexpr int maps_low = pair_holding<Set>(VALUE_U), maps_high = pair_holding<Set>(VALUE_EU);
    constexpr int rg = pair_holding<Set>(VALUE_R), bw = pair_holding<Set>(VALUE_B);
    const __m128i zero = _mm_setzero_si128();
    ValueLanes lanes{_mm_unpacklo_epi64(maps_low < 0 ? zero : fixed[maps_low < 0 ? 0 : maps_low],
                                        maps_high < 0 ? zero : fixed[maps_high < 0 ? 0 : maps_high]),
                     zero};
    if constexpr (rg >= 0) {
        static_assert(bw == rg + 1 && Set::values[2 * rg] == VALUE_R);
        const __m128i pair = fixed[rg];
        const __m128i bg = _mm_unpacklo_epi32(fixed[bw], _mm_srli_epi64(pair, 32));
        lanes.colours = _mm_unpacklo_epi64(bg, _mm_srli_epi64(_mm_slli_epi64(pair, 32), 32));
    }
    return lanes;
}

template <int A, int B, bool Words>
inline __m128i gradient_pair(RasterEdges& e, const screen_vertex* top, const screen_vertex* mid,
                             const screen_vertex* bottom, __m128d t, __m128d inv) {
    const __m128d pt = pair_of<A, B>(top), pm = pair_of<A, B>(mid), pb = pair_of<A, B>(bottom);
    const __m128d g = _mm_mul_pd(_mm_add_pd(_mm_sub_pd(pt, pm), _mm_mul_pd(_mm_sub_pd(pb, pt), t)), inv);
    return store_pair<A, B, Words>(_mm_cvtpd_ps(g), &e.dwdx, e.dqdx);
}

struct LeftEdgePair {
    __m128i step, start;  // 16.16
};

template <int A, int B, bool Words>
inline LeftEdgePair left_edge_pair(RasterEdges& e, const screen_vertex* from, const screen_vertex* to,
                                   __m128d r, __m128d prestep) {
    const __m128d pf = pair_of<A, B>(from), pt = pair_of<A, B>(to);
    const __m128 step = _mm_cvtpd_ps(_mm_mul_pd(_mm_sub_pd(pt, pf), r));
    const __m128i fixed_step = store_pair<A, B, Words>(step, &e.left_w_step, e.left_q_step);
    const __m128 start = _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(step), prestep), pf));
    return {fixed_step, store_pair<A, B, Words>(start, &e.left_w, e.left_q)};
}

template <class Set, class Edges, size_t... P>
inline void gradient_pairs(Edges& e, const screen_vertex* top, const screen_vertex* mid,
                           const screen_vertex* bottom, float t, float inv, std::index_sequence<P...>) {
    const __m128d t2 = _mm_set1_pd(t), inv2 = _mm_set1_pd(inv);
    constexpr bool words = !std::is_same_v<Edges, LaneEdges>;
    const __m128i fixed[] = {gradient_pair<lane_of<Set>(2 * P), lane_of<Set>(2 * P + 1), words>(
        e, top, mid, bottom, t2, inv2)...};
    if constexpr (!words) e.dq = lanes_of<Set>(fixed);
}

template <class Set, class Edges, size_t... P>
inline void left_edge_pairs(Edges& e, const screen_vertex* from, const screen_vertex* to,
                            float r, float prestep, std::index_sequence<P...>) {
    const __m128d r2 = _mm_set1_pd(r), prestep2 = _mm_set1_pd(prestep);
    constexpr bool words = !std::is_same_v<Edges, LaneEdges>;
    const LeftEdgePair pairs[] = {left_edge_pair<lane_of<Set>(2 * P), lane_of<Set>(2 * P + 1), words>(
        e, from, to, r2, prestep2)...};
    if constexpr (!words) {
        const __m128i steps[] = {pairs[P].step...}, starts[] = {pairs[P].start...};
        e.left_step = lanes_of<Set>(steps);
        e.left = lanes_of<Set>(starts);
    }
}
#else
#define MG_WALK_PAIRS 0
#endif

// Pairs: the values and w two at a time (MG_WALK_PAIRS only).
// The left edge's values; x is set.
template <class Set, bool Pairs, class Edges>
inline void start_left_values(Edges& e, const screen_vertex* from, const screen_vertex* to, float r,
                              float prestep) {
#if MG_WALK_PAIRS
    if constexpr (Pairs) {
        left_edge_pairs<Set>(e, from, to, r, prestep, std::make_index_sequence<kPairCount<Set>>{});
        return;
    }
#endif
    e.left_w_step = single((double(to->w) - from->w) * r);
    e.left_w = single(double(e.left_w_step) * prestep + from->w);
    for (int q : Set::values) {
        const float from_q = from->*kValueField[q];
        const float step = single((double(to->*kValueField[q]) - from_q) * r);
        e.left_q_step[q] = fixed_from_double(step);
        e.left_q[q] = fixed_from_double(single(double(step) * prestep + from_q));
    }
}

template <class Set, bool Pairs, class Edges>
inline void start_left_edge(Edges& e, const screen_vertex* from, const screen_vertex* to,
                            float prestep) {
    const float r = single(1.0 / (double(to->y) - from->y));
    edge_x(from, to, r, prestep, &e.left_x, &e.left_x_step);
    start_left_values<Set, Pairs>(e, from, to, r, prestep);
}

// Both edges from top, to left_to and right_to; as start_left_edge and
// start_right_edge one after the other.
template <class Set, bool Pairs, class Edges>
inline void start_both_edges(Edges& e, const screen_vertex* top, const screen_vertex* left_to,
                             const screen_vertex* right_to, float prestep) {
#if MG_WALK_PAIRS
    if constexpr (Pairs) {
        // Left in the low lane, right in the high one.
        const __m128d from_y = _mm_set1_pd(top->y), from_x = _mm_set1_pd(top->x);
        const __m128d to_y = _mm_setr_pd(left_to->y, right_to->y);
        const __m128d to_x = _mm_setr_pd(left_to->x, right_to->x);
        const __m128d r = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_div_pd(_mm_set1_pd(1.0), _mm_sub_pd(to_y, from_y))));
        const __m128d s = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_mul_pd(_mm_sub_pd(to_x, from_x), r)));
        const __m128d scale = _mm_set1_pd(65536.0);
        const __m128i steps = sse2_cvtpd_epi32(_mm_mul_pd(s, scale));
        const __m128d x = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(s, _mm_set1_pd(prestep)), from_x)));
        const __m128i xs = sse2_cvtpd_epi32(_mm_mul_pd(x, scale));
        e.left_x_step = _mm_cvtsi128_si32(steps);
        e.right_x_step = _mm_cvtsi128_si32(_mm_shuffle_epi32(steps, 1));
        e.left_x = _mm_cvtsi128_si32(xs);
        e.right_x = _mm_cvtsi128_si32(_mm_shuffle_epi32(xs, 1));
        start_left_values<Set, Pairs>(e, top, left_to, float(_mm_cvtsd_f64(r)), prestep);
        return;
    }
#endif
    start_left_edge<Set, Pairs>(e, top, left_to, prestep);
    start_right_edge(e, top, right_to, prestep);
}

template <class Set, class Rows>
[[gnu::always_inline]] inline void walk_rows(RasterEdges& e, int width, Rows& rows) {
    for (; e.row < e.end_row; ++e.row) {
        rows(e);
        e.row_offset += width;
        e.left_x = fixed_add(e.left_x, e.left_x_step);
        e.right_x = fixed_add(e.right_x, e.right_x_step);
        for (int q : Set::values) e.left_q[q] = fixed_add(e.left_q[q], e.left_q_step[q]);
        e.left_w = single(double(e.left_w) + e.left_w_step);
    }
}

// A Rows policy paints one row of e when called, and walk_rows steps the
// edges; or it walks the section's rows itself (walk(e)), leaving e as
// walk_rows leaves it.
template <class Set, class Edges, class Rows>
[[gnu::always_inline]] inline void walk_section(Edges& e, int width, Rows& rows) {
    if constexpr (requires { rows.walk(e); })
        rows.walk(e);
    else
        walk_rows<Set>(e, width, rows);
}

// The rows of a section. The offset is first row * width rather than the
// rows table: a section that starts just above the target's bottom has
// its first row at the height, where the table has no entry (it then has
// no rows).
struct SectionRows {
    int32_t first = 0, end = 0;
    float prestep = 0;
};

inline void start_section(RasterEdges& e, int section, const SectionRows& s, int width) {
    e.section = section;
    e.row = s.first;
    e.end_row = s.end;
    e.row_offset = s.first * width;
}

// Nothing outside rows 0 to height - 1 is painted. A triangle with no row
// in either section returns before any arithmetic: no row, no span.
template <class Set, bool Pairs = false, class Edges, class Rows>
inline void walk_triangle(Edges& e, int height, int width, Rows& rows,
                          const screen_vertex* a, const screen_vertex* b, const screen_vertex* c) {
    // Of vertices with equal y the one passed earlier stays higher.
    const screen_vertex* top = a;
    const screen_vertex* mid = b;
    const screen_vertex* bottom = c;
    if (b->y < a->y) std::swap(top, mid);
    if (c->y < top->y) {
        bottom = mid;
        mid = top;
        top = c;
    } else if (c->y < mid->y) {
        bottom = mid;
        mid = c;
    }
    if (bottom->y < 0) return;
    if (double(height) <= top->y) return;

    SectionRows upper, lower;
    section_start(top->y, &upper.first, &upper.prestep);
    upper.end = section_end(mid->y, height);
    const bool has_lower = !(double(height) <= mid->y);
    if (has_lower) {
        section_start(mid->y, &lower.first, &lower.prestep);
        lower.end = section_end(bottom->y, height);
    }
    const bool upper_rows = upper.first < upper.end;
    const bool lower_rows = has_lower && lower.first < lower.end;
    if (!upper_rows && !lower_rows) return;
    // A policy's per-triangle constants are loaded only for triangles
    // that paint.
    if constexpr (requires { rows.start(); }) rows.start();

    // inv: 1 / the signed width at mid's height (long edge x minus mid.x).
    const float t = single((double(mid->y) - top->y) / (double(bottom->y) - top->y));
    const float inv =
        single(1.0 / ((double(bottom->x) - top->x) * t + (double(top->x) - mid->x)));
#if MG_WALK_PAIRS
    if constexpr (Pairs)
        gradient_pairs<Set>(e, top, mid, bottom, t, inv, std::make_index_sequence<kPairCount<Set>>{});
    else
#endif
    {
        e.dwdx = single(((double(top->w) - mid->w) + (double(bottom->w) - top->w) * t) * inv);
        for (int q : Set::values) {
            const auto field = kValueField[q];
            e.dqdx[q] = fixed_from_double(single(
                ((double(top->*field) - mid->*field) + (double(bottom->*field) - top->*field) * t) *
                inv));
        }
    }

    // Upper section. inv < 0: the long edge top -> bottom is on the left.
    // Without rows of its own it only starts the long edge, which the
    // lower section continues. Lower section: the short edge is replaced.
    // One loop over both keeps one copy of the row loop.
    const bool long_edge_left = inv < 0;
    for (int section = 0; section < 2; ++section) {
        if (section == 0) {
            start_section(e, 0, upper, width);
            const screen_vertex* left_to = long_edge_left ? bottom : mid;
            const screen_vertex* right_to = long_edge_left ? mid : bottom;
            if (!upper_rows) {
                // Only the long edge, which waits for the lower section as it is.
                if (long_edge_left)
                    start_left_edge<Set, Pairs>(e, top, left_to, upper.prestep);
                else
                    start_right_edge(e, top, right_to, upper.prestep);
                continue;
            }
            start_both_edges<Set, Pairs>(e, top, left_to, right_to, upper.prestep);
        } else {
            if (!lower_rows) return;
            start_section(e, 1, lower, width);
            if (long_edge_left)
                start_right_edge(e, mid, bottom, lower.prestep);
            else
                start_left_edge<Set, Pairs>(e, mid, bottom, lower.prestep);
        }
        walk_section<Set>(e, width, rows);
    }
}

}  // namespace triangle_walk
