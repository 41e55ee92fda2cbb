/*
 * Checks a tunnel effect that looks up, for each pixel, a texture column and row in a map computed
 * beforehand. The TunnelMap tests compare the map with fixed entries, with a second march written
 * here, and between thread counts and sizes. The Warmhole tests run whole frames: init makes the
 * map, then each do_frame scrolls the texture and writes the pixels, blending with the old frame
 * when a trail is set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "display/canvas.h"
#include "display/image.h"
#include "effects/warmhole.h"

namespace {

struct Entry {
    int column, row;
    bool operator==(const Entry&) const = default;
};

// The test library uses this operator to print an entry when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "(" << e.column << ", " << e.row << ")";
}

Entry entry(const uint8_t* map, int width, int row, int column) {
    // The map is stored row by row with two bytes for each pixel, column first: entry (319, 0) of
    // a 320-wide map begins at byte 638.
    const uint8_t* e = map + 2 * (row * width + column);
    return {e[0], e[1]};
}

// A w x h texture of distinct texels, fourth byte set.
void attach_texture(Image* image, int w, int h) {
    auto* data = new uint8_t[static_cast<size_t>(w) * h * 4];
    auto* px = reinterpret_cast<uint32_t*>(data);
    // The shift by 8 empties the top byte of the product, so the 0xA5 put there stays intact and
    // can be checked on the screen.
    for (int i = 0; i < w * h; ++i) px[i] = 0xA5000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    image_attach_pixels(image, "tun.jpg", w, h, IMAGE_CANVAS32, data);
}

// Holds an effect with its target and texture, ready for init, which the tests call themselves.
// The texture sides default to 8 and 4, powers of two, because the scrolling wraps with bit masks.
struct Tunnel {
    Canvas frame;
    WarmholeEffect effect;
    Tunnel(int w, int h, int tw = 8, int th = 4) {
        canvas_allocate(&frame, w, h);
        canvas_clear(&frame, 0);
        attach_texture(&effect.texture, tw, th);
        // texels points into the texture's own data, so it can only be set once the pixels are
        // attached.
        effect.texels = reinterpret_cast<uint32_t*>(effect.texture.data);
        effect.set_target(&frame);
    }
    ~Tunnel() {  // the show keeps its effects; a test frees them
        canvas_release(&frame);
        image_release(&effect.texture);
        delete[] effect.map;
    }
    // A copy would hold the same pointers, and both destructors would free them.
    Tunnel(const Tunnel&) = delete;
    Tunnel& operator=(const Tunnel&) = delete;
};

}  // namespace

TEST(TunnelMap, WorkedEntriesFor320x240) {
    std::vector<uint8_t> map(2 * 320 * 240);
    build_tunnel_map(320, 240, 0, map.data());
    EXPECT_EQ(entry(map.data(), 320, 0, 0), (Entry{228, 24}));
    EXPECT_EQ(entry(map.data(), 320, 0, 319), (Entry{78, 15}));
    EXPECT_EQ(entry(map.data(), 320, 120, 160), (Entry{159, 54}));
    EXPECT_EQ(entry(map.data(), 320, 239, 160), (Entry{123, 24}));
}

TEST(TunnelMap, WholeFirstRowFor8x6) {
    const Entry want[8] = {{5, 24}, {5, 31}, {4, 40}, {3, 43}, {2, 37}, {2, 28}, {2, 22}, {2, 18}};
    std::vector<uint8_t> map(2 * 8 * 6);
    build_tunnel_map(8, 6, 1, map.data());
    for (int c = 0; c < 8; ++c) EXPECT_EQ(entry(map.data(), 8, 0, c), want[c]) << c;
}

TEST(TunnelMap, EveryThreadCountGivesTheSameMap) {
    // The three buffers start with different bytes, so an entry that a thread left unwritten would
    // differ between the maps.
    std::vector<uint8_t> one(2 * 320 * 240), many(one.size(), 0xEE), odd(one.size(), 0x11);
    build_tunnel_map(320, 240, 1, one.data());
    build_tunnel_map(320, 240, 0, many.data());
    build_tunnel_map(320, 240, 7, odd.data());
    EXPECT_TRUE(one == many);
    EXPECT_TRUE(one == odd);
}

TEST(TunnelMap, TheStartPointIsInsideTheTube) {
    EXPECT_DOUBLE_EQ(tunnel_axis_x(0.0), 0.0);
    EXPECT_DOUBLE_EQ(tunnel_axis_y(0.0), -8.0);
    EXPECT_DOUBLE_EQ(tunnel_wall(0.0), 192.0);  // above the squared distance 64
    // Every ray steps at least once, so no entry of the 8x6 map has row 0.
    std::vector<uint8_t> map(2 * 8 * 6);
    build_tunnel_map(8, 6, 1, map.data());
    for (int k = 0; k < 8 * 6; ++k) EXPECT_GT(map[2 * k + 1], 0) << k;
}

// The march written from the tube functions alone, for a small target.
TEST(TunnelMap, MatchesAMarchOverThePublicTubeFunctions) {
    const int w = 20, h = 14;
    std::vector<uint8_t> map(2 * w * h);
    build_tunnel_map(w, h, 0, map.data());
    // The point stays in float while the distance is worked out in double. Entries are compared
    // exactly, so the precision matters at the wall.
    auto inside = [](float x, float y, float z) {
        const double ax = x - tunnel_axis_x(z), ay = y - tunnel_axis_y(z);
        return tunnel_wall(z) > ax * ax + ay * ay;
    };
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const float l = float(h / 2 - row) / float(h), m = float(col - w / 2) / float(w);
            // Scales the direction to a step of length 20, whatever the pixel.
            const float s = 20.0f / std::sqrt(l * l + m * m + 1.0f);
            float d[3] = {m * s, l * s, s}, p[3] = {0, 0, 0};
            // Sixteen rounds narrow down the wall: each walks until it is outside, goes back one
            // step and halves the step. A round starts from a point that was still inside, so it
            // takes at least one step and stepping back is always valid. The last round uses steps
            // of 20 / 2^15, about 0.0006. Rays that meet no wall stop at z = 1024.
            for (int r = 0; r < 16; ++r) {
                while (inside(p[0], p[1], p[2]) && p[2] < 1024.0f)
                    for (int i = 0; i < 3; ++i) p[i] += d[i];
                for (int i = 0; i < 3; ++i) p[i] -= d[i], d[i] /= 2;
            }
            const double a = std::atan2(p[1] - tunnel_axis_y(p[2]), p[0] - tunnel_axis_x(p[2]));
            // Half a turn covers w columns. The mask also wraps negative angles: -pi / 2 with w =
            // 20 gives -10, stored as 246.
            const Entry want{static_cast<int>(w * a * 0.3183099524062959) & 255,
                             static_cast<int>(p[2]) & 255};
            ASSERT_EQ(entry(map.data(), w, row, col), want) << row << " " << col;
        }
}

TEST(TunnelMap, OddSizesGetAFullMapWithTheExtraColumnAtTheRight) {
    for (auto [w, h] : {std::pair{7, 5}, std::pair{9, 6}, std::pair{8, 5}, std::pair{1, 1}}) {
        // The eight extra bytes are a guard that shows any write past the end of the map.
        std::vector<uint8_t> map(2 * w * h + 8, 0xCD);
        build_tunnel_map(w, h, 0, map.data());
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                // tunnel_ray packs one entry into 16 bits, with the column in the low byte and the
                // row in the high byte.
                const uint16_t e = tunnel_ray(w, h, col, row);
                ASSERT_EQ(entry(map.data(), w, row, col), (Entry{e & 255, e >> 8}))
                    << w << "x" << h << " " << row << " " << col;
            }
        for (size_t i = 2 * w * h; i < map.size(); ++i) ASSERT_EQ(map[i], 0xCD) << "past the map";
    }
    // Even widths keep the columns -W/2 to W/2 - 1: the 8x6 row ends at (2, 18).
    EXPECT_EQ(tunnel_ray(8, 6, 7, 0), 2 | (18 << 8));
}

TEST(Warmhole, FramesShowTheTexelsScrolledBySpeedWrappingInTheTexture) {
    Tunnel t(8, 6);
    t.effect.set_speed(-2, -1);
    t.effect.init();
    // A new effect starts with offset_u at 1, so the zeros here come from init.
    EXPECT_EQ(t.effect.offset_u, 0);
    EXPECT_EQ(t.effect.offset_v, 0);
    const uint32_t* tex = t.effect.texels;
    for (int frame = 1; frame <= 3; ++frame) {
        // The offset moves once per call and before drawing, whatever the position: three calls
        // with the same 0.5 still scroll. The map entry (5, 24) in frame 1 gives column (5 - 2) &
        // 7 = 3 and row (24 - 1) & 3 = 3, which is texel 27.
        t.effect.do_frame(0.5);
        EXPECT_EQ(t.effect.offset_u, -2 * frame);
        EXPECT_EQ(t.effect.offset_v, -frame);
        for (int k = 0; k < 8 * 6; ++k) {
            const int c = t.effect.map[2 * k], r = t.effect.map[2 * k + 1];
            // Without a trail the pixel is the texel, fourth byte included.
            ASSERT_EQ(t.frame.pixels[k], tex[((c - 2 * frame) & 7) + (((r - frame) & 3) << 3)])
                << frame << " " << k;
        }
    }
}

TEST(Warmhole, OddTargetsAreDrawnWholeWithAndWithoutTrail) {
    for (int trail : {0, 2}) {
        Tunnel t(7, 5);
        t.effect.set_trail(trail, trail, trail);
        // The fourth byte 0x12 is neither of the two expected results, so a pixel that was skipped
        // shows up.
        for (int k = 0; k < t.frame.size; ++k) t.frame.pixels[k] = 0x12345678;
        t.effect.init();
        t.effect.do_frame(0.0);
        // Texels carry 0xA5 in the fourth byte; the trail clears it.
        const uint32_t fourth = trail ? 0x00 : 0xA5;
        for (int k = 0; k < t.frame.size; ++k) EXPECT_EQ(t.frame.pixels[k] >> 24, fourth) << k;
    }
}

TEST(Warmhole, SetTrailMasksAndFlag) {
    WarmholeEffect w;
    EXPECT_EQ(w.speed_u, 1);
    EXPECT_EQ(w.offset_u, 1);
    EXPECT_EQ(w.trail, 0);
    w.set_trail(1, 2, 3);
    // A strength s gives the mask 2^s - 1, so 3 becomes 7 and 8 becomes 255. One strength above 0
    // is enough to turn the trail on.
    EXPECT_EQ(w.trail_mask_r, 1);
    EXPECT_EQ(w.trail_mask_g, 3);
    EXPECT_EQ(w.trail_mask_b, 7);
    EXPECT_EQ(w.trail, 1);
    w.set_trail(0, 0, 0);
    EXPECT_EQ(w.trail, 0);
    EXPECT_EQ(w.trail_mask_r | w.trail_mask_g | w.trail_mask_b, 0);
    w.set_trail(0, 0, 8);
    EXPECT_EQ(w.trail_mask_b, 255);
    EXPECT_EQ(w.trail, 1);
}

TEST(Warmhole, TrailBlendsPerChannelAndClearsTheFourthByte) {
    Tunnel t(8, 6);
    // A texture of black texels with a fourth byte: strengths (1, 2, 3) on
    // 200 give red 100, green 150, blue 175.
    for (int i = 0; i < 8 * 4; ++i) t.effect.texels[i] = 0xFF000000;
    t.effect.set_trail(1, 2, 3);
    t.effect.init();
    for (int k = 0; k < t.frame.size; ++k) t.frame.pixels[k] = 0xC8C8C8C8;
    t.effect.do_frame(0.0);
    // The mask works as the weight of the old pixel: (old * (2^s - 1) + texel) / 2^s. With black
    // texels, green is 200 * 3 / 4 = 150, or 0x96.
    for (int k = 0; k < t.frame.size; ++k) ASSERT_EQ(t.frame.pixels[k], 0x006496AFu) << k;

    // Strength only in blue: red and green take the texel unchanged.
    for (int i = 0; i < 8 * 4; ++i) t.effect.texels[i] = 0x00102030;
    t.effect.set_trail(0, 0, 1);
    for (int k = 0; k < t.frame.size; ++k) t.frame.pixels[k] = 0x00FFFFFF;
    t.effect.do_frame(0.0);
    // Blue is (255 + 48) / 2 = 151, rounded down, or 0x97. The new strengths take effect without
    // another init.
    for (int k = 0; k < t.frame.size; ++k) ASSERT_EQ(t.frame.pixels[k], 0x00102097u) << k;
}

TEST(WarmholeDeath, TrailStrengthsOutside0To8AreRefused) {
    // Each case breaks the range in a different channel, so a check missing for one of them would
    // be noticed.
    for (auto [r, g, b] : {std::tuple{9, 0, 0}, std::tuple{0, 12, 0}, std::tuple{0, 0, -1}}) {
        WarmholeEffect w;
        EXPECT_EXIT(w.set_trail(r, g, b), ::testing::ExitedWithCode(1),
                    "warmhole error: trail strength not in 0 to 8");
    }
}
