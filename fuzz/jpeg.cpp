// fuzz_jpeg - libFuzzer target for the JPEG loader (see fuzz/README.md).
//
// The input is decoded from memory through decode_jpeg, the loader's own
// code over a stdio stream. libjpeg's errors come back through the
// loader's error manager as the decoder's result: the process never
// leaves through libjpeg's exit. Anything the sanitizers report is a fault.
#include <cstddef>
#include <cstdint>

#include "display/image.h"
#include "pictures/jpeg.h"
#include "platform/message.h"

namespace {

volatile unsigned g_sink;  // keeps the reads of the pixels

// Pictures larger than this decode like any other, only slowly.
constexpr long kMaxPixels = 1L << 22;

// The largest size any start-of-frame marker in the bytes claims; the one
// libjpeg reads is among them.
long largest_claimed_pixels(const uint8_t* data, size_t size) {
    long largest = 0;
    for (size_t i = 0; i + 9 <= size; ++i) {
        if (data[i] != 0xFF || (data[i + 1] & 0xF0) != 0xC0) continue;
        const uint8_t kind = data[i + 1];
        if (kind == 0xC4 || kind == 0xC8 || kind == 0xCC) continue;  // tables, not frames
        const long height = (data[i + 5] << 8) | data[i + 6];
        const long width = (data[i + 7] << 8) | data[i + 8];
        if (width * height > largest) largest = width * height;
    }
    return largest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (largest_claimed_pixels(data, size) > kMaxPixels) return -1;  // not added to the corpus
    Image image;
    if (decode_jpeg(&image, "fuzz.jpg", data, size).ok) {
        unsigned sum = 0;
        for (int i = 0; i < image.size; ++i) {
            sum += image.data[i * 4] + image.data[i * 4 + 1] + image.data[i * 4 + 2];
            if (image.data[i * 4 + 3] != 0) __builtin_trap();  // the fourth byte is 0
        }
        for (int y = 0; y < image.canvas.height; ++y) sum += static_cast<unsigned>(image.canvas.rows[y]);
        if (image.format != IMAGE_CANVAS32 || image.canvas.width * image.canvas.height != image.size)
            __builtin_trap();
        g_sink = sum;
    } else if (image.data) {
        __builtin_trap();  // a refusal leaves the Image untouched
    }
    image_release(&image);
    return 0;
}
