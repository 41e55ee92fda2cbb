/*
 * Draws small made-up pictures onto small targets and compares the result with a plain
 * pixel-by-pixel model. A typical test gives a Layer its picture, mode and keys, hands it a
 * GuardedTarget through set_target, calls do_frame and compares pixels() with expected_blit or a
 * hand-built vector. Two tests also call blit methods directly, which leaves mode, keys and window
 * out of the result. The pixels from give_picture differ by position, so a wrong row, column or
 * clip shows as a wrong value. The last test holds the packed pixel runs to the same apply model.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "display/canvas.h"
#include "display/image.h"
#include "effects/packed.h"
#include "effects/picture_effect.h"

namespace {

// A target whose pixel block sits between two guard areas, so a write
// before its first or after its last pixel shows.
struct GuardedTarget {
    // Counted in pixels on each side. A stray write that lands further out than this goes
    // unnoticed.
    static constexpr int kGuard = 64;
    static constexpr uint32_t kGuardValue = 0xDEADBEEF;
    // Owns the pixels and both guards. The canvas holds raw pointers into this vector and into
    // rows, so neither may be resized after construction, and a copied target would still draw
    // into the original.
    std::vector<uint32_t> block;
    std::vector<int> rows;
    Canvas canvas;

    GuardedTarget(int width, int height, uint32_t fill)
        : block(width * height + 2 * kGuard, kGuardValue), rows(height) {
        // Entries are pixel offsets, not pointers: at width 320, row 2 starts at 640.
        for (int y = 0; y < height; ++y) rows[y] = y * width;
        canvas.pixels = block.data() + kGuard;
        canvas.bytes = reinterpret_cast<uint8_t*>(canvas.pixels);
        canvas.bits = canvas.pixels;
        canvas.width = width;
        canvas.height = height;
        canvas.size = width * height;
        canvas.rows = rows.data();
        // Fills the middle part alone; the guards keep kGuardValue from the vector's constructor.
        for (int i = 0; i < canvas.size; ++i) canvas.pixels[i] = fill;
    }
    uint32_t at(int x, int y) const { return canvas.pixels[y * canvas.width + x]; }
    bool guards_intact() const {
        // One index walks both guards, from the front with i and from the back with size - 1 - i.
        for (int i = 0; i < kGuard; ++i)
            if (block[i] != kGuardValue || block[block.size() - 1 - i] != kGuardValue) return false;
        return true;
    }
    // A copy without the guards, so tests compare it with width * height values and check the
    // guards apart.
    std::vector<uint32_t> pixels() const {
        return std::vector<uint32_t>(canvas.pixels, canvas.pixels + canvas.size);
    }
};

// Picture pixel (c, r) holds a value that names it.
uint32_t picture_value(int c, int r) { return 0x00400000u | (r << 8) | c; }

// A picture layer that frees its picture when the test ends (the show
// keeps its layers to the end).
struct Layer : PictureEffect {
    // Has to be spelled out, because declaring the deleted copy constructor suppresses the
    // implicit default one.
    Layer() = default;
    ~Layer() { image_release(&picture); }
    // Copying is off so that one picture has one layer to release it.
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;
};

// Attaches a new picture and writes picture_value into each pixel. Pixel (1, 2) becomes
// 0x00400201. Columns must stay below 256, or they run into the row's bits; the widest picture
// here has 160. No value is zero, so a drawn pixel always differs from a target filled with 0.
void give_picture(PictureEffect* effect, int width, int height) {
    // The buffer holds four bytes a pixel and starts uninitialised, hence the full fill below. The
    // layer's destructor lets it go through image_release.
    image_attach_pixels(&effect->picture, "pic.jpg", width, height, IMAGE_CANVAS32,
                        new uint8_t[width * height * 4]);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) effect->picture.canvas.pixels[r * width + c] = picture_value(c, r);
}

// Both keys get the same scales. With equal positions too, the placement does not depend on the
// frame time, which lets tests pick any time.
void two_keys(PictureEffect* effect, float x0, float y0, float x1, float y1, float sx = 1.0f,
              float sy = 1.0f) {
    effect->add_key(0.0f, x0, y0, sx, sy);
    effect->add_key(1.0f, x1, y1, sx, sy);
}

// Halves before adding, so no byte can carry into the next. The shift moves each byte's lowest bit
// into the byte below, and the mask removes it there. The fourth byte comes out as 0, and 0xFF
// with 0xFF gives 0xFE, since both low bits are lost.
uint32_t blend(uint32_t t, uint32_t s) { return ((t >> 1) & 0x7F7F7F) + ((s >> 1) & 0x7F7F7F); }

// Adds byte by byte with saturation. With `fourth` false the target's top byte passes through
// unchanged and the source's is ignored; with it true the top byte is summed like the others, so
// `out` has to start from 0.
uint32_t add_bytes(uint32_t t, uint32_t s, bool fourth) {
    uint32_t out = fourth ? 0 : (t & 0xFF000000u);
    for (int shift = 0; shift < (fourth ? 32 : 24); shift += 8) {
        const uint32_t sum = ((t >> shift) & 0xFF) + ((s >> shift) & 0xFF);
        // 0xF0 + 0x20 = 272 is stored as 255, so nothing spills into the neighbouring byte.
        out |= std::min<uint32_t>(sum, 255) << shift;
    }
    return out;
}

// The ways a source pixel can meet a target pixel; the two additions differ in the fourth byte
// alone.
enum class Op { copy, blend, add_colours, add_all };

// The order is target first, then source. It matters for copy and for add_colours, which keeps the
// target's fourth byte.
uint32_t apply(Op op, uint32_t t, uint32_t s) {
    switch (op) {
        case Op::copy: return s;
        case Op::blend: return blend(t, s);
        case Op::add_colours: return add_bytes(t, s, false);
        case Op::add_all: return add_bytes(t, s, true);
    }
    // None of the enumerators gets here; it gives the function a value on the path after the
    // switch.
    return 0;
}

// What a placement at (x, y) must leave on a width x height target filled
// with `fill`: every picture pixel that falls on the target, combined.
std::vector<uint32_t> expected_blit(int width, int height, uint32_t fill, int pw, int ph, int x,
                                    int y, Op op) {
    // Pixels that no picture pixel reaches keep the fill, so a placement wholly outside returns
    // the fill alone.
    std::vector<uint32_t> out(width * height, fill);
    for (int r = 0; r < ph; ++r)
        for (int c = 0; c < pw; ++c) {
            // Clipping drops picture pixels but does not shift the others: at x = -80, target
            // column 0 shows picture column 80.
            const int X = x + c, Y = y + r;
            if (X >= 0 && X < width && Y >= 0 && Y < height)
                out[Y * width + X] = apply(op, fill, picture_value(c, r));
        }
    return out;
}

}  // namespace

TEST(PictureEffect, ConstructionDefaults) {
    Layer e;
    EXPECT_EQ(e.mode, 70);
    EXPECT_EQ(e.key_count, 0);
    EXPECT_EQ(e.start, 0.0);
    EXPECT_EQ(e.end, 1.0);
    EXPECT_EQ(e.target, nullptr);
    // Without attached pixels there is no canvas to draw from.
    EXPECT_EQ(image_canvas(&e.picture), nullptr);
    // Covers the unused slots as well: a key has scale 1 before add_key writes it.
    for (const PictureKey& k : e.keys) {
        EXPECT_EQ(k.time, 0.0f);
        EXPECT_EQ(k.x, 0.0f);
        EXPECT_EQ(k.y, 0.0f);
        EXPECT_EQ(k.scale_x, 1.0f);
        EXPECT_EQ(k.scale_y, 1.0f);
    }
}

TEST(PictureEffect, AddKeyClampsTimeAndReplacesBadScales) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Times are brought into 0 to 1, with NaN becoming 0. A scale of zero, below zero or NaN
    // becomes 1. NaN never equals itself, so a stored NaN would fail the comparisons below.
    const struct {
        float time, scale;
        float stored_time, stored_scale;
    } cases[] = {{1.5f, 2.0f, 1.0f, 2.0f}, {-0.5f, 0.0f, 0.0f, 1.0f}, {nan, -2.0f, 0.0f, 1.0f},
                 {0.25f, nan, 0.25f, 1.0f}, {1.0f, 0.5f, 1.0f, 0.5f}};
    Layer e;
    // Positions are passed far outside any target, because add_key must store them unchanged.
    for (const auto& c : cases) e.add_key(c.time, -7.5f, 1e6f, c.scale, c.scale);
    ASSERT_EQ(e.key_count, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(e.keys[i].time, cases[i].stored_time) << i;
        EXPECT_EQ(e.keys[i].scale_x, cases[i].stored_scale) << i;
        EXPECT_EQ(e.keys[i].scale_y, cases[i].stored_scale) << i;
        EXPECT_EQ(e.keys[i].x, -7.5f);
        EXPECT_EQ(e.keys[i].y, 1e6f);
    }
    // Ten more calls on top of five keys: five fit, five are dropped.
    for (int i = 0; i < 10; ++i) e.add_key(0.5f, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(e.key_count, 10);  // the eleventh and later are ignored
    EXPECT_EQ(e.keys[9].time, 0.5f);
}

TEST(PictureEffect, RoundingIsToNearestWithTiesToEven) {
    // Ties go to the even neighbour, so 12.5 goes down and 7.5 goes up. Huge values stop at plus
    // or minus 2^28, which leaves room in an int to add a picture's size, and NaN takes the lower
    // bound.
    const struct {
        float v;
        int n;
    } cases[] = {{12.5f, 12}, {7.5f, 8}, {-2.5f, -2}, {-80.0f, -80}, {0.49f, 0}, {1e30f, 1 << 28},
                 {-1e30f, -(1 << 28)}, {std::numeric_limits<float>::quiet_NaN(), -(1 << 28)}};
    for (const auto& c : cases) EXPECT_EQ(picture_round(c.v), c.n) << c.v;

    Layer e;
    give_picture(&e, 2, 2);
    // The same rule through a whole frame. A single key is enough for an unstretched copy and
    // holds at any time, so 0.3 still gives (12, 8).
    e.add_key(0.0f, 12.5f, 7.5f, 1.0f, 1.0f);
    GuardedTarget target(20, 12, 0);
    e.set_target(&target.canvas);
    e.do_frame(0.3);
    EXPECT_EQ(target.pixels(), expected_blit(20, 12, 0, 2, 2, 12, 8, Op::copy));
}

TEST(PictureEffect, SlidingKeysPlaceThePictureAndClipItsColumns) {
    Layer e;
    give_picture(&e, 160, 20);
    two_keys(&e, -80.0f, 10.0f, 320.0f, 10.0f);
    // The window maps frame time to key time: (0.4 - 0.2) / (0.6 - 0.2) = 0.5, and x = -80 + 0.5 *
    // 400 = 120.
    e.set_window(0.2, 0.6);
    GuardedTarget target(320, 240, 0x00101010);
    e.set_target(&target.canvas);
    e.do_frame(0.4);  // t = 0.5: top-left at (120, 10)
    EXPECT_EQ(target.pixels(), expected_blit(320, 240, 0x00101010, 160, 20, 120, 10, Op::copy));

    // A second target, so that the first frame's pixels are not in the comparison. The keys and
    // the window stay as they were.
    GuardedTarget start(320, 240, 0x00101010);
    e.set_target(&start.canvas);
    e.do_frame(0.2);  // t = 0: at (-80, 10), columns 80 on
    EXPECT_EQ(start.at(0, 10), picture_value(80, 0));
    EXPECT_EQ(start.pixels(), expected_blit(320, 240, 0x00101010, 160, 20, -80, 10, Op::copy));
    EXPECT_TRUE(start.guards_intact());
}

TEST(PictureEffect, SegmentsBetweenAndBeyondTheKeys) {
    // Each x follows from one segment's straight line. Second segment: 10 + 0.5 * 20 = 20. Before
    // the keys, t = 0.25 lies half a segment ahead of the first key: 10 - 0.5 * 10 = 5. Past them,
    // t = 1 is two segment lengths in: 0 + 2 * 10 = 20. Keys at equal times give no length to
    // divide by, so the earlier key holds before them and the later one after.
    const struct {
        const char* what;
        std::vector<PictureKey> keys;
        double t;
        int x;
    } cases[] = {
        {"second segment", {{0, 0, 0, 1, 1}, {0.5f, 10, 0, 1, 1}, {1, 30, 0, 1, 1}}, 0.75, 20},
        {"exactly on a key", {{0, 0, 0, 1, 1}, {0.5f, 10, 0, 1, 1}, {1, 30, 0, 1, 1}}, 0.5, 10},
        {"before the first key: first segment backwards", {{0.5f, 10, 0, 1, 1}, {1, 20, 0, 1, 1}}, 0.25, 5},
        {"past the last key: last segment onwards", {{0, 0, 0, 1, 1}, {0.5f, 10, 0, 1, 1}}, 1.0, 20},
        {"equal times, before them", {{0.5f, 4, 0, 1, 1}, {0.5f, 8, 0, 1, 1}}, 0.25, 4},
        {"equal times, after them", {{0, 0, 0, 1, 1}, {0.5f, 4, 0, 1, 1}, {0.5f, 8, 0, 1, 1}}, 0.75, 8},
    };
    for (const auto& c : cases) {
        // A new layer for each case, since add_key appends. With no window set, the default of 0
        // to 1 makes the frame time the key time.
        Layer e;
        give_picture(&e, 2, 1);
        for (const PictureKey& k : c.keys) e.add_key(k.time, k.x, k.y, 1.0f, 1.0f);
        GuardedTarget target(40, 2, 0);
        e.set_target(&target.canvas);
        e.do_frame(c.t);
        EXPECT_EQ(target.pixels(), expected_blit(40, 2, 0, 2, 1, c.x, 0, Op::copy)) << c.what;
    }
}

TEST(PictureEffect, EmptyWindowUsesTheFirstPlacement) {
    Layer e;
    give_picture(&e, 2, 1);
    two_keys(&e, 3.0f, 0.0f, 9.0f, 0.0f);
    // A window of zero length would mean dividing by zero; key time 0 is expected instead, so x is
    // 3 and not 9.
    e.set_window(0.5, 0.5);
    GuardedTarget target(12, 1, 0);
    e.set_target(&target.canvas);
    e.do_frame(0.5);
    EXPECT_EQ(target.pixels(), expected_blit(12, 1, 0, 2, 1, 3, 0, Op::copy));
}

TEST(PictureEffect, PixelOperationValues) {
    // Worked bytes for the additions: F0 + 20 passes FF and stops there, 80 + 40 = C0, 10 + 20 =
    // 30. In the fourth byte, 80 + C0 saturates to FF for mode 26, while modes 22 and 23 leave the
    // target's 80.
    const struct {
        const char* what;
        int mode;
        uint32_t t, s, result;
    } cases[] = {
        {"blend", 42, 0x00FF0000, 0x000000FF, 0x007F007F},
        {"blend clears the fourth byte", 46, 0xFF808080, 0xFF020202, 0x00414141},
        {"clipped add", 22, 0x00F08010, 0x00204020, 0x00FFC030},
        {"clipped add keeps the target's fourth byte", 22, 0x80F08010, 0xC0204020, 0x80FFC030},
        {"unclipped add saturates all four bytes", 26, 0x80F08010, 0xC0204020, 0xFFFFC030},
        {"copy", 70, 0x00123456, 0x00ABCDEF, 0x00ABCDEF},
        {"stretched clipped add", 23, 0x80F08010, 0xC0204020, 0x80FFC030},
    };
    for (const auto& c : cases) {
        Layer e;
        give_picture(&e, 2, 2);
        // Replaces the position values with one source colour, so each covered pixel has the same
        // result.
        for (int i = 0; i < 4; ++i) e.picture.canvas.pixels[i] = c.s;
        e.set_mode(c.mode);
        two_keys(&e, 1.0f, 1.0f, 1.0f, 1.0f);
        GuardedTarget target(4, 4, c.t);
        e.set_target(&target.canvas);
        e.do_frame(0.5);
        // The 2 x 2 picture at (1, 1) covers (1, 1) to (2, 2). These are its opposite corners, and
        // the two pixels after them lie diagonally just outside.
        EXPECT_EQ(target.at(1, 1), c.result) << c.what;
        EXPECT_EQ(target.at(2, 2), c.result) << c.what;
        EXPECT_EQ(target.at(0, 0), c.t) << c.what;
        EXPECT_EQ(target.at(3, 3), c.t) << c.what;
    }
}

TEST(PictureEffect, ClippingAtEveryEdgeForEveryPrimitive) {
    constexpr int W = 10, H = 8, w = 4, h = 3;
    constexpr uint32_t kFill = 0x80808080;
    // Covers inside, each edge, each corner, and placements that only touch: at x = -4 a picture 4
    // wide ends just before column 0. (6, 5) fits exactly against the right and bottom edges. The
    // offsets of 2^30 are far off the target, yet adding the picture's size still fits an int.
    const struct {
        int x, y;
    } placements[] = {{3, 2},  {-2, 2}, {8, 2},  {3, -1}, {3, 6},   {-3, -2}, {9, 7},  {-2, 6},
                      {8, -2}, {-4, 2}, {3, -3}, {10, 2}, {3, 8},   {W, H},   {-100, -100},
                      {6, 5},  {0, 0},  {-1, -1}, {1 << 30, 0}, {0, -(1 << 30)}};
    using Blit = void (PictureEffect::*)(int, int, Canvas*);
    // inside_op applies when the whole picture lies on the target, clipped_op otherwise. They
    // differ for blit_add alone, which adds all four bytes inside but leaves the fourth untouched
    // once it has to clip.
    const struct {
        const char* name;
        Blit blit;
        Op inside_op, clipped_op;
    } primitives[] = {
        {"blit_copy", &PictureEffect::blit_copy, Op::copy, Op::copy},
        {"blit_copy_clipped", &PictureEffect::blit_copy_clipped, Op::copy, Op::copy},
        {"blit_blend", &PictureEffect::blit_blend, Op::blend, Op::blend},
        {"blit_blend_clipped", &PictureEffect::blit_blend_clipped, Op::blend, Op::blend},
        {"blit_add", &PictureEffect::blit_add, Op::add_all, Op::add_colours},
        {"blit_add_clipped", &PictureEffect::blit_add_clipped, Op::add_colours, Op::add_colours},
    };
    Layer e;
    give_picture(&e, w, h);
    // Column 1 of row 1. The other pixels have a zero fourth byte, so this one alone tells the two
    // additions apart: 0x80 + 0x90 saturates to 0xFF with add_all, while add_colours keeps 0x80.
    e.picture.canvas.pixels[5] = 0x90FFFFFF;  // a fourth byte in the picture
    for (const auto& prim : primitives) {
        for (const auto& p : placements) {
            // New for each placement, because blending and adding read what is already there.
            GuardedTarget target(W, H, kFill);
            (e.*prim.blit)(p.x, p.y, &target.canvas);
            const bool inside = p.x >= 0 && p.y >= 0 && p.x + w <= W && p.y + h <= H;
            std::vector<uint32_t> expected(W * H, kFill);
            for (int r = 0; r < h; ++r)
                for (int c = 0; c < w; ++c) {
                    const long X = long{p.x} + c, Y = long{p.y} + r;
                    if (X >= 0 && X < W && Y >= 0 && Y < H)
                        expected[Y * W + X] = apply(inside ? prim.inside_op : prim.clipped_op, kFill,
                                                    e.picture.canvas.pixels[r * w + c]);
                }
            EXPECT_EQ(target.pixels(), expected) << prim.name << " at " << p.x << ", " << p.y;
            // pixels() leaves the guards out, so a write before or after the block shows up only
            // here.
            EXPECT_TRUE(target.guards_intact()) << prim.name << " at " << p.x << ", " << p.y;
        }
    }
}

TEST(PictureEffect, OddWidthPicturesAreDrawnWhole) {
    // Five pixels leave a remainder for code that handles two or four at a time. The picture ends
    // in the target's last column and last row, so one pixel too many lands in the next row or in
    // the guard.
    for (int mode : {70, 66, 42, 26, 22}) {
        Layer e;
        give_picture(&e, 5, 3);
        e.set_mode(mode);
        e.add_key(0.0f, 2.0f, 1.0f, 1.0f, 1.0f);
        GuardedTarget target(7, 4, 0x00010101);
        e.set_target(&target.canvas);
        e.do_frame(0.0);
        // Bit 16 is asked first, and bit 4 then picks which addition: 26 lacks it and adds all
        // four bytes, 22 has it. Bit 32 means blend, and 70 and 66 fall through to copy.
        const Op op = (mode & 16) ? ((mode & 4) ? Op::add_colours : Op::add_all)
                                  : (mode & 32) ? Op::blend : Op::copy;
        EXPECT_EQ(target.pixels(), expected_blit(7, 4, 0x00010101, 5, 3, 2, 1, op)) << mode;
        EXPECT_TRUE(target.guards_intact()) << mode;
    }
}

TEST(PictureEffect, StretchedCopySamplesTheNearestPixel) {
    // One expected image serves all three modes, because adding to a target of zeros gives the
    // picture's own values.
    for (int mode : {65, 69, 23}) {  // unclipped copy, clipped copy, clipped addition
        Layer e;
        give_picture(&e, 64, 32);
        e.set_mode(mode);
        // Two equal keys, since a stretched copy draws nothing with one. Scale 2 turns 64 x 32
        // into 128 x 64, each picture pixel covering a 2 x 2 block.
        two_keys(&e, 10.0f, 5.0f, 10.0f, 5.0f, 2.0f, 2.0f);
        GuardedTarget target(200, 100, 0);
        e.set_target(&target.canvas);
        e.do_frame(0.5);
        std::vector<uint32_t> expected(200 * 100, 0);
        for (int Y = 5; Y < 5 + 64; ++Y)
            for (int X = 10; X < 10 + 128; ++X) expected[Y * 200 + X] = picture_value((X - 10) / 2, (Y - 5) / 2);
        EXPECT_EQ(target.pixels(), expected) << mode;

        Layer half;
        give_picture(&half, 64, 32);
        half.set_mode(mode);
        // Scale 0.5 gives 32 x 16, which takes even columns and rows and skips the odd ones,
        // without averaging.
        two_keys(&half, 3.0f, 4.0f, 3.0f, 4.0f, 0.5f, 0.5f);
        GuardedTarget small(40, 30, 0);
        half.set_target(&small.canvas);
        half.do_frame(0.0);
        std::vector<uint32_t> every_second(40 * 30, 0);
        for (int Y = 4; Y < 4 + 16; ++Y)
            for (int X = 3; X < 3 + 32; ++X) every_second[Y * 40 + X] = picture_value((X - 3) * 2, (Y - 4) * 2);
        EXPECT_EQ(small.pixels(), every_second) << mode;
    }
}

TEST(PictureEffect, StretchedSizeFollowsTheKeysAndStepsTruncate) {
    // 3 x 3 picture over a 7 x 2 rectangle: dx = 3 * 65536 / 7 = 28086,
    // columns (X * 28086) >> 16 = 0 0 0 1 1 2 2; dy = 98304: rows 0 1.
    Layer e;
    give_picture(&e, 3, 3);
    e.set_mode(69);
    e.add_key(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    e.add_key(1.0f, 0.0f, 0.0f, 3.0f, 1.0f / 3.0f);  // half way: 2 x 2/3 = 6 x 2
    GuardedTarget target(8, 3, 0);
    e.set_target(&target.canvas);
    e.do_frame(0.5);
    // Six columns: the step is 3 * 65536 / 6 = 32768, so each picture column appears twice.
    const int columns[6] = {0, 0, 1, 1, 2, 2};
    for (int X = 0; X < 8; ++X) {
        EXPECT_EQ(target.at(X, 0), X < 6 ? picture_value(columns[X], 0) : 0u) << X;
        EXPECT_EQ(target.at(X, 1), X < 6 ? picture_value(columns[X], 1) : 0u) << X;
        EXPECT_EQ(target.at(X, 2), 0u) << X;
    }

    GuardedTarget seven(7, 2, 0);
    // Called directly with corners; the right and bottom ones are exclusive, so this is 7 x 2.
    e.blit_stretch(0, 0, 7, 2, &seven.canvas);
    // Column 3 reads 3 * 28086 = 84258, and 84258 >> 16 = 1. The fraction is cut off, not rounded.
    const int seventh[7] = {0, 0, 0, 1, 1, 2, 2};
    for (int X = 0; X < 7; ++X) {
        EXPECT_EQ(seven.at(X, 0), picture_value(seventh[X], 0)) << X;
        EXPECT_EQ(seven.at(X, 1), picture_value(seventh[X], 1)) << X;
    }
}

TEST(PictureEffect, StretchedClippingKeepsTheUnclippedSampling) {
    // 4 x 2 picture doubled to 8 x 4 at (-3, -1) on a 4 x 4 target.
    using Stretch = void (PictureEffect::*)(int, int, int, int, Canvas*);
    for (Stretch stretch : {&PictureEffect::blit_stretch_clipped, &PictureEffect::blit_stretch,
                            &PictureEffect::blit_stretch_add_clipped}) {
        Layer e;
        give_picture(&e, 4, 2);
        GuardedTarget target(4, 4, 0);
        (e.*stretch)(-3, -1, 5, 3, &target.canvas);
        std::vector<uint32_t> expected(16, 0);
        // Sampling counts from the rectangle's own corner, not from the target's edge: X = 0 is
        // the fourth stretched column and shows picture column (0 + 3) / 2 = 1. The bottom corner
        // is exclusive, so row 3 stays empty.
        for (int Y = 0; Y < 3; ++Y)
            for (int X = 0; X < 4; ++X) expected[Y * 4 + X] = picture_value((X + 3) / 2, (Y + 1) / 2);
        EXPECT_EQ(target.pixels(), expected);
        EXPECT_TRUE(target.guards_intact());

        // Rectangles right of, below, left of and above the target, then one of zero width and one
        // with its corners reversed.
        const struct {
            int x0, y0, x1, y1;
        } nothing[] = {{4, 0, 9, 4}, {0, 4, 4, 9}, {-9, 0, 0, 4}, {0, -9, 4, 0}, {2, 2, 2, 3}, {3, 3, 1, 1}};
        for (const auto& r : nothing) {
            GuardedTarget untouched(4, 4, 7);
            (e.*stretch)(r.x0, r.y0, r.x1, r.y1, &untouched.canvas);
            EXPECT_EQ(untouched.pixels(), std::vector<uint32_t>(16, 7)) << r.x0 << "," << r.y0;
            EXPECT_TRUE(untouched.guards_intact());
        }
    }
}

TEST(PictureEffect, CombinationsAndKeyCountsThatDrawNothing) {
    // A stretched copy needs two keys, the other drawing modes here at least one. Blending and
    // unclipped addition have no stretched form, and a mode without a copy, blend or add bit has
    // nothing to do.
    const struct {
        const char* what;
        int mode;
        int keys;
    } cases[] = {
        {"stretched blend", 33, 2},       {"stretched clipped blend", 37, 2},
        {"stretched unclipped add", 17, 2}, {"no operation bit", 0, 2},
        {"only bits 1 and 3", 10, 2},     {"stretched copy, one key", 69, 1},
        {"unclipped stretched copy, one key", 65, 1}, {"copy without keys", 70, 0},
        {"stretched add without keys", 21, 0},
    };
    for (const auto& c : cases) {
        Layer e;
        give_picture(&e, 2, 2);
        e.set_mode(c.mode);
        for (int i = 0; i < c.keys; ++i) e.add_key(float(i), 1.0f, 1.0f, 1.0f, 1.0f);
        GuardedTarget target(4, 4, 5);
        e.set_target(&target.canvas);
        e.do_frame(0.5);
        EXPECT_EQ(target.pixels(), std::vector<uint32_t>(16, 5)) << c.what;
    }
}

// Unlike the stretched copy, mode 21 draws with one key and takes position and scale straight from
// it: 2 pixels at scale 2 from x = 1 cover columns 1 to 4.
TEST(PictureEffect, StretchedAddWithOneKeyUsesThatKey) {
    Layer e;
    give_picture(&e, 2, 2);
    e.set_mode(21);
    e.add_key(0.0f, 1.0f, 0.0f, 2.0f, 1.0f);
    GuardedTarget target(6, 2, 0);
    e.set_target(&target.canvas);
    e.do_frame(0.5);
    const uint32_t row0[6] = {0, picture_value(0, 0), picture_value(0, 0), picture_value(1, 0),
                              picture_value(1, 0), 0};
    for (int X = 0; X < 6; ++X) EXPECT_EQ(target.at(X, 0), row0[X]) << X;
}

TEST(PictureEffect, PicturesWithoutPixelsOrNotIn32BitFormatDrawNothing) {
    for (int mode : {70, 66, 42, 46, 26, 22, 65, 69, 21}) {
        // Nothing is attached, so do_frame must stop before it reads any pixel.
        Layer empty;  // as when its file was missing
        empty.set_mode(mode);
        two_keys(&empty, 0.0f, 0.0f, 0.0f, 0.0f);
        GuardedTarget target(4, 4, 9);
        empty.set_target(&target.canvas);
        empty.do_frame(0.5);
        EXPECT_EQ(target.pixels(), std::vector<uint32_t>(16, 9)) << mode;

        Layer indexed;
        // One byte a pixel: 16 bytes in all, where reading 4 x 4 pixels of four bytes would take
        // 64.
        image_attach_pixels(&indexed.picture, "i.pcx", 4, 4, IMAGE_INDEXED8, new uint8_t[16]());
        indexed.set_mode(mode);
        two_keys(&indexed, 0.0f, 0.0f, 0.0f, 0.0f);
        indexed.set_target(&target.canvas);
        indexed.do_frame(0.5);
        EXPECT_EQ(target.pixels(), std::vector<uint32_t>(16, 9)) << mode;
    }
    // There is nothing to compare; the test passes when do_frame returns.
    Layer no_target;
    give_picture(&no_target, 2, 2);
    two_keys(&no_target, 0.0f, 0.0f, 0.0f, 0.0f);
    no_target.do_frame(0.5);  // no target set: nothing to draw on
}

TEST(PackedPixels, PlainAndSse2RunsGiveTheSameBytes) {
    // A fixed seed, so a failure repeats with the same words.
    std::mt19937 random(7);
    using Run = void (*)(uint32_t*, const uint32_t*, size_t);
    // Each run is paired with the model operation it must match. Without MG_SSE2 the general
    // function takes the place of the SSE2 one.
    const struct {
        const char* name;
        Run plain, fast;
        Op op;
    } runs[] = {
#if MG_SSE2
        {"half blend", packed_half_blend_plain, packed_half_blend_sse2, Op::blend},
        {"add pixels", packed_add_pixels_plain, packed_add_pixels_sse2, Op::add_all},
        {"add colours", packed_add_colours_plain, packed_add_colours_sse2, Op::add_colours},
#else
        {"half blend", packed_half_blend_plain, packed_half_blend, Op::blend},
        {"add pixels", packed_add_pixels_plain, packed_add_pixels, Op::add_all},
        {"add colours", packed_add_colours_plain, packed_add_colours, Op::add_colours},
#endif
    };
    for (const auto& run : runs) {
        // An SSE2 register holds four pixels, so the lengths cover nothing, less than one group,
        // whole groups and each remainder: 333 is 83 groups and one pixel.
        for (size_t n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 31, 64, 333}) {
            std::vector<uint32_t> target(n + 1), source(n + 1);
            for (size_t i = 0; i <= n; ++i) {
                target[i] = random();
                source[i] = random();
            }
            // Long enough for both fixed pixels to lie inside the run. 7F + 81 is 256, the
            // smallest sum that has to saturate.
            if (n > 2) {
                target[0] = 0xFFFFFFFF;  // saturation in every byte
                source[0] = 0xFFFFFFFF;
                target[1] = 0x7F7F7F7F;
                source[1] = 0x81818181;
            }
            // Separate copies, because the runs overwrite their target. The model keeps the
            // target's word at index n, so a run that goes one too far fails.
            std::vector<uint32_t> a = target, b = target, model = target;
            run.plain(a.data(), source.data(), n);
            run.fast(b.data(), source.data(), n);
            for (size_t i = 0; i < n; ++i) model[i] = apply(run.op, target[i], source[i]);
            EXPECT_EQ(a, model) << run.name << " " << n;  // the last word is left alone
            EXPECT_EQ(b, model) << run.name << " " << n;
        }
    }
}
