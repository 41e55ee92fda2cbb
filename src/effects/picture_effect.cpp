/*
 * Draws one 32-bit picture onto a canvas each frame. do_frame turns the show time into a fraction
 * of the effect's window, takes position and scale from the keys, lets a path replace the
 * position, rounds to whole pixels and calls the blit that the mode bits pick. The blits are thin
 * instances of three templates, which share the checks in drawable and clip and take the row or
 * pixel operation as a template argument. Picture, target, window and keys or a path have to be in
 * place before a frame can show something. The last part declares the layer to the show: its
 * storage, parameters, operations and loader.
 */
#include "effects/picture_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "effects/effect_files.h"
#include "effects/packed.h"
#include "timeline/show_table.h"

namespace {

// 2^28 is exact as a float, and the sum of two such values, 2^29, still fits an int. do_frame
// relies on this when it adds a rounded size to a rounded position.
constexpr int kFar = 1 << 28;

// Row operations of the unstretched blits: count pixels of one row.
struct CopyRow {
    // n counts pixels, so the byte count is n * 4. memcpy needs rows that do not overlap, so the
    // picture and the target must have separate pixels.
    static void run(uint32_t* t, const uint32_t* s, int n) { std::memcpy(t, s, n * sizeof *t); }
};
struct BlendRow {
    static void run(uint32_t* t, const uint32_t* s, int n) { packed_half_blend(t, s, n); }
};
struct AddAllBytesRow {  // the unclipped addition: all four bytes saturate
    static void run(uint32_t* t, const uint32_t* s, int n) { packed_add_pixels(t, s, n); }
};
struct AddColoursRow {  // the clipped addition: the target's fourth byte stays
    static void run(uint32_t* t, const uint32_t* s, int n) { packed_add_colours(t, s, n); }
};

// Pixel operations of the stretched blits.
struct CopyPixel {
    static uint32_t apply(uint32_t, uint32_t s) { return s; }
};
struct AddColoursPixel {
    static uint32_t apply(uint32_t t, uint32_t s) {
        // The mask takes the fourth byte out of the source before the addition, so the target's
        // own fourth byte gains nothing, as in AddColoursRow.
        return static_cast<uint32_t>(packed_add_saturate_word(t, s & kPackedColourBytes));
    }
};

bool drawable(const Image& picture) {
    return picture.format == IMAGE_CANVAS32 && picture.data && picture.canvas.pixels &&
           picture.width > 0 && picture.height > 0;
}

bool drawable(const Canvas* target) {
    return target && target->pixels && target->rows && target->width > 0 && target->height > 0;
}

// The part of the rectangle [x0, x1) x [y0, y1) that lies on the target;
// false when none does.
struct Area {
    // In target pixels, with x1 and y1 exclusive. An area that clip accepted holds at least one
    // pixel, so the row loops need no test for an empty one.
    int x0, y0, x1, y1;
};

// The corners come in 64 bits because x plus a width can pass the range of int. The early return
// also makes the narrowing fit: beyond it x0 and y0 are below the target's size. A picture 100
// wide at x = -80 on a target 320 wide spans -80 to 20 and gives columns 0 to 20; at x = 320 it
// gives false.
bool clip(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const Canvas& target, Area* out) {
    if (x0 >= target.width || y0 >= target.height) return false;
    out->x0 = static_cast<int>(std::max<int64_t>(x0, 0));
    out->y0 = static_cast<int>(std::max<int64_t>(y0, 0));
    out->x1 = static_cast<int>(std::min<int64_t>(x1, target.width));
    out->y1 = static_cast<int>(std::min<int64_t>(y1, target.height));
    return out->x0 < out->x1 && out->y0 < out->y1;
}

// x1 and y1 are exclusive, so a picture that ends exactly at the target's edge still counts as
// inside.
bool inside(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const Canvas& target) {
    return x0 >= 0 && y0 >= 0 && x1 <= target.width && y1 <= target.height;
}

// Picture pixel (X - x, Y - y) onto target pixel (X, Y) over the area.
template <class Row>
void draw_rows(const Image& picture, int x, int y, const Area& area, Canvas* target) {
    const uint32_t* source = picture.canvas.pixels;
    const int count = area.x1 - area.x0;
    for (int Y = area.y0; Y < area.y1; ++Y) {
        uint32_t* t = target->pixels + target->rows[Y] + area.x0;
        // The picture's rows follow each other without gaps, so its width is the stride, while
        // target rows are found through the rows table. With x = -80 and area.x0 = 0 the source
        // pointer starts 80 pixels into its row.
        const uint32_t* s = source + static_cast<size_t>(Y - y) * picture.width + (area.x0 - x);
        Row::run(t, s, count);
    }
}

// The unclipped form: the whole picture with Row when it lies on the
// target, otherwise the clipped form with Clipped.
template <class Row, class Clipped>
void blit_unclipped(const Image& picture, int x, int y, Canvas* target) {
    if (!drawable(picture) || !drawable(target)) return;
    const int64_t x1 = int64_t{x} + picture.width, y1 = int64_t{y} + picture.height;
    Area area;
    // The test for lying inside decides which row operation runs, not only whether to clip. Where
    // Row and Clipped differ, as in blit_add, a picture that hangs over an edge is drawn with the
    // other operation throughout.
    if (inside(x, y, x1, y1, *target)) {
        area = {x, y, static_cast<int>(x1), static_cast<int>(y1)};
        draw_rows<Row>(picture, x, y, area, target);
    } else if (clip(x, y, x1, y1, *target, &area)) {
        draw_rows<Clipped>(picture, x, y, area, target);
    }
}

template <class Row>
void blit_clipped(const Image& picture, int x, int y, Canvas* target) {
    if (!drawable(picture) || !drawable(target)) return;
    Area area;
    if (clip(x, y, int64_t{x} + picture.width, int64_t{y} + picture.height, *target, &area))
        draw_rows<Row>(picture, x, y, area, target);
}

// Nearest-pixel stretch of the picture over [x0, x1) x [y0, y1), drawn on
// the part of it inside the target. Sampling positions are those of the
// whole rectangle: 16.16 steps added from 0 at its top-left corner.
template <class Pixel>
void blit_stretched(const Image& picture, int x0, int y0, int x1, int y1, Canvas* target) {
    if (!drawable(picture) || !drawable(target)) return;
    // An empty or reversed rectangle ends here, which keeps the divisions below from a zero or
    // negative divisor. A scale carried below zero past the last key arrives as such a rectangle.
    if (x1 <= x0 || y1 <= y0) return;
    Area area;
    if (!clip(x0, y0, x1, y1, *target, &area)) return;
    // The division rounds down, so the last sample stays within the picture. For 64 pixels over
    // 100 the step is 4194304 / 100 = 41943; the hundredth sample is at 99 * 41943 = 4152357, and
    // shifted by 16 that is column 63.
    const int64_t dx = (int64_t{picture.width} << 16) / (int64_t{x1} - x0);
    const int64_t dy = (int64_t{picture.height} << 16) / (int64_t{y1} - y0);
    const uint32_t* source = picture.canvas.pixels;
    // Columns cut off on the left still count as steps, so the picture does not shift as it slides
    // over the edge. With the step 41943 and x0 = -50, target column 0 starts at 50 * 41943 =
    // 2097150, which is picture column 31.
    const int64_t u_start = (int64_t{area.x0} - x0) * dx;
    int64_t v = (int64_t{area.y0} - y0) * dy;
    for (int Y = area.y0; Y < area.y1; ++Y, v += dy) {
        const uint32_t* s = source + static_cast<size_t>(v >> 16) * picture.width;
        uint32_t* t = target->pixels + target->rows[Y];
        int64_t u = u_start;
        for (int X = area.x0; X < area.x1; ++X, u += dx) t[X] = Pixel::apply(t[X], s[u >> 16]);
    }
}

// (1 - f) * a + f * b, each step a single.
float lerp(float a, float b, float f) {
    // With finite inputs this form gives exactly a at f = 0 and exactly b at f = 1. f is not
    // limited here, so values outside 0 to 1 carry on along the line.
    const float g = 1.0f - f;
    const float left = g * a;
    const float right = f * b;
    return left + right;
}

struct Segment {
    int d;    // the segment runs from key d - 1 to key d
    float f;  // fraction along it
};

// Needs two keys or more. d is the first key whose time is at or past t
// (at least 1); past the last key the last segment goes on. Two keys at
// one time give the earlier key up to that time and the later one after.
Segment find_segment(const PictureKey* keys, int count, float t) {
    // The search expects the keys in rising order of time; add_key stores them in the order of its
    // calls and does not sort.
    int d = 0;
    while (d < count && !(keys[d].time >= t)) ++d;
    if (d == count) d = count - 1;
    if (d == 0) d = 1;
    const float span = keys[d].time - keys[d - 1].time;
    const float from_start = t - keys[d - 1].time;
    // A zero span gets here only from the first two or the last two keys, through the two
    // corrections of d above. For a pair in the middle, the search stops at its first key or
    // passes both.
    const float f = span != 0.0f ? from_start / span : (t <= keys[d - 1].time ? 0.0f : 1.0f);
    return {d, f};
}

enum class Primitive {
    none,
    copy,
    copy_clipped,
    blend,
    blend_clipped,
    add,
    add_clipped,
    stretch,
    stretch_clipped,
    stretch_add_clipped,
};

// The order of the tests settles modes with several operation bits: add wins over blend, and blend
// over copy. 70 (64 + 4 + 2) gives copy_clipped and 21 (16 + 4 + 1) gives stretch_add_clipped,
// while 49 (32 + 16 + 1) counts as an unclipped stretched add and gives none.
Primitive primitive_of(int32_t mode) {
    const bool stretched = mode & PICTURE_STRETCHED;
    const bool clipped = mode & PICTURE_CLIPPED;
    if (mode & PICTURE_ADD) {
        if (stretched) return clipped ? Primitive::stretch_add_clipped : Primitive::none;
        return clipped ? Primitive::add_clipped : Primitive::add;
    }
    if (mode & PICTURE_BLEND) {
        if (stretched) return Primitive::none;
        return clipped ? Primitive::blend_clipped : Primitive::blend;
    }
    if (mode & PICTURE_COPY) {
        if (stretched) return clipped ? Primitive::stretch_clipped : Primitive::stretch;
        return clipped ? Primitive::copy_clipped : Primitive::copy;
    }
    return Primitive::none;
}

}  // namespace

int picture_round(float v) {
    // Both limits are applied before the cast, because converting a float outside the range of int
    // is undefined. The negated comparison is what catches a value that is not a number.
    if (!(v > -kFar)) return -kFar;  // not a number lands here too
    if (v > kFar) return kFar;
    return static_cast<int>(std::nearbyint(v));
}

void PictureEffect::add_key(float time, float x, float y, float scale_x, float scale_y) {
    if (key_count >= kPictureKeyCapacity) return;
    PictureKey& key = keys[key_count++];
    // A time that is not a number fails the comparison and becomes 0; the scales below use the
    // same form, so such a scale becomes 1.
    key.time = time > 0.0f ? std::min(time, 1.0f) : 0.0f;
    key.x = x;
    key.y = y;
    key.scale_x = scale_x > 0.0f ? scale_x : 1.0f;
    key.scale_y = scale_y > 0.0f ? scale_y : 1.0f;
}

void PictureEffect::do_frame(double p) {
    float t = static_cast<float>((p - start) / (end - start));
    // With start equal to end the division gives an infinity or not a number; t = 0 then shows the
    // layer as at the beginning of its window.
    if (!std::isfinite(t)) t = 0.0f;  // an empty window
    const Primitive primitive = primitive_of(mode);
    const bool follows = path.curve_count > 0;
    // A path is enough to draw without keys; position then comes from the path and both scales
    // stay 1.
    if (primitive == Primitive::none || (key_count == 0 && !follows)) return;

    float x, y, scale_x = 1.0f, scale_y = 1.0f;
    if (key_count == 0) {
        x = y = 0.0f;
    } else if (key_count == 1) {
        x = keys[0].x;
        y = keys[0].y;
        scale_x = keys[0].scale_x;
        scale_y = keys[0].scale_y;
    } else {
        const Segment s = find_segment(keys, key_count, t);
        const PictureKey& a = keys[s.d - 1];
        const PictureKey& b = keys[s.d];
        x = lerp(a.x, b.x, s.f);
        y = lerp(a.y, b.y, s.f);
        scale_x = lerp(a.scale_x, b.scale_x, s.f);
        scale_y = lerp(a.scale_y, b.scale_y, s.f);
    }
    // Only x and y are replaced. The scales worked out from the keys above stay in force, so a
    // picture can grow while it follows the path.
    if (follows) {
        const vec3 at = bezier_path_at_length(&path, t);
        x = at.x;
        y = at.y;
    }
    const int x0 = picture_round(x);
    const int y0 = picture_round(y);
    const float drawn_width = scale_x * static_cast<float>(picture.width);
    const float drawn_height = scale_y * static_cast<float>(picture.height);
    // The size is rounded by itself and added to the rounded corner, so it does not flicker as the
    // picture slides. For a width of 20.4, x = 10.4 gives 10 to 30 and x = 10.6 gives 11 to 31, 20
    // pixels both times; rounding the far edge instead would give 21 and then 20.
    const int x1 = x0 + picture_round(drawn_width);
    const int y1 = y0 + picture_round(drawn_height);

    switch (primitive) {
        case Primitive::copy: blit_copy(x0, y0, target); break;
        case Primitive::copy_clipped: blit_copy_clipped(x0, y0, target); break;
        case Primitive::blend: blit_blend(x0, y0, target); break;
        case Primitive::blend_clipped: blit_blend_clipped(x0, y0, target); break;
        case Primitive::add: blit_add(x0, y0, target); break;
        case Primitive::add_clipped: blit_add_clipped(x0, y0, target); break;
        case Primitive::stretch:
            // The two copying stretches draw only with two keys or more. stretch_add_clipped has
            // no such condition: it also draws with the scale of a single key, or at scale 1 on a
            // path without keys.
            if (key_count >= 2) blit_stretch(x0, y0, x1, y1, target);
            break;
        case Primitive::stretch_clipped:
            if (key_count >= 2) blit_stretch_clipped(x0, y0, x1, y1, target);
            break;
        case Primitive::stretch_add_clipped: blit_stretch_add_clipped(x0, y0, x1, y1, target); break;
        case Primitive::none: break;
    }
}

void PictureEffect::blit_copy(int x, int y, Canvas* target) {
    blit_unclipped<CopyRow, CopyRow>(picture, x, y, target);
}
void PictureEffect::blit_copy_clipped(int x, int y, Canvas* target) {
    blit_clipped<CopyRow>(picture, x, y, target);
}
void PictureEffect::blit_blend(int x, int y, Canvas* target) {
    blit_unclipped<BlendRow, BlendRow>(picture, x, y, target);
}
void PictureEffect::blit_blend_clipped(int x, int y, Canvas* target) {
    blit_clipped<BlendRow>(picture, x, y, target);
}
void PictureEffect::blit_add(int x, int y, Canvas* target) {
    // This is the unclipped blit with two different rows: wholly inside the target the fourth byte
    // is added too, but once the picture crosses an edge only the colours are.
    blit_unclipped<AddAllBytesRow, AddColoursRow>(picture, x, y, target);
}
void PictureEffect::blit_add_clipped(int x, int y, Canvas* target) {
    blit_clipped<AddColoursRow>(picture, x, y, target);
}
// The unclipped stretch writes the same pixels as the clipped one wherever
// the rectangle lies on the target; off it, it is clipped all the same.
void PictureEffect::blit_stretch(int x0, int y0, int x1, int y1, Canvas* target) {
    blit_stretched<CopyPixel>(picture, x0, y0, x1, y1, target);
}
void PictureEffect::blit_stretch_clipped(int x0, int y0, int x1, int y1, Canvas* target) {
    blit_stretched<CopyPixel>(picture, x0, y0, x1, y1, target);
}
void PictureEffect::blit_stretch_add_clipped(int x0, int y0, int x1, int y1, Canvas* target) {
    blit_stretched<AddColoursPixel>(picture, x0, y0, x1, y1, target);
}

void dispatch_blit_blend(DemoEffect* effect, double) {
    // The cast is unchecked, so the effect handed in must be a PictureEffect. The target is the
    // layer's own, and blit_blend tests it for null.
    auto* layer = static_cast<PictureEffect*>(effect);
    layer->blit_blend(0, 0, layer->target);
}

// ---- the kind ----

namespace {

// The layers live in this fixed array, which kind_pool_make hands out together with the counter.
// The kind's capacity is taken from the array's size, so the two stay in step.
PictureEffect g_pictures[32];
int g_picture_count = 0;

PictureEffect* as_picture(DemoEffect* e) { return static_cast<PictureEffect*>(e); }
const PictureEffect* as_picture(const DemoEffect* e) { return static_cast<const PictureEffect*>(e); }

const ParamDecl kPictureParams[] = {
    {"mode", PARAM_INT, 1, 1, 1, 0, 127, {PICTURE_MODE_CLIPPED_COPY}, 1, true,
     "how it draws: 1 stretched, 4 clipped; 16 adds, 32 blends half and half, 64 copies",
     [](DemoEffect* e, const ParamValue& v) { as_picture(e)->set_mode(static_cast<int32_t>(v.numbers[0])); },
     [](const DemoEffect* e, ParamValue* v) { *v = ParamValue{double(as_picture(e)->mode)}; }},
    {"keys", PARAM_NUMBER, 5, 0, kPictureKeyCapacity, -1e6, 1e6, {}, 0, true,
     "where it stands over its window: time 0 to 1, x, y, scale x, scale y per key",
     [](DemoEffect* e, const ParamValue& v) {
         PictureEffect* p = as_picture(e);
         // Emptying the list first makes a new value replace the old keys; add_key alone would
         // append to them.
         p->key_count = 0;
         // An incomplete group at the end is dropped: 13 numbers make two keys.
         for (int k = 0; k + 5 <= v.count; k += 5)
             p->add_key(float(v.numbers[k]), float(v.numbers[k + 1]), float(v.numbers[k + 2]),
                        float(v.numbers[k + 3]), float(v.numbers[k + 4]));
     },
     [](const DemoEffect* e, ParamValue* v) {
         const PictureEffect* p = as_picture(e);
         *v = ParamValue{};
         // This gives back what add_key stored, not what was typed: a time of 1.5 reads as 1 and a
         // scale of 0 as 1.
         for (int k = 0; k < p->key_count; ++k)
             for (float x : {p->keys[k].time, p->keys[k].x, p->keys[k].y, p->keys[k].scale_x, p->keys[k].scale_y})
                 v->numbers[v->count++] = x;
     }},
    {"path", PARAM_PATH, 3, 0, kPathParamPoints, -1e6, 1e6, {}, 0, true,
     "a path (x, y in pixels; z unused) the top-left corner follows at constant speed over the window, in place of "
     "the keys' x and y (none: the keys)",
     [](DemoEffect* e, const ParamValue& v) { path_from_param(v, &as_picture(e)->path); },
     [](const DemoEffect* e, ParamValue* v) { param_from_path(as_picture(e)->path, v); }},
};

const KindOperation kPictureOperations[] = {
    {"do_frame", dispatch_do_frame},
    {"blit_blend", dispatch_blit_blend},  // the whole picture blended at (0, 0), keys and mode aside
};

ReadResult load_picture_layer(DemoEffect* e, const ShowEntry& entry) {
    Image fresh;
    // The file is read into a separate image that is taken over only on success, so a failed load
    // leaves the layer's present picture as it was.
    const ReadResult read = load_effect_picture(entry.files[0], &fresh);
    if (read.ok) take_picture(&as_picture(e)->picture, &fresh);
    return read;
}

}  // namespace

const EffectKind kPictureKind = {
    .name = "picture",
    .meaning = "a picture put onto its target every frame, moving along its keys",
    .capacity = static_cast<int>(std::size(g_pictures)),
    .make = [] { return kind_pool_make(g_pictures, &g_picture_count); },
    .params = kPictureParams,
    .param_count = static_cast<int>(std::size(kPictureParams)),
    .min_files = 1,
    .max_files = 1,
    .files_meaning = "the picture",
    .optional_files = true,
    .load = load_picture_layer,
    .operations = kPictureOperations,
    .operation_count = static_cast<int>(std::size(kPictureOperations)),
    .picture = [](DemoEffect* e, const char* name) -> Canvas* {
        return *name ? nullptr : image_canvas(&as_picture(e)->picture);
    },
};
