/*
 * Checks the span routines against pixels and depths worked out by hand: the columns a run covers,
 * the texels it reads, the depth test and its bias, and the channel arithmetic of the mixes. The
 * helpers write a run's edges, values, maps and tables into the global raster_state; a routine is
 * then called without arguments and paints the target. The target is made before set_span, which
 * needs raster_state.width, and pictures and tables must outlive the call because raster_state
 * holds only pointers to them. Since that state carries over between tests, a bias or flat colour
 * is set back to 0 after use.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "raster/paint_select.h"
#include "raster/raster_state.h"
#include "raster/routine_names.h"
#include "raster/span.h"
#include "raster_support.h"

namespace {

// Prepares the edge part for one span of row `row`.
void set_span(int row, int32_t left_x, int32_t right_x, float w, float dw) {
    RasterEdges& e = raster_state.edges;
    // Counted in pixels, not bytes: row 1 of a target 5 wide starts at 5.
    e.row_offset = row * raster_state.width;
    e.row = row;
    e.left_x = left_x;
    e.right_x = right_x;
    // This w belongs to the first whole column at or right of left_x, not to left_x itself; the
    // same goes for the left values in set_value.
    e.left_w = w;
    e.dwdx = dw;
}

void set_value(RasterValue q, int32_t left, int32_t step) {
    // Both are 16.16 fixed point: the value at the first column and what each further column adds.
    raster_state.edges.left_q[q] = left;
    raster_state.edges.dqdx[q] = step;
}

void set_light(int r, int g, int b) {
    // Step 0 keeps the light the same along the run; a light of 100 is stored as 100 << 16, so its
    // level sits in bits 16 to 23.
    set_value(VALUE_R, r << 16, 0);
    set_value(VALUE_G, g << 16, 0);
    set_value(VALUE_B, b << 16, 0);
}

void use_texture(TestPicture& t) {
    raster_state.texture_pixels = t.texels();
    // The mask repeats the texture only if its sides are powers of two: width 8 gives mask 7, and
    // column 9 becomes 1.
    raster_state.texture_column_mask = t.image.width - 1;
    raster_state.texture_row_mask = t.image.height - 1;
    raster_state.texture_shift = t.image.width_log2;
}

void use_envmap(TestPicture& t) {
    raster_state.envmap_pixels = t.texels();
    raster_state.envmap_shift = t.image.width_log2;
    // The environment map gets no masks, only the index of its last pixel: 63 for an 8 x 8 map.
    raster_state.envmap_last = uint32_t(t.image.width * t.image.height - 1);
}

// One pixel at (0, 0) of a 1x1 target: texel T at (0, 0) of both maps.
struct OnePixel {
    TestTarget target;
    TestPicture texture, envmap;
    // Own the tables that raster_state points to, so those pointers hold only while this object
    // lives.
    std::unique_ptr<uint8_t[]> level, alpha;

    OnePixel(uint32_t dest, uint32_t texel, uint32_t envel = 0)
        : target(1, 1, dest), texture(1, 1, [=](int) { return texel; }),
          envmap(1, 1, [=](int) { return envel; }) {
        use_texture(texture);
        use_envmap(envmap);
        set_levels(0, 0);
        // Clears what an earlier test left: coordinates of 0 read texel (0, 0), and the light is
        // black until set_light.
        for (int q = 0; q < VALUE_COUNT; ++q) set_value(RasterValue(q), 0, 0);
    }
    void set_levels(int trasparency, int alphamixfactor) {
        // Frees the former table, to which raster_state may still point, so the pointers below
        // must be renewed before a routine runs.
        level.reset(make_level_table(trasparency));
        alpha.reset(make_level_table(alphamixfactor));
        raster_state.level_table = level.get();
        raster_state.alpha_table = alpha.get();
    }
    uint32_t paint(SpanRoutine span) {
        // The depth is cleared so that w = 1 passes, but the colour is left alone: a second call
        // on the same object blends with what the first one painted.
        target.clear_depth(-1.0f);
        set_span(0, 0, 65536, 1.0f, 0);
        span();
        return target.pixel(0, 0);
    }
    uint32_t paint(const char* name) {
        SpanRoutine span = find_span_routine(name);
        // An unknown name fails the test without stopping it, and 0 is returned instead of calling
        // a null routine.
        EXPECT_NE(span, nullptr) << name;
        return span ? paint(span) : 0;
    }
};

}  // namespace

TEST(Span, RunStartingLeftOfTheTargetIsAdvancedToColumnZero) {
    TestTarget target(5, 3, 0x00FFFFFF);
    // -3.5 rounds up to column -3, three columns left of the target, and 6.2 ends beyond its 5
    // columns, so the run is cut at both ends.
    set_span(1, int32_t(-3.5 * 65536), int32_t(6.2 * 65536), 1.0f, 0.25f);
    set_value(VALUE_R, 10 << 16, 1 << 16);
    set_value(VALUE_G, 0, 0);
    set_value(VALUE_B, 0, 0);
    span_rgb();
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(target.pixel(x, 1), rgb(13 + x, 0, 0)) << x;  // 3 steps, then one per column
        // Column 0 has had three steps, 1 + 3 * 0.25 = 1.75, and the last column reaches 2.75.
        EXPECT_EQ(target.depth_at(x, 1), float_bits(1.75f + 0.25f * x));
        EXPECT_EQ(target.pixel(x, 0), 0x00FFFFFFu);
        EXPECT_EQ(target.pixel(x, 2), 0x00FFFFFFu);
    }
    EXPECT_TRUE(target.guards_intact());
}

TEST(Span, ColumnsFromRoundedUpLeftToRoundedUpRight) {
    TestTarget target(8, 1);
    raster_state.flat_colour = 0x00FFFFFF;
    // A run covers the columns from ceil(left) up to but not including ceil(right): 0.2 to 3.9
    // paints 1, 2 and 3. 2.0001 to 2.0002 holds no whole column, and a right end left of the left
    // one paints nothing.
    const struct {
        double left, right;
        int first, end;
    } cases[] = {
        {1.0, 4.0, 1, 4},   {0.2, 3.9, 1, 4},    {2.0001, 2.0002, 3, 3},
        {5.0, 3.0, 5, 3},   {-10.0, -2.0, 0, 0}, {7.5, 100.0, 8, 8},
        {6.999, 9.0, 7, 8},
    };
    for (const auto& c : cases) {
        target.fill_pixels(0);
        target.clear_depth(-1.0f);
        set_span(0, int32_t(c.left * 65536), int32_t(c.right * 65536), 1.0f, 0);
        span_flat();
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(target.pixel(x, 0) != 0, x >= c.first && x < c.end) << c.left << " " << x;
    }
    EXPECT_TRUE(target.guards_intact());
    raster_state.flat_colour = 0;
}

TEST(Span, TexelAddressingRepeatsTheTextureOnly) {
    TestTarget target(5, 1);
    TestPicture map(8, 8, [](int i) { return uint32_t(i); });
    use_texture(map);
    use_envmap(map);
    // Each texel's value is its index, so row 2, column 4 reads 2 * 8 + 4 = 20. At the fifth pixel
    // the column is 8: the texture wraps to column 0 and gives 16, the environment map runs on to
    // 24.
    const struct {
        SpanRoutine span;
        RasterValue u, v;
        uint32_t texels[5];
    } cases[] = {
        {span_tex, VALUE_U, VALUE_V, {20, 21, 22, 23, 16}},
        {span_env, VALUE_EU, VALUE_EV, {20, 21, 22, 23, 24}},
    };
    for (const auto& c : cases) {
        target.clear_depth(-1.0f);
        set_span(0, 0, 5 << 16, 1.0f, 0);
        // The fractions are dropped, not rounded: 4.25 reads column 4 and 2.5 reads row 2.
        set_value(c.u, int32_t(4.25 * 65536), 65536);
        set_value(c.v, int32_t(2.5 * 65536), 0);
        c.span();
        for (int x = 0; x < 5; ++x) EXPECT_EQ(target.pixel(x, 0), c.texels[x]) << x;
    }
    // Negative and far coordinates repeat too.
    target.clear_depth(-1.0f);
    set_span(0, 0, 2 << 16, 1.0f, 0);
    set_value(VALUE_U, -1 << 16, 8 << 16);  // columns 7, 7
    set_value(VALUE_V, 17 << 16, 0);        // row 1
    span_tex();
    EXPECT_EQ(target.pixel(0, 0), 15u);
    EXPECT_EQ(target.pixel(1, 0), 15u);
}

TEST(Span, EnvironmentMapIsReadOnlyInsideItsPixels) {
    // An 8 x 8 map whose texel i is i, followed in memory by other words.
    constexpr uint32_t kBeyond = 0x00ABCDEFu;
    // The words behind the map belong to the block, so an unlimited read, such as index 67 for row
    // 8, column 3, would return kBeyond and fail the comparison.
    std::vector<uint32_t> block(64 + 64, kBeyond);
    for (uint32_t i = 0; i < 64; ++i) block[i] = i;
    raster_state.envmap_pixels = block.data();
    raster_state.envmap_shift = 3;
    raster_state.envmap_last = 63;
    TestTarget target(1, 1);
    // The index is ev * 8 + eu in whole texels. 2 * 8 + 8 = 24 is still in the map and is read as
    // it is; 64 and -1 are outside, and there the last texel is expected.
    const struct {
        int32_t eu, ev;
        uint32_t texel;
    } cases[] = {
        {int32_t(7.9 * 65536), 7 << 16, 63},  // the last pixel
        {8 << 16, 2 << 16, 24},               // past a row's end: on into the next row
        {8 << 16, 7 << 16, 63},               // past the last row's end
        {3 << 16, 8 << 16, 63},               // a row below the map
        {-65536, 0, 63},                      // before the first pixel
        {INT32_MIN, INT32_MIN, 63},           // what a NaN coordinate becomes
        {INT32_MAX, INT32_MAX, 63},
    };
    for (const auto& c : cases) {
        target.clear_depth(-1.0f);
        set_span(0, 0, 1 << 16, 1.0f, 0);
        set_value(VALUE_EU, c.eu, 0);
        set_value(VALUE_EV, c.ev, 0);
        span_env();
        EXPECT_EQ(target.pixel(0, 0), c.texel) << c.eu << " " << c.ev;
    }
}

TEST(Span, DepthTestIsStrictlyGreater) {
    TestTarget target(4, 1);
    raster_state.flat_colour = 0x00ABCDEF;
    // The bits of positive floats are ordered like the floats themselves, so z - 1 and z + 1 are
    // the nearest depths on either side.
    const int32_t z = float_bits(0.75f);
    target.depth_at(0, 0) = float_bits(-1.0f);
    target.depth_at(1, 0) = z;      // equal: keeps its colour
    target.depth_at(2, 0) = z - 1;  // just below: painted
    target.depth_at(3, 0) = z + 1;  // just above: kept
    set_span(0, 0, 4 << 16, 0.75f, 0);
    span_flat();
    EXPECT_EQ(target.pixel(0, 0), 0x00ABCDEFu);
    EXPECT_EQ(target.pixel(1, 0), 0u);
    EXPECT_EQ(target.pixel(2, 0), 0x00ABCDEFu);
    EXPECT_EQ(target.pixel(3, 0), 0u);
    // A hidden pixel keeps its own depth, while a painted one takes the run's.
    EXPECT_EQ(target.depth_at(1, 0), z);
    EXPECT_EQ(target.depth_at(2, 0), z);
    EXPECT_EQ(target.depth_at(3, 0), z + 1);
    raster_state.flat_colour = 0;
}

TEST(Span, BiasIsAddedAndOnlyDepthWritingMembersStoreIt) {
    const struct {
        const char* name;
        bool stores;
    } cases[] = {
        {"span_flat", true},          {"span_rgb", true},
        {"span_tex", true},           {"span_env_l3ds", true},
        {"span_tex_t50", true},       {"span_env_t50", true},
        {"span_texenv_blend50_l3ds", true},
        {"span_tex_t50_ladd", false}, {"span_env_tlev_l50", false},
        {"span_tex_tlev", false},     {"span_env_tlev", false},
        {"span_texenv_add_t50", false}, {"span_tex_glow", false},
    };
    for (const auto& c : cases) {
        OnePixel p(0x00102030, 0x00807060, 0x00405060);
        p.set_levels(128, 128);
        raster_state.flat_colour = 0x00F0F0F0;
        set_light(100, 50, 10);
        raster_state.depth_bias = 0.5f;
        set_span(0, 0, 65536, 2.0f, 0);
        p.target.depth_at(0, 0) = float_bits(2.4f);  // below 2.5 only with the bias
        // Called directly, because paint() would clear the depth and set w to 1, undoing the two
        // lines above.
        find_span_routine(c.name)();
        EXPECT_NE(p.target.pixel(0, 0), 0x00102030u) << c.name;
        EXPECT_EQ(p.target.depth_at(0, 0), c.stores ? float_bits(2.5f) : float_bits(2.4f)) << c.name;
        raster_state.depth_bias = 0;
    }
    raster_state.flat_colour = 0;
}

TEST(Span, WorkedChannelValues) {
    const uint32_t texel = rgb(34, 51, 68), dest = rgb(170, 187, 204);
    // The l3ds product halves both factors first: 17 * 50 = 850, >> 6 is 13. t50 halves before it
    // adds, so green is 25 + 93 = 118, not 119; l50 adds first, and (34 + 100) / 2 = 67.
    const struct {
        const char* name;
        int trasparency;
        uint32_t expected;
    } cases[] = {
        {"span_tex_ladd", 0, rgb(134, 101, 78)},
        {"span_tex_lsub", 0, rgb(0, 1, 58)},
        {"span_tex_l50", 0, rgb(67, 50, 39)},
        {"span_tex_l3ds", 0, rgb(13, 9, 2)},
        {"span_tex_t50", 0, rgb(102, 118, 136)},
        // 170 + T[34] - T[170] = 170 + 17 - 85; 187 + 25 - 93; 204 + 34 - 102.
        {"span_tex_tlev", 128, rgb(102, 119, 136)},
        {"span_tex_tlev", 255, texel},      // T is the identity: the surface
        {"span_tex_tlev_ladd", 255, dest},  // the destination
    };
    for (const auto& c : cases) {
        OnePixel p(dest, texel);
        p.set_levels(c.trasparency, 0);
        set_light(100, 50, 10);
        EXPECT_EQ(p.paint(c.name), c.expected) << c.name << " " << c.trasparency;
    }
}

TEST(Span, GlowAddsTheTexelToTheDestinationClamped) {
    // 128 + 127 = 255 just fits, while 128 + 128 is held at 255 and carries nothing into the next
    // channel. The destination's fourth byte, 0xEE, does not survive.
    const struct {
        uint32_t texel, expected;
    } cases[] = {
        {rgb(16, 32, 48), rgb(144, 160, 176)},
        {rgb(240, 240, 240), rgb(255, 255, 255)},
        {0x7F000000 | rgb(0, 127, 128), 0x7F000000 | rgb(128, 255, 255)},  // texel's fourth byte
    };
    for (const auto& c : cases) {
        OnePixel p(0xEE000000 | rgb(128, 128, 128), c.texel);
        EXPECT_EQ(p.paint(span_tex_glow), c.expected);
    }
}

TEST(Span, LightExtremes) {
    const uint32_t texel = 0x5A000000 | rgb(34, 51, 68);
    // Light 253 is halved to 126. The texel's 51 halved to 25 gives 25 * 126 >> 6 = 49, whereas
    // the full product keeps the low bit: 51 * 126 >> 7 = 50.
    const struct {
        const char* name;
        int light;
        uint32_t expected;
    } cases[] = {
        {"span_tex_l3ds", 0, 0},                        // black
        {"span_tex_ladd", 0, texel},                    // the texel, fourth byte too
        {"span_tex_lsub", 0, rgb(34, 51, 68)},          // fourth byte 0
        {"span_tex_l3ds", 253, rgb(33, 49, 66)},        // about the whole surface
        {"span_texenv_blend50_l3ds", 253, rgb(33, 50, 66)},  // full product, e = t
    };
    for (const auto& c : cases) {
        OnePixel p(0, texel, texel);
        set_light(c.light, c.light, c.light);
        EXPECT_EQ(p.paint(c.name), c.expected) << c.name << " " << c.light;
    }
}

TEST(Span, AlphaBlendWithFactorZeroPaintsTheTexture) {
    OnePixel p(0, rgb(34, 51, 68), rgb(200, 10, 255));
    // The second argument is the blend factor. At either end of its range one map must come
    // through exactly, with no trace of the other.
    p.set_levels(0, 0);
    EXPECT_EQ(p.paint(span_texenv_alphablend), rgb(34, 51, 68));
    p.set_levels(0, 255);  // factor 255: the environment map alone
    EXPECT_EQ(p.paint(span_texenv_alphablend), rgb(200, 10, 255));
}

TEST(Span, ColoursJustOutsideTheirRangeStayInTheirChannel) {
    // Rounding can step a colour to -1 (16.16) next to a vertex of light 0:
    // its light is bits 16 to 23 (255), bits 17 to 23 for the modulation
    // (127); nothing reaches the next channel or outside a table.
    OnePixel p(rgb(170, 187, 204), rgb(255, 128, 2));
    p.set_levels(128, 0);
    set_value(VALUE_R, 0, 0);
    set_value(VALUE_G, 0, 0);
    // -1 has all bits set, so bits 16 to 23 read 255 and blue comes out full instead of black.
    set_value(VALUE_B, -1, 0);
    EXPECT_EQ(p.paint(span_rgb), rgb(0, 0, 255));
    set_value(VALUE_R, -1, 0);
    set_value(VALUE_G, -65536, 0);
    set_value(VALUE_B, 0, 0);
    // x = (127 * 127) >> 6 = 252 and (64 * 127) >> 6 = 127 and 0, then
    // tlev 128 with the destination.
    p.target.pixel(0, 0) = rgb(170, 187, 204);
    // The destination had to be put back first, since paint() keeps the colour that span_rgb left.
    const uint32_t out = p.paint(span_tex_tlev_l3ds);
    // Here the lit surface x is the base, x + T[d] - T[x], where span_tex_tlev starts from the
    // destination. Red is 252 + 85 - 126 = 211.
    EXPECT_EQ(out, rgb(252 + 85 - 126, 127 + 93 - 63, 0 + 102 - 0));
}
