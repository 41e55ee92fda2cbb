// raster_support.h - targets, pictures and vertices for the rasterizer tests.
//
//   TestTarget target(16, 12);          // bound, pixels 0, depth -1.0
//   target.pixel(3, 2);                 // 0x00RRGGBB
//   TestPicture tex(8, 8, [](int i) { return uint32_t(i); });
//
// Both buffers sit between guard words so that a write outside the target
// is seen (guards_intact()).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "display/canvas.h"
#include "display/image.h"
#include "raster/raster_state.h"
#include "raster/screen_vertex.h"

constexpr uint32_t kGuard = 0xDEADBEEFu;
// Words on each side of a buffer. A stray write further out than this, or one that stores kGuard
// itself, goes unnoticed.
constexpr int kGuardWords = 64;

// Reinterprets the bits, with no numeric conversion. Positive floats keep their order when
// compared as signed integers, and -1.0f becomes a negative integer, below all of them, which is
// why it serves as the cleared depth.
inline int32_t float_bits(float f) { return std::bit_cast<int32_t>(f); }

struct TestTarget {
    int width, height;
    std::vector<uint32_t> pixel_block;
    std::vector<int32_t> depth_block;
    std::vector<int> rows;
    Canvas canvas;

    // Both blocks start out full of guard words; fill_pixels and clear_depth then overwrite just
    // the middle part. Binding comes last, once the canvas fields and row offsets are set.
    TestTarget(int w, int h, uint32_t fill = 0)
        : width(w), height(h),
          pixel_block(size_t(w) * h + 2 * kGuardWords, kGuard),
          depth_block(size_t(w) * h + 2 * kGuardWords, int32_t(kGuard)),
          rows(h) {
        // Offsets count words from the first pixel, not bytes: with width 16, row 2 starts at 32.
        for (int y = 0; y < h; ++y) rows[y] = y * w;
        uint32_t* p = pixel_block.data() + kGuardWords;
        canvas.base = p;
        canvas.pixels = p;
        canvas.bytes = reinterpret_cast<uint8_t*>(p);
        canvas.bits = p;
        canvas.width = w;
        canvas.height = h;
        canvas.full_height = h;
        canvas.size = canvas.full_size = w * h;
        canvas.rows = rows.data();
        fill_pixels(fill);
        clear_depth(-1.0f);
        bind();
    }
    // The canvas points into this object's own vectors, so a copy would still refer to the
    // original's memory.
    TestTarget(const TestTarget&) = delete;
    TestTarget& operator=(const TestTarget&) = delete;

    // Building a second target redirects raster_state to it; call this to return to an earlier
    // one.
    void bind() { bind_target(DepthView{depth(), width, height}, &canvas); }
    uint32_t* pixels() { return pixel_block.data() + kGuardWords; }
    int32_t* depth() { return depth_block.data() + kGuardWords; }
    uint32_t& pixel(int x, int y) { return pixels()[y * width + x]; }
    int32_t& depth_at(int x, int y) { return depth()[y * width + x]; }
    void fill_pixels(uint32_t value) {
        for (int i = 0; i < width * height; ++i) pixels()[i] = value;
    }
    void clear_depth(float value) {
        for (int i = 0; i < width * height; ++i) depth()[i] = float_bits(value);
    }
    bool guards_intact() const {
        // Index of the first guard word after the picture: for 16 x 12 it is 192 + 64 = 256, so
        // words 0 to 63 and 256 to 319 are checked in both blocks.
        const size_t n = size_t(width) * height + kGuardWords;
        for (int i = 0; i < kGuardWords; ++i)
            if (pixel_block[i] != kGuard || pixel_block[n + i] != kGuard ||
                depth_block[i] != int32_t(kGuard) || depth_block[n + i] != int32_t(kGuard))
                return false;
        return true;
    }
};

// A 32-bit picture whose pixel i is texel(i); owns its block.
struct TestPicture {
    Image image;
    TestPicture(int w, int h, const std::function<uint32_t(int)>& texel) {
        auto* block = new uint32_t[size_t(w) * h];
        for (int i = 0; i < w * h; ++i) block[i] = texel(i);
        image_attach_pixels(&image, "test.pcx", w, h, IMAGE_CANVAS32,
                            reinterpret_cast<uint8_t*>(block));
    }
    ~TestPicture() {
        // The block was allocated as uint32_t, so it has to be cast back before delete[]. The row
        // table is released here as well, which requires it to be a new[] array.
        delete[] reinterpret_cast<uint32_t*>(image.data);
        delete[] image.canvas.rows;
    }
    TestPicture(const TestPicture&) = delete;
    TestPicture& operator=(const TestPicture&) = delete;
    uint32_t* texels() { return reinterpret_cast<uint32_t*>(image.data); }
};

inline screen_vertex vertex(float x, float y, float w = 1.0f) {
    // The braces zero the members that are not set below.
    screen_vertex v{};
    v.x = x;
    v.y = y;
    v.w = w;
    return v;
}

// Channels are neither masked nor clamped, so a value above 255 spills into its neighbour. The
// fourth byte stays 0.
inline uint32_t rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }
inline int red_of(uint32_t p) { return int(p >> 16) & 255; }
inline int green_of(uint32_t p) { return int(p >> 8) & 255; }
inline int blue_of(uint32_t p) { return int(p) & 255; }
