#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "display/canvas.h"
#include "effects/water.h"
#include "support/test_canvas.h"

namespace {

struct Water {
    Canvas frame;
    WaterEffect effect;
    std::vector<uint32_t> picture;
    Water(int w, int h, uint32_t seed = 4) : picture(static_cast<size_t>(w) * h) {
        std::mt19937 rng(seed);
        canvas_allocate(&frame, w, h);
        for (int k = 0; k < frame.size; ++k) frame.pixels[k] = rng();
        for (auto& p : picture) p = rng();
        effect.texels = picture.data();
        effect.texel_count = picture.size();
        effect.set_target(&frame);
        effect.init();
    }
    ~Water() {  // the show keeps its effects; a test frees them
        canvas_release(&frame);
        delete[] effect.heights_a;
        delete[] effect.heights_b;
    }
    Water(const Water&) = delete;
    Water& operator=(const Water&) = delete;
};

int byte_lane(uint32_t pixel, int n) { return (pixel >> (8 * n)) & 255; }

uint32_t raised(uint32_t pixel, int amount) {
    uint32_t out = 0;
    for (int n = 0; n < 4; ++n) out |= uint32_t(std::min(byte_lane(pixel, n) + amount, 255)) << (8 * n);
    return out;
}

// The whole water frame written from the rule, with its own copy of the
// generator.
struct WaterModel {
    int w, h;
    uint32_t random = 1;
    std::vector<uint16_t> a, b;
    WaterModel(int w_, int h_) : w(w_), h(h_), a(w_ * h_), b(w_ * h_) {}
    int next() {
        random = random * 214013u + 2531011u;
        return (random >> 16) & 0x7FFF;
    }
    void frame(const std::vector<uint32_t>& tex, std::vector<uint32_t>& out) {
        const int row = next() % (h - 2) + 2, col = next() % (w - 2) + 2, d = row * w + col;
        const int offsets[9] = {0, -1, 1, -w, w, -w - 1, -w + 1, w - 1, w + 1};
        const uint16_t heights[9] = {253, 183, 183, 173, 173, 165, 165, 165, 165};
        for (int n = 0; n < 9; ++n)
            if (d + offsets[n] < w * h) a[d + offsets[n]] = heights[n];
        const int words = (h - 8) * w / 4 * 4;
        for (int c = 3 * w; c < 3 * w + words; ++c) {
            int s = 0;
            for (int n = 1; n < 9; ++n) s += a[c + offsets[n]];
            s = (s % 65536) >> 2;
            const int e = (b[c] + (b[c] >> 7)) % 65536;
            b[c] = static_cast<uint16_t>(e >= s ? 0 : s - e);
        }
        for (int k = 0; k < w * h - w; ++k) {
            const int i = ((b[k] + b[k + 1] + b[k + w]) % 65536) >> 4;
            out[k] = raised(tex[std::min<size_t>(k + i, tex.size() - 1)], i & 255);
        }
        std::swap(a, b);
    }
};

}  // namespace

TEST(WaterRandom, FollowsTheCLibrarySequenceFromState1) {
    reset_random();
    const int want[] = {41, 18467, 6334, 26500, 19169, 15724};
    for (int v : want) EXPECT_EQ(next_random(), v);
    reset_random();
    EXPECT_EQ(next_random(), 41);
}

TEST(WaterFrame, FirstFrameOf320x240) {
    reset_random();
    Water water(320, 240);
    WaterEffect& e = water.effect;
    e.do_frame(0.0);
    const int w = 320, d = 43 * w + 25;  // draws 41 and 18467
    // The fields have swapped: the drop is in the older one, the drawn one
    // is heights_a now.
    EXPECT_EQ(e.heights_b[d], 253);
    EXPECT_EQ(e.heights_b[d + w + 1], 165);
    EXPECT_EQ(e.heights_a[d], 343);
    EXPECT_EQ(e.heights_a[d + 1], 232);
    EXPECT_EQ(e.heights_a[d + w], 237);
    EXPECT_EQ(water.frame.pixels[d], raised(water.picture[d + 50], 50));
}

TEST(WaterFrame, BothInstancesDrawFromOneSequence) {
    reset_random();
    Water first(320, 240), second(320, 240);
    first.effect.do_frame(0.0);
    second.effect.do_frame(0.0);  // draws 6334 and 26500: row 148, column 108
    EXPECT_EQ(second.effect.heights_b[148 * 320 + 108], 253);
    EXPECT_EQ(second.effect.heights_b[43 * 320 + 25], 0);
}

TEST(WaterFrame, MatchesTheRuleOverManyFrames) {
    // The demo's size, widths whose step count leaves words out, tiny fields.
    for (auto [w, h] : {std::pair{320, 240}, std::pair{5, 11}, std::pair{7, 13}, std::pair{3, 3},
                        std::pair{13, 9}}) {
        reset_random();
        Water water(w, h);
        WaterModel model(w, h);
        std::vector<uint32_t> out(water.frame.pixels, water.frame.pixels + w * h);
        for (int frame = 0; frame < 40; ++frame) {
            water.effect.do_frame(0.0);
            model.frame(water.picture, out);
            ASSERT_TRUE(std::equal(out.begin(), out.end(), water.frame.pixels))
                << w << "x" << h << " frame " << frame;
            ASSERT_TRUE(std::equal(model.a.begin(), model.a.end(), water.effect.heights_a));
            ASSERT_TRUE(std::equal(model.b.begin(), model.b.end(), water.effect.heights_b));
        }
    }
}

TEST(WaterFrame, FlatSurfaceShowsThePictureAndKeepsTheLastRow) {
    // Eight rows: no wave step, so the drawn field stays 0 in the first frame.
    reset_random();
    Water water(16, 8);
    const std::vector<uint32_t> before(water.frame.pixels, water.frame.pixels + 16 * 8);
    water.effect.do_frame(0.0);
    for (int k = 0; k < 16 * 7; ++k) ASSERT_EQ(water.frame.pixels[k], water.picture[k]) << k;
    for (int k = 16 * 7; k < 16 * 8; ++k) ASSERT_EQ(water.frame.pixels[k], before[k]) << k;
}

TEST(WaterDrop, NearTheEndOnlyWordsInsideTheFieldAreSet) {
    const int w = 10, h = 6, size = w * h;
    const struct {
        int row, column, written;
    } cases[] = {
        {5, 9, 5},  // last row, last column: d + 1 and the row below are past
        {5, 4, 6},  // last row: nothing below
        {4, 9, 8},  // row before, last column: d + W + 1 would be one past
        {4, 4, 9},
    };
    for (const auto& c : cases) {
        std::vector<uint16_t> field(size + w + 2, 7);  // guard words past the field
        water_drop(field.data(), w, size, c.row * w + c.column);
        int written = 0;
        for (int k = 0; k < size; ++k) written += field[k] != 7;
        EXPECT_EQ(written, c.written) << c.row << " " << c.column;
        for (size_t k = size; k < field.size(); ++k) ASSERT_EQ(field[k], 7) << "past the field";
        EXPECT_EQ(field[c.row * w + c.column], 253);
    }
}

TEST(WaterFrame, LookUpsPastThePictureReadItsLastPixel) {
    reset_random();
    Water water(8, 10);
    WaterEffect& e = water.effect;
    // The drawn field; the wave step only writes its rows 3 and 4, the drop
    // lands in the other field.
    e.heights_b[8 * 8 + 6] = 4000;
    e.do_frame(0.0);
    const int i = 4000 >> 4;  // 250 places on from pixel 70: past pixel 79
    EXPECT_EQ(water.frame.pixels[8 * 8 + 6], raised(water.picture[79], i & 255));
    EXPECT_EQ(water.frame.pixels[8 * 8 + 5], raised(water.picture[79], i & 255));
}

TEST(WaterDeath, TargetsSmallerThan3x3AreRefused) {
    TestCanvas tiny(2, 40);
    WaterEffect e;
    e.set_target(&tiny);
    EXPECT_EXIT(e.init(), ::testing::ExitedWithCode(1), "water error: target smaller than 3x3");
}
