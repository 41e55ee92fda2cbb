/*
 * Checks the fade to black, the flash to white and the saturating byte arithmetic in packed.h. The
 * level functions turn a time and a window into an amount from 0 to 255; the effects then subtract
 * it from, or add it to, the pixels of their target canvas. Levels are tested first as plain
 * numbers, then through do_frame on canvases of one colour, and last the packed functions are
 * compared with a byte-by-byte reference.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "display/canvas.h"
#include "effects/fade_flash.h"
#include "effects/packed.h"
#include "support/test_canvas.h"

namespace {

// A canvas with the same value in every pixel, so a result can be worked out once and compared
// everywhere.
struct Filled : TestCanvas {
    Filled(int width, int height, uint32_t value) : TestCanvas(width, height) {
        for (int i = 0; i < size; ++i) pixels[i] = value;
    }
};

}  // namespace

TEST(Fade, LevelGrowsLinearlyOverTheWindow) {
    EXPECT_EQ(fade_level(0.2, 0.2, 0.4), 0);
    EXPECT_EQ(fade_level(0.3, 0.2, 0.4), 127);  // 127.5 truncated
    EXPECT_EQ(fade_level(0.4, 0.2, 0.4), 255);
    EXPECT_EQ(fade_level(0.5, 0.5, 0.5), 0);    // empty window: nothing changes
}

TEST(Fade, SubtractsTheLevelFromEveryByteFlooredAtZero) {
    Filled c(4, 2, 0x00FF8040);
    FadeEffect fade;
    fade.set_window(0.0, 1.0);
    fade.set_target(&c);
    // The small addition keeps the product with 255 from landing just under 128 and being
    // truncated to 127. Per byte: 0xFF - 0x80 = 0x7F, while 0x80 and 0x40 end at 0.
    fade.do_frame(128.0 / 255.0 + 1e-9);  // level 128
    for (int i = 0; i < c.size; ++i) EXPECT_EQ(c.pixels[i], 0x007F0000u);

    Filled d(4, 2, 0xFFFFFFFF);
    fade.set_target(&d);
    fade.do_frame(1.0);  // the end: black, fourth byte included
    for (int i = 0; i < d.size; ++i) EXPECT_EQ(d.pixels[i], 0u);
}

TEST(Flash, PulseValuesAcrossTheWindow) {
    const struct {
        double t;
        // t is the fraction of the window. The peak is 253, not 255, and the flanks give 127 and
        // 126, so these are exact truncated results and not a symmetric curve.
        int b;
    } cases[] = {{0.0, 0}, {0.1, 24}, {0.25, 127}, {0.5, 253}, {0.75, 126}, {0.9, 24}, {1.0, 0}};
    for (const auto& c : cases) EXPECT_EQ(flash_level(0.2 + 0.4 * c.t, 0.2, 0.6), c.b) << c.t;
    EXPECT_EQ(flash_level(0.3, 0.3, 0.3), 0);     // empty window
    EXPECT_EQ(flash_level(-1.0, 0.0, 1.0), 0);    // clamped to the start
    EXPECT_EQ(flash_level(2.0, 0.0, 1.0), 0);     // clamped to the end
}

TEST(Flash, AddsToColourBytesOnlyCappedAt255) {
    Filled c(2, 1, 0x00102030);
    // Colour bytes of 0 show the added amount itself, uncapped, and the non-zero fourth byte shows
    // whether it is touched.
    c.pixels[1] = 0xAB000000;
    FlashEffect flash;
    flash.set_window(0.2, 0.6);
    flash.set_target(&c);
    flash.do_frame(0.4);  // the middle: b = 253
    EXPECT_EQ(c.pixels[0], 0x00FFFFFFu);
    EXPECT_EQ(c.pixels[1], 0xABFDFDFDu);  // the fourth byte is left alone
}

TEST(FadeAndFlash, OddPixelCountsKeepTheLastPixelAndTinyTargetsAreLeftAlone) {
    Filled odd(3, 1, 0x00808080);
    FlashEffect flash;
    flash.set_window(0.0, 1.0);
    flash.set_target(&odd);
    flash.do_frame(0.5);
    EXPECT_EQ(odd.pixels[0], 0x00FFFFFFu);
    // Pixels are handled in pairs: three pixels make one pair, and the third keeps its value.
    EXPECT_EQ(odd.pixels[2], 0x00808080u);

    Filled one(1, 1, 0x00808080);
    FadeEffect fade;
    fade.set_target(&one);
    fade.do_frame(1.0);
    EXPECT_EQ(one.pixels[0], 0x00808080u);
    fade.set_target(nullptr);
    fade.do_frame(1.0);
}

TEST(Packed, FastAndPlainPathsGiveTheSameBytes) {
    std::mt19937 rng(7);
    for (size_t pairs : {0u, 1u, 2u, 3u, 17u, 1000u}) {
        // Eight bytes follow the last pair. They stay as they were in the expected vector, so a
        // write past the end shows as a difference.
        std::vector<uint8_t> a(pairs * 8 + 8), b;
        for (auto& x : a) x = static_cast<uint8_t>(rng());
        const uint64_t constant = (uint64_t(rng()) << 32) | rng();
        for (int op = 0; op < 2; ++op) {
            b = a;
            std::vector<uint8_t> want = a;
            for (size_t i = 0; i < pairs * 8; ++i) {
                const int cb = static_cast<uint8_t>(constant >> (8 * (i & 7)));
                // Worked in int so that the excess is visible before it is held: 10 - 20 = -10
                // becomes 0, 200 + 100 = 300 becomes 255. Byte i uses byte i & 7 of the constant,
                // so byte 9 uses byte 1.
                const int v = op == 0 ? a[i] - cb : a[i] + cb;
                want[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
            }
            std::vector<uint8_t> plain = a;
            if (op == 0) {
                packed_sub_saturate(b.data(), pairs, constant);
                packed_sub_saturate_plain(plain.data(), pairs, constant);
            } else {
                packed_add_saturate(b.data(), pairs, constant);
                packed_add_saturate_plain(plain.data(), pairs, constant);
            }
            EXPECT_EQ(b, want) << "op " << op << " pairs " << pairs;
            EXPECT_EQ(plain, want) << "op " << op << " pairs " << pairs;
        }
    }
}
