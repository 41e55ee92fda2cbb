/*
 * Turns 32-bit canvases into planar 4:2:0 with integer arithmetic. Both converters take their
 * factors from coefficients_of and share the luma and chroma helpers, so they round alike.
 * rgb_to_yuv420 reads a finished frame pixel by pixel, while blocks_to_yuv420 converts each source
 * pixel once and spreads the result with memset and memcpy. The caller supplies a buffer of
 * yuv420_bytes, and may use the block path only where yuv420_blocks_fit holds.
 */
#include "yuv.h"

#include <cmath>
#include <cstring>

namespace {

// Coefficients in 1/65536 for 8-bit R'G'B' values.
struct Coefficients {
    int32_t yr, yg, yb;
    int32_t ur, ug, ub;
    int32_t vr, vg, vb;
};

// Green takes what red and blue leave, so the weights sum to 1. For BT.601 the luma factors come
// to 16829, 33039 and 6416, together 56284; white then gives (56284 * 255 + kLumaBase) >> 16 =
// 235, the top of the limited range.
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

// The offset of 16 plus one half, so that the shift rounds to nearest; black gives exactly 16.
constexpr int32_t kLumaBase = (16 << 16) + (1 << 15);
// Chroma of the 2 x 2 blocks: sums of four, so the coefficients are four
// times too large and the shift is two bits longer.
constexpr int32_t kChromaBase = (128 << 18) + (1 << 17);

inline uint8_t luma(const Coefficients& c, int32_t r, int32_t g, int32_t b) {
    return uint8_t((c.yr * r + c.yg * g + c.yb * b + kLumaBase) >> 16);
}
// From the sums of a block's four pixels.
inline uint8_t chroma_b(const Coefficients& c, int32_t r4, int32_t g4, int32_t b4) {
    // The base also keeps the sum positive despite the negative factors. Pure blue, with sums 0, 0
    // and 1020, gives (28784 * 1020 + kChromaBase) >> 18 = 240, well within int32_t.
    return uint8_t((c.ur * r4 + c.ug * g4 + c.ub * b4 + kChromaBase) >> 18);
}
inline uint8_t chroma_r(const Coefficients& c, int32_t r4, int32_t g4, int32_t b4) {
    return uint8_t((c.vr * r4 + c.vg * g4 + c.vb * b4 + kChromaBase) >> 18);
}

const Coefficients& coefficients_of(YuvMatrix matrix) {
    // Function-local statics are built once, and C++ makes that initialisation thread-safe, which
    // matters as several writer workers convert at the same time.
    static const Coefficients k709 = coefficients(YuvMatrix::bt709);
    static const Coefficients k601 = coefficients(YuvMatrix::bt601);
    return matrix == YuvMatrix::bt709 ? k709 : k601;
}

}  // namespace

YuvMatrix yuv_matrix_for_height(int height) { return height >= 720 ? YuvMatrix::bt709 : YuvMatrix::bt601; }

size_t yuv420_bytes(int width, int height) {
    // Odd sizes round up: 5 x 3 needs 15 luma bytes and two chroma planes of 3 x 2, 27 bytes in
    // all.
    const size_t cw = size_t(width + 1) / 2, ch = size_t(height + 1) / 2;
    return size_t(width) * height + 2 * cw * ch;
}

void rgb_to_yuv420(const Canvas* rgb, YuvMatrix matrix, uint8_t* planes) {
    const Coefficients& k = coefficients_of(matrix);
    const int w = rgb->width, h = rgb->height;
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    uint8_t* yp = planes;
    uint8_t* up = planes + size_t(w) * h;
    uint8_t* vp = up + size_t(cw) * ch;
    for (int y = 0; y < h; ++y) {
        // rows holds the start of a row counted in pixels, hence the factor 4 for bytes. Within a
        // pixel the bytes lie blue, green, red.
        const uint8_t* in = rgb->bytes + size_t(rgb->rows[y]) * 4;
        uint8_t* out = yp + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = in + size_t(x) * 4;
            out[x] = luma(k, p[2], p[1], p[0]);
        }
    }
    for (int cy = 0; cy < ch; ++cy) {
        const uint8_t* r0 = rgb->bytes + size_t(rgb->rows[2 * cy]) * 4;
        // With an odd height the last row is paired with itself, so the sum still has four
        // samples: for h = 5, cy = 2 reads row 4 twice. Columns do the same below.
        const uint8_t* r1 = rgb->bytes + size_t(rgb->rows[2 * cy + 1 < h ? 2 * cy + 1 : 2 * cy]) * 4;
        uint8_t* u = up + size_t(cy) * cw;
        uint8_t* v = vp + size_t(cy) * cw;
        for (int cx = 0; cx < cw; ++cx) {
            const size_t a = size_t(2 * cx) * 4;
            const size_t b = size_t(2 * cx + 1 < w ? 2 * cx + 1 : 2 * cx) * 4;
            const int32_t sb = r0[a] + r0[b] + r1[a] + r1[b];
            const int32_t sg = r0[a + 1] + r0[b + 1] + r1[a + 1] + r1[b + 1];
            const int32_t sr = r0[a + 2] + r0[b + 2] + r1[a + 2] + r1[b + 2];
            u[cx] = chroma_b(k, sr, sg, sb);
            v[cx] = chroma_r(k, sr, sg, sb);
        }
    }
}

// With k = 3, columns 2 and 3 form one block but belong to different source pixels, so the block
// would need a mean.
bool yuv420_blocks_fit(int k, int x, int y) { return k % 2 == 0 && x % 2 == 0 && y % 2 == 0; }

void blocks_to_yuv420(const Canvas* source, int width, int height, int x0, int y0, int k, YuvMatrix matrix,
                      uint8_t* planes) {
    const Coefficients& c = coefficients_of(matrix);
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    uint8_t* yp = planes;
    uint8_t* up = planes + size_t(width) * height;
    uint8_t* vp = up + size_t(cw) * ch;
    // Black around the picture, as the conversion of black pixels gives.
    const int picture_w = source->width * k, picture_h = source->height * k;
    // Only rows wholly above or below the picture are filled here; the borders beside it are set
    // in the loop over source rows.
    for (int y = 0; y < height; ++y)
        if (y < y0 || y >= y0 + picture_h) std::memset(yp + size_t(y) * width, 16, size_t(width));
    for (int y = 0; y < ch; ++y)
        if (y < y0 / 2 || y >= (y0 + picture_h) / 2) {
            std::memset(up + size_t(y) * cw, 128, size_t(cw));
            std::memset(vp + size_t(y) * cw, 128, size_t(cw));
        }
    const int half = k / 2;
    for (int sy = 0; sy < source->height; ++sy) {
        const uint8_t* in = source->bytes + size_t(source->rows[sy]) * 4;
        uint8_t* yrow = yp + size_t(y0 + sy * k) * width;
        uint8_t* urow = up + size_t(y0 / 2 + sy * half) * cw;
        uint8_t* vrow = vp + size_t(y0 / 2 + sy * half) * cw;
        // The picture must lie inside the frame: a negative border width would become a huge
        // size_t here.
        std::memset(yrow, 16, size_t(x0));
        std::memset(yrow + x0 + picture_w, 16, size_t(width - x0 - picture_w));
        std::memset(urow, 128, size_t(x0 / 2));
        std::memset(urow + (x0 + picture_w) / 2, 128, size_t(cw - (x0 + picture_w) / 2));
        std::memset(vrow, 128, size_t(x0 / 2));
        std::memset(vrow + (x0 + picture_w) / 2, 128, size_t(cw - (x0 + picture_w) / 2));
        for (int sx = 0; sx < source->width; ++sx) {
            const int32_t b = in[sx * 4], g = in[sx * 4 + 1], r = in[sx * 4 + 2];
            // With k = 4 and x0 = 2, source pixel 3 fills luma columns 14 to 17 and chroma columns
            // 7 and 8. Multiplying by 4 stands in for the sum of four equal pixels.
            std::memset(yrow + x0 + sx * k, luma(c, r, g, b), size_t(k));
            std::memset(urow + x0 / 2 + sx * half, chroma_b(c, 4 * r, 4 * g, 4 * b), size_t(half));
            std::memset(vrow + x0 / 2 + sx * half, chroma_r(c, 4 * r, 4 * g, 4 * b), size_t(half));
        }
        // The finished first row, side borders included, is copied to the other k - 1 rows. For k
        // = 2 the chroma loop below has nothing to copy.
        for (int i = 1; i < k; ++i) std::memcpy(yrow + size_t(i) * width, yrow, size_t(width));
        for (int i = 1; i < half; ++i) {
            std::memcpy(urow + size_t(i) * cw, urow, size_t(cw));
            std::memcpy(vrow + size_t(i) * cw, vrow, size_t(cw));
        }
    }
}
