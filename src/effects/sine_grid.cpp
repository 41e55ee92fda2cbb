#include "effects/sine_grid.h"

#include <cmath>

#include "assets/side_files.h"
#include "math/trig.h"
#include "platform/message.h"
#include "raster/draw.h"
#include "raster/triangle.h"
#include "raster/span.h"

namespace {

constexpr double kTurn = 6.283185307179586;

bool power_of_two_side(int n) { return n >= 8 && n <= 1024 && (n & (n - 1)) == 0; }

}  // namespace

ReadResult SineGridEffect::load_texture_checked(const char* file_name) {
    bool read = false;
    ReadResult r = load_side_picture(&texture, file_name, &read);
    if (r.missing) return read_failuref("grid error: texture not found: %s", file_name);
    if (!r.ok) return r;
    if (!read || !power_of_two_side(texture.width) || !power_of_two_side(texture.height)) {
        image_release(&texture);
        return read_failuref("grid error: %s is not a JPG or PCX picture with sides of 8, 16, ... 1024", file_name);
    }
    return r;
}

void SineGridEffect::load_texture(const char* file_name) { exit_on_failure(load_texture_checked(file_name)); }

void SineGridEffect::init() {
    if (!image_has_pixels(&texture)) message_and_exit("grid error: no texture");
    if (cells_x < 1 || cells_x > kSineGridMaxCells || cells_y < 1 || cells_y > kSineGridMaxCells)
        message_and_exit("grid error: cells must be 1 to 256 in each direction");
    delete[] corners;
    delete[] indices;
    corners = new screen_vertex[size_t(cells_x + 1) * size_t(cells_y + 1)]();
    indices = new int32_t[size_t(6) * cells_x * cells_y];
    int32_t* at = indices;
    for (int j = 0; j < cells_y; ++j)
        for (int i = 0; i < cells_x; ++i) {
            const int32_t a = j * (cells_x + 1) + i, b = a + 1, c = a + cells_x + 1, d = c + 1;
            *at++ = a, *at++ = b, *at++ = d;
            *at++ = a, *at++ = d, *at++ = c;
        }
    material = MaterialPaint{};
    material.paint_flags = PAINT_TEXTURE;
    material.texture = &texture;
    material.triangle_routine = tri_tex;
    material.span_routine = span_tex;
}

void SineGridEffect::place_corners(double p) {
    const double span = end - start;
    const double t = span > 0 ? (p - start) / span : 0;
    float margin = 0;
    for (int k = 0; k < kSineWaves; ++k) margin += std::fabs(waves_x[k].amplitude) + std::fabs(waves_y[k].amplitude);
    const float w = float(target->width) + 2 * margin, h = float(target->height) + 2 * margin;
    const float tex_u = float(texture.width) * 65536.0f * repeat, tex_v = float(texture.height) * 65536.0f * repeat;
    // sin(a + b) = sin a cos b + cos a sin b: per column and per row tables.
    double col_sin[2][kSineWaves][kSineGridMaxCells + 1], col_cos[2][kSineWaves][kSineGridMaxCells + 1];
    double row_sin[2][kSineWaves][kSineGridMaxCells + 1], row_cos[2][kSineWaves][kSineGridMaxCells + 1];
    const SineWave* axes[2] = {waves_x, waves_y};
    for (int a = 0; a < 2; ++a)
        for (int k = 0; k < kSineWaves; ++k) {
            const SineWave& wave = axes[a][k];
            for (int i = 0; i <= cells_x; ++i) {
                const double angle = kTurn * wave.along * i / cells_x;
                col_sin[a][k][i] = trig_sin(angle);
                col_cos[a][k][i] = trig_cos(angle);
            }
            for (int j = 0; j <= cells_y; ++j) {
                const double angle = kTurn * (wave.down * j / cells_y + wave.speed * t);
                row_sin[a][k][j] = trig_sin(angle);
                row_cos[a][k][j] = trig_cos(angle);
            }
        }
    for (int j = 0; j <= cells_y; ++j)
        for (int i = 0; i <= cells_x; ++i) {
            screen_vertex& v = corners[j * (cells_x + 1) + i];
            double off[2] = {0, 0};
            for (int a = 0; a < 2; ++a)
                for (int k = 0; k < kSineWaves; ++k)
                    off[a] += axes[a][k].amplitude *
                              (col_sin[a][k][i] * row_cos[a][k][j] + col_cos[a][k][i] * row_sin[a][k][j]);
            v.x = -margin + w * float(i) / float(cells_x) + float(off[0]);
            v.y = -margin + h * float(j) / float(cells_y) + float(off[1]);
            v.w = 1;
            v.u = tex_u * float(i) / float(cells_x);
            v.v = tex_v * float(j) / float(cells_y);
        }
}

void SineGridEffect::do_frame(double p) {
    place_corners(p);
    draw_bind(target, nullptr);
    draw_material(&material);
    draw_mesh(corners, (cells_x + 1) * (cells_y + 1), indices, 2 * cells_x * cells_y);
}
