#include "display/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/message.h"

void canvas_build_rows(Canvas* canvas) {
    delete[] canvas->rows;
    canvas->rows = new int[canvas->height > 0 ? canvas->height : 1];
    for (int y = 0; y < canvas->height; ++y) canvas->rows[y] = y * canvas->width;
}

void canvas_allocate(Canvas* canvas, int width, int height) {
    if (width <= 0 || height <= 0 ||
        static_cast<int64_t>(width) * height > std::numeric_limits<int>::max() / 4)
        message_and_exit("canvas_allocate: bad surface size");
    canvas->width = width;
    canvas->height = height;
    canvas->full_height = height;
    canvas->size = width * height;
    canvas->full_size = canvas->size;
    auto* block = new uint32_t[canvas->size];
    canvas->base = block;
    canvas->pixels = block;
    canvas->bytes = reinterpret_cast<uint8_t*>(block);
    canvas->bits = block;
    canvas_build_rows(canvas);
}

void canvas_release(Canvas* canvas) {
    delete[] canvas->base;
    delete[] canvas->rows;
    *canvas = Canvas{};
}

void canvas_clear(Canvas* canvas, int grey) {
    const uint32_t value = static_cast<uint32_t>(grey & 255) * 0x010101u;
    // The size is read once: a store through p could otherwise change it,
    // and the loop would stay one pixel at a time.
    const int size = canvas->size > 0 ? canvas->size : 0;
    // Black, the clear of every frame, through the C library's fill, which
    // uses the widest stores the processor has.
    if (value == 0)
        std::memset(canvas->pixels, 0, size_t(size) * sizeof(uint32_t));
    else
        std::fill_n(canvas->pixels, size, value);
}
