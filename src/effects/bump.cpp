/*
 * Shades each target pixel by its distance from a moving light, after shifting the pixel by the
 * slope of a height picture. The pictures are loaded first, init_checked turns them into tables
 * sized for the target, and do_frame then places the light and runs bump_row over each row. Frames
 * read those tables (normals, light levels, lit colour) and not the settings behind them, so a
 * change of target size, picture, depth, light colour or ambient needs another init. The parameter
 * table and kBumpKind at the end offer the effect to the show, with instances from a fixed pool.
 */
#include "effects/bump.h"

#include <cstdio>
#include <cstring>

#include <iterator>

#include "assets/side_files.h"
#include "timeline/show_table.h"
#include "math/trig.h"
#include "platform/message.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A channel of the light as the factor that keeps 255 exact under ">> 8" and a high multiply.
inline uint32_t channel_factor(uint32_t channel) { return channel ? channel + 1 : 0; }

inline int hold(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Each byte of c times the scale (0 .. 256) >> 8.
inline uint32_t multiply(uint32_t c, uint32_t scale) {
    // Scale 256 returns a byte unchanged, while 129 turns 200 into 100 (25800 >> 8). No product
    // carries into the next byte, because each is shifted down before it is put back.
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) out |= ((((c >> s) & 255) * scale) >> 8) << s;
    return out;
}

// Separates three failures: a file that is missing, one whose loader reports an error, and one
// that no loader recognised. Missing is tested first so that its message says which of the two
// pictures was wanted.
ReadResult load_picture(Image* image, const char* file_name, const char* what) {
    bool read = false;
    ReadResult r = load_side_picture(image, file_name, &read);
    if (r.missing) return read_failuref("bump error: %s picture not found: %s", what, file_name);
    if (!r.ok) return r;
    if (!read) return read_failuref("bump error: %s picture is not a JPG or PCX file: %s", what, file_name);
    return r;
}

// Wraps x and y so that the picture tiles, and averages the three channels: (255, 128, 0) gives
// 383 / 3 = 127. The coordinates must not be negative, since % would then give a negative index,
// and the data must be 32-bit pixels.
int brightness(const Image& picture, int x, int y) {
    const uint32_t p = reinterpret_cast<const uint32_t*>(picture.data)[(y % picture.height) * picture.width +
                                                                        (x % picture.width)];
    return int(((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 3;
}

}  // namespace

int bump_level(const BumpLight& light, int u, int v) {
    const int du = u - 128, dv = v - 128;
    const int d2 = du * du + dv * dv;  // up to 32768
    // (1 - d^2 / 128^2)^2 in 8 bits, never below the floor.
    const int k = d2 >= 16384 ? 0 : (16384 - d2) >> 6;  // 0 .. 256
    // At the centre k is 256 and the square gives 256, hence the cut to 255 below. At u = 192, v =
    // 128 the squared distance is 4096, k is 192 and the level is 144.
    const int level = (k * k) >> 8;
    return level > 255 ? 255 : (level < light.floor ? light.floor : level);
}

// The reference form of the row, one pixel at a time; it also finishes the pixels left over by the
// SSE2 loop, so a change to the arithmetic here has to be made there too.
void bump_row_plain(uint32_t* out, const int16_t* nx, const int16_t* ny, const uint32_t* colour,
                    const BumpLight& light, int count, int base_u, int base_v) {
    for (int x = 0; x < count; ++x) {
        // The normal is subtracted, so a slope moves the lookup across the light's disc as if the
        // pixel stood elsewhere.
        const int level = bump_level(light, hold(base_u + x - nx[x]), hold(base_v - ny[x]));
        // Adding level >> 7 turns 255 into 256, so full light returns the colour unchanged; 127
        // stays 127 and 128 becomes 129.
        out[x] = colour ? multiply(colour[x], uint32_t(level + (level >> 7))) : light.by_level[level];
    }
}

#if defined(__SSE2__)
namespace {

// Does eight pixels per step in 16-bit lanes. Tinted is a template parameter so that the choice of
// colour source is settled at compile time and not inside the loop.
template <bool Tinted>
void bump_row_lanes(uint32_t* out, const int16_t* nx, const int16_t* ny, const uint32_t* colour,
                    const BumpLight& light, int count, int base_u, int base_v) {
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(255);
    // Offsets are measured from the centre here, so -128..127 is the same hold as 0..255 in the
    // plain row.
    const __m128i low = _mm_set1_epi16(-128), high = _mm_set1_epi16(127), eight = _mm_set1_epi16(8);
    const __m128i rim = _mm_set1_epi16(16384), sixteens = _mm_set1_epi16(-16);
    const __m128i floor = _mm_set1_epi16(int16_t(light.floor));
    // Offsets from the level square's centre.
    __m128i u_base = _mm_add_epi16(_mm_set1_epi16(int16_t(base_u - 128)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
    // The limits on base_u and base_v matter here: 20000 plus 128 plus a normal of up to 255 still
    // fits a signed word, whereas a larger base could wrap round and light the wrong pixels.
    const __m128i v_base = _mm_set1_epi16(int16_t(base_v - 128));
    // The light's channels (c + 1 where c > 0) as words, two pixels' worth.
    const __m128i channels = _mm_unpacklo_epi8(_mm_set1_epi32(int(light.colour)), zero);
    const __m128i tint = _mm_sub_epi16(channels, _mm_cmpgt_epi16(channels, zero));
    int x = 0;
    for (; x + 8 <= count; x += 8, u_base = _mm_add_epi16(u_base, eight)) {
        // Unaligned loads, because the row pointers may start at any pixel.
        __m128i u = _mm_sub_epi16(u_base, _mm_loadu_si128(reinterpret_cast<const __m128i*>(nx + x)));
        __m128i v = _mm_sub_epi16(v_base, _mm_loadu_si128(reinterpret_cast<const __m128i*>(ny + x)));
        u = _mm_min_epi16(_mm_max_epi16(u, low), high);
        v = _mm_min_epi16(_mm_max_epi16(v, low), high);
        // d^2 fits unsigned words (at most 32768); past the rim the saturating difference is 0.
        const __m128i d2 = _mm_add_epi16(_mm_mullo_epi16(u, u), _mm_mullo_epi16(v, v));
        // Shifting by 2 and clearing the low four bits equals 16 * ((16384 - d2) >> 6), which
        // drops the same fraction as the plain form. For d2 = 4096 this is 3072, or 16 * 192.
        const __m128i k = _mm_and_si128(_mm_srli_epi16(_mm_subs_epu16(rim, d2), 2), sixteens);  // 16 * (0 .. 256)
        // The two factors of 16 make 256, so taking the high word (>> 16) leaves k * k >> 8: 3072
        // * 3072 >> 16 = 144, as in bump_level.
        __m128i level = _mm_mulhi_epu16(k, k);                                                  // k^2 >> 8
        // The cut to 255 comes before the floor, in the same order of effect as bump_level; both
        // values are small enough for signed compares.
        level = _mm_max_epi16(_mm_min_epi16(level, top), floor);
        // Each pixel's level in four words: the light's channels (level * 257, high multiply by
        // the channel + 1) or the lit colour's (level 255 -> 256, the colour's bytes in the words'
        // high halves: the high multiply is colour * scale >> 8).
        level = Tinted ? _mm_add_epi16(level, _mm_srli_epi16(level, 7)) : _mm_or_si128(_mm_slli_epi16(level, 8), level);
        // Two rounds of unpacking copy each level into four neighbouring words, one for each byte
        // of its pixel. Levels a, b become a a b b and then a a a a b b b b, so l0 to l3 hold two
        // pixels each, in order.
        const __m128i lo = _mm_unpacklo_epi16(level, level), hi = _mm_unpackhi_epi16(level, level);
        __m128i l0 = _mm_unpacklo_epi32(lo, lo), l1 = _mm_unpackhi_epi32(lo, lo);
        __m128i l2 = _mm_unpacklo_epi32(hi, hi), l3 = _mm_unpackhi_epi32(hi, hi);
        if (Tinted) {
            const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + x));
            const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + x + 4));
            // With zero as the low half, a colour byte c stands as c * 256, so the high word of
            // the product is c * scale >> 8, the same result as multiply().
            l0 = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, c0), l0);
            l1 = _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, c0), l1);
            l2 = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, c1), l2);
            l3 = _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, c1), l3);
        } else {
            // This repeats the formula of build_light, so the bytes match by_level: level 144 and
            // channel 240 give 144 * 257 * 241 >> 16 = 136.
            l0 = _mm_mulhi_epu16(l0, tint);
            l1 = _mm_mulhi_epu16(l1, tint);
            l2 = _mm_mulhi_epu16(l2, tint);
            l3 = _mm_mulhi_epu16(l3, tint);
        }
        // The words are at most 255, so the saturating pack changes none of them and puts the
        // pixels back in order.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(l0, l1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), _mm_packus_epi16(l2, l3));
    }
    // Handles the last 0 to 7 pixels, or the whole row when count is below 8. base_u moves on by x
    // along with the pointers, so u continues without a step.
    bump_row_plain(out + x, nx + x, ny + x, Tinted ? colour + x : nullptr, light, count - x, base_u + x, base_v);
}

}  // namespace

void bump_row_sse2(uint32_t* out, const int16_t* nx, const int16_t* ny, const uint32_t* colour,
                   const BumpLight& light, int count, int base_u, int base_v) {
    // Chosen once for the whole row. A null colour means the light's own colour is drawn.
    if (colour)
        bump_row_lanes<true>(out, nx, ny, colour, light, count, base_u, base_v);
    else
        bump_row_lanes<false>(out, nx, ny, colour, light, count, base_u, base_v);
}
#endif

void bump_row(uint32_t* out, const int16_t* nx, const int16_t* ny, const uint32_t* colour, const BumpLight& light,
              int count, int base_u, int base_v) {
#if defined(__SSE2__)
    bump_row_sse2(out, nx, ny, colour, light, count, base_u, base_v);
#else
    bump_row_plain(out, nx, ny, colour, light, count, base_u, base_v);
#endif
}

// Fills the table the plain row reads and sets the colour and floor the SSE2 row reads, so both
// forms depend on this one call.
void build_light(BumpLight* light, uint32_t light_colour, int ambient) {
    light->colour = light_colour & 0xFFFFFF;
    light->floor = hold(ambient);
    for (uint32_t level = 0; level < 256; ++level) {
        // About c * level / 255, exactly c at 255: what word lanes get from a high multiply.
        uint32_t c = 0;
        // level * 257 spreads 0..255 over 0..65535. The largest product, 65535 * 256, is well
        // within 32 bits, and its high word is exactly 255.
        for (int s = 0; s < 24; s += 8) {
            c |= ((level * 257 * channel_factor((light_colour >> s) & 255)) >> 16) << s;
        }
        light->by_level[level] = c;
    }
}

ReadResult BumpEffect::load_height_checked(const char* file_name) {
    return load_picture(&height, file_name, "height");
}
ReadResult BumpEffect::load_colour_checked(const char* file_name) {
    return load_picture(&colour, file_name, "colour");
}
// The unchecked loaders pass the same result to exit_on_failure, for callers with no way to handle
// a failure.
void BumpEffect::load_height(const char* file_name) { exit_on_failure(load_height_checked(file_name)); }
void BumpEffect::load_colour(const char* file_name) { exit_on_failure(load_colour_checked(file_name)); }

void BumpEffect::init() { exit_on_failure(init_checked()); }

// Builds what do_frame reads. It needs a target and a loaded height picture, and it may be called
// again: the old tables are freed before new ones are made.
ReadResult BumpEffect::init_checked() {
    if (!image_has_pixels(&height)) return read_failure("bump error: no height picture");
    const int w = target->width, h = target->height;
    const size_t size = size_t(w) * size_t(h);
    delete[] normal_x;
    delete[] normal_y;
    normal_x = new int16_t[size];
    normal_y = new int16_t[size];
    // With the default depth 2, neighbours of brightness 100 and 140 give a normal of 80. A
    // negative depth turns hills into hollows.
    const int k = depth < -64 ? -64 : (depth > 64 ? 64 : depth);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // At the target's edges the missing neighbour is replaced by the pixel itself, so the
            // difference there spans one pixel instead of two.
            const int left = brightness(height, x > 0 ? x - 1 : 0, y);
            const int right = brightness(height, x + 1 < w ? x + 1 : x, y);
            const int up = brightness(height, x, y > 0 ? y - 1 : 0);
            const int down = brightness(height, x, y + 1 < h ? y + 1 : y);
            // Held to +-255: past that every pixel looks up the map's rim anyway.
            const int nx = (right - left) * k, ny = (down - up) * k;
            normal_x[size_t(y) * w + x] = int16_t(nx < -255 ? -255 : (nx > 255 ? 255 : nx));
            normal_y[size_t(y) * w + x] = int16_t(ny < -255 ? -255 : (ny > 255 ? 255 : ny));
        }
    build_light(&light, light_colour, light_ambient);
    // The colour picture tiled to the target's size, once.
    if (image_has_pixels(&colour) && (colour.width != w || colour.height != h)) {
        auto* tiled = new uint8_t[size * 4];
        auto* px = reinterpret_cast<uint32_t*>(tiled);
        const auto* from = reinterpret_cast<const uint32_t*>(colour.data);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = from[(y % colour.height) * colour.width + x % colour.width];
        char name[kImageNameCapacity];
        // The name is copied out first because image_release clears it, and the release waits
        // until the tiling above has finished reading the old pixels.
        std::memcpy(name, colour.name, sizeof name);
        image_release(&colour);
        image_attach_pixels(&colour, name, w, h, IMAGE_CANVAS32, tiled);
    }
    // The colour picture times the light's colour, once (each channel * (c + 1) >> 8, exact at 255).
    delete[] lit_colour;
    // Null is what tells do_frame to draw without a colour picture, so it must be set even when no
    // new table follows.
    lit_colour = nullptr;
    if (image_has_pixels(&colour)) {
        // The colour picture now has exactly the target's size, so one flat index serves both. A
        // byte of 128 under a light channel of 240 gives 128 * 241 >> 8 = 120.
        lit_colour = new uint32_t[size];
        const auto* from = reinterpret_cast<const uint32_t*>(colour.data);
        for (size_t i = 0; i < size; ++i) {
            uint32_t c = 0;
            for (int s = 0; s < 24; s += 8)
                c |= ((((from[i] >> s) & 255) * channel_factor((light_colour >> s) & 255)) >> 8) << s;
            lit_colour[i] = c;
        }
    }
    return ReadResult{};
}

// Turns p into a share t of the window, 0 at start and 1 at end; a window of no length holds t at
// 0. On a 320 x 240 target with the default orbit, t = 0 puts the light near (272, 120).
void BumpEffect::place_light(double p, int* x, int* y) const {
    const double span = end - start;
    const double t = span > 0 ? (p - start) / span : 0;
    // A path without curves counts as no path, and the orbit is used.
    if (path && path->curve_count > 0) {
        const vec3 at = bezier_path_at_length(path, float(t));
        *x = int(at.x);
        *y = int(at.y);
    } else {
        const double a = 6.283185307179586 * double(turns) * t;
        *x = int(target->width * (orbit_x + radius_x * trig_cos(a)));
        *y = int(target->height * (orbit_y + radius_y * trig_sin(a)));
    }
    // Far enough away that every pixel sees the map's rim, and inside the row routine's range.
    const int reach = 4096;
    *x = *x < -reach ? -reach : (*x > target->width + reach ? target->width + reach : *x);
    *y = *y < -reach ? -reach : (*y > target->height + reach ? target->height + reach : *y);
}

// Needs the tables of init_checked, made for a target of this same width and height.
void BumpEffect::do_frame(double p) {
    place_light(p, &light_x, &light_y);
    const int w = target->width, h = target->height;
    const uint32_t* tint = lit_colour;
    for (int y = 0; y < h; ++y) {
        // The canvas's row table gives the start of the output row, while the normals and lit
        // colour are packed at w entries a row.
        const size_t row = size_t(target->rows[y]);
        // These bases make u = 128 + x - light_x before the normal is taken off. With the light at
        // x = 160, a flat pixel at 200 looks up 168, and one with normal 40 looks up the bright
        // centre.
        bump_row(target->pixels + row, normal_x + size_t(y) * w, normal_y + size_t(y) * w,
                 tint ? tint + size_t(y) * w : nullptr, light, w, 128 - light_x, 128 + y - light_y);
    }
}

namespace {

// The pool is fixed and static; its size is also the capacity given in kBumpKind.
BumpEffect g_bumps[2];
int g_bump_count = 0;

// The cast is not checked at run time, so these callbacks must be given only effects made by this
// kind.
BumpEffect* as_bump(DemoEffect* e) { return static_cast<BumpEffect*>(e); }
const BumpEffect* as_bump(const DemoEffect* e) { return static_cast<const BumpEffect*>(e); }

uint32_t rgb_of(const ParamValue& v) {
    return uint32_t(v.numbers[0]) << 16 | uint32_t(v.numbers[1]) << 8 | uint32_t(v.numbers[2]);
}

// Each row pairs a function that stores a parameter in the effect with one that reads it back.
// depth, light and ambient take effect at the next init, whereas orbit, turns and path are read by
// place_light on each frame.
const ParamDecl kBumpParams[] = {
    {"depth", PARAM_INT, 1, 1, 1, -64, 64, {2}, 1, false, "the normal is the height difference of the neighbours times this",
     [](DemoEffect* e, const ParamValue& v) { as_bump(e)->depth = int(v.numbers[0]); },
     [](const DemoEffect* e, ParamValue* v) { *v = ParamValue{double(as_bump(e)->depth)}; }},
    {"light", PARAM_INT, 3, 1, 1, 0, 255, {255, 240, 208}, 3, false, "the light's red, green, blue",
     [](DemoEffect* e, const ParamValue& v) { as_bump(e)->light_colour = rgb_of(v); },
     [](const DemoEffect* e, ParamValue* v) {
         const uint32_t c = as_bump(e)->light_colour;
         *v = ParamValue{double(c >> 16 & 255), double(c >> 8 & 255), double(c & 255)};
     }},
    {"ambient", PARAM_INT, 1, 1, 1, 0, 255, {24}, 1, false, "the light's level at its rim and beyond",
     [](DemoEffect* e, const ParamValue& v) { as_bump(e)->light_ambient = int(v.numbers[0]); },
     [](const DemoEffect* e, ParamValue* v) { *v = ParamValue{double(as_bump(e)->light_ambient)}; }},
    {"orbit", PARAM_NUMBER, 4, 1, 1, -4, 4, {0.5, 0.5, 0.35, 0.3}, 4, true,
     "the light's orbit: centre x, y and radii x, y as shares of the target's size",
     [](DemoEffect* e, const ParamValue& v) {
         BumpEffect* b = as_bump(e);
         b->orbit_x = float(v.numbers[0]), b->orbit_y = float(v.numbers[1]);
         b->radius_x = float(v.numbers[2]), b->radius_y = float(v.numbers[3]);
     },
     [](const DemoEffect* e, ParamValue* v) {
         const BumpEffect* b = as_bump(e);
         *v = ParamValue{b->orbit_x, b->orbit_y, b->radius_x, b->radius_y};
     }},
    {"turns", PARAM_NUMBER, 1, 1, 1, -1000, 1000, {1}, 1, true, "the light's turns on its orbit over the window",
     [](DemoEffect* e, const ParamValue& v) { as_bump(e)->turns = float(v.numbers[0]); },
     [](const DemoEffect* e, ParamValue* v) { *v = ParamValue{as_bump(e)->turns}; }},
    {"path", PARAM_NUMBER, 2, 0, kBezierMaxCurves + 1, -4096, 4096, {}, 0, false,
     "points (x, y in pixels) of a smooth path the light follows at constant speed over the window, in place "
     "of the orbit; one point holds the light still",
     [](DemoEffect* e, const ParamValue& v) {
         BumpEffect* b = as_bump(e);
         // The numbers come in x, y pairs, so six numbers make three points.
         const int n = v.count / 2;
         vec3 points[kBezierMaxCurves + 1];
         for (int i = 0; i < n; ++i) points[i] = vec3{float(v.numbers[2 * i]), float(v.numbers[2 * i + 1]), 0};
         // A curve needs two ends, so a single point is doubled and the light stays on it.
         if (n == 1) points[1] = points[0];
         // With no points, or when the path can't be built, path becomes null and the light
         // returns to its orbit.
         b->path = n > 0 && bezier_path_through(&b->own_path, points, n == 1 ? 2 : n) ? &b->own_path : nullptr;
     },
     [](const DemoEffect* e, ParamValue* v) {
         const BumpEffect* b = as_bump(e);
         *v = ParamValue{};
         if (!b->path) return;
         // The points on the path are every third entry, with control points between them: two
         // curves give entries 0, 3 and 6. The loop stops before a pair would overrun the number
         // array.
         for (int i = 0; i <= b->path->curve_count && v->count + 2 <= kParamNumberCapacity; ++i) {
             v->numbers[v->count++] = b->path->points[3 * i].x;
             v->numbers[v->count++] = b->path->points[3 * i].y;
         }
     }},
};

ReadResult load_bump(DemoEffect* e, const ShowEntry& entry) {
    BumpEffect* b = as_bump(e);
    // Both pictures are emptied first, so an entry with one file does not keep the colour picture
    // of an earlier load.
    image_release(&b->height);
    image_release(&b->colour);
    ReadResult r = b->load_height_checked(entry.files[0]);
    // An empty second name means no colour picture, which is not a failure.
    if (r.ok && entry.files[1][0]) r = b->load_colour_checked(entry.files[1]);
    return r;
}

}  // namespace

// Start uses init_checked rather than init, so a failure is returned to the caller instead of
// ending the program.
const EffectKind kBumpKind = {
    .name = "bump",
    .meaning = "a height picture lit by a light that moves over it, optionally coloured by a second picture",
    .capacity = static_cast<int>(std::size(g_bumps)),
    .make = [] { return kind_pool_make(g_bumps, &g_bump_count); },
    .params = kBumpParams,
    .param_count = static_cast<int>(std::size(kBumpParams)),
    .min_files = 1,
    .max_files = 2,
    .files_meaning = "the height picture (its brightness), then optionally the colour picture; both tiled",
    .load = load_bump,
    .failed_load_unfit = true,
    .start = [](DemoEffect* e) { return as_bump(e)->init_checked(); },
    .operations = kDoFrameOperation,
    .operation_count = 1,
};
