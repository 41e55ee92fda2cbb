/*
 * Shows a picture through a simulated water surface. Each do_frame puts a random drop into
 * heights_a, has the wave step bring heights_b up to date, draws the target from heights_b and
 * swaps the two pointers, so the next drop lands on the surface just shown. Each frame builds on
 * the one before and on the shared generator, so the result depends on how many frames were drawn
 * and not on p.
 */
#include "effects/water.h"

#include <iterator>
#include <utility>

#include "display/image.h"
#include "effects/effect_files.h"
#include "effects/packed.h"
#include "platform/message.h"
#include "timeline/show_table.h"

namespace {

uint32_t g_random_state = 1;

}  // namespace

int next_random() {
    // Unsigned arithmetic wraps at 32 bits, which the generator relies on. From state 1 the new
    // state is 2745024 and the result 41.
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
        // Drops may be centred in the last row, so their lower words can fall outside. In a
        // 320x200 field, centre 63690 plus 320 is 64010, past the 64000 words, and is skipped.
        // Heights are overwritten, not added to.
        if (at >= 0 && at < size) heights[at] = w.height;
    }
}

void WaterEffect::init() { exit_on_failure(init_checked()); }

ReadResult WaterEffect::init_checked() {
    const int width = target->width, height = target->height;
    // do_frame takes remainders by width - 2 and height - 2; a side of 2 would divide by zero.
    if (width < 3 || height < 3) return read_failure("water error: target smaller than 3x3");
    const size_t size = static_cast<size_t>(width) * height;
    delete[] heights_a;
    delete[] heights_b;
    heights_a = new uint16_t[size]();
    heights_b = new uint16_t[size]();
    return ReadResult{};
}

void WaterEffect::do_frame(double) {
    const int width = target->width, height = target->height;
    const int size = width * height;

    // For height 200 this gives rows 2 to 199. Swapping the two draws would change where the drops
    // land.
    const int row = next_random() % (height - 2) + 2;  // the row is drawn first
    const int column = next_random() % (width - 2) + 2;
    water_drop(heights_a, width, size, row * width + column);

    // Rows 3 to height - 6, four words at a time; a last one to three
    // words that do not fill a four are left out.
    const int first = 3 * width;
    // A 320x200 target gives 192 * 320 = 61440 words, or 15360 groups of four. At height 8 or less
    // the number is zero or negative, and the test below keeps it from becoming a huge size_t.
    const int words = (height - 8) * width;
    if (words >= 4)
        packed_wave_step(heights_b + first, heights_a + first, static_cast<size_t>(words) / 4,
                         width);

    // Every row but the last; reads past the picture take its last pixel.
    if (texel_count > 0)
        packed_ripple_draw(target->pixels, heights_b, width, texels, texel_count - 1,
                           static_cast<size_t>(size - width));

    // Only the pointers change places; no heights are copied.
    std::swap(heights_a, heights_b);
}

void WaterEffect::load_texture(const char* file_name) { exit_on_failure(load_texture_checked(file_name)); }

ReadResult WaterEffect::load_texture_checked(const char* file) {
    Image picture;
    const ReadResult read = load_effect_picture(file, &picture, "water", "water error: texture not found");
    if (!read.ok) return read;
    // Only the pixel block is kept.
    delete[] reinterpret_cast<uint8_t*>(texels);
    texels = reinterpret_cast<uint32_t*>(picture.data);
    texel_count = static_cast<size_t>(picture.size);
    // texels now owns the block; without this, image_release would free it.
    picture.data = nullptr;
    image_release(&picture);
    return read;
}

// ---- the kind ----

namespace {

WaterEffect g_waters[4];
int g_water_count = 0;

WaterEffect* as_water(DemoEffect* e) { return static_cast<WaterEffect*>(e); }

}  // namespace

const EffectKind kWaterKind = {
    .name = "water",
    .meaning = "a picture under a rippling water surface; one drop lands every frame",
    .capacity = static_cast<int>(std::size(g_waters)),
    .make = [] { return kind_pool_make(g_waters, &g_water_count); },
    .min_files = 1,
    .max_files = 1,
    .files_meaning = "the picture under the water, at least the target's pixels",
    .load = [](DemoEffect* e, const ShowEntry& entry) { return as_water(e)->load_texture_checked(entry.files[0]); },
    .start = [](DemoEffect* e) { return as_water(e)->init_checked(); },
    .operations = kDoFrameOperation,
    .operation_count = 1,
    .state = [](DemoEffect* e, StateBlock* b, int capacity) {
        WaterEffect* w = as_water(e);
        StateList out{b, capacity};
        // Before init_checked has run there are no fields to save.
        if (!w->heights_a) return 0;
        const size_t field = size_t(w->target->size) * sizeof *w->heights_a;
        // Saved pointers hold only while the same blocks exist, so a saved state must not be used
        // after another init_checked.
        out.add(&w->heights_a, sizeof w->heights_a);  // the fields swap roles every frame
        out.add(&w->heights_b, sizeof w->heights_b);
        out.add(w->heights_a, field);
        out.add(w->heights_b, field);
        // Putting this back rewinds the drops of all water instances, not just this one's.
        out.add(&g_random_state, sizeof g_random_state);  // every water's drops
        return out.count;
    },
};
