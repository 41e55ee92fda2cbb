#include "effects/qwave2d.h"

#include <cmath>

#include "math/trig.h"
#include "pictures/jpeg.h"
#include "runtime/message.h"

namespace {

constexpr double kStep1 = 0.01227184375;  // 3.141592 / 256
constexpr double kStep2 = 0.0245436875;   // 3.141592 / 128
constexpr int kIndexMask = kWaveTableSize - 1;

template <double (*Shape)(int)>
double peak() {
    double m = 0.0;
    for (int k = 0; k <= kWaveTableSize; ++k) m = std::fmax(m, std::fabs(Shape(k)));
    return m;
}

template <double (*Shape)(int)>
void fill_tables(double phase_amplitude, double shift_amplitude, int* phase, int* shift) {
    double scratch[kWaveTableSize];
    for (int k = 0; k < kWaveTableSize; ++k) scratch[k] = Shape(k);
    const double m = peak<Shape>();
    const double phase_factor = phase_amplitude / m;
    const double shift_factor = shift_amplitude / m;
    for (int k = 0; k < kWaveTableSize; ++k) {
        phase[k] = static_cast<int>(phase_factor * scratch[k] + phase_amplitude);
        shift[k] = static_cast<int>(shift_factor * scratch[k] + shift_amplitude);
    }
}

// (s + (2^n - 1) d) >> n per channel: blue n = 3, green 2, red 1; the
// fourth byte of d stays.
uint32_t wave_blend(uint32_t d, uint32_t s) {
    const uint32_t blue = ((s & 255) + 7 * (d & 255)) >> 3;
    const uint32_t green = (((s >> 8) & 255) + 3 * ((d >> 8) & 255)) >> 2;
    const uint32_t red = (((s >> 16) & 255) + ((d >> 16) & 255)) >> 1;
    return (d & 0xFF000000u) | (red << 16) | (green << 8) | blue;
}

}  // namespace

double qwave_shape_1(int k) {
    return (1.0 - 4.0 * trig_cos(k * kStep1)) * trig_sin(k * kStep1);
}

double qwave_shape_2(int k) {
    return (2.0 * trig_cos(k * kStep2) - 1.0) * trig_sin(k * kStep1);
}

double qwave_peak_1() { return peak<qwave_shape_1>(); }
double qwave_peak_2() { return peak<qwave_shape_2>(); }

void QWave2DEffect::init() {
    const int width = target->width, height = target->height;
    if (height > kWaveMaxHeight) message_and_exit("qwave2D error: target taller than 2369 rows");
    delete[] buffer;
    buffer = new uint32_t[static_cast<size_t>(width) * height]();
    for (int k = 0; k < kWaveRowWrapSize; ++k) row_wrap[k] = k % height;
    fill_tables<qwave_shape_1>(128.0, 24.0, phase_table_1, shift_x_table);
    fill_tables<qwave_shape_2>(128.0, 16.0, phase_table_2, shift_y_table);
    phase_1 = 0;
    phase_2 = 0;
}

void QWave2DEffect::do_frame(double) {
    const int width = target->width, height = target->height;
    const int a0 = phase_table_1[phase_1 & kIndexMask];
    const int b0 = phase_table_2[phase_2 & kIndexMask];
    phase_2 -= 1;
    phase_1 += 2;
    // Shifted indices past the end read texel 0; so do those past a
    // picture smaller than the target.
    const int size = width * height;
    const int limit = picture.size < size ? picture.size : size;
    uint32_t* out = target->pixels;
    for (int i = 0; i < height; ++i) {
        const int p = phase_table_1[(phase_2 + i) & kIndexMask] + b0;
        const int q = phase_table_2[(phase_1 + i) & kIndexMask] + a0;
        const int row = i * width;
        // The whole row is copied before it is blended: column j of the
        // blend reads column j only, so this equals pixel-by-pixel order.
        // Rows below i still hold the previous frame's copy.
        for (int j = 0; j < width; ++j) {
            int h = row + j + shift_x_table[(p + j) & kIndexMask];
            if (h >= limit) h = 0;
            buffer[row + j] = texels[h];
        }
        for (int j = 0; j < width; ++j) {
            const int g = row_wrap[shift_y_table[(q + j) & kIndexMask] + i];
            out[row + j] = wave_blend(out[row + j], buffer[g * width + j]);
        }
    }
}

void QWave2DEffect::load_picture(const char* file_name) {
    if (load_jpeg(&picture, file_name, IMAGE_CANVAS32) != 0)
        message_and_exit("qwave2D error: texture not found");
    texels = reinterpret_cast<uint32_t*>(picture.data);
}
