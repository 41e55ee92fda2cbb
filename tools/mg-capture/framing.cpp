/*
 * Works in two stages: a layout function decides where the picture lies in the written frame, and
 * a FrameScaler then repeats that placement for frame after frame. frame_scaler_init picks the
 * path from the layout: no canvas when the source already is the frame, a canvas alone for a whole
 * factor, a canvas with Lanczos tables for factor 0. frame_scaler_fill needs sources of the size
 * given to init, because tables and buffers are sized from it. The smooth path goes across into
 * 16-bit lanes held in the scaler, then down into the canvas, so two threads cannot fill through
 * one scaler at once.
 */
#include "framing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Needs k of at least 1: a factor of 0 would send the scaler down the smooth path. With k = 1 the
// layout equals the source, and fill then hands the source through.
FrameLayout layout_for_scale(int source_w, int source_h, int k) {
    FrameLayout l;
    l.width = l.w = source_w * k;
    l.height = l.h = source_h * k;
    l.x = l.y = 0;
    l.factor = k;
    return l;
}

bool layout_for_size(int source_w, int source_h, int width, int height, ScaleFilter filter,
                     FrameLayout* layout, std::string* error) {
    FrameLayout l;
    l.width = width;
    l.height = height;
    if (filter == ScaleFilter::sharp) {
        // Whole division rounds each side down, so the smaller quotient fits both ways: 320x240 in
        // 1920x1080 gives min(6, 4) = 4. A frame smaller than the source on either side gives 0.
        l.factor = std::min(width / source_w, height / source_h);
        if (l.factor < 1) {
            *error = "the " + std::to_string(source_w) + "x" + std::to_string(source_h) +
                     " picture does not fit " + std::to_string(width) + "x" + std::to_string(height) +
                     " pixel-sharp: give a larger --size or --filter smooth";
            return false;
        }
        l.w = source_w * l.factor;
        l.h = source_h * l.factor;
    } else {
        l.factor = 0;
        // The full height when the frame is at least as wide as the
        // picture's shape, else the full width; rounded to whole pixels.
        if (int64_t(width) * source_h >= int64_t(height) * source_w) {
            l.h = height;
            // Doubling and adding the divisor rounds to nearest: a height of 1082 for 320x240 is
            // 1442.67 wide and gives 1443. The branch guarantees an exact width of at most
            // `width`, a whole number, so rounding cannot push the picture out of the frame.
            l.w = int((int64_t(height) * source_w * 2 + source_h) / (2 * source_h));
        } else {
            l.w = width;
            l.h = int((int64_t(width) * source_h * 2 + source_w) / (2 * source_w));
        }
    }
    // An odd remainder puts the extra bar pixel at the right or bottom: 481 spare columns become
    // 240 on the left and 241 on the right.
    l.x = (width - l.w) / 2;
    l.y = (height - l.h) / 2;
    *layout = l;
    return true;
}

namespace {

// A weight of one is 1 << 14 = 16384, which fits int16_t; with 15 bits it would be 32768 and
// overflow.
constexpr int kWeightBits = 14;
constexpr int kLobes = 3;
constexpr double kPi = 3.14159265358979323846;

double lanczos(double x) {
    // The formula below would divide zero by zero here; 1 is its limit.
    if (x == 0.0) return 1.0;
    if (x <= -kLobes || x >= kLobes) return 0.0;
    const double a = kPi * x;
    return kLobes * std::sin(a) * std::sin(a / kLobes) / (a * a);
}

// Weights for n_out samples from n_in (pixel centres lined up, edges
// repeated), an even number of taps each so that they pair up.
void lanczos_weights(int n_in, int n_out, int* taps, std::vector<int32_t>* index,
                     std::vector<int16_t>* weight) {
    const double scale = std::max(1.0, double(n_in) / n_out);  // wider when shrinking
    const double radius = kLobes * scale;
    // At most ceil(2 x radius) source samples lie strictly inside the
    // filter's reach.
    int t = int(std::ceil(2 * radius));
    // The SSE2 loops read taps k and k + 1 together, so an odd count would run past the entry. The
    // tap added here lies outside the filter's reach and gets weight 0.
    t += t & 1;
    *taps = t;
    index->assign(size_t(n_out) * t, 0);
    weight->assign(size_t(n_out) * t, 0);
    std::vector<double> w(static_cast<size_t>(t));
    for (int o = 0; o < n_out; ++o) {
        // Going from 320 to 1280, output 0 has its centre at 0.5 / 4 - 0.5 = -0.375. With radius 3
        // the first tap is -3, and the six taps -3 to 2 are clamped to 0, 0, 0, 0, 1, 2.
        const double centre = (o + 0.5) * n_in / n_out - 0.5;
        const int first = int(std::floor(centre - radius)) + 1;
        double sum = 0.0;
        for (int k = 0; k < t; ++k) {
            w[size_t(k)] = lanczos((first + k - centre) / scale);
            sum += w[size_t(k)];
        }
        // Rounding each weight can leave the total a little off 16384. The difference goes to the
        // largest weight, where it matters least, so a flat colour of 200 comes out as exactly
        // 200.
        int total = 0, largest = 0;
        for (int k = 0; k < t; ++k) {
            const size_t at = size_t(o) * t + k;
            (*index)[at] = std::clamp(first + k, 0, n_in - 1);
            (*weight)[at] = int16_t(std::lround(w[size_t(k)] / sum * (1 << kWeightBits)));
            total += (*weight)[at];
            if (std::abs(w[size_t(k)]) > std::abs(w[size_t(largest)])) largest = k;
        }
        (*weight)[size_t(o) * t + largest] += int16_t((1 << kWeightBits) - total);  // sums to one exactly
    }
}

void fill_sharp(FrameScaler* s, const Canvas* source) {
    const FrameLayout& l = s->layout;
    const int k = l.factor;
    for (int y = 0; y < source->height; ++y) {
        const uint32_t* in = source->pixels + source->rows[y];
        uint32_t* out = s->canvas.pixels + s->canvas.rows[l.y + y * k] + l.x;
        if (k == 1) {
            std::memcpy(out, in, sizeof(uint32_t) * size_t(l.w));
        } else {
            for (int x = 0; x < source->width; ++x)
                for (int i = 0; i < k; ++i) out[x * k + i] = in[x];
        }
        // Stepping by canvas.width needs the canvas rows to lie exactly that many pixels apart.
        for (int i = 1; i < k; ++i)
            std::memcpy(out + size_t(i) * s->canvas.width, out, sizeof(uint32_t) * size_t(l.w));
    }
}

// A channel of 255 becomes 255 x 64 = 16320, about half of int16_t's range, which leaves room for
// the filter's overshoot above white and below black.
constexpr int kAcrossShift = kWeightBits - 6;  // keep 1/64 steps

// Across: every source row resampled to the picture's width.
void smooth_across(FrameScaler* s, const Canvas* source) {
    const int w = s->layout.w;
    const int taps = s->x_taps;
    for (int y = 0; y < source->height; ++y) {
        const uint8_t* in = source->bytes + size_t(source->rows[y]) * 4;
        int16_t* out = s->across.data() + size_t(y) * w * 4;
        int o = 0;
#if defined(__SSE2__)
        if (!s->plain) {
            // One pixel's four channels a lane group; two taps a multiply-add.
            const __m128i colour = _mm_set_epi32(0, -1, -1, -1);
            const __m128i half = _mm_set1_epi32(1 << (kAcrossShift - 1));
            const uint32_t* pixels = reinterpret_cast<const uint32_t*>(in);
            const __m128i zero = _mm_setzero_si128();
            for (; o < w; ++o) {
                const int32_t* index = s->x_index.data() + size_t(o) * taps;
                const int16_t* weight = s->x_weight.data() + size_t(o) * taps;
                __m128i sum = half;
                for (int k = 0; k < taps; k += 2) {
                    const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(pixels[index[k]])), zero);
                    const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(pixels[index[k + 1]])), zero);
                    // The uint16_t cast keeps a negative weight's sign bits out of the upper half,
                    // which belongs to tap k + 1.
                    const __m128i pair = _mm_set1_epi32(int32_t(uint16_t(weight[k])) | (int32_t(weight[k + 1]) << 16));
                    sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), pair));
                }
                sum = _mm_and_si128(_mm_srai_epi32(sum, kAcrossShift), colour);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + o * 4), _mm_packs_epi32(sum, sum));
            }
        }
#endif
        // Takes over at whatever column the SSE2 loop reached: none are left after it, all of them
        // when `plain` is set or SSE2 is absent. Both loops must give the same bytes.
        for (; o < w; ++o) {
            const int32_t* index = s->x_index.data() + size_t(o) * taps;
            const int16_t* weight = s->x_weight.data() + size_t(o) * taps;
            int32_t b = 0, g = 0, r = 0;
            for (int k = 0; k < taps; ++k) {
                const uint8_t* p = in + size_t(index[k]) * 4;
                b += weight[k] * p[0];
                g += weight[k] * p[1];
                r += weight[k] * p[2];
            }
            constexpr int kHalf = 1 << (kAcrossShift - 1);
            out[o * 4 + 0] = int16_t((b + kHalf) >> kAcrossShift);
            out[o * 4 + 1] = int16_t((g + kHalf) >> kAcrossShift);
            out[o * 4 + 2] = int16_t((r + kHalf) >> kAcrossShift);
            out[o * 4 + 3] = 0;
        }
    }
}

// Removes the weights' 14 bits and the across pass's 6 in one shift, so rounding to 8 bits happens
// once, at the end.
constexpr int kDownShift = kWeightBits + 6;

inline uint8_t channel(int32_t sum) {
    return uint8_t(std::clamp((sum + (1 << (kDownShift - 1))) >> kDownShift, 0, 255));
}

// Down: every output row from `taps` rows of the across pass.
void smooth_down(FrameScaler* s) {
    const FrameLayout& l = s->layout;
    const int lanes = l.w * 4;
    const int taps = s->y_taps;
    for (int o = 0; o < l.h; ++o) {
        const int32_t* index = s->y_index.data() + size_t(o) * taps;
        const int16_t* weight = s->y_weight.data() + size_t(o) * taps;
        uint8_t* out = reinterpret_cast<uint8_t*>(s->canvas.pixels + s->canvas.rows[l.y + o] + l.x);
        int i = 0;
#if defined(__SSE2__)
        const __m128i half = _mm_set1_epi32(1 << (kDownShift - 1));
        // Eight lanes are two pixels, so an odd picture width leaves one pixel to the plain loop
        // below.
        for (; !s->plain && i + 8 <= lanes; i += 8) {
            __m128i lo = half, hi = half;
            for (int k = 0; k < taps; k += 2) {
                const __m128i a = _mm_loadu_si128(
                    reinterpret_cast<const __m128i*>(s->across.data() + size_t(index[k]) * lanes + i));
                const __m128i b = _mm_loadu_si128(
                    reinterpret_cast<const __m128i*>(s->across.data() + size_t(index[k + 1]) * lanes + i));
                const __m128i pair = _mm_set1_epi32(int32_t(uint16_t(weight[k])) | (int32_t(weight[k + 1]) << 16));
                lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), pair));
                hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), pair));
            }
            // The two saturating packs limit the result to 0 to 255, as the clamp in channel()
            // does.
            const __m128i words = _mm_packs_epi32(_mm_srai_epi32(lo, kDownShift), _mm_srai_epi32(hi, kDownShift));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
        }
#endif
        for (; i < lanes; ++i) {
            int32_t sum = 0;
            for (int k = 0; k < taps; ++k) sum += weight[k] * s->across[size_t(index[k]) * lanes + i];
            out[i] = channel(sum);
        }
        // The fourth byte carries no colour: the across pass left it 0.
    }
}

}  // namespace

void frame_scaler_init(FrameScaler* s, int source_w, int source_h, const FrameLayout& layout) {
    s->layout = layout;
    s->source_w = source_w;
    s->source_h = source_h;
    const bool identity = layout.width == source_w && layout.height == source_h && layout.factor == 1;
    // The canvas stays without pixels, and fill and release take that as the sign to pass the
    // source through. A smooth layout of the source's size has factor 0 and does not end here.
    if (identity) return;
    canvas_allocate(&s->canvas, layout.width, layout.height);
    canvas_clear(&s->canvas, 0);
    if (layout.factor == 0) {
        lanczos_weights(source_w, layout.w, &s->x_taps, &s->x_index, &s->x_weight);
        lanczos_weights(source_h, layout.h, &s->y_taps, &s->y_index, &s->y_weight);
        s->across.assign(size_t(source_h) * layout.w * 4, 0);
    }
}

const Canvas* frame_scaler_fill(FrameScaler* s, const Canvas* source) {
    if (!s->canvas.pixels) return source;
    if (s->layout.factor > 0) {
        fill_sharp(s, source);
    } else {
        smooth_across(s, source);
        smooth_down(s);
    }
    return &s->canvas;
}

void frame_scaler_release(FrameScaler* s) {
    if (s->canvas.pixels) canvas_release(&s->canvas);
    s->across = {};
}
