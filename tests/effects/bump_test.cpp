/*
 * Checks the bump row fillers and the effect that uses them. The first two tests work on single
 * rows: build_light prepares a light with a table from level to colour, and a row function picks
 * each pixel's level from its offset to the light and its normal. The plain filler is held to
 * worked numbers and the SSE2 filler to the plain one, so a change of the rule has to reach both.
 * The effect tests draw whole frames over computed height pictures and find the light again in the
 * pixels.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "display/canvas.h"
#include "effects/bump.h"

namespace {

// Gives the image a picture computed by a function of x and y, four bytes a pixel and row y
// starting at y * w, so no height file is needed. The array is handed on and not deleted here.
void attach(Image* image, int w, int h, uint32_t (*pixel)(int x, int y)) {
    auto* data = new uint8_t[size_t(w) * h * 4];
    auto* px = reinterpret_cast<uint32_t*>(data);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[y * w + x] = pixel(x, y);
    image_attach_pixels(image, "test.pcx", w, h, IMAGE_CANVAS32, data);
}

}  // namespace

TEST(BumpRow, PlainAndSse2GiveTheSameBytes) {
#if defined(__SSE2__)
    std::mt19937 rng(3);
    for (int count : {0, 1, 7, 8, 9, 31, 320}) {
        for (int round = 0; round < 20; ++round) {
            BumpLight light;
            // The last argument runs from -20 to 279, so the two paths are also compared for
            // floors outside 0 to 255.
            build_light(&light, rng(), int(rng() % 300) - 20);
            // One element more than the row: a count of 0 still has storage, and the output rows
            // below get a place for a guard value.
            std::vector<int16_t> nx(size_t(count) + 1), ny(size_t(count) + 1);
            std::vector<uint32_t> colour(size_t(count) + 1);
            for (int i = 0; i < count; ++i) {
                nx[size_t(i)] = int16_t(int(rng() % 511) - 255);
                ny[size_t(i)] = int16_t(int(rng() % 511) - 255);
                colour[size_t(i)] = rng();
            }
            // Half the rounds near the light, where the level changes from pixel to pixel.
            const int reach = round % 2 ? 1200 : 300;
            // Even rounds span -150 to 149, odd ones -600 to 599, which puts many pixels past the
            // edges of the level square.
            const int bu = int(rng() % reach) - reach / 2, bv = int(rng() % reach) - reach / 2;
            for (bool tinted : {false, true}) {
                std::vector<uint32_t> a(size_t(count) + 1, 7), b(size_t(count) + 1, 7);
                const uint32_t* c = tinted ? colour.data() : nullptr;
                bump_row_plain(a.data(), nx.data(), ny.data(), c, light, count, bu, bv);
                bump_row_sse2(b.data(), nx.data(), ny.data(), c, light, count, bu, bv);
                // Whole vectors are compared, guard included. Together with the next check this
                // shows that neither path writes past the row.
                ASSERT_EQ(a, b) << count << " " << round << " " << tinted;
                EXPECT_EQ(a[size_t(count)], 7u);  // nothing past the row
            }
        }
    }
    // Every (u, v) once, flat ground: the rows sweep the whole level square.
    BumpLight light;
    build_light(&light, 0xFFC080, 0);
    // One row of zeros serves as both normals, so u is the pixel's index and v the row number: 256
    // * 256 places in all.
    std::vector<int16_t> flat(256, 0);
    std::vector<uint32_t> a(256), b(256);
    for (int v = 0; v < 256; ++v) {
        bump_row_plain(a.data(), flat.data(), flat.data(), nullptr, light, 256, 0, v);
        bump_row_sse2(b.data(), flat.data(), flat.data(), nullptr, light, 256, 0, v);
        ASSERT_EQ(a, b) << v;
    }
#else
    GTEST_SKIP() << "no SSE2 in this build";
#endif
}

TEST(BumpRow, TakesTheLevelAtTheOffsetMinusTheNormalHeldToItsEdges) {
    BumpLight light;
    build_light(&light, 0xFF8040, 10);
    struct Case {
        int u, v, level;
    };
    // Centre, a step off it, the rim and past it (the floor), a corner.
    for (const Case& c : {Case{128, 128, 255}, Case{128 + 64, 128, 144}, Case{128, 0, 10}, Case{0, 0, 10},
                          Case{128 + 32, 128 - 32, 196}})
        EXPECT_EQ(bump_level(light, c.u, c.v), c.level) << c.u << " " << c.v;
    EXPECT_EQ(light.by_level[255], 0xFF8040u);
    EXPECT_EQ(light.by_level[0], 0u);
    // 0xFF at level 128 gives 0x80; a bare 255 * 128 >> 8 would give 0x7F.
    EXPECT_EQ(light.by_level[128], 0x804020u);
    // Pixel i looks at u = 100 + i - nx[i] and v = 50 - ny[i]. Pixel 2 gets 100 + 2 + 300 = 402,
    // held to 255; pixel 3 gets 50 - 300 = -250, held to 0.
    const int16_t nx[4] = {0, 10, -300, 0}, ny[4] = {0, -5, 0, 300};
    uint32_t out[4];
    bump_row_plain(out, nx, ny, nullptr, light, 4, 100, 50);
    EXPECT_EQ(out[0], light.by_level[bump_level(light, 100, 50)]);
    EXPECT_EQ(out[1], light.by_level[bump_level(light, 91, 55)]);   // 100 + 1 - 10, 50 + 5
    EXPECT_EQ(out[2], light.by_level[bump_level(light, 255, 50)]);  // held
    EXPECT_EQ(out[3], light.by_level[bump_level(light, 103, 0)]);
    const int16_t zero[1] = {0};
    const uint32_t colour[1] = {0x00FF8040};
    bump_row_plain(out, zero, zero, colour, light, 1, 128, 128);  // right under the light
    EXPECT_EQ(out[0], 0x00FF8040u);  // the full level keeps the colour
    bump_row_plain(out, zero, zero, colour, light, 1, 128 + 64, 128);  // level 144
    EXPECT_EQ(out[0], 0x00904824u);  // each channel * 145 >> 8
}

TEST(BumpEffect, FlatGroundIsBrightestUnderTheLightAndTheLightOrbits) {
    static BumpEffect bump;
    attach(&bump.height, 64, 64, [](int, int) { return 0x00808080u; });
    Canvas frame;
    canvas_allocate(&frame, 96, 64);
    bump.set_target(&frame);
    bump.set_window(0, 1);
    // Under white light the low byte of a pixel follows the level, so the search below reads that
    // byte alone.
    bump.light_colour = 0xFFFFFF;
    bump.init();
    int where[2][2];
    for (int f = 0; f < 2; ++f) {
        bump.do_frame(f * 0.25);
        // The brightest pixel is the light's place.
        int best = -1, at = 0;
        // The strict comparison keeps the first of equal pixels in row order, so the match with
        // light_x and light_y also needs that no earlier pixel reaches the same brightness.
        for (int i = 0; i < frame.size; ++i)
            if (int(frame.pixels[i] & 255) > best) best = int(frame.pixels[i] & 255), at = i;
        where[f][0] = at % 96;
        where[f][1] = at / 96;
        EXPECT_EQ(where[f][0], bump.light_x);
        EXPECT_EQ(where[f][1], bump.light_y);
        EXPECT_EQ(best, 255);
    }
    // A quarter turn from (0.85, 0.5) of the size to (0.5, 0.8).
    EXPECT_EQ(where[0][0], int(96 * 0.85f));
    EXPECT_EQ(where[1][1], int(64 * 0.8f));
    canvas_release(&frame);
}

TEST(BumpEffect, ASlopeIsBrighterWhereItFacesTheLight) {
    static BumpEffect bump;
    // Height rising along x: every normal leans towards -x.
    attach(&bump.height, 64, 16, [](int x, int) { return uint32_t(x) * 4 * 0x010101u; });
    Canvas frame;
    canvas_allocate(&frame, 64, 16);
    bump.set_target(&frame);
    bump.orbit_x = 0.25f;
    bump.radius_x = bump.radius_y = 0;  // the light stays at x = 16
    bump.init();
    bump.do_frame(0);
    // The samples below are taken around column 16, so nothing after this holds if the light is
    // elsewhere.
    ASSERT_EQ(bump.light_x, 16);
    // Right of the light the normals lean towards it, left of it away.
    for (int d : {2, 4, 8}) {
        // Both pixels lie d columns from the light in the same row. Distance alone would light
        // them equally, so a difference comes from the slope.
        const uint32_t towards = frame.pixels[8 * 64 + 16 + d] & 255, away = frame.pixels[8 * 64 + 16 - d] & 255;
        EXPECT_GT(towards, away) << d;
    }
    canvas_release(&frame);
}

TEST(BumpEffect, PicturesThatCannotBeReadAreNamed) {
    static BumpEffect bump;
    const ReadResult missing = bump.load_height_checked("no-such-height.jpg");
    EXPECT_FALSE(missing.ok);
    EXPECT_STREQ(missing.message, "bump error: height picture not found: no-such-height.jpg");
    // This file is there but is of the wrong kind, which has to give another message than a
    // missing one.
    const ReadResult other = bump.load_colour_checked(MG_FIXTURES_DIR "/3ds/fels.3ds");
    EXPECT_FALSE(other.ok);
    EXPECT_NE(std::string(other.message).find("colour picture is not a JPG or PCX file"), std::string::npos);
}
