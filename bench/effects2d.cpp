// One frame of the tunnel, the wave distortion and the water at 320x240,
// beside a plain copy and a clear of the 320x240 frame buffer; and the tunnel's
// start-up ray marching. The wave frame also reports x_copy: its time per
// frame over the copy's, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>

#include "display/canvas.h"
#include "frame_copy.h"
#include "display/image.h"
#include "effects/packed.h"
#include "effects/qwave2d.h"
#include "effects/warmhole.h"
#include "effects/water.h"

namespace {

// Set-up lives mostly in function-level statics, because the library may call a benchmark function
// several times while it looks for a good iteration count. The WarmholeEffect benchmarks share one
// effect through tunnel(), so the frame benchmarks set their own trail before timing.
// ClobberMemory after each pass makes the compiler treat the written buffers as read, so the work
// cannot be dropped. The wave benchmark also keeps its own clock, since its ratio to the copy
// needs a time per frame inside the function.
constexpr int kWidth = 320, kHeight = 240;


// The generator has a fixed seed, so a given count yields the same picture in every run. The mask
// clears the top byte of each 32-bit pixel. The array comes from new[] and is handed out as a raw
// pointer.
uint8_t* random_pixels(int count) {
    std::mt19937 rng(1);
    auto* data = new uint8_t[static_cast<size_t>(count) * 4];
    auto* px = reinterpret_cast<uint32_t*>(data);
    for (int i = 0; i < count; ++i) px[i] = rng() & 0x00FFFFFF;
    return data;
}

void BM_CopyFrameBuffer(benchmark::State& state) {
    static Canvas from = make_frame(), to = make_frame();
    for (auto _ : state) {
        // Four bytes per pixel make 320 * 240 * 4 = 307200 bytes per iteration.
        std::memcpy(to.pixels, from.pixels, kWidth * kHeight * 4);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyFrameBuffer);

// The clear before each frame of the 3D sections: black, and a grey.
void BM_ClearFrameBuffer(benchmark::State& state) {
    static Canvas to = make_frame();
    const int grey = int(state.range(0));
    for (auto _ : state) {
        canvas_clear(&to, grey);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearFrameBuffer)->Arg(0)->Arg(0x80);


WarmholeEffect& tunnel() {
    static WarmholeEffect t;
    static Canvas frame = make_frame();
    // The initialiser of this static runs once, on the first call. Pixels must be attached before
    // texels can point at them, and the target and speed are set before init().
    static bool ready = [] {
        image_attach_pixels(&t.texture, "tun.jpg", 256, 256, IMAGE_CANVAS32, random_pixels(256 * 256));
        t.texels = reinterpret_cast<uint32_t*>(t.texture.data);
        t.set_target(&frame);
        t.set_speed(-2, -1);
        t.init();
        return true;
    }();
    (void)ready;
    return t;
}

void BM_WarmholeFrame(benchmark::State& state) {
    WarmholeEffect& t = tunnel();
    // The effect is shared, so weights left by BM_WarmholeFrameTrail must be reset here, whatever
    // order the benchmarks run in.
    t.set_trail(0, 0, 0);
    for (auto _ : state) {
        t.do_frame(0.0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WarmholeFrame);

void BM_WarmholeFrameTrail(benchmark::State& state) {
    WarmholeEffect& t = tunnel();
    t.set_trail(1, 2, 3);
    for (auto _ : state) {
        t.do_frame(0.0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WarmholeFrameTrail);

// The whole init: map allocation and the ray marching on every core.
void BM_WarmholeInit(benchmark::State& state) {
    WarmholeEffect& t = tunnel();
    for (auto _ : state) {
        t.init();
        benchmark::ClobberMemory();
    }
}
// Wall time is used because the default CPU time counts the main thread and would miss work done
// on the other cores.
BENCHMARK(BM_WarmholeInit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TunnelMapOneThread(benchmark::State& state) {
    // Two bytes per pixel, 153600 in all; being static keeps the map off the stack.
    static uint8_t map[2 * kWidth * kHeight];
    for (auto _ : state) {
        build_tunnel_map(kWidth, kHeight, 1, map);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TunnelMapOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QWave2DFrame(benchmark::State& state) {
    static QWave2DEffect w;
    static Canvas frame = make_frame();
    image_attach_pixels(&w.picture, "vavudu.jpg", kWidth, kHeight, IMAGE_CANVAS32,
                        random_pixels(kWidth * kHeight));
    w.texels = reinterpret_cast<uint32_t*>(w.picture.data);
    w.set_target(&frame);
    w.init();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        w.do_frame(0.0);
        benchmark::ClobberMemory();
    }
    const auto t1 = std::chrono::steady_clock::now();
    // With no iterations the division would be by zero. As an example, 10 frames in 600000 ns are
    // 60000 ns each, and against a copy of 20000 ns x_copy is 3.
    if (state.iterations() > 0)
        state.counters["x_copy"] = std::chrono::duration<double, std::nano>(t1 - t0).count() /
                                   double(state.iterations()) / copy_ns_per_frame();
}
BENCHMARK(BM_QWave2DFrame);

void BM_WaterFrame(benchmark::State& state) {
    static WaterEffect w;
    static Canvas frame = make_frame();
    static uint32_t* picture = reinterpret_cast<uint32_t*>(random_pixels(kWidth * kHeight));
    w.texels = picture;
    w.texel_count = kWidth * kHeight;
    w.set_target(&frame);
    w.init();
    // These frames run untimed after each init(), so the timed loop does not start from a fresh
    // surface.
    for (int i = 0; i < 200; ++i) w.do_frame(0.0);  // ripples everywhere
    for (auto _ : state) {
        w.do_frame(0.0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WaterFrame);

// The water's two packed passes alone, fast and plain.
template <bool Fast>
void BM_WaterPasses(benchmark::State& state) {
    static uint16_t a[kWidth * kHeight], b[kWidth * kHeight];
    static Canvas frame = make_frame();
    static uint32_t* picture = reinterpret_cast<uint32_t*>(random_pixels(kWidth * kHeight));
    std::mt19937 rng(2);
    // Both buffers are refilled with the same values from 0 to 399 on each call, so the fast and
    // plain variants start alike.
    for (int k = 0; k < kWidth * kHeight; ++k) a[k] = rng() % 400, b[k] = rng() % 400;
    // quads is 232 * 320 / 4 = 18560 groups of four cells. Starting at row 3, they end with row
    // 234, which leaves rows above and below for neighbour access. count is 76800 - 320 = 76480,
    // one row short of the frame.
    const size_t quads = (kHeight - 8) * kWidth / 4, count = kWidth * kHeight - kWidth;
    for (auto _ : state) {
        // Fast is a template constant, so the test costs nothing in the loop.
        if (Fast) {
            packed_wave_step(b + 3 * kWidth, a + 3 * kWidth, quads, kWidth);
            packed_ripple_draw(frame.pixels, b, kWidth, picture, kWidth * kHeight - 1, count);
        } else {
            packed_wave_step_plain(b + 3 * kWidth, a + 3 * kWidth, quads, kWidth);
            packed_ripple_draw_plain(frame.pixels, b, kWidth, picture, kWidth * kHeight - 1, count);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WaterPasses<true>)->Name("BM_WaterPassesFast");
BENCHMARK(BM_WaterPasses<false>)->Name("BM_WaterPassesPlain");

template <bool Fast>
void BM_TrailBlend(benchmark::State& state) {
    static Canvas frame = make_frame();
    static uint32_t* texels = reinterpret_cast<uint32_t*>(random_pixels(kWidth * kHeight));
    // The weights are computed once outside the loop, from the same 1, 2, 3 as
    // BM_WarmholeFrameTrail, so only the blend is timed.
    const TrailWeights w = trail_weights(1, 2, 3);
    for (auto _ : state) {
        if (Fast)
            packed_trail_blend(frame.pixels, texels, kWidth * kHeight, &w);
        else
            packed_trail_blend_plain(frame.pixels, texels, kWidth * kHeight, &w);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TrailBlend<true>)->Name("BM_TrailBlendFast");
BENCHMARK(BM_TrailBlend<false>)->Name("BM_TrailBlendPlain");

}  // namespace
