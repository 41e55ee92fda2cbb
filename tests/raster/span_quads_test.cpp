// span_tex's four-pixel path against span_tex_plain, one pixel at a time:
// the same pixels and depths for spans that take the fast path, spans whose
// w steps would round, textures too wide for it, clipped and partly hidden
// runs.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "raster/raster_state.h"
#include "raster/span.h"
#include "raster/span_frame.h"
#include "raster_support.h"

namespace {

struct QuadCase {
    const char* what;
    int texture_width, texture_height;
    double w_low, w_high;    // left w
    double dw_low, dw_high;  // per pixel
    double bias;             // below 0: random from 0 to 4
};

// 2^-54: each step of w = 1 rounds away, four of them together do not,
// and with the bias 2^-24 the rounding to single shows the difference.
constexpr double kBelowHalfAStep = 0x1p-54;

const QuadCase kQuadCases[] = {
    {"ordinary w", 64, 32, 0.05, 2.0, -0.01, 0.01, -1},
    {"w steps that round", 64, 32, 1.0, 1.0, kBelowHalfAStep, kBelowHalfAStep, 0x1p-24},
    {"large w, small steps", 64, 32, 2.0e6, 4.0e6, 1.0e-4, 3.0e-4, -1},
    {"w + bias that rounds", 64, 32, 0.05, 2.0, -1.0e-6, 1.0e-6, 1048577.0},
    {"no w step", 8, 8, 0.1, 1.0, 0.0, 0.0, -1},
    {"widest texture for the fast path", 16384, 2, 0.05, 2.0, -0.01, 0.01, -1},
    {"texture too wide for it", 65536, 1, 0.05, 2.0, -0.01, 0.01, -1},
};

}  // namespace

TEST(SpanQuads, FourPixelPathPaintsWhatThePlainOneDoes) {
    constexpr int kWidth = 37, kHeight = 3;
    std::mt19937 rng(77);
    auto uniform = [&](int64_t lo, int64_t hi) {
        return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
    };
    auto real = [&](double lo, double hi) {
        return lo == hi ? lo : std::uniform_real_distribution<double>(lo, hi)(rng);
    };
    TestTarget target(kWidth, kHeight);
    for (const QuadCase& c : kQuadCases) {
        TestPicture texture(c.texture_width, c.texture_height, [&](int) { return uint32_t(rng()); });
        for (int n = 0; n < 300; ++n) {
            RasterState& rs = raster_state;
            rs.texture_pixels = texture.texels();
            rs.texture_column_mask = c.texture_width - 1;
            rs.texture_row_mask = c.texture_height - 1;
            rs.texture_shift = texture.image.width_log2;
            rs.depth_bias = c.bias >= 0 ? float(c.bias) : n % 3 == 0 ? 0.0f : float(real(0, 4));
            RasterEdges& e = rs.edges;
            e.row = int(uniform(0, kHeight - 1));
            e.row_offset = e.row * kWidth;
            e.left_x = int32_t(uniform(-9 << 16, 40 << 16));
            e.right_x = int32_t(e.left_x + uniform(-2 << 16, 45 << 16));
            e.left_w = float(real(c.w_low, c.w_high));
            e.dwdx = float(real(c.dw_low, c.dw_high) * (n % 2 ? -1 : 1));
            e.left_q[VALUE_U] = int32_t(uniform(INT32_MIN, INT32_MAX));
            e.left_q[VALUE_V] = int32_t(uniform(INT32_MIN, INT32_MAX));
            e.dqdx[VALUE_U] = int32_t(uniform(-300 << 16, 300 << 16));
            e.dqdx[VALUE_V] = int32_t(uniform(-3 << 16, 3 << 16));

            // Random pixels; depths around w, some clear, so that quads
            // pass whole, in part or not at all.
            std::vector<uint32_t> pixels(kWidth * kHeight);
            std::vector<int32_t> depth(kWidth * kHeight);
            for (uint32_t& p : pixels) p = uint32_t(rng());
            const int mode = n % 4;
            for (int32_t& d : depth) {
                const float near = float(real(c.w_low, c.w_high) + rs.depth_bias);
                d = mode == 0 ? float_bits(-1.0f) : mode == 1 ? float_bits(1e30f) : float_bits(near);
                if (mode == 3 && uniform(0, 1)) d = float_bits(-1.0f);
            }

            std::copy(pixels.begin(), pixels.end(), target.pixels());
            std::copy(depth.begin(), depth.end(), target.depth());
            span_tex_plain();
            const std::vector<uint32_t> plain_pixels(target.pixels(), target.pixels() + pixels.size());
            const std::vector<int32_t> plain_depth(target.depth(), target.depth() + depth.size());

            std::copy(pixels.begin(), pixels.end(), target.pixels());
            std::copy(depth.begin(), depth.end(), target.depth());
            span_tex();
            for (size_t i = 0; i < pixels.size(); ++i) {
                ASSERT_EQ(target.pixels()[i], plain_pixels[i]) << c.what << " span " << n << " pixel " << i;
                ASSERT_EQ(target.depth()[i], plain_depth[i]) << c.what << " span " << n << " pixel " << i;
            }
            ASSERT_TRUE(target.guards_intact()) << c.what;
        }
    }
    raster_state.depth_bias = 0;
}

// Where single_steps_are_exact says so, stepping w by dw one pixel at a time
// in double gives w + k dw at every step, as the lane rows compute it; w and
// dw of every sign, exponents from equal to far apart, runs short and long.
TEST(SpanQuads, StepsCalledExactAreWhatSteppingOnePixelAtATimeGives) {
    std::mt19937 rng(91);
    auto mantissa = [&] { return float(1 + std::uniform_real_distribution<double>(0, 1)(rng)); };
    auto sign = [&] { return rng() % 2 ? 1.0f : -1.0f; };
    int exact = 0, not_exact = 0;
    for (int i = 0; i < 100000; ++i) {
        const int exponent = int(rng() % 40) - 20;
        const float w = sign() * std::ldexp(mantissa(), exponent);
        const float dw = rng() % 16 ? sign() * std::ldexp(mantissa(), exponent - int(rng() % 40) + 4) : 0.0f;
        const int32_t n = int32_t(1 + rng() % (rng() % 2 ? 16 : 400));
        if (!span_frame::single_steps_are_exact(w, dw, n)) {
            ++not_exact;
            continue;
        }
        ++exact;
        double stepped = w;
        for (int k = 0; k <= n + 2; ++k) {
            ASSERT_EQ(stepped, double(w) + double(k) * double(dw)) << w << " " << dw << " " << n << " " << k;
            stepped += dw;
        }
    }
    // Both answers are given often.
    EXPECT_GT(exact, 10000);
    EXPECT_GT(not_exact, 10000);
    // Zero, subnormal, infinite and NaN w are never called exact, nor NaN or infinite steps.
    for (float bad : {0.0f, 1e-40f, INFINITY, NAN}) EXPECT_FALSE(span_frame::single_steps_are_exact(bad, 0.0f, 4));
    for (float bad : {INFINITY, NAN}) EXPECT_FALSE(span_frame::single_steps_are_exact(1.0f, bad, 4));
}
