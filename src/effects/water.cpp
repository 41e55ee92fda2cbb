#include "effects/water.h"

#include <utility>

#include "display/image.h"
#include "effects/packed.h"
#include "pictures/jpeg.h"
#include "platform/message.h"

namespace {

uint32_t g_random_state = 1;

}  // namespace

int next_random() {
    g_random_state = g_random_state * 214013u + 2531011u;
    return static_cast<int>((g_random_state >> 16) & 0x7FFF);
}

void reset_random(uint32_t state) { g_random_state = state; }

uint32_t random_state() { return g_random_state; }

void water_drop(uint16_t* heights, int width, int size, int centre) {
    const struct {
        int offset;
        uint16_t height;
    } words[] = {{0, 253},          {-1, 183},         {1, 183},
                 {-width, 173},     {width, 173},      {-width - 1, 165},
                 {-width + 1, 165}, {width - 1, 165},  {width + 1, 165}};
    for (const auto& w : words) {
        const int at = centre + w.offset;
        if (at >= 0 && at < size) heights[at] = w.height;
    }
}

void WaterEffect::init() {
    const int width = target->width, height = target->height;
    if (width < 3 || height < 3) message_and_exit("water error: target smaller than 3x3");
    const size_t size = static_cast<size_t>(width) * height;
    delete[] heights_a;
    delete[] heights_b;
    heights_a = new uint16_t[size]();
    heights_b = new uint16_t[size]();
}

void WaterEffect::do_frame(double) {
    const int width = target->width, height = target->height;
    const int size = width * height;

    const int row = next_random() % (height - 2) + 2;  // the row is drawn first
    const int column = next_random() % (width - 2) + 2;
    water_drop(heights_a, width, size, row * width + column);

    // Rows 3 to height - 6, four words at a time; a last one to three
    // words that do not fill a four are left out.
    const int first = 3 * width;
    const int words = (height - 8) * width;
    if (words >= 4)
        packed_wave_step(heights_b + first, heights_a + first, static_cast<size_t>(words) / 4,
                         width);

    // Every row but the last; reads past the picture take its last pixel.
    if (texel_count > 0)
        packed_ripple_draw(target->pixels, heights_b, width, texels, texel_count - 1,
                           static_cast<size_t>(size - width));

    std::swap(heights_a, heights_b);
}

void WaterEffect::load_texture(const char* file_name) {
    Image picture;
    const ReadResult read = load_jpeg(&picture, file_name, IMAGE_CANVAS32);
    if (read.missing)  // the line before the text names the file
        exit_on_failure(read_failure_about(read_failure("water error: texture not found"),
                                           "water: the texture \"%s\" cannot be opened", file_name));
    exit_on_failure(read);
    // Only the pixel block is kept.
    texels = reinterpret_cast<uint32_t*>(picture.data);
    texel_count = static_cast<size_t>(picture.size);
    delete[] picture.canvas.rows;
}
