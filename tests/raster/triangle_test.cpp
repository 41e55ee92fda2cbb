/*
 * Checks the rows, columns, colours and depths that the triangle routines produce on small
 * targets. A triangle routine takes three vertices, prepares raster_state.edges row by row and
 * calls raster_state.span_routine, so a test either installs a real span routine and reads the
 * target back, or installs a recording one and inspects the edges. Both ways go through the global
 * raster_state, so target, texture and colour must be set up before painting. Expected rows follow
 * from rint(y + 0.5) with ties to even, which gives both the first row of a section and the row
 * just past its end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "raster/fixed.h"
#include "raster/raster_state.h"
#include "raster/span.h"
#include "raster/triangle.h"
#include "raster_support.h"
#include "scene/material.h"

namespace {

// A span routine that records what the triangle routine prepared.
struct SpanCall {
    int row, row_offset, section;
    int32_t left_x, right_x;
    float left_w;
    int32_t left_q[VALUE_COUNT];
};
std::vector<SpanCall> g_calls;

// A span routine has no parameters and finds its input in raster_state.edges. The same structure
// serves the next row too, so the fields are copied out here.
void record_span() {
    const RasterEdges& e = raster_state.edges;
    SpanCall c{e.row, e.row_offset, e.section, e.left_x, e.right_x, e.left_w, {}};
    std::copy(e.left_q, e.left_q + VALUE_COUNT, c.left_q);
    g_calls.push_back(c);
}

// Returns one entry per call of the span routine, in calling order. The vertices come by value, so
// the routine works on copies. record_span stays installed afterwards, so a later painting must
// set its own span routine.
std::vector<SpanCall> record(TriangleRoutine tri, screen_vertex a, screen_vertex b, screen_vertex c) {
    g_calls.clear();
    raster_state.span_routine = record_span;
    tri(&a, &b, &c);
    return g_calls;
}

void paint(TriangleRoutine tri, SpanRoutine span, screen_vertex a, screen_vertex b, screen_vertex c) {
    raster_state.span_routine = span;
    tri(&a, &b, &c);
}

// Columns of row y whose pixel differs from `background`.
std::vector<int> painted_columns(TestTarget& t, int y, uint32_t background) {
    std::vector<int> cols;
    for (int x = 0; x < t.width; ++x)
        if (t.pixel(x, y) != background) cols.push_back(x);
    return cols;
}

std::vector<int> painted_rows(TestTarget& t, uint32_t background) {
    std::vector<int> rows;
    for (int y = 0; y < t.height; ++y)
        if (!painted_columns(t, y, background).empty()) rows.push_back(y);
    return rows;
}

std::vector<int> range(int first, int last) {
    std::vector<int> v;
    for (int i = first; i <= last; ++i) v.push_back(i);
    return v;
}

// Paints with span_tex_glow from a 1x1 texel of 1 per channel: every
// pixel counts how often it was painted (glow never writes depth).
struct CoverageCounter {
    TestPicture texel{1, 1, [](int) { return 0x00010101u; }};
    // With both masks and the shift at zero, any texture coordinate leads to the one texel.
    // raster_state keeps a pointer into this object's picture, so the counter has to outlive its
    // paint calls.
    CoverageCounter() {
        raster_state.texture_pixels = texel.texels();
        raster_state.texture_column_mask = 0;
        raster_state.texture_row_mask = 0;
        raster_state.texture_shift = 0;
    }
    void paint(screen_vertex a, screen_vertex b, screen_vertex c) {
        ::paint(tri_tex, span_tex_glow, a, b, c);
    }
};

const screen_vertex kA = vertex(2.3f, 1.2f), kB = vertex(12.7f, 4.6f), kC = vertex(5.5f, 10.4f);

}  // namespace

TEST(Triangle, WorkedFlatTriangleRowsAndColumns) {
    TestTarget target(16, 12);
    raster_state.flat_colour = 0xA5123456;
    paint(tri_flat, span_flat, kA, kB, kC);
    // The first row is rint(1.2 + 0.5) = 2. Row 10 still lies above the bottom at 10.4, but there
    // the edges are at x = 5.36 and 5.997 with no whole column between them, so row 9 is the last
    // one painted.
    EXPECT_EQ(painted_rows(target, 0), range(2, 9));
    // Row 2 runs from x = 2.58 to 4.75 and row 5 from 3.62 to 12.20; the painted columns are the
    // whole numbers in between.
    EXPECT_EQ(painted_columns(target, 2, 0), range(3, 4));
    EXPECT_EQ(painted_columns(target, 5, 0), range(4, 12));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            if (target.pixel(x, y) == 0) {
                EXPECT_EQ(target.depth_at(x, y), float_bits(-1.0f));
                continue;
            }
            EXPECT_EQ(target.pixel(x, y), 0xA5123456u);  // fourth byte included
            EXPECT_EQ(target.depth_at(x, y), float_bits(1.0f));
        }
    EXPECT_TRUE(target.guards_intact());
    // raster_state outlives the test, so the colour is put back for the tests that follow.
    raster_state.flat_colour = 0;
}

TEST(Triangle, WorkedRgbTriangleColours) {
    TestTarget target(16, 12);
    screen_vertex a = kA, b = kB, c = kC;
    a.r = 200 * 65536.0f;
    b.g = 200 * 65536.0f;
    c.b = 200 * 65536.0f;
    paint(tri_rgb, span_rgb, a, b, c);
    // The first pixel of a span takes the left edge's values as they are. On row 2 that edge has
    // gone 0.8 of 9.2 from a to c, so red is 200 * 8.4 / 9.2 = 182 and blue 200 * 0.8 / 9.2 = 17,
    // both cut to whole numbers, with no green yet.
    EXPECT_EQ(target.pixel(3, 2), rgb(182, 0, 17));
    // Row 5 starts at column 4 with red 117.4 and loses 13.7 per column, which leaves 62 at column
    // 8, four steps on.
    EXPECT_EQ(target.pixel(8, 5), rgb(62, 86, 50));
    EXPECT_EQ(target.pixel(12, 5), rgb(7, 173, 18));
    EXPECT_EQ(painted_rows(target, 0), range(2, 9));
}

TEST(Triangle, AnyVertexOrderPaintsTheSamePixels) {
    // Every value interpolated, three different y.
    std::array<screen_vertex, 3> v = {kA, kB, kC};
    const float values[3][7] = {{0, 0, 3, 1, 200, 10, 0},
                                {7.5f, 2, 1, 6, 0, 120, 30},
                                {3, 7.25f, 6, 6, 90, 0, 253}};
    for (int i = 0; i < 3; ++i) {
        v[i].w = 0.25f + 0.1f * i;
        // Walks the seven floats that follow one another from u in screen_vertex, so the columns
        // of values depend on that layout.
        float* f = &v[i].u;
        for (int k = 0; k < 7; ++k) f[k] = values[i][k] * 65536.0f;
    }
    TestPicture tex(8, 8, [](int i) { return uint32_t(i * 0x030507); });
    TestPicture env(8, 8, [](int i) { return uint32_t(i * 0x0B0301); });
    Material m;
    m.paint_flags = PAINT_TEXTURE | PAINT_ENVMAP | PAINT_LIT;
    m.texture = &tex.image;
    m.envmap = &env.image;
    m.triangle_routine = tri_texenv_rgb;
    m.span_routine = span_texenv_add_l3ds;

    TestTarget reference(16, 12);
    use_material(&m);
    paint(tri_texenv_rgb, span_texenv_add_l3ds, v[0], v[1], v[2]);
    // next_permutation returns false on coming round to the sorted order, so the loop runs the
    // five other orders; the sorted one is the reference.
    std::array<int, 3> order = {0, 1, 2};
    while (std::next_permutation(order.begin(), order.end())) {
        TestTarget target(16, 12);
        use_material(&m);
        paint(tri_texenv_rgb, span_texenv_add_l3ds, v[order[0]], v[order[1]], v[order[2]]);
        EXPECT_TRUE(std::equal(target.pixels(), target.pixels() + 16 * 12, reference.pixels()))
            << order[0] << order[1] << order[2];
        EXPECT_TRUE(std::equal(target.depth(), target.depth() + 16 * 12, reference.depth()));
    }
}

// Rows start at rint(y + 0.5): 3.0 gives rint(3.5) = 4, 2.0 gives rint(2.5) = 2 and 1.2 gives
// rint(1.7) = 2. The middle vertex starts the lower section by the same rule, so 7.0 gives 8 and
// 6.0 gives 6.
TEST(Triangle, SectionsStartOnTheFirstRowAtOrBelowTheirTop) {
    TestTarget target(16, 12);
    struct Case {
        float top_y, mid_y;
        int first_row, lower_first_row;
    } cases[] = {
        {3.0f, 6.0f, 4, 6},   // odd integral: the next row
        {2.0f, 7.0f, 2, 8},   // even integral: that row
        {1.2f, 4.5f, 2, 5},   // otherwise the ceiling
        {0.5f, 5.5f, 1, 6},
    };
    for (const Case& c : cases) {
        const auto calls =
            record(tri_flat, vertex(4, c.top_y), vertex(12, c.mid_y), vertex(1, 10.7f));
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front().row, c.first_row) << c.top_y;
        EXPECT_EQ(calls.front().row_offset, c.first_row * 16);
        const auto lower = std::find_if(calls.begin(), calls.end(),
                                        [](const SpanCall& s) { return s.section == 1; });
        ASSERT_NE(lower, calls.end());
        EXPECT_EQ(lower->row, c.lower_first_row) << c.mid_y;
        EXPECT_EQ(calls.back().row, 10);  // rint(11.2) exclusive
        // Rows rise by one across the change of section too, so none is skipped or handed over
        // twice.
        for (size_t i = 1; i < calls.size(); ++i) EXPECT_EQ(calls[i].row, calls[i - 1].row + 1);
    }
}

TEST(Triangle, SharedEdgesArePaintedOnce) {
    TestTarget target(16, 12);
    CoverageCounter counter;
    // Two triangles sharing the line y = 3: row 3 belongs to the upper one.
    counter.paint(vertex(7, 0.5f), vertex(1, 3), vertex(14, 3));
    for (int x = 0; x < 16; ++x) EXPECT_EQ(target.pixel(x, 4), 0u);
    const std::vector<int> row3 = painted_columns(target, 3, 0);
    EXPECT_FALSE(row3.empty());
    counter.paint(vertex(1, 3), vertex(14, 3), vertex(7, 7.5f));
    EXPECT_EQ(painted_columns(target, 3, 0), row3);
    EXPECT_FALSE(painted_columns(target, 4, 0).empty());

    // A quad split along a diagonal, and a fan of triangles around a point.
    target.fill_pixels(0);
    const screen_vertex p[4] = {vertex(0.3f, 0.7f), vertex(13.6f, 1.9f), vertex(12.8f, 10.9f),
                                vertex(0.9f, 8.4f)};
    counter.paint(p[0], p[1], p[2]);
    counter.paint(p[2], p[3], p[0]);
    const screen_vertex centre = vertex(6.5f, 5.5f);
    TestTarget fan(16, 12);
    CoverageCounter fan_counter;
    for (int i = 0; i < 4; ++i) fan_counter.paint(p[i], p[(i + 1) % 4], centre);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            // A pixel painted twice would hold 0x00020202 and one left out 0. So this bound
            // catches overlap, and the comparison with the fan catches gaps that the two ways of
            // splitting do not share.
            EXPECT_LE(target.pixel(x, y), 0x00010101u) << x << "," << y;
            EXPECT_LE(fan.pixel(x, y), 0x00010101u) << x << "," << y;
            EXPECT_EQ(target.pixel(x, y), fan.pixel(x, y)) << x << "," << y;
        }
    EXPECT_EQ(target.pixel(6, 5), 0x00010101u);
}

TEST(Triangle, NegativeTopStartsAtRowZeroWithValuesAdvanced) {
    TestTarget target(16, 12);
    // Long edge on the left from (2, -5) to (12, 15): half a pixel per row,
    // u grows by one texel per row, w by 0.01.
    screen_vertex top = vertex(2, -5, 0.5f), mid = vertex(20, 5, 0.5f),
                  bottom = vertex(12, 15, 0.7f);
    bottom.u = 20 * 65536.0f;
    mid.u = 10 * 65536.0f;
    const auto calls = record(tri_tex, top, mid, bottom);
    ASSERT_FALSE(calls.empty());
    const SpanCall& first = calls.front();
    // The rule for first rows gives rint(-4.5) = -4, but the calls begin at row 0. That is five
    // rows below the top vertex, so x is 2 + 5 * 0.5 = 4.5 and u is 5 texels.
    EXPECT_EQ(first.row, 0);
    EXPECT_EQ(first.row_offset, 0);
    EXPECT_EQ(first.left_x, int32_t(4.5 * 65536));
    EXPECT_EQ(first.left_q[VALUE_U], 5 * 65536);
    // The reciprocal of the height is rounded to single precision first, then the step, then the
    // advanced value. Rounding in another order could change the last bit and fail the exact
    // comparison.
    const float w_step = single((double(0.7f) - 0.5) * double(single(1.0 / 20)));
    EXPECT_EQ(first.left_w, single(double(w_step) * 5 + 0.5));
    EXPECT_EQ(calls.back().row, 11);  // stops at height - 1
}

TEST(Triangle, TrianglesOutsideTheRowsPaintNothing) {
    // A bottom at -0.01 ends before rint(0.49) = 0, and a top at 11.6 starts at rint(12.1) = 12,
    // just past the last row. With equal y the first row is also the end row.
    const struct {
        screen_vertex a, b, c;
    } cases[] = {
        {vertex(1, -9), vertex(9, -4), vertex(5, -0.01f)},  // above row 0
        {vertex(1, 12), vertex(9, 13), vertex(5, 20)},      // top at the height
        {vertex(1, 12.5f), vertex(9, 14), vertex(5, 30)},   // below
        {vertex(1, 11.6f), vertex(9, 14), vertex(5, 30)},   // first row at the height
        {vertex(1, 4), vertex(9, 4), vertex(5, 4)},         // zero height
    };
    for (const auto& c : cases) {
        TestTarget target(16, 12, 0x00112233);
        raster_state.flat_colour = 0x00FFFFFF;
        EXPECT_TRUE(record(tri_flat, c.a, c.b, c.c).empty());
        paint(tri_flat, span_flat, c.a, c.b, c.c);
        for (int i = 0; i < 16 * 12; ++i) {
            EXPECT_EQ(target.pixels()[i], 0x00112233u);
            EXPECT_EQ(target.depth()[i], float_bits(-1.0f));
        }
    }
    raster_state.flat_colour = 0;
}

TEST(Triangle, FlatTopAndFlatBottomUseOneSection) {
    TestTarget target(16, 12);
    auto sections = [](const std::vector<SpanCall>& calls) {
        std::vector<int> s;
        for (const SpanCall& c : calls)
            if (s.empty() || s.back() != c.section) s.push_back(c.section);
        return s;
    };
    // Equal smallest y: the one passed first stays top.
    EXPECT_EQ(sections(record(tri_flat, vertex(2, 1.5f), vertex(13, 1.5f), vertex(7, 9.5f))),
              std::vector<int>{1});
    // Now (13, 1.5) stays top and (2, 1.5) is the middle vertex, on the left of the long edge
    // instead of the right. The empty upper section must be passed over either way.
    EXPECT_EQ(sections(record(tri_flat, vertex(13, 1.5f), vertex(7, 9.5f), vertex(2, 1.5f))),
              std::vector<int>{1});
    EXPECT_EQ(sections(record(tri_flat, vertex(7, 1.5f), vertex(2, 9.5f), vertex(13, 9.5f))),
              std::vector<int>{0});
    // Painted rows of both shapes.
    CoverageCounter counter;
    counter.paint(vertex(2, 1.5f), vertex(13, 1.5f), vertex(7, 9.5f));
    EXPECT_EQ(painted_rows(target, 0), range(2, 9));
}

TEST(Triangle, ClipsToTheTargetOnEverySide) {
    // Far larger than the target: every pixel once, nothing outside.
    TestTarget target(16, 12);
    CoverageCounter counter;
    counter.paint(vertex(-40, -30), vertex(90, 6), vertex(-25, 70));
    for (int i = 0; i < 16 * 12; ++i) EXPECT_EQ(target.pixels()[i], 0x00010101u) << i;
    EXPECT_TRUE(target.guards_intact());

    // Opaque members write depth only inside the target too.
    TestTarget flat(16, 12);
    // The three vertices share a w of 0.5, so the interpolated depth must be exactly 0.5 at each
    // pixel.
    paint(tri_flat, span_flat, vertex(-1e4f, -5e3f, 0.5f), vertex(2e4f, 3, 0.5f),
          vertex(-3e3f, 4e4f, 0.5f));
    for (int i = 0; i < 16 * 12; ++i) EXPECT_EQ(flat.depth()[i], float_bits(0.5f));
    EXPECT_TRUE(flat.guards_intact());
}

TEST(Triangle, OnlyTheRoutinesValuesAreInterpolated) {
    TestTarget target(16, 12);
    screen_vertex a = kA, b = kB, c = kC;
    for (screen_vertex* v : {&a, &b, &c}) {
        float* f = &v->u;
        for (int k = 0; k < VALUE_COUNT; ++k) f[k] = float(k + 1) * 65536.0f;
    }
    const struct {
        TriangleRoutine tri;
        std::vector<int> values;
    } cases[] = {
        {tri_flat, {}},
        {tri_rgb, {VALUE_R, VALUE_G, VALUE_B}},
        {tri_tex, {VALUE_U, VALUE_V}},
        {tri_env, {VALUE_EU, VALUE_EV}},
        {tri_tex_rgb, {VALUE_U, VALUE_V, VALUE_R, VALUE_G, VALUE_B}},
        {tri_env_rgb, {VALUE_EU, VALUE_EV, VALUE_R, VALUE_G, VALUE_B}},
        {tri_texenv, {VALUE_U, VALUE_V, VALUE_EU, VALUE_EV}},
        {tri_texenv_rgb, {VALUE_U, VALUE_V, VALUE_EU, VALUE_EV, VALUE_R, VALUE_G, VALUE_B}},
    };
    for (const auto& c0 : cases) {
        // -7 marks the entries beforehand; one that the routine does not interpolate must still
        // hold it after several rows.
        for (int k = 0; k < VALUE_COUNT; ++k) raster_state.edges.left_q[k] = -7;
        const auto calls = record(c0.tri, a, b, c);
        ASSERT_FALSE(calls.empty());
        for (int k = 0; k < VALUE_COUNT; ++k) {
            const bool used =
                std::find(c0.values.begin(), c0.values.end(), k) != c0.values.end();
            // Constant values interpolate to themselves.
            EXPECT_EQ(calls[3].left_q[k], used ? (k + 1) * 65536 : -7) << k;
        }
    }
}

TEST(Fixed, RintTiesToEvenAndOutOfRange) {
    // Results outside the 32-bit range, and NaN, give INT32_MIN. 2147483647.5 rounds to 2147483648
    // and falls outside, while -2147483648.5 rounds to the even -2147483648, which fits, and so
    // reaches the same number by ordinary rounding.
    const struct {
        double in;
        int32_t out;
    } cases[] = {{2.5, 2},          {3.5, 4},           {-2.5, -2},        {-3.5, -4},
                 {0.49999, 0},      {-0.5, 0},          {2147483647.4, 2147483647},
                 {2147483647.5, INT32_MIN},             {-2147483648.5, INT32_MIN + 0},
                 {1e12, INT32_MIN}, {-1e12, INT32_MIN}, {NAN, INT32_MIN}};
    for (const auto& c : cases) {
        EXPECT_EQ(fixed_from_double(c.in), c.out) << c.in;
        EXPECT_EQ(fixed_from_double_plain(c.in), c.out) << c.in;
    }
    EXPECT_EQ(fixed_add(INT32_MAX, 1), INT32_MIN);
}
