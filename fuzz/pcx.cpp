// fuzz_pcx - libFuzzer target for the PCX decoder (see fuzz/README.md).
//
// Every input is decoded twice, asked for 32-bit pixels and for indices.
// Refusals come back as the decoder's result; anything else the sanitizers
// report is a fault.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "display/image.h"
#include "pictures/pcx.h"
#include "platform/message.h"

namespace {

volatile unsigned g_sink;  // keeps the reads of the pixels

// Pictures taller than this decode like any other, only slowly.
constexpr long kMaxPixels = 1L << 20;

long claimed_pixels(const uint8_t* data, size_t size) {
    if (size < static_cast<size_t>(kPcxHeaderSize)) return 0;
    const long width = long{data[8] | (data[9] << 8)} - (data[4] | (data[5] << 8)) + 1;
    const long height = long{data[10] | (data[11] << 8)} - (data[6] | (data[7] << 8)) + 1;
    return width * height;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (claimed_pixels(data, size) > kMaxPixels) return -1;  // not added to the corpus
    for (int format : {2, 0}) {
        Image image;
        if (decode_pcx(&image, "fuzz.pcx", data, size, format).ok) {
            // Touch every byte the picture claims, so a short block shows.
            const size_t bytes = static_cast<size_t>(image.size) * (image.format == IMAGE_CANVAS32 ? 4 : 1);
            unsigned sum = 0;
            for (size_t i = 0; i < bytes; ++i) sum += image.data[i];
            for (int y = 0; y < image.canvas.height; ++y) sum += static_cast<unsigned>(image.canvas.rows[y]);
            if (image.format == IMAGE_CANVAS32)
                for (int i = 0; i < image.size; ++i)
                    if (image.data[i * 4 + 3] != 0) __builtin_trap();  // the fourth byte is 0
            g_sink = sum;
        } else if (image.data) {
            __builtin_trap();  // a refused picture is left untouched
        }
        image_release(&image);
    }
    return 0;
}
