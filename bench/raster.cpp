// A full-target textured quad (two triangles over 320x240) painted with
// span_tex and with blending members, and a mesh of small triangles (a few
// pixels each, as the scenes' objects mostly are) painted by the material's
// triangle painter and by its triangle routine calling the span routine,
// beside a plain copy of the frame buffer. Each paint benchmark also
// reports x_copy: its time per frame over the copy's, measured in the same
// run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "display/canvas.h"
#include "display/image.h"
#include "raster/paint_select.h"
#include "raster/raster_state.h"
#include "raster/screen_vertex.h"
#include "raster/span.h"
#include "raster/triangle.h"
#include "scene/material.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

struct Scene {
    Canvas frame, copy;
    std::vector<int32_t> depth = std::vector<int32_t>(kWidth * kHeight);
    Image texture, envmap;
    uint8_t* level = make_level_table(100);
    uint8_t* alpha = make_level_table(77);

    Scene() {
        canvas_allocate(&frame, kWidth, kHeight);
        canvas_allocate(&copy, kWidth, kHeight);
        canvas_clear(&frame, 0x80);
        std::mt19937 rng(7);
        for (Image* image : {&texture, &envmap}) {
            auto* texels = new uint32_t[256 * 256];
            for (int i = 0; i < 256 * 256; ++i) texels[i] = rng() & 0x00FFFFFF;
            image_attach_pixels(image, "bench.pcx", 256, 256, IMAGE_CANVAS32,
                                reinterpret_cast<uint8_t*>(texels));
        }
        clear_depth();
        bind_target(DepthView{depth.data(), kWidth, kHeight}, &frame);
    }
    void clear_depth() {
        const float clear = -1.0f;
        int32_t bits;
        std::memcpy(&bits, &clear, 4);
        std::fill(depth.begin(), depth.end(), bits);
        raster_state.depth_bias = 0;
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

double copy_ns_per_frame() {
    static const double ns = [] {
        Scene& s = scene();
        constexpr int kRounds = 2000;
        for (int i = 0; i < 100; ++i) std::memcpy(s.copy.pixels, s.frame.pixels, kWidth * kHeight * 4);
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) {
            std::memcpy(s.copy.pixels, s.frame.pixels, kWidth * kHeight * 4);
            benchmark::ClobberMemory();
        }
        const auto t1 = std::chrono::steady_clock::now();
        return std::chrono::duration<double, std::nano>(t1 - t0).count() / kRounds;
    }();
    return ns;
}

void BM_CopyFrameBuffer(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        std::memcpy(s.copy.pixels, s.frame.pixels, kWidth * kHeight * 4);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_CopyFrameBuffer);

// The quad's corners: the whole target, the whole texture and map, a light
// gradient. Corners 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
void quad(screen_vertex v[4]) {
    const float x[4] = {0, kWidth, 0, kWidth}, y[4] = {0, 0, kHeight, kHeight};
    for (int i = 0; i < 4; ++i) {
        v[i] = screen_vertex{};
        v[i].x = x[i];
        v[i].y = y[i];
        v[i].w = 0.25f + 0.05f * i;
        v[i].u = v[i].eu = x[i] / kWidth * 255.5f * 65536;
        v[i].v = v[i].ev = y[i] / kHeight * 255.5f * 65536;
        v[i].r = 253.0f * 65536 * (i & 1);
        v[i].g = 253.0f * 65536 * (i >> 1);
        v[i].b = 120.0f * 65536;
    }
}

// Loads a material of these routines over the scene's pictures and tables
// and times frames of draw(paint), paint being what draws its triangles:
// the painter use_material chose (inline_span) or the triangle routine,
// which calls the span routine once per row.
template <class Draw>
void time_frames(benchmark::State& state, TriangleRoutine tri, SpanRoutine span, uint32_t flags,
                 bool inline_span, int64_t items_per_frame, Draw draw) {
    Scene& s = scene();
    Material m;
    m.paint_flags = flags;
    m.triangle_routine = tri;
    m.span_routine = span;
    m.texture = &s.texture;
    m.envmap = &s.envmap;
    m.trasparency_table = s.level;
    m.alpha_table = s.alpha;
    use_material(&m);
    const TriangleRoutine paint = inline_span ? raster_state.triangle_painter : tri;
    s.clear_depth();
    int frames = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        draw(paint);
        benchmark::ClobberMemory();
        // Like the scene effect: a bias step per frame keeps every pixel
        // passing; a clear now and then keeps the bias small.
        raster_state.depth_bias += 1.0f;
        if (++frames == 4096) {
            s.clear_depth();
            frames = 0;
        }
    }
    const auto t1 = std::chrono::steady_clock::now();
    const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
    state.SetItemsProcessed(state.iterations() * items_per_frame);
    if (state.iterations() > 0)
        state.counters["x_copy"] = ns / double(state.iterations()) / copy_ns_per_frame();
}

void paint_quad(benchmark::State& state, TriangleRoutine tri, SpanRoutine span, uint32_t flags) {
    screen_vertex v[4];
    quad(v);
    time_frames(state, tri, span, flags, false, kWidth * kHeight, [&](TriangleRoutine paint) {
        paint(&v[0], &v[1], &v[3]);
        paint(&v[3], &v[2], &v[0]);
    });
}

void BM_QuadTex(benchmark::State& state) { paint_quad(state, tri_tex, span_tex, PAINT_TEXTURE); }
BENCHMARK(BM_QuadTex);

void BM_QuadTexT50(benchmark::State& state) {
    paint_quad(state, tri_tex, span_tex_t50, PAINT_TEXTURE | PAINT_LEVEL);
}
BENCHMARK(BM_QuadTexT50);

void BM_QuadTexTlevL3ds(benchmark::State& state) {
    paint_quad(state, tri_tex_rgb, span_tex_tlev_l3ds, PAINT_LIT | PAINT_TEXTURE | PAINT_LEVEL);
}
BENCHMARK(BM_QuadTexTlevL3ds);

void BM_QuadTexenvAlphablendTlev(benchmark::State& state) {
    paint_quad(state, tri_texenv, span_texenv_alphablend_tlev,
               PAINT_TEXTURE | PAINT_ENVMAP | PAINT_LEVEL);
}
BENCHMARK(BM_QuadTexenvAlphablendTlev);

void BM_QuadTexGlow(benchmark::State& state) {
    paint_quad(state, tri_tex, span_tex_glow, PAINT_TEXTURE);
}
BENCHMARK(BM_QuadTexGlow);

// A grid of cells about 2.6 pixels wide over the middle of the target, two
// triangles each, their corners off the pixel centres; values vary across
// the grid.
struct Mesh {
    static constexpr int kColumns = 60, kRows = 45;
    std::vector<screen_vertex> corners;
    std::vector<int> triangles;  // three corner indices each
    Mesh() {
        for (int j = 0; j <= kRows; ++j)
            for (int i = 0; i <= kColumns; ++i) {
                screen_vertex v{};
                v.x = 82.37f + 2.61f * float(i) + 0.3f * float(j % 3);
                v.y = 61.21f + 2.67f * float(j) + 0.2f * float(i % 2);
                v.w = 0.2f + 0.001f * float(i + j);
                v.u = v.eu = float(i) * 4.3f * 65536;
                v.v = v.ev = float(j) * 5.1f * 65536;
                v.r = float(i * 4) * 65536;
                v.g = float(j * 5) * 65536;
                v.b = 90.0f * 65536;
                corners.push_back(v);
            }
        for (int j = 0; j < kRows; ++j)
            for (int i = 0; i < kColumns; ++i) {
                const int a = j * (kColumns + 1) + i, b = a + 1, c = a + kColumns + 1, d = c + 1;
                triangles.insert(triangles.end(), {a, b, d, d, c, a});
            }
    }
};

void paint_mesh(benchmark::State& state, TriangleRoutine tri, SpanRoutine span, uint32_t flags,
                bool inline_span) {
    static Mesh mesh;
    time_frames(state, tri, span, flags, inline_span, int64_t(mesh.triangles.size() / 3),
                [&](TriangleRoutine paint) {
                    screen_vertex* v = mesh.corners.data();
                    const int* t = mesh.triangles.data();
                    for (size_t k = 0; k < mesh.triangles.size(); k += 3)
                        paint(&v[t[k]], &v[t[k + 1]], &v[t[k + 2]]);
                });
}

void BM_MeshTexLadd(benchmark::State& state, bool inline_span) {
    paint_mesh(state, tri_tex_rgb, span_tex_ladd, PAINT_LIT | PAINT_TEXTURE, inline_span);
}
BENCHMARK_CAPTURE(BM_MeshTexLadd, pair, false);
BENCHMARK_CAPTURE(BM_MeshTexLadd, inline, true);

void BM_MeshTexenvAddL50(benchmark::State& state, bool inline_span) {
    paint_mesh(state, tri_texenv_rgb, span_texenv_add_l50, PAINT_LIT | PAINT_TEXTURE | PAINT_ENVMAP,
               inline_span);
}
BENCHMARK_CAPTURE(BM_MeshTexenvAddL50, pair, false);
BENCHMARK_CAPTURE(BM_MeshTexenvAddL50, inline, true);

// A formula with level tables: no four-pixel stages.
void BM_MeshTexTlevL3ds(benchmark::State& state, bool inline_span) {
    paint_mesh(state, tri_tex_rgb, span_tex_tlev_l3ds, PAINT_LIT | PAINT_TEXTURE | PAINT_LEVEL,
               inline_span);
}
BENCHMARK_CAPTURE(BM_MeshTexTlevL3ds, pair, false);
BENCHMARK_CAPTURE(BM_MeshTexTlevL3ds, inline, true);

}  // namespace
