/*
 * Draws rectangles, strips and meshes into small in-memory targets through the draw wrappers, then
 * checks pixels, depth words and the global raster_state. Each test follows the same order:
 * draw_bind with a canvas and an optional depth view, draw_material, then the draws. The flat
 * colour travels through raster_state, not through the vertices, so it has to be set before the
 * quad is drawn. Guard checks after some draws show that nothing was written outside the target.
 */
#include <gtest/gtest.h>

#include "raster/draw.h"
#include "raster/span.h"
#include "raster/triangle.h"
#include "raster_support.h"
#include "scene/material.h"

namespace {

// Fields not set here keep their zero value, so u and v stay 0 unless a test fills them in, as tv
// does below.
screen_vertex at(float x, float y, float w = 0.5f) {
    screen_vertex v{};
    v.x = x;
    v.y = y;
    v.w = w;
    return v;
}

// Sets the routines and flags by hand instead of calling select_paint, so these tests do not
// depend on how routines are chosen.
Material flat_material() {
    Material m;
    m.triangle_routine = tri_flat;
    m.span_routine = span_flat;
    m.paint_flags = PAINT_FLAT;
    return m;
}

// A quad from (x0, y0) to (x1, y1) in one colour at depth w.
void flat_rect(uint32_t colour, float x0, float y0, float x1, float y1, float w) {
    // A larger w is nearer: with a depth view bound, 2.0 hides 1.0.
    raster_state.flat_colour = colour;
    draw_quad(at(x0, y0, w), at(x1, y0, w), at(x1, y1, w), at(x0, y1, w));
}

// Compares whole pixel words, so only exact matches of the colour add 1.
int count_pixels(TestTarget& t, uint32_t colour) {
    int n = 0;
    for (int i = 0; i < t.width * t.height; ++i) n += t.pixels()[i] == colour;
    return n;
}

}  // namespace

TEST(DrawWrappers, WithoutDepthLaterDrawsCoverEarlierOnesWhateverTheirW) {
    TestTarget target(16, 12), other(5, 3);
    const Material m = flat_material();
    // Later binds, of this target or another, cover what earlier ones drew.
    for (int round = 0; round < 3; ++round) {
        draw_bind(&target.canvas, nullptr);
        draw_material(&m);
        // The colours change with the round (0x111111, 0x111112, 0x111113), so pixels left by an
        // earlier round cannot satisfy the checks.
        const uint32_t near = 0x111111 + round, far = 0x222222 + round;
        flat_rect(near, 0, 0, 16, 12, 100.0f);
        flat_rect(far, 4, 4, 12, 8, 0.001f);  // drawn later: on top
        EXPECT_EQ(target.pixel(8, 6), far);
        EXPECT_EQ(target.pixel(1, 1), near);
        EXPECT_EQ(count_pixels(target, far), 8 * 4);
        draw_bind(&other.canvas, nullptr);
        draw_material(&m);
        // The huge w would hide the next round's rectangles if any depth carried over between
        // binds.
        flat_rect(0x333333 + round, 0, 0, 5, 3, 1e30f);
        EXPECT_EQ(count_pixels(other, 0x333333 + round), 5 * 3);
    }
    EXPECT_TRUE(target.guards_intact());
    EXPECT_TRUE(other.guards_intact());
}

TEST(DrawWrappers, WithDepthTheNearerSurfaceWinsWhateverTheOrder) {
    TestTarget target(16, 12);
    const Material m = flat_material();
    DepthView view{target.depth(), 16, 12};
    draw_bind(&target.canvas, &view);
    draw_material(&m);
    flat_rect(0x111111, 0, 0, 16, 12, 2.0f);  // near
    flat_rect(0x222222, 4, 4, 12, 8, 1.0f);   // far: hidden
    EXPECT_EQ(count_pixels(target, 0x111111), 16 * 12);
    // The buffer stores the raw bits of the winning w, so a hidden surface must leave 2.0 in place
    // and not write its own 1.0.
    EXPECT_EQ(target.depth_at(8, 6), float_bits(2.0f));
}

TEST(DrawWrappers, StripAndMeshPaintWhatTheirTrianglesPaint) {
    TestTarget a(20, 20), b(20, 20);
    const Material m = flat_material();
    raster_state.flat_colour = 0x00FF00;
    // The corners zigzag between y 2 and y 18, so six vertices make four triangles that tile the
    // square from 2 to 18, 256 pixels.
    const screen_vertex strip[] = {at(2, 2), at(2, 18), at(10, 2), at(10, 18), at(18, 2), at(18, 18)};
    draw_bind(&a.canvas, nullptr);
    draw_material(&m);
    draw_strip(strip, 6);
    draw_strip(strip, 2);  // too short: nothing

    // The same four triangles as a mesh, plus two with indices outside the vertices.
    const int32_t indices[] = {0, 1, 2, 1, 2, 3, 2, 3, 4, 3, 4, 5, 0, 1, 6, -1, 2, 3};
    draw_bind(&b.canvas, nullptr);
    draw_material(&m);
    // The last argument counts triangles, not indices: 18 indices make 6. Vertex 6 and vertex -1
    // do not exist, so those two triangles must be skipped for the targets to match.
    draw_mesh(strip, 6, indices, 6);
    EXPECT_EQ(count_pixels(a, 0x00FF00), 16 * 16);
    EXPECT_EQ(a.pixel_block, b.pixel_block);
    EXPECT_TRUE(b.guards_intact());
}

TEST(DrawWrappers, CornersOutsideTheTargetAreClipped) {
    TestTarget target(16, 12);
    const Material m = flat_material();
    draw_bind(&target.canvas, nullptr);
    draw_material(&m);
    flat_rect(0x333333, -50, -40, 70, 60, 1.0f);
    EXPECT_EQ(count_pixels(target, 0x333333), 16 * 12);
    EXPECT_TRUE(target.guards_intact());
}

TEST(DrawWrappers, TexturedMaterialPaintsItsTexels) {
    TestTarget target(8, 8);
    // Texel i is the grey i * 0x010101, so each of the 64 differs; texel (3, 2) is number 19,
    // 0x131313.
    TestPicture texture(8, 8, [](int i) { return uint32_t(i) * 0x010101u; });
    Material m;
    m.texture = &texture.image;
    m.paint_flags = PAINT_TEXTURE;
    m.triangle_routine = tri_tex;
    m.span_routine = span_tex;
    draw_bind(&target.canvas, nullptr);
    draw_material(&m);
    auto tv = [](float x, float y) {
        screen_vertex v = at(x, y);
        // Texture coordinates carry 16 fraction bits, so 65536 is one texel and the quad maps one
        // texel to each pixel.
        v.u = x * 65536.0f;
        v.v = y * 65536.0f;
        return v;
    };
    draw_quad(tv(0, 0), tv(8, 0), tv(8, 8), tv(0, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(target.pixel(x, y), uint32_t(y * 8 + x) * 0x010101u) << x << "," << y;
}

TEST(DrawWrappers, DoneBindsBackTheTargetFoundBound) {
    TestTarget scene_target(16, 12), other(8, 8);
    scene_target.bind();
    raster_state.depth_bias = 5.0f;  // a scene's frames raise it
    const Material m = flat_material();
    draw_bind(&other.canvas, nullptr);
    // If a second bind saved the current target again, draw_done would return to other instead of
    // scene_target.
    draw_bind(&other.canvas, nullptr);  // again: still the scene's target to go back to
    draw_material(&m);
    flat_rect(0x444444, 0, 0, 8, 8, 1.0f);
    draw_done();
    EXPECT_EQ(raster_state.write_pixels, scene_target.pixels());
    EXPECT_EQ(raster_state.depth, scene_target.depth());
    EXPECT_EQ(raster_state.width, 16);
    EXPECT_EQ(raster_state.depth_bias, 5.0f);
    // The material is not restored with the target, so a caller has to set one again before it
    // draws.
    EXPECT_EQ(raster_state.current_material, nullptr);
    draw_done();  // nothing held: nothing changes
    EXPECT_EQ(raster_state.write_pixels, scene_target.pixels());
}
