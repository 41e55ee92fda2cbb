/*
 * Fills, checks and empties an Image, whose data block and embedded Canvas point at the same
 * memory. image_attach_pixels sets both together and image_release drops both together, so neither
 * view outlives the other.
 */
#include "display/image.h"

#include <cstring>

#include "platform/message.h"

// Equals the base-2 logarithm just for powers of two: 256 gives 8, but 320 (256 + 64) gives 6.
int lowest_set_bit16(int value) {
    for (int bit = 0; bit < 16; ++bit)
        if (value & (1 << bit)) return bit;
    return 16;
}

bool image_has_pixels(const Image* image) {
    return image && image->data && image->width > 0 && image->height > 0;
}

Canvas* image_canvas(Image* image) {
    Canvas& c = image->canvas;
    if (c.width > 0 && c.height > 0 && c.size > 0 && c.pixels && c.bytes && c.bits && c.rows)
        return &c;
    return nullptr;
}

ReadResult image_check_name(const char* name) {
    if (std::strlen(name) < size_t(kImageNameCapacity)) return ReadResult{};
    return read_failuref("Picture name longer than 35 characters: %s", name);
}

void image_attach_pixels(Image* image, const char* name, int width, int height,
                         uint8_t format, uint8_t* data) {
    exit_on_failure(image_check_name(name));
    std::strcpy(image->name, name);
    image->width = width;
    image->height = height;
    image->width_log2 = lowest_set_bit16(width);
    image->height_log2 = lowest_set_bit16(height);
    image->size = width * height;
    image->format = format;
    // The old block goes here, so data must not be the block the Image already holds.
    delete[] image->data;
    image->data = data;
    Canvas& c = image->canvas;
    c.pixels = reinterpret_cast<uint32_t*>(data);
    c.bytes = data;
    c.bits = data;
    c.size = image->size;
    c.width = width;
    c.height = height;
    canvas_build_rows(&c);
}

void image_release(Image* image) {
    // The canvas's pixel pointers need no delete of their own, since they alias data.
    delete[] image->data;
    delete[] image->palette;
    delete[] image->canvas.rows;
    *image = Image{};
}
