// The data set's bitmap font: glyph lookups and clipped drawing.
#include <gtest/gtest.h>

#include <vector>

#include "display/font.h"

namespace {

TEST(DatasetFont, GlyphsAreLookedUpByCode) {
    // 'A': a rounded top, a bar in row 3.
    EXPECT_EQ(glyph_row_bits('A', 0), 0b01110);
    EXPECT_EQ(glyph_row_bits('A', 3), 0b11111);
    EXPECT_TRUE(glyph_pixel('A', 0, 6));
    EXPECT_FALSE(glyph_pixel('A', 2, 6));
    // Every printable character but the space sets some pixel.
    for (int c = kFontFirst + 1; c <= kFontLast; ++c) {
        int bits = 0;
        for (int row = 0; row < kGlyphHeight; ++row) bits |= glyph_row_bits(c, row);
        EXPECT_NE(bits, 0) << static_cast<char>(c);
    }
    for (int c : {0, 31, 127, 200, -5}) EXPECT_EQ(glyph_row_bits(c, 0), 0) << c;
    EXPECT_EQ(glyph_row_bits('A', -1), 0);
    EXPECT_EQ(glyph_row_bits('A', kGlyphHeight), 0);
    EXPECT_FALSE(glyph_pixel('A', kGlyphWidth, 3));
}

TEST(DatasetFont, TextWidthCountsCellsWithoutTheLastGap) {
    EXPECT_EQ(text_width("", 3), 0);
    EXPECT_EQ(text_width("A", 1), 5);
    EXPECT_EQ(text_width("GLEAM", 8), (6 * 5 - 1) * 8);
}

TEST(DatasetFont, DrawingClipsToTheGrid) {
    // A 12x10 grid inside guard bytes; text placed across every edge.
    constexpr int kW = 12, kH = 10, kGuard = 64;
    for (int x : {-20, -3, 0, 7, 11, 30})
        for (int y : {-15, -2, 0, 5, 9, 40}) {
            std::vector<uint8_t> memory(kGuard + kW * kH + kGuard, 0);
            uint8_t* grid = memory.data() + kGuard;
            draw_text_mask(grid, kW, kH, x, y, "W#", 2, 255);
            for (int i = 0; i < kGuard; ++i) {
                ASSERT_EQ(memory[i], 0) << x << "," << y;
                ASSERT_EQ(memory[kGuard + kW * kH + i], 0) << x << "," << y;
            }
        }
    // A scaled pixel covers scale x scale cells: '|' at scale 2 is two
    // columns wide from x = 4 (its middle column 2 times 2).
    std::vector<uint8_t> grid(20 * 20, 0);
    draw_text_mask(grid.data(), 20, 20, 0, 0, "|", 2, 9);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_EQ(grid[y * 20 + x], (x == 4 || x == 5) ? 9 : 0) << x << "," << y;
    int counted = 0;
    for_each_text_pixel("||", [&](int x, int y) {
        EXPECT_TRUE(x == 2 || x == 8) << x;
        EXPECT_TRUE(y >= 0 && y < kGlyphHeight);
        ++counted;
    });
    EXPECT_EQ(counted, 14);
}

}  // namespace
