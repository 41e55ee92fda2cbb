#include "raster/triangle.h"

#include <array>
#include <cmath>
#include <utility>

#include "raster/fixed.h"
#include "raster/raster_state.h"
#include "raster/screen_vertex.h"

namespace {

// The vertex field behind each interpolated value.
constexpr float screen_vertex::*kValueField[VALUE_COUNT] = {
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

// First row and prestep of a section starting at y: the first row whose
// centre line is at or below y.
void section_start(float y, int32_t* first_row, float* prestep) {
    if (y >= 0) {
        const float ry = single(std::nearbyint(double(y) + 0.5));
        *prestep = single(double(ry) - y);
        *first_row = int32_t(ry);
    } else {
        *first_row = 0;
        *prestep = -y;
    }
}

// Exclusive end row of a section ending at y. Rows above the target count
// as no rows (the first row is never below 0).
int32_t section_end(float y, int height) {
    if (double(height) <= y) return height;
    if (!(y >= 0)) return 0;
    return int32_t(std::nearbyint(double(y) + 0.5));
}

// x and its step per row on the edge from -> to, r = 1 / (to.y - from.y).
void edge_x(const screen_vertex* from, const screen_vertex* to, float r, float prestep,
            int32_t* x, int32_t* step) {
    const float s = single((double(to->x) - from->x) * r);
    *step = fixed_from_double(double(s) * 65536.0);
    *x = fixed_from_double(double(single(double(s) * prestep + from->x)) * 65536.0);
}

void start_right_edge(RasterEdges& e, const screen_vertex* from, const screen_vertex* to,
                      float prestep) {
    const float r = single(1.0 / (double(to->y) - from->y));
    edge_x(from, to, r, prestep, &e.right_x, &e.right_x_step);
}

template <class Set>
void start_left_edge(RasterEdges& e, const screen_vertex* from, const screen_vertex* to,
                     float prestep) {
    const float r = single(1.0 / (double(to->y) - from->y));
    edge_x(from, to, r, prestep, &e.left_x, &e.left_x_step);
    e.left_w_step = single((double(to->w) - from->w) * r);
    e.left_w = single(double(e.left_w_step) * prestep + from->w);
    for (int q : Set::values) {
        const float from_q = from->*kValueField[q];
        const float step = single((double(to->*kValueField[q]) - from_q) * r);
        e.left_q_step[q] = fixed_from_double(step);
        e.left_q[q] = fixed_from_double(single(double(step) * prestep + from_q));
    }
}

template <class Set>
void walk_rows(RasterState& rs) {
    RasterEdges& e = rs.edges;
    for (; e.row < e.end_row; ++e.row) {
        rs.span_routine();
        e.row_offset += rs.width;
        e.left_x = fixed_add(e.left_x, e.left_x_step);
        e.right_x = fixed_add(e.right_x, e.right_x_step);
        for (int q : Set::values) e.left_q[q] = fixed_add(e.left_q[q], e.left_q_step[q]);
        e.left_w = single(double(e.left_w) + e.left_w_step);
    }
}

// Sets up the section from `from` down to `to`: rows, row offset. The
// offset is first row * width rather than the rows table: a section that
// starts just above the target's bottom has its first row at the height,
// where the table has no entry (it then has no rows).
void start_section(RasterState& rs, int section, float from_y, float to_y, float* prestep) {
    RasterEdges& e = rs.edges;
    e.section = section;
    section_start(from_y, &e.row, prestep);
    e.end_row = section_end(to_y, rs.height);
    e.row_offset = e.row * rs.width;
}

template <class Set>
void walk_triangle(const screen_vertex* a, const screen_vertex* b, const screen_vertex* c) {
    RasterState& rs = raster_state;
    RasterEdges& e = rs.edges;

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

    // inv: 1 / the signed width at mid's height (long edge x minus mid.x).
    const float t = single((double(mid->y) - top->y) / (double(bottom->y) - top->y));
    const float inv =
        single(1.0 / ((double(bottom->x) - top->x) * t + (double(top->x) - mid->x)));
    e.dwdx = single(((double(top->w) - mid->w) + (double(bottom->w) - top->w) * t) * inv);
    for (int q : Set::values) {
        const auto field = kValueField[q];
        e.dqdx[q] = fixed_from_double(single(
            ((double(top->*field) - mid->*field) + (double(bottom->*field) - top->*field) * t) *
            inv));
    }
    if (double(rs.height) <= top->y) return;

    // Upper section. inv < 0: the long edge top -> bottom is on the left.
    const bool long_edge_left = inv < 0;
    float prestep;
    start_section(rs, 0, top->y, mid->y, &prestep);
    start_left_edge<Set>(e, top, long_edge_left ? bottom : mid, prestep);
    start_right_edge(e, top, long_edge_left ? mid : bottom, prestep);
    walk_rows<Set>(rs);

    // Lower section: the short edge is replaced, the long one continues.
    if (double(rs.height) <= mid->y) return;
    start_section(rs, 1, mid->y, bottom->y, &prestep);
    if (long_edge_left)
        start_right_edge(e, mid, bottom, prestep);
    else
        start_left_edge<Set>(e, mid, bottom, prestep);
    walk_rows<Set>(rs);
}

}  // namespace

#define MG_DEFINE_TRIANGLE(name, texture, envmap, colour)           \
    void name(screen_vertex* a, screen_vertex* b, screen_vertex* c) { \
        walk_triangle<ValueSet<TriangleValues{texture, envmap, colour}>>(a, b, c); \
    }
MG_TRIANGLE_MEMBERS(MG_DEFINE_TRIANGLE)
#undef MG_DEFINE_TRIANGLE
