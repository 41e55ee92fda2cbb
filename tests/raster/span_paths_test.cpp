// Every span member's four-pixel path against its one-pixel path: the same
// pixels and depths for random runs, colours outside their range, texture
// and environment coordinates that wrap or end outside the map, w steps
// that round, partly hidden runs and runs shorter than four pixels.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "raster/raster_state.h"
#include "raster/routine_names.h"
#include "raster/span_paths.h"
#include "raster_support.h"

namespace {

// One more than a multiple of four, so a run over a whole row is ten groups of four pixels and one
// pixel left over.
constexpr int kPathWidth = 41, kPathHeight = 3;

// Level runs from 0 to 100 and alpha from 0 to 171 over the 256 entries: entry 128 is 128 * 100 /
// 255 = 50 in one and 85 in the other. Different slopes make a member that reads the wrong table
// show.
struct Tables {
    uint8_t level[256], alpha[256];
};

struct RunCase {
    const char* what;
    int texture_width, texture_height;
    int envmap_width, envmap_height;
    double dw;            // per pixel; below 0 random around 0.01
    int colour_spread;    // colours from -spread to 256 + spread, in 1/65536
};

// In double, values from 1 to 2 lie 2^-52 apart, so a step of 2^-54 added once is rounded away,
// while four of them added together move w by one place. A four-pixel path that ignored this would
// get other depths than the plain one.
const RunCase kCases[] = {
    {"ordinary", 64, 32, 32, 64, -1, 0},
    {"colours outside their range", 16, 16, 16, 16, -1, 3 << 16},
    {"w steps that round", 8, 8, 8, 8, 0x1p-54, 0},
    {"w steps far below w", 32, 32, 32, 32, 0x1.9b4a48p-41, 0},
    {"no w step", 4, 4, 64, 4, 0.0, 0},
    {"texture too wide for four pixels", 65536, 1, 8, 8, -1, 0},
};

}  // namespace

TEST(SpanPaths, EveryMembersFourPixelPathPaintsWhatItsPlainOneDoes) {
    std::mt19937 rng(31);
    // Both ends can be drawn. The 64-bit bounds let one helper serve the whole int32 range as well
    // as small ranges.
    auto uniform = [&](int64_t lo, int64_t hi) {
        return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
    };
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    TestTarget target(kPathWidth, kPathHeight);
    Tables tables;
    for (int i = 0; i < 256; ++i) {
        tables.level[i] = uint8_t(i * 100 / 255);
        tables.alpha[i] = uint8_t(i * 171 / 255);
    }
    for (const RunCase& c : kCases) {
        // The generator fills the fourth byte of each texel too, so a path that drops or alters
        // that byte is caught.
        TestPicture texture(c.texture_width, c.texture_height, [&](int) { return uint32_t(rng()); });
        TestPicture envmap(c.envmap_width, c.envmap_height, [&](int) { return uint32_t(rng()); });
        for (const SpanMember& member : kSpanMembers) {
            for (int n = 0; n < 200; ++n) {
                RasterState& rs = raster_state;
                rs.texture_pixels = texture.texels();
                // Works as a mask because the widths and heights in kCases are powers of two:
                // width 64 gives 63.
                rs.texture_column_mask = c.texture_width - 1;
                rs.texture_row_mask = c.texture_height - 1;
                rs.texture_shift = texture.image.width_log2;
                rs.envmap_pixels = envmap.texels();
                rs.envmap_shift = envmap.image.width_log2;
                rs.envmap_last = uint32_t(c.envmap_width * c.envmap_height - 1);
                rs.level_table = tables.level;
                rs.alpha_table = tables.alpha;
                rs.flat_colour = uint32_t(rng());
                // One span in three has no bias; the others take one from 0 to 4.
                rs.depth_bias = n % 3 == 0 ? 0.0f : float(real(0, 4));
                RasterEdges& e = rs.edges;
                e.row = int(uniform(0, kPathHeight - 1));
                e.row_offset = e.row * kPathWidth;
                e.left_x = int32_t(uniform(-6 << 16, 44 << 16));
                // A width from -2 to 46 pixels gives empty runs, runs of fewer than four pixels
                // and runs that cross the whole row, on top of the clipping that left_x brings at
                // either side.
                e.right_x = int32_t(e.left_x + uniform(-2 << 16, 46 << 16));
                e.left_w = float(real(0.05, 2.0));
                // Odd spans step the other way, so the fixed steps in the table are tried both
                // rising and falling.
                e.dwdx = float((c.dw < 0 ? real(-0.01, 0.01) : c.dw) * (n % 2 ? -1 : 1));
                e.left_q[VALUE_U] = int32_t(uniform(INT32_MIN, INT32_MAX));
                e.left_q[VALUE_V] = int32_t(uniform(INT32_MIN, INT32_MAX));
                // Up to 300 texels a pixel: on a texture 64 wide, one step can go round it more
                // than four times.
                e.dqdx[VALUE_U] = int32_t(uniform(-300 << 16, 300 << 16));
                e.dqdx[VALUE_V] = int32_t(uniform(-3 << 16, 3 << 16));
                // Environment coordinates from a little before the map to
                // a little past it, and now and then far outside.
                const bool far = n % 7 == 0;
                e.left_q[VALUE_EU] = int32_t(uniform(-2 << 16, (c.envmap_width + 2) << 16));
                e.left_q[VALUE_EV] = int32_t(far ? uniform(INT32_MIN, INT32_MAX)
                                                 : uniform(-1 << 16, (c.envmap_height + 1) << 16));
                e.dqdx[VALUE_EU] = int32_t(uniform(-1 << 16, 1 << 16));
                e.dqdx[VALUE_EV] = int32_t(uniform(-1 << 15, 1 << 15));
                for (int k : {VALUE_R, VALUE_G, VALUE_B}) {
                    const int64_t spread = c.colour_spread;
                    e.left_q[k] = int32_t(uniform(-spread, (256 << 16) + spread));
                    // At six levels a pixel a colour can move by 240 over 40 pixels, so it leaves
                    // its range in the cases without a spread as well.
                    e.dqdx[k] = int32_t(uniform(-(6 << 16), 6 << 16));
                }

                std::vector<uint32_t> pixels(kPathWidth * kPathHeight);
                std::vector<int32_t> depth(kPathWidth * kPathHeight);
                for (uint32_t& p : pixels) p = uint32_t(rng());
                // 0 lets any positive depth pass, 1 hides the run, 2 puts depths in the range of
                // the run's own, and 3 does the same but clears about half of them, so that groups
                // of four pass in part.
                const int mode = n % 4;
                for (int32_t& d : depth) {
                    const float near = float(real(0.05, 2.0) + rs.depth_bias);
                    d = mode == 0 ? float_bits(-1.0f) : mode == 1 ? float_bits(1e30f) : float_bits(near);
                    if (mode == 3 && uniform(0, 1)) d = float_bits(-1.0f);
                }

                // Both paintings start from the same saved pixels and depths and differ only in
                // the switch. The result is copied out because the next painting overwrites the
                // target.
                auto paint = [&](bool four_pixel_paths) {
                    std::copy(pixels.begin(), pixels.end(), target.pixels());
                    std::copy(depth.begin(), depth.end(), target.depth());
                    span_four_pixel_paths = four_pixel_paths;
                    member.routine();
                    // The switch is global; it goes back on so that later spans and tests do not
                    // run with it off.
                    span_four_pixel_paths = true;
                    return std::make_pair(
                        std::vector<uint32_t>(target.pixels(), target.pixels() + pixels.size()),
                        std::vector<int32_t>(target.depth(), target.depth() + depth.size()));
                };
                const auto plain = paint(false);
                const auto fast = paint(true);
                for (size_t i = 0; i < pixels.size(); ++i) {
                    ASSERT_EQ(fast.first[i], plain.first[i])
                        << member.name << ", " << c.what << ", span " << n << ", pixel " << i;
                    // Depths are compared as bit patterns, so a difference in the last place of
                    // the float counts.
                    ASSERT_EQ(fast.second[i], plain.second[i])
                        << member.name << ", " << c.what << ", span " << n << ", pixel " << i;
                }
                ASSERT_TRUE(target.guards_intact()) << member.name << ", " << c.what;
            }
        }
    }
    // The bias would otherwise be added to the depths of tests that run later and expect exact
    // values.
    raster_state.depth_bias = 0;
}
