// The tunnel's, wave's and water's packed rules against plain scalar
// versions written from the rules, over random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "effects/packed.h"

namespace {

// Byte n of a pixel counted from the lowest: 0 blue, 1 green, 2 red, 3 the fourth byte.
int lane(uint32_t pixel, int n) { return (pixel >> (8 * n)) & 255; }

// The inverse of lane. Channels must already be 0 to 255, since nothing is masked and a larger
// value would spill into the next byte.
uint32_t pixel_of(const int channel[4]) {
    uint32_t p = 0;
    for (int n = 0; n < 4; ++n) p |= static_cast<uint32_t>(channel[n]) << (8 * n);
    return p;
}

// ((2^n - 1) d + t) >> n per colour, strength 0 taking the texel; fourth byte 0.
uint32_t trail_reference(uint32_t d, uint32_t t, int red, int green, int blue) {
    // The arguments come as red, green, blue, but the lanes run from blue upwards, hence the
    // reversed order.
    const int strength[3] = {blue, green, red};
    int out[4] = {0, 0, 0, 0};
    for (int n = 0; n < 3; ++n)
        out[n] = (((1 << strength[n]) - 1) * lane(d, n) + lane(t, n)) >> strength[n];
    return pixel_of(out);
}

// Draws from the caller's generator, so the fixed seed of each test and the order of its calls
// decide the data.
std::vector<uint32_t> random_pixels(std::mt19937& rng, size_t n) {
    std::vector<uint32_t> v(n);
    for (auto& p : v) p = rng();
    return v;
}

}  // namespace

// Runs all 9 * 9 * 9 = 729 combinations of strengths. Both paths are compared with the reference
// and not only with each other, so a mistake they share would show.
TEST(TrailBlend, BothPathsMatchTheRuleForEveryStrengthUpTo8) {
    std::mt19937 rng(11);
    for (int r = 0; r <= 8; ++r)
        for (int g = 0; g <= 8; ++g)
            for (int b = 0; b <= 8; ++b) {
                // 0 to 11 pixels: up to two rounds of four and up to three left over, or nothing
                // at all.
                const size_t count = rng() % 12;  // the four-pixel rounds and the rest
                const auto old = random_pixels(rng, count);
                const auto tex = random_pixels(rng, count);
                std::vector<uint32_t> want(count);
                for (size_t k = 0; k < count; ++k) want[k] = trail_reference(old[k], tex[k], r, g, b);
                const TrailWeights w = trail_weights(r, g, b);
                auto fast = old, plain = old;
                packed_trail_blend(fast.data(), tex.data(), count, &w);
                packed_trail_blend_plain(plain.data(), tex.data(), count, &w);
                ASSERT_EQ(fast, want) << r << g << b;
                ASSERT_EQ(plain, want) << r << g << b;
            }
}

TEST(TrailBlend, ExtremeChannelsAndTheDemoStrengths) {
    const TrailWeights w = trail_weights(1, 2, 3);
    // Old pixel 200 in every byte, texel 0: red 100, green 150, blue 175.
    uint32_t px[5] = {0xC8C8C8C8, 0xC8C8C8C8, 0xC8C8C8C8, 0xC8C8C8C8, 0xC8C8C8C8};
    // Five pixels make one round of four and one left over. With a texel of 0 the old 200 becomes
    // 200 >> 1 = 100, 600 >> 2 = 150 and 1400 >> 3 = 175.
    const uint32_t tex[5] = {};
    packed_trail_blend(px, tex, 5, &w);
    for (uint32_t p : px) EXPECT_EQ(p, 0x006496AFu);
    // Strength 8 with 255 everywhere: the largest sums stay exact.
    const TrailWeights w8 = trail_weights(8, 8, 8);
    // 255 * 255 + 255 = 65280 still fits 16 unsigned bits but not signed ones, and >> 8 gives 255
    // again.
    uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const uint32_t wtex[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    packed_trail_blend(white, wtex, 4, &w8);
    for (uint32_t p : white) EXPECT_EQ(p, 0x00FFFFFFu);
}

namespace {

// Wave rule over a whole field; only words [first, first + count) change.
void wave_reference(std::vector<uint16_t>& next, const std::vector<uint16_t>& cur, int pitch,
                    int first, int count) {
    // The eight neighbours lie up to pitch + 1 words before and after c, so the caller has to
    // leave that margin at both ends of the field.
    for (int c = first; c < first + count; ++c) {
        int s = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy) s += cur[c + dy * pitch + dx];
        // The sum is cut to 16 bits before the shift, not after: eight neighbours of 10000 make
        // 80000, which wraps to 14464 and gives 3616.
        s = (s % 65536) >> 2;
        const int e = (next[c] + (next[c] >> 7)) % 65536;
        // next holds the older field on entry and the new one on return. With neighbours of 100, s
        // is 200; an old 128 gives e = 128 + 1 = 129 and a new height of 71. Where e reaches s the
        // result is 0, not a wrapped negative.
        next[c] = static_cast<uint16_t>(e >= s ? 0 : s - e);
    }
}

}  // namespace

TEST(WaveStep, BothPathsMatchTheRuleIncludingWrapAndClipping) {
    std::mt19937 rng(5);
    for (int pitch : {4, 5, 13, 320}) {
        for (size_t quads : {0u, 1u, 2u, 3u, 7u, 40u}) {
            const int first = pitch + 1;
            // Exactly the margin the rule reads: the last changed word is first + 4 * quads - 1,
            // and its farthest neighbour is the last word of the field.
            const size_t field = first + quads * 4 + pitch + 1;
            std::vector<uint16_t> cur(field), next(field);
            for (int round = 0; round < 3; ++round) {
                // Small heights, large ones (sums wrap) and a mix.
                for (auto& h : cur) h = round == 0 ? rng() % 600 : round == 1 ? rng() : rng() % 20000;
                // In round 0 a sum is at most 8 * 599 = 4792 and cannot wrap; in the later rounds
                // the old height plus its 128th may pass 65535 too.
                for (auto& h : next) h = round == 0 ? rng() % 600 : rng();
                auto want = next;
                wave_reference(want, cur, pitch, first, static_cast<int>(quads * 4));
                // The copies are whole fields, so the comparison also shows a write before the
                // first word or after the last.
                auto fast = next, plain = next;
                packed_wave_step(fast.data() + first, cur.data() + first, quads, pitch);
                packed_wave_step_plain(plain.data() + first, cur.data() + first, quads, pitch);
                ASSERT_EQ(fast, want) << pitch << " " << quads << " " << round;
                ASSERT_EQ(plain, want) << pitch << " " << quads << " " << round;
            }
        }
    }
}

TEST(RippleDraw, BothPathsMatchTheRuleAndStopAtTheLastTexel) {
    std::mt19937 rng(9);
    for (int pitch : {3, 8, 321}) {
        // 6000: long enough for look-ups that can never pass the last texel
        // before the ones that can.
        for (size_t count : {0u, 1u, 7u, 8u, 9u, 100u, 6000u}) {
            for (int round = 0; round < 3; ++round) {
                std::vector<uint16_t> h(count + pitch + 1);
                // Round 0 moves a look-up by at most 3 * 63 >> 4 = 11 texels. In the other rounds
                // the sum can pass 65535 and wrap, and the move can be as large as 4095.
                for (auto& x : h) x = round == 0 ? rng() % 64 : round == 1 ? rng() : rng() % 30000;
                // A picture of count pixels, or fewer: the look-ups run past it.
                const size_t texels = round == 2 ? count / 2 + 1 : count + 1;
                const auto tex = random_pixels(rng, texels);
                std::vector<uint32_t> want(count);
                for (size_t k = 0; k < count; ++k) {
                    const int i = ((h[k] + h[k + 1] + h[k + pitch]) % 65536) >> 4;
                    // A look-up past the picture takes the last texel and does not wrap to the
                    // start. With 6001 texels and a move of at most 4095, pixels up to 1905 cannot
                    // get there.
                    const uint32_t t = tex[std::min(k + i, texels - 1)];
                    int out[4];
                    for (int n = 0; n < 4; ++n) out[n] = std::min(lane(t, n) + (i & 255), 255);
                    want[k] = pixel_of(out);
                }
                std::vector<uint32_t> fast(count), plain(count);
                // The fifth argument is the index of the last texel, not the number of texels.
                packed_ripple_draw(fast.data(), h.data(), pitch, tex.data(), texels - 1, count);
                packed_ripple_draw_plain(plain.data(), h.data(), pitch, tex.data(), texels - 1, count);
                ASSERT_EQ(fast, want) << pitch << " " << count << " " << round;
                ASSERT_EQ(plain, want) << pitch << " " << count << " " << round;
            }
        }
    }
}

TEST(RippleDraw, BrightnessIsTheLowByteOfTheShift) {
    // i = 4800 >> 4 = 300: the look-up moves 300 places, channels gain 44.
    std::vector<uint16_t> h(9 + 1 + 1, 0);
    // Pixel 0 adds its own height, the one to its right and the one a pitch of 9 further on: 3 *
    // 1600 = 4800.
    h[0] = 1600;
    h[1] = 1600;
    h[9] = 1600;
    std::vector<uint32_t> tex(400, 0);
    tex[300] = 0xF00A0A0A;  // channels 10, fourth byte 240
    uint32_t out[1];
    packed_ripple_draw(out, h.data(), 9, tex.data(), tex.size() - 1, 1);
    EXPECT_EQ(out[0], 0xFF363636u);  // 10 + 44 = 54; 240 + 44 capped at 255
}

TEST(QwaveBlend, BothPathsMatchTheRuleOnRandomAndExtremePixels) {
    std::mt19937 rng(13);
    // The longest run, column 5 with 19 pixels, ends exactly at the width of 24.
    constexpr int kRows = 4, kWidth = 24;
    for (size_t column : {0u, 1u, 5u}) {
        for (size_t count : {0u, 1u, 3u, 4u, 5u, 8u, 11u, 19u}) {
            for (int round = 0; round < 3; ++round) {
                std::vector<uint32_t> field = random_pixels(rng, kRows * kWidth);
                auto old = random_pixels(rng, kWidth);
                if (round == 1)  // every channel at its ends
                    for (size_t k = 0; k < field.size(); ++k) {
                        // Texel and old pixel change at different rates, so four neighbouring
                        // columns hold all four pairings of 0 and 255.
                        field[k] = k & 1 ? 0xFFFFFFFF : 0;
                        old[k % kWidth] = k & 2 ? 0xFFFFFFFF : 0;
                    }
                const uint32_t* rows[kRows];
                // The row pointers are shuffled, in round 0 to rows 0, 3, 2, 1, so a path that
                // assumed rows one after another in memory would fail.
                for (int r = 0; r < kRows; ++r) rows[r] = field.data() + kWidth * ((r * 3 + round) % kRows);
                std::vector<int> picks(count);
                for (int& p : picks) p = rng() % kRows;
                auto want = old;
                for (size_t k = 0; k < count; ++k) {
                    // The column moves the pixel in both the old and the new row, but picks is
                    // counted from the start of the run.
                    const size_t c = column + k;
                    const uint32_t d = old[c], s = rows[picks[k]][c];
                    // The new share is 1/8 in blue, 1/4 in green and 1/2 in red, rounded down; the
                    // fourth byte stays the old one. New 255 over old 0 gives 31, 63 and 127.
                    const int out[4] = {(lane(s, 0) + 7 * lane(d, 0)) / 8,
                                        (lane(s, 1) + 3 * lane(d, 1)) / 4,
                                        (lane(s, 2) + lane(d, 2)) / 2, lane(d, 3)};
                    want[c] = pixel_of(out);
                }
                // Full rows are copied and compared, so pixels left and right of the run must keep
                // their values.
                auto fast = old, plain = old;
                packed_qwave_blend(fast.data(), rows, picks.data(), column, count);
                packed_qwave_blend_plain(plain.data(), rows, picks.data(), column, count);
                ASSERT_EQ(fast, want) << column << " " << count << " " << round;
                ASSERT_EQ(plain, want) << column << " " << count << " " << round;
            }
        }
    }
}

TEST(TunnelFetch, BothPathsMatchTheRuleForAnyOffsetAndTextureSize) {
    std::mt19937 rng(23);
    // (width log2, height): up to the largest the 16-bit lanes take, and past it.
    const int sizes[][2] = {{8, 256}, {0, 1}, {3, 4}, {14, 2}, {15, 2}, {2, 65536}};
    // Negative offsets have to wrap and some need more than 16 bits. The largest leaves room for a
    // map byte: 2147483000 + 255 is still below the int limit of 2147483647.
    const int offsets[] = {0, 1, -1, 255, -256, 40000, -70000, 2147483000};
    for (const auto& size : sizes) {
        const int width = 1 << size[0], height = size[1];
        const auto tex = random_pixels(rng, size_t(width) * height);
        // Counts just below, at and above 8 and 16 exercise both full groups and what is left
        // over.
        for (size_t count : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 100u}) {
            std::vector<uint8_t> map(2 * count);
            for (auto& b : map) b = uint8_t(rng());
            for (int offset_u : offsets) {
                const int offset_v = offsets[rng() % std::size(offsets)];
                // Width - 1 and height - 1 serve as masks, which works only for sides that are
                // powers of two; a side of 1 has mask 0 and always gives place 0.
                const TunnelLookup look{tex.data(), offset_u, offset_v, width - 1, height - 1, size[0]};
                std::vector<uint32_t> want(count);
                for (size_t k = 0; k < count; ++k) {
                    // The map holds a u byte and a v byte per pixel. In the 8 x 4 texture, map
                    // (10, 7) with offsets 1 and -1 gives u = 11 & 7 = 3 and v = 6 & 3 = 2, so
                    // texel 3 + (2 << 3) = 19.
                    const int u = (map[2 * k] + offset_u) & (width - 1);
                    const int v = (map[2 * k + 1] + offset_v) & (height - 1);
                    want[k] = tex[size_t(u) + (size_t(v) << size[0])];
                }
                std::vector<uint32_t> fast(count), plain(count);
                packed_tunnel_fetch(fast.data(), map.data(), count, &look);
                packed_tunnel_fetch_plain(plain.data(), map.data(), count, &look);
                ASSERT_EQ(fast, want) << width << "x" << height << " " << count << " " << offset_u;
                ASSERT_EQ(plain, want) << width << "x" << height << " " << count << " " << offset_u;
            }
        }
    }
}
