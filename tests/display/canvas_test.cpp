/*
 * Pins down who holds pixel memory and how it is addressed. A Canvas from canvas_allocate keeps
 * its block in base, with further pointers into the same memory, until canvas_release clears them.
 * An Image is handed its pixels and exposes them as a Canvas whose base stays null. Refused sizes
 * and names end the process, so those cases run in a child.
 */
#include <gtest/gtest.h>

#include "display/canvas.h"
#include "display/image.h"

TEST(Canvas, AllocateSetsEveryViewAndTheRowTable) {
    Canvas c;
    canvas_allocate(&c, 5, 3);
    EXPECT_EQ(c.size, 15);
    EXPECT_EQ(c.full_size, 15);
    EXPECT_EQ(c.full_height, 3);
    EXPECT_EQ(static_cast<void*>(c.base), static_cast<void*>(c.pixels));
    EXPECT_EQ(static_cast<void*>(c.bytes), static_cast<void*>(c.pixels));
    EXPECT_EQ(c.bits, static_cast<void*>(c.pixels));
    EXPECT_EQ(c.rows[0], 0);
    // Rows count pixels, not bytes: row 2 of a canvas 5 wide starts at 2 * 5 = 10.
    EXPECT_EQ(c.rows[2], 10);
    canvas_release(&c);
    EXPECT_EQ(c.base, nullptr);
    EXPECT_EQ(c.pixels, nullptr);
    EXPECT_EQ(c.rows, nullptr);
    EXPECT_EQ(c.size, 0);
}

TEST(Canvas, ClearUsesOnlyTheLowEightBitsOfTheGrey) {
    Canvas c;
    canvas_allocate(&c, 3, 2);
    canvas_clear(&c, 0x1FF);
    for (int i = 0; i < c.size; ++i) EXPECT_EQ(c.pixels[i], 0xFFFFFFu);
    canvas_clear(&c, 0);
    for (int i = 0; i < c.size; ++i) EXPECT_EQ(c.pixels[i], 0u);
    canvas_clear(&c, 0x140);
    EXPECT_EQ(c.pixels[5], 0x404040u);
    canvas_release(&c);
}

TEST(Canvas, BadSizesAreRefused) {
    Canvas c;
    EXPECT_EXIT(canvas_allocate(&c, 0, 10), ::testing::ExitedWithCode(1), "bad surface size");
    // Both sides are positive here, but their product is 2^32, too large for a 32-bit size.
    EXPECT_EXIT(canvas_allocate(&c, 65536, 65536), ::testing::ExitedWithCode(1), "bad surface size");
}

// The result is the true logarithm for powers of two alone: 320 is 256 + 64, so it gives 6. With
// no bit set in the low 16, as for 0 and 65536, it is 16.
TEST(Image, Log2FieldsAreTheLowestSetBit) {
    const struct {
        int value, log2;
    } cases[] = {{256, 8}, {320, 6}, {0, 16}, {1, 0}, {128, 7}, {65536, 16}, {3, 0}};
    for (const auto& c : cases) EXPECT_EQ(lowest_set_bit16(c.value), c.log2) << c.value;
}

TEST(Image, NewImageIsEmptyAndHasNoCanvas) {
    Image img;
    EXPECT_EQ(img.format, IMAGE_CANVAS32);
    EXPECT_EQ(img.name[0], '\0');
    EXPECT_EQ(img.data, nullptr);
    EXPECT_EQ(img.palette, nullptr);
    EXPECT_EQ(image_canvas(&img), nullptr);
}

TEST(Image, AttachedPixelsMakeACompleteView) {
    Image img;
    image_attach_pixels(&img, "efx.jpg", 256, 128, IMAGE_CANVAS32, new uint8_t[256 * 128 * 4]);
    Canvas* view = image_canvas(&img);
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(img.name, "efx.jpg");
    EXPECT_EQ(img.width_log2, 8);
    EXPECT_EQ(img.height_log2, 7);
    EXPECT_EQ(img.size, 32768);
    EXPECT_EQ(view->rows[1], 256);
    EXPECT_EQ(view->bytes, img.data);
    EXPECT_EQ(view->base, nullptr);  // a view owns no block
    image_release(&img);
    EXPECT_EQ(img.data, nullptr);
    EXPECT_EQ(img.name[0], '\0');
    EXPECT_EQ(image_canvas(&img), nullptr);
}

TEST(Image, NamesOfMoreThan35CharactersAreRefused) {
    Image img;
    const char* name36 = "abcdefghijklmnopqrstuvwxyz0123456789";
    EXPECT_EXIT(image_attach_pixels(&img, name36, 1, 1, IMAGE_CANVAS32, new uint8_t[4]),
                ::testing::ExitedWithCode(1), "longer than 35");
    // The exit above happened in a child, so img is still unused here. Skipping the first of 36
    // characters leaves 35, the longest name accepted.
    image_attach_pixels(&img, name36 + 1, 1, 1, IMAGE_CANVAS32, new uint8_t[4]);
    EXPECT_STREQ(img.name, name36 + 1);
    image_release(&img);
}
