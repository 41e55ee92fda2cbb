// The bump mapping, the sine-warped grid, the point clouds and the kind
// "points" at 320x240, each beside a plain copy of the frame buffer
// measured in the same run: x_copy is the frame's time over the copy's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>

#include "display/canvas.h"
#include "frame_copy.h"
#include "display/image.h"
#include "effects/bump.h"
#include "effects/points.h"
#include "effects/scene_effect.h"
#include "effects/sine_grid.h"
#include "raster/paint.h"
#include "raster/span.h"
#include "raster/triangle.h"
#include "render/point_cloud.h"
#include "render/scene_frame.h"
#include "render/zbuffer.h"
#include "scene/scene.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;


uint8_t* random_pixels(int count, uint32_t seed) {
    std::mt19937 rng(seed);
    auto* data = new uint8_t[size_t(count) * 4];
    auto* px = reinterpret_cast<uint32_t*>(data);
    for (int i = 0; i < count; ++i) px[i] = rng() & 0x00FFFFFF;
    return data;
}

// A smooth height picture: blobs, so that the normals vary.
uint8_t* height_pixels() {
    auto* data = new uint8_t[size_t(kWidth) * kHeight * 4];
    auto* px = reinterpret_cast<uint32_t*>(data);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t h = uint32_t((x * 7 ^ y * 5) & 255);
            px[y * kWidth + x] = h * 0x010101u;
        }
    return data;
}


// Runs frame() in the timing loop and reports its time over the copy's.
template <typename Frame>
void time_against_copy(benchmark::State& state, Frame&& frame) {
    copy_ns_per_frame();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        frame();
        benchmark::ClobberMemory();
    }
    const auto t1 = std::chrono::steady_clock::now();
    if (state.iterations() > 0)
        state.counters["x_copy"] = std::chrono::duration<double, std::nano>(t1 - t0).count() /
                                   double(state.iterations()) / copy_ns_per_frame();
}

void BM_CopyFrameBuffer(benchmark::State& state) {
    static Canvas from = make_frame(), to = make_frame();
    time_against_copy(state, [] { std::memcpy(to.pixels, from.pixels, kWidth * kHeight * 4); });
}
BENCHMARK(BM_CopyFrameBuffer);

// Arg 0: the light's colour alone; 1: with a colour picture.
void BM_BumpFrame(benchmark::State& state) {
    static BumpEffect bump;
    static Canvas frame = make_frame();
    static bool ready = [] {
        image_attach_pixels(&bump.height, "rock.jpg", kWidth, kHeight, IMAGE_CANVAS32, height_pixels());
        bump.set_target(&frame);
        return true;
    }();
    (void)ready;
    image_release(&bump.colour);
    if (state.range(0))
        image_attach_pixels(&bump.colour, "rock.jpg", kWidth, kHeight, IMAGE_CANVAS32, random_pixels(kWidth * kHeight, 4));
    bump.init();
    double p = 0;
    time_against_copy(state, [&] {
        bump.do_frame(p);
        p = p < 1 ? p + 0.001 : 0;
    });
}
BENCHMARK(BM_BumpFrame)->Arg(0)->Arg(1);

// The bump rows alone, plain and SSE2.
template <bool Fast>
void BM_BumpRows(benchmark::State& state) {
    static BumpEffect bump;
    static Canvas frame = make_frame();
    static bool ready = [] {
        image_attach_pixels(&bump.height, "rock.jpg", kWidth, kHeight, IMAGE_CANVAS32, height_pixels());
        image_attach_pixels(&bump.colour, "rock.jpg", kWidth, kHeight, IMAGE_CANVAS32, random_pixels(kWidth * kHeight, 4));
        bump.set_target(&frame);
        bump.init();
        return true;
    }();
    (void)ready;
    const uint32_t* tint = bump.lit_colour;
    time_against_copy(state, [&] {
        for (int y = 0; y < kHeight; ++y) {
            const size_t row = size_t(y) * kWidth;
#if defined(__SSE2__)
            if (Fast)
                bump_row_sse2(frame.pixels + row, bump.normal_x + row, bump.normal_y + row, tint + row, bump.light,
                              kWidth, 128 - 160, 128 + y - 120);
            else
#endif
                bump_row_plain(frame.pixels + row, bump.normal_x + row, bump.normal_y + row, tint + row, bump.light,
                               kWidth, 128 - 160, 128 + y - 120);
        }
    });
}
BENCHMARK(BM_BumpRows<false>)->Name("BM_BumpRows/plain");
BENCHMARK(BM_BumpRows<true>)->Name("BM_BumpRows/sse2");

// Arg: cells across (rows = 3/4 of it); 40 is the 40 x 30 grid.
void BM_SineGridFrame(benchmark::State& state) {
    static SineGridEffect grid;
    static Canvas frame = make_frame();
    static bool ready = [] {
        image_attach_pixels(&grid.texture, "tun.jpg", 256, 256, IMAGE_CANVAS32, random_pixels(256 * 256, 5));
        grid.waves_x[0] = {6, 0.5f, 1.5f, 2};
        grid.waves_x[1] = {2, 2, 0, 3};
        grid.waves_y[0] = {5, 1.5f, 0.5f, -1};
        grid.set_target(&frame);
        return true;
    }();
    (void)ready;
    grid.cells_x = int(state.range(0));
    grid.cells_y = int(state.range(0)) * 3 / 4;
    grid.init();
    double p = 0;
    time_against_copy(state, [&] {
        grid.do_frame(p);
        p = p < 1 ? p + 0.001 : 0;
    });
}
BENCHMARK(BM_SineGridFrame)->Arg(40)->Arg(80);

// 10,000 points in a sphere in front of the camera, as pixels against the
// depth buffer; Arg 1 as sprites of a flat material. Each frame clears the
// depth buffer first (as a scene's frame does), inside the time.
void BM_PointCloudFrame(benchmark::State& state) {
    static Canvas frame = make_frame();
    static std::vector<vec3> points(10000);
    static std::vector<int32_t> depth_words(size_t(kWidth) * kHeight);
    cloud_in_sphere(points.data(), 10000, 1, 60);
    struct camera c;
    mat4_identity(&c.view);
    c.near = 1;
    c.far = 1000;
    c.focal_x = c.focal_y = 160;
    c.half_width = 160;
    c.half_height = 120;
    mat4 world;
    const vec3 ahead{0, 0, 150};
    mat4_translation(&world, &ahead);
    const DepthView depth{depth_words.data(), kWidth, kHeight};
    MaterialPaint flat;
    flat.paint_flags = PAINT_FLAT;
    flat.triangle_routine = tri_flat;
    flat.span_routine = span_flat;
    const bool sprites = state.range(0) != 0;
    time_against_copy(state, [&] {
        std::fill(depth_words.begin(), depth_words.end(), -1);  // what the scene's clear does
        if (sprites) draw_cloud_sprites(points.data(), 10000, world, &c, &frame, &depth, &flat, 1.5f);
        else draw_cloud_pixels(points.data(), 10000, world, &c, &frame, &depth, 0x00FFFFFF);
    });
}
BENCHMARK(BM_PointCloudFrame)->Arg(0)->Arg(1);

// The kind "points" as a show plays it: 10,000 points in a ball, turning
// by its keys. Arg 0: alone, through its own camera; 1: after a scene drew
// in the frame, through the scene's camera into its depth buffer (the
// scene's own drawing and clear not timed, the depth buffer cleared every
// 64 frames as a scene's quarters would); 2: as 1, sprites of flat colour.
void BM_PointsKindFrame(benchmark::State& state) {
    static Canvas frame = make_frame();
    static PointsEffect cloud;
    static SceneEffect scene;
    static struct camera eye;
    static ZBuffer* depth = new ZBuffer(kWidth, kHeight);
    cloud.release();
    cloud.count = 10000;
    cloud.extent = {60, 60, 60};
    cloud.sprite_size = state.range(0) == 2 ? 1.5f : 0.0f;
    cloud.key_count = 0;
    cloud.add_key(0, {0, 0, 0}, {0, 0, 0});
    cloud.add_key(1, {0, 0, 0}, {0.25f, 1, 0});
    cloud.set_target(&frame);
    cloud.set_window(0.0, 1.0);
    cloud.init();
    eye = camera{};
    eye.position = {0, 20, -150};
    eye.half_fov = 0.5f;
    eye.tan_half_fov = std::tan(eye.half_fov);
    eye.half_width = kWidth / 2.0f;
    eye.half_height = kHeight / 2.0f;
    camera_look(&eye);
    scene.scene.camera = &eye;
    scene.scene.zbuffer = depth;
    scene.set_target(&frame);
    depth->clear(-1.0f);
    const bool with_scene = state.range(0) != 0;
    int n = 0;
    time_against_copy(state, [&] {
        const double p = double(n % 1000) / 1000.0;
        if (++n % 64 == 0) depth->clear(-1.0f);
        g_scene_drawn = with_scene ? SceneDrawn{&scene, p, 0.0f} : SceneDrawn{};
        cloud.do_frame(p);
    });
    scene.scene.camera = nullptr;
    scene.scene.zbuffer = nullptr;
    g_scene_drawn = SceneDrawn{};
}
BENCHMARK(BM_PointsKindFrame)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
