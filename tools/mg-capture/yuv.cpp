#include "yuv.h"

#include <cmath>

namespace {

// Coefficients in 1/65536 for 8-bit R'G'B' values.
struct Coefficients {
    int32_t yr, yg, yb;
    int32_t ur, ug, ub;
    int32_t vr, vg, vb;
};

Coefficients coefficients(YuvMatrix matrix) {
    const double kr = matrix == YuvMatrix::bt709 ? 0.2126 : 0.299;
    const double kb = matrix == YuvMatrix::bt709 ? 0.0722 : 0.114;
    const double kg = 1.0 - kr - kb;
    const double y = 219.0 / 255.0, c = 224.0 / 255.0;
    auto fixed = [](double v) { return int32_t(std::lround(v * 65536.0)); };
    return {fixed(y * kr),
            fixed(y * kg),
            fixed(y * kb),
            fixed(-c * kr / (2 * (1 - kb))),
            fixed(-c * kg / (2 * (1 - kb))),
            fixed(c / 2),
            fixed(c / 2),
            fixed(-c * kg / (2 * (1 - kr))),
            fixed(-c * kb / (2 * (1 - kr)))};
}

}  // namespace

YuvMatrix yuv_matrix_for_height(int height) { return height >= 720 ? YuvMatrix::bt709 : YuvMatrix::bt601; }

size_t yuv420_bytes(int width, int height) {
    const size_t cw = size_t(width + 1) / 2, ch = size_t(height + 1) / 2;
    return size_t(width) * height + 2 * cw * ch;
}

void rgb_to_yuv420(const Canvas* rgb, YuvMatrix matrix, uint8_t* planes) {
    static const Coefficients k709 = coefficients(YuvMatrix::bt709);
    static const Coefficients k601 = coefficients(YuvMatrix::bt601);
    const Coefficients& k = matrix == YuvMatrix::bt709 ? k709 : k601;
    const int w = rgb->width, h = rgb->height;
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    uint8_t* yp = planes;
    uint8_t* up = planes + size_t(w) * h;
    uint8_t* vp = up + size_t(cw) * ch;
    constexpr int32_t kLumaBase = (16 << 16) + (1 << 15);
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = rgb->bytes + size_t(rgb->rows[y]) * 4;
        uint8_t* out = yp + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = in + size_t(x) * 4;
            out[x] = uint8_t((k.yr * p[2] + k.yg * p[1] + k.yb * p[0] + kLumaBase) >> 16);
        }
    }
    // Chroma of the 2 x 2 blocks: sums of four, so the coefficients are
    // four times too large and the shift is two bits longer.
    constexpr int32_t kChromaBase = (128 << 18) + (1 << 17);
    for (int cy = 0; cy < ch; ++cy) {
        const uint8_t* r0 = rgb->bytes + size_t(rgb->rows[2 * cy]) * 4;
        const uint8_t* r1 = rgb->bytes + size_t(rgb->rows[2 * cy + 1 < h ? 2 * cy + 1 : 2 * cy]) * 4;
        uint8_t* u = up + size_t(cy) * cw;
        uint8_t* v = vp + size_t(cy) * cw;
        for (int cx = 0; cx < cw; ++cx) {
            const size_t a = size_t(2 * cx) * 4;
            const size_t b = size_t(2 * cx + 1 < w ? 2 * cx + 1 : 2 * cx) * 4;
            const int32_t sb = r0[a] + r0[b] + r1[a] + r1[b];
            const int32_t sg = r0[a + 1] + r0[b + 1] + r1[a + 1] + r1[b + 1];
            const int32_t sr = r0[a + 2] + r0[b + 2] + r1[a + 2] + r1[b + 2];
            u[cx] = uint8_t((k.ur * sr + k.ug * sg + k.ub * sb + kChromaBase) >> 18);
            v[cx] = uint8_t((k.vr * sr + k.vg * sg + k.vb * sb + kChromaBase) >> 18);
        }
    }
}
