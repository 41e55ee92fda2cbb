// Every span routine against a plain per-channel painter that reads its
// row of the member table as words: surface, maps mix, light mix, level
// mix, fourth byte, depth.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "raster/paint_select.h"
#include "raster/raster_state.h"
#include "raster/routine_names.h"
#include "raster_support.h"

namespace {

using S = SpanSurface;
using M = MapsMix;
using L = LightMix;
using V = LevelMix;

// Inputs of one span, in plain numbers.
struct SpanInput {
    int row;
    // 16.16 fixed point, like q and dq below; w and the bias are plain floats.
    int32_t left_x, right_x;
    float w, dw, bias;
    int32_t q[VALUE_COUNT], dq[VALUE_COUNT];  // u v eu ev r g b
    uint32_t flat_colour;
    int trasparency, alphamixfactor;
};

// Rounds down: 100 at level 128 is 12800 / 255, giving 50. Blends floor each product separately,
// so merging two calls into one division would change results by one.
int floor_level(int level, int k) { return level * k / 255; }  // both non-negative

// The plain painter.
struct Reference {
    // The pictures are held by reference, so both vectors must outlive the Reference.
    int width;
    const std::vector<uint32_t>& texture;  // tex_w x tex_h
    int tex_w, tex_h;
    const std::vector<uint32_t>& envmap;   // env_w wide
    int env_w;

    // Computes one 8-bit channel in a fixed order: surface, maps mix, light mix, level mix. The
    // shift picks the channel out of T, E and D; colour is already a single channel in 16.16.
    int channel(const SpanRecipe& m, const SpanInput& in, uint32_t T, uint32_t E, uint32_t D,
                int32_t colour, int shift) const {
        const int t = int(T >> shift) & 255, e = int(E >> shift) & 255, d = int(D >> shift) & 255;
        const int l = (colour >> 16) & 255;
        // The light halved to 0 to 127, as used by the two l3ds mixes.
        const int l2 = (colour >> 17) & 127;
        int v = 0;
        switch (m.surface) {
            // Returns at once, so an rgb surface takes part in neither the light nor the level
            // mix.
            case S::rgb: return l;
            case S::tex: v = t; break;
            case S::env: v = e; break;
            case S::texenv:
                switch (m.maps) {
                    case M::add: v = std::min(t + e, 255); break;
                    case M::texsubenv: v = std::max(t - e, 0); break;
                    case M::envsubtex: v = std::max(e - t, 0); break;
                    // Halving first loses both low bits: 3 and 3 give 1 + 1 = 2, whereas the
                    // halved sum below gives 3. The two cases must stay separate.
                    case M::blend50: v = t / 2 + e / 2; break;
                    case M::blend50_sum_halved: v = (t + e) / 2; break;
                    case M::alphablend:
                        // Moves from texture towards map as the factor grows: t = 200, e = 100 and
                        // factor 128 give 200 + 50 - 100 = 150.
                        v = t + floor_level(in.alphamixfactor, e) - floor_level(in.alphamixfactor, t);
                        break;
                    case M::none: ADD_FAILURE(); break;
                }
                break;
            case S::flat: ADD_FAILURE(); break;
        }
        switch (m.light) {
            case L::none: break;
            case L::ladd: v = std::min(v + l, 255); break;
            case L::lsub: v = std::max(v - l, 0); break;
            case L::l50: v = v / 2 + l / 2; break;
            case L::l50_sum_halved: v = (v + l) / 2; break;
            // Dropping the low bit of v first matters: v = 201 and l2 = 100 give 100 * 100 / 64 =
            // 156, while the full product gives 20100 / 128 = 157.
            case L::l3ds: v = (v / 2) * l2 / 64; break;
            case L::l3ds_full_product: v = v * l2 / 128; break;
        }
        const int level = in.trasparency;
        // The two tlev forms weigh opposite sides. With v = 200, d = 100 and level 64, tlev gives
        // 200 + 25 - 50 = 175, near the surface, and the surface-weighted form gives 100 + 50 - 25
        // = 125, near the background.
        switch (m.level) {
            case V::none: break;
            case V::t50: v = v / 2 + d / 2; break;
            case V::tlev: v = v + floor_level(level, d) - floor_level(level, v); break;
            case V::tlev_surface_weighted:
                v = d + floor_level(level, v) - floor_level(level, d);
                break;
            case V::glow: v = std::min(v + d, 255); break;
        }
        // The caller ORs three channels together, so a value outside 0 to 255 would corrupt its
        // neighbours.
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 255);
        return v;
    }

    uint32_t pixel(const SpanRecipe& m, const SpanInput& in, uint32_t T, uint32_t E, uint32_t D,
                   const int32_t colour[3]) const {
        // The flat colour goes out as it stands, fourth byte included, with no mixing; channel()
        // reports a failure if a flat surface reaches it.
        if (m.surface == S::flat) {
            EXPECT_EQ(m.fourth, FourthByte::whole);
            return in.flat_colour;
        }
        uint32_t p = uint32_t(channel(m, in, T, E, D, colour[0], 16)) << 16 |
                     uint32_t(channel(m, in, T, E, D, colour[1], 8)) << 8 |
                     uint32_t(channel(m, in, T, E, D, colour[2], 0));
        // The byte comes from the map for an env surface and from the texture otherwise. Without
        // this flag it stays 0, whatever the background held.
        if (m.fourth == FourthByte::texel) p |= (m.surface == S::env ? E : T) & 0xFF000000u;
        return p;
    }

    // Paints one span into pixels and depth (whole target arrays).
    void paint(const SpanRecipe& m, const SpanInput& in, std::vector<uint32_t>& pixels,
               std::vector<int32_t>& depth) const {
        // Both ends round up, and the end column is excluded: 1.5 starts at column 2, and a right
        // end of exactly 4.0 stops after column 3. Spans that share an edge therefore neither
        // overlap nor leave a gap. The 64-bit sum keeps the added 0xFFFF from overflowing.
        int64_t first = (int64_t(in.left_x) + 0xFFFF) >> 16;
        int64_t end = (int64_t(in.right_x) + 0xFFFF) >> 16;
        int64_t q[VALUE_COUNT];
        for (int k = 0; k < VALUE_COUNT; ++k) q[k] = in.q[k];
        double w = in.w;
        // The inputs belong to the unclipped first column, so clipping at the left edge has to
        // step them on: a start at column -3 adds 3 steps to each value and to w.
        if (first < 0) {
            for (int k = 0; k < VALUE_COUNT; ++k) q[k] += -first * int64_t(in.dq[k]);
            w += double(-first) * in.dw;
            first = 0;
        }
        end = std::min<int64_t>(end, width);
        for (int64_t x = first; x < end; ++x) {
            const size_t i = size_t(in.row) * width + size_t(x);
            // The sum is made in double and rounded to float once. Depths are compared bit for bit
            // later, so the rounding matters.
            const float z = float(w + double(in.bias));
            // Strictly greater, on the bit patterns: a pixel at equal depth is left alone.
            if (float_bits(z) > depth[i]) {
                if (m.depth == DepthWrite::write) depth[i] = float_bits(z);
                // Floor and the double modulo make negative coordinates wrap correctly: u = -0.5
                // floors to -1, and with width 16 that becomes column 15. Plain truncation would
                // give column 0.
                const int tu = int(std::floor(double(q[VALUE_U]) / 65536)),
                          tv = int(std::floor(double(q[VALUE_V]) / 65536));
                const int column = ((tu % tex_w) + tex_w) % tex_w, row = ((tv % tex_h) + tex_h) % tex_h;
                const uint32_t T = texture[size_t(row) * tex_w + column];
                // Unlike the texture, the map does not wrap, so the coordinates are required to
                // lie inside it.
                const int eu = int(q[VALUE_EU] >> 16), ev = int(q[VALUE_EV] >> 16);
                EXPECT_TRUE(eu >= 0 && eu < env_w && ev >= 0 && ev < env_w);
                const uint32_t E = envmap[size_t(ev) * env_w + eu];
                const int32_t colour[3] = {int32_t(q[VALUE_R]), int32_t(q[VALUE_G]),
                                           int32_t(q[VALUE_B])};
                // The old pixel is passed in as the background and then replaced.
                pixels[i] = pixel(m, in, T, E, pixels[i], colour);
            }
            // Every column advances the values, including those that failed the depth test.
            for (int k = 0; k < VALUE_COUNT; ++k) q[k] += in.dq[k];
            w += in.dw;
        }
    }

    // The test value z of each column of the span (for choosing depths).
    std::vector<std::pair<int, int32_t>> depths(const SpanInput& in) const {
        // Repeats the rounding, clipping and stepping of paint(). The two must stay in step, or
        // the depths planted around z would miss the values that are really tested.
        std::vector<std::pair<int, int32_t>> out;
        int64_t first = (int64_t(in.left_x) + 0xFFFF) >> 16;
        const int64_t end = std::min<int64_t>((int64_t(in.right_x) + 0xFFFF) >> 16, width);
        double w = in.w;
        if (first < 0) {
            w += double(-first) * in.dw;
            first = 0;
        }
        for (int64_t x = first; x < end; ++x, w += in.dw)
            out.emplace_back(int(x), float_bits(float(w + double(in.bias))));
        return out;
    }
};

// Narrower than the longest generated span, 34 columns, so that spans get clipped on both sides.
constexpr int kMemberWidth = 24, kMemberHeight = 3;
constexpr int kTexW = 16, kTexH = 8, kEnvW = 64;
constexpr int kSpanCount = 300;
constexpr int32_t kLightMax = 253 << 16;

}  // namespace

TEST(SpanMembers, TheTableNamesEveryRoutineOnce) {
    std::set<std::string> names;
    std::set<SpanRoutine> routines;
    for (const SpanMember& m : kSpanMembers) {
        // insert() reports false for a name already seen, so a duplicated row fails here with its
        // name.
        EXPECT_TRUE(names.insert(m.name).second) << m.name;
        EXPECT_TRUE(routines.insert(m.routine).second) << m.name;
    }
    // Has to be changed together with the table whenever a member is added or removed.
    EXPECT_EQ(names.size(), size_t(68));
}

// The rows that break their pattern, read a second time from the routines'
// descriptions rather than from the table.
TEST(SpanMembers, IrregularRowsAreExactlyTheIntendedOnes) {
    struct Case {
        const char* what;
        // A plain function pointer suffices because the lambdas below capture nothing.
        bool (*has)(const SpanRecipe&);
        std::set<std::string> members;
    };
    const Case cases[] = {
        {"the texel's fourth byte", [](const SpanRecipe& r) { return r.fourth == FourthByte::texel; },
         {"span_tex", "span_env", "span_tex_glow", "span_tex_ladd", "span_env_ladd"}},
        {"a level part and a depth write",
         [](const SpanRecipe& r) { return r.level != V::none && r.depth == DepthWrite::write; },
         {"span_tex_t50", "span_env_t50"}},
        {"no level part and no depth write",
         [](const SpanRecipe& r) { return r.level == V::none && r.depth == DepthWrite::test_only; },
         {}},
        {"glow", [](const SpanRecipe& r) { return r.level == V::glow; }, {"span_tex_glow"}},
        {"blend50, sum halved", [](const SpanRecipe& r) { return r.maps == M::blend50_sum_halved; },
         {"span_texenv_blend50_tlev", "span_texenv_blend50_lsub", "span_texenv_blend50_l3ds"}},
        {"l50, sum halved", [](const SpanRecipe& r) { return r.light == L::l50_sum_halved; },
         {"span_tex_tlev_l50", "span_env_tlev_l50", "span_texenv_add_l50", "span_texenv_texsubenv_l50",
          "span_texenv_envsubtex_l50", "span_texenv_alphablend_l50"}},
        {"l3ds, full product", [](const SpanRecipe& r) { return r.light == L::l3ds_full_product; },
         {"span_texenv_blend50_l3ds"}},
        {"tlev, surface-weighted", [](const SpanRecipe& r) { return r.level == V::tlev_surface_weighted; },
         {"span_tex_tlev", "span_env_tlev"}},
    };
    for (const Case& c : cases) {
        std::set<std::string> found;
        for (const SpanMember& m : kSpanMembers)
            if (c.has(m.recipe)) found.insert(m.name);
        // Comparing whole sets catches both an irregular row that is missing and one that is not
        // on the list. An empty list means that no row may have the property.
        EXPECT_EQ(found, c.members) << c.what;
    }
}

TEST(SpanMembers, EveryRoutineMatchesItsRowOfTheMemberTable) {
    // The fixed seed makes a run repeatable. The distributions may still give other numbers under
    // another standard library.
    std::mt19937 rng(20240607);
    auto uniform = [&](int64_t lo, int64_t hi) {
        return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
    };
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };

    std::vector<uint32_t> texture(kTexW * kTexH), envmap(kEnvW * kEnvW);
    // All 32 bits are random, so a wrongly kept or dropped fourth byte shows up.
    for (uint32_t& t : texture) t = uint32_t(rng());
    for (uint32_t& e : envmap) e = uint32_t(rng());
    TestPicture tex(kTexW, kTexH, [&](int i) { return texture[i]; });
    TestPicture env(kEnvW, kEnvW, [&](int i) { return envmap[i]; });
    const Reference ref{kMemberWidth, texture, kTexW, kTexH, envmap, kEnvW};
    // Construction binds the target, which gives the routines their pixels, depth buffer and row
    // offsets.
    TestTarget target(kMemberWidth, kMemberHeight);

    // One member per call: a failure stops that member only.
    auto check = [&](const SpanMember& member) {
        const SpanRecipe& m = member.recipe;
        const SpanRoutine routine = member.routine;
        for (int n = 0; n < kSpanCount; ++n) {
            SpanInput in{};
            in.row = int(uniform(0, kMemberHeight - 1));
            in.left_x = int32_t(uniform(-8 << 16, 30 << 16));
            // A length from -2 to 34 columns includes empty and reversed spans, which must paint
            // nothing. Together with the range of left_x it also gives spans wholly off either
            // side.
            in.right_x = int32_t(in.left_x + uniform(-2 << 16, 34 << 16));
            in.w = float(real(0.05, 2.0));
            // A small w with a falling step can drop below zero, so negative depths are exercised
            // too.
            in.dw = float(real(-0.01, 0.01));
            in.bias = n % 3 == 0 ? 0.0f : float(real(0, 4));
            // The texture repeats: any coordinates. The map is trusted: keep
            // it inside over the at most 32 columns from the left end.
            in.q[VALUE_U] = int32_t(uniform(INT32_MIN / 2, INT32_MAX / 2));
            // Half the integer range leaves room for stepping: 32 columns of at most 4 texels each
            // cannot overflow 32 bits.
            in.q[VALUE_V] = int32_t(uniform(INT32_MIN / 2, INT32_MAX / 2));
            in.dq[VALUE_U] = int32_t(uniform(-4 << 16, 4 << 16));
            in.dq[VALUE_V] = int32_t(uniform(-4 << 16, 4 << 16));
            for (int k : {VALUE_EU, VALUE_EV}) {
                // Starting between 18 and 46 and moving at most half a texel per column, 32
                // columns shift the value by no more than 16, which keeps it between 2 and 62 in
                // the 64-wide map.
                in.q[k] = int32_t(uniform(18 << 16, (46 << 16) - 1));
                in.dq[k] = int32_t(uniform(-(1 << 15), 1 << 15));
            }
            // Colours stay within 0 to 253 * 65536 along the span.
            for (int k : {VALUE_R, VALUE_G, VALUE_B}) {
                // Every fifth span starts at an extreme, alternating between 0 and the maximum, so
                // that the limits are tested as well as the middle.
                const int64_t c = n % 5 == 0 ? (n % 2 ? 0 : kLightMax) : uniform(0, kLightMax);
                in.q[k] = int32_t(c);
                // Dividing by 40 leaves a margin over the 32 columns: c = 400 allows a step of
                // -10, which takes off at most 320.
                in.dq[k] = int32_t(uniform(-c / 40, (kLightMax - c) / 40));
            }
            in.flat_colour = uint32_t(rng());
            in.trasparency = int(uniform(1, 255));
            in.alphamixfactor = int(uniform(0, 255));

            // Random pixels; depths around each column's own z.
            std::vector<uint32_t> pixels(kMemberWidth * kMemberHeight);
            std::vector<int32_t> depth(kMemberWidth * kMemberHeight);
            for (uint32_t& p : pixels) p = uint32_t(rng());
            for (int32_t& d : depth) d = float_bits(-1.0f);
            for (auto [x, z] : ref.depths(in)) {
                int32_t& d = depth[size_t(in.row) * kMemberWidth + x];
                // Steps of one in the bit pattern are the closest depths a float can express, so a
                // routine that used >= or rounded z differently would be caught.
                switch (uniform(0, 4)) {
                    case 0: d = float_bits(-1.0f); break;
                    case 1: d = z; break;       // equal: fails
                    case 2: d = z - 1; break;   // just below: passes
                    case 3: d = z + 1; break;   // just above: fails
                    default: d = float_bits(float(real(0, 6))); break;
                }
            }
            // The target must receive its copy before ref.paint(), which changes the two vectors
            // in place; both painters then start from the same contents.
            std::copy(pixels.begin(), pixels.end(), target.pixels());
            std::copy(depth.begin(), depth.end(), target.depth());
            ref.paint(m, in, pixels, depth);

            // The routine, from the raster state.
            std::unique_ptr<uint8_t[]> level(make_level_table(in.trasparency));
            // The tables are rebuilt for each span and owned here, so they stay alive until the
            // routine has run and are freed at the end of the pass.
            std::unique_ptr<uint8_t[]> alpha(make_level_table(in.alphamixfactor));
            // The fields are set by hand instead of through use_material, so each routine can be
            // driven straight from its table row.
            RasterState& rs = raster_state;
            rs.texture_pixels = tex.texels();
            rs.texture_column_mask = kTexW - 1;
            rs.texture_row_mask = kTexH - 1;
            rs.texture_shift = tex.image.width_log2;
            rs.envmap_pixels = env.texels();
            rs.envmap_shift = env.image.width_log2;
            rs.envmap_last = uint32_t(env.image.width * env.image.height - 1);
            rs.level_table = level.get();
            rs.alpha_table = alpha.get();
            rs.flat_colour = in.flat_colour;
            rs.depth_bias = in.bias;
            RasterEdges& e = rs.edges;
            e.row = in.row;
            // Counted in words from the first pixel: row 2 of a 24-wide target starts at 48.
            e.row_offset = in.row * kMemberWidth;
            e.left_x = in.left_x;
            e.right_x = in.right_x;
            e.left_w = in.w;
            e.dwdx = in.dw;
            for (int k = 0; k < VALUE_COUNT; ++k) {
                e.left_q[k] = in.q[k];
                e.dqdx[k] = in.dq[k];
            }
            const RasterEdges before = e;
            // Takes no arguments; its inputs come from raster_state, which is why the fields above
            // must be set first.
            routine();

            // The whole target is compared, not just the span, so a stray write to another row or
            // beyond either end also fails.
            for (int i = 0; i < kMemberWidth * kMemberHeight; ++i) {
                ASSERT_EQ(target.pixels()[i], pixels[i]) << member.name << " span " << n << " pixel " << i;
                ASSERT_EQ(target.depth()[i], depth[i]) << member.name << " span " << n << " pixel " << i;
            }
            ASSERT_TRUE(target.guards_intact()) << member.name;
            // A span keeps nothing: the edge part is as it was.
            ASSERT_EQ(e.left_x, before.left_x);
            ASSERT_EQ(e.left_w, before.left_w);
            ASSERT_TRUE(std::equal(e.left_q, e.left_q + VALUE_COUNT, before.left_q));
            ASSERT_EQ(rs.flat_colour, in.flat_colour);
        }
    };
    // All members draw from one generator, so adding or moving a row changes the random inputs of
    // the members after it.
    for (const SpanMember& m : kSpanMembers) check(m);
    // These fields outlive the test, so they are put back for whichever test runs next in this
    // process.
    raster_state.flat_colour = 0;
    raster_state.depth_bias = 0;
}
