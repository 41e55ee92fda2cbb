/*
 * Runs the wave effect and compares its target and its internal buffer with reference_frame, a
 * direct per-pixel statement of the rule. Wave builds a ready effect: picture and target come
 * first, then init, which the tests that change tables rely on having run already. Each do_frame
 * depends on the one before through the two phases, the buffer and the target's own pixels, so the
 * reference carries copies of all of these along. The other tests flatten the tables to constants
 * to make single results easy to work out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "display/canvas.h"
#include "display/image.h"
#include "effects/qwave2d.h"
#include "support/test_canvas.h"

namespace {

// Takes the generator by reference, so a caller's earlier draws and the picture come from one
// sequence. The image gets the buffer, and image_release later frees it.
void attach_picture(Image* image, int w, int h, std::mt19937& rng) {
    auto* data = new uint8_t[static_cast<size_t>(w) * h * 4];
    auto* px = reinterpret_cast<uint32_t*>(data);
    for (int i = 0; i < w * h; ++i) px[i] = rng();
    image_attach_pixels(image, "vavudu.jpg", w, h, IMAGE_CANVAS32, data);
}

struct Wave {
    Canvas frame;
    QWave2DEffect effect;
    // Target and picture have the same size here. The order counts: texels points into the
    // attached picture's data, and init checks the target's height, so set_target has to come
    // before it.
    Wave(int w, int h, uint32_t seed = 3) {
        std::mt19937 rng(seed);
        canvas_allocate(&frame, w, h);
        for (int k = 0; k < frame.size; ++k) frame.pixels[k] = rng();
        attach_picture(&effect.picture, w, h, rng);
        effect.texels = reinterpret_cast<uint32_t*>(effect.picture.data);
        effect.set_target(&frame);
        effect.init();
    }
    // Three things to free: the target's pixels, the picture and the effect's buffer. texels only
    // points into the picture and is not freed itself.
    ~Wave() {  // the show keeps its effects; a test frees them
        canvas_release(&frame);
        image_release(&effect.picture);
        delete[] effect.buffer;
    }
    Wave(const Wave&) = delete;
    Wave& operator=(const Wave&) = delete;
};

// In C++ the remainder of a negative number is negative: -1 % 1024 is -1, and adding 1024 before
// the second remainder gives 1023.
int wrap1024(int k) { return ((k % 1024) + 1024) % 1024; }

// One frame written from the rule, pixel by pixel, over copies of the state.
void reference_frame(const QWave2DEffect& e, int& phase_1, int& phase_2,
                     std::vector<uint32_t>& buffer, std::vector<uint32_t>& out, int w, int h) {
    // Both values are read before the phases step, while the row lookups below use the stepped
    // ones. In the first frame these read entry 0, and row 0 then reads entries -1 (wrapped to
    // 1023) and 2.
    const int a0 = e.phase_table_1[wrap1024(phase_1)];
    const int b0 = e.phase_table_2[wrap1024(phase_2)];
    phase_2 -= 1;
    phase_1 += 2;
    for (int i = 0; i < h; ++i) {
        const int p = e.phase_table_1[wrap1024(phase_2 + i)] + b0;
        const int q = e.phase_table_2[wrap1024(phase_1 + i)] + a0;
        for (int j = 0; j < w; ++j) {
            const int k = i * w + j;
            // The shift runs along the whole picture, not within a row, so it can cross into the
            // next row; past the last pixel it falls back to texel 0.
            int src = k + e.shift_x_table[wrap1024(p + j)];
            if (src >= w * h) src = 0;
            buffer[k] = e.texels[src];
            // Rows up to i already hold this frame's copy, and rows below still hold the previous
            // frame's. The copy into buffer[k] must come first, because a shift of 0 reads that
            // same pixel.
            const int g = (e.shift_y_table[wrap1024(q + j)] + i) % h;
            const uint32_t s = buffer[g * w + j], d = out[k];
            const uint32_t blue = ((s & 255) + 7 * (d & 255)) / 8;
            const uint32_t green = (((s >> 8) & 255) + 3 * ((d >> 8) & 255)) / 4;
            const uint32_t red = (((s >> 16) & 255) + ((d >> 16) & 255)) / 2;
            out[k] = (d & 0xFF000000u) | red << 16 | green << 8 | blue;
        }
    }
}

}  // namespace

TEST(WaveTables, WorkedEntriesRangesAndPeaks) {
    Wave wave(320, 240);
    const QWave2DEffect& e = wave.effect;
    const struct {
        int k, phase_1, shift_x, phase_2, shift_y;
    } cases[] = {{0, 128, 24, 128, 16}, {64, 67, 12, 97, 12}, {128, 174, 32, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(e.phase_table_1[c.k], c.phase_1) << c.k;
        EXPECT_EQ(e.shift_x_table[c.k], c.shift_x) << c.k;
        EXPECT_EQ(e.phase_table_2[c.k], c.phase_2) << c.k;
        EXPECT_EQ(e.shift_y_table[c.k], c.shift_y) << c.k;
    }
    // EXPECT_DOUBLE_EQ allows a difference of four units in the last place.
    EXPECT_DOUBLE_EQ(qwave_peak_1(), 2.7357226360963387);
    EXPECT_DOUBLE_EQ(qwave_peak_2(), 2.9999999999994125);
    auto range = [](const int* t) {
        return std::pair{*std::min_element(t, t + 1024), *std::max_element(t, t + 1024)};
    };
    EXPECT_EQ(range(e.phase_table_1), (std::pair{0, 255}));
    EXPECT_EQ(range(e.phase_table_2), (std::pair{0, 255}));
    EXPECT_EQ(range(e.shift_x_table), (std::pair{0, 47}));
    EXPECT_EQ(range(e.shift_y_table), (std::pair{0, 31}));
    // The first wrap and the far end of the checked range: 240 gives 0, 2399 gives 239.
    for (int k : {0, 239, 240, 2399}) EXPECT_EQ(e.row_wrap[k], k % 240);
    EXPECT_EQ(e.phase_1, 0);
    EXPECT_EQ(e.phase_2, 0);
}

TEST(WaveFrame, MatchesTheRuleFrameAfterFrame) {
    // Odd sizes and the demo's; several frames so the phases go negative
    // and the previous frame's rows are read back.
    for (auto [w, h] : {std::pair{320, 240}, std::pair{37, 29}, std::pair{5, 3}}) {
        Wave wave(w, h);
        // The target's random pixels are copied before the first frame, since each frame blends
        // onto them; the buffer starts as zeros.
        std::vector<uint32_t> buffer(w * h, 0), out(wave.frame.pixels, wave.frame.pixels + w * h);
        int phase_1 = 0, phase_2 = 0;
        for (int frame = 0; frame < 6; ++frame) {
            wave.effect.do_frame(0.0);
            reference_frame(wave.effect, phase_1, phase_2, buffer, out, w, h);
            ASSERT_TRUE(std::equal(out.begin(), out.end(), wave.frame.pixels))
                << w << "x" << h << " frame " << frame;
            ASSERT_TRUE(std::equal(buffer.begin(), buffer.end(), wave.effect.buffer));
        }
        // Six frames of +2 and -1.
        EXPECT_EQ(wave.effect.phase_1, 12);
        EXPECT_EQ(wave.effect.phase_2, -6);
    }
}

TEST(WaveFrame, RowShiftsSetBeyond31StillFollowTheRule) {
    // Tables changed after init: rows further down than init makes are
    // still read through the row wrap.
    Wave wave(13, 70);
    std::mt19937 rng(8);
    // Shifts up to 63 on 70 rows: row 69 with shift 63 is 132, which wraps to row 62.
    for (int& shift : wave.effect.shift_y_table) shift = int(rng() % 64);
    std::vector<uint32_t> buffer(13 * 70, 0), out(wave.frame.pixels, wave.frame.pixels + 13 * 70);
    int phase_1 = 0, phase_2 = 0;
    for (int frame = 0; frame < 3; ++frame) {
        wave.effect.do_frame(0.0);
        reference_frame(wave.effect, phase_1, phase_2, buffer, out, 13, 70);
        ASSERT_TRUE(std::equal(out.begin(), out.end(), wave.frame.pixels)) << frame;
    }
}

TEST(WaveFrame, FirstFrameStepsThePhases) {
    Wave wave(16, 8);
    wave.effect.do_frame(0.0);
    EXPECT_EQ(wave.effect.phase_1, 2);
    EXPECT_EQ(wave.effect.phase_2, -1);  // reads entry 1023 from now on
}

TEST(WaveFrame, BlendMovesRedByHalfGreenByQuarterBlueByEighth) {
    Wave wave(8, 4);
    QWave2DEffect& e = wave.effect;
    // Zero shifts make each pixel read its own texel, copied just before. From 0 towards 255 the
    // steps are 255 / 2, 255 / 4 and 255 / 8 with fractions dropped, and the fourth byte stays
    // 0xAB.
    std::fill(e.shift_x_table, e.shift_x_table + 1024, 0);
    std::fill(e.shift_y_table, e.shift_y_table + 1024, 0);
    std::fill(e.texels, e.texels + 32, 0x00FFFFFFu);
    std::fill(wave.frame.pixels, wave.frame.pixels + 32, 0xAB000000u);
    e.do_frame(0.0);
    for (int k = 0; k < 32; ++k) ASSERT_EQ(wave.frame.pixels[k], 0xAB7F3F1Fu) << k;  // 127, 63, 31
}

TEST(WaveFrame, ShiftsPastTheLastPixelCopyTexelZero) {
    Wave wave(8, 4);
    QWave2DEffect& e = wave.effect;
    std::fill(e.shift_x_table, e.shift_x_table + 1024, 5);
    std::fill(e.shift_y_table, e.shift_y_table + 1024, 0);
    // Each texel differs, so the comparison shows which one was copied. Pixel 3 takes texel 8 from
    // the next row, and pixels 27 to 31 take texel 0.
    for (int i = 0; i < 32; ++i) e.texels[i] = 0x00010101u * (i + 1);
    e.do_frame(0.0);
    for (int k = 0; k < 32; ++k) EXPECT_EQ(e.buffer[k], k + 5 < 32 ? e.texels[k + 5] : e.texels[0]) << k;
}

TEST(WaveFrame, RowsNotYetCopiedReadTheClearedBufferOnTheFirstFrame) {
    Wave wave(6, 4);
    QWave2DEffect& e = wave.effect;
    std::fill(e.shift_x_table, e.shift_x_table + 1024, 0);
    std::fill(e.shift_y_table, e.shift_y_table + 1024, 1);  // every row reads the one below
    std::fill(e.texels, e.texels + 24, 0x00FFFFFFu);
    std::fill(wave.frame.pixels, wave.frame.pixels + 24, 0x00808080u);
    e.do_frame(0.0);
    // Rows 0 to 2 read rows not yet copied: zeros. Row 3 wraps to row 0, copied.
    for (int k = 0; k < 18; ++k) ASSERT_EQ(wave.frame.pixels[k], 0x00406070u) << k;
    // White onto 0x80: (255 + 128) / 2 = 0xBF, (255 + 3 * 128) / 4 = 0x9F, (255 + 7 * 128) / 8 =
    // 0x8F. Over zeros the same weights leave 64, 96 and 112.
    for (int k = 18; k < 24; ++k) ASSERT_EQ(wave.frame.pixels[k], 0x00BF9F8Fu) << k;
}

TEST(WaveFrame, ASmallerPictureIsNeverReadPastItsEnd) {
    Wave wave(8, 4);
    QWave2DEffect& e = wave.effect;
    std::mt19937 rng(1);
    attach_picture(&e.picture, 4, 4, rng);  // 16 pixels for a 32-pixel target
    // texels has to follow the new picture. init does not run again, so the frame itself must
    // respect the smaller size.
    e.texels = reinterpret_cast<uint32_t*>(e.picture.data);
    std::fill(e.shift_x_table, e.shift_x_table + 1024, 0);
    e.do_frame(0.0);
    for (int k = 0; k < 32; ++k) EXPECT_EQ(e.buffer[k], k < 16 ? e.texels[k] : e.texels[0]) << k;
}

TEST(WaveDeath, TargetsTallerThan2369RowsAreRefused) {
    // With shifts up to 31, row 2368 reaches wrap entry 2399, the highest one checked above; one
    // more row would need entry 2400. EXPECT_EXIT runs init in a child process and matches its
    // exit code and error output.
    TestCanvas tall(1, 2370);
    QWave2DEffect e;
    e.set_target(&tall);
    EXPECT_EXIT(e.init(), ::testing::ExitedWithCode(1), "qwave2D error: target taller than 2369 rows");
}
