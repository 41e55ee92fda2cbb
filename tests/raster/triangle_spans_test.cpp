// The triangle routines with their span inline against the pair they stand
// for: the same pixels and depths for every member, on small, clipped,
// off-screen, huge, degenerate and NaN triangles, values that wrap, depths
// so nearly level that stepping w rounds, partly hidden rows, with the
// four-pixel paths on and off.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "raster/paint_select.h"
#include "raster/raster_state.h"
#include "raster/routine_names.h"
#include "raster/span_paths.h"
#include "raster/triangle_spans.h"
#include "raster_support.h"
#include "scene/material.h"

namespace {

// 37 is one more than a multiple of four, so a full row ends in a single pixel outside the groups
// of four.
constexpr int kWidth = 37, kHeight = 23;

// Finds the triangle routine that steps exactly the values the span's recipe reads, comparing the
// three flags together; one that steps more than is needed does not count. Returns null if there
// is none.
TriangleRoutine triangle_of(const SpanMember& m) {
    const TriangleValues v = triangle_values_for(m.recipe);
    for (const TriangleMember& t : kTriangleMembers)
        if (t.values.texture == v.texture && t.values.envmap == v.envmap && t.values.colour == v.colour)
            return t.routine;
    return nullptr;
}

enum class Shape { small, ordinary, clipped, off_screen, huge, degenerate, wrapping, not_a_number, level };

struct ShapeCase {
    Shape shape;
    const char* what;
};

const ShapeCase kShapes[] = {
    {Shape::small, "a pixel or two"},
    {Shape::ordinary, "inside the target"},
    {Shape::clipped, "across the target's sides"},
    {Shape::off_screen, "outside the target"},
    {Shape::huge, "far larger than the target"},
    {Shape::degenerate, "two corners alike or in a line"},
    {Shape::wrapping, "values past 16.16"},
    {Shape::not_a_number, "a NaN x or w"},
    {Shape::level, "w nearly alike at the corners, the target's depths near it"},
};

// The one source of random numbers for corners, pictures, depths and bias. The seed is fixed, but
// an added or removed draw changes everything drawn after it.
struct Triangles {
    std::mt19937 rng{57};
    float real(double lo, double hi) { return float(std::uniform_real_distribution<double>(lo, hi)(rng)); }

    // near is null for a triangle's first corner and points to that corner for the other two. Only
    // small and level use it, to keep x and y, or w, close to the first corner's.
    screen_vertex corner(Shape shape, const screen_vertex* near) {
        screen_vertex v{};
        switch (shape) {
            case Shape::small:
                v.x = near ? near->x + real(-2.5, 2.5) : real(-1, kWidth + 1);
                v.y = near ? near->y + real(-2.5, 2.5) : real(-1, kHeight + 1);
                break;
            case Shape::ordinary: v.x = real(0, kWidth), v.y = real(0, kHeight); break;
            case Shape::clipped: v.x = real(-20, kWidth + 20), v.y = real(-15, kHeight + 15); break;
            case Shape::off_screen:
                v.x = real(-30, kWidth + 30);
                // From kHeight - 0.5 = 22.5 on, y rounds up to 23, past the last row, 22. Each
                // corner picks its side on its own, so a triangle with corners above and below may
                // still cross the target.
                v.y = rng() % 2 ? real(-40, -0.01) : real(kHeight - 0.5, kHeight + 30);
                break;
            case Shape::huge: v.x = real(-3e5, 3e5), v.y = real(-3e5, 3e5); break;
            case Shape::level:
            case Shape::degenerate:
            case Shape::wrapping:
            // These four shapes differ in something other than position, so they share one range,
            // up to 5 pixels outside the target: level and wrapping differ in the values below,
            // the other two are altered in make().
            case Shape::not_a_number: v.x = real(-5, kWidth + 5), v.y = real(-5, kHeight + 5); break;
        }
        // Level: w's steps a few to some thirty binary places below w.
        v.w = shape == Shape::level && near ? near->w * float(1 + std::ldexp(real(-1, 1), -int(rng() % 28)))
                                            : real(0.05, 2.0);
        // Coordinates are already scaled by 65536. 6e9 is nearly three times 2^31, so it does not
        // fit in 32 bits; the usual reach is 300 texels either way.
        const double reach = shape == Shape::wrapping ? 6e9 : 300 * 65536.0;
        v.u = real(-reach, reach);
        v.v = real(-reach, reach);
        // The map is 16 texels wide, so this goes from 2 texels before it to 2 past it, for
        // wrapping as well; only ev gets the long reach there.
        v.eu = real(-2 * 65536.0, 18 * 65536.0);
        v.ev = shape == Shape::wrapping ? real(-reach, reach) : real(-65536.0, 17 * 65536.0);
        // Usually 3 levels below 0 and above 256; for wrapping, 3e9 is past 2^31.
        const double spread = shape == Shape::wrapping ? 3e9 : 3 * 65536.0;
        v.r = real(-spread, 256 * 65536.0 + spread);
        v.g = real(-spread, 256 * 65536.0 + spread);
        v.b = real(-spread, 256 * 65536.0 + spread);
        return v;
    }

    // Draws the first corner freely and the others with it at hand, then spoils the finished
    // triangle for the shapes that need it. The corners must be complete by then, since whole
    // corners are copied.
    void make(Shape shape, screen_vertex v[3]) {
        v[0] = corner(shape, nullptr);
        v[1] = corner(shape, &v[0]);
        v[2] = corner(shape, &v[0]);
        if (shape == Shape::degenerate) {
            const int kind = int(rng() % 4);
            if (kind == 0) v[1] = v[0];                                    // two alike
            if (kind == 1) v[2].y = v[1].y = v[0].y;                       // no height
            // The third corner mirrors the first through the second, so the three lie in a line up
            // to float rounding, with no area but usually some height.
            if (kind == 2) v[2].x = 2 * v[1].x - v[0].x, v[2].y = 2 * v[1].y - v[0].y;  // a line
            if (kind == 3) v[2] = v[1] = v[0];                             // a point
        }
        // Not y: its NaN meets NaNs of both signs (the prestep is -y), and
        // which one a sum keeps is the compiler's choice of operands.
        if (shape == Shape::not_a_number) {
            // One corner of the three gets a NaN, in x or in w, and the others stay ordinary
            // numbers.
            screen_vertex& corner = v[rng() % 3];
            (rng() % 2 ? corner.x : corner.w) = std::numeric_limits<float>::quiet_NaN();
        }
    }
};

}  // namespace

TEST(TriangleSpans, EveryMemberInlinePaintsWhatItsTriangleAndSpanRoutinesPaint) {
    // Declared before the pictures, whose generators draw from its rng.
    Triangles triangles;
    TestTarget target(kWidth, kHeight);
    TestPicture texture(16, 8, [&](int) { return uint32_t(triangles.rng()); });
    TestPicture envmap(16, 16, [&](int) { return uint32_t(triangles.rng()); });
    uint8_t* level = make_level_table(100);
    uint8_t* alpha = make_level_table(171);
    Material m;
    // One material serves each member: both maps and the level flag stay on, and only the two
    // routines are exchanged in the loop.
    m.paint_flags = PAINT_TEXTURE | PAINT_ENVMAP | PAINT_LEVEL;
    m.texture = &texture.image;
    m.envmap = &envmap.image;
    m.trasparency_table = level;
    m.alpha_table = alpha;

    const size_t n = size_t(kWidth) * kHeight;
    std::vector<uint32_t> pixels(n);
    std::vector<int32_t> depth(n);
    for (const SpanMember& member : kSpanMembers) {
        m.triangle_routine = triangle_of(member);
        m.span_routine = member.routine;
        const TriangleRoutine inline_span = triangle_with_span(m.triangle_routine, m.span_routine);
        // Without this check a missing routine would go unnoticed: use_material would fall back to
        // the plain triangle routine, and the comparison below would set it against itself.
        ASSERT_NE(inline_span, nullptr) << member.name;
        for (const ShapeCase& shape : kShapes)
            for (int k = 0; k < 12; ++k) {
                screen_vertex v[3];
                triangles.make(shape.shape, v);
                for (uint32_t& p : pixels) p = uint32_t(triangles.rng());
                const int hidden = k % 3;  // none, some or all of the target nearer
                const bool level = shape.shape == Shape::level;
                // For level triangles, hidden 1 puts the depths within a millionth of the first
                // corner's w, so that without a bias the rounding of w decides which pixels show.
                // For other shapes about half the pixels get a random depth and the rest fall
                // through to -1.
                for (int32_t& d : depth)
                    d = level && hidden == 1 ? float_bits(v[0].w * float(1 + triangles.real(-1e-6, 1e-6)))
                        : hidden == 1 && triangles.rng() % 2 ? float_bits(triangles.real(0.05, 2.5))
                        : hidden == 2                      ? float_bits(1e30f)
                                                           : float_bits(-1.0f);
                // With k % 3 above, this gives six combinations of hiding and bias, each met twice
                // in the 12 rounds.
                const float bias = k % 2 ? triangles.real(0, 3) : 0.0f;
                const uint32_t flat = uint32_t(triangles.rng());
                // Everything random is drawn before this loop, so both settings paint the same
                // triangle over the same target.
                for (bool four_pixel_paths : {false, true}) {
                    // false runs the material's triangle routine with its separate span, true the
                    // routine that use_material chose. The rest of the set-up is the same for
                    // both, so a difference can only come from the routine.
                    auto paint = [&](bool inline_routine) {
                        std::copy(pixels.begin(), pixels.end(), target.pixels());
                        std::copy(depth.begin(), depth.end(), target.depth());
                        use_material(&m);
                        // Set after use_material, so that these values hold whatever the material
                        // puts into raster_state.
                        raster_state.depth_bias = bias;
                        raster_state.flat_colour = flat;
                        span_four_pixel_paths = four_pixel_paths;
                        // The routines take pointers to corners they may change, so each painting
                        // gets its own copies.
                        screen_vertex a = v[0], b = v[1], c = v[2];
                        (inline_routine ? raster_state.triangle_painter : m.triangle_routine)(&a, &b, &c);
                        span_four_pixel_paths = true;
                        return std::make_pair(std::vector<uint32_t>(target.pixels(), target.pixels() + n),
                                              std::vector<int32_t>(target.depth(), target.depth() + n));
                    };
                    const auto pair = paint(false);
                    const auto inlined = paint(true);
                    // i runs row by row: pixel 40 in a failure message is row 1, column 3.
                    for (size_t i = 0; i < n; ++i) {
                        ASSERT_EQ(inlined.first[i], pair.first[i])
                            << member.name << ", " << shape.what << " " << k << ", four-pixel paths "
                            << four_pixel_paths << ", pixel " << i;
                        ASSERT_EQ(inlined.second[i], pair.second[i])
                            << member.name << ", " << shape.what << " " << k << ", four-pixel paths "
                            << four_pixel_paths << ", pixel " << i;
                    }
                    // Pixels and depths can agree while both routines write past the target's
                    // ends, which clipped and huge triangles would provoke; the guards show that.
                    ASSERT_TRUE(target.guards_intact()) << member.name << ", " << shape.what;
                }
            }
    }
    raster_state.depth_bias = 0;
    raster_state.flat_colour = 0;
    // The tables belong to this test, so the material lets go of them before they are freed.
    m.trasparency_table = m.alpha_table = nullptr;
    delete[] level;
    delete[] alpha;
}

TEST(TriangleSpans, UseMaterialTakesTheInlineRoutineOnlyForItsOwnPair) {
    TestTarget target(4, 4);
    TestPicture texture(4, 4, [](int) { return 0u; });
    Material m;
    m.paint_flags = PAINT_TEXTURE | PAINT_LIT;
    m.texture = &texture.image;
    m.triangle_routine = tri_tex_rgb;
    m.span_routine = span_tex_ladd;
    use_material(&m);
    EXPECT_EQ(raster_state.triangle_routine, tri_tex_rgb);
    // triangle_routine still names the plain routine; only triangle_painter, the one that gets
    // called to paint, is exchanged.
    EXPECT_EQ(raster_state.triangle_painter, triangle_with_span(tri_tex_rgb, span_tex_ladd));
    EXPECT_NE(raster_state.triangle_painter, tri_tex_rgb);

    // Another triangle routine, or one that is not a member, paints itself.
    const TriangleRoutine others[] = {tri_texenv_rgb, tri_tex,
                                      [](screen_vertex*, screen_vertex*, screen_vertex*) {}};
    for (TriangleRoutine other : others) {
        m.triangle_routine = other;
        // tri_texenv_rgb steps all that span_tex_ladd needs and more, yet has no inline routine
        // with it: the values must match exactly.
        EXPECT_EQ(triangle_with_span(other, span_tex_ladd), nullptr);
        use_material(&m);
        EXPECT_EQ(raster_state.triangle_painter, other);
    }
    m.triangle_routine = tri_tex_rgb;
    // A span that is no member has no inline routine either, so the painter falls back to the
    // triangle routine.
    m.span_routine = [] {};
    use_material(&m);
    EXPECT_EQ(raster_state.triangle_painter, tri_tex_rgb);
}

TEST(TriangleSpans, EveryPairPaintSelectionMakesHasItsInlineRoutine) {
    TestPicture texture(4, 4, [](int) { return 0u; });
    TestPicture envmap(4, 4, [](int) { return 0u; });
    // Bit 0 of with adds a texture and bit 1 an environment map, so the loops build 4 * 5 * 5 * 3
    // * 2 = 600 materials.
    for (int with = 0; with < 4; ++with)
        for (int mapsmix : {MAPSMIX_ADD, MAPSMIX_TEXSUBENV, MAPSMIX_ENVSUBTEX, MAPSMIX_BLEND50,
                            MAPSMIX_ALPHABLEND})
            for (int lightmix : {LIGHTMIX_ADD, LIGHTMIX_SUB, LIGHTMIX_NONE, LIGHTMIX_BLEND3DS,
                                 LIGHTMIX_BLEND50})
                for (int trasparency : {0, 100, TRASPARENCY_BLEND50})
                    for (int lights : {0, 2}) {
                        Material m;
                        if (with & 1) m.texture_index = 0, m.texture = &texture.image;
                        if (with & 2) m.envmap_index = 1, m.envmap = &envmap.image;
                        m.mapsmixtype = mapsmix;
                        m.lightmixtype = lightmix;
                        m.trasparency = trasparency;
                        m.alphamixfactor = 50;
                        select_paint(&m, lights);
                        // A null here would still paint, but through the plain triangle routine,
                        // as the test above shows; no picture would reveal it, so the pair itself
                        // is checked.
                        EXPECT_NE(triangle_with_span(m.triangle_routine, m.span_routine), nullptr)
                            << span_routine_name(m.span_routine);
                        // Each material is released in its own round, once its routines have been
                        // looked at.
                        material_release(&m);
                    }
    // The built-in materials and the sprites' pair.
    EXPECT_NE(triangle_with_span(tri_flat, span_flat), nullptr);
    EXPECT_NE(triangle_with_span(tri_rgb, span_rgb), nullptr);
    EXPECT_NE(triangle_with_span(tri_tex, span_tex_glow), nullptr);
}
