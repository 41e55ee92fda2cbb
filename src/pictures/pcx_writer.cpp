#include "pictures/pcx_writer.h"

#include "display/canvas.h"
#include "pictures/pcx.h"

namespace {

void put_u16(std::vector<uint8_t>* out, size_t at, int value) {
    (*out)[at] = static_cast<uint8_t>(value);
    (*out)[at + 1] = static_cast<uint8_t>(value >> 8);
}

// One plane row: runs of up to 63 equal bytes as a count byte (0xC0 | n)
// and the value; a single byte below 0xC0 stands for itself.
void encode_row(const uint8_t* row, int count, std::vector<uint8_t>* out) {
    for (int x = 0; x < count;) {
        const uint8_t v = row[x];
        int run = 1;
        while (x + run < count && run < 63 && row[x + run] == v) ++run;
        if (run > 1 || v >= 0xC0) out->push_back(static_cast<uint8_t>(0xC0 | run));
        out->push_back(v);
        x += run;
    }
}

}  // namespace

std::vector<uint8_t> encode_pcx(const Canvas* canvas) {
    const int w = canvas->width, h = canvas->height;
    std::vector<uint8_t> out(kPcxHeaderSize, 0);
    out[0] = 10;  // manufacturer
    out[1] = 5;   // version
    out[2] = 1;   // run-length encoding
    out[3] = 8;   // bits per pixel and plane
    put_u16(&out, 8, w - 1);
    put_u16(&out, 10, h - 1);
    put_u16(&out, 12, 72);
    put_u16(&out, 14, 72);
    out[65] = 3;  // planes
    put_u16(&out, 66, w);  // bytes per line
    put_u16(&out, 68, 1);  // colour
    std::vector<uint8_t> row(static_cast<size_t>(w), 0);
    for (int y = 0; y < h; ++y)
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = 16 - 8 * plane;  // red, green, blue
            const uint32_t* pixels = canvas->pixels + static_cast<size_t>(y) * static_cast<size_t>(w);
            for (int x = 0; x < w; ++x) row[static_cast<size_t>(x)] = static_cast<uint8_t>(pixels[x] >> shift);
            encode_row(row.data(), w, &out);
        }
    return out;
}
