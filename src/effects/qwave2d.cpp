#include "effects/qwave2d.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "effects/effect_files.h"
#include "effects/packed.h"
#include "math/trig.h"
#include "platform/message.h"
#include "timeline/show_table.h"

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

// Calls run(t, j, n) over the columns [0, end) in runs of n columns whose
// table positions (phase + column) & 1023 do not wrap; t is column j's.
template <class Run>
void for_table_runs(int phase, int end, Run run) {
    for (int j = 0; j < end;) {
        const int t = (phase + j) & kIndexMask;
        const int n = std::min(end - j, kWaveTableSize - t);
        run(t, j, n);
        j += n;
    }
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

void QWave2DEffect::init() { exit_on_failure(init_checked()); }

ReadResult QWave2DEffect::init_checked() {
    const int width = target->width, height = target->height;
    if (height > kWaveMaxHeight) return read_failure("qwave2D error: target taller than 2369 rows");
    delete[] buffer;
    buffer = new uint32_t[static_cast<size_t>(width) * height]();
    for (int k = 0; k < kWaveRowWrapSize; ++k) row_wrap[k] = k % height;
    fill_tables<qwave_shape_1>(128.0, 24.0, phase_table_1, shift_x_table);
    fill_tables<qwave_shape_2>(128.0, 16.0, phase_table_2, shift_y_table);
    phase_1 = 0;
    phase_2 = 0;
    return ReadResult{};
}

void QWave2DEffect::do_frame(double) {
    const int width = target->width, height = target->height;
    const int a0 = phase_table_1[phase_1 & kIndexMask];
    const int b0 = phase_table_2[phase_2 & kIndexMask];
    phase_2 -= 1;
    phase_1 += 2;
    // Shifted indices past the end read texel 0; so do those past a
    // picture smaller than the target. Pixels before safe_end cannot shift
    // that far, so only the last few of the frame need the test.
    const int size = width * height;
    const int limit = picture.size < size ? picture.size : size;
    int reach = 0;
    for (int shift : shift_x_table) reach = shift > reach ? shift : reach;
    const int safe_end = limit - reach;
    // init makes every row shift 0 to 31, the rows a blend can pick from;
    // tables set otherwise take the pixel-by-pixel blend.
    bool row_shifts_in_range = true;
    for (int shift : shift_y_table) row_shifts_in_range &= shift >= 0 && shift <= kWaveMaxRowShift;
    uint32_t* const out = target->pixels;
    uint32_t* const copy = buffer;
    const uint32_t* const from = texels;
    for (int i = 0; i < height; ++i) {
        const int p = phase_table_1[(phase_2 + i) & kIndexMask] + b0;
        const int q = phase_table_2[(phase_1 + i) & kIndexMask] + a0;
        const int row = i * width;
        // The whole row is copied before it is blended: column j of the
        // blend reads column j only, so this equals pixel-by-pixel order.
        // Rows below i still hold the previous frame's copy.
        const int checked_from = std::clamp(safe_end - row, 0, width);
        for_table_runs(p, checked_from, [&](int t, int j, int n) {
            const int* shift = shift_x_table + t;
            uint32_t* to = copy + row + j;
            const uint32_t* at = from + row + j;
            // Four a round: one index step for four look-ups.
            int m = 0;
            for (; m + 4 <= n; m += 4) {
                to[m] = (at + m)[shift[m]];
                to[m + 1] = (at + m + 1)[shift[m + 1]];
                to[m + 2] = (at + m + 2)[shift[m + 2]];
                to[m + 3] = (at + m + 3)[shift[m + 3]];
            }
            for (; m < n; ++m) to[m] = (at + m)[shift[m]];
        });
        for (int j = checked_from; j < width; ++j) {
            int h = row + j + shift_x_table[(p + j) & kIndexMask];
            if (h >= limit) h = 0;
            copy[row + j] = from[h];
        }
        if (!row_shifts_in_range) {
            for (int j = 0; j < width; ++j) {
                const int g = row_wrap[shift_y_table[(q + j) & kIndexMask] + i];
                out[row + j] = packed_qwave_pixel(out[row + j], copy[g * width + j]);
            }
            continue;
        }
        // The buffer row each vertical shift (0 to 31) reads for this row.
        const uint32_t* source_row[kWaveMaxRowShift + 1];
        for (int s = 0; s <= kWaveMaxRowShift; ++s) source_row[s] = copy + row_wrap[s + i] * width;
        for_table_runs(q, width, [&](int t, int j, int n) {
            packed_qwave_blend(out + row, source_row, shift_y_table + t, j, n);
        });
    }
}

void QWave2DEffect::load_picture(const char* file_name) { exit_on_failure(load_picture_checked(file_name)); }

ReadResult QWave2DEffect::load_picture_checked(const char* file) {
    Image fresh;
    ReadResult read = load_effect_picture(file, &fresh, "qwave2D", "qwave2D error: texture not found");
    if (read.ok && target && (fresh.width != target->width || fresh.height != target->height))
        read = read_failuref("%s: the picture is %dx%d; the wave needs %dx%d", file, fresh.width, fresh.height,
                             target->width, target->height);
    if (!read.ok) {
        image_release(&fresh);
        return read;
    }
    take_picture(&picture, &fresh);
    texels = reinterpret_cast<uint32_t*>(picture.data);
    return read;
}

// ---- the kind ----

namespace {

QWave2DEffect g_waves[2];
int g_wave_count = 0;

QWave2DEffect* as_wave(DemoEffect* e) { return static_cast<QWave2DEffect*>(e); }

}  // namespace

const EffectKind kQWave2DKind = {
    .name = "qwave2d",
    .meaning = "a picture rippling under two interfering waves, with a trail",
    .capacity = static_cast<int>(std::size(g_waves)),
    .make = [] { return kind_pool_make(g_waves, &g_wave_count); },
    .min_files = 1,
    .max_files = 1,
    .files_meaning = "the picture, the size of the target",
    .load = [](DemoEffect* e, const ShowEntry& entry) { return as_wave(e)->load_picture_checked(entry.files[0]); },
    .start = [](DemoEffect* e) { return as_wave(e)->init_checked(); },
    .operations = kDoFrameOperation,
    .operation_count = 1,
    .picture = [](DemoEffect* e, const char* name) -> Canvas* {
        return *name ? nullptr : image_canvas(&as_wave(e)->picture);
    },
    .state = [](DemoEffect* e, StateBlock* b, int capacity) {
        QWave2DEffect* w = as_wave(e);
        Canvas* picture = image_canvas(&w->picture);
        StateList out{b, capacity};
        out.add(&w->phase_1, sizeof w->phase_1);
        out.add(&w->phase_2, sizeof w->phase_2);
        if (w->buffer) out.add(w->buffer, size_t(w->target->size) * sizeof *w->buffer);
        if (picture) out.add(picture->pixels, size_t(picture->size) * sizeof *picture->pixels);  // others draw into it
        return out.count;
    },
};
