/*
 * Checks an effect that draws a picture through a grid of cells whose corners are moved by sine
 * waves. Each test of the drawing attaches a texture, sets the cell counts, waves and target,
 * calls init, and then looks at the corners or the painted pixels. The last test covers the
 * messages for textures that cannot be loaded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "display/canvas.h"
#include "effects/sine_grid.h"

namespace {

// Texel (x, y) of a 16 x 16 picture holds 0x00XXYY00-ish: its own place.
void attach_texture(Image* image) {
    // The low byte of 1 in each texel tells a painted pixel from a cleared one, even for texel (0,
    // 0).
    auto* data = new uint8_t[16 * 16 * 4];
    auto* px = reinterpret_cast<uint32_t*>(data);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) px[y * 16 + x] = uint32_t(x) << 16 | uint32_t(y) << 8 | 1;
    image_attach_pixels(image, "grid.pcx", 16, 16, IMAGE_CANVAS32, data);
}

}  // namespace

TEST(SineGrid, StillGridMapsThePictureOverTheWholeTarget) {
    static SineGridEffect grid;
    attach_texture(&grid.texture);
    Canvas frame;
    canvas_allocate(&frame, 64, 48);
    canvas_clear(&frame, 0);
    grid.cells_x = 8;
    grid.cells_y = 6;
    grid.set_target(&frame);
    grid.init();
    grid.do_frame(0.5);
    // Every pixel painted, with the texel of its share of the target.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // One texel covers 4 x 3 pixels, so pixel (40, 30) shows texel (10, 10), give or take
            // one for rounding.
            const uint32_t p = frame.pixels[y * 64 + x];
            ASSERT_EQ(p & 0xFF, 1u) << x << "," << y;
            EXPECT_NEAR(int(p >> 16), x / 4, 1) << x << "," << y;
            EXPECT_NEAR(int((p >> 8) & 255), y / 3, 1) << x << "," << y;
        }
    canvas_release(&frame);
}

TEST(SineGrid, CornersMoveBySumsOfSinesAndTheEdgesStayCovered) {
    static SineGridEffect grid;
    attach_texture(&grid.texture);
    Canvas frame;
    canvas_allocate(&frame, 80, 60);
    grid.cells_x = 10;
    grid.cells_y = 10;
    grid.waves_x[0] = {3, 0, 1, 0};     // across by 3 sin(turn * j / 10)
    grid.waves_y[1] = {2, 0.5f, 0, 1};  // down by 2 sin(turn * (i / 20 + t))
    grid.set_target(&frame);
    grid.set_window(0, 1);
    grid.init();
    grid.place_corners(0.25);
    // The margin is the sum of the two amplitudes, 3 + 2, on every side, so the grid spans -5 to
    // 85 across. Corner (0, 0) at time 0.25 is pushed down by 2 to (-5, -3) and still lies outside
    // the frame.
    const float margin = 5;
    const float w = 80 + 2 * margin, h = 60 + 2 * margin;
    for (int j = 0; j <= 10; ++j)
        for (int i = 0; i <= 10; ++i) {
            const screen_vertex& v = grid.corners[j * 11 + i];
            EXPECT_NEAR(v.x, -margin + w * i / 10 + 3 * std::sin(6.2831853 * j / 10), 1e-3) << i << "," << j;
            EXPECT_NEAR(v.y, -margin + h * j / 10 + 2 * std::sin(6.2831853 * (0.5 * i / 10 + 0.25)), 1e-3);
        }
    canvas_clear(&frame, 0);
    grid.do_frame(0.25);
    for (int i = 0; i < frame.size; ++i) ASSERT_EQ(frame.pixels[i] & 0xFF, 1u) << i;
    canvas_release(&frame);
}

TEST(SineGrid, TexturesThatCannotBeUsedAreNamed) {
    static SineGridEffect grid;
    const ReadResult missing = grid.load_texture_checked("no-such-texture.jpg");
    EXPECT_STREQ(missing.message, "grid error: texture not found: no-such-texture.jpg");
    // 400 x 300: not powers of two (read from its folder: picture names hold 35 characters).
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(MG_FIXTURES_DIR "/jpeg");
    const ReadResult odd = grid.load_texture_checked("IMAGE1.jpg");
    // The working directory belongs to the whole process, so it is put back before other tests
    // run.
    std::filesystem::current_path(here);
    EXPECT_FALSE(odd.ok);
    EXPECT_NE(std::string(odd.message).find("IMAGE1.jpg is not a JPG or PCX picture with sides"), std::string::npos);
    EXPECT_FALSE(image_has_pixels(&grid.texture));
}
