/*
 * Allocates the depth words and a table of row offsets, and fills the words with a single's bit
 * pattern.
 */
#include "render/zbuffer.h"

#include <algorithm>
#include <cstring>

ZBuffer::ZBuffer(int width_, int height_)
    : depth(new int32_t[size_t(width_) * size_t(height_)]),
      size(width_ * height_),
      width(width_),
      height(height_),
      rows(new int[size_t(height_)]) {
    for (int y = 0; y < height; ++y) rows[y] = y * width;
}

ZBuffer::~ZBuffer() {
    delete[] depth;
    delete[] rows;
}

void ZBuffer::clear(float value) {
    int32_t bits;
    // Copies the bits without converting: -1.0f becomes 0xBF800000, negative as an int32_t.
    std::memcpy(&bits, &value, sizeof bits);
    std::fill(depth, depth + size, bits);
}
