/*
 * Warps a texture by laying it over a mesh of triangles and moving the mesh's corners.
 * init_checked allocates the corners and writes the index list for the current cell counts; each
 * do_frame has place_corners rewrite positions and texture coordinates from the window's progress,
 * then hands both arrays to the drawing wrappers. The texture must be loaded before init_checked,
 * and changed cell counts need it run again, because the arrays are sized there.
 */
#include "effects/sine_grid.h"

#include <cmath>

#include "effects/effect_files.h"
#include "math/trig.h"
#include "platform/message.h"
#include "raster/draw.h"
#include "raster/triangle.h"
#include "raster/span.h"
#include "timeline/show_table.h"

#include <iterator>

namespace {

constexpr double kTurn = 6.283185307179586;

}  // namespace

ReadResult SineGridEffect::load_texture_checked(const char* file_name) {
    return load_span_texture(file_name, &texture, "grid", "texture");
}

void SineGridEffect::load_texture(const char* file_name) { exit_on_failure(load_texture_checked(file_name)); }

void SineGridEffect::init() { exit_on_failure(init_checked()); }

ReadResult SineGridEffect::init_checked() {
    // Both refusals come before the delete[] calls, so a refused init leaves the earlier arrays in
    // place.
    if (!image_has_pixels(&texture)) return read_failure("grid error: no texture");
    if (cells_x < 1 || cells_x > kSineGridMaxCells || cells_y < 1 || cells_y > kSineGridMaxCells)
        return read_failure("grid error: cells must be 1 to 256 in each direction");
    delete[] corners;
    delete[] indices;
    // Neighbouring cells share corners, so there is one more corner than cells each way: 40 by 30
    // cells give 41 * 31 = 1271 corners and 7200 indices.
    corners = new screen_vertex[size_t(cells_x + 1) * size_t(cells_y + 1)]();
    indices = new int32_t[size_t(6) * cells_x * cells_y];
    int32_t* at = indices;
    for (int j = 0; j < cells_y; ++j)
        for (int i = 0; i < cells_x; ++i) {
            // a and b are the cell's upper corners, c and d the ones below them. With 40 cells
            // across, the first cell of the second row has a = 41, b = 42, c = 82, d = 83; its
            // triangles 41 42 83 and 41 83 82 share the diagonal a-d and turn the same way round.
            const int32_t a = j * (cells_x + 1) + i, b = a + 1, c = a + cells_x + 1, d = c + 1;
            *at++ = a, *at++ = b, *at++ = d;
            *at++ = a, *at++ = d, *at++ = c;
        }
    material = MaterialPaint{};
    material.paint_flags = PAINT_TEXTURE;
    // This points at the member itself, so it stays valid when another picture is loaded, but the
    // effect must not be copied or moved after init.
    material.texture = &texture;
    material.triangle_routine = tri_tex;
    material.span_routine = span_tex;
    return ReadResult{};
}

void SineGridEffect::place_corners(double p) {
    const double span = end - start;
    // Share of the window gone: p = 0.2 in a window from 0.1 to 0.5 gives 0.25. An empty or
    // reversed window gives 0 instead of a division by zero.
    const double t = span > 0 ? (p - start) / span : 0;
    float margin = 0;
    // The margin is the sum of all amplitudes of both axes, taken without sign because an
    // amplitude may be negative. No corner can move further than that, so the outer corners cannot
    // be pulled inside the target and bare its edge. Amplitudes 6 across and 5 down give 11
    // pixels.
    for (int k = 0; k < kSineWaves; ++k) margin += std::fabs(waves_x[k].amplitude) + std::fabs(waves_y[k].amplitude);
    const float w = float(target->width) + 2 * margin, h = float(target->height) + 2 * margin;
    // Texture coordinates count 65536 to the texel: a 256-wide texture repeated twice spans 512 *
    // 65536.
    const float tex_u = float(texture.width) * 65536.0f * repeat, tex_v = float(texture.height) * 65536.0f * repeat;
    // sin(a + b) = sin a cos b + cos a sin b: per column and per row tables.
    double col_sin[2][kSineWaves][kSineGridMaxCells + 1], col_cos[2][kSineWaves][kSineGridMaxCells + 1];
    // The tables keep the trigonometry out of the corner loop. For 40 by 30 cells and six waves
    // they take 6 * 2 * (41 + 31) = 864 calls, where a sine per corner and wave would take 7626.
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
                // Time goes into the row angle alone, since it is the same for all columns of a
                // row. With a whole number as speed, the wave ends the window in the phase it
                // began with.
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
            // Resting place plus offset: on a 640-wide target with margin 11 and 40 cells, column
            // 0 rests at -11, column 20 at 320 and column 40 at 651.
            v.x = -margin + w * float(i) / float(cells_x) + float(off[0]);
            v.y = -margin + h * float(j) / float(cells_y) + float(off[1]);
            v.w = 1;
            // u and v follow the corner's index and not its moved position; that is what makes the
            // picture stretch along with the cells.
            v.u = tex_u * float(i) / float(cells_x);
            v.v = tex_v * float(j) / float(cells_y);
        }
}

void SineGridEffect::do_frame(double p) {
    place_corners(p);
    draw_bind(target, nullptr);
    draw_material(&material);
    draw_mesh(corners, (cells_x + 1) * (cells_y + 1), indices, 2 * cells_x * cells_y);
    draw_done();
}

namespace {

// The kind's capacity is taken from this array's size, so changing the number here is enough.
SineGridEffect g_grids[2];
int g_grid_count = 0;

SineGridEffect* as_grid(DemoEffect* e) { return static_cast<SineGridEffect*>(e); }
const SineGridEffect* as_grid(const DemoEffect* e) { return static_cast<const SineGridEffect*>(e); }

void set_waves(SineWave* waves, const ParamValue& v) {
    for (int k = 0; k < kSineWaves; ++k) {
        // A wave counts as given only if its fourth number is there: with 8 numbers, wave 1 needs
        // index 7 and is read, wave 2 needs index 11 and is reset to zeros. A shorter list
        // therefore clears waves set earlier.
        const bool given = 4 * k + 3 < v.count;
        waves[k] = given ? SineWave{float(v.numbers[4 * k]), float(v.numbers[4 * k + 1]), float(v.numbers[4 * k + 2]),
                                    float(v.numbers[4 * k + 3])}
                         : SineWave{};
    }
}

void get_waves(const SineWave* waves, ParamValue* v) {
    *v = ParamValue{};
    for (int k = 0; k < kSineWaves; ++k) {
        // Only a wave with all four numbers zero is skipped, so one with amplitude 0 but a speed
        // survives reading back. Later waves close the gap, which leaves the picture the same
        // because the waves are summed.
        if (waves[k].amplitude == 0 && waves[k].along == 0 && waves[k].down == 0 && waves[k].speed == 0) continue;
        for (float f : {waves[k].amplitude, waves[k].along, waves[k].down, waves[k].speed}) v->numbers[v->count++] = f;
    }
}

const ParamDecl kGridParams[] = {
    {"cells", PARAM_INT, 2, 1, 1, 1, kSineGridMaxCells, {40, 30}, 2, false, "cells across and down",
     [](DemoEffect* e, const ParamValue& v) {
         // This stores the counts without resizing the arrays. do_frame reads the counts directly,
         // so init_checked must run before the next frame.
         as_grid(e)->cells_x = int(v.numbers[0]);
         as_grid(e)->cells_y = int(v.numbers[1]);
     },
     [](const DemoEffect* e, ParamValue* v) { *v = ParamValue{double(as_grid(e)->cells_x), double(as_grid(e)->cells_y)}; }},
    {"repeat", PARAM_NUMBER, 1, 1, 1, 0.125, 64, {1}, 1, true, "times the picture is mapped over the grid each way",
     [](DemoEffect* e, const ParamValue& v) { as_grid(e)->repeat = float(v.numbers[0]); },
     [](const DemoEffect* e, ParamValue* v) { *v = ParamValue{as_grid(e)->repeat}; }},
    {"across", PARAM_NUMBER, 4, 0, kSineWaves, -1000, 1000, {6, 0, 1.5, 2}, 4, true,
     "waves that move the corners across: amplitude (pixels), turns along the grid, turns down it, turns over "
     "the window",
     [](DemoEffect* e, const ParamValue& v) { set_waves(as_grid(e)->waves_x, v); },
     [](const DemoEffect* e, ParamValue* v) { get_waves(as_grid(e)->waves_x, v); }},
    {"down", PARAM_NUMBER, 4, 0, kSineWaves, -1000, 1000, {5, 1.5, 0, -1}, 4, true,
     "waves that move the corners down, as across",
     [](DemoEffect* e, const ParamValue& v) { set_waves(as_grid(e)->waves_y, v); },
     [](const DemoEffect* e, ParamValue* v) { get_waves(as_grid(e)->waves_y, v); }},
};

}  // namespace

const EffectKind kSineGridKind = {
    .name = "sinegrid",
    .meaning = "a textured grid over the target whose corners move by sums of sines",
    .capacity = static_cast<int>(std::size(g_grids)),
    .make = [] { return kind_pool_make(g_grids, &g_grid_count); },
    .params = kGridParams,
    .param_count = static_cast<int>(std::size(kGridParams)),
    .min_files = 1,
    .max_files = 1,
    .files_meaning = "the texture (sides powers of two, 8 to 1024)",
    .load = [](DemoEffect* e, const ShowEntry& entry) {
        // The old picture is released before the new one is read, so a failed load leaves the grid
        // without it; the warmhole and water kinds keep theirs.
        image_release(&as_grid(e)->texture);
        return as_grid(e)->load_texture_checked(entry.files[0]);
    },
    .failed_load_unfit = true,
    .start = [](DemoEffect* e) { return as_grid(e)->init_checked(); },
    .operations = kDoFrameOperation,
    .operation_count = 1,
    .picture = [](DemoEffect* e, const char* name) -> Canvas* {
        return *name ? nullptr : image_canvas(&as_grid(e)->texture);
    },
};
